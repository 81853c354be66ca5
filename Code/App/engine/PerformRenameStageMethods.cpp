// Renaming one item on disk: the single rename with its checks and the rename methods the
// rename mode chooses from, and the exchange of two siblings' names.
#include <stdio.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "actions/UnicodeText.h"
#include "engine/PerformRenameStage.h"
#include "engine/ProgressInfo.h"
#include "engine/detail/RenamePaths.h"
#include "metadata/FileManager.h"
#include "platform/DebugLog.h"
#include "platform/TextEncoding.h"

namespace velmora {

using detail::diskForm;
using detail::folderOf;
using detail::joinPath;
using detail::lastComponent;
using detail::leftUnderTemporaryNameNote;
using platform::DLog;

namespace {

// The fallback text: swapName and renameCurrentName set it before anything can fail, and
// reasonForError returns it for an error code it has no better words for.
constexpr const char* kGenericReason =
    "You may not have sufficient access privileges to rename the file, the file may be on a "
    "read-only medium, an incompatible external drive or unsupported remote file system or it "
    "may be locked.";
constexpr const char* kNameTakenReason =
    "Another file with this name already exists in this folder.";
constexpr const char* kSymbolicLinkReason =
    "This file is a symbolic link and for safety reasons, Velmora will not rename symbolic links.";
constexpr const char* kMissingReason =
    "The file is no longer there under this name; another program may have renamed, moved or "
    "deleted it.";
constexpr const char* kTooLongReason = "The new name is too long for this file system.";
constexpr const char* kDiskFullReason = "There is not enough free space on the disk.";
constexpr const char* kInvalidNameReason =
    "The new name cannot be used as a file name (it is empty, \".\" or \"..\", or holds a "
    "null character).";

// Each row of kMethodOrder holds all four values once, so one item goes through at most four
// attempts. tryMethod takes them as plain int and sends kFinder to its default case.
enum Method { kLion, kFileManager, kLeopard, kFinder };
// Rename modes 0, 1 and 2: the first method, then the fallbacks in order.
constexpr Method kMethodOrder[3][4] = {{kLion, kFileManager, kFinder, kLeopard},
                                       {kFileManager, kLion, kFinder, kLeopard},
                                       {kLeopard, kLion, kFinder, kFileManager}};

// "moveItemAtPath: <from> to <to>" for the system log, whether or not the debug log is on.
void logMove(const std::string& from, const std::string& to) {
  std::string line;
  // The fixed text is 16 + 4 = 20 bytes, so the line is built with a single allocation.
  line.reserve(from.size() + to.size() + 20);
  line.append("moveItemAtPath: ").append(from).append(" to ").append(to);
  // The finished line is passed as an argument and not as the format, so a "%" in a file name is
  // printed as it stands.
  platform::detail::writeLogLine("%@", {platform::detail::makeLogArg(line)});
}

// Takes the name in disk form, where a "/" the user typed has already become ":", so no slash has
// to be looked for here.
bool isUsableName(const std::string& diskName) {
  return !diskName.empty() && diskName != "." && diskName != ".." &&
         diskName.find('\0') == std::string::npos;
}

bool isAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Pure ASCII pairs are compared byte by byte without building ICU strings. As soon as one side is
// not ASCII, both go through full case folding, which can change the length: "Straße" and
// "STRASSE" count as equal, which is why sizes are compared in the ASCII branch only.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
  if (isAscii(a) && isAscii(b)) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return detail::asciiLower(x) == detail::asciiLower(y);
           });
  }
  icu::UnicodeString x = platform::fromFileSystemBytes(a);
  icu::UnicodeString y = platform::fromFileSystemBytes(b);
  return x.foldCase() == y.foldCase();
}

// Lower-cases with the root locale, so the result does not depend on the user's language ("I"
// gives "i" under Turkish settings too), then composes, so that "é" as one character and as "e"
// plus an accent give the same key.
std::string lowerComposed(const std::string& name) {
  icu::UnicodeString text = platform::fromFileSystemBytes(name);
  text.toLower(icu::Locale::getRoot());
  return platform::toFileSystemBytes(toNFC(text));
}

