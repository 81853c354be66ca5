/*
 * Connects user commands, observed parameters and the rename engine on the main thread. Relevant
 * changes to settings, steps or items restart one short timer; when it fires, updatePreview starts
 * the engine's preview pipeline, and refreshPreview picks the sort order that itemListRequest
 * later uses. Rename commands pass a chain of checks before one of three engine pipelines is
 * started. Questions raised by a run leave their answer in one shared field, read through
 * confirmationDialogChoice. The interface pointer may be null, so it is tested before use.
 */
#include "app/MainController.h"

#include <map>

#include "actions/ActionList.h"
#include "actions/CompositeRenameAction.h"
#include "actions/sequences/SortBasedAction.h"
#include "app/DebugManager.h"
#include "app/ErrorReportManager.h"
#include "app/UserInterface.h"
#include "engine/FilterManager.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/SortDescriptors.h"
#include "engine/SourceItemManager.h"
#include "engine/VolumeChecker.h"
#include "engine/store/ObjectContext.h"
#include "platform/DebugLog.h"
#include "platform/UserDefaults.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {

using platform::DLog;
using platform::PlistValue;

namespace {

std::unique_ptr<MainController> gShared;  // main thread

constexpr auto kPreviewDelay = std::chrono::milliseconds(300);
constexpr auto kLongRunCheckInterval = std::chrono::seconds(1);

// Works on the text alone, without touching the disk: "/x/a.txt" gives "/x", "/a.txt" gives "/",
// and "a.txt", which has no slash, gives ".".
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool isSortKey(const std::string& key) {
  return key == "sortingMode" || key == "sortingMode2" || key == "sortEachFolderSeparately";
}

}  // namespace

MainController& MainController::sharedInstance() {
  // The pointer is set only after the constructor has returned. Code that runs during construction
  // must not call this function, because it would start building a second controller.
  if (!gShared) gShared = std::make_unique<MainController>();
  return *gShared;
}

void MainController::resetSharedInstanceForTesting() { gShared.reset(); }

void MainController::registerApplicationDefaults() {
  VLMRGlobalPreferencesPseudoAction::registerUserDefaults();
}

MainController::MainController()
    : database_([this](const std::string& message) { showError(message); }) {
  // DebugManager reads its setting as soon as it is created, so the defaults are registered before
  // it.
  registerApplicationDefaults();
  debugManager_ = std::make_unique<DebugManager>();
  progress_ = std::make_unique<ProgressInfo>();
  globalSettings_ = BaseAction::make<VLMRGlobalPreferencesPseudoAction>();
  compositeAction_ = BaseAction::make<CompositeRenameAction>();
  // Published only after the progress object, the settings and the composite action exist, because
  // progressInfo() dereferences its pointer and the other accessors would return null.
  EngineController::setCurrent(this);
  // A settings file that did not parse was put aside before logging was on: say it now.
  const std::string problem = platform::UserDefaults::standard().loadProblem();
  if (!problem.empty()) {
    DLog("%@", problem);
    showError(problem);
  }
}

MainController::~MainController() {
  // Both timer callbacks and the catalogue's subscriber capture this, so they are withdrawn before
  // the members go away.
  platform::MainThread::cancelTimer(previewTimer);
  platform::MainThread::cancelTimer(longProcessingCheckTimer);
  ActionList::sharedActionList().setSubscriber({});
  // A different controller that has become current in the meantime stays in place.
  if (EngineController::current() == this) EngineController::setCurrent(nullptr);
}

void MainController::showError(const std::string& message) {
  // May come from an engine thread that holds a database lock: show it later, never wait.
  platform::MainThread::post([this, message] {
    // The pointer is read when the posted task runs, not when the error occurs. A problem found in
    // the constructor therefore still reaches an interface that was set before the task ran; with
    // none set, the message is dropped.
    if (ui_ != nullptr) ui_->showError(message);
  });
}

store::StoreCoordinator* MainController::persistentStoreCoordinator() {
  return database_.persistentStoreCoordinator();
}

