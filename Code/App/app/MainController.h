#pragma once

#include <memory>

#include "engine/EngineController.h"
#include "engine/FileDatabase.h"

namespace velmora {

class DebugManager;
class UserInterface;
class VLMRGlobalPreferencesPseudoAction;
class CompositeRenameAction;

// The application controller: owns the file database, the progress object and the debug
// manager, and answers the engine. One shared instance, created and used on the main thread.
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

  void startProgressWindow() override;
  void stopProgressWindow() override;
  void refreshPreview() override {}
  void showStats() override {}
  void showCompletionDialog() override {}
  void clearList() override;
  void reloadPreview(RenameEngine& engine) override {}
  void showFileListSavingCompletionDialog(int format) override {}
  void updatePreview() override {}

  void showCriticalAlert(const std::string& title, const std::string& message,
                         const std::string& button) override;
  void writeErrorReport(const std::string& body, const std::string& title) override;
  void terminateApplication() override;

 private:
  void showError(const std::string& message);

  UserInterface* ui_ = nullptr;
  std::unique_ptr<DebugManager> debugManager_;
  std::unique_ptr<ProgressInfo> progress_;
  std::unique_ptr<VLMRGlobalPreferencesPseudoAction> globalSettings_;
  std::unique_ptr<CompositeRenameAction> compositeAction_;
  FileDatabase database_;
};

}  // namespace velmora
