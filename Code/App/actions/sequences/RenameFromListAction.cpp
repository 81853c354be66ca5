/*
 * Supplies new names from a list file. load reads the file, tries it as pairs of key and new name
 * and then as plain names, hands a complete result to adoptLists, and records a status and the
 * path as parameters. processName works from the lists load left behind: with keys present it
 * looks the file up by path or by name, without keys it takes the new name at the file's sort
 * rank. A file without a match keeps its name.
 */
#include "actions/sequences/RenameFromListAction.h"

#include <sys/stat.h>

#include <optional>
#include <utility>

#include "actions/sequences/FileListLoaders.h"
#include "platform/DebugLog.h"
#include "platform/TextEncoding.h"

namespace velmora {

using platform::PlistValue;

namespace {

// The last component of a path (the item's name on disk).
std::string lastPathComponent(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  // For "/a/b/" end stops at 4 and the slash before it is at 2, which gives "b"; "/" alone gives
  // an empty name.
  const std::size_t slash = path.rfind('/', end - 1);
  return slash == std::string::npos ? path.substr(0, end) : path.substr(slash + 1, end - slash - 1);
}

std::string errorStatus(int entry) {
  return platform::formatString("Error on line %d. Nothing loaded.", entry);
}

}  // namespace

ParameterList RenameFromListAction::defaultParameters() const {
  ParameterList defaults = SortBasedAction::defaultParameters();
  defaults["listFilePath"] = PlistValue(kNoFile);
  defaults["status"] = PlistValue("Nothing loaded.");
  defaults["ignoreCase"] = PlistValue(1);
  return defaults;
}

void RenameFromListAction::prepareParameters() {
  SortBasedAction::prepareParameters();
  paramIgnoreCase = getParamInt("ignoreCase", 1) != 0;
}

void RenameFromListAction::setParameterList(const ParameterList& list) {
  SortBasedAction::setParameterList(list);
  prepareParameters();
  load(getParamUtf8("listFilePath"));
}

// The path is stored even when loading failed, so reload tries the same file again.
void RenameFromListAction::setStatus(const std::string& status, const std::string& path) {
  setValue(PlistValue(status), "status");
  setValue(PlistValue(path), "listFilePath");
}

void RenameFromListAction::adoptLists(std::vector<icu::UnicodeString> keys,
                                      std::vector<icu::UnicodeString> names, bool fullPath,
                                      bool keysIgnoreCase) {
  fileNames_ = std::move(keys);
  newNames_ = std::move(names);
  usesFullPath_ = fullPath;
  // Remembers how these keys were folded, so processName builds its lookup keys the same way even
  // if the ignoreCase parameter changes before the next load.
  keysIgnoreCase_ = keysIgnoreCase;
  index_.clear();
  index_.reserve(fileNames_.size());
  // The index stores positions, not names: fileNames_[i] leads to newNames_[i], so both lists must
  // be replaced together with it.
  for (std::size_t i = 0; i < fileNames_.size(); ++i) index_.emplace(fileNames_[i], i);
}

void RenameFromListAction::load(const std::string& path) {
  prepareParameters();
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    adoptLists({}, {}, true, paramIgnoreCase);
    setStatus("File does not exist. Nothing loaded.", path);
    return;
  }

  // Content that cannot be read is an empty list of pairs.
  const std::optional<icu::UnicodeString> text = readListFile(path);
  TabDelimitedFileListLoader pairs;
  pairs.setIgnoreCase(paramIgnoreCase);
  const int stopped = text ? pairs.loadFromText(*text) : 0;
  std::string status;
  if (stopped == 0) {
    const std::size_t count = pairs.getFileArray().size();
    const bool fullPath = pairs.usesFullPosixPath();
    adoptLists(pairs.getFileArray(), pairs.getNewNameArray(), fullPath, paramIgnoreCase);
    status = fullPath
                 ? platform::formatString("%lu \"file path, new name\" pairs loaded.", count)
                 : platform::formatString("%lu \"current name, new name\" pairs loaded.", count);
  } else if (stopped == 1) {
    // Not a list of pairs from its first entry on: perhaps a plain list of new names.
    RenameListLoader plain;
    // The text is present here: without one, stopped is 0 and this branch is not reached.
    const int plainStopped = plain.loadFromText(*text);
    if (plainStopped == 0) {
      const std::size_t count = plain.getNewNameArray().size();
      // The empty key list is what makes processName go by sort rank instead of looking names up.
      adoptLists({}, plain.getNewNameArray(), true, paramIgnoreCase);
      status = platform::formatString("%lu new names loaded.", count);
    } else {
      status = errorStatus(plainStopped);
    }
  } else {
    status = errorStatus(stopped);
  }
  setStatus(status, path);
}

void RenameFromListAction::reload() { load(getParamUtf8("listFilePath")); }

void RenameFromListAction::clear() { load(kNoFile); }

const icu::UnicodeString* RenameFromListAction::lookUp(const icu::UnicodeString& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &newNames_[it->second];
}

icu::UnicodeString RenameFromListAction::processName(const icu::UnicodeString& name,
                                                     const std::string& path,
                                                     const InputContext& input) {
  prepareParameters();
  if (!fileNames_.empty()) {
    const std::string keyBytes = usesFullPath_ ? path : lastPathComponent(path);
    // The key must take the same form as the stored ones (NFC, folded if they were), or equal
    // names would not compare equal.
    icu::UnicodeString key = TabDelimitedFileListLoader::keyForm(
        platform::fromFileSystemBytes(keyBytes), keysIgnoreCase_);
    if (const icu::UnicodeString* found = lookUp(key)) return *found;
    // Only name keys get this second try; in a full path "/" separates folders. A file "a:b" on
    // disk thus also matches the list key "a/b".
    if (!usesFullPath_) {
      // The name as the user sees it, where the disk's ":" shows as "/".
      key.findAndReplace(icu::UnicodeString(u':'), icu::UnicodeString(u'/'));
      if (const icu::UnicodeString* found = lookUp(key)) return *found;
    }
    return name;
  }
  const std::int64_t rank = getSortIndex(input);
  // Ranks count from 1, so rank 3 takes newNames_[2]; a rank below 1 or past the end of the list
  // leaves the name unchanged.
  if (rank >= 1 && rank <= static_cast<std::int64_t>(newNames_.size())) {
    return newNames_[static_cast<std::size_t>(rank - 1)];
  }
  return name;
}

}  // namespace velmora