store::ObjectContext* MainController::managedObjectContext() {
  return database_.managedObjectContext();
}

// ---- launch and quit ----

void MainController::applicationDidFinishLaunching() {
  DLog("===========================================");
  DLog("%@ is starting", "Velmora 9");
  ActionList& catalogue = ActionList::sharedActionList();
  // The catalogue's parameters are loaded before the subscriber is installed, so this load does
  // not go through it.
  catalogue.loadActionParametersFromPreferences(*globalSettings_);
  catalogue.setSubscriber([this](BaseAction& action) { subscribe(action); });
  if (operationMode_ == 0) compositeAction_->loadFromPreferences();
  subscribe(*globalSettings_);
  subscribe(*compositeAction_);
  for (const auto& step : compositeAction_->getActionDictionaryList()) subscribe(*step);
  // Every load of the settings switches automatic sorting on.
  globalSettings_->setParameterList(globalSettings_->parameterList());
  managedObjectContext();
  scheduleLongRunCheck();
}

void MainController::applicationShouldTerminate() {
  DLog("Terminating.");
  DLog("++++++++++++++++++++++++++++++");
  // The other modes leave here, so they never overwrite the steps and settings saved by the
  // ordinary application.
  if (operationMode_ != 0) return;
  compositeAction_->saveToPreferences();
  platform::UserDefaults::standard().setInteger("version", 80001);
  ActionList::sharedActionList().saveActionParametersToPreferences(*globalSettings_);
}

// ---- observation ----

void MainController::subscribe(BaseAction& action) {
  action.registerObserverForAllValues(
      [this](BaseAction& changed, const std::string& key) { parameterChanged(changed, key); });
}

// Filters notifications down to those that can affect the preview. What passes restarts the
// preview delay, so a burst of changes to several parameters ends in one update.
void MainController::parameterChanged(BaseAction& action, const std::string& key) {
  // Only the user's own actions count: the engine's private copies are changed on its
  // threads, and so are ignored here.
  if (!platform::MainThread::isMainThread()) return;
  if (key == "userDescription" || key == "userDescription2") return;
  const bool settings = &action == globalSettings_.get();
  // Actions are matched by address. One of the same kind that is not in the step list, such as a
  // catalogue entry, does not count.
  bool ours = settings || &action == compositeAction_.get();
  for (const auto& step : compositeAction_->getActionDictionaryList())
    ours |= step.get() == &action;
  if (!ours) return;

  if (settings && key == "lastAddDirectory") return;
  if (&action == compositeAction_.get() &&
      (key == "currentActionIndex" || key == "transientActionIndex")) {
    return;  // the panel shows the new current step; names do not change
  }
  // Forgetting the previewed action makes the next refreshPreview choose the order again even
  // though the current step is the same. Without this, switching automaticSorting back on would
  // leave "manualOrder" in force until another step became current.
  if (isSortKey(key) || (settings && key == "automaticSorting"))
    lastActionThatWasPreviewed = nullptr;
  initiateDelayedPreviewUpdate();
}

// ---- items ----

