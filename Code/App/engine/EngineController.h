#pragma once

#include <string>

#include "platform/PlistValue.h"

namespace velmora {

namespace store {
class ObjectContext;
class StoreCoordinator;
}  // namespace store

class ProgressInfo;
class RenameEngine;
class VLMRGlobalPreferencesPseudoAction;
class CompositeRenameAction;

// What the engine and its stages need of the application controller, and nothing more. The
// application's MainController implements it; tests install scripted ones. The engine calls the
// user-facing operations on the main thread (post-and-wait) while it holds the engine lock, so
// implementations must never wait for the engine themselves.
class EngineController {
 public:
  virtual ~EngineController() = default;

  // The file database the controller owns; none when no store could be opened.
  virtual store::StoreCoordinator* persistentStoreCoordinator() = 0;
  virtual store::ObjectContext* managedObjectContext() = 0;
  virtual ProgressInfo& progressInfo() = 0;
  // The global settings the runs read (the item filter, conflict resolution, rename modes).
  virtual VLMRGlobalPreferencesPseudoAction* globalSettings() = 0;
  // The user's multi-step action; runs copy its flat parameter list on the main thread.
  virtual CompositeRenameAction* compositeAction() = 0;

  virtual void startProgressWindow() = 0;
  virtual void stopProgressWindow() = 0;
  virtual void refreshPreview() = 0;
  virtual void showStats() = 0;
  virtual void showCompletionDialog() = 0;
  virtual void clearList() = 0;
  virtual void reloadPreview(RenameEngine& engine) = 0;
  virtual void showFileListSavingCompletionDialog(int format) = 0;
  virtual void updatePreview() = 0;

  // The renaming run's questions. Each shows its dialog and returns when it was closed; the
  // answer is then read from confirmationDialogChoice(): 1 go ahead (in the library warnings
  // "Continue"), 55 go ahead and do not ask again in this run, 0 stop ("Abort"). The values:
  //   confirmRename     path (the item's folder), fullPath (first item of a chain only),
  //                     oldName, newName
  //   confirmSwap       path, fullPathFirst, fullPathSecond, oldName, newName (the first item's)
  //   confirmNameCycle  fullPath (the folder whose items go through temporary names)
  //   reportProblem     title, message, fullPath (the item), path (its folder)
  using DialogValues = platform::PlistValue::Dictionary;
  virtual void confirmRename(const DialogValues& values) = 0;
  virtual void confirmSwap(const DialogValues& values) = 0;
  virtual void confirmNameCycle(const DialogValues& values) = 0;
  virtual void reportProblem(const DialogValues& values) = 0;
  // The media-library warnings; the answer is 1 (continue) or 0 (abort).
  virtual void showITunesWarning() = 0;
  virtual void showIPhotoWarning() = 0;
  virtual int confirmationDialogChoice() const = 0;
  // A droplet that renames without asking anything.
  virtual bool isSilentDroplet() const = 0;

  // The end of a run that cannot go on: a critical alert with one button, an error report,
  // and the request to end the application (never an exit() from core code).
  virtual void showCriticalAlert(const std::string& title, const std::string& message,
                                 const std::string& button) = 0;
  virtual void writeErrorReport(const std::string& body, const std::string& title) = 0;
  virtual void terminateApplication() = 0;

  // The controller the engine talks to; set by the application (or a test), not owned.
  static EngineController* current();
  static void setCurrent(EngineController* controller);
};

}  // namespace velmora
