#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/ProcessingStage.h"

namespace velmora {

namespace store {
class FileMO;
class Node;
}  // namespace store

// Orders the renames of a renaming run without touching the disk. For every folder node
// (a listed folder, or the ghost node of the folder that holds listed items) it writes the
// depth of the node and of its children, and links the siblings whose new name is the
// current name of another: the waiting record's `cannotBeRenamedBefore` points at the
// sibling it waits for, whose `mustBeRenamedBefore` points back. Two records that want each
// other's names are both marked `mustBeSwapped`; longer rings are left with every member
// waiting and none marked. PerformRenameStage reads all of this in the same run.
//
// Folder nodes are handled in batches of 1000, saved and reset after each; within a large
// folder the children are saved every few thousand, so memory stays bounded. Runs on the
// pipeline's thread with the pipeline's context.
class PrepareForRenamingStage final : public ProcessingStage {
 public:
  // The children of one folder node by lower-cased current name, as record ids. When two
  // names differ only in letter case (a case-sensitive file system), the later child wins.
  using SiblingTable = std::unordered_map<std::string, std::int64_t>;

  bool process() override;  // always true
  std::string stageDescription() const override { return "Preparing for renaming stage..."; }

  // The number of steps along `parent` to a node without parent.
  std::int32_t getDepthFor(store::Node& node);
  // The sibling whose current name the record wants (compared in lower case), or none: a
  // record whose name does not change, or whose new name is its own name in another letter
  // case, waits for nobody.
  std::shared_ptr<store::FileMO> cannotBeRenamedBefore(store::FileMO& record,
                                                       const SiblingTable& siblings);

  // The lower-cased form the sibling table uses (root locale; names that are not UTF-8 keep
  // their other bytes).
  static std::string lowerCasedName(const std::string& name);

 private:
  void processFolder(store::Node& folder);

  std::uint64_t foldersDone = 0;
  std::size_t childrenSinceSave = 0;
};

}  // namespace velmora