std::vector<MainController::RefusedPath> MainController::addFilePaths(
    const std::vector<std::string>& paths, bool interactive) {
  // Paths are grouped so that the folder checks run once per folder. For "/b/1", "/a/2" and "/b/3"
  // the groups are "/a" with one path and "/b" with two. The map is ordered by folder, so refusals
  // come back in that order and not in the order of the input.
  std::map<std::string, std::vector<std::string>> byFolder;
  for (const std::string& path : paths) byFolder[parentOf(path)].push_back(path);

  std::vector<RefusedPath> refused;
  bool failure = false, readOnly = false;
  for (const auto& [folder, group] : byFolder) {
    // A folder that fails this check or the volume check refuses its whole group; in the last
    // branch each path succeeds or fails by itself.
    if (!SourceItemManager::checkPathValidity(folder)) {
      failure = true;
      for (const std::string& path : group) {
        refused.push_back({path, "it lies inside a folder that is already in the list"});
      }
    } else if (VolumeChecker::sharedInstance().isPathOnReadOnlyVolume(folder)) {
      readOnly = true;
      for (const std::string& path : group)
        refused.push_back({path, "it is on a read-only volume"});
    } else {
      for (const std::string& path : group) {
        if (!SourceItemManager::addSourceItem(path)) {
          failure = true;
          refused.push_back({path,
                             "it does not exist, is listed already, or is a folder that "
                             "holds listed items"});
        }
      }
    }
  }
  // The alerts wait until all paths are handled, so one call shows at most one of each kind
  // however many items were refused.
  if (interactive && ui_ != nullptr && failure) {
    ui_->showAlert("Some files could not be added.",
                   "You cannot add files that are located in folders that are already in the "
                   "list. This would compromise the \"Process subfolders and their contents\" "
                   "feature.",
                   {"OK"}, false);
  }
  if (interactive && ui_ != nullptr && readOnly) {
    ui_->showAlert("Some files could not be added because they are on a read-only volume.",
                   "Some of the files you tried to add are on read-only volumes and can thus not "
                   "be renamed.",
                   {"OK"}, false);
  }
  initiateDelayedPreviewUpdate();
  return refused;
}

void MainController::removeFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) SourceItemManager::removeItem(path);
  initiateDelayedPreviewUpdate();
}

void MainController::clearList() {
  database_.clear();
  // With no remembered action, the next refresh chooses the sort order afresh instead of keeping
  // the one used for the old list.
  lastActionThatWasPreviewed = nullptr;
  initiateDelayedPreviewUpdate();
}

void MainController::reloadPreview(RenameEngine&) {
  // The cache is dropped before the update is scheduled, so the coming preview does not start from
  // its old contents.
  SourceItemManager::resetCache();
  initiateDelayedPreviewUpdate();
}

// ---- the delayed preview ----

void MainController::initiateDelayedPreviewUpdate() {
  // Dropping the earlier timer turns a burst into one update: changes at 0, 100 and 250 ms lead to
  // a single run at about 550 ms.
  platform::MainThread::cancelTimer(previewTimer);
  previewTimer = platform::MainThread::scheduleTimer(kPreviewDelay, false, [this] {
    // Cleared before the update, so hasPendingPreviewUpdate() is already false while it runs.
    // Clearing it afterwards would lose the id of a timer that the update itself had started.
    previewTimer = 0;
    updatePreview();
  });
}

void MainController::flushPendingPreviewUpdate() {
  if (previewTimer == 0) return;
  // The timer must go before the direct call, or the same update would run a second time when it
  // fires.
  platform::MainThread::cancelTimer(previewTimer);
  previewTimer = 0;
  updatePreview();
}

void MainController::updatePreview() {
  RenameEngine::sharedInstance().processPreviewPipeline(*progress_);
}

// Chooses the list's order, then tells the interface to refresh. With automatic sorting off it is
// "manualOrder". Otherwise the order is reconsidered only when the current step differs from the
// last one previewed: a sort-based step brings its own two modes, and another step falls back to
// "smartName" if it follows a sort-based one or nothing.
void MainController::refreshPreview() {
  DLog("refreshPreview: synching on token");
  DLog("refreshPreview: entered synchronized block");
  // The current action is asked for only when there are steps. With an empty list and no
  // remembered action both pointers are null, so the automatic order stays as it was.
  BaseAction* current = compositeAction_->getActionDictionaryList().empty()
                            ? nullptr
                            : compositeAction_->getCurrentAction();
  if (!globalSettings_->automaticSorting()) {
    itemListSort_ = {{"manualOrder", true, false}};
  } else if (current != lastActionThatWasPreviewed) {
    if (auto* sortBased = dynamic_cast<SortBasedAction*>(current)) {
      itemListSort_ =
          sortDescriptorsForModes({sortBased->getSortingMode(), sortBased->getSortingMode2()});
      lastPreviewedWasSortBased = true;
    } else {
      // Going from a sort-based step to a plain one sets "smartName"; going on from there to a
      // second plain step leaves the order untouched.
      if (lastActionThatWasPreviewed == nullptr || lastPreviewedWasSortBased) {
        itemListSort_ = {{"smartName", true, false}};
      }
      lastPreviewedWasSortBased = false;
    }
  }
  // This pointer is only compared, never dereferenced, so it may go on naming a step that has
  // since been removed.
  lastActionThatWasPreviewed = current;
  DLog("about to execute fetch");
  if (ui_ != nullptr) ui_->previewRefreshed();
  DLog("fetch executed.");
  DLog("refreshPreview: about to leave synchronized block");
  DLog("refreshPreview: left synchronized block [finished]");
}

