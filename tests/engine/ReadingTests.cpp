/*
 * Checks how added files and folders turn into File records: what is read, what is skipped and how
 * the records are linked. The tests write a small tree under root and add paths through
 * SourceItemManager; read() then runs a pipeline with the reading stage alone on a second thread.
 * The results are looked at through the main context, with listed() giving paths relative to root.
 * Changing a setting or the list has to be followed by another read() to show in the File records.
 * The last test stands apart and checks how a path is matched to its mount point.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "engine/ProcessingPipeline.h"
#include "engine/ReadItemsIntoDatabaseStage.h"
#include "engine/ScriptedController.h"
#include "engine/SourceItemManager.h"
#include "engine/VolumeChecker.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "support/TestEnvironment.h"

namespace velmora {
namespace {

using store::Entity;
using store::FetchRequest;
using store::Predicate;
using velmora::testing::makeTemporaryFolder;
using velmora::testing::writeFile;

class ReadingTest : public testing::EngineTest, public ::testing::WithParamInterface<int> {
 protected:
  ReadingTest() {
    platform::UserDefaults::standard().setInteger("store", GetParam());
    root = makeTemporaryFolder("reading");
  }

  // Builds a new pipeline on each call, so a test can read again after a change and see what is
  // added to the records already there.
  bool read() {
    ProcessingPipeline pipeline;
    pipeline.setProgressInfo(&controller.progress);
    pipeline.addStage(std::make_unique<ReadItemsIntoDatabaseStage>());
    bool result = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      result = pipeline.process();
      done = true;
    });
    // Saves on the worker need the main thread, so the loop is served until the pipeline has ended
    // and join() comes after that.
    loop.runUntil([&] { return done.load(); }, std::chrono::seconds(60));
    worker.join();
    return result;
  }

  // The paths of the File records, relative to the test folder.
  std::set<std::string> listed() {
    std::set<std::string> paths;
    store::FetchResults files =
        controller.managedObjectContext()->executeFetchRequest(FetchRequest(Entity::File));
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::string path = files.at<store::FileMO>(i)->fullPath();
      // Cuts root off the front, which relies on the path starting with it: root + "/A/b.txt"
      // gives "/A/b.txt".
      paths.insert(path.substr(root.size()));
    }
    return paths;
  }

  std::size_t count(Entity entity) {
    return controller.managedObjectContext()->countForFetchRequest(FetchRequest(entity));
  }

  void subfolders(bool on) { controller.settings->setShouldProcessSubfolders(on ? 1 : 0); }

  testing::ScriptedController controller;
  std::string root;
};

TEST_P(ReadingTest, InvisibleItemsAndTheirContentsAreSkipped) {
  writeFile(root + "/A/.hidden-file", "x");
  writeFile(root + "/A/.secret/inside.txt", "x");
  writeFile(root + "/A/b.txt", "x");
  writeFile(root + "/A/listed-hidden.txt", "x");
  // On Linux desktops a file named .hidden lists further names to hide in its folder, one to a
  // line. So listed-hidden.txt is skipped although its own name has no leading dot.
  writeFile(root + "/A/.hidden", "listed-hidden.txt\n");
  writeFile(root + "/A/sub/c.txt", "x");
  // The .app folder is read as a single item: it is listed itself, but Contents is not, even with
  // subfolders on.
  writeFile(root + "/A/Tool.app/Contents/Info.plist", "x");
  writeFile(root + "/.dotfile", "x");
  subfolders(true);
  ASSERT_TRUE(SourceItemManager::addSourceItem(root + "/A"));
  ASSERT_TRUE(SourceItemManager::addSourceItem(root + "/.dotfile"));
  ASSERT_TRUE(read());
  // .dotfile is missing although it was added by hand: it is accepted as a source item, but
  // reading gives it no File record.
  EXPECT_EQ((std::set<std::string>{"/A", "/A/b.txt", "/A/sub", "/A/sub/c.txt", "/A/Tool.app"}),
            listed());
  EXPECT_EQ(2u, count(Entity::SourceItem));
  // Everything hangs from the folder's record; one ghost node stands for the test folder.
  EXPECT_EQ(1u, count(Entity::GhostNode));
  auto c = controller.managedObjectContext()
               ->executeFetchRequest(FetchRequest(
                   Entity::File, Predicate::equal("fullPath", root + "/A/sub/c.txt"), 1))
               .at<store::FileMO>(0);
  // A nested file hangs from the record of its own folder, not from the ghost node. Its root flag
  // is false because it was not added itself.
  EXPECT_EQ(root + "/A/sub", c->parent()->fullPath());
  EXPECT_FALSE(c->root());
}

TEST_P(ReadingTest, SubfoldersSwitchedOnLaterAreReadWithoutDuplicates) {
  writeFile(root + "/A/one.txt", "x");
  writeFile(root + "/A/two.txt", "x");
  ASSERT_TRUE(SourceItemManager::addSourceItem(root + "/A"));
  ASSERT_TRUE(read());
  // With subfolders off, the folder is listed but not its contents.
  EXPECT_EQ((std::set<std::string>{"/A"}), listed());
  subfolders(true);
  ASSERT_TRUE(read());
  // The second pass finds everything listed already and must add nothing.
  ASSERT_TRUE(read());
  EXPECT_EQ((std::set<std::string>{"/A", "/A/one.txt", "/A/two.txt"}), listed());
  // The set above would look the same with duplicates in the store, so the number of records is
  // checked too.
  EXPECT_EQ(3u, count(Entity::File));
}

TEST_P(ReadingTest, AddingRefusesWhatIsListedAlready) {
  writeFile(root + "/A/x", "x");
  EXPECT_TRUE(SourceItemManager::addSourceItem(root + "/A/x"));
  EXPECT_FALSE(SourceItemManager::addSourceItem(root + "/A/x"));  // listed
  EXPECT_FALSE(SourceItemManager::addSourceItem(root + "/A"));    // contains a listed item
  EXPECT_FALSE(SourceItemManager::addSourceItem(root + "/missing"));
  // This check lets the folder pass, although adding it was refused just above because it holds a
  // listed item. A path inside a listed folder, as tested further down, fails it.
  EXPECT_TRUE(SourceItemManager::checkPathValidity(root + "/A"));
  SourceItemManager::removeItem(root + "/A/x");
  EXPECT_TRUE(SourceItemManager::isEmpty());
  // Works now because the listed item that stood in the way has been removed.
  EXPECT_TRUE(SourceItemManager::addSourceItem(root + "/A"));
  EXPECT_FALSE(SourceItemManager::checkPathValidity(root + "/A/x"));
  EXPECT_EQ((std::vector<std::string>{root + "/A"}), SourceItemManager::pathArray());
}

TEST_P(ReadingTest, RemovingTheLastChildTakesTheGhostNodeAlong) {
  writeFile(root + "/f1", "x");
  writeFile(root + "/f2", "x");
  ASSERT_TRUE(SourceItemManager::addSourceItem(root + "/f1"));
  ASSERT_TRUE(SourceItemManager::addSourceItem(root + "/f2"));
  ASSERT_TRUE(read());
  EXPECT_EQ(1u, count(Entity::GhostNode));  // shared
  SourceItemManager::removeItem(root + "/f1");
  // f2 still hangs from the ghost node, so it has to stay.
  EXPECT_EQ(1u, count(Entity::GhostNode));
  EXPECT_EQ((std::set<std::string>{"/f2"}), listed());
  SourceItemManager::removeItem(root + "/f2");
  // Node takes in files and ghost nodes alike, so zero means that the shared parent went with its
  // last child.
  EXPECT_EQ(0u, count(Entity::Node));
  SourceItemManager::removeItem(root + "/never-added");  // only logged
}

TEST_P(ReadingTest, NamesComeAsTheDiskHasThemWithColonsShownAsSlashes) {
  writeFile(root + "/a:b.txt", "x");
  writeFile(root + "/bad-\xff\xfe.txt", "x");
  symlink("/etc", (root + "/link").c_str());
  subfolders(true);
  const std::string folder = root;
  ASSERT_TRUE(SourceItemManager::addSourceItem(folder));
  ASSERT_TRUE(read());
  // Leaves out the added folder itself, whose root flag is true, so what remains is its contents.
  store::FetchResults files = controller.managedObjectContext()->executeFetchRequest(
      FetchRequest(Entity::File, Predicate::equal("root", false)));
  std::set<std::string> names;
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto file = files.at<store::FileMO>(i);
    names.insert(file->name());
    // Before any renaming step has run, the new name starts out equal to the current one.
    EXPECT_EQ(file->name(), file->finalName());
  }
  // The link is one item; /etc is not read.
  EXPECT_EQ((std::set<std::string>{"a/b.txt", "bad-\xff\xfe.txt", "link"}), names);
}

TEST_P(ReadingTest, ManualOrderKeepsRisingAndBigReadsCommitOnTheWay) {
  // The 5003 files and the folder that holds them make the 5004 records expected below.
  for (int i = 0; i < 5003; ++i) writeFile(root + "/many/f" + std::to_string(i), "");
  subfolders(true);
  ASSERT_TRUE(SourceItemManager::addSourceItem(root + "/many"));
  // Taken before the read, so the highest number given out during it can be compared with this
  // one.
  const std::uint64_t before = ReadItemsIntoDatabaseStage::nextManualOrder();
  ASSERT_TRUE(read());
  EXPECT_EQ(5004u, count(Entity::File));
  store::FetchRequest last(Entity::File);
  // Sorted downwards and limited to one record, the fetch gives the highest manualOrder in the
  // store.
  last.sortDescriptors.push_back({"manualOrder", false, false});
  last.fetchLimit = 1;
  EXPECT_GT(controller.managedObjectContext()
                ->executeFetchRequest(last)
                .at<store::FileMO>(0)
                ->manualOrder(),
            before);
  // The engine's own total has to agree with the number of records counted above.
  EXPECT_EQ(5004u, RenameEngine::sharedInstance().totalNumberOfFilesSelectedOrNot(
                       *controller.managedObjectContext()));
}

// With no source items there is nothing to preview, so the run ends with false.
TEST_P(ReadingTest, AnEmptyListStopsThePreview) { EXPECT_FALSE(read()); }

INSTANTIATE_TEST_SUITE_P(BothStores, ReadingTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "File" : "Memory"; });

TEST(VolumeCheckerTest, TheLongestMountPointDecides) {
  // The text has the layout of /proc/self/mountinfo on Linux, where \040 stands for a space in a
  // mount point. The second volume is read-only, and the third is a writable one mounted inside
  // it.
  const VolumeChecker checker(
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 8:2 / /media/cd\\040rom ro,nosuid shared:2 - iso9660 /dev/sr0 ro\n"
      "31 30 8:3 / /media/cd\\040rom/writable rw shared:3 - tmpfs tmpfs rw\n");
  EXPECT_FALSE(checker.isPathOnReadOnlyVolume("/home/user/file"));
  EXPECT_TRUE(checker.isPathOnReadOnlyVolume("/media/cd rom/song.mp3"));
  // The mount point itself belongs to its volume, not just the paths below it.
  EXPECT_TRUE(checker.isPathOnReadOnlyVolume("/media/cd rom"));
  // This path begins with the same letters as the mount point, but whole path parts are compared,
  // so the writable root volume decides.
  EXPECT_FALSE(checker.isPathOnReadOnlyVolume("/media/cd romantic/x"));
  // Two mount points besides the root fit this path; the longer one is writable and wins over the
  // read-only one around it.
  EXPECT_FALSE(checker.isPathOnReadOnlyVolume("/media/cd rom/writable/x"));
  // With no other mount point to match, a read-only root covers whatever lies below it.
  EXPECT_TRUE(VolumeChecker("1 0 8:1 / / ro - ext4 /dev/sda1 ro\n").isPathOnReadOnlyVolume("/x"));
}

}  // namespace
}  // namespace velmora
