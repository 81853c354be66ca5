/*
 * Checks the text file written when a list of old and new names is saved. The fixture's tests add
 * items, run a preview so that there are names to list, and then call save(), which runs the file
 * list pipeline, waits for the engine and returns what the file holds. They also look at the calls
 * the controller recorded, to see whether success or a problem was reported. These tests run with
 * both store settings, while the last test checks the layout of single lines without an engine.
 */
#include <gtest/gtest.h>

#include "engine/RenameTestSupport.h"
#include "engine/SaveAsFileListStage.h"

namespace velmora {
namespace {

using testing::readFile;
using testing::writeFile;

class FileList : public testing::RenameTest {
 protected:
  // The list gets a temporary folder of its own, so it does not turn up among the items when a
  // test looks at the tree under root.
  FileList() { listPath = testing::makeTemporaryFolder("lists") + "/list.txt"; }

  std::string save(int format, bool onlyAffected) {
    // Emptied so that later counts cover this run alone. ThreeFormats saves with format 0 twice on
    // one controller and expects one dialog each time.
    controller.calls.clear();
    RenameEngine::sharedInstance().processFileListPipeline(controller.progress, format,
                                                           onlyAffected, listPath);
    // The pipeline goes on after the call above returns, so the file is read once the engine has
    // finished. EXPECT is used because a fatal ASSERT does not compile in a function that returns
    // a value.
    EXPECT_TRUE(waitForEngine());
    return readFile(listPath);
  }

  // a.txt -> b.txt and an unchanged c.txt.
  void twoItems() {
    writeFile(at("a.txt"), "");
    writeFile(at("c.txt"), "");
    add("a.txt");
    add("c.txt");
    preview();
    // Set after the preview, which computes names itself. c.txt is not mentioned and keeps its
    // name, so the cases for affected items leave it out.
    setNewNames({{"a.txt", "b.txt"}});
  }

  std::string listPath;
};

TEST_P(FileList, ThreeFormats) {
  twoItems();
  // Format 0 writes old name, tab and new name, format 1 the new name alone, and format 2 the full
  // path, tab and new name.
  struct Case {
    int format;
    bool onlyAffected;
    std::string expected;
  };
  const Case kCases[] = {
      {0, false, "a.txt\tb.txt\nc.txt\tc.txt\n"},
      {1, false, "b.txt\nc.txt\n"},
      {2, false, at("a.txt") + "\tb.txt\n" + at("c.txt") + "\tc.txt\n"},
      {0, true, "a.txt\tb.txt\n"},
      {1, true, "b.txt\n"},
      {2, true, at("a.txt") + "\tb.txt\n"},
      {7, false, ""},  // no such format: an empty file
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.format) + (c.onlyAffected ? " affected only" : ""));
    EXPECT_EQ(c.expected, save(c.format, c.onlyAffected));
    EXPECT_EQ(1,
              controller.count("showFileListSavingCompletionDialog " + std::to_string(c.format)));
  }
  // Saving a list renames nothing.
  EXPECT_EQ((std::map<std::string, std::string>{{"a.txt", ""}, {"c.txt", ""}}),
            testing::treeOf(root));
}

TEST_P(FileList, NamesAsTheyAreInNameOrder) {
  const std::string decomposed = "e\xcc\x81t\xc3\xa9.txt";  // "été" with a combining accent
  const std::string latin1 = "caf\xe9.txt";                 // not UTF-8
  // The names are added out of order, so a list that merely kept the order of adding would fail.
  for (const std::string& name : {std::string("banana.txt"), std::string("Zed.txt"),
                                  std::string("a\tb"), decomposed, latin1}) {
    writeFile(at(name), "");
    add(name);
  }
  preview();
  // Upper case before lower case, as code units compare; "\t" is kept; composed form.
  EXPECT_EQ("Zed.txt\na\tb\nbanana.txt\ncaf\xe9.txt\n\xc3\xa9t\xc3\xa9.txt\n", save(1, false));
}

