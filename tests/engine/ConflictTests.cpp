/*
 * Gives ResolveFileNameConflictsStage sets of wanted names and checks which distinguishers it
 * adds, in which order and at which place in the name. resolve() stores the items under one ghost
 * folder, runs the stage in a pipeline on a worker thread and reads the names back by record id.
 * Settings changed in a test stay in force for its later resolve() calls, so the order of the
 * checks matters.
 */
#include <gtest/gtest.h>

#include "engine/ProcessingPipeline.h"
#include "engine/ResolveFileNameConflictsStage.h"
#include "engine/ScriptedController.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {
namespace {

using platform::PlistValue;
using store::Entity;
using store::FetchRequest;
using store::Predicate;

// finalName is the wanted name before conflicts are resolved. exif is the shooting date as a
// number, where smaller means earlier; it decides who comes first among equal names.
struct Item {
  const char* finalName;
  bool folder = false;
  double exif = 0;
};

class ConflictTest : public testing::EngineTest {
 protected:
  // Lists the items as children of one ghost folder, as the reading stage would, and
  // resolves their conflicts; returns the new names in the order the items were given.
  std::vector<std::string> resolve(const std::vector<Item>& items) {
    store::ObjectContext* main = controller.managedObjectContext();
    auto ghost = main->insert<store::GhostNode>(Entity::GhostNode);
    ghost->setFullPath("/folder");
    ghost->setTreatAsFolder(true);
    std::vector<std::int64_t> ids;
    for (const Item& item : items) {
      auto file = main->insert<store::FileMO>(Entity::File);
      // The prefix makes the old name differ from the new one for each item.
      file->setName(std::string("old-") + item.finalName);
      file->setFinalName(item.finalName);
      file->setTreatAsFolder(item.folder);
      file->setRoot(true);
      file->setExif(item.exif);
      file->setParent(ghost.get());
      // Ids are kept instead of records, since the stage works on another thread and the results
      // are fetched again afterwards. They also preserve the order in which the items were given.
      ids.push_back(file->objectId());
    }
    // Marks conflict resolution as due, as reading items would. It has to come before the save so
    // that it is stored together with the items.
    RenameEngine::sharedInstance().setNeedToRedoConflictResolution(true, *main);
    EXPECT_TRUE(main->save());

    ProcessingPipeline pipeline;
    pipeline.setProgressInfo(&controller.progress);
    pipeline.addStage(std::make_unique<ResolveFileNameConflictsStage>());
    std::atomic<bool> done{false};
    // This thread serves the loop while the pipeline runs on another, so work handed to the main
    // thread gets done. Calling process() directly here would leave nobody to serve it.
    std::thread worker([&] {
      pipeline.process();
      done = true;
    });
    loop.runUntil([&] { return done.load(); }, std::chrono::seconds(60));
    // The worker uses pipeline and done by reference, so it must have ended before they go out of
    // scope, even if the wait above timed out.
    worker.join();

    std::vector<std::string> names;
    for (std::int64_t id : ids) {
      auto file = store::recordAs<store::FileMO>(main->objectWithId(id, Entity::Node));
      // A vanished record leaves a marker, so the result keeps its length and the comparison shows
      // which item is lost.
      names.push_back(file ? file->finalName() : "(gone)");
    }
    // Clears away this folder, so that a further resolve() in the same test starts with a new one.
    main->deleteObject(*ghost);
    EXPECT_TRUE(main->save());
    return names;
  }