// The reason for a failure the system reported, where it says more than the general text.
std::string reasonForError(int error, const std::string& otherwise) {
  switch (error) {
    // ENOTEMPTY is what a system may report instead of EEXIST when a folder is moved onto one that
    // has contents; for the user both mean that the name is in use.
    case EEXIST:
    case ENOTEMPTY:
      return kNameTakenReason;
    case ENOENT:
      return kMissingReason;
    case ENAMETOOLONG:
      return kTooLongReason;
    case ENOSPC:
    case EDQUOT:
      return kDiskFullReason;
    default:
      return otherwise;
  }
}

}  // namespace

// Tries one atomic exchange first and falls back to three calls of renameCurrentName where the
// file system has none. Each failing step of the fallback undoes the earlier ones in reverse
// order; if the first item can't get its name back, its temporary path goes into
// leftUnderTemporaryName and into the reason.
bool PerformRenameStage::swapName(const std::string& firstName, const std::string& secondName,
                                  const std::string& path, bool treatAsRoot) {
  DLog("perform swap: %@ / %@ (isRoot: %d)", firstName, secondName, treatAsRoot ? 1 : 0);
  failureReasonString = kGenericReason;
  leftUnderTemporaryName.clear();
  const std::string folder = folderOf(path);
  const std::string firstPath = path;
  const std::string secondPath = joinPath(folder, diskForm(secondName));
  // After a swap the same two paths still exist but stand for each other's items, so both are
  // listed as removed and as added, not as a change from one path to another. Called only once the
  // whole swap has succeeded.
  auto appendRootPaths = [&] {
    if (!treatAsRoot) return;
    sourceItemsToBeRemovedAtEnd.push_back(firstPath);
    sourceItemsToBeRemovedAtEnd.push_back(secondPath);
    sourceItemsToBeAddedAtEnd.push_back(firstPath);
    sourceItemsToBeAddedAtEnd.push_back(secondPath);
  };

  // Both items pass the checks of a single rename before the one atomic exchange.
  for (const std::string& item : {firstPath, secondPath}) {
    const RenameDisk::Item found = disk.examine(item);
    if (found.kind == RenameDisk::Kind::SymbolicLink) {
      failureReasonString = kSymbolicLinkReason;
      return false;
    }
    if (found.kind == RenameDisk::Kind::Missing) {
      failureReasonString = reasonForError(found.error, kGenericReason);
      return false;
    }
  }
  // The result is 0 or the error number itself, so it can be compared with errno values directly.
  const int exchanged = disk.renameWithFlags(firstPath, secondPath, RENAME_EXCHANGE);
  if (exchanged == 0) {
    touchedDisk = true;
    actuallyRenamedCounter += 2;
    if (progressInfo != nullptr) progressInfo->updateCurrentItemNumber(actuallyRenamedCounter);
    appendRootPaths();
    return true;
  }
  // These three codes say that the kernel or the file system does not know the exchange, and only
  // they lead to the fallback. Any other error ends the swap here, with both items still under
  // their own names.
  if (exchanged != EINVAL && exchanged != ENOSYS && exchanged != EOPNOTSUPP) {
    failureReasonString = reasonForError(exchanged, kGenericReason);
    return false;
  }

  // No exchange on this file system: three renames through a temporary name.
  const std::string temporaryPath = joinPath(folder, kSwapTemporaryName);
  // The three steps pass false for treatAsRoot, otherwise the temporary name would be recorded as
  // a change of a source item; appendRootPaths does the recording at the end.
  if (!renameCurrentName(firstName, firstPath, kSwapTemporaryName, false)) return false;
  // Moving to the temporary name is not a finished rename, so its count is taken back. From 10 the
  // counter goes to 11, back to 10, then 11 and 12 after the next two steps: two more, as with the
  // atomic exchange.
  --actuallyRenamedCounter;
  if (!renameCurrentName(secondName, secondPath, firstName, false)) {
    // The second item did not take the first name, so the first item can normally return to it
    // directly.
    if (!putBack(temporaryPath, lastComponent(firstPath))) {
      leftUnderTemporaryName = temporaryPath;
      failureReasonString += leftUnderTemporaryNameNote(temporaryPath);
    }
    return false;
  }
  if (!renameCurrentName(kSwapTemporaryName, temporaryPath, secondName, false)) {
    // Undo the second step so that the first item can have its own name back.
    const std::string reason = failureReasonString;
    // The second item now sits at firstPath. Its kind is read again because it may differ from the
    // first item's: a file can swap names with a folder.
    const RenameDisk::Item second = disk.examine(firstPath);
    bool restored = false;
    // The order matters: the second item has to leave firstPath before putBack can move the first
    // item there. The decrement cancels the count of the second step, which no longer holds.
    if (moveWithoutReplacing(disk, firstPath, secondPath, second.kind) == 0) {
      --actuallyRenamedCounter;
      restored = putBack(temporaryPath, lastComponent(firstPath));
    }
    failureReasonString = reason;
    if (!restored) {
      leftUnderTemporaryName = temporaryPath;
      failureReasonString += leftUnderTemporaryNameNote(temporaryPath);
    }
    return false;
  }
  appendRootPaths();
  return true;
}

