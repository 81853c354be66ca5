#pragma once

#include <string>
#include <vector>

#include "platform/PlistValue.h"

namespace velmora {

// The answers of the confirmation dialogs.
enum ConfirmationAnswer : int { kConfirmStop = 0, kConfirmOne = 1, kConfirmAll = 55 };

// Everything the controller asks of the person in front of the program: alerts,
// confirmations, choosers, the progress display, the end of the application. The Qt windows,
// the terminal front end and the tests' scripted fake each implement it. Called on the main
// thread only.
class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // A problem the user must know of (an error's description).
  virtual void showError(const std::string& message) = 0;
  // An alert with buttons, the first the default; returns the index of the chosen button.
  virtual int showAlert(const std::string& title, const std::string& message,
                        const std::vector<std::string>& buttons, bool critical) = 0;
  // One of the information dialogs that can be switched off ("No Files Selected Info Dialog",
  // "Inconsistent Settings Dialog", ...). Returns 1 ok, 2 cancel, 3 help; sets dontShowAgain
  // when the user ticked the check box.
  virtual int showInformationDialog(const std::string& window, bool& dontShowAgain) { return 1; }
  // A confirmation before a rename ("rename"), a swap ("swap"), a name cycle ("cycle") or after
  // a failed rename ("problem"), with the values the dialog shows; returns an answer code.
  virtual int confirm(const std::string& kind, const platform::PlistValue::Dictionary& context) {
    return kConfirmOne;
  }
  // The list of the problems the last run recorded (title, message, path each).
  virtual void showProcessingErrors(const std::vector<std::vector<std::string>>& errors) {}
  virtual void startProgressWindow() = 0;
  virtual void stopProgressWindow() = 0;
  // A long run is under way: show the progress bar instead of the item list.
  virtual void showProgressBar() {}
  // The item list was fetched anew (after a preview).
  virtual void previewRefreshed() {}
  virtual void openHelp(const std::string& anchor) {}
  // The application should end as soon as the main loop gets control back.
  virtual void requestTermination() = 0;
};

}  // namespace velmora
