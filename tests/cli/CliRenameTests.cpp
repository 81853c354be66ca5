/*
 * Runs the velmora-cli program through the shell in temporary folders and checks what its rename
 * and export commands leave on disk. Each file is created with its own name as content, so a map
 * from name to content taken afterwards shows which file went where and whether one was
 * overwritten. Saved settings are removed before each test, because the expected names rest on the
 * defaults.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>

#include "support/TestEnvironment.h"

namespace velmora {
namespace {

using velmora::testing::makeTemporaryFolder;
using velmora::testing::readFile;
using velmora::testing::writeFile;

// The arguments reach the shell as they are, so a pattern such as *.txt expands inside the folder;
// callers must quote values with spaces themselves. The result is the exit status, or -1 if the
// shell did not exit normally.
int runIn(const std::string& folder, const std::string& arguments, std::string* err = nullptr) {
  // The captured output lies in a folder of its own, so it neither matches a pattern nor turns up
  // in contents().
  const std::string scratch = makeTemporaryFolder("cli-rename-run");
  // Standard input is empty, so a question from the program meets the end of input instead of
  // blocking the test.
  const std::string command = "cd '" + folder + "' && '" + VELMORA_CLI_PATH + "' " + arguments +
                              " </dev/null >'" + scratch + "/out' 2>'" + scratch + "/err'";
  const int raw = std::system(command.c_str());
  if (err != nullptr) *err = readFile(scratch + "/err");
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// File name to content, for the whole folder.
std::map<std::string, std::string> contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] = readFile(entry.path().string());
  }
  return files;
}

class CliRenameTest : public ::testing::Test {
 protected:
  CliRenameTest() {
    std::filesystem::remove_all(velmora::testing::testHome() + "/.config");
    folder = makeTemporaryFolder("cli-rename");
  }
  void touch(const std::string& name) { writeFile(folder + "/" + name, name); }
  std::string folder;
};

// Three pairs in one step: a to b, b to c, c to a. A letter is replaced once and not passed on to
// the next pair, so "a.txt" ends as "b.txt" and not as "c.txt".
const char* kSwapLetters =
    "--step 'Replace characters' --set replaceCharacters0=a --set with0=b "
    "--set replaceCharacters1=b --set with1=c --set replaceCharacters2=c --set with2=a";

TEST_F(CliRenameTest, SwapsAndRingsEndWithEveryFileUnderItsNewName) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) touch(name);
  std::string err;
  EXPECT_EQ(0, runIn(folder, std::string("rename --yes ") + kSwapLetters + " *.txt", &err)) << err;
  // a→b, b→c, c→a is a ring; d is left alone. Every file is there once, with its content.
  EXPECT_EQ((std::map<std::string, std::string>{{"b.txt", "a.txt"},
                                                {"c.txt", "b.txt"},
                                                {"a.txt", "c.txt"},
                                                {"d.txt", "d.txt"}}),
            contents(folder));
  EXPECT_NE(std::string::npos, err.find("file names were changed.")) << err;
}

TEST_F(CliRenameTest, ClashesGetDistinguishersAndNothingIsOverwritten) {
  for (const char* name : {"a1", "a2", "b1", "b2", "aa"}) touch(name);
  std::string err;
  // Takes the digits 1 and 2 out of the names. b1 and b2 would both become "b", so the
  // distinguishers a and b make them "ba" and "bb".
  const std::string step =
      "rename --yes --step 'Remove characters' --set replaceCharacters0=12 "
      "--set fragmentSelection=0 ";
  EXPECT_EQ(0, runIn(folder, step + "b1 b2", &err)) << err;
  EXPECT_EQ("b1", readFile(folder + "/ba"));
  EXPECT_EQ("b2", readFile(folder + "/bb"));
  // "aa" is on disk but not in the list, so a1 is meant to become "aa": it fails with its
  // reason, the other item is still renamed, and "aa" keeps its content.
  EXPECT_EQ(1, runIn(folder, step + "a1 a2", &err));
  EXPECT_NE(std::string::npos, err.find("already exists")) << err;
  EXPECT_EQ((std::map<std::string, std::string>{
                {"a1", "a1"}, {"aa", "aa"}, {"ab", "a2"}, {"ba", "b1"}, {"bb", "b2"}}),
            contents(folder));
}

TEST_F(CliRenameTest, FileListsComeInThreeFormats) {
  touch("x_1.txt");
  touch("y.txt");
  const std::string step =
      "--step 'Replace characters' --set replaceCharacters0=_ --set with0=- x_1.txt y.txt";
  // The index is the number given to --list-format: 0 writes old and new name with a tab between,
  // 1 the new name alone, 2 the same as 0 with the full path in front.
  const std::string expected[] = {
      "x_1.txt\tx-1.txt\ny.txt\ty.txt\n",
      "x-1.txt\ny.txt\n",
      folder + "/x_1.txt\tx-1.txt\n" + folder + "/y.txt\ty.txt\n",
  };
  for (int format = 0; format < 3; ++format) {
    SCOPED_TRACE(format);
    // A fresh folder for each list keeps it out of the working folder, whose contents are compared
    // at the end.
    const std::string list = makeTemporaryFolder("lists") + "/list.txt";
    std::string err;
    EXPECT_EQ(0, runIn(folder, "export '" + list + "' --list-format " + std::to_string(format) +
                                   " " + step,
                       &err))
        << err;
    EXPECT_EQ(expected[format], readFile(list));
  }
  const std::string list = makeTemporaryFolder("lists") + "/affected.txt";
  EXPECT_EQ(0, runIn(folder, "export '" + list + "' --affected-only " + step));
  // y.txt keeps its name and is left out. Without --list-format the layout is that of format 0.
  EXPECT_EQ("x_1.txt\tx-1.txt\n", readFile(list));
  // A list that cannot be written is a failure.
  EXPECT_EQ(1, runIn(folder, "export /nonexistent-folder/list.txt " + step));
  // Exporting writes the list and nothing else: after all the runs above both files still have
  // their names and contents.
  EXPECT_EQ((std::map<std::string, std::string>{{"x_1.txt", "x_1.txt"}, {"y.txt", "y.txt"}}),
            contents(folder));
}

}  // namespace
}  // namespace velmora