TEST_P(FileList, OnlyItemsOfTheKindsProcessed) {
  controller.settings->setShouldProcessSubfolders(1);
  writeFile(at("dir/inside.txt"), "");
  add("dir");
  preview();
  // dir is the item that was added; inside.txt is there because subfolders are processed.
  EXPECT_EQ("dir\ninside.txt\n", save(1, false));
  // No new preview follows the change. The choice of items is made while saving, from records
  // already in the database.
  controller.settings->setShouldProcessFolders(0);
  EXPECT_EQ("inside.txt\n", save(1, false));
  // Without subfolders only the added items count, never their contents.
  controller.settings->setShouldProcessFolders(1);
  controller.settings->setShouldProcessSubfolders(0);
  EXPECT_EQ("dir\n", save(1, false));
  controller.settings->setShouldProcessFolders(0);
  // Nothing qualifies now: dir is a folder, and inside.txt was not added itself, so the list has
  // no lines.
  EXPECT_EQ("", save(1, false));
}

TEST_P(FileList, AnEarlierFileIsReplacedWhole) {
  twoItems();
  writeFile(listPath, "an older, longer list that must not shine through\n");
  EXPECT_EQ("b.txt\nc.txt\n", save(1, false));
  // Only the list is left in its folder: no temporary file stays behind.
  EXPECT_EQ(1u, testing::treeOf(std::filesystem::path(listPath).parent_path().string()).size());
}

TEST_P(FileList, AFailedWriteIsReportedAndKeepsTheEarlierFile) {
  twoItems();
  writeFile(listPath, "earlier\n");
  {
    // The folder is locked, not the file, so no replacement can be put in place. The guard lasts
    // just for the save, and the checks follow once it is gone.
    testing::UnchangeableFolder guard(std::filesystem::path(listPath).parent_path().string());
    if (!guard.ok) GTEST_SKIP() << "cannot make a folder unchangeable here";
    save(0, false);
  }
  EXPECT_EQ("earlier\n", readFile(listPath));
  EXPECT_EQ(1, controller.count("reportProblem"));
  EXPECT_EQ("The file list could not be saved.",
            controller.dialogs.back().second.at("title").stringValue());
  EXPECT_EQ(0, controller.count("showFileListSavingCompletionDialog 0"));
  // The progress window has to close after a failure too, or it would stay open over the problem
  // report.
  EXPECT_EQ(1, controller.count("stopProgressWindow"));
}

TEST_P(FileList, APathInAMissingFolderIsReported) {
  twoItems();
  // root exists but the folder below it does not, and saving is expected to report that, not to
  // create the folder.
  listPath = root + "/no such folder/list.txt";
  save(0, false);
  EXPECT_EQ(1, controller.count("reportProblem"));
  EXPECT_EQ(0, controller.count("showFileListSavingCompletionDialog 0"));
}

// The parameter is the value of the "store" preference. The lambda turns it into a readable test
// name, such as BothStores/FileList.ThreeFormats/Memory.
INSTANTIATE_TEST_SUITE_P(BothStores, FileList, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "File" : "Memory"; });

TEST(FileListLines, FieldsAreWrittenAsGiven) {
  EXPECT_EQ("a\tb\n", SaveAsFileListStage::lineForItem(0, "a", "b", "/x/a"));
  EXPECT_EQ("b\n", SaveAsFileListStage::lineForItem(1, "a", "b", "/x/a"));
  EXPECT_EQ("/x/a\tb\n", SaveAsFileListStage::lineForItem(2, "a", "b", "/x/a"));
  // An unknown format gives no text at all, not even a line break, which is why format 7 above
  // leaves an empty file.
  EXPECT_EQ("", SaveAsFileListStage::lineForItem(-1, "a", "b", "/x/a"));
}

}  // namespace
}  // namespace velmora
