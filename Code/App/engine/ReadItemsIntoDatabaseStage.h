#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/ProcessingStage.h"

namespace velmora {

namespace store {
class Node;
}

// The first working stage of a preview: turns source items not read yet into File records,
// with the contents of added folders when subfolders are processed. Each record is linked to
// its folder's record, or to a ghost node standing for a folder that is not listed itself.
class ReadItemsIntoDatabaseStage final : public ProcessingStage {
 public:
  bool process() override;
  std::string stageDescription() const override { return "Adding items to database..."; }

  void createOneFileWithPath(const std::string& path, bool root, bool folder);

  // The process-wide counter that gives every new record its manualOrder.
  static std::uint64_t nextManualOrder() { return manualOrderCounter.fetch_add(1); }

 private:
  void readFolderContents(const std::string& folder);
  std::shared_ptr<store::Node> parentFor(const std::string& parentPath);

  static std::atomic<std::uint64_t> manualOrderCounter;
  std::uint64_t readCounter = 0;
  std::string lastParentFolderPath;
  std::shared_ptr<store::Node> lastParentFolder;
  // Folder records made or found in this run, by path: a deep walk comes back to a folder
  // after each of its subfolders, and finding it again must not scan the table.
  std::unordered_map<std::string, std::int64_t> folderIds;
};

}  // namespace velmora
