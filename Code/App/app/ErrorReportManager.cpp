/*
 * Builds a plain-text report in memory, then replaces the previous one on disk. The user's own
 * report takes the same path as one with a caller's body. The database and the progress display
 * come from the shared MainController, which is created here if it does not exist yet. A failed
 * write goes to the debug log, not to the caller.
 */
#include "app/ErrorReportManager.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "app/MainController.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngineUtilities.h"
#include "engine/store/ObjectContext.h"
#include "platform/DebugLog.h"
#include "platform/Paths.h"

namespace velmora {
namespace {

// Writes a sibling file and renames it over the target, so the text appears under the final name
// whole or not at all. For "/a/r.txt" the work happens in "/a/r.txt.tmp".
bool writeFileAtomically(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose flushes buffered data, so a full disk may show up only here.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string ErrorReportManager::reportPath() {
  return platform::applicationSupportFolder() + "/VLMR_error_report.txt";
}

void ErrorReportManager::writeErrorReport() {
  writeErrorReportWithString(
      "", platform::formatString(
              "This report contains information designed to make it easier for us to track down "
              "problems and make %@ an even better product.\n\nWhen you report a problem to us, "
              "we may ask you to create and send us this report to help us see exactly what "
              "happened on your Mac and what your configuration is like. This will save you "
              "having to laboriously assemble the information from different sources.\n\n"
              "---------\n\n",
              "Velmora 9"));
}

void ErrorReportManager::writeErrorReportWithString(const std::string& body,
                                                    const std::string& title) {
  MainController& controller = MainController::sharedInstance();
  controller.progressInfo().updateStageText("Writing error report...");

  const std::time_t now = std::time(nullptr);
  char date[64] = "";
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S %z", std::localtime(&now));
  std::string report =
      title + platform::formatString("Version: %@ Time: %@\n\n", VELMORA_VERSION, date);
  report += body;

  const std::string path = reportPath();
  // The old report goes first: if writing fails below, no outdated report is left to be taken for
  // the new one.
  unlink(path.c_str());
  // This text stays when there is no context or when the dump throws a std::exception.
  std::string dump = "database dump failed.\n";
  try {
    if (store::ObjectContext* context = controller.managedObjectContext()) {
      dump = platform::formatString("----- Database Dump ---------\n\n%@\n",
                                    RenameEngineUtilities::contentsOfDatabaseAsString(*context));
    }
  } catch (const std::exception&) {
    // The report goes out without the dump.
  }
  report += dump;
  platform::createFolderWithParents(platform::applicationSupportFolder());
  if (!writeFileAtomically(path, report)) platform::DLog("could not write %@", path);
}

}  // namespace velmora
