/*
 * Runs the added stages in order over a context made for each attempt, and turns an exception into
 * one of the attempt ends. process() loops over runAttempt(), which reports SurvivedException only
 * after handleException() has moved the database into memory; that earns one more attempt from the
 * first stage. Once a stage that changes items on disk has begun, endAfterItemsChanged() takes the
 * place of that path and nothing is repeated. The stages share the pipeline's progress object and
 * the context of the current attempt.
 */
#include "engine/ProcessingPipeline.h"

#include <chrono>
#include <ctime>

#include "engine/EngineController.h"
#include "engine/EngineErrors.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/StoreCoordinator.h"
#include "platform/DebugLog.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

namespace velmora {

using platform::DLog;

namespace {

// The steady clock keeps measured times right when the wall clock is set during a run.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string currentDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The reentrant form fills a local struct, so a pipeline thread shares no static buffer with
  // other callers.
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
  return text;
}

// handleException() fills in the %@ and passes the result as the second argument of
// writeErrorReport().
constexpr const char* kReportPreface =
    "This is an error report that contains information about the problem you just "
    "encountered.\n\n"
    "Please send this file, or its contents, by e-mail to our support address "
    "(support@velmora.app).\n\n"
    "The information can help us track down problems and make %@ an even better product.\n\n"
    "Of course, we can only fix problems that we know about...\n\n---------\n\n";

}  // namespace

void ProcessingPipeline::addStage(std::unique_ptr<ProcessingStage> stage) {
  // The pointer is copied here, so a progress object set on the pipeline afterwards does not reach
  // stages already added.
  stage->setProgressInfo(progressInfo);
  stages_.push_back(std::move(stage));
}

void ProcessingPipeline::failedOnSQLiteStore() {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setBool("hasFailedOnSQLiteStoreBefore", true);
  defaults.setInteger("store", 1);
  defaults.synchronize();
}

bool ProcessingPipeline::process() {
  DLog("----------------------------");
  DLog("pipeline contains %u stages", static_cast<unsigned>(stages_.size()));
  DLog("pipeline started: %@", currentDateText());
  const auto started = std::chrono::steady_clock::now();

  bool lastResult = false;
  bool allowRetry = true;
  for (;;) {
    const AttemptEnd end = runAttempt(lastResult);
    if (end == AttemptEnd::Fatal) endedApplication_ = true;
    // One repeat at most. If the third stage throws and the migration works, allowRetry drops to
    // false and the stages start again from the first; a second surviving exception then leaves
    // the loop with lastResult false.
    if (end != AttemptEnd::SurvivedException || !allowRetry) break;
    allowRetry = false;
  }

  // Reported after the loop, so observers do not see the run as done between two attempts. A
  // failed or interrupted run gets here too.
  if (progressInfo != nullptr) {
    progressInfo->updateIsDone(true);
    progressInfo->updateStageText("Done.");
    progressInfo->updateCurrentActionDescription("Done.");
  }
  DLog("pipeline finished in %.1f seconds", secondsSince(started));
  return lastResult;
}

ProcessingPipeline::AttemptEnd ProcessingPipeline::runAttempt(bool& lastResult) {
  // Cleared for each attempt, so an early return or an empty stage list yields false instead of
  // the result of the attempt before.
  lastResult = false;
  EngineController* controller = EngineController::current();
  store::StoreCoordinator* coordinator =
      controller != nullptr ? controller->persistentStoreCoordinator() : nullptr;
  // Without a coordinator no stage runs, and Interrupted keeps process() from trying again.
  if (coordinator == nullptr) return AttemptEnd::Interrupted;
  // The main context brings the control record with it; make sure it exists before any stage
  // asks for the counts.
  platform::MainThread::postAndWait([controller] { controller->managedObjectContext(); });
  DLog("%@", coordinator->storeDescription());

  ownedContext_ = coordinator->newContext();
  // The inherited raw pointer only borrows the context that ownedContext_ owns.
  context = ownedContext_.get();
  if (progressInfo != nullptr) progressInfo->updateIsDone(false);

  int stageNumber = 1;
  std::string stageName;
  AttemptEnd end = AttemptEnd::Finished;
  bool itemsChanged = false;
  try {
    for (const std::unique_ptr<ProcessingStage>& stage : stages_) {
      const auto stageStarted = std::chrono::steady_clock::now();
      stageName = stage->stageName();
      // Set before process() is called, so an exception thrown halfway through the renaming counts
      // as well. Once true it stays true for the later stages of this attempt.
      itemsChanged = itemsChanged || stage->changesItemsOnDisk();
      if (progressInfo != nullptr) {
        progressInfo->updateStageText(stage->stageDescription());
        progressInfo->updateCurrentItemNumber(0);
      }
      // Handed over anew in each attempt, because the context of the previous one is destroyed by
      // then.
      stage->setManagedObjectContext(context);
      const bool goOn = stage->process();
      if (progressInfo != nullptr) progressInfo->updateCurrentActionDescription("Cleaning up..");
      std::string error;
      // Saved even when the stage returned false. The reset afterwards makes the next stage start
      // from stored records instead of objects left in memory.
      if (!context->save(&error)) DLog("could not save: %@", error);
      context->reset();
      if (progressInfo != nullptr) progressInfo->updateCurrentItemNumber(0);
      DLog("--> Stage %d: %@ took %.1f", stageNumber, stageName, secondsSince(stageStarted));
      lastResult = goOn;
      if (!goOn) {
        DLog("ProcessingPipeline interrupted by stage: %@", stageName);
        end = AttemptEnd::Interrupted;
        break;
      }
      ++stageNumber;
    }
  } catch (const std::exception& e) {
    lastResult = false;
    if (itemsChanged) {
      endAfterItemsChanged(stageName, exceptionName(e), e.what(), end);
    } else {
      handleException(stageName, exceptionName(e), e.what(), end);
    }
  } catch (...) {
    lastResult = false;
    if (itemsChanged) {
      endAfterItemsChanged(stageName, "UnknownException", "an exception of unknown type", end);
    } else {
      // Exceptions not derived from std::exception take the same path, with fixed texts in place
      // of a type name and reason.
      handleException(stageName, "UnknownException", "an exception of unknown type", end);
    }
  }
  // Cleared before the owner lets go, so the pointer does not dangle between attempts. After a
  // successful migration both are empty already, and doing it again has no effect.
  context = nullptr;
  ownedContext_.reset();
  return end;
}

