#pragma once

#include <atomic>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "actions/CompositeRenameAction.h"
#include "engine/EngineController.h"
#include "engine/FileDatabase.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora::testing {

// An application controller for engine tests: a real file database and progress object,
// and a record of every call the engine made. Install one per test, after the run loop.
class ScriptedController final : public EngineController {
 public:
  ScriptedController() : database([this](const std::string& m) { errors.push_back(m); }) {
    setCurrent(this);
  }
  ~ScriptedController() override {
    database.clear();
    if (current() == this) setCurrent(nullptr);
  }

  store::StoreCoordinator* persistentStoreCoordinator() override {
    return database.persistentStoreCoordinator();
  }
  store::ObjectContext* managedObjectContext() override { return database.managedObjectContext(); }
  ProgressInfo& progressInfo() override { return progress; }
  VLMRGlobalPreferencesPseudoAction* globalSettings() override { return settings.get(); }
  CompositeRenameAction* compositeAction() override { return composite.get(); }

  void startProgressWindow() override { calls.push_back("startProgressWindow"); }
  void stopProgressWindow() override { calls.push_back("stopProgressWindow"); }
  void refreshPreview() override { calls.push_back("refreshPreview"); }
  void showStats() override { calls.push_back("showStats"); }
  void showCompletionDialog() override { calls.push_back("showCompletionDialog"); }
  void clearList() override {
    calls.push_back("clearList");
    database.clear();
  }
  void reloadPreview(RenameEngine&) override { calls.push_back("reloadPreview"); }
  void showFileListSavingCompletionDialog(int format) override {
    calls.push_back("showFileListSavingCompletionDialog " + std::to_string(format));
  }
  void updatePreview() override { calls.push_back("updatePreview"); }
  // The renaming run's dialogs answer from `answers` (by dialog name, in order), then with
  // defaultAnswer; each call is recorded in `calls` by its name and its values in `dialogs`.
  void confirmRename(const DialogValues& values) override { answer("confirmRename", values); }
  void confirmSwap(const DialogValues& values) override { answer("confirmSwap", values); }
  void confirmNameCycle(const DialogValues& values) override { answer("confirmNameCycle", values); }
  void reportProblem(const DialogValues& values) override { answer("reportProblem", values); }
  void showITunesWarning() override { answer("showITunesWarning", {}); }
  void showIPhotoWarning() override { answer("showIPhotoWarning", {}); }
  int confirmationDialogChoice() const override { return choice; }
  bool isSilentDroplet() const override { return silentDroplet; }

  void showCriticalAlert(const std::string& title, const std::string&,
                         const std::string& button) override {
    calls.push_back("alert " + title + " [" + button + "]");
  }
  void writeErrorReport(const std::string& body, const std::string& title) override {
    calls.push_back("report");
    reportBody = body;
  }
  void terminateApplication() override { calls.push_back("terminate"); }

  void answer(const std::string& dialog, const DialogValues& values) {
    calls.push_back(dialog);
    dialogs.push_back({dialog, values});
    std::deque<int>& scripted = answers[dialog];
    if (scripted.empty()) {
      choice = defaultAnswer;
    } else {
      choice = scripted.front();
      scripted.pop_front();
    }
  }

  int count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }

  ProgressInfo progress;
  std::unique_ptr<VLMRGlobalPreferencesPseudoAction> settings =
      BaseAction::make<VLMRGlobalPreferencesPseudoAction>();
  std::unique_ptr<CompositeRenameAction> composite = BaseAction::make<CompositeRenameAction>();
  FileDatabase database;
  std::vector<std::string> calls;   // main thread only
  std::vector<std::string> errors;  // problems shown to the user
  std::string reportBody;
  std::map<std::string, std::deque<int>> answers;  // main thread only
  int defaultAnswer = 1;
  int choice = 1;
  bool silentDroplet = false;
  std::vector<std::pair<std::string, DialogValues>> dialogs;  // main thread only
};

// Each engine test starts with a main-thread run loop, empty settings and data folders, and a
// fresh engine.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    std::filesystem::remove_all(platform::userConfigFolder());
    std::filesystem::remove_all(platform::applicationSupportFolder());
    platform::UserDefaults::resetStandardForTesting();
    RenameEngine::resetSharedInstanceForTesting();
  }
  ~EngineTest() override { waitForEngine(); }

  // Serves the main thread until every engine run has finished.
  bool waitForEngine() {
    return loop.runUntil([] { return RenameEngine::sharedInstance().isIdle(); },
                         std::chrono::seconds(60));
  }

  platform::RunLoop loop;
};

}  // namespace velmora::testing