store::FetchRequest MainController::itemListRequest() const {
  // The filter is taken from the settings at each call, while the order is the one left by the
  // last refreshPreview. Before the first refresh the list of sort descriptors is empty.
  store::FetchRequest request(store::Entity::File,
                              FilterManager::currentFilterPredicate(*globalSettings_));
  request.sortDescriptors = itemListSort_;
  return request;
}

void MainController::showStats() {
  std::string text;
  store::ObjectContext* context = managedObjectContext();
  // A missing database context gets the same prompt as an empty list, and the engine is not asked
  // for counts in either case.
  if (SourceItemManager::isEmpty() || context == nullptr) {
    text = isInDropletEditMode() ? "Drag file you want to preview into the preview table above."
                                 : "Please add files to be renamed to preview table above.";
  } else {
    RenameEngine& engine = RenameEngine::sharedInstance();
    const std::uint64_t total = engine.totalNumberOfFiles(*context);
    const std::uint64_t changing = engine.numberOfFilesThatNeedRenaming(*context);
    if (total == 0) {
      text = "No files selected.";
    } else if (changing == 1) {
      // Only a count of one takes the singular: 1 of 5 gives "1 out of 5 items needs renaming.",
      // while 0 of 5 goes to the plural branch below.
      text = platform::formatString("%d out of %d items needs renaming.", 1, total);
    } else {
      text = platform::formatString("%d out of %d items need renaming.", changing, total);
    }
  }
  statisticsText_ = text;
  progress_->updateStageText(text);
  progress_->forceUpdate();
}

// ---- renaming ----

void MainController::ok() {
  // A change made within the last 300 ms may still be waiting for its preview, so that update is
  // started before the rename.
  flushPendingPreviewUpdate();
  executeRenameAndQuit(globalSettings_->shouldQuitAfterRename() != 0);
}

void MainController::executeRenameAndQuit(bool quit) {
  if (operationMode_ == 2) return;  // droplet editing saves its settings instead
  applyCurrentSettings(quit);
}

bool MainController::validateActionList() {
  for (const auto& step : compositeAction_->getActionDictionaryList()) {
    // A step without an "active" parameter counts as inactive, since the fallback is 0. One active
    // step is enough, and an empty list fails the check.
    if (step->getParamInt("active", 0) == 1) return true;
  }
  if (ui_ != nullptr) {
    ui_->showAlert(
        "There are no active renaming actions.",
        "You appear to have un-ticked the 'Active' checkbox in the left column of all renaming "
        "actions in the multi-step interface pane.\n\nThis checkbox allows you to temporarily "
        "disable renaming steps, this is especially useful when you want to preview the effect "
        "of individual rename actions in isolation.\n\nYou do, however, need to leave at least "
        "one of the checkboxes ticked, because otherwise all file names will remain unchanged.",
        {"OK"}, false);
  }
  return false;
}

