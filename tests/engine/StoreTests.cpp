/*
 * Runs the object store through inserts, edits, fetches, saves and deletes, and checks what comes
 * back. A coordinator holds the store, contexts made from it hold the records, and changes reach
 * the store on save(). The parameterised cases run against an SQLite file and against memory, so
 * their expectations must hold for both. Many of them save and then reset the context, so that
 * later reads have to come from the store and not from objects still in hand. The plain cases at
 * the end need one particular kind of store, or none.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "engine/store/StoreCoordinator.h"
#include "support/TestEnvironment.h"

namespace velmora::store {
namespace {

using velmora::testing::makeTemporaryFolder;

class StoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so the bodies can use context
  // without a null check.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(
        coordinator.addStore(GetParam(), makeTemporaryFolder("store") + "/vlmr9.db", &error))
        << error;
    context = coordinator.newContext();
  }

  // Leaves the record unsaved; the caller decides when to save. The name is the text after the
  // last slash, "/top/folder" giving "folder". Without a slash rfind returns npos, npos + 1 wraps
  // to 0, and the whole path becomes the name, which the sorting test uses.
  std::shared_ptr<FileMO> insertFile(ObjectContext& c, const std::string& path,
                                     Node* parent = nullptr) {
    auto file = c.insert<FileMO>(Entity::File);
    file->setFullPath(path);
    file->setName(path.substr(path.rfind('/') + 1));
    file->setParent(parent);
    return file;
  }

  std::size_t count(Entity entity, Predicate predicate = Predicate()) {
    return context->countForFetchRequest(FetchRequest(entity, std::move(predicate)));
  }

  // Declared before context so that it is destroyed after it.
  StoreCoordinator coordinator;
  std::unique_ptr<ObjectContext> context;
};

TEST_P(StoreTest, NodeQueriesReturnFilesAndGhostsWithTheirDefaults) {
  auto ghost = context->insert<GhostNode>(Entity::GhostNode);
  ghost->setFullPath("/a");
  ghost->setTreatAsFolder(true);
  insertFile(*context, "/a/x", ghost.get());
  ASSERT_TRUE(context->save());
  context->reset();

  // A query for Node spans both kinds of record: one ghost plus one file makes 2.
  EXPECT_EQ(2u, count(Entity::Node));
  EXPECT_EQ(1u, count(Entity::GhostNode));
  // Nothing here ever set this attribute, so the match depends on its default having reached the
  // store.
  FetchResults files = context->executeFetchRequest(
      FetchRequest(Entity::File, Predicate::equal("sortingInformationLoaded", false)));
  ASSERT_EQ(1u, files.size());
  auto file = files.at<FileMO>(0);
  ASSERT_NE(nullptr, file);
  EXPECT_TRUE(file->canBeRenamedIndependently());
  EXPECT_FALSE(file->mustBeSwapped());
  EXPECT_EQ("", file->stageFlag());
  EXPECT_EQ("/a", file->parent()->fullPath());
  EXPECT_NE(nullptr, recordAs<GhostNode>(file->parent()));
}

// In SQL a comparison with NULL is not true, so a flag stored as NULL would drop out of a plain
// "not equal" query. The record without a flag must still turn up for each value from "00" to
// "99".
TEST_P(StoreTest, AnUnflaggedRecordDiffersFromEveryFlag) {
  insertFile(*context, "/new");
  auto flagged = insertFile(*context, "/flagged");
  flagged->setStageFlag("00");
  ASSERT_TRUE(context->save());
  for (int flag = 0; flag < 100; ++flag) {
    // Two digits and the terminating NUL; a flag of 100 or more would be cut short.
    char text[3];
    snprintf(text, sizeof text, "%02d", flag);
    SCOPED_TRACE(text);
    FetchResults found = context->executeFetchRequest(
        FetchRequest(Entity::File, Predicate::notEqual("stageFlag", text), 1000));
    std::set<std::string> paths;
    for (std::size_t i = 0; i < found.size(); ++i) paths.insert(found.at<FileMO>(i)->fullPath());
    EXPECT_EQ(1u, paths.count("/new"));
    // "/flagged" carries "00", so it is missing in the first round alone.
    EXPECT_EQ(flag == 0 ? 0u : 1u, paths.count("/flagged"));
  }
}

TEST_P(StoreTest, ParentAndChildrenStayConsistentAndDeletesTakeChildren) {
  auto top = context->insert<GhostNode>(Entity::GhostNode);
  top->setFullPath("/top");
  auto folder = insertFile(*context, "/top/folder", top.get());
  auto child = insertFile(*context, "/top/folder/child", folder.get());
  insertFile(*context, "/top/folder/child/grandchild", child.get());
  auto other = insertFile(*context, "/top/other", top.get());

  EXPECT_EQ(2u, top->children().size());  // unsaved changes count
  ASSERT_TRUE(context->save());
  EXPECT_EQ(2u, top->children().size());
  // Moving the record has to update both parents before any save: top goes from 2 children to 1,
  // folder from 1 to 2.
  other->setParent(folder.get());
  EXPECT_EQ(1u, top->children().size());
  EXPECT_EQ(2u, folder->children().size());
  ASSERT_TRUE(context->save());

  // The delete reaches child, grandchild and the moved other as well as folder itself, so 4 of the
  // 5 nodes go. Had the move not been saved, other would still hang under top.
  context->deleteObject(*folder);
  ASSERT_TRUE(context->save());
  EXPECT_EQ(1u, count(Entity::Node));  // only the ghost node remains
  // The test's own pointer keeps the object alive after its record is gone, so it can still be
  // asked.
  EXPECT_TRUE(child->isDeleted());
  EXPECT_TRUE(top->children().empty());
}

// The link is one to one, and setting either end must keep the other in step. When c takes the
// place of a in front of b, the old link from a has to be cleared too.
TEST_P(StoreTest, RenamingOrderLinksKeepBothSides) {
  auto a = insertFile(*context, "/a");
  auto b = insertFile(*context, "/b");
  auto c = insertFile(*context, "/c");
  a->setCannotBeRenamedBefore(b.get());
  EXPECT_EQ(a, b->mustBeRenamedBefore());
  c->setCannotBeRenamedBefore(b.get());  // b waits for one record only
  EXPECT_EQ(nullptr, a->cannotBeRenamedBefore());
  EXPECT_EQ(c, b->mustBeRenamedBefore());
  ASSERT_TRUE(context->save());

  // Forces the link to be rebuilt from saved data, which shows that the second assignment won in
  // the store as well.
  context->reset();
  auto reloaded = context->executeFetchRequest(
      FetchRequest(Entity::File, Predicate::equal("fullPath", "/b"), 1));
  auto b2 = reloaded.at<FileMO>(0);
  ASSERT_NE(nullptr, b2->mustBeRenamedBefore());
  EXPECT_EQ("/c", b2->mustBeRenamedBefore()->fullPath());

  // Deleting one end clears the link but leaves the record at the other end, unlike the parent
  // link, where children go too.
  context->deleteObject(*b2);
  ASSERT_TRUE(context->save());
  auto c2 =
      context
          ->executeFetchRequest(FetchRequest(Entity::File, Predicate::equal("fullPath", "/c"), 1))
          .at<FileMO>(0);
  EXPECT_EQ(nullptr, c2->cannotBeRenamedBefore());
}

TEST_P(StoreTest, ValuesAreBoundNeverPastedIntoQueries) {
  // Holds a quote, SQL text and two bytes that are not valid UTF-8. All of it must be stored and
  // compared as plain data.
  const std::string odd = "/x' OR 1=1 --\xff\xfe";
  insertFile(*context, odd);
  insertFile(*context, "/y");
  ASSERT_TRUE(context->save());
  EXPECT_EQ(1u, count(Entity::File, Predicate::equal("fullPath", odd)));
  EXPECT_EQ(1u, count(Entity::File, Predicate::beginsWith("fullPath", "/x' OR")));
  // Lacks the last two bytes, so a match would mean the value was cut at the invalid part.
  EXPECT_EQ(0u, count(Entity::File, Predicate::equal("fullPath", "/x' OR 1=1 --")));

  std::string error;
  // An unknown key gives an empty result and a message naming the key, so callers that pass no
  // error pointer see just an empty result.
  FetchResults none = context->executeFetchRequest(
      FetchRequest(Entity::File, Predicate::equal("no such key", 1)), &error);
  EXPECT_TRUE(none.empty());
  EXPECT_NE(std::string::npos, error.find("no such key"));
  // A GhostNode has no File attributes.
  EXPECT_TRUE(context
                  ->executeFetchRequest(
                      FetchRequest(Entity::GhostNode, Predicate::equal("finalName", "a")), &error)
                  .empty());
}

TEST_P(StoreTest, SortsPlainAndCaseInsensitiveWithLimit) {
  for (const char* name : {"b", "A", "c", "\xc3\x84rger", "a2"}) insertFile(*context, name);
  ASSERT_TRUE(context->save());
  // A limit of 0 means no limit.
  auto names = [&](bool caseInsensitive, std::size_t limit) {
    FetchRequest request(Entity::File, Predicate(), limit);
    request.sortDescriptors.push_back({"fullPath", true, caseInsensitive});
    FetchResults results = context->executeFetchRequest(request);
    std::string joined;
    for (std::size_t i = 0; i < results.size(); ++i) {
      joined += results.at<FileMO>(i)->fullPath() + ",";
    }
    return joined;
  };
  // Plain order goes by bytes: "A" (0x41) comes before "a2" (0x61), and the first byte of Ä (0xC3)
  // lies above the ASCII letters.
  EXPECT_EQ("A,a2,b,c,\xc3\x84rger,", names(false, 0));
  // The limit must apply after sorting. Taking the first three inserted, b, A and c, would give
  // "A,b,c," and lose a2.
  EXPECT_EQ("A,a2,b,", names(true, 3));
  EXPECT_EQ("A,a2,b,c,\xc3\x84rger,", names(true, 0));  // full folding keeps Ä after z-range
}

TEST_P(StoreTest, UnlimitedFetchVisitsEveryRecordOnceWhileSavingInBetween) {
  constexpr int kRecords = 12000;
  for (int i = 0; i < kRecords; ++i) insertFile(*context, "/f" + std::to_string(i));
  ASSERT_TRUE(context->save());
  context->reset();
  FetchResults all = context->executeFetchRequest(FetchRequest(Entity::File));
  ASSERT_EQ(static_cast<std::size_t>(kRecords), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The test keeps no pointer to the record, so the change has to survive until the next save
    // without its help.
    all.at<FileMO>(i)->setStageFlag("07");
    // Saves at i = 4999 and 9999, in the middle of walking the results; the last 2000 changes wait
    // for the save after the loop.
    if (i % 5000 == 4999) {
      ASSERT_TRUE(context->save());
    }
  }
  ASSERT_TRUE(context->save());
  EXPECT_EQ(0u, count(Entity::File, Predicate::notEqual("stageFlag", "07")));
  EXPECT_LT(context->registeredObjects().size(), 2000u);  // records were not all kept
}

TEST_P(StoreTest, SavesMergeIntoAnotherContextWithStoreValuesWinning) {
  auto mainContext = coordinator.newContext();
  // The observer has to run before save() returns, because the expectations follow at once. It
  // captures a local by reference, so saves belong inside this test body.
  coordinator.addSaveObserver(
      [&](const SaveNotification& n) { mainContext->mergeChangesFromContextDidSave(n); });
  auto file = insertFile(*context, "/old");
  auto doomed = insertFile(*context, "/doomed");
  ASSERT_TRUE(context->save());

  auto seen =
      mainContext
          ->executeFetchRequest(FetchRequest(Entity::File, Predicate::equal("fullPath", "/old"), 1))
          .at<FileMO>(0);
  auto seenDoomed = mainContext
                        ->executeFetchRequest(
                            FetchRequest(Entity::File, Predicate::equal("fullPath", "/doomed"), 1))
                        .at<FileMO>(0);
  // Sets up a conflict: this edit is never saved, and the other context's save must replace it and
  // leave nothing pending here.
  seen->setName("unsaved here");
  file->setName("saved there");
  context->deleteObject(*doomed);
  ASSERT_TRUE(context->save());
  EXPECT_EQ("saved there", seen->name());
  EXPECT_TRUE(seenDoomed->isDeleted());
  EXPECT_FALSE(mainContext->hasChanges());
}

// Passing true keeps the unsaved name. Passing false turns the record into a fault, and the next
// read of name() loads the saved "f" again.
TEST_P(StoreTest, RefreshDropsOrKeepsUnsavedChanges) {
  auto file = insertFile(*context, "/f");
  ASSERT_TRUE(context->save());
  file->setName("changed");
  context->refreshObject(*file, true);
  EXPECT_EQ("changed", file->name());
  context->refreshObject(*file, false);
  EXPECT_TRUE(file->isFault());
  EXPECT_EQ("f", file->name());
  EXPECT_FALSE(context->hasChanges());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, StoreTest,
                         ::testing::Values(StoreKind::SQLite, StoreKind::InMemory),
                         [](const auto& info) {
                           // Becomes part of the test name, where GoogleTest accepts only letters,
                           // digits and underscores.
                           return info.param == StoreKind::SQLite ? "File" : "Memory";
                         });

TEST(StoreMigration, CopiesEveryRecordIntoMemoryAndContextsFollow) {
  StoreCoordinator coordinator;
  ASSERT_TRUE(coordinator.addStore(StoreKind::SQLite, makeTemporaryFolder("m") + "/vlmr9.db"));
  auto context = coordinator.newContext();
  auto item = context->insert<SourceItem>(Entity::SourceItem);
  item->setPath("/some/path");
  ASSERT_TRUE(context->save());

  ASSERT_TRUE(coordinator.migrateToMemory());
  EXPECT_EQ(StoreKind::InMemory, coordinator.storeKind());
  // The context was made before the migration and must find the copied record without being
  // created again.
  EXPECT_EQ(1u, context->countForFetchRequest(FetchRequest(Entity::SourceItem)));
  EXPECT_EQ(nullptr, item->managedObjectContext());  // records of the old store are dropped
  // New ids never collide with copied ones.
  auto second = context->insert<SourceItem>(Entity::SourceItem);
  // The detached item still knows its id, which the copy in memory keeps, so a new id must differ
  // from it.
  EXPECT_NE(item->objectId(), second->objectId());
  ASSERT_TRUE(context->save());
  EXPECT_FALSE(coordinator.migrateToMemory());  // already in memory
}

TEST(StoreSetUp, AStoreThatCannotBeOpenedReportsWhy) {
  StoreCoordinator coordinator;
  std::string error;
  EXPECT_FALSE(coordinator.addStore(StoreKind::SQLite, "/nonexistent-folder/x/vlmr9.db", &error));
  EXPECT_NE(std::string::npos, error.find("/nonexistent-folder/x/vlmr9.db"));
  EXPECT_FALSE(coordinator.hasStore());
  auto context = coordinator.newContext();
  // A context without a store can be created and queried; it simply finds nothing.
  EXPECT_TRUE(context->executeFetchRequest(FetchRequest(Entity::File)).empty());
}

TEST(TagData, SerialisationRoundTripsAndRejectsGarbage) {
  const FileMO::TagDictionary tags{{"Artist", "Ünïcode"}, {"empty", ""}, {"k\0z", "v"}};
  EXPECT_EQ(tags, FileMO::deserializeTags(FileMO::serializeTags(tags)));
  EXPECT_EQ(std::nullopt, FileMO::deserializeTags("garbage"));
  // Cutting the data after nine bytes must give nullopt, not a dictionary with some of the tags.
  EXPECT_EQ(std::nullopt, FileMO::deserializeTags(FileMO::serializeTags(tags).substr(0, 9)));
}

}  // namespace
}  // namespace velmora::store
