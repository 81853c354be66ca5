#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ProcessingStage.h"

namespace velmora {

namespace store {
class Node;
}

// Makes the new names of siblings distinct: in every folder node the children are grouped by
// their lower-cased new name, and in each group of two or more the members that are renamed
// receive a distinguisher (a number or a letter sequence) before the extension. Runs only
// when items were read since conflicts were last resolved.
class ResolveFileNameConflictsStage final : public ProcessingStage {
 public:
  bool process() override;
  std::string stageDescription() const override { return "Resolving name conflicts..."; }

  void processFolder(store::Node& folder);
  // The name with the current group's next distinguisher inserted before its last ".".
  std::string addDistinguisherToName(const std::string& name);
  static std::string uNumToAlpha(std::uint64_t n);

  // For tests: the stage's settings without a controller.
  void setSchemeForTesting(int s, bool firstUnchangedValue) {
    scheme = s;
    firstUnchanged = firstUnchangedValue;
  }

 private:
  int scheme = 9;
  bool firstUnchanged = false;
  bool processFiles = true;
  bool processFolders = true;
  bool processSubfolders = false;
  std::vector<store::SortDescriptor> sortDescriptors;
  std::uint64_t conflictCounter = 0;
  std::uint64_t counter = 0;
};

}  // namespace velmora