// Each check that fails ends the command, so an engine run starts only with items listed, a step
// active and at least one of files and folders enabled.
void MainController::applyCurrentSettings(bool quit) {
  if (SourceItemManager::isEmpty()) {
    showNoFilesSelectedDialog();
    return;
  }
  if (!validateActionList()) return;
  if (globalSettings_->shouldProcessFiles() != 1 && globalSettings_->shouldProcessFolders() != 1) {
    const int answer = showInconsistentSettingsDialog();
    // Any answer except 3 switches both kinds on. The command ends either way, so the user has to
    // start the rename again with the new settings.
    if (answer != 3) {
      globalSettings_->setShouldProcessFiles(1);
      globalSettings_->setShouldProcessFolders(1);
    }
    return;
  }
  RenameEngine& engine = RenameEngine::sharedInstance();
  // Quitting takes precedence over the setting to continue; with neither, the pipeline that clears
  // the list is used.
  if (quit) {
    engine.processRenamingPipelineThenQuit(*progress_);
  } else if (globalSettings_->shouldContinueAfterRename()) {
    engine.processRenamingPipelineThenContinue(*progress_);
  } else {
    engine.processRenamingPipelineThenClearList(*progress_);
  }
}

bool MainController::createFileList(int format, bool onlyAffected, const std::string& path) {
  if (!validateActionList()) return false;
  RenameEngine::sharedInstance().processFileListPipeline(*progress_, format, onlyAffected, path);
  // True means that the check passed and the engine was given the job; it does not report whether
  // the list was written.
  return true;
}

// ---- the renaming run's questions ----

void MainController::askConfirmation(const std::string& kind, const DialogValues& values) {
  // The answer is stored, not returned. All questions and library warnings share this field, so a
  // run must read it before it raises the next one.
  confirmationDialogChoice_ = ui_ != nullptr ? ui_->confirm(kind, values) : kConfirmAll;
}

void MainController::confirmRename(const DialogValues& values) {
  askConfirmation("rename", values);
}
void MainController::confirmSwap(const DialogValues& values) { askConfirmation("swap", values); }
void MainController::confirmNameCycle(const DialogValues& values) {
  askConfirmation("cycle", values);
}
void MainController::reportProblem(const DialogValues& values) {
  askConfirmation("problem", values);
}

void MainController::showLibraryWarning(bool enabled, const std::string& title,
                                        const std::string& text) {
  // A warning that is switched off counts as consent for the current item, so the run goes on
  // without a dialog.
  confirmationDialogChoice_ = kConfirmOne;
  if (!enabled) return;
  if (ui_ == nullptr) {
    confirmationDialogChoice_ = kConfirmStop;
    return;
  }
  // The text is a format whose %@ receives the application's name, whereas the title is shown as
  // it stands.
  const int button = ui_->showAlert(title, platform::formatString(text, "Velmora 9"),
                                    {"Continue", "Abort"}, false);
  // Button 0 is "Continue", the first in the list; any other result stops the run.
  confirmationDialogChoice_ = button == 0 ? kConfirmOne : kConfirmStop;
}

void MainController::showITunesWarning() {
  showLibraryWarning(
      globalSettings_->shouldPreventAccidentalITunesLibraryDamage(),
      "Renaming files in your iTunes Music Library may damage your music library.",
      "%@ thinks that you might be attempting to change the names of music files that are "
      "managed by iTunes.\n\niTunes uses the name and location of multimedia files to keep track "
      "of them. Changing the names will result in iTunes no longer being able to find the files "
      "and will break meta-information, such as playlists.\n\nYou should first export the files "
      "you want to rename from iTunes, then rename them and finally re-import them back into "
      "your iTunes library.");
}

void MainController::showIPhotoWarning() {
  showLibraryWarning(
      globalSettings_->shouldPreventAccidentalIPhotoLibraryDamage(),
      "Renaming files in your iPhoto Library may damage your library.",
      "%@ thinks that you might be attempting to change the names of files that are managed by "
      "iPhoto.\n\niPhoto uses the name and location of multimedia files to keep track of them. "
      "Changing the names will result in iPhoto no longer being able to find the files and will "
      "break meta-information, such as slideshows.\n\nYou should first export the files you want "
      "to rename from iPhoto, then rename them and finally re-import them back into your iPhoto "
      "library.");
}

// ---- the steps ----

