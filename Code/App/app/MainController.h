#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/EngineController.h"
#include "engine/FileDatabase.h"
#include "engine/store/Predicate.h"
#include "platform/MainThread.h"

namespace velmora {

class BaseAction;
class DebugManager;
class UserInterface;
class VLMRGlobalPreferencesPseudoAction;
class CompositeRenameAction;

// The application controller: owns the file database, the global settings, the user's
// multi-step action and the progress object; turns the user's commands into engine runs and is
// the main-thread end of everything the runs show. Every dialog goes through the
// UserInterface. One shared instance, created and used on the main thread.
class MainController final : public EngineController {
 public:
  static MainController& sharedInstance();
  // Drops the shared instance (and its database) so a test starts afresh.
  static void resetSharedInstanceForTesting();
  // The defaults of the settings the application reads.
  static void registerApplicationDefaults();

  MainController();
  ~MainController() override;
  MainController(const MainController&) = delete;
  MainController& operator=(const MainController&) = delete;

  void setUserInterface(UserInterface* ui) { ui_ = ui; }  // not owned
  UserInterface* userInterface() const { return ui_; }
  FileDatabase& fileDatabase() { return database_; }

  store::StoreCoordinator* persistentStoreCoordinator() override;
  store::ObjectContext* managedObjectContext() override;
  ProgressInfo& progressInfo() override { return *progress_; }
  VLMRGlobalPreferencesPseudoAction* globalSettings() override { return globalSettings_.get(); }
  CompositeRenameAction* compositeAction() override { return compositeAction_.get(); }

  // 0 the ordinary application, 1 a droplet renaming its files, 2 a droplet being edited.
  int operationMode() const { return operationMode_; }

  // The launch sequence: settings and steps from the user defaults (mode 0), observation of
  // every parameter, the long-run check.
  void applicationDidFinishLaunching();
  // Saves the steps and the settings (mode 0 only) before the application ends.
  void applicationShouldTerminate();

  // Adds items as a drop on the window would; returns the paths that were refused, each with
  // the reason. Interactive calls show the two messages of refused items.
  struct RefusedPath {
    std::string path;
    std::string reason;
  };
  std::vector<RefusedPath> addFilePaths(const std::vector<std::string>& paths, bool interactive);
  void removeFiles(const std::vector<std::string>& paths);
  void clearPreview() { clearList(); }

  // The 0.3-second delayed preview: every change restarts the wait.
  void initiateDelayedPreviewUpdate();
  bool hasPendingPreviewUpdate() const { return previewTimer != 0; }
  // Runs a pending delayed update at once.
  void flushPendingPreviewUpdate();

  // The Rename button and its variants.
  void ok();
  void executeRenameAndQuit(bool quit);
  void applyCurrentSettings(bool quit);
  // False (after the alert) when no step is active.
  bool validateActionList();
  // Saves the file list after the action-list check.
  bool createFileList(int format, bool onlyAffected, const std::string& path);

  // Editing the steps.
  void addAction();
  void removeAction();
  void nudgeActionUp();
  void nudgeActionDown();
  void clearActions();
  void resetToDefaults();

  // The item list as the preview shows it: the item filter and the sort order chosen by
  // refreshPreview.
  store::FetchRequest itemListRequest() const;
  std::string statisticsText() const { return statisticsText_; }
  int confirmationDialogChoice() const override { return confirmationDialogChoice_; }
  // Droplets are not built yet: never silent.
  bool isSilentDroplet() const override { return false; }
  bool isInDropletEditMode() const { return operationMode_ == 2; }
  bool currentlyShowingProgressTab() const { return currentlyShowingProgressTab_; }

  void startProgressWindow() override;
  void stopProgressWindow() override;
  void refreshPreview() override;
  void showStats() override;
  void showCompletionDialog() override;
  void clearList() override;
  void reloadPreview(RenameEngine& engine) override;
  void showFileListSavingCompletionDialog(int format) override;
  void updatePreview() override;

  // The renaming run's questions, each through the user interface. Without one nobody can be
  // asked: the confirmations answer 55 (go on without asking again), the library warnings 0
  // (abort), so nothing in a media library is renamed unasked.
  void confirmRename(const DialogValues& values) override;
  void confirmSwap(const DialogValues& values) override;
  void confirmNameCycle(const DialogValues& values) override;
  void reportProblem(const DialogValues& values) override;
  void showITunesWarning() override;
  void showIPhotoWarning() override;

  int showNoFilesSelectedDialog();
  int showInconsistentSettingsDialog();

  void showCriticalAlert(const std::string& title, const std::string& message,
                         const std::string& button) override;
  void writeErrorReport(const std::string& body, const std::string& title) override;
  void terminateApplication() override;

 private:
  void showError(const std::string& message);
  void subscribe(BaseAction& action);
  void parameterChanged(BaseAction& action, const std::string& key);
  void scheduleLongRunCheck();
  int showSuppressibleDialog(const std::string& window, const std::string& suppressionKey);
  void askConfirmation(const std::string& kind, const DialogValues& values);
  void showLibraryWarning(bool enabled, const std::string& title, const std::string& text);

  int operationMode_ = 0;
  int confirmationDialogChoice_ = 1;
  bool currentlyShowingProgressTab_ = false;
  platform::MainThread::TimerId previewTimer = 0;
  platform::MainThread::TimerId longProcessingCheckTimer = 0;
  const BaseAction* lastActionThatWasPreviewed = nullptr;
  bool lastPreviewedWasSortBased = false;
  std::vector<store::SortDescriptor> itemListSort_;
  std::string statisticsText_;

  UserInterface* ui_ = nullptr;  // not owned
  std::unique_ptr<DebugManager> debugManager_;
  std::unique_ptr<ProgressInfo> progress_;
  std::unique_ptr<VLMRGlobalPreferencesPseudoAction> globalSettings_;
  std::unique_ptr<CompositeRenameAction> compositeAction_;
  FileDatabase database_;
};

}  // namespace velmora