void ProcessingPipeline::endAfterItemsChanged(const std::string& stageName,
                                              const std::string& name, const std::string& reason,
                                              AttemptEnd& end) {
  // Items were renamed already: running the stages again from their records would rename
  // from stale paths. The run ends here; the list is read again afterwards.
  DLog("************************ Processing Pipeline Was Interrupted By Exception: %@ (%@)", name,
       reason);
  DLog("not repeated: the %@ stage ran after items were renamed", stageName);
  // Only SurvivedException makes process() loop, so this end stops the run. failedOnSQLiteStore()
  // is not called on this path, and the choice of store for later starts stays as it was.
  end = AttemptEnd::Interrupted;
}

void ProcessingPipeline::handleException(const std::string& stageName, const std::string& name,
                                         const std::string& reason, AttemptEnd& end) {
  DLog("************************ Processing Pipeline Was Interrupted By Exception: %@ (%@)", name,
       reason);
  // Recorded before the migration is tried, so later starts use memory even if it fails and the
  // application ends.
  failedOnSQLiteStore();
  if (progressInfo != nullptr) {
    progressInfo->updateStageText("Migrating to in-memory store.");
    progressInfo->updateCurrentActionDescription("Processing...");
    progressInfo->updateIsIndeterminate(true);
  }
  // Drops the unsaved changes of the stage that threw before the context is used for the
  // migration.
  context->reset();
  RenameEngine& engine = RenameEngine::sharedInstance();
  EngineController* controller = EngineController::current();
  if (engine.migrateToInMemoryStoreOnTheFly(*context)) {
    // The old context is given up before the preview is updated; the next attempt creates its own.
    context = nullptr;
    ownedContext_.reset();
    if (controller != nullptr)
      platform::MainThread::postAndWait([&] { controller->updatePreview(); });
    end = AttemptEnd::SurvivedException;
    return;
  }

  // process() turns this into endedApplication_, also when there is no controller to show the
  // alert and write the report.
  end = AttemptEnd::Fatal;
  if (controller == nullptr) return;
  // The captures by reference, here and below, rely on postAndWait() not returning before the
  // block has run.
  platform::MainThread::postAndWait([&] {
    controller->showCriticalAlert(
        "Processing Pipeline Failed.",
        "There was an unrecoverable error during processing.\n\nRestarting the application "
        "will usually resolve such problems.",
        "Quit");
  });
  // No stack trace is collected; the body carries the stage, the exception and its reason.
  const std::string body = platform::formatString(
      "Exception caught in the %@ stage of ProcessingPipeline:\n%@: %@\n%@\n\n", stageName, name,
      reason, std::string());
  const std::string title = platform::formatString(kReportPreface, "Velmora 9");
  platform::MainThread::postAndWait([&] {
    // A failure while writing the report is swallowed here, so the call that terminates the
    // application is still reached.
    try {
      controller->writeErrorReport(body, title);
    } catch (...) {
      DLog("*********** error report writing failed!!");
    }
  });
  platform::MainThread::postAndWait([&] { controller->terminateApplication(); });
}

}  // namespace velmora