void MainController::addAction() {
  BaseAction* current = compositeAction_->getCurrentAction();
  ActionList& catalogue = ActionList::sharedActionList();
  catalogue.saveActionParametersToPreferences(*current);
  std::unique_ptr<BaseAction> added = catalogue.newActionForName(current->actionName());
  auto& steps = compositeAction_->getActionDictionaryList();
  // The new step has the same action name as the current one and goes right behind it. With three
  // steps and index 1 current, it is inserted at 2 and becomes current, and the old step 2 moves
  // to 3.
  const int index = compositeAction_->getCurrentActionIndexAsInt() + 1;
  steps.insert(steps.begin() + index, std::move(added));
  compositeAction_->setCurrentActionIndex(PlistValue(index));
  // parameterChanged ignores a change of currentActionIndex, so commands that edit the step list
  // ask for the preview themselves.
  initiateDelayedPreviewUpdate();
}

void MainController::removeAction() {
  auto& steps = compositeAction_->getActionDictionaryList();
  if (steps.size() < 2) return;  // the list is never empty
  const int index = compositeAction_->getCurrentActionIndexAsInt();
  steps.erase(steps.begin() + index);
  // The step before the removed one becomes current, or the new first step if index 0 was removed.
  // Removing the last of three leaves index 2 past the end until this line sets 1, so nothing in
  // between may ask for the current action.
  compositeAction_->setCurrentActionIndex(PlistValue(index > 0 ? index - 1 : 0));
  initiateDelayedPreviewUpdate();
}

void MainController::nudgeActionUp() {
  compositeAction_->nudgeUp();
  initiateDelayedPreviewUpdate();
}

void MainController::nudgeActionDown() {
  compositeAction_->nudgeDown();
  initiateDelayedPreviewUpdate();
}

void MainController::clearActions() {
  auto& steps = compositeAction_->getActionDictionaryList();
  const int index = compositeAction_->getCurrentActionIndexAsInt();
  // The current step is moved out first because clear() destroys everything still in the list.
  // With steps A, B, C and index 1, only B remains, at index 0.
  std::unique_ptr<BaseAction> kept = std::move(steps[static_cast<std::size_t>(index)]);
  steps.clear();
  steps.push_back(std::move(kept));
  compositeAction_->setCurrentActionIndex(PlistValue(0));
  initiateDelayedPreviewUpdate();
}

void MainController::resetToDefaults() {
  // Only the current step is reset; the other steps and the global settings keep their values.
  BaseAction* current = compositeAction_->getCurrentAction();
  current->setParameterList(current->defaultParameters());
}

// ---- progress ----

void MainController::startProgressWindow() {
  // The flag is set even without an interface, so currentlyShowingProgressTab() does not depend on
  // one.
  currentlyShowingProgressTab_ = true;
  if (ui_ != nullptr) ui_->startProgressWindow();
}

void MainController::stopProgressWindow() {
  currentlyShowingProgressTab_ = false;
  if (ui_ != nullptr) ui_->stopProgressWindow();
  if (globalSettings_->shouldContinueAfterRename()) progress_->forceUpdate();
}

void MainController::scheduleLongRunCheck() {
  // A one-shot timer that re-arms itself after each check, so a slow interface call cannot make
  // checks pile up. Each round stores the new id, which is the one the destructor cancels.
  longProcessingCheckTimer =
      platform::MainThread::scheduleTimer(kLongRunCheckInterval, false, [this] {
        if (progress_->isLong() && ui_ != nullptr) ui_->showProgressBar();
        scheduleLongRunCheck();
      });
}

// ---- the end of the application ----

void MainController::showCriticalAlert(const std::string& title, const std::string& message,
                                       const std::string& button) {
  if (ui_ != nullptr) ui_->showAlert(title, message, {button}, true);
}

void MainController::writeErrorReport(const std::string& body, const std::string& title) {
  // The report takes its database and progress object from the shared instance, not from this
  // object.
  ErrorReportManager::writeErrorReportWithString(body, title);
}

void MainController::terminateApplication() {
  DLog("terminating the application");
  // This only asks the interface to end the application and then returns; without an interface
  // nothing is ended.
  if (ui_ != nullptr) ui_->requestTermination();
}

}  // namespace velmora
