#pragma once

#include <string>
#include <vector>

namespace velmora {

// The items the user added (SourceItem records), kept in the main context of the file
// database. Called on the main thread, and by the renaming run from its own thread; every
// save is made with the main context locked.
class SourceItemManager final {
 public:
  // Adds the path; false (nothing changed) when it does not exist, is listed already, or is a
  // folder that contains listed items.
  static bool addSourceItem(const std::string& path);
  // Removes the source item and its records (and its folder's ghost node when that held
  // nothing else).
  static void removeItem(const std::string& path);
  // An added item was renamed: the old path goes, the new one is added. Always true.
  static bool change(const std::string& oldPath, const std::string& newPath);
  // True when neither the path nor a folder above it is a source item.
  static bool checkPathValidity(const std::string& path);
  static std::vector<std::string> pathArray();
  static bool isEmpty();
  // Marks every source item unread, so the next preview reads it again (callers also delete
  // the item records).
  static void resetCache();
};

}  // namespace velmora
