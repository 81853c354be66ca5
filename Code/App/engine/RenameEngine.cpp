/*
 * Queues preview, renaming and file-list runs and carries each out on a detached thread. A request
 * takes a ticket on the calling thread; its thread waits for that number, takes the engine lock,
 * builds a pipeline of stages, processes it and reports to the controller on the main thread.
 * Previews also share a counter of unfinished requests, which lets an overtaken one skip its work.
 * Once a pipeline has ended the application, a shared flag makes later runs do nothing. The item
 * counts live in the database's single control record, which is fetched anew for each read or
 * write.
 */
#include "engine/RenameEngine.h"

#include <pthread.h>

#include <thread>

#include "engine/AddFileSortingDataStage.h"
#include "engine/CleanUpStages.h"
#include "engine/ComputeProvisionalNamesStage.h"
#include "engine/EngineController.h"
#include "engine/EngineErrors.h"
#include "engine/PerformRenameStage.h"
#include "engine/PrepareForRenamingStage.h"
#include "engine/ProcessingPipeline.h"
#include "engine/ProgressInfo.h"
#include "engine/ReadItemsIntoDatabaseStage.h"
#include "engine/ResolveFileNameConflictsStage.h"
#include "engine/SaveAsFileListStage.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "engine/store/StoreCoordinator.h"
#include "platform/DebugLog.h"
#include "platform/MainThread.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {

using platform::DLog;
using platform::MainThread;
using store::Entity;
using store::FetchRequest;
using store::Predicate;

namespace {

std::mutex gSharedMutex;
std::unique_ptr<RenameEngine> gShared;  // guarded by gSharedMutex

// Blocks the calling run until the main thread has made the call, so lambdas may capture the run's
// locals by reference. Without a controller the call is dropped.
void onMainThread(const std::function<void(EngineController&)>& call) {
  EngineController* controller = EngineController::current();
  if (controller == nullptr) return;
  MainThread::postAndWait([&] { call(*controller); });
}

}  // namespace

RenameEngine& RenameEngine::sharedInstance() {
  std::lock_guard lock(gSharedMutex);
  if (!gShared) gShared = std::make_unique<RenameEngine>();
  return *gShared;
}

