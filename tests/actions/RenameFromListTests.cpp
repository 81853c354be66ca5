/*
 * Checks renaming from a list file, from the raw bytes of the list through parsing and status text
 * to the new name given to an item. The fixture writes a list to disk, has the action load it, and
 * then runs the action on made-up item paths, so the renamed items need not exist. A loaded list
 * matches items by full path, by current name or by rank, and its first entry settles which.
 * Loaded lists stay in the action between calls, so the order of loading, changing parameters and
 * renaming matters within a test. The last test drives the two loaders directly, without the
 * action.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "actions/BaseAction.h"
#include "actions/UnicodeText.h"
#include "actions/sequences/FileListLoaders.h"
#include "actions/sequences/RenameFromListAction.h"
#include "platform/TextEncoding.h"
#include "support/TestEnvironment.h"

namespace velmora {
namespace {

using platform::PlistValue;
using testing::makeTemporaryFolder;
using testing::writeFile;

// GoogleTest builds a new fixture object for each test, so parameters and loaded lists do not leak
// from one test into the next. Within a test they persist across loads, and several tests depend
// on that.
class RenameFromListTest : public ::testing::Test {
 protected:
  RenameFromListTest() : folder(makeTemporaryFolder("lists")) {
    action->setValue(PlistValue(0), "fragmentSelection");  // the whole name unless told
  }

  // Writes the list and loads it; returns the status.
  std::string load(const std::string& bytes, const std::string& file = "list.txt") {
    const std::string path = folder + "/" + file;
    // Written before the load because the action reads from disk. Repeated calls with the default
    // name replace the same file, so the path stays equal while the content changes.
    writeFile(path, bytes);
    action->load(path);
    return status();
  }
  std::string status() const { return action->getParamUtf8("status"); }

  // The new name (file-system bytes) of the item at the path, of the given rank.
  std::string rename(const std::string& path, std::int64_t rank = 1) {
    InputContext input;
    input.inputPath = path;
    // The name is what follows the last slash, converted from disk bytes to the form the user
    // sees. Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is
    // used.
    input.currentName = platform::fromFileSystemBytes(path.substr(path.rfind('/') + 1));
    input.rank = rank;
    OutputContext output;
    action->executeWithInputContext(input, output);
    // "(none)" tells an unset new name apart from one equal to the current name. Items the list
    // does not cover are expected to give their current name, not "(none)".
    return output.newName ? platform::toFileSystemBytes(*output.newName) : "(none)";
  }

  const std::string folder;
  std::unique_ptr<RenameFromListAction> action = BaseAction::make<RenameFromListAction>();
};

TEST_F(RenameFromListTest, DefaultsAndSummary) {
  EXPECT_EQ("<no file>", action->getParamUtf8("listFilePath"));
  EXPECT_EQ("Nothing loaded.", status());
  EXPECT_EQ(1, action->getParamInt("ignoreCase", -1));
  EXPECT_EQ(10, action->getParamInt("sortingMode", -1));
  EXPECT_TRUE(action->hasLongParameterList());
  EXPECT_EQ("Rename from file list.", action->userDescription2());
  EXPECT_EQ("Rename from list", action->actionName());
}

TEST_F(RenameFromListTest, FullPathPairsRenameTheItemAtEachPath) {
  EXPECT_EQ("2 \"file path, new name\" pairs loaded.",
            load("/Users/a/x.jpg\tnew1\n/Users/a/y.jpg\tnew2\n"));
  EXPECT_TRUE(action->usesFullPath());
  // With the value 1 only the part before the extension is replaced, so the list's "new1" becomes
  // "new1.jpg". With the fixture's 0 the same entry would give just "new1".
  action->setValue(PlistValue(1), "fragmentSelection");  // the extension stays
  EXPECT_EQ("new1.jpg", rename("/Users/a/x.jpg"));
  EXPECT_EQ("new2.jpg", rename("/Users/a/y.jpg"));
  EXPECT_EQ("x.jpg", rename("/Users/b/x.jpg"));     // no such path in the list
  // Only the comparison ignores case: the extension comes from the item itself and keeps its
  // capitals.
  EXPECT_EQ("new1.JPG", rename("/USERS/A/X.JPG"));  // case is ignored by default
}

TEST_F(RenameFromListTest, CurrentNamePairsMatchTheNameOnDisk) {
  EXPECT_EQ("2 \"current name, new name\" pairs loaded.", load("x.jpg\tnew1\ny.jpg\tnew2\n"));
  EXPECT_FALSE(action->usesFullPath());
  EXPECT_EQ("new1", rename("/any/folder/X.JPG"));
  EXPECT_EQ("new2", rename("/other/y.jpg"));
  EXPECT_EQ("z.jpg", rename("/other/z.jpg"));

  // With case respected (taking effect at the next load) only the exact name matches.
  action->setValue(PlistValue(0), "ignoreCase");
  // Keys are folded while loading, so the new setting has no effect on the list until it is read
  // again.
  action->reload();
  EXPECT_EQ("X.JPG", rename("/any/folder/X.JPG"));
  EXPECT_EQ("new1", rename("/any/folder/x.jpg"));
  EXPECT_EQ((std::vector<icu::UnicodeString>{u"x.jpg", u"y.jpg"}), action->fileNames());
}

TEST_F(RenameFromListTest, IgnoreCaseIsOnForEveryNonZeroValue) {
  struct Case {
    PlistValue ignoreCase;
    const char* expected;
  };
  // Values are read as numbers: the text "1" switches the option on, while "no" counts as zero and
  // switches it off. When it is off, "a.txt" does not match "A.TXT" and the item keeps its name.
  const Case cases[] = {{PlistValue(1), "n"},     {PlistValue(2), "n"},
                        {PlistValue(-1), "n"},    {PlistValue("1"), "n"},
                        {PlistValue(0), "A.TXT"}, {PlistValue("no"), "A.TXT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ignoreCase.description());
    action->setValue(c.ignoreCase, "ignoreCase");
    // The load must follow setValue, since the setting is applied to the keys at load time.
    load("a.txt\tn\n");
    EXPECT_EQ(c.expected, rename("/f/A.TXT"));
  }
}

TEST_F(RenameFromListTest, CaseIsComparedByFullCaseFolding) {
  load("STRASSE.txt\tstreet\n");
  // Full folding turns the sharp s into "ss", so both names become "strasse.txt"; plain
  // lowercasing would leave them different. The literal is split because the following "e" is a
  // hex digit and would be swallowed by the \x9f escape.
  EXPECT_EQ("street", rename("/f/stra\xc3\x9f"
                             "e.txt"));
  EXPECT_EQ((std::vector<icu::UnicodeString>{u"strasse.txt"}), action->fileNames());
}

TEST_F(RenameFromListTest, ChangingIgnoreCaseAfterLoadingKeepsTheLoadedKeysUsable) {
  load("Photo.JPG\tn\n");  // loaded with case ignored
  // The lookup must fold item names the way the loaded keys were folded, not the way the parameter
  // now says. Otherwise "Photo.JPG" would be compared unfolded with the stored "photo.jpg" and
  // miss.
  action->setValue(PlistValue(0), "ignoreCase");
  EXPECT_EQ("n", rename("/f/Photo.JPG"));
  EXPECT_EQ("n", rename("/f/photo.jpg"));
}

TEST_F(RenameFromListTest, NamesShownWithSlashMatchTheirColonOnDisk) {
  // The list holds names as the user sees them: a ":" of the disk shows as "/".
  EXPECT_EQ("1 \"current name, new name\" pairs loaded.", load("a/b.txt\tnew\n"));
  // The disk name "a:b.txt" is converted to "a/b.txt" before the lookup, which is how it meets the
  // key. A slash inside a key does not make it a path; only a leading one does.
  EXPECT_EQ("new", rename("/f/a:b.txt"));
  EXPECT_EQ("new", rename("/f/A:B.TXT"));
}

TEST_F(RenameFromListTest, PlainListsRenameByRank) {
  EXPECT_EQ("3 new names loaded.", load("one\ntwo\nthree\n"));
  // A plain list has no keys, so the item's own name plays no part in choosing the new one.
  EXPECT_TRUE(action->fileNames().empty());
  action->setValue(PlistValue(1), "fragmentSelection");
  EXPECT_EQ("one.jpg", rename("/f/c.jpg", 1));
  EXPECT_EQ("two.jpg", rename("/f/a.jpg", 2));
  EXPECT_EQ("three.jpg", rename("/f/b.jpg", 3));
  EXPECT_EQ("d.jpg", rename("/f/d.jpg", 4));  // beyond the end of the list
  // Ranks start at 1, so 0 points at no entry and must not reach before the start of the list.
  EXPECT_EQ("d.jpg", rename("/f/d.jpg", 0));
}

TEST_F(RenameFromListTest, ListsAreReadEntryByEntry) {
  // The bytes are a std::string rather than a C string so that a case can contain a NUL.
  struct Case {
    const char* label;
    std::string bytes;
    const char* status;
  };
  const Case cases[] = {
      {"one line, no tab, no line break", "lonely", "1 new names loaded."},
      {"spaces and blank lines skipped", "\n\n  one \r\n\r\n\ttwo\rthree", "3 new names loaded."},
      {"pairs with \\r\\n", "a\tb\r\nc\td\r\n", "2 \"current name, new name\" pairs loaded."},
      {"pairs with \\r", "a\tb\rc\td", "2 \"current name, new name\" pairs loaded."},
      {"blanks after the tab", "a\t   b\n", "1 \"current name, new name\" pairs loaded."},
      {"blank lines do not count", "\n\nx\ta\n\n\n y\tb\n\n/z\tc\n",
       "Error on line 3. Nothing loaded."},
      {"a later key of the other kind", "x.jpg\tn1\n/abs/y.jpg\tn2\n",
       "Error on line 2. Nothing loaded."},
      {"a later current name among paths", "/a\tn1\n/b\tn2\nc\tn3\n",
       "Error on line 3. Nothing loaded."},
      {"a later line without a tab", "a\tb\nc\n", "Error on line 2. Nothing loaded."},
      {"a later line ending after the tab", "a\tb\nc\t\nd\te\n",
       "Error on line 2. Nothing loaded."},
      {"a first line ending after the tab", "a\t\n", "Error on line 1. Nothing loaded."},
      {"a new name with a slash", "a\tb/c\n", "Error on line 1. Nothing loaded."},
      {"a later new name with a slash", "a\tb\nc\td/e\n", "Error on line 2. Nothing loaded."},
      {"a plain name with a slash", "one\ntwo/three\n", "Error on line 2. Nothing loaded."},
      {"a new name with a second tab", "a\tb\tc\nd\te\n", "Error on line 1. Nothing loaded."},
      {"a later new name with a second tab", "d\te\na\tb\tc\n", "Error on line 2. Nothing loaded."},
      {"a new name with a NUL", std::string("a\tb\0c\n", 6), "Error on line 1. Nothing loaded."},
      {"a plain name of 256", std::string(256, 'n'), "1 new names loaded."},
      {"a plain name of 257", std::string(256, 'n') + "\n" + std::string(257, 'n'),
       "Error on line 2. Nothing loaded."},
      {"a new name of 256", "k\t" + std::string(256, 'n'),
       "1 \"current name, new name\" pairs loaded."},
      {"a new name of 257", "k\tn\nk\t" + std::string(257, 'n'),
       "Error on line 2. Nothing loaded."},
      {"a quoted new name of 256", "k\t\"" + std::string(256, 'n') + "\"",
       "1 \"current name, new name\" pairs loaded."},
      {"a key of 1024", std::string(1024, 'k') + "\tn",
       "1 \"current name, new name\" pairs loaded."},
      {"a key of 1025", "a\tb\n" + std::string(1025, 'k') + "\tn",
       "Error on line 2. Nothing loaded."},
      {"a line of 10000 characters in pairs", "a\tb\n" + std::string(10000, 'k') + "\tn\n",
       "Error on line 2. Nothing loaded."},
      {"a line of 10000 characters alone", std::string(10000, 'k') + "\n",
       "Error on line 1. Nothing loaded."},
      {"a new name of 10000 characters", "a\t" + std::string(10000, 'n') + "\n",
       "Error on line 1. Nothing loaded."},
      {"an empty file", "", "0 \"file path, new name\" pairs loaded."},
      {"only blank lines", "\n \r\n\t\n", "0 \"file path, new name\" pairs loaded."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.status, load(c.bytes));
  }
}

// A load replaces the lists only when the whole file is good. The path and status still move to
// the failed file, so they can describe a different file from the one whose names are in use.
TEST_F(RenameFromListTest, AnErrorKeepsThePreviousListsInUse) {
  ASSERT_EQ("1 \"current name, new name\" pairs loaded.", load("x.jpg\tkept\n", "good.txt"));
  const std::string bad = folder + "/bad.txt";
  // The first entry is valid and the second changes from a name to a path, so the failure comes
  // after parsing has already collected something.
  EXPECT_EQ("Error on line 2. Nothing loaded.", load("a\tb\n/c\td\n", "bad.txt"));
  EXPECT_EQ(bad, action->getParamUtf8("listFilePath"));
  EXPECT_EQ("kept", rename("/f/x.jpg"));
  EXPECT_EQ("Error on line 1. Nothing loaded.", load("a\tb/c\n", "bad.txt"));
  EXPECT_EQ("kept", rename("/f/x.jpg"));
}

TEST_F(RenameFromListTest, QuotesAroundFieldsAreRemoved) {
  EXPECT_EQ("2 \"current name, new name\" pairs loaded.",
            load("\"x.jpg\"\t\"new 1\"\n\"\"y.jpg\"\"\t\"\n"));
  EXPECT_EQ("new 1", rename("/f/x.jpg"));
  // One layer only; a lone quote stays.
  EXPECT_EQ("\"", rename("/f/\"y.jpg\""));
  // A quoted path is still a path.
  EXPECT_EQ("1 \"file path, new name\" pairs loaded.", load("\"/f/x.jpg\"\tn\n"));
  EXPECT_EQ("n", rename("/f/x.jpg"));
}

TEST_F(RenameFromListTest, KeysAndNewNamesOfPairsAreComposedPlainNamesStayAsRead) {
  // Key and item name differ in normalization only.
  load("cafe\xcc\x81.txt\tne\xcc\x81w\n");
  // The list spells the letter as "e" plus a combining accent and the item uses the single
  // composed character. Composing both sides makes them equal, and the new name comes out composed
  // too.
  EXPECT_EQ("n\xc3\xa9w", rename("/f/caf\xc3\xa9.txt"));
  load("caf\xc3\xa9.txt\tn\n");
  EXPECT_EQ("n", rename("/f/cafe\xcc\x81.txt"));
  load("ne\xcc\x81w\n");
  EXPECT_EQ("ne\xcc\x81w", rename("/f/x", 1));
}

TEST_F(RenameFromListTest, ListsThatAreNotUtf8ReadBackByteForByte) {
  // What a list saved from names in Latin-1 holds: the names' own bytes.
  EXPECT_EQ("1 \"current name, new name\" pairs loaded.", load("caf\xe9.txt\tnew\xe9\xff.txt\n"));
  // The byte E9 is not valid UTF-8 here, yet it must survive loading, matching and conversion back
  // to disk bytes. Replacing it with a substitute character would lose the original name.
  EXPECT_EQ("new\xe9\xff.txt", rename(folder + "/caf\xe9.txt"));
  EXPECT_EQ("1 \"file path, new name\" pairs loaded.", load(folder + "/caf\xe9.txt\tn\xe9\n"));
  EXPECT_EQ("n\xe9", rename(folder + "/caf\xe9.txt"));
  EXPECT_EQ("caf\xc3\xa9.txt", rename(folder + "/caf\xc3\xa9.txt"));  // another name
  // C0 AF is an overlong form of the slash. Decoding it as one would make the first entry an
  // error, since new names may not contain a slash. ED A0 80 is an encoded surrogate, also invalid
  // in UTF-8.
  EXPECT_EQ("2 new names loaded.", load("\xc0\xaf"
                                        "a\n\xed\xa0\x80\n"));
  EXPECT_EQ(
      "\xc0\xaf"
      "a",
      rename("/f/x", 1));
  EXPECT_EQ("\xed\xa0\x80", rename("/f/x", 2));
  // A byte-order mark is no part of the first entry.
  EXPECT_EQ("1 \"file path, new name\" pairs loaded.", load("\xef\xbb\xbf/f/x\tn\n"));
}

TEST_F(RenameFromListTest, MissingFilesFoldersAndClearing) {
  load("a\tb\n");
  action->clear();
  EXPECT_EQ("File does not exist. Nothing loaded.", status());
  EXPECT_EQ("<no file>", action->getParamUtf8("listFilePath"));
  EXPECT_TRUE(action->newNames().empty());
  EXPECT_EQ("a", rename("/f/a"));

  const std::string missing = folder + "/missing.txt";
  // Called on the action directly because the fixture's helper would create the file first.
  action->load(missing);
  EXPECT_EQ("File does not exist. Nothing loaded.", status());
  EXPECT_EQ(missing, action->getParamUtf8("listFilePath"));

  // A folder has no content to read: an empty list of pairs.
  load("a\tb\n");
  // Unlike a parse error, this counts as a successful load, so the pair loaded just before is
  // replaced by an empty list and "a" keeps its name.
  action->load(folder);
  EXPECT_EQ("0 \"file path, new name\" pairs loaded.", status());
  EXPECT_EQ("a", rename("/f/a"));
  // Neither has a device, which is never read.
  action->load("/dev/zero");
  EXPECT_EQ("0 \"file path, new name\" pairs loaded.", status());
}

TEST_F(RenameFromListTest, ApplyingParametersLoadsTheNamedFileAgain) {
  const std::string path = folder + "/list.txt";
  writeFile(path, "a\tb\n");
  // The status passed in is overwritten by the load that applying parameters triggers, so a stored
  // status cannot outlive the file's real content.
  action->setParameterList({{"listFilePath", PlistValue(path)}, {"status", PlistValue("stale")}});
  EXPECT_EQ("1 \"current name, new name\" pairs loaded.", status());
  EXPECT_EQ("b", rename("/f/a"));

  writeFile(path, "one\ntwo\n");
  // Even an empty parameter list causes a load: the path set earlier is kept and the changed file
  // is read again.
  action->setParameterList({});
  EXPECT_EQ("2 new names loaded.", status());
  writeFile(path, "a\tb\nc\td\ne\tf\n");
  action->reload();
  EXPECT_EQ("3 \"current name, new name\" pairs loaded.", status());
}

// A list of `count` entries: plain names, or pairs.
std::string generatedList(int count, bool pairs) {
  std::string bytes;
  // Sixteen bytes cover the longest entry generated here: "f500001", a tab, "n500001" and a line
  // break make 7 + 1 + 7 + 1.
  bytes.reserve(static_cast<std::size_t>(count) * 16);
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    bytes += pairs ? "f" + n + "\tn" + n + "\n" : "n" + n + "\n";
  }
  return bytes;
}

TEST_F(RenameFromListTest, AtMost500000EntriesAreRead) {
  EXPECT_EQ("500000 new names loaded.", load(generatedList(500000, false)));
  EXPECT_EQ("n500000", rename("/f/x", 500000));
  // One entry too many fails the whole load and is reported at its own number; the list is not cut
  // to its first 500000 entries.
  EXPECT_EQ("Error on line 500001. Nothing loaded.", load(generatedList(500001, false)));
  EXPECT_EQ("n500000", rename("/f/x", 500000));  // the previous list is still in use
  EXPECT_EQ("Error on line 500001. Nothing loaded.", load(generatedList(500001, true)));
}

TEST_F(RenameFromListTest, AnyBytesGiveAStatusNotACrash) {
  // A fixed seed gives the same inputs on every run, so a failing round can be repeated. The
  // standard fixes this generator's sequence, and taking remainders avoids distributions whose
  // results differ between libraries.
  std::mt19937 random(20240601);
  // Chosen to hit the parser's decisions often: separators, quotes, slashes, NUL, and bytes that
  // form both valid and broken UTF-8.
  const char alphabet[] = {'a',  '/',    '\t',   '\n',   '\r',   '"',    ' ',    ':',
                           '\0', '\xc3', '\xa9', '\xff', '\xed', '\xa0', '\x80', 'Z'};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const int length = static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i) bytes += alphabet[random() % sizeof alphabet];
    SCOPED_TRACE(round);
    const std::string result = load(bytes);
    // The status for a missing file also contains " loaded." but fits none of the three
    // alternatives, so it would fail the check.
    const bool known = result.find(" loaded.") != std::string::npos &&
                       (result.rfind("Error on line ", 0) == 0 ||
                        result.find("pairs loaded.") != std::string::npos ||
                        result.find("new names loaded.") != std::string::npos);
    EXPECT_TRUE(known) << result;
    // The results are ignored on purpose; the calls only have to survive whatever list is in use,
    // as a path, a name or a rank.
    rename(folder + "/a", 1);
    rename("/a", 2);
  }
}

TEST(FileListLoaders, ReportTheirListsAndKinds) {
  TabDelimitedFileListLoader pairs;
  pairs.setIgnoreCase(true);
  // The loaders return 0 on success and otherwise the number of the entry that failed.
  EXPECT_EQ(0, pairs.loadFromText(u"A.JPG\tNew\nB\tx"));
  EXPECT_FALSE(pairs.usesFullPosixPath());
  EXPECT_EQ((std::vector<icu::UnicodeString>{u"a.jpg", u"b"}), pairs.getFileArray());
  EXPECT_EQ((std::vector<icu::UnicodeString>{u"New", u"x"}), pairs.getNewNameArray());
  EXPECT_EQ(0, pairs.loadFromText(u""));
  // With no entry to decide the kind, the loader reports full paths, even though the load before
  // it found current names. This is why empty lists show the "file path" status.
  EXPECT_TRUE(pairs.usesFullPosixPath());
  EXPECT_EQ(1, pairs.loadFromText(u"one\ntwo"));

  RenameListLoader plain;
  EXPECT_EQ(0, plain.loadFromText(u"one\ntwo"));
  EXPECT_EQ((std::vector<icu::UnicodeString>{u"one", u"two"}), plain.getNewNameArray());
  // The two loaders answer differently for a missing file: 1 from the plain one, 0 from the pair
  // one. A 0 from the pair loader therefore does not prove that the file exists.
  EXPECT_EQ(1, plain.loadFromPath("/no/such/file"));
  EXPECT_EQ(0, pairs.loadFromPath("/no/such/file"));
}

}  // namespace
}  // namespace velmora
