/*
 * Checks how the shared RenameEngine queues its pipelines, which controller calls follow each kind
 * of run, and which counts and records it keeps in the store. A ScriptedController logs the calls
 * in order, and tests compare them once waitForEngine() reports that the runs are over. GateStage
 * and Gate hold a run open at a known point, so that requests can pile up behind it. The store
 * tests insert records into the controller's main context and save them before they ask the
 * engine; one of them breaks the rule of exactly one control record on purpose.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "engine/CleanUpStages.h"
#include "engine/EngineErrors.h"
#include "engine/ProcessingPipeline.h"
#include "engine/RenameEngineUtilities.h"
#include "engine/ScriptedController.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "engine/store/StoreCoordinator.h"

namespace velmora {
namespace {

using store::Entity;
using store::FetchRequest;

// A stage that counts its runs and can be held until the test lets it finish.
class GateStage final : public ProcessingStage {
 public:
  // Without a wait function the stage finishes at once. Otherwise the function is called after the
  // counter was raised, so a run that is being held already counts.
  GateStage(std::atomic<int>& runs, std::function<void()> wait = {})
      : runs_(runs), wait_(std::move(wait)) {}
  bool process() override {
    ++runs_;
    if (wait_) wait_();
    return true;
  }

 private:
  std::atomic<int>& runs_;
  std::function<void()> wait_;
};

// Holds a stage until the test lets it go: the stage blocks in wait(), the test polls entered()
// and then calls open(). A gate that is open stays open, so a later wait() returns at once.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    // The condition is checked under the lock before and after sleeping, so an earlier open() is
    // not missed and a spurious wake-up does not end the wait.
    changed_.wait(lock, [&] { return open_; });
  }
  bool entered() {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false, open_ = false;
};

class RenameEngineTest : public testing::EngineTest {
 protected:
  RenameEngine& engine() { return RenameEngine::sharedInstance(); }
  testing::ScriptedController controller;
};

TEST_F(RenameEngineTest, StageFlagsRunFromTwoToNinetyNineThenWrap) {
  // Holds for a fresh engine, whose first call gives "02".
  EXPECT_EQ("02", engine().nextStageFlagCounter());
  std::string flag;
  // Call n returns n + 1, so these 96 calls end with call 97 and "98".
  for (int call = 2; call <= 97; ++call) flag = engine().nextStageFlagCounter();
  EXPECT_EQ("98", flag);
  EXPECT_EQ("99", engine().nextStageFlagCounter());
  EXPECT_EQ("00", engine().nextStageFlagCounter());  // the 99th call
  EXPECT_EQ("01", engine().nextStageFlagCounter());  // the 100th
  EXPECT_EQ("02", engine().nextStageFlagCounter());
}

TEST_F(RenameEngineTest, PreviewRequestsBehindARunningRenameGiveOnePreview) {
  // The builders keep references to these three, so the test may not end before waitForEngine()
  // has seen the runs finish.
  Gate gate;
  std::atomic<int> renames{0}, previews{0};
  engine().setPipelineBuilder(RenameEngine::Pipeline::Renaming, [&](ProcessingPipeline& p, auto&) {
    p.addStage(std::make_unique<GateStage>(renames, [&] { gate.wait(); }));
  });
  engine().setPipelineBuilder(RenameEngine::Pipeline::Preview, [&](ProcessingPipeline& p, auto&) {
    p.addStage(std::make_unique<GateStage>(previews));
  });

  engine().processRenamingPipelineThenContinue(controller.progress);
  // The requests below must arrive while the rename is inside its stage; without this wait they
  // could come before it.
  ASSERT_TRUE(loop.runUntil([&] { return gate.entered(); }, std::chrono::seconds(30)));
  for (int i = 0; i < 3; ++i) engine().processPreviewPipeline(controller.progress);
  // The gate stays shut until all three requests are counted as waiting. A late one could
  // otherwise miss the shared run and cause a second preview.
  ASSERT_TRUE(loop.runUntil([&] { return engine().previewRequestsWaiting() == 3; },
                            std::chrono::seconds(30)));
  gate.open();
  ASSERT_TRUE(waitForEngine());

  EXPECT_EQ(1, renames.load());
  // Three requests merge into one run, and the controller is refreshed once and not three times.
  EXPECT_EQ(1, previews.load());
  EXPECT_EQ(1, controller.count("refreshPreview"));
  EXPECT_EQ(1, controller.count("showStats"));
  EXPECT_EQ(0, engine().previewRequestsWaiting());
  // The continue variant: progress window around the run, then reload, then the summary.
  const std::vector<std::string> renameCalls(controller.calls.begin(),
                                             controller.calls.begin() + 4);
  // The first four calls belong to the rename; refreshPreview and showStats of the merged preview
  // come after them.
  EXPECT_EQ((std::vector<std::string>{"startProgressWindow", "stopProgressWindow", "reloadPreview",
                                      "showCompletionDialog"}),
            renameCalls);
}

TEST_F(RenameEngineTest, RenamingVariantsEndAsAsked) {
  struct Case {
    // A pointer to a member function, so that one loop can start each variant and check it in the
    // same way.
    void (RenameEngine::*start)(ProgressInfo&);
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {&RenameEngine::processRenamingPipelineThenClearList,
       {"startProgressWindow", "stopProgressWindow", "showCompletionDialog", "clearList"}},
      {&RenameEngine::processRenamingPipelineThenQuit,
       {"startProgressWindow", "stopProgressWindow", "showCompletionDialog", "terminate"}},
  };
  for (const Case& c : cases) {
    // The log grows over several runs, so it is emptied first to allow comparing the whole
    // sequence.
    controller.calls.clear();
    (engine().*c.start)(controller.progress);
    ASSERT_TRUE(waitForEngine());
    EXPECT_EQ(c.calls, controller.calls);
  }
  controller.calls.clear();
  // Unlike the renaming variants, this run is followed by a refresh of the preview and by its own
  // completion dialog instead of the summary.
  engine().processFileListPipeline(controller.progress, 2, true, "/tmp/list.txt");
  ASSERT_TRUE(waitForEngine());
  EXPECT_EQ((std::vector<std::string>{"startProgressWindow", "stopProgressWindow", "refreshPreview",
                                      "showFileListSavingCompletionDialog 2"}),
            controller.calls);
}

TEST_F(RenameEngineTest, TheContinueVariantLeavesNoItemRecords) {
  store::ObjectContext* main = controller.managedObjectContext();
  auto ghost = main->insert<store::GhostNode>(Entity::GhostNode);
  main->insert<store::FileMO>(Entity::File)->setParent(ghost.get());
  main->insert<store::SourceItem>(Entity::SourceItem)->setPath("/a");
  ASSERT_TRUE(main->save());
  engine().processRenamingPipelineThenContinue(controller.progress);
  ASSERT_TRUE(waitForEngine());
  // Both GhostNode and File records are found through Node, so zero means that the ghost and its
  // child are gone. The source item stays, and the list can be read again from it.
  EXPECT_EQ(0u, main->countForFetchRequest(FetchRequest(Entity::Node)));
  EXPECT_EQ(1u, main->countForFetchRequest(FetchRequest(Entity::SourceItem)));
}

TEST_F(RenameEngineTest, CountsAreKeptInTheControlRecord) {
  store::ObjectContext* main = controller.managedObjectContext();
  // Three records with different traits: a File that is a folder and needs renaming, a plain File
  // inside it, and a ghost folder.
  auto folder = main->insert<store::FileMO>(Entity::File);
  folder->setTreatAsFolder(true);
  folder->setDiff(true);
  auto plain = main->insert<store::FileMO>(Entity::File);
  plain->setParent(folder.get());
  main->insert<store::GhostNode>(Entity::GhostNode)->setTreatAsFolder(true);
  ASSERT_TRUE(main->save());

  const store::Predicate everything;
  engine().computeTotalNumberOfFilesForContext(*main, store::Predicate::equal("root", false));
  engine().computeTotalNumberOfFilesSelectedOrNotForContext(*main);
  engine().computeNumberOfFilesThatNeedRenaming(*main, everything);
  engine().computeNumberOfFolders(*main, everything);
  engine().setNeedToRedoConflictResolution(true, *main);
  // The two File records make up both totals, and the ghost is not among them. Only the folder has
  // its diff set, which gives 1. The folder count does include the ghost, which gives 2.
  EXPECT_EQ(2u, engine().totalNumberOfFiles(*main));
  EXPECT_EQ(2u, engine().totalNumberOfFilesSelectedOrNot(*main));
  EXPECT_EQ(1u, engine().numberOfFilesThatNeedRenaming(*main));
  EXPECT_EQ(2u, engine().numberOfFolders(*main));
  EXPECT_TRUE(engine().needToRedoConflictResolution(*main));
}

TEST_F(RenameEngineTest, AMissingOrDoubledControlRecordIsAProgrammingError) {
  store::ObjectContext* main = controller.managedObjectContext();
  // The store already holds one control record, so this one makes two.
  main->insert<store::EngineControl>(Entity::EngineControl);
  ASSERT_TRUE(main->save());
  try {
    engine().getEngineControlForContext(*main);
    // Reached only if nothing was thrown; it fails the test and leaves it at once.
    FAIL();
  } catch (const InternalInconsistency& e) {
    EXPECT_STREQ("EngineControl count different from one! Actual count: 2", e.what());
  }
  // Deletes both records to get the opposite case, a store with no control record at all.
  store::FetchResults all = main->executeFetchRequest(FetchRequest(Entity::EngineControl));
  for (auto& record : all.all()) main->deleteObject(*record);
  ASSERT_TRUE(main->save());
  // The inner handler checks the message and throws again, so that EXPECT_THROW still sees the
  // exception and fails if there was none.
  EXPECT_THROW(
      {
        try {
          engine().getEngineControlForContext(*main);
        } catch (const InternalInconsistency& e) {
          EXPECT_STREQ("no EngineControl found!", e.what());
          throw;
        }
      },
      InternalInconsistency);
}

TEST_F(RenameEngineTest, TheDumpListsControlRecordSourceItemsAndNodes) {
  store::ObjectContext* main = controller.managedObjectContext();
  main->insert<store::SourceItem>(Entity::SourceItem)->setPath("/music");
  main->insert<store::GhostNode>(Entity::GhostNode)->setFullPath("/music");
  main->insert<store::FileMO>(Entity::File)->setFullPath("/music/a.mp3");
  ASSERT_TRUE(main->save());
  const std::string dump = RenameEngineUtilities::contentsOfDatabaseAsString(*main);
  // Position 0 means that the dump begins with the control record.
  EXPECT_EQ(0u, dump.find("EngineControl: EngineControl {"));
  // A single search text spans both sections, so their order, the blank line between them and the
  // order of the nodes are checked together.
  EXPECT_NE(std::string::npos,
            dump.find("\nsourceItems:\n/music\n\nNodes:\nGhostNode at /music\nFile at "
                      "/music/a.mp3\n"));
}

}  // namespace
}  // namespace velmora
