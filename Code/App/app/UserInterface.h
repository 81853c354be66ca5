#pragma once

#include <string>
#include <vector>

namespace velmora {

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
  virtual void startProgressWindow() = 0;
  virtual void stopProgressWindow() = 0;
  // The application should end as soon as the main loop gets control back.
  virtual void requestTermination() = 0;
};

}  // namespace velmora
