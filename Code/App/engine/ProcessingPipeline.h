#pragma once

#include <memory>
#include <vector>

#include "engine/ProcessingStage.h"

namespace velmora {

// Runs its stages one after the other on the calling thread, over a context of its own,
// saving and resetting the context after each stage. When a stage throws, later starts are
// switched to the memory store, the database moves into memory and every stage runs once
// more; when that is impossible the application ends with a report.
class ProcessingPipeline final : public ProcessingStage {
 public:
  ProcessingPipeline() = default;
  ProcessingPipeline(const ProcessingPipeline&) = delete;
  ProcessingPipeline& operator=(const ProcessingPipeline&) = delete;

  // The progress object must be set before the first addStage.
  void addStage(std::unique_ptr<ProcessingStage> stage);
  const std::vector<std::unique_ptr<ProcessingStage>>& stages() const { return stages_; }

  bool process() override;
  // Remembers in the settings that the file store failed, so later starts use memory.
  static void failedOnSQLiteStore();

  // True when a failure ended the application; the caller must not go on with the run.
  bool endedApplication() const { return endedApplication_; }

 private:
  enum class AttemptEnd { Finished, Interrupted, SurvivedException, Fatal };
  AttemptEnd runAttempt(bool& lastResult);
  void handleException(const std::string& stageName, const std::string& name,
                       const std::string& reason, AttemptEnd& end);
  void endAfterItemsChanged(const std::string& stageName, const std::string& name,
                            const std::string& reason, AttemptEnd& end);

  std::vector<std::unique_ptr<ProcessingStage>> stages_;
  std::unique_ptr<store::ObjectContext> ownedContext_;
  bool endedApplication_ = false;
};

}  // namespace velmora
