// velmora-cli: the renamer on a terminal, a thin face on the application controller.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "actions/CompositeRenameAction.h"
#include "app/MainController.h"
#include "cli/CommandLine.h"
#include "cli/PreviewPrinter.h"
#include "cli/Steps.h"
#include "cli/TerminalUserInterface.h"
#include "engine/EngineErrors.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/SourceItemManager.h"
#include "platform/MainThread.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora::cli {
namespace {

// Exit statuses: 0 when the command did its work, 1 when some items failed or the run was stopped,
// 2 when the request could not be carried out as given.
constexpr int kDone = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsage = 2;

int usageError(const std::string& message) {
  std::cerr << "velmora-cli: " << message << "\n\n" << usageText();
  return kUsage;
}

// Gives the same status as usageError but leaves out the usage text, so the reason is not buried
// when the command line itself parsed.
int refuse(const std::string& message) {
  std::cerr << "velmora-cli: " << message << "\n";
  return kUsage;
}

// Works on the text alone: symbolic links and "." parts stay. In /home/u, "a/b/" becomes
// "/home/u/a/b", while "/" keeps its only slash. An empty path stays empty, and a relative one
// stays relative if getcwd fails.
std::string absolutePath(std::string path) {
  if (path.empty()) return path;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) != nullptr) path = std::string(cwd) + "/" + path;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Appends to paths, with "-" meaning standard input. Returns false only when the file cannot be
// opened; an empty source is a success that adds nothing.
bool readPathsFrom(const std::string& source, bool nulSeparated, std::vector<std::string>& paths) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (source != "-") {
    file.open(source, std::ios::binary);
    if (!file) return false;
    in = &file;
  }
  const char separator = nulSeparated ? '\0' : '\n';
  for (std::string line; std::getline(*in, line, separator);) {
    // Lists with CRLF line ends would otherwise yield names ending in a carriage return. With NUL
    // separators the name is kept byte for byte, since a carriage return may belong to it.
    if (!nulSeparated && !line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
  }
  return true;
}

// Tells whether the user defaults hold at least one step, which lets a run without --step go on
// with the saved steps.
bool storedStepsExist() {
  const platform::PlistValue stored =
      platform::UserDefaults::standard().objectForKey("composite action");
  const platform::PlistValue& steps = stored["composite actions array"];
  return steps.arrayValue() != nullptr && !steps.arrayValue()->empty();
}

// Serves the main thread until the engine has nothing left to do.
void waitForEngine(platform::RunLoop& loop, MainController& controller) {
  RenameEngine& engine = RenameEngine::sharedInstance();
  // An idle engine is not enough: a preview update may still be pending and would give it new
  // work. The one-year limit means in practice that there is no timeout.
  loop.runUntil([&] { return engine.isIdle() && !controller.hasPendingPreviewUpdate(); },
                std::chrono::hours(24 * 365));
}

// Draws the stage text and "n out of m items" on standard error, at most ten times a second.
class ProgressLine {
 public:
  explicit ProgressLine(MainController& controller) : controller_(controller) {
    // Without a terminal no timer is set, so shown_ stays false and no control sequences end up in
    // a redirected log.
    if (!isatty(STDERR_FILENO)) return;
    timer_ = platform::MainThread::scheduleTimer(std::chrono::milliseconds(100), true, [this] {
      ProgressInfo& progress = controller_.progressInfo();
      if (progress.isDone()) return clear();
      std::string line = progress.stageText() + " " + progress.itemText();
      if (line.size() > 100) line.resize(100);
      // The carriage return goes back to the line start and the escape sequence erases to its end,
      // so a shorter text leaves nothing of the longer one before it.
      std::cerr << "\r\x1b[K" << line << std::flush;
      shown_ = true;
    });
  }
  ~ProgressLine() {
    // The timer goes first because its callback uses this object; clear() then removes what the
    // last tick drew.
    platform::MainThread::cancelTimer(timer_);
    clear();
  }
  void clear() {
    if (shown_) std::cerr << "\r\x1b[K" << std::flush;
    shown_ = false;
  }

 private:
  MainController& controller_;
  platform::MainThread::TimerId timer_ = 0;
  bool shown_ = false;
};

