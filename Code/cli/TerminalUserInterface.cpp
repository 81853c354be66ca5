/*
 * Puts the controller's messages and questions on standard error and turns typed lines into the
 * integer answers its callers expect. showAlert and confirm repeat a question until a line
 * matches, and the end of the input counts as the stopping answer. Along the way the methods
 * record failures, a saved file list and a stop chosen at a prompt. run() in main.cpp reads these
 * records once the engine is idle and derives the exit status from them.
 */
#include "cli/TerminalUserInterface.h"

#include <iostream>

namespace velmora::cli {

using platform::PlistValue;

namespace {

// Lowers ASCII letters only, then drops spaces at both ends and trailing carriage returns, so "
// Yes\r" compares equal to "yes". Other bytes, such as UTF-8 sequences, pass unchanged.
std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

// A missing key gives an empty string, so a prompt is still printed when the context lacks an
// entry.
std::string valueOf(const PlistValue::Dictionary& context, const char* key) {
  auto it = context.find(key);
  return it == context.end() ? std::string() : it->second.stringValue();
}

}  // namespace

bool TerminalUserInterface::readLine(std::string& line) {
  if (!std::getline(std::cin, line)) return false;
  return true;
}

void TerminalUserInterface::showError(const std::string& message) {
  std::cerr << "velmora-cli: " << message << "\n";
}

int TerminalUserInterface::showAlert(const std::string& title, const std::string& message,
                                     const std::vector<std::string>& buttons, bool critical) {
  // The save is recognised by this exact title. If the wording differs, fileListSaved_ stays as it
  // was and an export can end with status 1.
  if (title == "The file list was successfully saved.") fileListSaved_ = true;
  std::cerr << title << "\n";
  if (!message.empty()) std::cerr << message << "\n";
  if (buttons.size() < 2) return 0;
  // A question: the first button goes on, the others stop.
  if (!interactive_) return 0;
  for (;;) {
    std::cerr << "[";
    for (std::size_t i = 0; i < buttons.size(); ++i) std::cerr << (i ? "/" : "") << buttons[i];
    std::cerr << "] ";
    std::string line;
    // At the end of the input no further line can come, so the last button is taken instead of
    // asking forever.
    if (!readLine(line)) {
      stoppedByAnswer_ = true;
      return static_cast<int>(buttons.size()) - 1;
    }
    const std::string answer = lowered(line);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const std::string button = lowered(buttons[i]);
      // A non-empty prefix is enough and the first match wins: with Continue and Cancel, "c" gives
      // 0, while "ca" gives 1 and records a stop. An empty line matches no labelled button, so the
      // question is asked again.
      if (answer == button || (!answer.empty() && button.rfind(answer, 0) == 0)) {
        if (i != 0) stoppedByAnswer_ = true;
        return static_cast<int>(i);
      }
    }
  }
}

int TerminalUserInterface::showInformationDialog(const std::string& window, bool& dontShowAgain) {
  if (window == "No Files Selected Info Dialog") {
    std::cerr << "velmora-cli: there are no items to rename\n";
  } else if (window == "Inconsistent Settings Dialog") {
    std::cerr << "velmora-cli: both files and folders are excluded (processFiles=0 and "
                 "processFolders=0), so nothing can be renamed\n";
    return 3;  // leave the settings as they are
  } else if (window == "Simple Template File List Information") {
    std::cerr << "The file list was saved; its template form suits numbering steps best.\n";
    fileListSaved_ = true;
  }
  return 1;
}

int TerminalUserInterface::confirm(const std::string& kind, const PlistValue::Dictionary& context) {
  if (kind == "problem") {
    // Counted before any answer, so a problem still reaches the exit status when nobody is asked.
    ++problemCount_;
    std::cerr << valueOf(context, "title") << ": " << valueOf(context, "message") << " ("
              << valueOf(context, "fullPath") << ")\n";
    if (!interactive_) return kConfirmAll;
  } else if (!interactive_) {
    return kConfirmOne;
  }
  if (kind == "rename") {
    std::cerr << "Rename \"" << valueOf(context, "oldName") << "\" to \""
              << valueOf(context, "newName") << "\" in " << valueOf(context, "path") << "?";
  } else if (kind == "swap") {
    std::cerr << "Swap \"" << valueOf(context, "fullPathFirst") << "\" and \""
              << valueOf(context, "fullPathSecond") << "\"?";
  } else if (kind == "cycle") {
    std::cerr << "Rename a ring of names in " << valueOf(context, "fullPath")
              << " through temporary names?";
  } else if (kind == "problem") {
    std::cerr << "Go on with the other items?";
  }
  for (;;) {
    std::cerr << " [y]es, [a]ll, [n]o: ";
    std::string line;
    if (!readLine(line)) {
      std::cerr << "\n";
      stoppedByAnswer_ = true;
      return kConfirmStop;
    }
    const std::string answer = lowered(line);
    if (answer == "y" || answer == "yes") return kConfirmOne;
    if (answer == "a" || answer == "all") return kConfirmAll;
    if (answer == "n" || answer == "no" || answer == "s" || answer == "stop") {
      stoppedByAnswer_ = true;
      return kConfirmStop;
    }
  }
}

void TerminalUserInterface::showProcessingErrors(
    const std::vector<std::vector<std::string>>& errors) {
  // Replaces the count of an earlier call, unlike problemCount_, which keeps growing; errorCount()
  // adds the two.
  errorCount_ = static_cast<int>(errors.size());
  std::cerr << errors.size() << (errors.size() == 1 ? " item" : " items")
            << " could not be renamed:\n";
  for (const auto& error : errors) {
    // Entries are read by position: index 2 leads the line, 0 follows the colon and 1 goes in
    // parentheses. Shorter entries leave their part blank.
    std::cerr << "  " << (error.size() > 2 ? error[2] : "") << ": "
              << (error.empty() ? "" : error[0]);
    if (error.size() > 1 && !error[1].empty()) std::cerr << " (" << error[1] << ")";
    std::cerr << "\n";
  }
}

}  // namespace velmora::cli
