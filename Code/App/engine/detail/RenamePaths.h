#pragma once

#include <algorithm>
#include <string>

#include "platform/DebugLog.h"

// Path and name helpers of the renaming stage, shared by its two source files. Paths and
// names are file-system bytes.
namespace velmora::detail {

inline std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

inline std::string lastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline std::string joinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The disk form of a display name: a "/" the user sees is a ":" on disk. "/" is ASCII, so the
// bytes can be changed directly, whatever the rest of the name is.
inline std::string diskForm(std::string name) {
  std::replace(name.begin(), name.end(), '/', ':');
  return name;
}

inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Appended to a failure's reason when the item could not be given its own name back.
inline std::string leftUnderTemporaryNameNote(const std::string& temporaryPath) {
  return platform::formatString(" The file is now named \"%@\" in its folder.",
                                lastComponent(temporaryPath));
}

}  // namespace velmora::detail