int run(const Options& options) {
  if (options.command == "help") {
    std::cout << usageText();
    return kDone;
  }
  platform::RunLoop loop;
  // The callback holds a reference to loop, so loop must be declared first and outlive ui.
  // Interaction starts switched on and takes its real value once the global settings are applied.
  TerminalUserInterface ui(true, [&loop] { loop.stop(); });
  MainController& controller = MainController::sharedInstance();
  controller.setUserInterface(&ui);

  std::string error;
  if (options.command == "actions") {
    printActions(std::cout);
    return kDone;
  }
  if (options.command == "describe") {
    return describeAction(options.describeName, std::cout, &error) ? kDone : refuse(error);
  }

  // The help, actions and describe commands have returned by now, so they never launch the
  // controller.
  controller.applicationDidFinishLaunching();
  VLMRGlobalPreferencesPseudoAction& settings = *controller.globalSettings();
  // Settings go in before the steps, paths and preview, so that the checks below and the engine
  // see the values from the command line.
  if (!applyGlobalSettings(settings, options.globals, &error)) return usageError(error);
  ui.setInteractive(settings.shouldInteract());

  if (!options.steps.empty()) {
    const std::optional<ParameterList> flat = flatParameterListForSteps(options.steps, &error);
    if (!flat) return refuse(error);
    try {
      // A parameter list that the action rejects with InternalInconsistency becomes a refusal with
      // status 2 instead of ending the program with an uncaught exception.
      controller.compositeAction()->setFlatParameterList(&*flat);
    } catch (const InternalInconsistency& e) {
      return refuse(e.what());
    }
  } else if (!storedStepsExist()) {
    return refuse(
        "no renaming steps: give them with --step NAME [--set KEY=VALUE]..., for example\n"
        "  velmora-cli preview --step \"Replace characters\" --set replaceCharacters0=_ "
        "--set with0=- FILES\n"
        "(velmora-cli actions lists the actions, velmora-cli describe NAME their parameters)");
  }
  // Only the value 1 counts as included, and one of the two is enough: processFiles=0 with
  // processFolders=1 passes.
  if (settings.shouldProcessFiles() != 1 && settings.shouldProcessFolders() != 1) {
    return refuse("files and folders are both excluded (processFiles=0, processFolders=0)");
  }
  // Checked before any path is read or previewed. At the end of the input the first question would
  // be answered with a stop, so such a run could not get through its prompts.
  if (options.command == "rename" && settings.shouldInteract() && !isatty(STDIN_FILENO)) {
    return refuse(
        "renaming asks before each rename, but standard input is not a terminal; use --yes to "
        "rename without asking");
  }

  std::vector<std::string> paths;
  for (const std::string& path : options.paths) paths.push_back(absolutePath(path));
  for (const std::string& source : options.pathsFrom) {
    std::vector<std::string> read;
    if (!readPathsFrom(source, options.nulSeparated, read)) {
      return refuse("cannot read the paths in " + source + ": " + std::strerror(errno));
    }
    for (const std::string& path : read) paths.push_back(absolutePath(path));
  }
  bool failures = false;
  // A refused path does not end the run. The others are still processed, but the final status
  // becomes 1 even if all of them succeed.
  for (const MainController::RefusedPath& refused : controller.addFilePaths(paths, false)) {
    std::cerr << "velmora-cli: not added: " << refused.path << ": " << refused.reason << "\n";
    failures = true;
  }
  if (SourceItemManager::isEmpty()) return refuse("no usable items to work on");

  // Declared after loop and ui, so it is destroyed before them on every return below.
  ProgressLine progress(controller);
  // The preview starts at once and finishes before anything else runs.
  controller.flushPendingPreviewUpdate();
  waitForEngine(loop, controller);
  progress.clear();

  if (options.command == "preview") {
    PrintOptions print;
    print.all = options.all;
    print.json = options.json;
    // JSON never gets marks, not even with Color::Always. Auto needs a terminal on standard output
    // and no NO_COLOR variable; one that is set but empty also switches marks off.
    print.marks = !options.json && (options.color == Color::Always ||
                                    (options.color == Color::Auto && isatty(STDOUT_FILENO) &&
                                     std::getenv("NO_COLOR") == nullptr));
    printPreview(controller, print, std::cout);
    std::cout.flush();
    // The statistics go to standard error, so redirected standard output holds just the preview.
    std::cerr << controller.statisticsText() << "\n";
    return failures ? kSomeFailed : kDone;
  }

  if (options.command == "export") {
    if (!controller.createFileList(options.listFormat, options.affectedOnly,
                                   absolutePath(options.exportFile))) {
      return kUsage;
    }
    waitForEngine(loop, controller);
    // createFileList returning true only means that the work began. Whether the list was written
    // is known after the wait, through the dialogs that set fileListSaved_.
    return failures || !ui.fileListSaved() ? kSomeFailed : kDone;
  }

  // rename: the quit variant; the completion report ends the run.
  controller.executeRenameAndQuit(true);
  waitForEngine(loop, controller);
  if (!ui.terminationRequested()) return kSomeFailed;  // nothing was started
  // Adds to failures and never resets it, so paths refused earlier still count here.
  if (ui.errorCount() > 0 || ui.stoppedByAnswer()) failures = true;
  return failures ? kSomeFailed : kDone;
}

}  // namespace
}  // namespace velmora::cli

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  const std::optional<velmora::cli::Options> options =
      velmora::cli::parseCommandLine(arguments, &error);
  if (!options) return velmora::cli::usageError(error);
  const int status = velmora::cli::run(*options);
  velmora::MainController::resetSharedInstanceForTesting();
  return status;
}
