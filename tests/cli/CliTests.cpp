/*
 * Runs velmora-cli as a separate process and checks its exit status, standard output and standard
 * error for previews, wrong options, path lists, the action catalogue and a refused rename.
 * runCli() quotes each argument, so the program receives it exactly as the test wrote it, and
 * with() joins argument lists in order. The tests hold the program to a split of its output: item
 * lines go to standard output, statistics and complaints to standard error. Status 1 means that a
 * path was refused while the rest went on, status 2 that the request could not be carried out.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "support/TestEnvironment.h"

namespace velmora {
namespace {

using velmora::testing::makeTemporaryFolder;
using velmora::testing::readFile;
using velmora::testing::writeFile;

// The outcome of one run; status stays -1 if the shell did not exit normally.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Between single quotes the shell takes each character as it is, except the quote itself. That one
// is written by closing the quotes, adding an escaped quote and opening them again: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& argument) {
  std::string text = "'";
  for (char c : argument) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// Runs velmora-cli with the arguments in the folder; standard input from the given text.
Result runCli(const std::vector<std::string>& arguments, const std::string& folder,
              const std::string& input = "") {
  // Kept apart from the test folder, so that listing() does not see the captured streams.
  const std::string scratch = makeTemporaryFolder("cli-run");
  // Standard input is a file in each run and never a terminal, which the test of interactive
  // renaming relies on.
  writeFile(scratch + "/in", input);
  std::string command = "cd " + quoted(folder) + " && " + quoted(VELMORA_CLI_PATH);
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  command += " <" + quoted(scratch + "/in") + " >" + quoted(scratch + "/out") + " 2>" +
             quoted(scratch + "/err");
  Result result;
  // Returns once the shell has ended, so both output files are complete when they are read. The
  // value is a wait status, from which the exit code still has to be extracted.
  const int raw = std::system(command.c_str());
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = readFile(scratch + "/out");
  result.err = readFile(scratch + "/err");
  return result;
}

class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    // Each test begins without saved settings.
    std::filesystem::remove_all(velmora::testing::testHome() + "/.config");
    folder = makeTemporaryFolder("cli");
  }
  void touch(const std::string& relative) { writeFile(folder + "/" + relative, relative); }
  // Looks at one level and does not descend; an empty argument means the test folder itself.
  std::set<std::string> listing(const std::string& relative = "") {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/" + relative)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  std::string folder;
};

const std::vector<std::string> kUnderscoreToDash{
    "--step", "Replace characters", "--set", "replaceCharacters0=_", "--set", "with0=-"};

// The first list is taken by value and extended, so constants such as kUnderscoreToDash stay
// unchanged and calls can be nested.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(CliTest, PreviewShowsChangedItemsAndTheStatisticsLine) {
  touch("a_1.txt");
  touch("b.txt");
  Result r = runCli(with(with({"preview"}, kUnderscoreToDash), {"a_1.txt", "b.txt"}), folder);
  EXPECT_EQ(0, r.status) << r.err;
  // The three escaped bytes are the arrow → in UTF-8. b.txt has no underscore, so it is missing
  // here but still counts among the 2 items of the statistics line.
  EXPECT_EQ("a_1.txt \xe2\x86\x92 a-1.txt\n", r.out);
  EXPECT_EQ("1 out of 2 items needs renaming.\n", r.err);
  // --all lists unchanged items too; preview is the default command.
  r = runCli(with(with({"--all"}, kUnderscoreToDash), {"--", "b.txt"}), folder);
  EXPECT_EQ("b.txt \xe2\x86\x92 b.txt\n", r.out);
  EXPECT_EQ(std::set<std::string>({"a_1.txt", "b.txt"}), listing());  // nothing renamed
}

TEST_F(CliTest, JsonLinesCarryScriptsAndEscapeBytesThatAreNotUtf8) {
  // The byte 0xff never occurs in valid UTF-8, so JSON text cannot carry it directly. It is
  // written as the lone surrogate 0xdc00 + 0xff = 0xdcff, which lets a reader restore the byte.
  touch("x_\xff.txt");
  const Result r =
      runCli(with(with({"preview", "--json"}, kUnderscoreToDash), {"x_\xff.txt"}), folder);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("\"name\":\"x_\\udcff.txt\""));
  EXPECT_NE(std::string::npos, r.out.find("\"newName\":\"x-\\udcff.txt\""));
  EXPECT_NE(std::string::npos, r.out.find("\"diff\":true,\"isFolder\":false"));
  // The underscore of "x_" is at offset 1, counted from zero, and one character long, hence the
  // range [1,1].
  EXPECT_NE(std::string::npos, r.out.find("\"nameChangeScript\":[{\"range\":[1,1]}]"));
  EXPECT_NE(std::string::npos, r.out.find("\"path\":\"" + folder));
}

TEST_F(CliTest, ValuesTakeTheTypeOfTheParameter) {
  touch("2019 trip.txt");
  // Text keys keep the text as written, even when it looks like a number.
  Result r = runCli({"--step", "Replace characters", "--set", "replaceCharacters0=2", "--set",
                     "with0=3", "2019 trip.txt"},
                    folder);
  EXPECT_EQ("2019 trip.txt \xe2\x86\x92 3019 trip.txt\n", r.out);
  // complaint is a fragment that must occur in standard error, not the whole message.
  struct Case {
    std::vector<std::string> arguments;
    const char* complaint;
  };
  // The first two cases give an integer parameter a value it cannot hold: "yes" is no number, and
  // 99999999999 exceeds 2147483647, the largest signed 32-bit value.
  const Case cases[] = {
      {{"--step", "Replace characters", "--set", "ignoreCase0=yes"}, "ignoreCase0"},
      {{"--step", "Replace characters", "--set", "ignoreCase0=99999999999"}, "whole number"},
      {{"--step", "Replace characters", "--set", "nope=1"}, "has no parameter \"nope\""},
      {{"--set", "with0=1"}, "before any --step"},
      {{"--step", "No such action"}, "unknown action"},
      {{"--global", "nope=1", "--step", "Remove vowels"}, "unknown global setting"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--step", "Remove vowels"}, "no usable items"},
      {{"--folders-only", "--files-only", "--step", "Remove vowels", "2019 trip.txt"},
       "both excluded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.complaint);
    r = runCli(c.arguments, folder);
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.err.find(c.complaint)) << r.err;
    // Nothing may reach standard output on such an error, so a script that reads it does not take
    // a complaint for a result.
    EXPECT_TRUE(r.out.empty());
  }
}

TEST_F(CliTest, ARefusedPathIsReportedAndTheRestGoesOn) {
  touch("keep_me.txt");
  const Result r =
      runCli(with(with({}, kUnderscoreToDash), {"keep_me.txt", "missing.txt"}), folder);
  EXPECT_EQ(1, r.status);
  // The path was given relative to the folder but is reported in full.
  EXPECT_NE(std::string::npos, r.err.find("not added: " + folder + "/missing.txt"));
  EXPECT_EQ("keep_me.txt \xe2\x86\x92 keep-me.txt\n", r.out);
}

TEST_F(CliTest, FoldersJoinOnlyWithSubfoldersAndTheirHeadingsShow) {
  touch("top/in_1.txt");
  touch("top/sub/deep_1.txt");
  Result r = runCli(with(with({}, kUnderscoreToDash), {"top"}), folder);
  EXPECT_EQ("", r.out);  // the folder alone; its name has no "_"
  // With -r the items come from below the folder, and --files-only keeps top and sub themselves
  // out of the list. The slash after "top" must not show up in the headings.
  r = runCli(with(with({"-r", "--files-only"}, kUnderscoreToDash), {"top/"}), folder);
  EXPECT_EQ(0, r.status) << r.err;
  // In natural name order, each folder named above its items.
  EXPECT_EQ(folder + "/top/sub:\n  deep_1.txt \xe2\x86\x92 deep-1.txt\n" + folder +
                "/top:\n  in_1.txt \xe2\x86\x92 in-1.txt\n",
            r.out);
}

TEST_F(CliTest, ManyPathsComeFromAFile) {
  std::string list;
  // So many paths could exceed the system's limit on the length of a command line, so they are
  // passed one per line in a file. The name of that file and the paths in it are relative to the
  // folder the program runs in.
  for (int i = 0; i < 10000; ++i) {
    const std::string name = "f_" + std::to_string(i);
    writeFile(folder + "/many/" + name, "");
    list += "many/" + name + "\n";
  }
  writeFile(folder + "/list.txt", list);
  const Result r = runCli(with(with({"--paths-from", "list.txt"}, kUnderscoreToDash), {}), folder);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("10000 out of 10000 items need renaming.\n", r.err);
  // One line per item and not one more, so no folder heading is printed here, unlike in the test
  // with -r.
  EXPECT_EQ(10000, std::count(r.out.begin(), r.out.end(), '\n'));
}

TEST_F(CliTest, TheCatalogueCanBeListedAndDescribed) {
  Result r = runCli({"actions"}, folder);
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.out.find("\tReplace characters\tReplace characters\n"));
  r = runCli({"describe", "replace CHARACTERS"}, folder);  // case-insensitive and unique
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("with0\ttext\t\t"));
  EXPECT_NE(std::string::npos, r.out.find("fragmentSelection\tinteger\t1\t"));
  r = runCli({"help"}, folder);
  EXPECT_EQ(0, r.status);
  // Position 0 means that the help text begins with the usage line.
  EXPECT_EQ(0u, r.out.find("usage: velmora-cli"));
}

TEST_F(CliTest, InteractiveRenamingNeedsATerminal) {
  touch("a_b");
  // Without a terminal the program cannot ask for consent. It must refuse with status 2, point to
  // --yes and leave the file alone.
  const Result r = runCli(with(with({"rename"}, kUnderscoreToDash), {"a_b"}), folder);
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.err.find("--yes"));
  EXPECT_EQ(std::set<std::string>({"a_b"}), listing());
}

}  // namespace
}  // namespace velmora
