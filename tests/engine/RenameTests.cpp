/*
 * Runs the renaming pipeline on real temporary folders and checks the tree left on disk, the
 * questions and reports the user gets, and the number of items counted as renamed. A test writes
 * files, adds them, previews them and puts new names into the records with setNewNames(), then
 * starts the run with rename(), or with renameOn() when disk calls must be recorded or made to
 * fail. This order matters: the names go into records that the preview made, and a file created or
 * removed after the preview plays the part of a change by another program. Dialog answers are
 * scripted in the controller before the run starts.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <stdexcept>

#include "engine/RenameTestSupport.h"
#include "metadata/FileManager.h"
#include "platform/UserDefaults.h"

namespace velmora {
namespace {

using testing::FaultyDisk;
using testing::kNameTaken;
using testing::kSymbolicLink;
using testing::treeOf;
using testing::writeFile;
using Tree = std::map<std::string, std::string>;

class Renaming : public testing::RenameTest {};

// The order is what counts here: once "dir" has become "dir2", the recorded path dir/a.txt leads
// nowhere. The file therefore moves inside the old folder first, and the folder follows.
TEST_P(Renaming, AFileInsideARenamedFolderGoesFirst) {
  controller.settings->setShouldProcessSubfolders(1);
  writeFile(at("dir/a.txt"), "A");
  add("dir");
  preview();
  // The keys are the paths from before the run, so the file is given as dir/a.txt although its
  // folder gets a new name too.
  setNewNames({{"dir", "dir2"}, {"dir/a.txt", "b.txt"}});
  testing::LogLines moves("moveItemAtPath");
  rename();
  EXPECT_EQ((Tree{{"dir2", "<folder>"}, {"dir2/b.txt", "A"}}), treeOf(root));
  EXPECT_EQ(
      (std::vector<std::string>{"moveItemAtPath: " + at("dir/a.txt") + " to " + at("dir/b.txt"),
                                "moveItemAtPath: " + at("dir") + " to " + at("dir2")}),
      moves.lines());
  EXPECT_EQ(2u, renamedCount());
  // The added folder is listed under its new name.
  EXPECT_EQ(std::vector<std::string>{at("dir2")}, SourceItemManager::pathArray());
}

TEST_P(Renaming, TwoFilesSwapWithOneQuestion) {
  for (const bool exchange : {true, false}) {
    SCOPED_TRACE(exchange ? "exchange" : "three renames");
    const std::string folder = testing::makeTemporaryFolder("swap");
    writeFile(folder + "/a", "A");
    writeFile(folder + "/b", "B");
    ASSERT_TRUE(SourceItemManager::addSourceItem(folder + "/a"));
    ASSERT_TRUE(SourceItemManager::addSourceItem(folder + "/b"));
    preview();
    // setNewNames() compares its keys with paths relative to root, so root has to point to the
    // folder of this round.
    root = folder;
    setNewNames({{"a", "b"}, {"b", "a"}});
    // Drops the calls of the preview and of the earlier round, so that the counts below belong to
    // this run.
    controller.calls.clear();
    FaultyDisk disk;
    disk.exchangeSupported = exchange;
    renameOn(disk);
    EXPECT_EQ((Tree{{"a", "B"}, {"b", "A"}}), treeOf(folder));
    EXPECT_EQ(2u, renamedCount());
    EXPECT_EQ(1, controller.count("confirmSwap"));
    EXPECT_EQ(0, controller.count("confirmRename"));
    if (!exchange) {
      // Without an exchange call neither name is free, so a steps aside first: a to the temporary
      // name, b to a, and the temporary name to b.
      EXPECT_EQ((std::vector<std::string>{"rename a -> temporary file name for swapped file",
                                          "rename b -> a",
                                          "rename temporary file name for swapped file -> b"}),
                disk.operations());
    }
    // Both added items are listed under the names they have now.
    std::vector<std::string> listed = SourceItemManager::pathArray();
    // Sorted because the test is about which paths are listed, not about their order.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ((std::vector<std::string>{folder + "/a", folder + "/b"}), listed);
    controller.clearList();
  }
}

TEST_P(Renaming, RingGoesThroughTemporaryNamesWithOneQuestion) {
  controller.settings->setShouldProcessSubfolders(1);
  // Each file contains its own first name, so the tree after the run shows which file went where.
  for (const char* name : {"a", "b", "c", "d"}) writeFile(at(std::string("f/") + name), name);
  add("f");
  preview();
  // a wants b, b wants c and c wants a, so no member can go first. The first pass moves the items
  // aside under temporary names, and the second pass gives them their final ones.
  setNewNames({{"f/a", "b"}, {"f/b", "c"}, {"f/c", "a"}});
  controller.calls.clear();
  testing::LogLines passes("processing ");
  rename();
  // The file that was c now has the name a, so a reads "c"; in the same way b reads "a" and c
  // reads "b". The bystander d ends where it began.
  EXPECT_EQ((Tree{{"f", "<folder>"}, {"f/a", "c"}, {"f/b", "a"}, {"f/c", "b"}, {"f/d", "d"}}),
            treeOf(root));
  EXPECT_EQ(4u, renamedCount());  // d's return to its own name counts
  EXPECT_EQ(1, controller.count("confirmNameCycle"));
  EXPECT_EQ(0, controller.count("confirmRename"));
  EXPECT_EQ(8u, passes.lines().size());  // every item of the folder, twice
}

TEST_P(Renaming, ChainStartsAtItsFreeEnd) {
  for (const char* name : {"a", "b", "c"}) {
    writeFile(at(name), name);
    add(name);
  }
  preview();
  // c wants the unused name x, so it goes first, which frees c for b, and then b for a. Started
  // from the other end, a would meet b still in place.
  setNewNames({{"c", "x"}, {"b", "c"}, {"a", "b"}});
  controller.calls.clear();
  testing::LogLines moves("moveItemAtPath");
  rename();
  EXPECT_EQ((Tree{{"b", "a"}, {"c", "b"}, {"x", "c"}}), treeOf(root));
  EXPECT_EQ((std::vector<std::string>{"moveItemAtPath: " + at("c") + " to " + at("x"),
                                      "moveItemAtPath: " + at("b") + " to " + at("c"),
                                      "moveItemAtPath: " + at("a") + " to " + at("b")}),
            moves.lines());
  // One question per item; only the first of the chain shows its full path.
  ASSERT_EQ(3u, controller.dialogs.size());
  EXPECT_EQ(at("c"), controller.dialogs[0].second.at("fullPath").stringValue());
  // Uses operator[] because the key may be absent for the later items of a chain, where at() would
  // fail.
  EXPECT_TRUE(controller.dialogs[1].second["fullPath"].isNone());
  EXPECT_EQ("c", controller.dialogs[1].second.at("newName").stringValue());
  EXPECT_EQ(3u, renamedCount());
  std::vector<std::string> listed = SourceItemManager::pathArray();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ((std::vector<std::string>{at("b"), at("c"), at("x")}), listed);
}

// On a volume that ignores letter case, the item itself answers to the new name, so a rename that
// refuses to replace anything would fail. Going through an unrelated name avoids that.
TEST_P(Renaming, CaseOnlyChangePassesThroughTheDummyName) {
  writeFile(at("photo.JPG"), "P");
  add("photo.JPG");
  preview();
  setNewNames({{"photo.JPG", "photo.jpg"}});
  testing::LogLines moves("moveItemAtPath");
  rename();
  EXPECT_EQ((Tree{{"photo.jpg", "P"}}), treeOf(root));
  const std::string dummy = at(PerformRenameStage::kCaseChangeDummyName);
  EXPECT_EQ((std::vector<std::string>{"moveItemAtPath: " + at("photo.JPG") + " to " + dummy,
                                      "moveItemAtPath: " + dummy + " to " + at("photo.jpg")}),
            moves.lines());
  // Two moves on disk, but one renamed item.
  EXPECT_EQ(1u, renamedCount());
}

// Two names that differ in letter case alone can be two separate files here. The listed item has
// to end under its old name, and the other file must keep both its name and its contents.
TEST_P(Renaming, CaseOnlyChangeNeverMovesAnotherFile) {
  // On a case-sensitive folder the new name may belong to an item that is not in the list.
  writeFile(at("Photo.jpg"), "mine");
  writeFile(at("photo.jpg"), "other");
  add("Photo.jpg");
  preview();
  setNewNames({{"Photo.jpg", "photo.jpg"}});
  rename();
  EXPECT_EQ((Tree{{"Photo.jpg", "mine"}, {"photo.jpg", "other"}}), treeOf(root));
  EXPECT_EQ(std::vector<std::string>{std::string("Could not change a file name: ") + kNameTaken},
            problems());
  EXPECT_EQ(0u, renamedCount());
}

TEST_P(Renaming, AnItemStuckUnderTheDummyNameIsReportedThere) {
  writeFile(at("photo.JPG"), "P");
  add("photo.JPG");
  preview();
  setNewNames({{"photo.JPG", "photo.jpg"}});
  FaultyDisk disk;
  // Lets the move to the dummy name through, since its source is photo.JPG, and then fails every
  // rename or link that starts from the dummy name. The item can go neither on to photo.jpg nor
  // back to photo.JPG.
  disk.rule = [](const std::string& op, const std::string& from, const std::string&) {
    return op != "unlink" && from.ends_with(PerformRenameStage::kCaseChangeDummyName) ? EIO : 0;
  };
  renameOn(disk);
  EXPECT_EQ((Tree{{PerformRenameStage::kCaseChangeDummyName, "P"}}), treeOf(root));
  // No other method was tried on the name the item no longer has.
  EXPECT_EQ(1u, disk.operations().size());
  // The report has to give the name the item has now, because it is neither the old name nor the
  // one asked for.
  ASSERT_EQ(1u, problems().size());
  EXPECT_NE(std::string::npos,
            problems()[0].find(std::string("The file is now named \"") +
                               PerformRenameStage::kCaseChangeDummyName + "\" in its folder."));
}

TEST_P(Renaming, CaseOnlyChangeOnACaseInsensitiveVolume) {
  writeFile(at("photo.JPG"), "P");
  writeFile(at("a.txt"), "a");
  writeFile(at("b.txt"), "b");
  for (const char* name : {"photo.JPG", "a.txt", "b.txt"}) add(name);
  preview();
  // a.txt wants B.txt, which is b.txt's name on this volume: b.txt goes first.
  setNewNames({{"photo.JPG", "photo.jpg"}, {"a.txt", "B.txt"}, {"b.txt", "c.txt"}});
  // This disk finds photo.JPG when asked for photo.jpg and answers EEXIST to a direct no-replace
  // rename, so the detour through the dummy name is needed here. Likewise B.txt counts as taken
  // until b.txt has become c.txt.
  testing::CaseInsensitiveDisk disk;
  renameOn(disk);
  EXPECT_EQ((Tree{{"photo.jpg", "P"}, {"B.txt", "a"}, {"c.txt", "b"}}), treeOf(root));
  EXPECT_TRUE(problems().empty());
}

TEST_P(Renaming, SymbolicLinksAreRefused) {
  writeFile(at("target"), "T");
  // The link holds a relative target, which treeOf() shows as "-> target" without following it.
  ASSERT_EQ(0, ::symlink("target", at("link").c_str()));
  add("link");
  preview();
  setNewNames({{"link", "renamed"}});
  // No rule is set, so this disk passes calls on and records those that succeed.
  FaultyDisk disk;
  renameOn(disk);
  EXPECT_EQ((Tree{{"link", "-> target"}, {"target", "T"}}), treeOf(root));
  EXPECT_EQ(std::vector<std::string>{std::string("Could not change a file name: ") + kSymbolicLink},
            problems());
  EXPECT_TRUE(disk.operations().empty());  // no method was tried
}

// One link in the pair is enough to refuse the whole swap: the ordinary file a stays too, since
// its new name never becomes free. The pair gives one report, not two.
TEST_P(Renaming, SymbolicLinkIsNeverSwapped) {
  writeFile(at("a"), "A");
  ASSERT_EQ(0, ::symlink("a", at("b").c_str()));
  add("a");
  add("b");
  preview();
  setNewNames({{"a", "b"}, {"b", "a"}});
  FaultyDisk disk;
  renameOn(disk);
  EXPECT_EQ((Tree{{"a", "A"}, {"b", "-> a"}}), treeOf(root));
  EXPECT_TRUE(disk.operations().empty());
  EXPECT_EQ(1u, problems().size());
}

// Three files lie below the same library folder, yet the warning is shown once for the whole run.
TEST_P(Renaming, LibraryWarningOncePerRun) {
  controller.settings->setShouldProcessSubfolders(1);
  for (const char* name : {"1.mp3", "2.mp3", "3.mp3"}) {
    writeFile(at(std::string("iTunes/Music/") + name), name);
  }
  add("iTunes");
  preview();
  setNewNames({{"iTunes/Music/1.mp3", "one.mp3"},
               {"iTunes/Music/2.mp3", "two.mp3"},
               {"iTunes/Music/3.mp3", "three.mp3"}});
  // Turns the confirmation questions off; the library warning is expected all the same.
  noQuestions();
  rename();
  EXPECT_EQ(1, controller.count("showITunesWarning"));
  EXPECT_EQ(0, controller.count("showIPhotoWarning"));
  EXPECT_EQ(3u, renamedCount());
}

TEST_P(Renaming, AbortInTheLibraryWarningRenamesNothing) {
  controller.settings->setShouldProcessSubfolders(1);
  for (const char* name : {"1.jpg", "2.jpg"})
    writeFile(at(std::string("iPhoto Library/") + name), name);
  add("iPhoto Library");
  preview();
  setNewNames({{"iPhoto Library/1.jpg", "one.jpg"}, {"iPhoto Library/2.jpg", "two.jpg"}});
  // The answer 0 ends the run at the warning, which comes before the first rename, so even the
  // first file keeps its name.
  controller.answers["showIPhotoWarning"] = {0};
  rename();
  EXPECT_EQ(1, controller.count("showIPhotoWarning"));
  EXPECT_EQ((Tree{{"iPhoto Library", "<folder>"},
                  {"iPhoto Library/1.jpg", "1.jpg"},
                  {"iPhoto Library/2.jpg", "2.jpg"}}),
            treeOf(root));
  EXPECT_EQ(0u, renamedCount());
}

// Three of the four renames fail. The first failure opens the dialog, and its answer covers the
// rest, so the other two are stored as error records without a dialog. The run still goes on to d.
TEST_P(Renaming, AnswerAllInTheProblemDialogRecordsLaterFailures) {
  for (const char* name : {"a", "b", "c", "d"}) {
    writeFile(at(name), name);
    add(name);
  }
  preview();
  // Other programs took three of the new names after the preview.
  for (const char* name : {"a2", "b2", "c2"}) writeFile(at(name), "other");
  setNewNames({{"a", "a2"}, {"b", "b2"}, {"c", "c2"}, {"d", "d2"}});
  controller.answers["reportProblem"] = {55};
  // Problem reports are not affected by this setting: one is still expected below.
  noQuestions();
  rename();
  EXPECT_EQ(1, controller.count("reportProblem"));
  const std::string failure = std::string("Could not change a file name: ") + kNameTaken;
  // Two entries and not three, because the failure shown in the dialog is not recorded as well.
  EXPECT_EQ((std::vector<std::string>{failure, failure}), recordedErrors());
  EXPECT_EQ((Tree{{"a", "a"},
                  {"a2", "other"},
                  {"b", "b"},
                  {"b2", "other"},
                  {"c", "c"},
                  {"c2", "other"},
                  {"d2", "d"}}),
            treeOf(root));
  EXPECT_EQ(1u, renamedCount());
}

TEST_P(Renaming, StopInTheProblemDialogEndsTheRun) {
  for (const char* name : {"a", "b"}) {
    writeFile(at(name), name);
    add(name);
  }
  preview();
  writeFile(at("a2"), "other");
  setNewNames({{"a", "a2"}, {"b", "b2"}});
  // a fails first and the answer 0 ends the run there, so b keeps its name although b2 is free.
  controller.answers["reportProblem"] = {0};
  noQuestions();
  rename();
  EXPECT_EQ((Tree{{"a", "a"}, {"a2", "other"}, {"b", "b"}}), treeOf(root));
}

TEST_P(Renaming, AnswerAllInTheRenameQuestionAsksNoMore) {
  for (const char* name : {"a", "b", "c"}) {
    writeFile(at(name), name);
    add(name);
  }
  preview();
  setNewNames({{"a", "a2"}, {"b", "b2"}, {"c", "c2"}});
  // The answer to the first question holds for the whole run: one question, three renamed files.
  controller.answers["confirmRename"] = {55};
  rename();
  EXPECT_EQ(1, controller.count("confirmRename"));
  EXPECT_EQ(3u, renamedCount());
}

TEST_P(Renaming, StopInTheRenameQuestionRenamesNothingMore) {
  for (const char* name : {"a", "b"}) {
    writeFile(at(name), name);
    add(name);
  }
  preview();
  setNewNames({{"a", "a2"}, {"b", "b2"}});
  // The answers are used up in order: 1 lets a become a2, and 0 stops the run at b. What was
  // renamed before the stop stays renamed.
  controller.answers["confirmRename"] = {1, 0};
  rename();
  EXPECT_EQ((Tree{{"a2", "a"}, {"b", "b"}}), treeOf(root));
  EXPECT_EQ(1u, renamedCount());
}

// The confirmation questions are left switched on here, so it is the silent droplet alone that
// keeps the run from asking.
TEST_P(Renaming, SilentDropletAsksNothing) {
  controller.silentDroplet = true;
  writeFile(at("a"), "a");
  add("a");
  preview();
  setNewNames({{"a", "b"}});
  rename();
  EXPECT_EQ(0, controller.count("confirmRename"));
  EXPECT_EQ((Tree{{"b", "a"}}), treeOf(root));
}

// The first run changes the mode from 2 to 0 and notes this in the user defaults. The second run
// finds the note and respects the mode chosen again.
TEST_P(Renaming, LeopardModeGivesWayToLionModeOnce) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  writeFile(at("a"), "a");
  add("a");
  controller.settings->setValue(platform::PlistValue(2), "renameMode");
  preview();
  setNewNames({{"a", "b"}});
  rename();
  EXPECT_EQ(0, controller.settings->getRenameMode());
  EXPECT_TRUE(defaults.boolForKey("alreadySwitchedToLionModeOnce"));
  EXPECT_EQ((Tree{{"b", "a"}}), treeOf(root));

  // Chosen again, Leopard mode stays, and renames (a link, then the old name removed).
  controller.clearList();
  // The note from the first run is still in the defaults, so this choice is kept. The file on disk
  // is called b by now, which is why b is added next.
  controller.settings->setValue(platform::PlistValue(2), "renameMode");
  add("b");
  preview();
  setNewNames({{"b", "c"}});
  FaultyDisk disk;
  renameOn(disk);
  EXPECT_EQ(2, controller.settings->getRenameMode());
  EXPECT_EQ((Tree{{"c", "a"}}), treeOf(root));
  // link() fails when the new name exists, so this way cannot replace another file. The old name
  // is removed after the link has been made.
  EXPECT_EQ((std::vector<std::string>{"link b -> c", "unlink b"}), disk.operations());
}

TEST_P(Renaming, ReadOnlyFolderFailsEveryItemAndChangesNothing) {
  controller.settings->setShouldProcessSubfolders(1);
  for (const char* name : {"a", "b", "c"}) writeFile(at(std::string("ro/") + name), name);
  add("ro");
  preview();
  // a is a plain rename, while b and c want each other's names and so form a swap, which fails as
  // one unit.
  setNewNames({{"ro/a", "a2"}, {"ro/b", "c"}, {"ro/c", "b"}});
  noQuestions();
  const Tree before = treeOf(root);
  {
    // The guard lives in a block of its own, so the folder accepts changes again before the checks
    // begin.
    testing::UnchangeableFolder guard(at("ro"));
    // A skip leaves the test at once; a guard that failed to lock the folder has nothing to undo
    // in its destructor.
    if (!guard.ok) GTEST_SKIP() << "cannot make a folder unchangeable here";
    rename();
  }
  EXPECT_EQ(before, treeOf(root));
  const std::vector<std::string> reported = problems();
  ASSERT_EQ(2u, reported.size());  // the single rename and the swap
  // The second report belongs to the plain rename of ro/a; a failed swap is reported under a title
  // of its own that names both files.
  EXPECT_EQ(
      "Could not change a file name: You may not have sufficient access privileges to rename the "
      "file, the file may be on a read-only medium, an incompatible external drive or unsupported "
      "remote file system or it may be locked.",
      reported[1]);
  EXPECT_EQ(0u, renamedCount());
}

// Each failing item has a different cause: a file removed after the preview, a new name taken
// after the preview, and a name of 300 characters where Linux file systems commonly allow 255
// bytes. The fourth item shows that the run continues past all three.
TEST_P(Renaming, ItemsChangedByOthersFailWithTheirReason) {
  for (const char* name : {"gone", "taken", "long", "fine"}) {
    writeFile(at(name), name);
    add(name);
  }
  preview();
  std::filesystem::remove(at("gone"));
  writeFile(at("taken2"), "other");
  setNewNames(
      {{"gone", "gone2"}, {"taken", "taken2"}, {"long", std::string(300, 'x')}, {"fine", "fine2"}});
  // Makes the controller answer each problem dialog so that the run goes on.
  controller.defaultAnswer = 1;
  noQuestions();
  rename();
  EXPECT_EQ((Tree{{"fine2", "fine"}, {"long", "long"}, {"taken", "taken"}, {"taken2", "other"}}),
            treeOf(root));
  std::vector<std::string> reported = problems();
  // Sorted because the test fixes which reasons are given, not the order in which the items are
  // tried.
  std::sort(reported.begin(), reported.end());
  EXPECT_EQ((std::vector<std::string>{
                std::string("Could not change a file name: ") + kNameTaken,
                "Could not change a file name: The file is no longer there under this name; "
                "another program may have renamed, moved or deleted it.",
                "Could not change a file name: The new name is too long for this file system."}),
            reported);
  EXPECT_EQ(1u, renamedCount());
}

TEST_P(Renaming, FullDiskFailsThatItemOnly) {
  for (const char* name : {"a", "b"}) {
    writeFile(at(name), name);
    add(name);
  }
  preview();
  setNewNames({{"a", "a2"}, {"b", "b2"}});
  noQuestions();
  FaultyDisk disk;
  // Matches on the source alone, so every method tried for a fails with ENOSPC, while b is
  // untouched by the rule.
  disk.rule = [](const std::string&, const std::string& from, const std::string&) {
    return from.ends_with("/a") ? ENOSPC : 0;
  };
  renameOn(disk);
  EXPECT_EQ((Tree{{"a", "a"}, {"b2", "b"}}), treeOf(root));
  EXPECT_EQ((std::vector<std::string>{
                "Could not change a file name: There is not enough free space on the disk."}),
            problems());
}

TEST_P(Renaming, NamesThatCannotExistAreRefused) {
  for (const char* name : {"a", "b", "c"}) {
    writeFile(at(name), name);
    add(name);
  }
  preview();
  // An empty name would leave nothing but the folder's own path, and ".." means the parent folder;
  // both are refused. "c/d" is allowed and must not be taken as a path into a folder c.
  setNewNames({{"a", ""}, {"b", ".."}, {"c", "c/d"}});
  noQuestions();
  rename();
  // A "/" of a new name reaches the disk as ":".
  EXPECT_EQ((Tree{{"a", "a"}, {"b", "b"}, {"c:d", "c"}}), treeOf(root));
  EXPECT_EQ(2u, problems().size());
}

// When the disk cannot rename without replacing, a file gets its new name through a hard link,
// which fails if the name exists. Folders cannot be hard-linked on Linux, so sub goes through a
// plain rename.
TEST_P(Renaming, WithoutNoReplaceFilesAreLinkedAndNothingIsReplaced) {
  controller.settings->setShouldProcessSubfolders(1);
  writeFile(at("top/a"), "a");
  writeFile(at("top/b"), "b");
  writeFile(at("top/sub/x"), "x");
  add("top");
  preview();
  // Created after the preview, so the records know nothing of it and the clash first shows on
  // disk.
  writeFile(at("top/taken"), "other");
  setNewNames({{"top/a", "a2"}, {"top/b", "taken"}, {"top/sub", "sub2"}});
  noQuestions();
  FaultyDisk disk;
  disk.noReplaceSupported = false;
  renameOn(disk);
  EXPECT_EQ((Tree{{"top", "<folder>"},
                  {"top/a2", "a"},
                  {"top/b", "b"},
                  {"top/sub2", "<folder>"},
                  {"top/sub2/x", "x"},
                  {"top/taken", "other"}}),
            treeOf(root));
  const std::vector<std::string> done = disk.operations();
  // Looks for the entries without fixing their position, since the items do not depend on each
  // other.
  EXPECT_NE(done.end(), std::find(done.begin(), done.end(), "link a -> a2"));
  EXPECT_NE(done.end(), std::find(done.begin(), done.end(), "plainRename sub -> sub2"));
  EXPECT_EQ(std::vector<std::string>{std::string("Could not change a file name: ") + kNameTaken},
            problems());
}

TEST_P(Renaming, FailedLastStepOfASwapPutsBothBack) {
  writeFile(at("a"), "A");
  writeFile(at("b"), "B");
  add("a");
  add("b");
  preview();
  setNewNames({{"a", "b"}, {"b", "a"}});
  noQuestions();
  FaultyDisk disk;
  disk.exchangeSupported = false;
  // Fails just the third step, from the temporary name to b, by whatever method it is tried. The
  // way back, a to b and then the temporary name to a, does not match the rule and succeeds.
  disk.rule = [](const std::string& op, const std::string& from, const std::string& to) {
    return op != "unlink" && from.ends_with("swapped file") && to.ends_with("/b") ? EACCES : 0;
  };
  renameOn(disk);
  EXPECT_EQ((Tree{{"a", "A"}, {"b", "B"}}), treeOf(root));
  ASSERT_EQ(1u, problems().size());
  // A position of 0 means the report begins with this text; the reason that follows it is left
  // open.
  EXPECT_EQ(0u,
            problems()[0].find("Could not swap file names 'a' and 'b'. Neither file was renamed."));
  EXPECT_EQ(0u, renamedCount());
}

// Here the way back is blocked as well. a has moved to the temporary name and b to a, but nothing
// can become b any more. The contents of b therefore stay under a, which in turn keeps the other
// file under the temporary name.
TEST_P(Renaming, ASwapThatCannotBeUndoneSaysWhereTheFileIs) {
  writeFile(at("a"), "A");
  writeFile(at("b"), "B");
  add("a");
  add("b");
  preview();
  setNewNames({{"a", "b"}, {"b", "a"}});
  noQuestions();
  FaultyDisk disk;
  disk.exchangeSupported = false;
  // The last step fails, and so does every attempt to give b its name back.
  disk.rule = [](const std::string& op, const std::string&, const std::string& to) {
    return op != "unlink" && to.ends_with("/b") ? EACCES : 0;
  };
  renameOn(disk);
  // Both contents are still there, although one has a name nobody asked for; the report below has
  // to say which.
  EXPECT_EQ((Tree{{"a", "B"}, {"temporary file name for swapped file", "A"}}), treeOf(root));
  ASSERT_EQ(1u, problems().size());
  EXPECT_EQ(0u, problems()[0].find("Could not swap file names 'a' and 'b'.: "));
  EXPECT_NE(std::string::npos,
            problems()[0].find("is now named \"temporary file name for swapped file\""));
}

TEST_P(Renaming, FailedSecondPassOfARingPutsTheRingBack) {
  for (const char* name : {"a", "b", "c", "d"}) {
    writeFile(at(name), name);
    add(name);
  }
  preview();
  setNewNames({{"a", "b"}, {"b", "c"}, {"c", "a"}});
  noQuestions();
  FaultyDisk disk;
  // Refuses a single step of the second pass, _temp_a to b. A move from _temp_a back to a is not
  // matched, so the ring can be restored.
  disk.rule = [](const std::string& op, const std::string& from, const std::string& to) {
    return op != "unlink" && from.ends_with("_temp_a") && to.ends_with("/b") ? EACCES : 0;
  };
  renameOn(disk);
  // a could not take b's name; the ring cannot close, so every member has its own name
  // back, and none is left under a temporary name.
  EXPECT_EQ((Tree{{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}}), treeOf(root));
  const std::vector<std::string> reported = problems();
  ASSERT_EQ(3u, reported.size());
  EXPECT_EQ(
      "Could not undo a temporary rename while resolving a dependency chain.: You may not have "
      "sufficient access privileges to rename the file, the file may be on a read-only medium, "
      "an incompatible external drive or unsupported remote file system or it may be locked. The "
      "file kept its old name.",
      reported[2]);
  // The members of the ring end where they started and do not count.
  EXPECT_EQ(1u, renamedCount());  // d, back under its own name
}

TEST_P(Renaming, TemporaryNameTakenByAnotherFileIsNeverReplaced) {
  for (const char* name : {"a", "b", "c"}) {
    writeFile(at(name), name);
    add(name);
  }
  preview();
  // Takes the temporary name a needs in the first pass. It is written after the preview, so it is
  // not in the list and must be left as it is.
  writeFile(at("_temp_a"), "not in the list");
  setNewNames({{"a", "b"}, {"b", "c"}, {"c", "a"}});
  noQuestions();
  rename();
  // a could not move out of the way, so the ring cannot close: everything keeps its name.
  EXPECT_EQ((Tree{{"_temp_a", "not in the list"}, {"a", "a"}, {"b", "b"}, {"c", "c"}}),
            treeOf(root));
  const std::vector<std::string> reported = problems();
  ASSERT_EQ(3u, reported.size());
  // The first report comes from the first pass, in which a is refused its temporary name; its
  // title differs from that of a failure in the second pass.
  EXPECT_EQ(std::string("Could not perform a temporary rename while resolving a dependency "
                        "chain.: ") +
                kNameTaken,
            reported[0]);
}

// The passes for a ring also move the bystanders in its folder, as d shows in the tests above. x
// and y have had their swap by then, and moving them by their recorded names once more would spoil
// it. The contents prove that each is moved to the right place.
TEST_P(Renaming, RingAfterASwapLeavesTheSwapAlone) {
  for (const char* name : {"a", "b", "c", "x", "y"}) {
    writeFile(at(name), name);
    add(name);
  }
  preview();
  setNewNames({{"a", "b"}, {"b", "c"}, {"c", "a"}, {"x", "y"}, {"y", "x"}});
  noQuestions();
  rename();
  EXPECT_EQ((Tree{{"a", "c"}, {"b", "a"}, {"c", "b"}, {"x", "y"}, {"y", "x"}}), treeOf(root));
  EXPECT_TRUE(problems().empty());
}

TEST_P(Renaming, SwapFinishesWithTheLetterCaseAsked) {
  writeFile(at("a"), "A");
  writeFile(at("b"), "B");
  add("a");
  add("b");
  preview();
  // The names match those of the other file apart from letter case, so the pair is swapped, but
  // the result must be A and B and not the old spellings a and b.
  setNewNames({{"a", "B"}, {"b", "A"}});
  noQuestions();
  rename();
  // The file that was a contains "A" and is now called B, and the other way round.
  EXPECT_EQ((Tree{{"A", "B"}, {"B", "A"}}), treeOf(root));
  EXPECT_EQ(2u, renamedCount());
  std::vector<std::string> listed = SourceItemManager::pathArray();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ((std::vector<std::string>{at("A"), at("B")}), listed);
}

TEST_P(Renaming, AnExceptionAfterTheFirstRenameEndsTheRunWithAReport) {
  for (const char* name : {"a", "b", "c"}) {
    writeFile(at(name), name);
    add(name);
  }
  preview();
  setNewNames({{"a", "a2"}, {"b", "b2"}, {"c", "c2"}});
  noQuestions();
  FaultyDisk disk;
  // Throws as soon as b is about to be moved. By then a has become a2, and c has not been tried.
  disk.rule = [](const std::string&, const std::string& from, const std::string&) -> int {
    if (from.ends_with("/b")) throw std::runtime_error("the disk went away");
    return 0;
  };
  renameOn(disk);
  // No second run from the start: the store stayed where it was, and a is renamed once.
  EXPECT_EQ((Tree{{"a2", "a"}, {"b", "b"}, {"c", "c"}}), treeOf(root));
  // A run that fails with an exception must not be blamed on the store once a file has been
  // renamed: starting again would work from names that are out of date.
  EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("hasFailedOnSQLiteStoreBefore"));
  ASSERT_EQ(1u, problems().size());
  EXPECT_EQ(0u, problems()[0].find("The renaming run was stopped by an internal error."));
  // The list is read again from the disk.
  EXPECT_EQ(0u, main().countForFetchRequest(store::FetchRequest(store::Entity::File)));
  std::vector<std::string> listed = SourceItemManager::pathArray();
  std::sort(listed.begin(), listed.end());
  // The new name a2 is listed, so the rename done before the exception is not forgotten.
  EXPECT_EQ((std::vector<std::string>{at("a2"), at("b"), at("c")}), listed);
  // The count survives although the file records have been cleared, as the fetch above shows.
  EXPECT_EQ(1u, renamedCount());
}

TEST_P(Renaming, FileCommentsTravelWithTheFile) {
  writeFile(at("a"), "a");
  const std::string comment = "keep me";
  // The comment is written before the file is added. A file system without user attributes makes
  // this call fail, and then there is nothing to test.
  if (::setxattr(at("a").c_str(), "user.xdg.comment", comment.data(), comment.size(), 0) != 0) {
    GTEST_SKIP() << "no user extended attributes on this file system";
  }
  add("a");
  preview();
  setNewNames({{"a", "b"}});
  rename();
  // Extended attributes belong to the file and not to its name, so a real rename keeps them where
  // copying the contents alone would lose them.
  EXPECT_EQ(comment, FileManager::sharedInstance().finderCommentForFileURL(at("b")));
}

// Applies to the Renaming tests; the test below needs neither engine nor store and runs once.
INSTANTIATE_TEST_SUITE_P(BothStores, Renaming, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "File" : "Memory"; });

TEST(FileComments, ReadAndWrittenAsTheXdgAttribute) {
  const std::string folder = testing::makeTemporaryFolder("comments");
  writeFile(folder + "/f", "");
  FileManager& files = FileManager::sharedInstance();
  // A file without a comment and a path without a file both give an empty optional, so callers
  // cannot tell the two apart by the result.
  EXPECT_EQ(std::nullopt, files.finderCommentForFileURL(folder + "/f"));
  EXPECT_EQ(std::nullopt, files.finderCommentForFileURL(folder + "/missing"));
  const std::string longComment(1000, 'c');  // more than the first read's buffer
  if (!files.changeFinderComment(longComment, folder + "/f")) {
    GTEST_SKIP() << "no user extended attributes on this file system";
  }
  EXPECT_EQ(longComment, files.finderCommentForFileURL(folder + "/f"));
  char raw[2000];
  // Reads the attribute directly, past FileManager: exactly 1000 bytes means that the comment is
  // stored whole and without a terminating zero.
  EXPECT_EQ(1000, ::getxattr((folder + "/f").c_str(), "user.xdg.comment", raw, sizeof raw));
  // The write above has shown that the file system accepts comments, so this failure comes from
  // the missing file.
  EXPECT_FALSE(files.changeFinderComment("x", folder + "/missing"));
}

}  // namespace
}  // namespace velmora