void RenameEngine::resetSharedInstanceForTesting() {
  std::lock_guard lock(gSharedMutex);
  // Run threads are detached and use the engine through a plain pointer, so the old engine may be
  // destroyed only after its count of running threads is zero. References obtained earlier from
  // sharedInstance() are invalid afterwards.
  if (gShared) {
    while (!gShared->isIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  gShared = std::make_unique<RenameEngine>();
}

RenameEngine::RenameEngine() = default;
RenameEngine::~RenameEngine() = default;

void RenameEngine::startThread(std::function<void()> body) {
  // Counted before the thread exists, so isIdle() cannot report true between the request and the
  // thread's start.
  ++runningThreads_;
  // Runs take their turns in the order they were asked for (the main thread asks), so a
  // preview asked for before a rename always runs before it.
  std::uint64_t ticket = 0;
  {
    // The ticket is drawn here and not in the new thread, because the system may start threads in
    // a different order from the one they were created in.
    std::lock_guard lock(turnMutex_);
    ticket = nextTicket_++;
  }
  std::thread([this, ticket, body = std::move(body)] {
    {
      std::unique_lock lock(turnMutex_);
      // Tickets and nowServing_ both start at 0, so the first run passes at once. If tickets 1 and
      // 2 are waiting while 0 runs, the end of run 0 sets nowServing_ to 1 and only ticket 1 goes
      // on.
      turnChanged_.wait(lock, [&] { return nowServing_ == ticket; });
    }
    body();
    {
      std::lock_guard lock(turnMutex_);
      ++nowServing_;
    }
    // All waiters share one condition variable, and waking a single one could pick a thread whose
    // ticket is not due, leaving the next run asleep.
    turnChanged_.notify_all();
    // This comes last because resetSharedInstanceForTesting() may destroy the engine as soon as
    // the count reaches zero; no member may be touched after it.
    --runningThreads_;
  }).detach();
}

// Raises the waiting count before the thread starts, so that an older preview still in the queue
// can see that a newer one exists. The progress object is passed by reference into the thread and
// must outlive the run.
void RenameEngine::processPreviewPipeline(ProgressInfo& progress) {
  {
    std::lock_guard token(previewPipelinesWaitingToken);
    DLog("%@ waiting for previewPipelinesWaiting (current value = %d)",
         currentThreadDescription(), previewPipelinesWaiting);
    ++previewPipelinesWaiting;
  }
  startThread([this, &progress] { previewThreadBody(progress); });
}

void RenameEngine::processRenamingPipelineThenClearList(ProgressInfo& progress) {
  startRenaming(progress, AfterRenaming::ClearList);
}

void RenameEngine::processRenamingPipelineThenContinue(ProgressInfo& progress) {
  startRenaming(progress, AfterRenaming::Continue);
}

void RenameEngine::processRenamingPipelineThenQuit(ProgressInfo& progress) {
  startRenaming(progress, AfterRenaming::Quit);
}

// Shared start of the three renaming variants. The progress window is opened before the run is
// queued, so it also shows while earlier runs finish.
void RenameEngine::startRenaming(ProgressInfo& progress, AfterRenaming after) {
  onMainThread([](EngineController& c) { c.startProgressWindow(); });
  startThread([this, &progress, after] { renamingThreadBody(progress, after); });
}

void RenameEngine::processFileListPipeline(ProgressInfo& progress, int format,
                                           bool shouldIncludeOnlyAffectedFiles,
                                           const std::string& path) {
  onMainThread([](EngineController& c) { c.startProgressWindow(); });
  // The request keeps its own copy of the path, since the caller's string may be gone by the time
  // the thread gets its turn.
  FileListRequest request{format, shouldIncludeOnlyAffectedFiles, path};
  startThread([this, &progress, request] { fileListThreadBody(progress, request); });
}

void RenameEngine::previewThreadBody(ProgressInfo& progress) {
  pthread_setname_np(pthread_self(), "Preview Thread");
  const std::string thread = currentThreadDescription();
  int waiting = 0;
  {
    std::lock_guard token(previewPipelinesWaitingToken);
    waiting = previewPipelinesWaiting;
  }
  DLog("%@ waiting for renameEngine lock (previewPipelinesWaiting = %d)", thread, waiting);
  std::lock_guard engine(engineLock_);
  {
    // Read again now that the engine lock is held, because requests may have arrived during the
    // wait; this second value decides whether the work is done.
    std::lock_guard token(previewPipelinesWaitingToken);
    waiting = previewPipelinesWaiting;
  }
  DLog("%@ entering synchronized block (previewPipelinesWaiting = %d)", thread, waiting);
  // A request with others waiting behind it leaves the work to the newest of them.
  if (waiting == 1 && !terminating_.load()) {
    DLog("executing pipeline");
    std::unique_ptr<ProcessingPipeline> pipeline = buildPipeline(Pipeline::Preview, progress, {});
    pipeline->process();
    if (pipeline->endedApplication()) {
      // The controller is not called any more once the application has been ended; later runs see
      // the flag and skip their pipelines.
      terminating_.store(true);
    } else {
      onMainThread([](EngineController& c) {
        c.refreshPreview();
        c.showStats();
      });
    }
  }
  {
    std::lock_guard token(previewPipelinesWaitingToken);
    // Lowered whether or not the pipeline ran. A skipped request that stayed counted would keep
    // the value above 1 and make later previews skip as well.
    waiting = --previewPipelinesWaiting;
  }
  DLog("%@ exiting synchronized block (previewPipelinesWaiting = %d)", thread, waiting);
  DLog("Thread %@ exiting.", thread);
}

void RenameEngine::renamingThreadBody(ProgressInfo& progress, AfterRenaming after) {
  pthread_setname_np(pthread_self(), "Renaming Thread");
  std::lock_guard engine(engineLock_);
  if (terminating_.load()) return;
  std::unique_ptr<ProcessingPipeline> pipeline = buildPipeline(Pipeline::Renaming, progress, {});
  // Added here and not in addDefaultStages, so it follows the renaming stages, including those of
  // a replaced builder. It clears the records before the controller reloads the preview.
  if (after == AfterRenaming::Continue) pipeline->addStage(std::make_unique<CleanUpFilesStage>());
  pipeline->process();
  if (pipeline->endedApplication()) {
    terminating_.store(true);
    return;
  }
  // The progress window is closed in a call of its own, which has returned before the completion
  // dialog is shown.
  onMainThread([](EngineController& c) { c.stopProgressWindow(); });
  onMainThread([this, after](EngineController& c) {
    // The order within each case matters to the user: the list is cleared and the application
    // quits after the dialog, while Continue reloads the preview before it. A preview requested
    // during this call just takes a ticket and starts after this run has ended.
    switch (after) {
      case AfterRenaming::ClearList:
        c.showCompletionDialog();
        c.clearList();
        break;
      case AfterRenaming::Continue:
        c.reloadPreview(*this);
        c.showCompletionDialog();
        break;
      case AfterRenaming::Quit:
        c.showCompletionDialog();
        c.terminateApplication();
        break;
    }
  });
}

void RenameEngine::fileListThreadBody(ProgressInfo& progress, FileListRequest request) {
  pthread_setname_np(pthread_self(), "File List Thread");
  std::lock_guard engine(engineLock_);
  if (terminating_.load()) return;
  std::unique_ptr<ProcessingPipeline> pipeline =
      buildPipeline(Pipeline::FileList, progress, request);
  // False when the list could not be written; the user was told, and no success follows.
  const bool saved = pipeline->process();
  if (pipeline->endedApplication()) {
    terminating_.store(true);
    return;
  }
  // The window is closed and the preview refreshed even when saving failed; only the success
  // dialog depends on the result.
  onMainThread([&request, saved](EngineController& c) {
    c.stopProgressWindow();
    c.refreshPreview();
    if (saved) c.showFileListSavingCompletionDialog(request.format);
  });
}

// Affects pipelines built from now on; a run that has already copied its builder keeps it. An
// empty builder brings back the default stages, because buildPipeline tests it before use.
void RenameEngine::setPipelineBuilder(Pipeline pipeline, PipelineBuilder builder) {
  std::lock_guard lock(buildersMutex_);
  builders_[pipeline] = std::move(builder);
}

// The stages are added in the order in which they depend on each other. Only the preview reads
// source items and computes names; renaming and file-list runs have no such stages and work on the
// records already in the database.
void RenameEngine::addDefaultStages(Pipeline pipeline, ProcessingPipeline& target,
                                    const FileListRequest& request) {
  switch (pipeline) {
    case Pipeline::Preview: {
      target.addStage(std::make_unique<CleanUpProcessingErrorsStage>());
      target.addStage(std::make_unique<ReadItemsIntoDatabaseStage>());
      target.addStage(std::make_unique<AddFileSortingDataStage>());
      target.addStage(std::make_unique<ComputeProvisionalNamesStage>());
      EngineController* controller = EngineController::current();
      const VLMRGlobalPreferencesPseudoAction* settings =
          controller != nullptr ? controller->globalSettings() : nullptr;
      // Conflicts are left out of the preview only when settings exist and turn this off; without
      // a controller or settings the stage is added. The other two pipelines resolve conflicts
      // whatever the setting.
      if (settings == nullptr || settings->shouldPreviewConflictResolution()) {
        target.addStage(std::make_unique<ResolveFileNameConflictsStage>());
      }
      break;
    }
    case Pipeline::Renaming:
      target.addStage(std::make_unique<CleanUpProcessingErrorsStage>());
      target.addStage(std::make_unique<ResolveFileNameConflictsStage>());
      target.addStage(std::make_unique<PrepareForRenamingStage>());
      target.addStage(std::make_unique<PerformRenameStage>());
      break;
    case Pipeline::FileList: {
      target.addStage(std::make_unique<ResolveFileNameConflictsStage>());
      auto save = std::make_unique<SaveAsFileListStage>();
      // The stage is set up before it is handed over, as save is null after the move.
      save->setFormat(request.format);
      save->setShouldIncludeOnlyAffectedFiles(request.shouldIncludeOnlyAffectedFiles);
      save->setPath(request.path);
      target.addStage(std::move(save));
      break;
    }
  }
}

std::unique_ptr<ProcessingPipeline> RenameEngine::buildPipeline(Pipeline pipeline,
                                                                ProgressInfo& progress,
                                                                const FileListRequest& request) {
  auto result = std::make_unique<ProcessingPipeline>();
  result->setProgressInfo(&progress);
  PipelineBuilder builder;
  {
    // The builder is copied under the lock and called after its release, so a builder may itself
    // call setPipelineBuilder without blocking on the mutex.
    std::lock_guard lock(buildersMutex_);
    auto it = builders_.find(pipeline);
    if (it != builders_.end()) builder = it->second;
  }
  if (builder) {
    builder(*result, request);
  } else {
    addDefaultStages(pipeline, *result, request);
  }
  return result;
}

std::string RenameEngine::nextStageFlagCounter() {
  // Counts up first and wraps at 100, which keeps the text at two digits: a start value of 1 gives
  // "02", and 99 becomes 100, then 0, giving "00". Flags therefore repeat after 100 calls.
  if (++stageFlagCounter >= 100) stageFlagCounter = 0;
  return platform::formatString("%02d", stageFlagCounter);
}

std::shared_ptr<store::EngineControl> RenameEngine::getEngineControlForContext(
    store::ObjectContext& context) {
  // The record is looked up on each call and not cached, so no caller holds on to one from before
  // a context reset or a store migration.
  store::FetchResults found = context.executeFetchRequest(FetchRequest(Entity::EngineControl));
  if (found.empty()) throw InternalInconsistency("no EngineControl found!");
  if (found.size() != 1) {
    throw InternalInconsistency(platform::formatString(
        "EngineControl count different from one! Actual count: %lu", found.size()));
  }
  return found.at<store::EngineControl>(0);
}

// Counts are count queries on the store, which sees what was saved: a stage's own unsaved
// records are written first so they are counted.
namespace {
void saveBeforeCounting(store::ObjectContext& context) {
  // A failed save is logged and the count goes ahead, so the number then reflects what the store
  // held before.
  std::string error;
  if (!context.save(&error)) DLog("could not save: %@", error);
}
}  // namespace

void RenameEngine::computeTotalNumberOfFilesForContext(store::ObjectContext& context,
                                                       const Predicate& itemFilter) {
  saveBeforeCounting(context);
  setTotalNumberOfFiles(context.countForFetchRequest(FetchRequest(Entity::File, itemFilter)),
                        context);
}

void RenameEngine::computeTotalNumberOfFilesSelectedOrNotForContext(
    store::ObjectContext& context) {
  // Takes no item filter, unlike its neighbours, so File records count whether or not they are
  // selected.
  saveBeforeCounting(context);
  setTotalNumberOfFilesSelectedOrNot(context.countForFetchRequest(FetchRequest(Entity::File)),
                                     context);
}

void RenameEngine::computeNumberOfFilesThatNeedRenaming(store::ObjectContext& context,
                                                        const Predicate& itemFilter) {
  saveBeforeCounting(context);
  // Narrows the caller's filter to records whose diff is true. With ten files passing the filter
  // and three of them marked, the stored number is 3.
  const FetchRequest request(Entity::File, itemFilter && Predicate::equal("diff", true));
  setNumberOfFilesThatNeedRenaming(context.countForFetchRequest(request), context);
}

void RenameEngine::computeNumberOfFolders(store::ObjectContext& context,
                                          const Predicate& itemFilter) {
  saveBeforeCounting(context);
  // Counts Node records, not File records, so the filter passed in must use attributes that Node
  // has.
  const FetchRequest request(Entity::Node, itemFilter && Predicate::equal("treatAsFolder", true));
  setNumberOfFolders(context.countForFetchRequest(request), context);
}

// The setters change the control record in the given context and do not save it; the value reaches
// the store with that context's next save. Like the getters below, they throw when the context
// does not hold exactly one control record.
void RenameEngine::setTotalNumberOfFiles(std::uint64_t n, store::ObjectContext& context) {
  getEngineControlForContext(context)->setTotalNumberOfFiles(n);
}
void RenameEngine::setTotalNumberOfFilesSelectedOrNot(std::uint64_t n,
                                                      store::ObjectContext& context) {
  getEngineControlForContext(context)->setTotalNumberOfFilesSelectedOrNot(n);
}
void RenameEngine::setNumberOfFilesThatNeedRenaming(std::uint64_t n,
                                                    store::ObjectContext& context) {
  getEngineControlForContext(context)->setNumberOfFilesThatNeedRenaming(n);
}
void RenameEngine::setNumberOfFolders(std::uint64_t n, store::ObjectContext& context) {
  getEngineControlForContext(context)->setNumberOfFolders(n);
}
void RenameEngine::setNumberOfActuallyRenamedFiles(std::uint64_t n,
                                                   store::ObjectContext& context) {
  getEngineControlForContext(context)->setNumberOfActuallyRenamedFiles(n);
}
void RenameEngine::setNeedToRedoConflictResolution(bool value, store::ObjectContext& context) {
  getEngineControlForContext(context)->setNeedToRedoConflictResolution(value);
}

std::uint64_t RenameEngine::totalNumberOfFiles(store::ObjectContext& context) {
  return getEngineControlForContext(context)->totalNumberOfFiles();
}
std::uint64_t RenameEngine::totalNumberOfFilesSelectedOrNot(store::ObjectContext& context) {
  return getEngineControlForContext(context)->totalNumberOfFilesSelectedOrNot();
}
std::uint64_t RenameEngine::numberOfFilesThatNeedRenaming(store::ObjectContext& context) {
  return getEngineControlForContext(context)->numberOfFilesThatNeedRenaming();
}
std::uint64_t RenameEngine::numberOfFolders(store::ObjectContext& context) {
  return getEngineControlForContext(context)->numberOfFolders();
}
std::uint64_t RenameEngine::numberOfActuallyRenamedFiles(store::ObjectContext& context) {
  return getEngineControlForContext(context)->numberOfActuallyRenamedFiles();
}
bool RenameEngine::needToRedoConflictResolution(store::ObjectContext& context) {
  return getEngineControlForContext(context)->needToRedoConflictResolution();
}

bool RenameEngine::migrateToInMemoryStoreOnTheFly(store::ObjectContext& context) {
  DLog("migrating to in memory store");
  // Raised before the store is looked at and lowered on each way out, so busyMigratingStore() does
  // not stay true after an early return or a failed copy.
  busyMigratingStore_.store(true);
  EngineController* controller = EngineController::current();
  store::StoreCoordinator& coordinator = context.coordinator();
  // Nothing to move: there is no store, or it is in memory already, so a second call returns false
  // without touching the contexts.
  if (!coordinator.hasStore() || coordinator.storeKind() == store::StoreKind::InMemory) {
    busyMigratingStore_.store(false);
    return false;
  }
  DLog("resetting UI thread context to avoid crash");
  // Both contexts drop their records before the store is replaced, since those records belong to
  // the old one. The main context is reset on the main thread and under its lock, and this thread
  // waits until that is done.
  context.reset();
  if (controller != nullptr) {
    MainThread::postAndWait([controller] {
      if (store::ObjectContext* main = controller->managedObjectContext()) {
        main->lock();
        main->reset();
        main->unlock();
      }
    });
  }
  DLog("current store: %@", coordinator.storeDescription());
  std::string error;
  const bool migrated = coordinator.migrateToMemory(&error);
  busyMigratingStore_.store(false);
  if (!migrated) {
    DLog("migration failed!");
    DLog("%@", error);
    return false;
  }
  DLog("deleting nodes files");
  // The cache must forget its items along with the deleted nodes; otherwise the next preview would
  // take them as read already and not add them again. The callback is optional, hence the test.
  if (resetSourceItemCache_) resetSourceItemCache_();
  CleanUpFilesStage cleanUp;
  // The stage runs outside a pipeline here, so its context has to be set by hand before process().
  cleanUp.setManagedObjectContext(&context);
  const bool cleaned = cleanUp.process();
  DLog(cleaned ? "Clean up succeeded." : "Clean up failed!");
  DLog("Migration Complete.");
  return true;
}

}  // namespace velmora
