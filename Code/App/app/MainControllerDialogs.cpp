// The confirmations, warnings and summaries around a run.
#include <string>
#include <vector>

#include "actions/CompositeRenameAction.h"
#include "actions/sequences/SortBasedAction.h"
#include "app/MainController.h"
#include "app/UserInterface.h"
#include "engine/RenameEngine.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "platform/DebugLog.h"
#include "platform/UserDefaults.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {

using platform::PlistValue;

// The mere presence of the key switches the dialog off, whatever value is stored under it. The key
// is written whichever button closed the dialog, because the answer is not looked at before
// saving. Without a user interface the result is 1, the code for ok.
int MainController::showSuppressibleDialog(const std::string& window,
                                           const std::string& suppressionKey) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  if (!defaults.objectForKey(suppressionKey).isNone()) return 3;
  if (ui_ == nullptr) return 1;
  bool dontShowAgain = false;
  const int answer = ui_->showInformationDialog(window, dontShowAgain);
  if (dontShowAgain) defaults.setBool(suppressionKey, true);
  return answer;
}

int MainController::showNoFilesSelectedDialog() {
  const int answer = showSuppressibleDialog("No Files Selected Info Dialog",
                                            "don't remind me about no files being selected");
  if (answer == 3 && ui_ != nullptr) ui_->openHelp("helpTopic7");
  return answer;
}

int MainController::showInconsistentSettingsDialog() {
  return showSuppressibleDialog("Inconsistent Settings Dialog",
                                "don't remind me about inconsistent settings");
}

// Recorded problems come before the summary: they are shown even when the summary is switched off,
// and they replace it, so at most one window appears.
void MainController::showCompletionDialog() {
  // In operation mode 1 with silent droplets on, the method ends here, before the error list as
  // well as before the summary.
  if (operationMode_ == 1 && globalSettings_->shouldCreateSilentDroplets() != 0) return;
  if (ui_ == nullptr) return;
  store::ObjectContext* context = managedObjectContext();
  if (context == nullptr) return;
  store::FetchResults errors =
      context->executeFetchRequest(store::FetchRequest(store::Entity::ProcessingError));
  if (!errors.empty()) {
    std::vector<std::vector<std::string>> list;
    for (std::size_t i = 0; i < errors.size(); ++i) {
      // A record that can't be obtained as a ProcessingError is left out of the list.
      if (auto error = errors.at<store::ProcessingError>(i)) {
        list.push_back({error->title(), error->message(), error->path()});
      }
    }
    ui_->showProcessingErrors(list);
    return;
  }
  if (!globalSettings_->shouldShowSummary()) return;
  const std::uint64_t renamed =
      RenameEngine::sharedInstance().numberOfActuallyRenamedFiles(*context);
  std::string title;
  if (renamed == 1) {
    title = "1 file name was changed.";
  } else if (renamed > 1) {
    title = platform::formatString("%d file names were changed.", renamed);
  } else {
    title = "No file names were changed.";
  }
  ui_->showAlert(title, "", {"OK"}, false);
}

void MainController::showFileListSavingCompletionDialog(int format) {
  if (ui_ == nullptr) return;
  // The list is checked first so that getCurrentAction() is not called on a composite without
  // steps.
  BaseAction* current = compositeAction_->getActionDictionaryList().empty()
                            ? nullptr
                            : compositeAction_->getCurrentAction();
  // A null current action fails the cast too, so format 1 without any step also ends in the
  // information dialog and not in the success message.
  if (format == 1 && dynamic_cast<SortBasedAction*>(current) == nullptr) {
    // The check box result is dropped, so ticking it does not keep this dialog from coming back.
    bool ignored = false;
    if (ui_->showInformationDialog("Simple Template File List Information", ignored) == 3) {
      ui_->openHelp("helpTopic29");
    }
    return;
  }
  ui_->showAlert("The file list was successfully saved.", "", {"OK"}, false);
}

}  // namespace velmora
