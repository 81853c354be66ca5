#pragma once

#include <string>

namespace velmora {

// The error report "VLMR_error_report.txt" in the application support folder: the title, the
// version and time, the body, and a dump of the file database. Written on the main thread.
class ErrorReportManager final {
 public:
  // The user's own report: the standard title and an empty body.
  static void writeErrorReport();
  static void writeErrorReportWithString(const std::string& body, const std::string& title);
  static std::string reportPath();
};

}  // namespace velmora