// Reads the kind from disk, so callers need not know it. It sets neither failureReasonString nor
// the counter; on false the caller has to report where the item is.
bool PerformRenameStage::putBack(const std::string& temporaryPath, const std::string& diskName) {
  const RenameDisk::Item item = disk.examine(temporaryPath);
  const std::string original = joinPath(folderOf(temporaryPath), diskName);
  return item.kind != RenameDisk::Kind::Missing &&
         moveWithoutReplacing(disk, temporaryPath, original, item.kind) == 0;
}

// Checks the name and the item, then runs the methods in the order of the rename mode until one
// succeeds. The counter, the Finder comment and the source-item lists change only after a success,
// and always for newPath, which stays in the item's own folder.
bool PerformRenameStage::renameCurrentName(const std::string& currentName, const std::string& path,
                                           const std::string& newName, bool treatAsRoot) {
  failureReasonString = kGenericReason;
  std::string diskName = diskForm(newName);
  if (!isUsableName(diskName)) {
    failureReasonString = kInvalidNameReason;
    return false;
  }
  std::string newPath = joinPath(folderOf(path), diskName);
  const RenameDisk::Item item = disk.examine(path);
  if (item.kind == RenameDisk::Kind::SymbolicLink) {
    failureReasonString = kSymbolicLinkReason;
    return false;
  }
  if (item.kind == RenameDisk::Kind::Missing) {
    failureReasonString = reasonForError(item.error, kGenericReason);
    return false;
  }
  // Has to be read before the rename, while the item can still be found at the old path.
  std::optional<std::string> comment;
  if (settings.copyFileComments)
    comment = FileManager::sharedInstance().finderCommentForFileURL(path);

  const std::string current = lastComponent(path);
  // The mode is used directly as the row number, so it must be 0, 1 or 2.
  const Method* order = kMethodOrder[settings.renameMode];
  itemStranded = false;
  // diskName and newPath go by reference because Lion mode sets them again; the code after the
  // loop uses the values they have then.
  bool renamed = tryMethod(order[0], diskName, path, newPath, current, newName, item.kind);
  if (!renamed) {
    DLog("failed to rename file using default mode: %@", newPath);
    // An item a method could not bring back to its name is not tried again from there.
    for (int i = 1; i < 4 && !renamed && !itemStranded; ++i) {
      renamed = tryMethod(order[i], diskName, path, newPath, current, newName, item.kind);
    }
    DLog("success after trying alternative methods: %d", renamed ? 1 : 0);
  }
  if (renamed) {
    touchedDisk = true;
    ++actuallyRenamedCounter;
    // The item keeps its inode, and its comment with it, on every method used here; writing
    // it again covers a file system that dropped it.
    if (comment && !comment->empty() && settings.copyFileComments) {
      FileManager::sharedInstance().changeFinderComment(*comment, newPath);
    }
    // Both lists grow together, so entries with the same index form one change.
    if (treatAsRoot) {
      sourceItemsChangeFromAtEnd.push_back(path);
      sourceItemsChangeToAtEnd.push_back(newPath);
    }
  }
  if (progressInfo != nullptr) progressInfo->updateCurrentItemNumber(actuallyRenamedCounter);
  return renamed;
}

bool PerformRenameStage::tryMethod(int method, std::string& diskName, const std::string& path,
                                   std::string& newPath, const std::string& currentName,
                                   const std::string& givenName, RenameDisk::Kind kind) {
  // The mode methods have no parameter for the kind and read it from this field, so they must be
  // reached through tryMethod or with the field already set.
  currentKind = kind;
  switch (method) {
    case kLion:
      return renameUsingLionMode(diskName, path, newPath, currentName);
    case kFileManager:
      return renameUsingFileManagerMode(path, diskName);
    case kLeopard:
      return renameUsingLeopardMode(diskName, path, newPath, givenName, currentName);
    default:
      return renameUsingFinderMode(diskName, path, currentName);
  }
}

