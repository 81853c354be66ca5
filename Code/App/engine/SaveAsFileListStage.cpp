/*
 * Collects the ids of the filtered File records in name order, turns them into lines batch by
 * batch, and writes the whole text to disk at the end. process() saves and resets the context
 * after each batch, so only the ids and the growing text are carried from one batch to the next.
 * writeAtomically() runs once, after the last batch, so the target is untouched until the text is
 * complete. If it fails, the current controller reports the problem and the stage returns false.
 */
#include "engine/SaveAsFileListStage.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "actions/UnicodeText.h"
#include "engine/EngineController.h"
#include "engine/FilterManager.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "platform/DebugLog.h"
#include "platform/MainThread.h"
#include "platform/TextEncoding.h"

namespace velmora {

using platform::DLog;
using store::Entity;
using store::FetchRequest;
using store::Predicate;

namespace {

constexpr std::size_t kBatchSize = 1000;

// Brings a name to NFC, so that an "e" followed by a combining accent is written as the single
// character "é".
std::string composed(const std::string& text) {
  bool ascii = true;
  for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return text;  // already in composed form
  return platform::toFileSystemBytes(toNFC(platform::fromFileSystemBytes(text)));
}

// "/list.txt" needs its own case, since cutting at the slash would leave an empty folder; a bare
// "list.txt" belongs to the current directory.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// write() may accept fewer bytes than it was given, so the loop goes on from where it stopped, and
// a call interrupted by a signal is repeated. On failure errno is left for the caller to read.
bool writeAll(int fd, const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::string SaveAsFileListStage::lineForItem(int format, const std::string& name,
                                             const std::string& finalName,
                                             const std::string& fullPath) {
  switch (format) {
    case 0:
      return name + "\t" + finalName + "\n";
    case 1:
      return finalName + "\n";
    case 2:
      return fullPath + "\t" + finalName + "\n";
    default:
      return {};
  }
}

bool SaveAsFileListStage::writeAtomically(const std::string& target, const std::string& text,
                                          std::string* error) {
  // Shared by all calls in the process and atomic, so calls on different threads still get
  // different temporary names.
  static std::atomic<unsigned> counter{0};
  const std::string folder = folderOf(target);
  std::string temporary;
  int fd = -1;
  // A name of our own beside the target, created exclusively (the umask applies to its mode).
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // For "/data/list.txt", process id 4321 and counter 0 this gives
    // "/data/.list.txt.velmora-4321-0". It has to be in the target's folder because rename()
    // cannot move a file to another file system.
    temporary = folder + "/." + lastComponent(target) + ".velmora-" + std::to_string(getpid()) +
                "-" + std::to_string(counter++);
    // O_EXCL makes the call fail when the name exists, so no other file is overwritten; the next
    // attempt then uses the next counter value.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Other errors, such as a missing folder, would not go away with a different name.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  // The data is flushed to disk before the rename; otherwise a crash could leave the target name
  // on a file with incomplete contents.
  bool written = writeAll(fd, text) && ::fsync(fd) == 0;
  // errno is kept now, because the close() and unlink() calls below may overwrite it.
  int failure = written ? 0 : errno;
  // close() can report a write error that was delayed until then. It counts only if nothing failed
  // before, so the first cause is the one reported.
  if (::close(fd) != 0 && written) {
    written = false;
    failure = errno;
  }
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
    written = false;
    failure = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    if (error != nullptr) *error = std::strerror(failure);
  }
  return written;
}

bool SaveAsFileListStage::process() {
  RenameEngine& engine = RenameEngine::sharedInstance();
  if (progressInfo != nullptr) {
    progressInfo->updateCurrentActionDescription("Preparing..");
    progressInfo->updateCurrentItemNumber(0);
    progressInfo->setNumberOfItems(engine.totalNumberOfFiles(*context));
    progressInfo->updateIsIndeterminate(false);
  }
  const std::string flag = engine.nextStageFlagCounter();

  // The name order is taken once; the batches then walk along it, so no record needs a flag
  // written to be left out of the next batch.
  FetchRequest order(Entity::File, FilterManager::currentFilterPredicate() &&
                                       Predicate::notEqual("stageFlag", flag));
  // Unlike the name modes in sortDescriptorForMode(), this order takes case into account.
  order.sortDescriptors = {{"name", true, false}};
  std::vector<std::int64_t> ids;
  {
    // The fetch results live only in this block and are gone before the first reset() of the
    // context.
    store::FetchResults all = context->executeFetchRequest(order);
    ids.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) ids.push_back(all.idAt(i));
  }

  std::string text;
  text.reserve(1024);
  std::uint64_t handled = 0;
  for (std::size_t start = 0; start < ids.size(); start += kBatchSize) {
    // The upper end is capped at the list's size: 2500 ids give two batches of 1000 and one of
    // 500.
    const std::vector<std::int64_t> batch(ids.begin() + start,
                                          ids.begin() + std::min(ids.size(), start + kBatchSize));
    {
      // The fetch by ids asks for no order, so the records are looked up by id while the batch's
      // own order is followed. The block also drops them before the context is reset.
      std::unordered_map<std::int64_t, std::shared_ptr<store::FileMO>> records;
      for (const auto& object : context
                                    ->executeFetchRequest(FetchRequest(
                                        Entity::File, Predicate::objectIdIn(batch), batch.size()))
                                    .all()) {
        if (auto file = store::recordAs<store::FileMO>(object)) records[file->objectId()] = file;
      }
      for (const std::int64_t id : batch) {
        const auto found = records.find(id);
        // A record that the fetch no longer returns is left out of both the list and the count.
        if (found == records.end()) continue;
        store::FileMO& file = *found->second;
        const std::string fullPath = composed(file.fullPath());
        if (progressInfo != nullptr && handled % 64 == 0) {
          progressInfo->updateCurrentActionDescription(
              platform::formatString("Saving %@", fullPath));
        }
        const std::string finalName = composed(file.finalName());
        const std::string name = composed(file.name());
        // Both sides are in composed form, so names that differ only in their composition count as
        // unchanged. Items left out here still count as handled, which keeps the progress moving.
        if (!shouldIncludeOnlyAffectedFiles || finalName != name) {
          text += lineForItem(format, name, finalName, fullPath);
        }
        ++handled;
        if (progressInfo != nullptr) progressInfo->updateCurrentItemNumber(handled);
      }
    }
    if (progressInfo != nullptr) {
      progressInfo->updateCurrentActionDescription(
          platform::formatString("Saved information for %lu files. Committing..", handled));
    }
    saveAndRefaultObjects();
    context->reset();
  }

  // With no matching records the loop above does not run, and an empty file replaces the target.
  std::string error;
  if (writeAtomically(path, text, &error)) return true;
  DLog("Error!");
  if (EngineController* controller = EngineController::current()) {
    const EngineController::DialogValues values{
        {"title", platform::PlistValue("The file list could not be saved.")},
        {"message",
         platform::PlistValue(platform::formatString(
             "Writing the file failed: %@. Any earlier file at this path is unchanged.", error))},
        {"fullPath", platform::PlistValue(path)},
        {"path", platform::PlistValue(folderOf(path))}};
    // The lambda refers to the local values and controller, so this thread must stay here until it
    // has run.
    platform::MainThread::postAndWait([&] { controller->reportProblem(values); });
  }
  return false;
}

}  // namespace velmora
