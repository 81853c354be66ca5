/*
 * Checks the application layer around the engine: debug logging, recovery from a broken settings
 * file, error reports and the shutdown after a failed pipeline. Each test starts from empty
 * settings and support folders and fresh shared instances, then calls controller(), which connects
 * the main controller to a scripted interface that records what the user would have seen. Settings
 * that must be in place at startup are written before the first controller() call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/DebugManager.h"
#include "app/ErrorReportManager.h"
#include "app/MainController.h"
#include "app/UserInterface.h"
#include "engine/ProcessingPipeline.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "engine/store/StoreCoordinator.h"
#include "platform/DebugLog.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

namespace velmora {
namespace {

// Stands in for the real interface: messages are stored for the test to inspect, and a termination
// request is only counted, so the test process goes on running.
class ScriptedUserInterface final : public UserInterface {
 public:
  void showError(const std::string& message) override { errors.push_back(message); }
  int showAlert(const std::string& title, const std::string& message,
                const std::vector<std::string>& buttons, bool critical) override {
    // Flattens an alert into one string that a test can compare whole, such as "Title | Text |
    // Quit | critical". Only the first button is kept, and an empty button list leaves that part
    // blank.
    alerts.push_back(title + " | " + message + " | " + (buttons.empty() ? "" : buttons[0]) +
                     (critical ? " | critical" : ""));
    return 0;
  }
  void startProgressWindow() override {}
  void stopProgressWindow() override {}
  void requestTermination() override { ++terminationRequests; }

  std::vector<std::string> errors, alerts;
  int terminationRequests = 0;
};

// Collects what the debug log writes.
class LogCapture {
 public:
  LogCapture() {
    // The sink holds this object's address, so the destructor has to replace it before the members
    // go away.
    platform::setLogSinkForTesting([this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogCapture() { platform::setLogSinkForTesting({}); }
  bool contains(const std::string& text) {
    // Flush before taking the lock: the sink locks the same mutex for each line it receives, so
    // flushing with it held could deadlock.
    platform::flushLog();
    std::lock_guard lock(mutex_);
    for (const std::string& line : lines_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

class AppTest : public ::testing::Test {
 protected:
  AppTest() {
    // Files go first and the shared instances after them, so whatever is created next cannot load
    // data left by an earlier test.
    std::filesystem::remove_all(platform::userConfigFolder());
    std::filesystem::remove_all(platform::applicationSupportFolder());
    platform::UserDefaults::resetStandardForTesting();
    RenameEngine::resetSharedInstanceForTesting();
    MainController::resetSharedInstanceForTesting();
  }
  ~AppTest() override {
    // Gives a running pipeline up to 60 seconds to finish before the controller is reset. The loop
    // and ui members are still alive here, as they are destroyed only after this body.
    loop.runUntil([] { return RenameEngine::sharedInstance().isIdle(); }, std::chrono::seconds(60));
    MainController::resetSharedInstanceForTesting();
  }
  MainController& controller() {
    MainController& c = MainController::sharedInstance();
    // The controller gets a pointer to a member of the fixture, so it must not be used after the
    // fixture is gone; the destructor resets it.
    c.setUserInterface(&ui);
    return c;
  }

  platform::RunLoop loop;
  ScriptedUserInterface ui;
};

TEST_F(AppTest, TheLogFollowsTheSettingWithoutARestart) {
  LogCapture log;
  controller();
  platform::DLog("first %d", 1);
  EXPECT_TRUE(log.contains("first 1"));
  // Changes the setting while the controller is already running; the next line logged must follow
  // it.
  platform::UserDefaults::standard().setBool("loggerIsOn", false);
  platform::DLog("second %d", 2);
  EXPECT_FALSE(log.contains("second 2"));
  platform::UserDefaults::standard().setBool("loggerIsOn", true);
  platform::DLog("third %d", 3);
  EXPECT_TRUE(log.contains("third 3"));
}

TEST_F(AppTest, ABrokenSettingsFileIsKeptAsideReportedAndDefaultsUsed) {
  const std::string path = platform::userConfigFolder() + "/defaults.plist";
  // The XML stops in the middle of a closing tag, so the file cannot be parsed as a whole.
  testing::writeFile(path, "<plist><dict><key>store</key><integer>1</inte");
  // The fixture already reset the defaults before this file existed, so a second reset is needed
  // for it to be read.
  platform::UserDefaults::resetStandardForTesting();
  MainController& c = controller();
  // Lets work queued on the loop run, so that an error reported that way arrives before the count
  // is checked.
  loop.runFor(std::chrono::milliseconds(50));
  ASSERT_EQ(1u, ui.errors.size());
  EXPECT_NE(std::string::npos, ui.errors[0].find("defaults.plist"));
  EXPECT_TRUE(std::filesystem::exists(path + ".bad"));
  EXPECT_EQ(store::StoreKind::SQLite, c.persistentStoreCoordinator()->storeKind());
}

TEST_F(AppTest, ReportsReplaceEachOtherAndCarryTheDatabaseDump) {
  MainController& c = controller();
  c.managedObjectContext()
      ->insert<store::SourceItem>(store::Entity::SourceItem)
      ->setPath("/in/list");
  ASSERT_TRUE(c.managedObjectContext()->save());
  ErrorReportManager::writeErrorReportWithString("first body", "Title one\n");
  // Overwrites the report written just above, which is why "first body" must be missing from the
  // file.
  ErrorReportManager::writeErrorReport();
  const std::string report = testing::readFile(ErrorReportManager::reportPath());
  EXPECT_EQ(std::string::npos, report.find("first body"));
  // Position 0 means the report must begin with this text, not merely contain it.
  EXPECT_EQ(0u, report.find("This report contains information designed to make it easier"));
  EXPECT_NE(std::string::npos, report.find("Version: " VELMORA_VERSION " Time: "));
  EXPECT_NE(std::string::npos, report.find("----- Database Dump ---------\n\nEngineControl: "));
  EXPECT_NE(std::string::npos, report.find("sourceItems:\n/in/list\n"));
}

TEST_F(AppTest, APipelineThatFailsInMemoryEndsTheApplicationThroughTheInterface) {
  platform::UserDefaults::standard().setInteger("store", 1);
  MainController& c = controller();
  // The class name is part of the expected report text below, so renaming it means changing that
  // string too.
  class Throwing final : public ProcessingStage {
   public:
    bool process() override { throw std::runtime_error("broken invariant"); }
  };
  // Replaces the preview pipeline with one whose single stage throws, so the failure does not
  // depend on any source items.
  RenameEngine::sharedInstance().setPipelineBuilder(
      RenameEngine::Pipeline::Preview,
      [](ProcessingPipeline& p, auto&) { p.addStage(std::make_unique<Throwing>()); });
  RenameEngine::sharedInstance().processPreviewPipeline(c.progressInfo());
  ASSERT_TRUE(loop.runUntil([] { return RenameEngine::sharedInstance().isIdle(); },
                            std::chrono::seconds(60)));

  ASSERT_EQ(1u, ui.alerts.size());
  EXPECT_EQ(
      "Processing Pipeline Failed. | There was an unrecoverable error during processing.\n\n"
      "Restarting the application will usually resolve such problems. | Quit | critical",
      ui.alerts[0]);
  EXPECT_EQ(1, ui.terminationRequests);
  EXPECT_TRUE(RenameEngine::sharedInstance().isTerminating());
  const std::string report = testing::readFile(ErrorReportManager::reportPath());
  EXPECT_EQ(0u, report.find("This is an error report that contains information"));
  EXPECT_NE(std::string::npos, report.find("Exception caught in the Throwing stage of "
                                           "ProcessingPipeline:\nruntime_error: broken invariant"));
  // No later run starts once the application is ending.
  RenameEngine::sharedInstance().processPreviewPipeline(c.progressInfo());
  ASSERT_TRUE(loop.runUntil([] { return RenameEngine::sharedInstance().isIdle(); },
                            std::chrono::seconds(60)));
  // The throwing builder is still installed, so a second run would have raised a second alert; the
  // count staying at 1 shows that none started.
  EXPECT_EQ(1u, ui.alerts.size());
}

}  // namespace
}  // namespace velmora