bool PerformRenameStage::renameUsingLionMode(std::string& newName, const std::string& thePath,
                                             std::string& newPath, const std::string& currentName) {
  newName = diskForm(newName);
  const std::string folder = folderOf(thePath);
  newPath = joinPath(folder, newName);
  // An identical name does not take this branch; it reaches the check below, finds the item itself
  // and fails as taken. "Report.txt" to "report.txt" does take it and moves twice, through the
  // dummy name.
  if (newName != currentName && equalIgnoringCase(newName, currentName)) {
    // A change of letter case only: a case-insensitive file system would find the item itself
    // under the new name, so the item moves out of the way first. It is the item at the old
    // path that moves; on a case-sensitive file system the new name may belong to another.
    const std::string dummyPath = joinPath(folder, kCaseChangeDummyName);
    logMove(thePath, dummyPath);
    const int out = moveWithoutReplacing(disk, thePath, dummyPath, currentKind);
    if (out != 0) {
      failureReasonString =
          out == EEXIST
              ? platform::formatString(
                    "A file with the temporary name \"%@\" already exists in this folder.",
                    kCaseChangeDummyName)
              : reasonForError(out, kGenericReason);
      return false;
    }
    // Set after the first of the two moves, since the disk has changed even if the second one
    // fails and renameCurrentName never gets to set it.
    touchedDisk = true;
    logMove(dummyPath, newPath);
    const int in = moveWithoutReplacing(disk, dummyPath, newPath, currentKind);
    if (in == 0) return true;
    failureReasonString = reasonForError(in, kGenericReason);
    if (!putBack(dummyPath, currentName)) {
      // Stops the fallback loop in renameCurrentName: the item is no longer at thePath, where the
      // other methods would look for it.
      itemStranded = true;
      failureReasonString += leftUnderTemporaryNameNote(dummyPath);
    }
    return false;
  }
  // This check gives the clear reason early; the move below still refuses to replace an item that
  // appears in between.
  if (disk.examine(newPath).kind != RenameDisk::Kind::Missing) {
    failureReasonString = kNameTakenReason;
    return false;
  }
  logMove(thePath, newPath);
  const int error = moveWithoutReplacing(disk, thePath, newPath, currentKind);
  if (error == 0) return true;
  failureReasonString = reasonForError(error, kGenericReason);
  return false;
}

// Does no check of its own and relies on the move to refuse a name that is taken.
bool PerformRenameStage::renameUsingFileManagerMode(const std::string& thePath,
                                                    const std::string& newCorrectedName) {
  const std::string newPath = joinPath(folderOf(thePath), diskForm(newCorrectedName));
  const int error = moveWithoutReplacing(disk, thePath, newPath, currentKind);
  if (error == 0) return true;
  failureReasonString = reasonForError(error, kGenericReason);
  return false;
}

bool PerformRenameStage::renameUsingLeopardMode(const std::string& newName,
                                                const std::string& thePath,
                                                const std::string& newPath,
                                                const std::string& givenName,
                                                const std::string& currentName) {
  // When the names differ only in letter case or composition, the check is left out, because a
  // case-insensitive file system would find the item itself at newPath and report it as taken.
  // givenName is in display form and needs diskForm before it can be compared.
  if (lowerComposed(currentName) != lowerComposed(diskForm(givenName)) &&
      disk.examine(newPath).kind != RenameDisk::Kind::Missing) {
    failureReasonString = kNameTakenReason;
    return false;
  }
  const std::string target = joinPath(folderOf(thePath), diskForm(newName));
  // Folders can't be hard-linked, so they take the plain move. For a file, creating the link fails
  // if the name exists, so nothing is replaced here either.
  const int error = currentKind == RenameDisk::Kind::Folder
                        ? moveWithoutReplacing(disk, thePath, target, currentKind)
                        : linkThenUnlink(disk, thePath, target);
  if (error == 0) return true;
  failureReasonString = reasonForError(error, kGenericReason);
  return false;
}

// Finder mode stands third in each row of kMethodOrder, so returning false lets the loop go on to
// the fourth method.
bool PerformRenameStage::renameUsingFinderMode(const std::string&, const std::string&,
                                               const std::string&) {
  // There is no file manager here to ask; the reason an earlier method gave stands.
  return false;
}

}  // namespace velmora
