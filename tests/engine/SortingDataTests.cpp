/*
 * Checks the stage that fills the sort keys of file records, and the rules that order records by
 * those keys. A test usually writes items to a temporary folder, inserts matching records, runs
 * the stage on a worker thread while the test thread serves the run loop, and then fetches records
 * by path or in sorted order. The stage works only on records whose `sortingInformationLoaded` is
 * false, so a test that wants new keys must first replace the records through `readAgain`. The
 * last two tests use no fixture and check the mode table and the UUID text alone.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <initializer_list>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/AddFileSortingDataStage.h"
#include "engine/CleanUpStages.h"
#include "engine/ProcessingPipeline.h"
#include "engine/ScriptedController.h"
#include "engine/SortDescriptors.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "engine/store/StoreCoordinator.h"
#include "metadata/FileManager.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

namespace velmora {
namespace {

using store::Entity;
using store::FetchRequest;
using store::FileMO;
using velmora::testing::makeTemporaryFolder;
using velmora::testing::writeFile;

std::string fixture(const std::string& name) {
  return std::string(VELMORA_SOURCE_RESOURCES) + "/../tests/fixtures/" + name;
}

// Sets access and modification time to whole seconds, so tests can compare the stored dates
// exactly. For a symbolic link the link itself is changed, not its target. A failed assertion
// leaves only this helper; the calling test goes on, marked as failed.
void setModificationTime(const std::string& path, std::int64_t unixSeconds) {
  const timespec times[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW)) << path;
}

// One item on disk and its record: the name in the folder, its bytes, its modification time.
struct Item {
  std::string name;
  std::string bytes;
  std::int64_t modified = 1700000000;
};

// The base class has already emptied the settings and data folders and created the run loop when
// `controller` is built, so each test starts with its own empty list.
class SortingDataTest : public testing::EngineTest {
 protected:
  SortingDataTest() : folder(makeTemporaryFolder("sorting")) {}

  // Writes the items into the folder and inserts their records, as the reading stage would.
  void addItems(const std::vector<Item>& items) {
    for (const Item& item : items) {
      writeFile(folder + "/" + item.name, item.bytes);
      setModificationTime(folder + "/" + item.name, item.modified);
    }
    insertRecords(items);
  }

  // Never touches the disk, so tests can also use it for folders and for items that don't exist.
  // Every call adds its own parent node for the folder. The sort keys are left unset, which is
  // what makes the stage pick the records up.
  void insertRecords(const std::vector<Item>& items) {
    store::ObjectContext& context = *controller.managedObjectContext();
    auto ghost = context.insert<store::GhostNode>(Entity::GhostNode);
    ghost->setFullPath(folder);
    for (const Item& item : items) {
      auto file = context.insert<FileMO>(Entity::File);
      file->setFullPath(folder + "/" + item.name);
      file->setName(item.name);
      file->setFinalName(item.name);
      file->setParentPath(folder);
      file->setManualOrder(nextManualOrder++);
      file->setParent(ghost.get());
    }
    ASSERT_TRUE(context.save());
  }

  // Runs the stages on an engine thread while this thread serves the main thread.
  bool runPipeline(std::vector<std::unique_ptr<ProcessingStage>> stages) {
    ProcessingPipeline pipeline;
    pipeline.setProgressInfo(&controller.progress);
    for (auto& stage : stages) pipeline.addStage(std::move(stage));
    // A plain bool is enough: the worker writes it before it ends, and it is read only after
    // join().
    bool result = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      result = pipeline.process();
      done = true;
    });
    // Joining straight away would leave anything a stage hands to the main thread unserved. The
    // time limit ends the serving, not the worker: join() still waits for process() to return, as
    // the lambda refers to locals of this function.
    loop.runUntil([&] { return done.load(); }, std::chrono::seconds(120));
    worker.join();
    return result;
  }

  // A preview's sorting stage.
  bool runStage() {
    std::vector<std::unique_ptr<ProcessingStage>> stages;
    stages.push_back(std::make_unique<AddFileSortingDataStage>());
    return runPipeline(std::move(stages));
  }

  // Reading the list again: every record goes and comes back new.
  void readAgain(const std::vector<Item>& items) {
    // Files on disk stay as they are. Without the clean-up the old records would keep their keys,
    // and a changed setting would have no effect on them.
    std::vector<std::unique_ptr<ProcessingStage>> stages;
    stages.push_back(std::make_unique<CleanUpFilesStage>());
    ASSERT_TRUE(runPipeline(std::move(stages)));
    insertRecords(items);
  }

  // Looks the record up by its full path in the test folder; null when there is none.
  std::shared_ptr<FileMO> record(const std::string& name) {
    FetchRequest request(Entity::File, store::Predicate::equal("fullPath", folder + "/" + name));
    store::FetchResults results = controller.managedObjectContext()->executeFetchRequest(request);
    return results.empty() ? nullptr : results.at<FileMO>(0);
  }

  // The first mode is the main rule and later ones break its ties. Items equal under all rules
  // come out in the store's own order.
  std::vector<std::string> namesInOrder(std::initializer_list<int> modes) {
    FetchRequest request(Entity::File);
    request.sortDescriptors = sortDescriptorsForModes(modes);
    store::FetchResults results = controller.managedObjectContext()->executeFetchRequest(request);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < results.size(); ++i) names.push_back(results.at<FileMO>(i)->name());
    return names;
  }

  testing::ScriptedController controller;
  const std::string folder;
  // Keeps rising across calls: after four items, records inserted again start at 5.
  std::uint64_t nextManualOrder = 1;
};

TEST_F(SortingDataTest, TheStageFillsEveryKeyFromTheItemOnDisk) {
  addItems({{"file10.txt", "12345", 1600000000}});
  writeFile(folder + "/Album/inside.jpg", std::string(1000, 'x'));
  // Only the record is inserted here, because `addItems` would try to write a regular file named
  // Album over the folder.
  insertRecords({{"Album", ""}});

  ASSERT_TRUE(runStage());
  auto file = record("file10.txt");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->sortingInformationLoaded());
  // Dates are stored as seconds from the reference date, so the Unix time has to be shifted by
  // that constant.
  EXPECT_DOUBLE_EQ(1600000000 - kUnixTimeOfReferenceDate, file->modDate());
  FileManager fm;
  EXPECT_DOUBLE_EQ(fm.fileCreationDate(folder + "/file10.txt").value_or(0), file->crDate());
  EXPECT_EQ(0, file->exif());  // not an image
  // Sizes are text padded with zeros to 16 digits, so that comparing text gives numeric order: 5
  // bytes sort before 12, although "5" comes after "12".
  EXPECT_EQ("0000000000000005", file->size());
  // The number in the name is padded to a fixed width for the same reason: file2 then sorts before
  // file10 even when compared as text.
  EXPECT_EQ("file00000000000000000000000000000010.txt", file->smartName());
  EXPECT_TRUE(std::regex_match(file->random(), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                                          "[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  // A folder's size is only worked out when accurate folder sizes are asked for.
  EXPECT_EQ("0000000000000000", record("Album")->size());
  EXPECT_TRUE(record("Album")->sortingInformationLoaded());
  // One item for each record, file10.txt and Album; the picture inside Album has no record and
  // isn't counted.
  EXPECT_EQ(2u, controller.progress.numberOfItems());
}

TEST_F(SortingDataTest, TheMemoryStoreGetsTheSameKeys) {
  // Written before the database is first asked for its context; the check of the store kind below
  // proves that the setting took effect.
  platform::UserDefaults::standard().setInteger("store", 1);
  addItems({{"b2", "xy", 1600000000}, {"b10", "x", 1600000001}});
  ASSERT_EQ(store::StoreKind::InMemory, controller.persistentStoreCoordinator()->storeKind());
  ASSERT_TRUE(runStage());
  EXPECT_DOUBLE_EQ(1600000000 - kUnixTimeOfReferenceDate, record("b2")->modDate());
  EXPECT_EQ("0000000000000002", record("b2")->size());
  // Mode 10 compares the numbers, 2 before 10. Mode 0 compares plain characters, where the 1 of
  // b10 comes before the 2 of b2.
  EXPECT_EQ((std::vector<std::string>{"b2", "b10"}), namesInOrder({10}));
  EXPECT_EQ((std::vector<std::string>{"b10", "b2"}), namesInOrder({0}));
}

TEST_F(SortingDataTest, FolderSizesAddUpTheirContentsOnlyWithAccurateFolderSizes) {
  writeFile(folder + "/Album/a", std::string(1000, 'a'));
  writeFile(folder + "/Album/deeper/b", std::string(234, 'b'));
  struct Case {
    int accurate;
    const char* expected;
  };
  // The accurate size includes nested folders: 1000 bytes in a plus 234 in deeper/b give 1234.
  for (const Case& c : {Case{0, "0000000000000000"}, Case{1, "0000000000001234"}}) {
    SCOPED_TRACE(c.accurate);
    controller.settings->setValue(platform::PlistValue(c.accurate), "accurateFolderSize");
    // In the second pass the record already has keys, so it must be replaced before the new
    // setting can show. In the first pass the list is still empty and the clean-up has nothing to
    // remove.
    readAgain({{"Album", ""}});
    ASSERT_TRUE(runStage());
    EXPECT_EQ(c.expected, record("Album")->size());
  }
}

TEST_F(SortingDataTest, AnItemThatVanishedBeforeTheStageGetsZeroDatesAndTheRunGoesOn) {
  addItems({{"gone.jpg", "x", 1600000000}, {"kept.txt", "abc", 1600000000}});
  // Removed after its record was saved, so the stage meets a path that no longer exists.
  ASSERT_EQ(0, unlink((folder + "/gone.jpg").c_str()));

  ASSERT_TRUE(runStage());
  auto gone = record("gone.jpg");
  EXPECT_TRUE(gone->sortingInformationLoaded());
  // A missing date is exactly 0, not the Unix epoch shifted to the reference date, which would be
  // negative.
  EXPECT_EQ(0, gone->modDate());
  EXPECT_EQ(0, gone->crDate());
  EXPECT_EQ(0, gone->exif());
  EXPECT_EQ("0000000000000000", gone->size());
  // The smart name comes from the name alone and the random key from no file data, so both are
  // filled even without the file.
  EXPECT_EQ("gone.jpg", gone->smartName());
  EXPECT_FALSE(gone->random().empty());
  EXPECT_TRUE(record("kept.txt")->sortingInformationLoaded());
  EXPECT_DOUBLE_EQ(1600000000 - kUnixTimeOfReferenceDate, record("kept.txt")->modDate());
  // Undated items sort first in ascending order.
  EXPECT_EQ((std::vector<std::string>{"gone.jpg", "kept.txt"}), namesInOrder({2}));
}

TEST_F(SortingDataTest, SortModesOrderTheItems) {
  // Inserted in this order, so the store's own order (by insertion) differs from every answer.
  addItems({{"file10", "1234", 1700000400},
            {"file2", "12345", 1700000300},
            {"Apple", "12", 1700000200},
            {"apple", "123", 1700000100}});
  ASSERT_TRUE(runStage());
  // The user's manual order, unlike the order of reading.
  const std::pair<const char*, std::uint64_t> manualOrder[] = {
      {"apple", 1}, {"Apple", 2}, {"file2", 3}, {"file10", 4}};
  // Replaces the numbers given at insertion, file10 = 1 up to apple = 4, with the reverse order.
  // Mode 13 can then not pass merely by returning insertion order.
  for (const auto& [name, order] : manualOrder) record(name)->setManualOrder(order);
  ASSERT_TRUE(controller.managedObjectContext()->save());
  struct Case {
    std::initializer_list<int> modes;
    std::vector<std::string> expected;
  };
  // Each mode keeps its own direction. With {1, 2} names descend, but the tie of apple and Apple
  // is still broken by ascending date, 1700000100 before 1700000200. Sizes are 2, 3, 4 and 5 bytes
  // for Apple, apple, file10 and file2. With {14, 2} no rule is left, so the expected result is
  // insertion order; with {2, 14, 3} only mode 2 counts.
  const Case cases[] = {
      // Case-insensitive names: apple and Apple are equal, the second mode decides.
      {{0, 2}, {"apple", "Apple", "file10", "file2"}},
      {{0, 3}, {"Apple", "apple", "file10", "file2"}},
      {{1, 2}, {"file2", "file10", "apple", "Apple"}},
      // Numbers in names compare by value.
      {{10, 2}, {"apple", "Apple", "file2", "file10"}},
      {{11, 3}, {"file10", "file2", "Apple", "apple"}},
      {{2}, {"apple", "Apple", "file2", "file10"}},
      {{3}, {"file10", "file2", "Apple", "apple"}},
      {{6}, {"Apple", "apple", "file10", "file2"}},
      {{7}, {"file2", "file10", "apple", "Apple"}},
      // No EXIF dates: the next rule decides.
      {{8, 3}, {"file10", "file2", "Apple", "apple"}},
      {{13}, {"apple", "Apple", "file2", "file10"}},
      // A mode without a rule ends the list of rules.
      {{14, 2}, {"file10", "file2", "Apple", "apple"}},
      {{2, 14, 3}, {"apple", "Apple", "file2", "file10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>(c.modes)));
    EXPECT_EQ(c.expected, namesInOrder(c.modes));
  }
}

TEST_F(SortingDataTest, WithEXIFRetrievalOffEveryShootingDateIsZero) {
  const std::string dated2021 = velmora::testing::readFile(fixture("exif_date.jpg"));
  const std::string dated2019 = velmora::testing::readFile(fixture("tiff_date_only.jpg"));
  // The two dates disagree on purpose: a.jpg has the later shooting date but the earlier
  // modification time. The order therefore tells which rule decided: b, a by EXIF, and a, b once
  // all EXIF dates are 0 and mode 2 breaks the tie.
  const std::vector<Item> items = {{"a.jpg", dated2021, 1700000100},
                                   {"b.jpg", dated2019, 1700000200}};
  addItems(items);
  ASSERT_TRUE(runStage());
  EXPECT_LT(0, record("b.jpg")->exif());
  EXPECT_LT(record("b.jpg")->exif(), record("a.jpg")->exif());
  EXPECT_EQ((std::vector<std::string>{"b.jpg", "a.jpg"}), namesInOrder({8, 2}));

  controller.settings->setValue(platform::PlistValue(false), "retrieveEXIFInformation");
  // The dates found in the first run would otherwise stay on the records, since the stage passes
  // over records that have their keys.
  readAgain(items);
  ASSERT_TRUE(runStage());
  EXPECT_EQ(0, record("a.jpg")->exif());
  EXPECT_EQ(0, record("b.jpg")->exif());
  EXPECT_EQ((std::vector<std::string>{"a.jpg", "b.jpg"}), namesInOrder({8, 2}));
}

TEST_F(SortingDataTest, RandomOrderStaysUntilTheItemsAreReadAgain) {
  std::vector<Item> items;
  for (int i = 0; i < 20; ++i) items.push_back({"item" + std::to_string(i), "x"});
  addItems(items);
  ASSERT_TRUE(runStage());
  const std::vector<std::string> firstOrder = namesInOrder({12});
  std::set<std::string> firstKeys;
  for (const Item& item : items) firstKeys.insert(record(item.name)->random());
  // Twenty different keys mean that no tie hides in the order compared below.
  EXPECT_EQ(20u, firstKeys.size());

  // Another preview: the keys are already there and stay.
  ASSERT_TRUE(runStage());
  EXPECT_EQ(firstOrder, namesInOrder({12}));
  // No record lacked its keys, so the second run had nothing to count or change.
  EXPECT_EQ(0u, controller.progress.numberOfItems());

  readAgain(items);
  ASSERT_TRUE(runStage());
  // Every new key must be missing from the first set, which shows that keys are made anew and not
  // derived from the name or path.
  for (const Item& item : items) EXPECT_EQ(0u, firstKeys.count(record(item.name)->random()));
  // Twenty items keep their order by chance once in 20! (about 4e-19).
  EXPECT_NE(firstOrder, namesInOrder({12}));
}

TEST_F(SortingDataTest, BatchesCoverEveryRecordWithoutKeysAndLeaveTheOthersAlone) {
  std::vector<Item> items;
  for (int i = 0; i < 4500; ++i) items.push_back({"missing" + std::to_string(i), ""});
  insertRecords(items);  // nothing on disk: the stage still fills every key
  store::ObjectContext& context = *controller.managedObjectContext();
  // This record claims to have its keys already. Its values, 42 and "kept", are ones the stage
  // would not produce for a missing file, so any change to them would show.
  auto done = context.insert<FileMO>(Entity::File);
  done->setFullPath(folder + "/done");
  done->setSortingInformationLoaded(true);
  done->setModDate(42);
  done->setRandom("kept");
  ASSERT_TRUE(context.save());

  ASSERT_TRUE(runStage());
  // 4500 and not 4501: the finished record isn't part of the work. The count below must be 0, so
  // stopping after an early batch would fail.
  EXPECT_EQ(4500u, controller.progress.numberOfItems());
  EXPECT_EQ(0u, context.countForFetchRequest(FetchRequest(
                    Entity::File, store::Predicate::equal("sortingInformationLoaded", false))));
  // The last record inserted, a sample from the far end of the list.
  EXPECT_EQ("missing00000000000000000000000000004499", record("missing4499")->smartName());
  EXPECT_EQ(42, record("done")->modDate());
  EXPECT_EQ("kept", record("done")->random());
}

TEST_F(SortingDataTest, TheKeyOfEachModeAndThePairsThatShareOne) {
  addItems({{"IMG_7.jpg", velmora::testing::readFile(fixture("exif_date.jpg")), 1600000000}});
  const std::string path = folder + "/IMG_7.jpg";
  AddFileSortingDataStage stage;
  // The stage is used here without a pipeline, so the test hands it the settings itself before
  // asking for values.
  stage.takeSettings(*controller.settings);
  FileManager& fm = FileManager::sharedInstance();
  EXPECT_EQ("Retrieving sorting information...", stage.stageDescription());
  EXPECT_DOUBLE_EQ(1600000000 - kUnixTimeOfReferenceDate,
                   stage.getSortingValueForPath(path, 2).toReal());
  EXPECT_DOUBLE_EQ(fm.fileEXIFDate(path), stage.getSortingValueForPath(path, 8).toReal());
  // Both modes of a pair use the same value; ascending or descending is decided by the sort
  // descriptor alone.
  const std::pair<int, int> pairs[] = {{2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}};
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(first);
    EXPECT_EQ(stage.getSortingValueForPath(path, first),
              stage.getSortingValueForPath(path, second));
  }
  EXPECT_EQ("IMG_00000000000000000000000000000007.jpg",
            stage.getSortingValueForPath(path, 10).bytes());
  // Each request gives a new random value, so a random order can last only because the stage
  // stores the key in the record.
  EXPECT_NE(stage.getSortingValueForPath(path, 12), stage.getSortingValueForPath(path, 12));
  // Modes 0 and 1 sort by name and 13 by manual order, which the records already hold, so there is
  // no value to work out. 14 and -1 are outside the table.
  for (const int mode : {0, 1, 13, 14, -1}) {
    SCOPED_TRACE(mode);
    EXPECT_TRUE(stage.getSortingValueForPath(path, mode).isNone());
  }
}

TEST(SortDescriptors, OneRulePerModeAndNoneOutsideTheTable) {
  struct Case {
    int mode;
    const char* key;
    bool ascending, caseInsensitive;
  };
  // Up to 11, even modes ascend and odd ones descend on the same key. 12 and 13 break that
  // pattern: they have different keys, and random descends while manual order ascends. Case is
  // ignored only for the two name keys.
  constexpr Case kCases[] = {
      {0, "name", true, true},       {1, "name", false, true},
      {2, "modDate", true, false},   {3, "modDate", false, false},
      {4, "crDate", true, false},    {5, "crDate", false, false},
      {6, "size", true, false},      {7, "size", false, false},
      {8, "exif", true, false},      {9, "exif", false, false},
      {10, "smartName", true, true}, {11, "smartName", false, true},
      {12, "random", false, false},  {13, "manualOrder", true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    const std::optional<store::SortDescriptor> rule = sortDescriptorForMode(c.mode);
    // Must be fatal, because the lines below dereference the optional.
    ASSERT_TRUE(rule);
    EXPECT_EQ(c.key, rule->key);
    EXPECT_EQ(c.ascending, rule->ascending);
    EXPECT_EQ(c.caseInsensitive, rule->caseInsensitive);
  }
  EXPECT_FALSE(sortDescriptorForMode(14));
  EXPECT_FALSE(sortDescriptorForMode(-1));
  // An unknown mode ends the list instead of being skipped: {14, 2} gives no rules at all, and {2,
  // 14, 3} gives just the one for mode 2.
  EXPECT_TRUE(sortDescriptorsForModes({14, 2}).empty());
  const std::vector<store::SortDescriptor> rules = sortDescriptorsForModes({2, 14, 3});
  ASSERT_EQ(1u, rules.size());
  EXPECT_EQ("modDate", rules[0].key);
}

TEST(CreateUUID, RandomVersionFourTexts) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string uuid = AddFileSortingDataStage::createUUID();
    // The fixed 4 opening the third group is the UUID version, and 8, 9, a or b opening the fourth
    // is the variant; the other digits are free.
    ASSERT_TRUE(std::regex_match(
        uuid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << uuid;
    seen.insert(uuid);
  }
  // A set drops duplicates, so one repeated UUID would bring the size below 1000.
  EXPECT_EQ(1000u, seen.size());
}

}  // namespace
}  // namespace velmora
