/*
 * Checks how a pipeline runs its stages and what it does when a stage returns false, when one
 * throws and when no store can be opened. The fixture runs the pipeline on a second thread while
 * the main thread serves the run loop, because saves on the worker wait for a merge there. Tests
 * mostly supply the work of a stage as a lambda and then look at the main context, the calls
 * recorded by the controller and the preferences. The progress tests need no pipeline: one moves a
 * clock by hand, the other waits for the timer that publishes texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/CleanUpStages.h"
#include "engine/EngineErrors.h"
#include "engine/ProcessingErrorsManager.h"
#include "engine/ProcessingPipeline.h"
#include "engine/ProgressInfo.h"
#include "engine/ScriptedController.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "engine/store/StoreCoordinator.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

namespace velmora {
namespace {

using store::Entity;
using store::FetchRequest;

// A stage whose work the test supplies.
class ScriptedStage final : public ProcessingStage {
 public:
  explicit ScriptedStage(std::function<bool(ProcessingStage&, store::ObjectContext&)> work)
      : work_(std::move(work)) {}
  bool process() override {
    // Counted before the work starts, so a run that ends in an exception is counted as well.
    ++runs;
    // The context comes from the base class and must have been set before process() is called,
    // since it is dereferenced without a check.
    return work_(*this, *context);
  }
  int runs = 0;

 private:
  std::function<bool(ProcessingStage&, store::ObjectContext&)> work_;
};

class PipelineTest : public testing::EngineTest {
 protected:
  // Runs the pipeline on an engine thread, as the engine does, serving the main thread.
  bool runOnWorker(ProcessingPipeline& pipeline) {
    // A plain bool is enough: the worker writes it before it ends, and it is read after join().
    bool result = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      result = pipeline.process();
      done = true;
    });
    // The loop must be served here. If the main thread went straight to join(), a stage's save
    // would wait for the main thread and the main thread for the worker.
    loop.runUntil([&] { return done.load(); }, std::chrono::seconds(60));
    worker.join();
    return result;
  }

  ScriptedStage* add(ProcessingPipeline& pipeline,
                     std::function<bool(ProcessingStage&, store::ObjectContext&)> work) {
    auto stage = std::make_unique<ScriptedStage>(std::move(work));
    // The pipeline owns the stage from here on. The returned pointer is good for as long as the
    // pipeline lives, which lets a test read runs afterwards.
    ScriptedStage* raw = stage.get();
    pipeline.addStage(std::move(stage));
    return raw;
  }

  // Counts through the main context, so a worker's records show up here once they have been saved
  // and merged.
  std::size_t countInMain(Entity entity) {
    return controller.managedObjectContext()->countForFetchRequest(FetchRequest(entity));
  }

  testing::ScriptedController controller;
};

TEST_F(PipelineTest, AStageReturningNoStopsThePipelineAfterItsWorkWasSaved) {
  ProcessingPipeline pipeline;
  pipeline.setProgressInfo(&controller.progress);
  add(pipeline, [](ProcessingStage& stage, store::ObjectContext&) {
    // The error is put into the database and then the stage says no. Finding the record in the
    // main context below shows that the save comes before the stop.
    stage.addErrorWithTitle("title", "message", "/path");
    return false;
  });
  ScriptedStage* never = add(pipeline, [](auto&, auto&) { return true; });

  EXPECT_FALSE(runOnWorker(pipeline));
  EXPECT_EQ(0, never->runs);
  EXPECT_EQ(1u, countInMain(Entity::ProcessingError));
  EXPECT_TRUE(ProcessingErrorsManager::areThereErrors());
  // Texts are held back until the next tick. This publishes them at once, so the test need not
  // wait for the timer.
  controller.progress.forceUpdate();
  EXPECT_EQ("Done.", controller.progress.stageText());
  EXPECT_TRUE(controller.progress.isDone());
}

TEST_F(PipelineTest, CleanUpStagesEmptyTheirEntitiesInBatches) {
  ProcessingPipeline fill;
  fill.setProgressInfo(&controller.progress);
  add(fill, [](ProcessingStage& stage, store::ObjectContext& context) {
    for (int i = 0; i < 4500; ++i) stage.addErrorWithTitle("t", "m", "/p" + std::to_string(i));
    // The 2500 files share this one parent, so the clean-up has to cope with linked records and
    // not just with single ones.
    auto ghost = context.insert<store::GhostNode>(Entity::GhostNode);
    for (int i = 0; i < 2500; ++i) {
      auto file = context.insert<store::FileMO>(Entity::File);
      file->setParent(ghost.get());
    }
    // Neither an error nor a node, so it must still be there after both clean-up stages.
    context.insert<store::SourceItem>(Entity::SourceItem)->setPath("/kept");
    return true;
  });
  ASSERT_TRUE(runOnWorker(fill));
  // Makes sure there is something to clean, or the zero counts below would prove nothing.
  ASSERT_EQ(4500u, countInMain(Entity::ProcessingError));

  ProcessingPipeline cleanUp;
  cleanUp.setProgressInfo(&controller.progress);
  cleanUp.addStage(std::make_unique<CleanUpProcessingErrorsStage>());
  cleanUp.addStage(std::make_unique<CleanUpFilesStage>());
  EXPECT_TRUE(runOnWorker(cleanUp));
  EXPECT_EQ(0u, countInMain(Entity::ProcessingError));
  // Node is counted here and not File, so that the ghost parent is covered along with its
  // children.
  EXPECT_EQ(0u, countInMain(Entity::Node));
  EXPECT_EQ(1u, countInMain(Entity::SourceItem));
  EXPECT_FALSE(ProcessingErrorsManager::areThereErrors());
}

TEST_F(PipelineTest, BatchRunsVisitEveryRecordOnceIncludingUnflaggedNewOnes) {
  ProcessingPipeline pipeline;
  pipeline.setProgressInfo(&controller.progress);
  // Declared outside the stage, which keeps a reference to it, so the total can be read after the
  // run.
  std::uint64_t handled = 0;
  add(pipeline, [](ProcessingStage&, store::ObjectContext& context) {
    // With batches of 1000, the 2345 records take two full batches and a last one of 345, so the
    // short final batch is tested too.
    for (int i = 0; i < 2345; ++i) context.insert<store::FileMO>(Entity::File);
    return true;
  });
  // A stage of the engine's kind: flags what it handled, so later batches skip it.
  class Counting final : public ProcessingStage {
   public:
    explicit Counting(std::uint64_t& handled) : handled_(handled) {}
    bool process() override {
      handled_ = runInBatches({Entity::File, {}, 1000}, [](store::ManagedObject& record) {
        // The cast holds because the request asks for File records and nothing else.
        static_cast<store::FileMO&>(record).setDiff(true);
      });
      return true;
    }

   private:
    std::uint64_t& handled_;
  };
  pipeline.addStage(std::make_unique<Counting>(handled));
  ASSERT_TRUE(runOnWorker(pipeline));
  EXPECT_EQ(2345u, handled);
  // The total alone could hide one record visited twice and another missed. With all 2345 records
  // flagged as well, each was visited exactly once.
  EXPECT_EQ(2345u, controller.managedObjectContext()->countForFetchRequest(
                       FetchRequest(Entity::File, store::Predicate::equal("diff", true))));
}

TEST_F(PipelineTest, AnExceptionOnTheFileStoreRerunsEveryStageOnceInMemory) {
  ProcessingPipeline pipeline;
  pipeline.setProgressInfo(&controller.progress);
  ScriptedStage* first = add(pipeline, [](ProcessingStage&, store::ObjectContext& context) {
    context.insert<store::FileMO>(Entity::File)->setFullPath("/x");
    return true;
  });
  int attempts = 0;
  add(pipeline, [&](auto&, auto&) -> bool {
    // Fails on the first attempt alone, so the second one, in memory, can run to its end.
    if (++attempts == 1) throw std::runtime_error("disk trouble");
    return true;
  });

  EXPECT_TRUE(runOnWorker(pipeline));
  // One run for each attempt: the pipeline starts over from its first stage, even though that
  // stage had succeeded.
  EXPECT_EQ(2, first->runs);
  EXPECT_EQ(store::StoreKind::InMemory, controller.persistentStoreCoordinator()->storeKind());
  EXPECT_EQ(1, controller.count("updatePreview"));
  EXPECT_EQ(0, controller.count("terminate"));
  // The migration deleted the nodes; the second attempt inserted one again.
  EXPECT_EQ(1u, countInMain(Entity::File));
  // Later starts use memory: the settings reached the file.
  platform::UserDefaults reread(platform::UserDefaults::standard().filePath());
  EXPECT_EQ(1, reread.integerForKey("store"));
  EXPECT_TRUE(reread.boolForKey("hasFailedOnSQLiteStoreBefore"));
}

TEST_F(PipelineTest, AnExceptionOnTheMemoryStoreEndsTheApplicationWithAReport) {
  platform::UserDefaults::standard().setInteger("store", 1);
  ProcessingPipeline pipeline;
  pipeline.setProgressInfo(&controller.progress);
  // Memory is what the pipeline falls back to when the file store fails. Here it is in use
  // already, so there is nothing left to switch to and the failure is final.
  add(pipeline,
      [](auto&, auto&) -> bool { throw InternalInconsistency("no EngineControl found!"); });

  EXPECT_FALSE(runOnWorker(pipeline));
  EXPECT_TRUE(pipeline.endedApplication());
  EXPECT_EQ(1, controller.count("alert Processing Pipeline Failed. [Quit]"));
  EXPECT_EQ(1, controller.count("report"));
  EXPECT_EQ(1, controller.count("terminate"));
  // The report has to name the stage, the pipeline and the kind of exception. It is searched and
  // not compared whole, which leaves the text around this part open.
  EXPECT_NE(std::string::npos,
            controller.reportBody.find("Exception caught in the ScriptedStage stage of "
                                       "ProcessingPipeline:\nNSInternalInconsistencyException: "
                                       "no EngineControl found!"));
}

TEST_F(PipelineTest, WithoutAStoreThePipelineStopsAndTheUserIsTold) {
  // The support folder cannot be created: a plain file stands where its parent should be.
  const std::string blocked = velmora::testing::makeTemporaryFolder("blocked") + "/file";
  velmora::testing::writeFile(blocked, "x");
  // A copy, because setenv() may overwrite what getenv() points to. The variable has to be set
  // already, since a string cannot be built from a null pointer.
  const std::string saved = getenv("XDG_DATA_HOME");
  setenv("XDG_DATA_HOME", blocked.c_str(), 1);
  ProcessingPipeline pipeline;
  pipeline.setProgressInfo(&controller.progress);
  ScriptedStage* stage = add(pipeline, [](auto&, auto&) { return true; });
  EXPECT_FALSE(runOnWorker(pipeline));
  // Put back before the checks, because a failed ASSERT leaves the test at once and would carry
  // the blocked path into later tests.
  setenv("XDG_DATA_HOME", saved.c_str(), 1);
  // Without a store the pipeline gives up before its first stage.
  EXPECT_EQ(0, stage->runs);
  ASSERT_EQ(1u, controller.errors.size());
  EXPECT_NE(std::string::npos, controller.errors[0].find("vlmr9.db"));
}

TEST(ProgressInfoTest, ItemTextAndIsLongFollowTheShownValues) {
  platform::RunLoop loop;
  double now = 100;
  // The clock reads the local variable, so the test moves time on by changing now and never has to
  // wait.
  ProgressInfo progress([&] { return now; });
  EXPECT_EQ("", progress.itemText());  // indeterminate
  progress.updateIsIndeterminate(false);
  progress.setNumberOfItems(10);
  progress.updateCurrentItemNumber(3);
  EXPECT_EQ("0 out of 10 items", progress.itemText());  // not shown before the tick
  progress.forceUpdate();
  EXPECT_EQ("3 out of 10 items", progress.itemText());

  EXPECT_FALSE(progress.isLong());  // done
  // The run starts at 100. At 102.9 it does not count as long, at 103.1 it does, so the limit lies
  // between those two.
  progress.updateIsDone(false);
  now += 2.9;
  EXPECT_FALSE(progress.isLong());
  now += 0.2;
  EXPECT_TRUE(progress.isLong());

  progress.updateIsDone(false);  // a new run restarts the clock
  // The signal does not make the run long at once but shortens the wait: 0.1 after the start is
  // too early, 0.25 is enough.
  progress.signalQuickSwitchToLongProcessingMode();
  EXPECT_FALSE(progress.isLong());
  now += 0.1;
  EXPECT_FALSE(progress.isLong());
  now += 0.15;
  EXPECT_TRUE(progress.isLong());
  progress.updateIsDone(true);
  // Once a run is done, no amount of time makes it long.
  now += 100;
  EXPECT_FALSE(progress.isLong());
}

TEST(ProgressInfoTest, TheTimerPublishesPendingTextsToObservers) {
  platform::RunLoop loop;
  ProgressInfo progress;
  std::vector<std::string> changes;
  progress.setObserver([&](const std::string& property) { changes.push_back(property); });
  std::thread worker([&] {
    progress.updateStageText("Adding items to database...");
    progress.updateStageText("Computing new file names...");
  });
  // The texts are set on the worker, but they are published from the run loop, so it has to be
  // served until the later one shows.
  loop.runUntil([&] { return progress.stageText() == "Computing new file names..."; },
                std::chrono::seconds(30));
  worker.join();
  EXPECT_EQ("Computing new file names...", progress.stageText());
  // Both texts may arrive before one tick and be published together, or each may get its own. One
  // or two notices are therefore right, and more would mean repeats without a new text.
  EXPECT_LE(std::count(changes.begin(), changes.end(), "stageText"), 2);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Does no renaming; it just declares that it changes items on disk, and that declaration is what
// must keep the pipeline from running again. process() is left as the base class has it.
class RenamingStandIn final : public ProcessingStage {
 public:
  bool changesItemsOnDisk() const override { return true; }
};

TEST_F(PipelineTest, AFailureAfterItemsWereRenamedIsNotRunAgain) {
  ProcessingPipeline pipeline;
  pipeline.setProgressInfo(&controller.progress);
  pipeline.addStage(std::make_unique<RenamingStandIn>());
  int attempts = 0;
  add(pipeline, [&](auto&, auto&) -> bool {
    ++attempts;
    throw std::runtime_error("after the renames");
  });
  EXPECT_FALSE(runOnWorker(pipeline));
  // The same kind of exception leads to a second attempt in the test with the file store above.
  // Here a rerun would start from items that already have new names.
  EXPECT_EQ(1, attempts);
  EXPECT_EQ(0, controller.count("updatePreview"));
  // The store is not switched either, since that step belongs to the rerun.
  EXPECT_EQ(store::StoreKind::SQLite, controller.persistentStoreCoordinator()->storeKind());
}

}  // namespace
}  // namespace velmora
