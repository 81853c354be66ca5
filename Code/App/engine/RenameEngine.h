#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/store/Predicate.h"

namespace velmora {

namespace store {
class EngineControl;
class ObjectContext;
}  // namespace store

class ProcessingPipeline;
class ProgressInfo;

// Turns the controller's requests into pipeline runs, one at a time, each on a thread of its
// own. Preview requests that newer ones overtook are dropped. Hands out the stage flags and
// keeps the item counts of the database's control record.
//
// The run operations are called on the main thread and return at once. Every run holds the
// engine lock from building its pipeline to its last call back into the controller, which is
// made on the main thread while the run waits.
class RenameEngine final {
 public:
  enum class Pipeline { Preview, Renaming, FileList };
  // What a renaming run does once the renames are done.
  enum class AfterRenaming { ClearList, Continue, Quit };

  // What a file-list run was asked for.
  struct FileListRequest {
    int format = 0;
    bool shouldIncludeOnlyAffectedFiles = false;
    std::string path;
  };

  // Adds a pipeline's stages. The engine's own builders assemble the preview, renaming and
  // file-list pipelines; tests may replace them.
  using PipelineBuilder = std::function<void(ProcessingPipeline&, const FileListRequest&)>;

  static RenameEngine& sharedInstance();
  // A fresh engine for a test; waits for runs of the old one first.
  static void resetSharedInstanceForTesting();

  RenameEngine();
  ~RenameEngine();
  RenameEngine(const RenameEngine&) = delete;
  RenameEngine& operator=(const RenameEngine&) = delete;

  void processPreviewPipeline(ProgressInfo& progress);
  void processRenamingPipelineThenClearList(ProgressInfo& progress);
  void processRenamingPipelineThenContinue(ProgressInfo& progress);
  void processRenamingPipelineThenQuit(ProgressInfo& progress);
  void processFileListPipeline(ProgressInfo& progress, int format,
                               bool shouldIncludeOnlyAffectedFiles, const std::string& path);

  // "02", "03", ... "99", "00", "01", ...: called by stages of the running pipeline only.
  std::string nextStageFlagCounter();

  // The one EngineControl record of the context; throws when there is none or more than one.
  std::shared_ptr<store::EngineControl> getEngineControlForContext(store::ObjectContext& context);

  // Counts kept in the control record. The item filter comes as a predicate over File (or,
  // for folders, Node) records.
  void computeTotalNumberOfFilesForContext(store::ObjectContext& context,
                                           const store::Predicate& itemFilter);
  void computeTotalNumberOfFilesSelectedOrNotForContext(store::ObjectContext& context);
  void computeNumberOfFilesThatNeedRenaming(store::ObjectContext& context,
                                            const store::Predicate& itemFilter);
  void computeNumberOfFolders(store::ObjectContext& context, const store::Predicate& itemFilter);

  void setTotalNumberOfFiles(std::uint64_t n, store::ObjectContext& context);
  void setTotalNumberOfFilesSelectedOrNot(std::uint64_t n, store::ObjectContext& context);
  void setNumberOfFilesThatNeedRenaming(std::uint64_t n, store::ObjectContext& context);
  void setNumberOfFolders(std::uint64_t n, store::ObjectContext& context);
  void setNumberOfActuallyRenamedFiles(std::uint64_t n, store::ObjectContext& context);
  void setNeedToRedoConflictResolution(bool value, store::ObjectContext& context);

  std::uint64_t totalNumberOfFiles(store::ObjectContext& context);
  std::uint64_t totalNumberOfFilesSelectedOrNot(store::ObjectContext& context);
  std::uint64_t numberOfFilesThatNeedRenaming(store::ObjectContext& context);
  std::uint64_t numberOfFolders(store::ObjectContext& context);
  std::uint64_t numberOfActuallyRenamedFiles(store::ObjectContext& context);
  bool needToRedoConflictResolution(store::ObjectContext& context);

  bool busyMigratingStore() const { return busyMigratingStore_.load(); }
  // Moves the database into memory with every node deleted, so the next preview reads all
  // items again; false when the store is in memory already or the copy failed.
  bool migrateToInMemoryStoreOnTheFly(store::ObjectContext& context);

  // Called after a migration so that every source item is read again.
  void setSourceItemCacheReset(std::function<void()> reset) {
    resetSourceItemCache_ = std::move(reset);
  }

  void setPipelineBuilder(Pipeline pipeline, PipelineBuilder builder);

  // Preview requests asked for and not yet finished.
  int previewRequestsWaiting() {
    std::lock_guard lock(previewPipelinesWaitingToken);
    return previewPipelinesWaiting;
  }
  // Runs started and not yet finished (threads still alive).
  int runningThreads() const { return runningThreads_.load(); }
  bool isIdle() const { return runningThreads_.load() == 0; }
  // Set once a failed run ended the application: no later run does anything.
  bool isTerminating() const { return terminating_.load(); }

 private:
  void startThread(std::function<void()> body);
  void previewThreadBody(ProgressInfo& progress);
  void renamingThreadBody(ProgressInfo& progress, AfterRenaming after);
  void startRenaming(ProgressInfo& progress, AfterRenaming after);
  void fileListThreadBody(ProgressInfo& progress, FileListRequest request);
  std::unique_ptr<ProcessingPipeline> buildPipeline(Pipeline pipeline, ProgressInfo& progress,
                                                    const FileListRequest& request);
  static void addDefaultStages(Pipeline pipeline, ProcessingPipeline& target,
                               const FileListRequest& request);

  std::recursive_mutex engineLock_;  // held for the whole of every run
  std::mutex previewPipelinesWaitingToken;
  std::int32_t previewPipelinesWaiting = 0;  // guarded by previewPipelinesWaitingToken
  std::int32_t stageFlagCounter = 1;         // used under engineLock_ only
  std::atomic<bool> busyMigratingStore_{false};
  std::atomic<bool> terminating_{false};
  std::atomic<int> runningThreads_{0};
  std::mutex turnMutex_;
  std::condition_variable turnChanged_;
  std::uint64_t nextTicket_ = 0;  // guarded by turnMutex_
  std::uint64_t nowServing_ = 0;  // guarded by turnMutex_
  std::function<void()> resetSourceItemCache_;
  std::mutex buildersMutex_;
  std::map<Pipeline, PipelineBuilder> builders_;  // guarded by buildersMutex_
};

}  // namespace velmora
