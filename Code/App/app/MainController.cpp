#include "app/MainController.h"

#include "app/DebugManager.h"
#include "app/ErrorReportManager.h"
#include "actions/ActionList.h"
#include "actions/CompositeRenameAction.h"
#include "app/UserInterface.h"
#include "engine/ProgressInfo.h"
#include "platform/DebugLog.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {
namespace {
std::unique_ptr<MainController> gShared;  // main thread
}  // namespace

MainController& MainController::sharedInstance() {
  if (!gShared) gShared = std::make_unique<MainController>();
  return *gShared;
}

void MainController::resetSharedInstanceForTesting() { gShared.reset(); }

void MainController::registerApplicationDefaults() {
  VLMRGlobalPreferencesPseudoAction::registerUserDefaults();
}

MainController::MainController()
    : database_([this](const std::string& message) { showError(message); }) {
  registerApplicationDefaults();
  debugManager_ = std::make_unique<DebugManager>();
  progress_ = std::make_unique<ProgressInfo>();
  globalSettings_ = BaseAction::make<VLMRGlobalPreferencesPseudoAction>();
  compositeAction_ = BaseAction::make<CompositeRenameAction>();
  EngineController::setCurrent(this);
  // A settings file that did not parse was put aside before logging was on: say it now.
  const std::string problem = platform::UserDefaults::standard().loadProblem();
  if (!problem.empty()) {
    platform::DLog("%@", problem);
    showError(problem);
  }
}

MainController::~MainController() {
  if (EngineController::current() == this) EngineController::setCurrent(nullptr);
}

void MainController::showError(const std::string& message) {
  // May come from an engine thread that holds a database lock: show it later, never wait.
  platform::MainThread::post([this, message] {
    if (ui_ != nullptr) ui_->showError(message);
  });
}

store::StoreCoordinator* MainController::persistentStoreCoordinator() {
  return database_.persistentStoreCoordinator();
}

store::ObjectContext* MainController::managedObjectContext() {
  return database_.managedObjectContext();
}

void MainController::startProgressWindow() {
  if (ui_ != nullptr) ui_->startProgressWindow();
}

void MainController::stopProgressWindow() {
  if (ui_ != nullptr) ui_->stopProgressWindow();
}

void MainController::clearList() { database_.clear(); }

void MainController::showCriticalAlert(const std::string& title, const std::string& message,
                                       const std::string& button) {
  if (ui_ != nullptr) ui_->showAlert(title, message, {button}, true);
}

void MainController::writeErrorReport(const std::string& body, const std::string& title) {
  ErrorReportManager::writeErrorReportWithString(body, title);
}

void MainController::terminateApplication() {
  platform::DLog("terminating the application");
  if (ui_ != nullptr) ui_->requestTermination();
}

}  // namespace velmora
