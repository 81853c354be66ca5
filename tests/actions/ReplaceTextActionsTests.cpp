/*
 * Checks the actions that replace, remove or overwrite text in a name by running them on sample
 * names and comparing the results with written-out expectations. Table rows name an action, a
 * starting name and parameters, then the new name and two change scripts. The first script marks
 * ranges in the old name, the second the corresponding ranges in the new one, both in UTF-16 code
 * units. Tests that need more than a row can hold, such as marks left by an earlier action, very
 * long names or undecodable bytes, call makeAction and execute themselves. The log test changes
 * global logger state and has to put it back.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/ActionFactory.h"
#include "actions/BaseAction.h"
#include "actions/UnicodeText.h"
#include "actions/text/ReplaceTextActions.h"
#include "platform/DebugLog.h"
#include "platform/PlistValue.h"
#include "platform/TextEncoding.h"

namespace velmora {
namespace {

using platform::PlistValue;
using testing::execute;
using testing::expectParameterViewFits;
using testing::makeAction;
using testing::Parameters;
using testing::runCases;
using testing::runOverAwkwardNames;
using testing::scriptText;

// Decomposed: e followed by U+0301 COMBINING ACUTE ACCENT.
#define DECOMPOSED_E_ACUTE "e\xCC\x81"

// Matches are gathered from the left, without overlap, before the mode picks among them. The name
// aaaaa holds aa at 0 and at 2, so mode 8 takes the one at 0 and the result is b followed by the
// three remaining a's, not a match counted afresh from the right.
TEST(ReplaceText, ReplacesTheOccurrencesTheModeSelects) {
  const Parameters aToX = {{"searchTerm", "a"}, {"replacementTerm", "x"}};
  // Copies aToX and appends the extra pairs to the copy, so no row changes the parameters of
  // another. For example, with({{"replacementMode", 7}}) gives searchTerm a, replacementTerm x and
  // replacementMode 7.
  auto with = [&aToX](std::initializer_list<std::pair<std::string, PlistValue>> more) {
    Parameters params = aToX;
    params.insert(params.end(), more.begin(), more.end());
    return params;
  };
  // A "-" in the last two columns means that no script was set. Mode 0, the default, takes all
  // matches; 1, 2 and 3 count from the front and 7, 8 and 9 from the back. Banana has its a's at
  // 1, 3 and 5, so modes 2 and 8 both take the one at 3. A count beyond the three matches, as with
  // 4 or 10, changes nothing.
  runCases({
      {"Replace text", "Banana", aToX, "Bxnxnx", "(1,1)(3,1)(5,1)", "(1,1)(3,1)(5,1)"},
      {"Replace text", "Banana", with({{"replacementMode", 1}}), "Bxnana", "(1,1)", "(1,1)"},
      {"Replace text", "Banana", with({{"replacementMode", 2}}), "Banxna", "(3,1)", "(3,1)"},
      {"Replace text", "Banana", with({{"replacementMode", 3}}), "Bananx", "(5,1)", "(5,1)"},
      {"Replace text", "Banana", with({{"replacementMode", 4}}), "Banana", "-", "-"},
      {"Replace text", "Banana", with({{"replacementMode", 7}}), "Bananx", "(5,1)", "(5,1)"},
      {"Replace text", "Banana", with({{"replacementMode", 8}}), "Banxna", "(3,1)", "(3,1)"},
      {"Replace text", "Banana", with({{"replacementMode", 9}}), "Bxnana", "(1,1)", "(1,1)"},
      {"Replace text", "Banana", with({{"replacementMode", 10}}), "Banana", "-", "-"},
      {"Replace text", "Banana", with({{"replacementMode", 12}}), "Banana", "-", "-"},
      // Modes outside the menu pick nothing.
      {"Replace text", "Banana", with({{"replacementMode", 13}}), "Banana", "-", "-"},
      {"Replace text", "Banana", with({{"replacementMode", -1}}), "Banana", "-", "-"},
      // A mode typed into a control arrives as text.
      {"Replace text", "Banana", with({{"replacementMode", "7"}}), "Bananx", "(5,1)", "(5,1)"},
      // Case respected.
      {"Replace text",
       "Banana",
       {{"searchTerm", "b"}, {"replacementTerm", "x"}, {"ignoreCase", 0}},
       "Banana",
       "-",
       "-"},
      {"Replace text",
       "Banana",
       {{"searchTerm", "B"}, {"replacementTerm", "x"}, {"ignoreCase", 0}},
       "xanana",
       "(0,1)",
       "(0,1)"},
      // Only exactly 1 ignores case.
      {"Replace text",
       "Banana",
       {{"searchTerm", "b"}, {"replacementTerm", "x"}, {"ignoreCase", 2}},
       "Banana",
       "-",
       "-"},
      // Occurrences never overlap.
      {"Replace text",
       "aaaa",
       {{"searchTerm", "aa"}, {"replacementTerm", "b"}},
       "bb",
       "(0,2)(2,2)",
       "(0,1)(1,1)"},
      {"Replace text",
       "aaaa",
       {{"searchTerm", "aa"}, {"replacementTerm", "b"}, {"replacementMode", 7}},
       "aab",
       "(2,2)",
       "(2,1)"},
      {"Replace text",
       "aaaaa",
       {{"searchTerm", "aa"}, {"replacementTerm", "b"}, {"replacementMode", 8}},
       "baaa",
       "(0,2)",
       "(0,1)"},
      // An empty search text finds nothing.
      {"Replace text", "Banana", {{"replacementTerm", "x"}}, "Banana", "-", "-"},
      // The extension stays out of reach with fragment selection 1.
      {"Replace text",
       "photo.jpg",
       {{"searchTerm", "o"}, {"replacementTerm", "0"}, {"fragmentSelection", 1}},
       "ph0t0.jpg",
       "(2,1)(4,1)",
       "(2,1)(4,1)"},
  });
}

TEST(ReplaceText, ComparesCanonicallyEquivalentTextAndFullCaseFolding) {
  // Locations count in the composed name: the decomposed form of Café has five code units, but its
  // é is marked (3,1) in a name of four. With case ignored, ß and SS are equal, so the length of a
  // mark must come from the match and not from the search text: SS takes one unit of Straße, and ß
  // takes two of STRASSE. An emoji is two units long, which puts the second one of a😀b😀 at 4.
  runCases({
      // A decomposed name matches a composed search text; the result is composed.
      {"Replace text",
       "Caf" DECOMPOSED_E_ACUTE,
       {{"searchTerm", "é"}, {"replacementTerm", "e"}},
       "Cafe",
       "(3,1)",
       "(3,1)"},
      // A decomposed search text matches a composed name.
      {"Replace text",
       "Café au lait",
       {{"searchTerm", DECOMPOSED_E_ACUTE}, {"replacementTerm", "E"}},
       "CafE au lait",
       "(3,1)",
       "(3,1)"},
      // Nothing found: the part still comes back composed.
      {"Replace text",
       "Caf" DECOMPOSED_E_ACUTE,
       {{"searchTerm", "x"}, {"replacementTerm", "y"}},
       "Café",
       "-",
       "-"},
      // A plain e is not the e of an é.
      {"Replace text",
       "Caf" DECOMPOSED_E_ACUTE,
       {{"searchTerm", "e"}, {"replacementTerm", "_"}},
       "Café",
       "-",
       "-"},
      // Case-insensitive matches may differ in length from the search text.
      {"Replace text",
       "Straße",
       {{"searchTerm", "SS"}, {"replacementTerm", "ss"}},
       "Strasse",
       "(4,1)",
       "(4,2)"},
      {"Replace text",
       "STRASSE",
       {{"searchTerm", "ß"}, {"replacementTerm", "ß"}},
       "STRAßE",
       "(4,2)",
       "(4,1)"},
      {"Replace text",
       "Straße",
       {{"searchTerm", "SS"}, {"replacementTerm", "ss"}, {"ignoreCase", 0}},
       "Straße",
       "-",
       "-"},
      // Surrogate pairs are found whole and replaced whole.
      {"Replace text",
       "a😀b😀",
       {{"searchTerm", "😀"}, {"replacementTerm", "-"}},
       "a-b-",
       "(1,2)(4,2)",
       "(1,1)(3,1)"},
      {"Replace text",
       "a-b",
       {{"searchTerm", "-"}, {"replacementTerm", "😀"}},
       "a😀b",
       "(1,1)",
       "(1,2)"},
  });
}

TEST(RemoveText, ReplacesWithNothing) {
  // A removal still leaves a mark in the new name, of length 0, at the point where the text was.
  // The dashes of a-b-c are at 1 and 3; in abc the marks are at 1 and 2, as the second has moved
  // left by the one unit already removed. When the whole name goes, as with the two emoji, both
  // marks fall on 0.
  runCases({
      {"Remove text", "a-b-c", {{"searchTerm", "-"}}, "abc", "(1,1)(3,1)", "(1,0)(2,0)"},
      {"Remove text",
       "a-b-c",
       {{"searchTerm", "-"}, {"replacementMode", 7}},
       "a-bc",
       "(3,1)",
       "(3,0)"},
      {"Remove text", "IMG IMG", {{"searchTerm", "img "}}, "IMG", "(0,4)", "(0,0)"},
      {"Remove text", "😀😀", {{"searchTerm", "😀"}}, "", "(0,2)(2,2)", "(0,0)(0,0)"},
  });
}

TEST(ReplaceAtFront, ReplacesOnlyAtTheVeryBeginning) {
  // ignoreCase is left at its default of 1, so IMG_ also matches img_. The row that sets it to 0
  // has to spell out its own parameters.
  const Parameters imgToPhoto = {{"replace", "IMG_"}, {"with", "Photo-"}};
  // A match has to begin at 0, so xIMG_0001 stays as it is. Without a match both scripts stay
  // unset, unlike with the actions for the end of a name. The literals with the combining accent
  // are split in two because a hex escape takes in all hex digits that follow it, and the c of
  // cole is one.
  runCases({
      {"Replace at front", "img_0001", imgToPhoto, "Photo-0001", "(0,4)", "(0,6)"},
      {"Replace at front", "IMG_0001", imgToPhoto, "Photo-0001", "(0,4)", "(0,6)"},
      {"Replace at front", "IM", imgToPhoto, "IM", "-", "-"},
      {"Replace at front", "xIMG_0001", imgToPhoto, "xIMG_0001", "-", "-"},
      {"Replace at front",
       "img_0001",
       {{"replace", "IMG_"}, {"with", "Photo-"}, {"ignoreCase", 0}},
       "img_0001",
       "-",
       "-"},
      {"Replace at front", "img_0001", {{"with", "x"}}, "img_0001", "-", "-"},
      // The text at the front is the match as found, whatever its length.
      {"Replace at front", "ßen", {{"replace", "SS"}, {"with", "x"}}, "xen", "(0,1)", "(0,1)"},
      {"Replace at front", "SSen", {{"replace", "ß"}, {"with", "x"}}, "xen", "(0,2)", "(0,1)"},
      {"Replace at front", "ß", {{"replace", "SS"}, {"with", "x"}}, "x", "(0,1)", "(0,1)"},
      {"Replace at front",
       "E\xCC\x81"
       "cole",
       {{"replace", "É"}, {"with", "E"}},
       "Ecole",
       "(0,1)",
       "(0,1)"},
      // Nothing found: composed all the same.
      {"Replace at front",
       "E\xCC\x81"
       "cole",
       {{"replace", "x"}, {"with", "E"}},
       "École",
       "-",
       "-"},
      {"Remove text at front", "IMG_0001", {{"replace", "img_"}}, "0001", "(0,4)", "(0,0)"},
      {"Remove text at front", "😀😀x", {{"replace", "😀"}}, "😀x", "(0,2)", "(0,0)"},
      {"Remove text at front", "a😀", {{"replace", "😀"}}, "a😀", "-", "-"},
  });
}

TEST(ReplaceAtEnd, ReplacesOnlyAtTheVeryEnd) {
  // A match has to end where the name ends. Searching aaa from the left meets aa at 0 first, yet
  // the expected mark is (1,2), which leaves ab. The length is again that of the match: SSE takes
  // the two units ße of Straße and gives way to the three of sse. An empty string in the last two
  // columns is a script that is present but holds no marks, where "-" means that there is none.
  runCases({
      {"Replace at end", "report_final", {{"replace", "_final"}}, "report", "(6,6)", "(6,0)"},
      {"Replace at end",
       "report_FINAL",
       {{"replace", "_final"}, {"with", "-v2"}},
       "report-v2",
       "(6,6)",
       "(6,3)"},
      // No match: the scripts are emptied all the same.
      {"Replace at end", "report", {{"replace", "_final"}}, "report", "", ""},
      {"Replace at end", "_final report", {{"replace", "_final"}}, "_final report", "", ""},
      {"Replace at end",
       "report_FINAL",
       {{"replace", "_final"}, {"ignoreCase", 0}},
       "report_FINAL",
       "",
       ""},
      {"Replace at end",
       "Straße",
       {{"replace", "SSE"}, {"with", "sse"}},
       "Strasse",
       "(4,2)",
       "(4,3)"},
      // "ss" matches the ß, which is not at the end: the x must not be lost.
      {"Replace at end", "aßx", {{"replace", "ss"}}, "aßx", "", ""},
      {"Replace at end", "aaa", {{"replace", "aa"}, {"with", "b"}}, "ab", "(1,2)", "(1,1)"},
      {"Replace at end",
       "Caf" DECOMPOSED_E_ACUTE,
       {{"replace", "É"}, {"with", "e"}},
       "Cafe",
       "(3,1)",
       "(3,1)"},
      {"Remove text at end", "photo copy", {{"replace", " COPY"}}, "photo", "(5,5)", "(5,0)"},
      {"Remove text at end", "x😀😀", {{"replace", "😀"}}, "x😀", "(3,2)", "(3,0)"},
  });
}

TEST(ReplaceAtEnd, ChangeScriptsHoldOnlyThisActionsMarks) {
  // One name with a match and one without, since both paths have to drop what was in the scripts
  // before.
  for (const char* name : {"report_final", "report"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<BaseRenameAction> action =
        makeAction("Replace at end", {{"replace", "_final"}});
    OutputContext earlier;
    // These marks stand for what a previous action of the same run left in the output. If one
    // survived, it would show up as (0,3) or @2 beside or instead of the expected text.
    earlier.nameChangeScript = ChangeScript{ChangeScriptEntry::range(0, 3)};
    earlier.finalNameChangeScript = ChangeScript{ChangeScriptEntry::position(2)};
    const OutputContext output = execute(*action, fromUtf8(name), earlier);
    const bool found = std::string(name) == "report_final";
    EXPECT_EQ(found ? "(6,6)" : "", scriptText(output.nameChangeScript));
    EXPECT_EQ(found ? "(6,0)" : "", scriptText(output.finalNameChangeScript));
  }
}

TEST(CompletelyRename, EveryPartBecomesTheNewName) {
  // The old text plays no part in the result, so even an empty name turns into Holiday, and
  // neither script is set. With fragmentSelection 1 the extension is kept and just the part before
  // it is overwritten. Without a newName the empty default applies, which shrinks a.jpg to .jpg.
  runCases({
      {"Completely rename", "anything", {{"newName", "Holiday"}}, "Holiday", "-", "-"},
      {"Completely rename", "", {{"newName", "Holiday"}}, "Holiday", "-", "-"},
      {"Completely rename",
       "a.jpg",
       {{"newName", "Holiday"}, {"fragmentSelection", 1}},
       "Holiday.jpg",
       "-",
       "-"},
      {"Completely rename",
       "b.png",
       {{"newName", "Holiday"}, {"fragmentSelection", 1}},
       "Holiday.png",
       "-",
       "-"},
      {"Completely rename", "a.jpg", {{"fragmentSelection", 1}}, ".jpg", "-", "-"},
  });
}

// A name lengthened by earlier steps of a run may hold far more occurrences than any name on
// disk; none of them may be dropped.
TEST(ReplaceText, NamesLongerThanAFileNameKeepEveryOccurrence) {
  icu::UnicodeString dashed;
  for (int i = 0; i < 400; ++i) dashed.append(u"a-");  // 800 code units, 400 occurrences
  icu::UnicodeString emoji;
  for (int i = 0; i < 300; ++i) emoji.append(fromUtf8("😀"));  // 600 code units

  struct LongCase {
    const char* action;
    // A reference, so the rows share the two long strings instead of copying them; dashed and
    // emoji therefore have to outlive the table.
    const icu::UnicodeString& name;
    Parameters params;
    std::int32_t expectedLength;
    std::size_t marks;
    ChangeScriptEntry lastMark;
    ChangeScriptEntry lastFinal;
  };
  // The last marks follow from the lengths. Replacing the a's of dashed by bb turns each pair of
  // two units into three, so the last a moves from 399 * 2 = 798 to 399 * 3 = 1197 and the name
  // grows to 400 * 3 = 1200. Mode 12 picks the sixth match from the back: the last dash is at 799,
  // and five pairs earlier is 799 - 10 = 789.
  const LongCase cases[] = {
      {"Remove text",
       dashed,
       {{"searchTerm", "-"}},
       400,
       400,
       ChangeScriptEntry::range(799, 1),
       ChangeScriptEntry::range(400, 0)},
      {"Replace text",
       dashed,
       {{"searchTerm", "A"}, {"replacementTerm", "bb"}},
       1200,
       400,
       ChangeScriptEntry::range(798, 1),
       ChangeScriptEntry::range(1197, 2)},
      {"Replace text",
       dashed,
       {{"searchTerm", "-"}, {"replacementTerm", "+"}, {"replacementMode", 7}},
       800,
       1,
       ChangeScriptEntry::range(799, 1),
       ChangeScriptEntry::range(799, 1)},
      {"Replace text",
       dashed,
       {{"searchTerm", "-"}, {"replacementTerm", "+"}, {"replacementMode", 12}},
       800,
       1,
       ChangeScriptEntry::range(789, 1),
       ChangeScriptEntry::range(789, 1)},
      {"Replace text",
       emoji,
       {{"searchTerm", "😀"}, {"replacementTerm", "x"}},
       300,
       300,
       ChangeScriptEntry::range(598, 2),
       ChangeScriptEntry::range(299, 1)},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.action);
    std::unique_ptr<BaseRenameAction> action = makeAction(c.action, c.params);
    const OutputContext output = execute(*action, c.name);
    // All three values are dereferenced below, so the test has to stop here if one is absent.
    ASSERT_TRUE(output.newName && output.nameChangeScript && output.finalNameChangeScript);
    EXPECT_EQ(c.expectedLength, output.newName->length());
    // Both sizes are asserted before back() is called, which is undefined on an empty container.
    ASSERT_EQ(c.marks, output.nameChangeScript->size());
    ASSERT_EQ(c.marks, output.finalNameChangeScript->size());
    EXPECT_EQ(c.lastMark, output.nameChangeScript->back());
    EXPECT_EQ(c.lastFinal, output.finalNameChangeScript->back());
    // Marks of the first script are measured against the old name, those of the second against the
    // new one. Touching the end is allowed: removing the last dash gives (400,0) in a name of
    // length 400.
    for (const ChangeScriptEntry& entry : *output.nameChangeScript) {
      EXPECT_LE(entry.location + entry.length, c.name.length());
    }
    for (const ChangeScriptEntry& entry : *output.finalNameChangeScript) {
      EXPECT_LE(entry.location + entry.length, output.newName->length());
    }
  }
}

// Names that are not UTF-8 hold lone surrogates U+DC80 + byte for the stray bytes.
TEST(ReplaceTextActions, BytesThatAreNotUtf8PassThroughUntouched) {
  // The bytes FC, DF and FF are not valid UTF-8 in these places. Each becomes one code unit of its
  // own, so FC, the third byte, is found at index 2 with the value DC00 + FC = DCFC. The assertion
  // makes sure that the name really holds such units before the actions get it.
  const std::string bytes = "Gr\xFC\xDF \xFF-q.txt";
  const icu::UnicodeString name = platform::fromFileSystemBytes(bytes);
  ASSERT_EQ(0xDCFC, name.charAt(2));

  struct ByteCase {
    const char* action;
    Parameters params;
    const char* expectedBytes;
  };
  // The rows with zz find nothing, so the bytes must come back exactly as they were. The others
  // change text beside a stray byte: removing the dash, for instance, brings the q next to FF, and
  // neither may be altered by that.
  const ByteCase cases[] = {
      {"Replace text", {{"searchTerm", "zz"}, {"replacementTerm", "_"}}, "Gr\xFC\xDF \xFF-q.txt"},
      {"Remove text", {{"searchTerm", "zz"}}, "Gr\xFC\xDF \xFF-q.txt"},
      {"Replace at front", {{"replace", "zz"}, {"with", "_"}}, "Gr\xFC\xDF \xFF-q.txt"},
      {"Remove text at front", {{"replace", "zz"}}, "Gr\xFC\xDF \xFF-q.txt"},
      {"Replace at end", {{"replace", "zz"}, {"with", "_"}}, "Gr\xFC\xDF \xFF-q.txt"},
      {"Remove text at end", {{"replace", "zz"}}, "Gr\xFC\xDF \xFF-q.txt"},
      // Next to a change the stray bytes stay bytes.
      {"Remove text", {{"searchTerm", "-"}}, "Gr\xFC\xDF \xFFq.txt"},
      {"Replace text", {{"searchTerm", "gr"}, {"replacementTerm", "KR"}}, "KR\xFC\xDF \xFF-q.txt"},
      {"Replace at front", {{"replace", "GR"}, {"with", "x"}}, "x\xFC\xDF \xFF-q.txt"},
      {"Remove text at end", {{"replace", "-Q.TXT"}}, "Gr\xFC\xDF \xFF"},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.action);
    std::unique_ptr<BaseRenameAction> action = makeAction(c.action, c.params);
    const OutputContext output = execute(*action, name);
    ASSERT_TRUE(output.newName);
    // Compared as bytes rather than as Unicode text, because what counts is that the lone
    // surrogates turn back into the bytes they came from.
    EXPECT_EQ(c.expectedBytes, platform::toFileSystemBytes(*output.newName));
  }
}

TEST(ReplaceTextActions, SummariesDescribeTheSettings) {
  struct Summary {
    const char* action;
    Parameters params;
    const char* expected;
  };
  // Texts are compared to the letter, blanks included. The phrase about case appears only when
  // ignoreCase is exactly 1, so 3 leaves it out just as 0 does. Mode 7 reads as the last
  // occurrence and 9 as the 3rd to last, while 13, outside the menu, drops the phrase about
  // occurrences altogether.
  const Summary cases[] = {
      {"Replace text", {}, "Replace all occurrences of \"\" with \"\" while ignoring case."},
      {"Replace text",
       {{"searchTerm", "a"}, {"replacementTerm", "x"}, {"replacementMode", 7}, {"ignoreCase", 0}},
       "Replace only the last occurrence of \"a\" with \"x\"."},
      {"Replace text",
       {{"searchTerm", "a"}, {"replacementTerm", "x"}, {"replacementMode", 9}},
       "Replace only the 3rd to last occurrence of \"a\" with \"x\" while ignoring case."},
      {"Replace text",
       {{"searchTerm", "a"}, {"replacementTerm", "x"}, {"replacementMode", 13}},
       "Replace \"a\" with \"x\" while ignoring case."},
      {"Remove text",
       {{"searchTerm", "-"}, {"ignoreCase", 0}},
       "Remove all occurrences of \"-\" ."},
      {"Remove text",
       {{"searchTerm", "-"}, {"replacementMode", 2}},
       "Remove only the 2nd occurrence of \"-\"  while ignoring case."},
      {"Replace at front",
       {{"replace", "IMG_"}, {"with", "Photo-"}},
       "Replace \"IMG_\" with \"Photo-\" at beginning while ignoring case."},
      {"Replace at end",
       {{"replace", "_final"}, {"ignoreCase", 0}},
       "Replace \"_final\" with \"\" at end."},
      {"Remove text at front",
       {{"replace", "IMG_"}},
       "Remove 'IMG_' from beginning, ignoring case"},
      {"Remove text at front",
       {{"replace", "IMG_"}, {"ignoreCase", 0}},
       "Remove 'IMG_' from beginning"},
      {"Remove text at end", {{"replace", " copy"}}, "Remove ' copy' from end, ignoring case"},
      {"Remove text at end", {{"replace", " copy"}, {"ignoreCase", 3}}, "Remove ' copy' from end"},
      {"Completely rename", {{"newName", "Holiday"}}, "Completely rename to 'Holiday'"},
  };
  for (const Summary& c : cases) {
    SCOPED_TRACE(c.action);
    std::unique_ptr<BaseRenameAction> action = makeAction(c.action, c.params);
    EXPECT_EQ(c.expected, action->userDescription2());
  }
}

TEST(ReplaceTextActions, DefaultsOfEveryAction) {
  const ParameterList base = {{"active", PlistValue(1)}, {"fragmentSelection", PlistValue(1)}};
  // Takes its argument by value, so the list can be filled up and returned while base stays
  // unchanged for the next call. None of the lists passed in repeats a key of base.
  auto plus = [&base](ParameterList more) {
    more.insert(base.begin(), base.end());
    return more;
  };
  const ParameterList replaceText = plus({{"searchTerm", PlistValue("")},
                                          {"replacementTerm", PlistValue("")},
                                          {"replacementMode", PlistValue(0)},
                                          {"ignoreCase", PlistValue(1)}});
  const ParameterList atFront =
      plus({{"replace", PlistValue("")}, {"with", PlistValue("")}, {"ignoreCase", PlistValue(1)}});
  // The removing actions carry the same keys as the replacing ones, including replacementTerm or
  // with, so one expected list serves both. Dropping such a key from a removing action would fail
  // here.
  const std::pair<const char*, ParameterList> cases[] = {
      {"Replace text", replaceText},
      {"Remove text", replaceText},
      {"Replace at front", atFront},
      {"Remove text at front", atFront},
      {"Replace at end", atFront},
      {"Remove text at end", atFront},
      {"Completely rename", plus({{"newName", PlistValue("")}})},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    // Made by name and without test parameters, so that parameterList shows the defaults and
    // nothing else.
    std::unique_ptr<BaseAction> action = createActionNamed(name);
    ASSERT_NE(nullptr, action);
    EXPECT_EQ(name, action->actionName());
    EXPECT_EQ(expected, action->parameterList());
  }
}

TEST(ReplaceTextActions, ParameterViewsEditKeysOfTheDefaults) {
  // The names are written out by hand. An action added to this group has to be entered here, in
  // the table of defaults above and in the list of the next test, or these checks pass it by.
  for (const char* name :
       {"Replace text", "Remove text", "Replace at front", "Remove text at front", "Replace at end",
        "Remove text at end", "Completely rename"}) {
    expectParameterViewFits(name);
  }
}

TEST(ReplaceTextActions, AwkwardNamesAndExtremeParametersBreakNothing) {
  runOverAwkwardNames({"Replace text", "Remove text", "Replace at front", "Remove text at front",
                       "Replace at end", "Remove text at end", "Completely rename"});
}

TEST(ReplaceText, WritesTheNameToTheDebugLogForEveryPieceWhileTheLogIsOn) {
  std::mutex mutex;
  // Filled by the sink and read and cleared by logged. Both take the mutex, since lines may be
  // delivered on another thread.
  std::vector<std::string> lines;
  const bool wasOn = platform::loggerIsOn();
  platform::setLogSinkForTesting([&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  });
  auto logged = [&] {
    // The flush comes before the lock so that waiting lines have reached the sink when they are
    // counted. The sink needs the same mutex, so holding it during the flush could leave the two
    // waiting for each other.
    platform::flushLog();
    std::lock_guard lock(mutex);
    int count = 0;
    // The comparison adds 0 or 1, so a line counts once at most. Clearing the lines afterwards
    // lets the next call start from zero, which the check with the log switched off depends on.
    for (const std::string& line : lines) count += line.find("name: a-b-c") != std::string::npos;
    lines.clear();
    return count;
  };
  std::unique_ptr<BaseRenameAction> action = makeAction("Remove text", {{"searchTerm", "-"}});

  platform::setLoggerIsOn(true);
  EXPECT_EQ("abc", toUtf8(*execute(*action, fromUtf8("a-b-c")).newName));
  // The name a-b-c holds two dashes with two lines for each, which makes 4; the c after the last
  // dash adds none.
  EXPECT_EQ(4, logged());  // the text before each occurrence, and the occurrence's replacement
  platform::setLoggerIsOn(false);
  EXPECT_EQ("abc", toUtf8(*execute(*action, fromUtf8("a-b-c")).newName));
  EXPECT_EQ(0, logged());

  platform::setLoggerIsOn(wasOn);
  // The sink refers to mutex and lines, which are locals of this test, so it has to be taken out
  // before they go. The checks above are EXPECT and not ASSERT, which would return early on a
  // failure and skip the two restoring calls.
  platform::setLogSinkForTesting({});
}

}  // namespace
}  // namespace velmora
