/*
 * Drives the shared MainController through a recording user interface and checks which dialogs,
 * pipeline runs, settings and texts result. The fixture removes the saved settings and resets the
 * process-wide instances before each test, then launches the controller again. Tests make their
 * changes through controller(), and settle() then serves the run loop until the engine is idle and
 * no preview update is pending; counts of runs are final only after that. Where runs are counted
 * or put in order, the test installs its own pipeline builder, which counts or logs instead of
 * working on files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "actions/ActionList.h"
#include "actions/CompositeRenameAction.h"
#include "app/MainController.h"
#include "app/UserInterface.h"
#include "engine/ProcessingPipeline.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/SourceItemManager.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"
#include "support/TestEnvironment.h"

namespace velmora {
namespace {

using platform::PlistValue;

// Adds one text per recorded call to calls, in call order, so that a test can compare the whole
// sequence at once. The progress window calls leave no entry. The test sets answer and
// tickDontShowAgain beforehand; they are the user's reply to the next information dialogs.
class RecordingInterface final : public UserInterface {
 public:
  void showError(const std::string& message) override { calls.push_back("error " + message); }
  // Just the title is recorded, so expectations do not depend on the message or the buttons. The
  // reply is 0 whatever buttons are offered.
  int showAlert(const std::string& title, const std::string&, const std::vector<std::string>&,
                bool) override {
    calls.push_back("alert " + title);
    return 0;
  }
  int showInformationDialog(const std::string& window, bool& dontShowAgain) override {
    calls.push_back("dialog " + window);
    // Written on each call, with false as well, so the caller's earlier value never survives the
    // dialog.
    dontShowAgain = tickDontShowAgain;
    return answer;
  }
  void showProcessingErrors(const std::vector<std::vector<std::string>>& errors) override {
    // Keeps the number of outer entries and drops their texts: one recorded error gives "errors
    // 1".
    calls.push_back("errors " + std::to_string(errors.size()));
  }
  void startProgressWindow() override {}
  void stopProgressWindow() override {}
  void requestTermination() override { calls.push_back("terminate"); }

  std::vector<std::string> calls;
  int answer = 1;
  bool tickDontShowAgain = false;
};

// Counts how often a pipeline of the given kind ran.
class CountingStage final : public ProcessingStage {
 public:
  // The counter belongs to the test and is held by reference, so it must outlive each run of the
  // pipeline that owns this stage.
  explicit CountingStage(int& runs) : runs_(runs) {}
  bool process() override {
    ++runs_;
    return true;
  }

 private:
  int& runs_;
};

class ControllerTest : public ::testing::Test {
 protected:
  ControllerTest() {
    // The folders go first, so whatever is read from disk after the resets below finds nothing
    // left by an earlier test.
    std::filesystem::remove_all(platform::userConfigFolder());
    std::filesystem::remove_all(platform::applicationSupportFolder());
    platform::UserDefaults::resetStandardForTesting();
    ActionList::resetSharedActionListForTesting();
    RenameEngine::resetSharedInstanceForTesting();
    MainController::resetSharedInstanceForTesting();
    // controller() hands over ui before this call is made, so dialogs raised during the launch are
    // recorded too.
    controller().applicationDidFinishLaunching();
    folder = velmora::testing::makeTemporaryFolder("controller");
  }
  ~ControllerTest() override {
    // The members loop and ui are destroyed after this body, so work that is still waiting can
    // finish here while both exist.
    settle();
    MainController::resetSharedInstanceForTesting();
  }
  MainController& controller() {
    MainController& c = MainController::sharedInstance();
    // Set on each access, because the instance may have been created anew since the last reset and
    // would not know this test's ui.
    c.setUserInterface(&ui);
    return c;
  }
  // Serves the main thread until no run is waiting or running.
  void settle() {
    // Both conditions are needed: a change first just schedules a preview, so the engine can be
    // idle while an update is still pending. After 60 seconds the wait ends without failing by
    // itself; the expectations that follow then show the problem.
    loop.runUntil(
        [&] {
          return RenameEngine::sharedInstance().isIdle() &&
                 !MainController::sharedInstance().hasPendingPreviewUpdate();
        },
        std::chrono::seconds(60));
  }
  // Installs a builder that adds one CountingStage, so runs grows by one with each run of that
  // pipeline. The builder keeps a reference to runs, which must therefore live until the last run
  // has ended.
  void countRuns(RenameEngine::Pipeline pipeline, int& runs) {
    RenameEngine::sharedInstance().setPipelineBuilder(
        pipeline, [&runs](ProcessingPipeline& p, auto&) {
          p.addStage(std::make_unique<CountingStage>(runs));
        });
  }
  // Replaces the steps through the flat parameter list: an array with one dictionary per step,
  // holding its name and an empty parameter list, plus the index of the current step, here 0.
  void useSteps(const std::vector<std::string>& names) {
    PlistValue::Array steps;
    for (const std::string& name : names) {
      steps.push_back(PlistValue(
          PlistValue::Dictionary{{"action name", PlistValue(name)},
                                 {"action parameter list", PlistValue(PlistValue::Dictionary{})}}));
    }
    const ParameterList flat{{"composite actions array", PlistValue(steps)},
                             {"currentActionIndex", PlistValue(0)}};
    controller().compositeAction()->setFlatParameterList(&flat);
  }

  // Members are built in this order and before the constructor body, so the loop and ui exist when
  // the controller is launched.
  platform::RunLoop loop;
  RecordingInterface ui;
  std::string folder;
};

TEST_F(ControllerTest, ABurstOfChangesGivesOnePreview) {
  int previews = 0;
  countRuns(RenameEngine::Pipeline::Preview, previews);
  // Each change restarts the wait (the loop serves the main thread in between, briefly).
  for (int i = 0; i < 5; ++i) {
    controller().globalSettings()->setValue(PlistValue(i), "previewPaneWidth");
    EXPECT_TRUE(controller().hasPendingPreviewUpdate());
    loop.runFor(std::chrono::milliseconds(1));
  }
  // The loop was served for about 5 ms in all, less than the wait. A count above zero would mean
  // that a change started a preview without waiting for the burst to end.
  EXPECT_EQ(0, previews);
  settle();
  EXPECT_EQ(1, previews);
}

TEST_F(ControllerTest, RenamingAnEmptyListOnlyShowsTheNoFilesDialog) {
  int renames = 0;
  countRuns(RenameEngine::Pipeline::Renaming, renames);
  controller().ok();
  settle();
  EXPECT_EQ(0, renames);
  EXPECT_EQ((std::vector<std::string>{"dialog No Files Selected Info Dialog"}), ui.calls);
  // Suppressed, it is not shown again.
  ui.calls.clear();
  ui.tickDontShowAgain = true;
  // The first of these two calls still shows the dialog and ticks the box; the second must stay
  // silent. One entry is therefore right for two calls.
  controller().ok();
  controller().ok();
  EXPECT_EQ((std::vector<std::string>{"dialog No Files Selected Info Dialog"}), ui.calls);
}

// With files and folders both excluded there is nothing to rename, so ok() asks first. Answer 1
// switches files back on but still does not start the rename; answer 3 leaves both settings as
// they were.
TEST_F(ControllerTest, FilesAndFoldersBothExcludedStopTheRename) {
  velmora::testing::writeFile(folder + "/a", "");
  controller().addFilePaths({folder + "/a"}, true);
  // Lets the preview caused by adding the file finish before the settings change.
  settle();
  int renames = 0;
  countRuns(RenameEngine::Pipeline::Renaming, renames);
  VLMRGlobalPreferencesPseudoAction& settings = *controller().globalSettings();
  settings.setShouldProcessFiles(0);
  settings.setShouldProcessFolders(0);
  ui.answer = 1;
  controller().ok();
  settle();
  EXPECT_EQ(0, renames);
  EXPECT_EQ(1, settings.shouldProcessFiles());  // switched back on for the next try
  // Answered with help (3), or suppressed: nothing changes at all.
  settings.setShouldProcessFiles(0);
  settings.setShouldProcessFolders(0);
  ui.answer = 3;
  controller().ok();
  settle();
  EXPECT_EQ(0, settings.shouldProcessFiles());
  EXPECT_EQ(0, renames);
}

TEST_F(ControllerTest, RemovingAStepMakesThePreviousOneCurrent) {
  useSteps({"Remove vowels", "Remove trailing spaces", "Fold String", "Remove vowels",
            "Remove trailing spaces"});
  CompositeRenameAction& steps = *controller().compositeAction();
  // "Fold String" at index 2 is current. Its removal leaves four steps and makes index 1 current,
  // the step before it.
  steps.setCurrentActionIndex(PlistValue(2));
  controller().removeAction();
  EXPECT_EQ(4, steps.count());
  EXPECT_EQ(1, steps.getCurrentActionIndexAsInt());
  // At index 0 there is no previous step, so the index stays 0 and the next step moves up into its
  // place: "Remove vowels" goes and "Remove trailing spaces" becomes current.
  steps.setCurrentActionIndex(PlistValue(0));
  controller().removeAction();
  EXPECT_EQ(0, steps.getCurrentActionIndexAsInt());
  EXPECT_EQ("Remove trailing spaces", steps.getCurrentAction()->actionName());
}

TEST_F(ControllerTest, RenameWaitsForThePendingPreview) {
  std::vector<std::string> order;
  // Both builders log and add no stage, so order shows when each pipeline was built without any
  // file being renamed.
  RenameEngine::sharedInstance().setPipelineBuilder(
      RenameEngine::Pipeline::Preview,
      [&](ProcessingPipeline& p, auto&) { order.push_back("preview"); });
  RenameEngine::sharedInstance().setPipelineBuilder(
      RenameEngine::Pipeline::Renaming,
      [&](ProcessingPipeline& p, auto&) { order.push_back("rename"); });
  velmora::testing::writeFile(folder + "/b", "");
  useSteps({"Remove vowels"});
  controller().addFilePaths({folder + "/b"}, true);
  controller().globalSettings()->setValue(PlistValue(1), "previewMode");  // a change, waiting
  ASSERT_TRUE(controller().hasPendingPreviewUpdate());
  // Called while the preview is still pending. The rename has to build on the changed settings, so
  // the preview must come first in the log.
  controller().ok();
  settle();
  // The continue variant reads the list again afterwards.
  EXPECT_EQ((std::vector<std::string>{"preview", "rename", "preview"}), order);
}

TEST_F(ControllerTest, TheStatisticsLineCountsWhatChanges) {
  // The names f0 to f6 hold no vowel, while "x-a" holds one. f6 exists on disk but is never
  // listed, so seven items are counted and one of them changes.
  for (int i = 0; i < 7; ++i) velmora::testing::writeFile(folder + "/f" + std::to_string(i), "");
  velmora::testing::writeFile(folder + "/x-a", "");
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) paths.push_back(folder + "/f" + std::to_string(i));
  paths.push_back(folder + "/x-a");
  useSteps({"Remove vowels"});
  controller().addFilePaths(paths, true);
  settle();
  EXPECT_EQ("1 out of 7 items needs renaming.", controller().statisticsText());
  // Taking out f0 and adding "y-e" keeps the total at 7 and raises the changed names to two. The
  // verb of the sentence follows that number, from "needs" to "need".
  controller().removeFiles({folder + "/f0"});
  velmora::testing::writeFile(folder + "/y-e", "");
  controller().addFilePaths({folder + "/y-e"}, true);
  settle();
  EXPECT_EQ("2 out of 7 items need renaming.", controller().statisticsText());
}

TEST_F(ControllerTest, RecordedErrorsReplaceTheSummary) {
  store::ObjectContext* main = controller().managedObjectContext();
  auto error = main->insert<store::ProcessingError>(store::Entity::ProcessingError);
  error->setTitle("could not rename");
  ASSERT_TRUE(main->save());
  controller().showCompletionDialog();
  // One saved error is enough: the errors are shown and no summary alert follows.
  EXPECT_EQ((std::vector<std::string>{"errors 1"}), ui.calls);
  // Without the record the summary comes back. No rename has run in this test, hence the text
  // about no changed names.
  main->deleteObject(*error);
  ASSERT_TRUE(main->save());
  ui.calls.clear();
  controller().showCompletionDialog();
  EXPECT_EQ((std::vector<std::string>{"alert No file names were changed."}), ui.calls);
}

TEST_F(ControllerTest, RefusedItemsAreReportedOnce) {
  velmora::testing::writeFile(folder + "/A/x", "");
  controller().addFilePaths({folder + "/A"}, true);
  // "A/x" lies inside the folder A that was just listed, and "missing" was never created. Both
  // come back as refused, yet they share one alert.
  const auto refused = controller().addFilePaths({folder + "/A/x", folder + "/missing"}, true);
  EXPECT_EQ(2u, refused.size());
  // The count covers the calls since the start of the test, so adding A itself must not have
  // raised this alert either.
  EXPECT_EQ(1,
            std::count(ui.calls.begin(), ui.calls.end(), "alert Some files could not be added."));
}

}  // namespace
}  // namespace velmora
