/*
 * Checks which store the database opens, what that store holds at the start, and how its contexts
 * stay in step. The tests build a controller, take the main context from managedObjectContext()
 * and inspect records through fetches and counts. Anything that must already be in place when the
 * controller starts, such as a leftover store file, the "store" preference or the shared tag
 * source, is set up before it is built. One test saves from a second thread, and there the main
 * run loop has to be served until that save returns.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/FileDatabase.h"
#include "engine/ScriptedController.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "engine/store/StoreCoordinator.h"
#include "support/TestEnvironment.h"

namespace velmora {
namespace {

using store::Entity;
using store::FetchRequest;
using store::Predicate;

class FileDatabaseTest : public testing::EngineTest {
 protected:
  std::size_t count(store::ObjectContext& context, Entity entity) {
    return context.countForFetchRequest(FetchRequest(entity));
  }
};

TEST_F(FileDatabaseTest, AStoreLeftFromACrashGivesAnEmptyList) {
  {
    // An earlier run's database with items in it, never cleaned up.
    store::StoreCoordinator old;
    // SQLite creates a missing database file but not a missing folder, so the folder has to come
    // first.
    ASSERT_TRUE(platform::createFolderWithParents(platform::applicationSupportFolder()));
    ASSERT_TRUE(old.addStore(store::StoreKind::SQLite, FileDatabase::storePath()));
    auto context = old.newContext();
    context->insert<store::SourceItem>(Entity::SourceItem)->setPath("/old");
    context->insert<store::FileMO>(Entity::File)->setFullPath("/old");
    ASSERT_TRUE(context->save());
  }
  // The first coordinator and its context went out of scope with the block, so the controller
  // meets nothing but the file they left at the same path.
  testing::ScriptedController controller;
  store::ObjectContext* main = controller.managedObjectContext();
  ASSERT_NE(nullptr, main);
  EXPECT_EQ(0u, count(*main, Entity::SourceItem));
  EXPECT_EQ(0u, count(*main, Entity::Node));
  // A new store is not wholly empty: it starts with one control record.
  EXPECT_EQ(1u, count(*main, Entity::EngineControl));
  EXPECT_EQ(store::StoreKind::SQLite, controller.persistentStoreCoordinator()->storeKind());
}

TEST_F(FileDatabaseTest, TheStoreSettingChoosesMemoryFromTheStart) {
  platform::UserDefaults::standard().setInteger("store", 1);
  testing::ScriptedController controller;
  EXPECT_EQ(store::StoreKind::InMemory, controller.persistentStoreCoordinator()->storeKind());
  EXPECT_EQ(1u, count(*controller.managedObjectContext(), Entity::EngineControl));
}

TEST_F(FileDatabaseTest, ClearingGivesAFreshStoreWithOneZeroControlRecord) {
  testing::ScriptedController controller;
  store::ObjectContext* main = controller.managedObjectContext();
  // Held across clear() so that the last check can show what becomes of a record from the old
  // store.
  auto control =
      main->executeFetchRequest(FetchRequest(Entity::EngineControl)).at<store::EngineControl>(0);
  // A value other than zero, so that the zero read after clearing proves the control record was
  // made anew and not carried over.
  control->setTotalNumberOfFiles(12);
  main->insert<store::SourceItem>(Entity::SourceItem)->setPath("/a");
  ASSERT_TRUE(main->save());

  controller.database.clear();
  // The context is asked for again after clear(); main belongs to the old store and is not used
  // past this point.
  store::ObjectContext* fresh = controller.managedObjectContext();
  ASSERT_NE(nullptr, fresh);
  EXPECT_EQ(0u, count(*fresh, Entity::SourceItem));
  store::FetchResults controls = fresh->executeFetchRequest(FetchRequest(Entity::EngineControl));
  ASSERT_EQ(1u, controls.size());
  EXPECT_EQ(0u, controls.at<store::EngineControl>(0)->totalNumberOfFiles());
  EXPECT_EQ(nullptr, control->managedObjectContext());
}

TEST_F(FileDatabaseTest, SavesOnOtherThreadsReachTheMainContext) {
  testing::ScriptedController controller;
  store::ObjectContext* main = controller.managedObjectContext();
  auto file = main->insert<store::FileMO>(Entity::File);
  file->setFinalName("before");
  ASSERT_TRUE(main->save());

  std::atomic<bool> done{false};
  std::thread worker([&] {
    // The worker fetches through a context of its own, so mine and file are two objects for the
    // same record.
    auto context = controller.persistentStoreCoordinator()->newContext();
    auto mine = context->executeFetchRequest(FetchRequest(Entity::File)).at<store::FileMO>(0);
    mine->setFinalName("after");
    mine->setDiff(true);
    context->save();  // waits for the merge on the main thread
    done = true;
  });
  // Calling join() at once would block the main thread while save() waits for it, and neither
  // could go on. Serving the loop lets the merge run.
  ASSERT_TRUE(loop.runUntil([&] { return done.load(); }, std::chrono::seconds(30)));
  worker.join();
  // The record was not fetched again: the merge updated the object that the main context already
  // held.
  EXPECT_EQ("after", file->finalName());
  EXPECT_TRUE(file->diff());
}

// Gives the same artist for whatever path it is asked about and counts the calls, so a test can
// tell a kept dictionary from a new read.
class CountingTagSource final : public store::TagSource {
 public:
  store::FileMO::TagDictionary allTagsFor(const std::string& path) override {
    ++calls;
    return {{"path", path}, {"Artist", "Nobody"}};
  }
  int calls = 0;
};

TEST_F(FileDatabaseTest, TagsAreReadFromTheFileOncePerRecord) {
  CountingTagSource source;
  store::TagSource::setShared(&source);
  testing::ScriptedController controller;
  store::ObjectContext* main = controller.managedObjectContext();
  auto file = main->insert<store::FileMO>(Entity::File);
  file->setFullPath("/song.mp3");
  EXPECT_EQ("Nobody", file->tagDictionary().at("Artist"));
  EXPECT_EQ("Nobody", file->tagDictionary().at("Artist"));
  ASSERT_TRUE(main->save());
  // Refreshing drops the dictionary held in memory. The next access has to rebuild it from the
  // saved data, and the call count stays at 1.
  main->refreshObject(*file, false);
  EXPECT_FALSE(file->hasTagDictionary());
  EXPECT_EQ("/song.mp3", file->tagDictionary().at("path"));  // from tagData
  EXPECT_EQ(1, source.calls);
  store::TagSource::setShared(nullptr);
}

}  // namespace
}  // namespace velmora
