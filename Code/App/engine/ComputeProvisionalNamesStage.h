#pragma once

#include <memory>
#include <string>

#include "actions/ActionContexts.h"
#include "engine/ProcessingStage.h"

namespace velmora {

class BaseAction;
class CompositeRenameAction;

namespace store {
class FileMO;
}

// Computes every item's provisional new name: a private copy of the user's multi-step action
// applies its active steps one after the other, each step to every item before the next, each
// on the name the previous one produced. Writes finalName, diff and the change scripts.
class ComputeProvisionalNamesStage final : public ProcessingStage {
 public:
  ComputeProvisionalNamesStage();
  ~ComputeProvisionalNamesStage() override;

  bool process() override;
  std::string stageDescription() const override { return "Computing new file names..."; }

  void processForActionIndex(int index);
  void copyCurrentToNewName();
  OutputContext getOutputContextForFilePath(const std::string& path,
                                            const icu::UnicodeString& currentName,
                                            BaseAction& action, std::int64_t rank,
                                            const std::shared_ptr<store::FileMO>& file);

  // The stage text of a step, "Applying first renaming action..." and so on.
  static std::string stageTextForStep(int index);

 private:
  // The values of one item that a step needs.
  struct ItemValues {
    std::string fullPath;
    std::string name;
    std::string finalName;
    bool treatAsFolder = false;
  };
  void handleRecord(std::int64_t id, const ItemValues& item, BaseAction& action,
                    const std::string& flag, std::int64_t& rank, std::uint64_t& processed);

  std::unique_ptr<CompositeRenameAction> compositeAction;
  bool isFirstAppliedAction = true;
  bool processFiles = true;
  bool processFolders = true;
};

}  // namespace velmora