  VLMRGlobalPreferencesPseudoAction& settings() { return *controller.settings; }
  testing::ScriptedController controller;
};

TEST_F(ConflictTest, LetterDistinguishersFollowTheConflictOrder) {
  // The default order puts the earlier shooting date first.
  EXPECT_EQ((std::vector<std::string>{"IMGb.jpg", "IMGa.jpg"}),
            resolve({{"IMG.jpg", false, 200}, {"IMG.jpg", false, 100}}));
  // The first in conflict order, dated 100, now keeps the plain name, and the other gets "a" where
  // it had "b" before.
  settings().setValue(PlistValue(true), "conflictResolutionDontChangeFirst");
  EXPECT_EQ((std::vector<std::string>{"IMGa.jpg", "IMG.jpg"}),
            resolve({{"IMG.jpg", false, 200}, {"IMG.jpg", false, 100}}));
}

TEST_F(ConflictTest, EverySchemeWritesItsDistinguishers) {
  struct Case {
    int scheme;
    std::vector<std::string> expected;
  };
  // Of these schemes, those up to 6 put the distinguisher in parentheses and those from 7 on do
  // not. They also differ in the first number and the width: 3 starts at 1 with two digits, 6 at 0
  // with three.
  const Case cases[] = {
      {0, {"name(1).txt", "name(2).txt", "name(3).txt"}},
      {1, {"name(0).txt", "name(1).txt", "name(2).txt"}},
      {2, {"name(a).txt", "name(b).txt", "name(c).txt"}},
      {3, {"name(01).txt", "name(02).txt", "name(03).txt"}},
      {6, {"name(000).txt", "name(001).txt", "name(002).txt"}},
      {7, {"name1.txt", "name2.txt", "name3.txt"}},
      {8, {"name0.txt", "name1.txt", "name2.txt"}},
      {11, {"name00.txt", "name01.txt", "name02.txt"}},
      {12, {"name001.txt", "name002.txt", "name003.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    settings().setValue(PlistValue(c.scheme), "conflictResolutionScheme");
    EXPECT_EQ(c.expected,
              resolve({{"name.txt", false, 1}, {"name.txt", false, 2}, {"name.txt", false, 3}}));
  }
}

TEST_F(ConflictTest, NamesOfSiblingsAndCaseAreRespected) {
  // A candidate that is a sibling's name is skipped.
  EXPECT_EQ((std::vector<std::string>{"ab.txt", "ac.txt", "aa.txt"}),
            resolve({{"a.txt", false, 1}, {"a.txt", false, 2}, {"aa.txt"}}));
  // Only files renamed: the folder keeps its name; the comparison ignores case.
  settings().setShouldProcessFolders(0);
  EXPECT_EQ((std::vector<std::string>{"Report", "reporta"}),
            resolve({{"Report", true}, {"report", false}}));
  // Settings carry over between calls, so folders are switched on again for the checks below.
  settings().setShouldProcessFolders(1);
  // No dot: at the end; a leading dot only: in front.
  EXPECT_EQ((std::vector<std::string>{"READMEa", "READMEb", "a.profile", "b.profile"}),
            resolve({{"README", false, 1},
                     {"README", false, 2},
                     {".profile", false, 1},
                     {".profile", false, 2}}));
  // Composed and decomposed forms are different names here.
  EXPECT_EQ((std::vector<std::string>{"caf\xc3\xa9", "cafe\xcc\x81"}),
            resolve({{"caf\xc3\xa9"}, {"cafe\xcc\x81"}}));
}

TEST_F(ConflictTest, LettersGoOnAfterZWithBa) {
  std::vector<Item> items;
  // Rising dates make the conflict order equal to the index, so names[i] carries the distinguisher
  // number i.
  for (int i = 0; i < 28; ++i) items.push_back({"x", false, static_cast<double>(i)});
  const std::vector<std::string> names = resolve(items);
  EXPECT_EQ("xa", names[0]);
  EXPECT_EQ("xz", names[25]);
  EXPECT_EQ("xba", names[26]);
  EXPECT_EQ("xbb", names[27]);
}

TEST(Distinguishers, BaseTwentySixLetters) {
  // A is the digit zero of base 26, which is why BA and not AA follows Z. 675 = 25 * 26 + 25 gives
  // ZZ, and 676 = 1 * 26 * 26 gives BAA.
  const std::pair<std::uint64_t, const char*> cases[] = {{0, "A"},   {25, "Z"},   {26, "BA"},
                                                         {27, "BB"}, {675, "ZZ"}, {676, "BAA"}};
  for (const auto& [n, letters] : cases) {
    EXPECT_EQ(letters, ResolveFileNameConflictsStage::uNumToAlpha(n));
  }
}

TEST_F(ConflictTest, NothingHappensUntilItemsWereRead) {
  store::ObjectContext* main = controller.managedObjectContext();
  // With the flag off no resolution is due, and the stage must still report success.
  RenameEngine::sharedInstance().setNeedToRedoConflictResolution(false, *main);
  ASSERT_TRUE(main->save());
  ResolveFileNameConflictsStage stage;
  // The stage runs here without a pipeline, so the test has to supply its context itself.
  stage.setManagedObjectContext(main);
  EXPECT_TRUE(stage.process());
}

}  // namespace
}  // namespace velmora
