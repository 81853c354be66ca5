#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "app/UserInterface.h"

namespace velmora::cli {

// The controller's dialogs on a terminal: messages and prompts on standard error, answers
// read from standard input. Without interaction (--yes) every question takes the answer that
// lets the run go on: problems are collected (55), library warnings continue.
class TerminalUserInterface final : public UserInterface {
 public:
  TerminalUserInterface(bool interactive, std::function<void()> terminate)
      : interactive_(interactive), terminate_(std::move(terminate)) {}

  void showError(const std::string& message) override;
  int showAlert(const std::string& title, const std::string& message,
                const std::vector<std::string>& buttons, bool critical) override;
  int showInformationDialog(const std::string& window, bool& dontShowAgain) override;
  int confirm(const std::string& kind, const platform::PlistValue::Dictionary& context) override;
  void showProcessingErrors(const std::vector<std::vector<std::string>>& errors) override;
  void startProgressWindow() override {}
  void stopProgressWindow() override {}
  void requestTermination() override {
    terminationRequested_ = true;
    if (terminate_) terminate_();
  }

  void setInteractive(bool interactive) { interactive_ = interactive; }
  bool terminationRequested() const { return terminationRequested_; }
  // Items that failed: reported one by one, or listed at the end.
  int errorCount() const { return errorCount_ + problemCount_; }
  bool stoppedByAnswer() const { return stoppedByAnswer_; }
  bool fileListSaved() const { return fileListSaved_; }

 private:
  // Reads one answer line; none at the end of the input.
  bool readLine(std::string& line);

  bool interactive_;
  const std::function<void()> terminate_;
  bool terminationRequested_ = false;
  int errorCount_ = 0;
  int problemCount_ = 0;
  bool stoppedByAnswer_ = false;
  bool fileListSaved_ = false;
};

}  // namespace velmora::cli
