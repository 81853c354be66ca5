#pragma once

#include "engine/ProcessingStage.h"

namespace velmora {

// Deletes every ProcessingError record left from an earlier run.
class CleanUpProcessingErrorsStage final : public ProcessingStage {
 public:
  bool process() override;
  std::string stageDescription() const override { return "Cleaning up stale error messages..."; }
};

// Deletes every item record (File and GhostNode); the source items stay, so the list can be
// read again.
class CleanUpFilesStage final : public ProcessingStage {
 public:
  bool process() override;
  std::string stageDescription() const override { return "Cleaning up old file data..."; }
};

}  // namespace velmora
