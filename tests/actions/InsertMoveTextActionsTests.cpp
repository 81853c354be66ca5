/*
 * Checks the ten actions that add, insert or move text within a name. Table rows go to runCases
 * with the action, the received name, the parameters, the expected name and two change scripts:
 * the first marks where text was taken, as a range "(5,4)", or put, as a point "@2", and the
 * second marks the new or moved text in the result. "-" means a script is not set and "" that it
 * is set but empty. Tests that need earlier scripts, raw bytes or summaries build their action
 * with makeAction.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "ActionTestSupport.h"
#include "actions/ActionFactory.h"
#include "actions/BaseAction.h"
#include "actions/CompositeRenameAction.h"
#include "actions/UnicodeText.h"
#include "actions/text/InsertMoveTextActions.h"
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

// "e" followed by U+0301, two code units that compose to the single "é". It is a macro so that it
// joins neighbouring literals, and a literal of its own so that "\x81" cannot swallow a following
// hex digit.
#define DECOMPOSED_E_ACUTE "e\xCC\x81"

// Offsets count within the selected part: with selection 3 the part is ".jpg", 4 units long, so
// the added "X" is at 4, although it is at 9 in the full name. The final range is recorded even
// for an empty string, as "(0,0)", and the emoji counts as 2 units.
TEST(AddText, AddsAtTheFrontOrTheEnd) {
  runCases({
      {"Add to front", "photo", {{"string", "New_"}}, "New_photo", "-", "(0,4)"},
      {"Add to end", "photo", {{"string", "_v2"}}, "photo_v2", "-", "(5,3)"},
      {"Add to front", "photo", {}, "photo", "-", "(0,0)"},
      {"Add to end", "", {{"string", "x"}}, "x", "-", "(0,1)"},
      {"Add to front", "a", {{"string", "😀"}}, "😀a", "-", "(0,2)"},
      {"Add to end",
       "photo.jpg",
       {{"string", "X"}, {"fragmentSelection", 1}},
       "photoX.jpg",
       "-",
       "(5,1)"},
      {"Add to end",
       "photo.jpg",
       {{"string", "X"}, {"fragmentSelection", 3}},
       "photo.jpgX",
       "-",
       "(4,1)"},
      // No normalization: a decomposed name stays decomposed.
      {"Add to front",
       "Caf" DECOMPOSED_E_ACUTE,
       {{"string", "x"}},
       "xCaf" DECOMPOSED_E_ACUTE,
       "-",
       "(0,1)"},
  });
}

// Mode 1 counts back from the end: in "abcd" position 1 becomes 4 - 1 = 3. Points from 0 to the
// length are accepted; beyond them the name is unchanged and no script is set. In "a😀b" offset 2
// lies inside the pair and drops to 1, whether it was counted from the start or as 4 - 2 from the
// end.
TEST(InsertAtPosition, CountsFromEitherEndAndNeverSplitsAPair) {
  runCases({
      {"Insert at position", "abcd", {{"text", "X"}, {"position", 2}}, "abXcd", "@2", "(2,1)"},
      {"Insert at position",
       "abcd",
       {{"text", "X"}, {"position", 1}, {"mode", 1}},
       "abcXd",
       "@3",
       "(3,1)"},
      {"Insert at position", "abcd", {{"text", "X"}, {"position", 5}}, "abcd", "-", "-"},
      {"Insert at position", "abcd", {{"text", "X"}, {"position", -1}}, "abcd", "-", "-"},
      {"Insert at position",
       "abcd",
       {{"text", "X"}, {"position", 2147483647}, {"mode", 1}},
       "abcd",
       "-",
       "-"},
      {"Insert at position", "abcd", {{"text", "X"}, {"position", 4}}, "abcdX", "@4", "(4,1)"},
      {"Insert at position",
       "abcd",
       {{"text", "X"}, {"position", 4}, {"mode", 1}},
       "Xabcd",
       "@0",
       "(0,1)"},
      {"Insert at position", "abcd", {{"text", "X"}, {"position", "2"}}, "abXcd", "@2", "(2,1)"},
      // An empty text marks the point but adds no final range.
      {"Insert at position", "abcd", {{"position", 2}}, "abcd", "@2", "-"},
      // A position inside a surrogate pair moves to the pair's start.
      {"Insert at position", "a😀b", {{"text", "X"}, {"position", 2}}, "aX😀b", "@1", "(1,1)"},
      {"Insert at position",
       "a😀b",
       {{"text", "X"}, {"position", 2}, {"mode", 1}},
       "aX😀b",
       "@1",
       "(1,1)"},
      {"Insert at position", "a😀b", {{"text", "X"}, {"position", 3}}, "a😀Xb", "@3", "(3,1)"},
  });
}

// Mode 0 picks the first occurrence and 6 the last; mode 3 finds nothing in "banana", which has
// three "a"s. The part is composed before the search, so the offsets belong to the composed form:
// in "Café Café" the second "é" is at 8, although the received name is longer. Ignoring case folds
// the text, which lets "SS" match "ß".
TEST(InsertInFrontOfText, InsertsInFrontOfTheSelectedOccurrence) {
  runCases({
      {"Insert in front of text",
       "banana",
       {{"text", "X"}, {"searchTerm", "a"}, {"mode", 6}},
       "bananXa",
       "@5",
       "(5,1)"},
      {"Insert in front of text",
       "banana",
       {{"text", "X"}, {"searchTerm", "AN"}},
       "bXanana",
       "@1",
       "(1,1)"},
      {"Insert in front of text",
       "banana",
       {{"text", "X"}, {"searchTerm", "AN"}, {"ignoreCase", 0}},
       "banana",
       "-",
       "-"},
      {"Insert in front of text",
       "banana",
       {{"text", "X"}, {"searchTerm", "q"}},
       "banana",
       "-",
       "-"},
      {"Insert in front of text",
       "banana",
       {{"text", "X"}, {"searchTerm", "a"}, {"mode", 3}},
       "banana",
       "-",
       "-"},
      // Not found: the part comes back composed.
      {"Insert in front of text",
       "Caf" DECOMPOSED_E_ACUTE,
       {{"text", "X"}, {"searchTerm", "q"}},
       "Café",
       "-",
       "-"},
      {"Insert in front of text",
       "Caf" DECOMPOSED_E_ACUTE " Caf" DECOMPOSED_E_ACUTE,
       {{"text", "X"}, {"searchTerm", "é"}, {"mode", 6}},
       "Café CafXé",
       "@8",
       "(8,1)"},
      {"Insert in front of text",
       "Straße",
       {{"text", "X"}, {"searchTerm", "SS"}},
       "StraXße",
       "@4",
       "(4,1)"},
      {"Insert in front of text",
       "a😀b😀",
       {{"text", "X"}, {"searchTerm", "😀"}, {"mode", 6}},
       "a😀bX😀",
       "@4",
       "(4,1)"},
  });
}

// The insertion point is the end of the match, not its start plus the length of the search text,
// since folding and composing can make these differ: "ß" finds "SS" at 4 in "STRASSE", so the
// point is 6, where the search text's one unit would give 5.
TEST(InsertAfterExistingText, InsertsAfterTheOccurrenceAsFound) {
  runCases({
      {"Insert at end of text",
       "banana",
       {{"text", "-"}, {"searchTerm", "an"}, {"mode", 1}},
       "banan-a",
       "@5",
       "(5,1)"},
      {"Insert at end of text",
       "banana",
       {{"text", "X"}, {"searchTerm", "a"}, {"mode", 6}},
       "bananaX",
       "@6",
       "(6,1)"},
      // Not found: the scripts are emptied all the same.
      {"Insert at end of text", "banana", {{"text", "X"}, {"searchTerm", "q"}}, "banana", "", ""},
      // The match is shorter or longer than the search text: the insertion follows the match.
      {"Insert at end of text",
       "Straße",
       {{"text", "X"}, {"searchTerm", "ss"}},
       "StraßXe",
       "@5",
       "(5,1)"},
      {"Insert at end of text",
       "STRASSE",
       {{"text", "X"}, {"searchTerm", "ß"}},
       "STRASSXE",
       "@6",
       "(6,1)"},
      {"Insert at end of text",
       "\xEF\xAC\x81le",  // U+FB01 LATIN SMALL LIGATURE FI
       {{"text", "X"}, {"searchTerm", "FI"}},
       "\xEF\xAC\x81Xle",
       "@1",
       "(1,1)"},
      {"Insert at end of text",
       "Caf" DECOMPOSED_E_ACUTE "s",
       {{"text", "X"}, {"searchTerm", "é"}},
       "CaféXs",
       "@4",
       "(4,1)"},
      {"Insert at end of text",
       "Cafés",
       {{"text", "X"}, {"searchTerm", DECOMPOSED_E_ACUTE}},
       "CaféXs",
       "@4",
       "(4,1)"},
      {"Insert at end of text", "😀😀", {{"text", "X"}, {"searchTerm", "😀"}}, "😀X😀", "@2", "(2,1)"},
  });
}

// The earlier context holds marks such as a preceding action could leave. Neither may remain: the
// first "an" ends at 3, so the scripts hold "@3" and "(3,1)" alone.
TEST(InsertAfterExistingText, ChangeScriptsHoldOnlyThisActionsMarks) {
  std::unique_ptr<BaseRenameAction> action =
      makeAction("Insert at end of text", {{"text", "X"}, {"searchTerm", "an"}});
  OutputContext earlier;
  earlier.nameChangeScript = ChangeScript{ChangeScriptEntry::range(0, 3)};
  earlier.finalNameChangeScript = ChangeScript{ChangeScriptEntry::position(2)};
  const OutputContext output = execute(*action, fromUtf8("banana"), earlier);
  EXPECT_EQ("@3", scriptText(output.nameChangeScript));
  EXPECT_EQ("(3,1)", scriptText(output.finalNameChangeScript));
}

// The text is cut out and then joined to what is left: without "Trip", " 2019" has 5 units, so the
// final range is "(5,4)". The piece that moves is the one found in the name, so "trip" moves
// "Trip", "SS" moves "ß", and a decomposed "é" keeps its 2 units.
TEST(MoveText, MovesTheFirstOccurrenceAsFound) {
  runCases({
      {"Move text to front", "Trip 2019", {{"text", "2019"}}, "2019Trip ", "(5,4)", "(0,4)"},
      {"Move text to end", "Trip 2019", {{"text", "trip"}}, " 2019Trip", "(0,4)", "(5,4)"},
      {"Move text to end",
       "Trip 2019",
       {{"text", "trip"}, {"ignoreCase", 0}},
       "Trip 2019",
       "-",
       "-"},
      // Any value other than 0 ignores case in finding the text to move.
      {"Move text to end",
       "Trip 2019",
       {{"text", "trip"}, {"ignoreCase", 2}},
       " 2019Trip",
       "(0,4)",
       "(5,4)"},
      {"Move text to end", "Trip 2019", {{"text", "q"}}, "Trip 2019", "-", "-"},
      {"Move text to end", "Trip 2019", {}, "Trip 2019", "-", "-"},
      {"Move text to front", "Straße", {{"text", "SS"}}, "ßStrae", "(4,1)", "(0,1)"},
      {"Move text to end", "a😀b", {{"text", "😀"}}, "ab😀", "(1,2)", "(2,2)"},
      // Not normalized: a decomposed é moves whole, as found.
      {"Move text to front",
       "Caf" DECOMPOSED_E_ACUTE,
       {{"text", "é"}},
       DECOMPOSED_E_ACUTE "Caf",
       "(3,2)",
       "(0,2)"},
  });
}

// The position counts in the name without the moved text, but the first script refers to the
// received name. Taking "b" from "abc" leaves "ac"; 0 from the end is offset 2 there, and because
// that lies behind the cut, the removed unit is added back to give 3. A point before the cut is
// not shifted, as when "c" moves to 0.
TEST(MoveText, ToAPositionInTheShortenedName) {
  // Position 3 fits "abc" but not "ac", so nothing moves. The smallest int is written as
  // -2147483647 - 1 because 2147483648 does not fit in a 32-bit int. In "😀😀" offset 1 is inside
  // the first pair and drops to 0.
  runCases({
      // The insertion point is marked in the name as received: the gap after "c" is 3 there.
      {"Move text to position",
       "abc",
       {{"text", "b"}, {"position", 0}, {"mode", 1}},
       "acb",
       "(1,1)@3",
       "(2,1)"},
      {"Move text to position", "abc", {{"text", "c"}, {"position", 0}}, "cab", "(2,1)@0", "(0,1)"},
      // Beyond the shortened name, or before its start: the text stays where it is.
      {"Move text to position", "abc", {{"text", "b"}, {"position", 5}}, "abc", "-", "-"},
      {"Move text to position", "abc", {{"text", "b"}, {"position", 3}}, "abc", "-", "-"},
      {"Move text to position", "abc", {{"text", "b"}, {"position", -1}}, "abc", "-", "-"},
      {"Move text to position",
       "abc",
       {{"text", "b"}, {"position", -2147483647 - 1}, {"mode", 1}},
       "abc",
       "-",
       "-"},
      {"Move text to position", "😀😀x", {{"text", "x"}, {"position", 1}}, "x😀😀", "(4,1)@0", "(0,1)"},
  });
}

// The search runs in what is left after the cut, so its result is shifted when it lies behind the
// cut. In "axbz" the cut leaves "abz", where "z" ends at 3, and the mark is 3 + 1 = 4. In "a-b-c_"
// the last "-" ends at 4, before the cut at 5, so the mark stays 4. The moved text can therefore
// not be found as its own neighbour.
TEST(MoveText, NextToExistingTextInTheShortenedName) {
  // ignoreCase governs finding the text to move, ignoreCaseOfInsertionStrategy finding its
  // neighbour. Setting the second to 0 stops "trip" from matching "Trip"; setting the first to 0
  // changes nothing for "2019", which has no case.
  runCases({
      {"Move text after existing text",
       "axbz",
       {{"text", "x"}, {"searchTerm", "z"}},
       "abzx",
       "(1,1)@4",
       "(3,1)"},
      {"Move text after existing text",
       "axb",
       {{"text", "x"}, {"searchTerm", "q"}},
       "axb",
       "-",
       "-"},
      {"Move text after existing text",
       "a-b-c_",
       {{"text", "_"}, {"searchTerm", "-"}, {"mode", 6}},
       "a-b-_c",
       "(5,1)@4",
       "(4,1)"},
      {"Move text in front of existing text",
       "Trip 2019",
       {{"text", "2019"}, {"searchTerm", "trip"}},
       "2019Trip ",
       "(5,4)@0",
       "(0,4)"},
      {"Move text in front of existing text",
       "x-a-b",
       {{"text", "x"}, {"searchTerm", "b"}},
       "-a-xb",
       "(0,1)@4",
       "(3,1)"},
      // The two searches have their own case switches.
      {"Move text in front of existing text",
       "Trip 2019",
       {{"text", "2019"}, {"searchTerm", "trip"}, {"ignoreCaseOfInsertionStrategy", 0}},
       "Trip 2019",
       "-",
       "-"},
      {"Move text in front of existing text",
       "Trip 2019",
       {{"text", "2019"}, {"searchTerm", "trip"}, {"ignoreCase", 0}},
       "2019Trip ",
       "(5,4)@0",
       "(0,4)"},
      // The search for the existing text runs in the name without the moved text.
      {"Move text in front of existing text",
       "ab",
       {{"text", "a"}, {"searchTerm", "a"}},
       "ab",
       "-",
       "-"},
      {"Move text after existing text",
       "Straße x",
       {{"text", " x"}, {"searchTerm", "SS"}},
       "Straß xe",
       "(6,2)@5",
       "(5,2)"},
  });
}

// In both moves "x" is found, but the second step fails, since the remaining "ab" has no "q" and
// no offset 9. The move is then given up as a whole: "x" stays in place and the earlier "(0,1)" is
// kept, whereas Insert at end of text empties the scripts.
TEST(MoveText, AMoveThatCannotPutTheTextBackLeavesTheScriptsAsTheyWere) {
  for (const char* actionName : {"Move text after existing text", "Move text to position"}) {
    SCOPED_TRACE(actionName);
    std::unique_ptr<BaseRenameAction> action =
        makeAction(actionName, {{"text", "x"}, {"searchTerm", "q"}, {"position", 9}});
    OutputContext earlier;
    earlier.nameChangeScript = ChangeScript{ChangeScriptEntry::range(0, 1)};
    const OutputContext output = execute(*action, fromUtf8("axb"), earlier);
    EXPECT_EQ("axb", toUtf8(*output.newName));
    EXPECT_EQ("(0,1)", scriptText(output.nameChangeScript));
    EXPECT_EQ("-", scriptText(output.finalNameChangeScript));
  }
}

// Names that are not UTF-8 hold lone surrogates U+DC80 + byte for the stray bytes.
TEST(InsertMoveTextActions, BytesThatAreNotUtf8PassThroughUntouched) {
  const std::string bytes = "Gr\xFC\xDF \xFF-q.txt";
  const icu::UnicodeString name = platform::fromFileSystemBytes(bytes);
  // Confirms that the stray byte 0xFC became one code unit, 0xDCFC. Without that the cases below
  // would not exercise stray bytes, so the test ends here.
  ASSERT_EQ(0xDCFC, name.charAt(2));

  struct ByteCase {
    const char* action;
    Parameters params;
    const char* expectedBytes;
  };
  // The rows that search for "zz" find nothing and must give back the same bytes. The others
  // change the name close to stray bytes: as each of these takes one unit, position 3 falls
  // between 0xFC and 0xDF, and "GR" still matches the "Gr" in front of them.
  const ByteCase cases[] = {
      {"Insert in front of text", {{"text", "X"}, {"searchTerm", "zz"}}, "Gr\xFC\xDF \xFF-q.txt"},
      {"Insert at end of text", {{"text", "X"}, {"searchTerm", "zz"}}, "Gr\xFC\xDF \xFF-q.txt"},
      {"Move text to front", {{"text", "zz"}}, "Gr\xFC\xDF \xFF-q.txt"},
      {"Move text to end", {{"text", "zz"}}, "Gr\xFC\xDF \xFF-q.txt"},
      {"Move text to position", {{"text", "zz"}}, "Gr\xFC\xDF \xFF-q.txt"},
      {"Move text in front of existing text",
       {{"text", "q"}, {"searchTerm", "zz"}},
       "Gr\xFC\xDF \xFF-q.txt"},
      {"Move text after existing text",
       {{"text", "q"}, {"searchTerm", "zz"}},
       "Gr\xFC\xDF \xFF-q.txt"},
      {"Add to front", {{"string", "X"}}, "XGr\xFC\xDF \xFF-q.txt"},
      {"Add to end", {{"string", "X"}}, "Gr\xFC\xDF \xFF-q.txtX"},
      {"Insert at position", {{"text", "X"}, {"position", 3}}, "Gr\xFCX\xDF \xFF-q.txt"},
      {"Insert in front of text", {{"text", "X"}, {"searchTerm", "-"}}, "Gr\xFC\xDF \xFFX-q.txt"},
      {"Move text to front", {{"text", "-"}}, "-Gr\xFC\xDF \xFFq.txt"},
      {"Move text after existing text",
       {{"text", "-"}, {"searchTerm", "GR"}},
       "Gr-\xFC\xDF \xFFq.txt"},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.action);
    std::unique_ptr<BaseRenameAction> action = makeAction(c.action, c.params);
    const OutputContext output = execute(*action, name);
    ASSERT_TRUE(output.newName);
    EXPECT_EQ(c.expectedBytes, platform::toFileSystemBytes(*output.newName));
  }
}

// For occurrences the stored mode counts from 0 and the text from 1: mode 0 reads "1st", mode 1
// "2nd", and mode 6 "last". For positions the mode chooses start or end, and the number is shown
// as stored.
TEST(InsertMoveTextActions, SummariesDescribeTheSettings) {
  struct Summary {
    const char* action;
    Parameters params;
    const char* expected;
  };
  const Summary cases[] = {
      {"Add to front", {}, "Add '' to beginning"},
      {"Add to front", {{"string", "New_"}}, "Add 'New_' to beginning"},
      {"Add to end", {{"string", "_v2"}}, "Add '_v2' to end"},
      {"Insert at position",
       {{"text", "X"}, {"position", 3}, {"mode", 1}},
       "Insert 'X' at position 3 from the end"},
      {"Insert at position",
       {{"text", "X"}, {"position", 2}},
       "Insert 'X' at position 2 from the start"},
      {"Insert in front of text",
       {{"text", "X"}, {"searchTerm", "a"}, {"mode", 6}},
       "Insert 'X' in front of the last occurrence of 'a' while ignoring case"},
      {"Insert in front of text",
       {{"text", "X"}, {"searchTerm", "a"}, {"ignoreCase", 0}},
       "Insert 'X' in front of the 1st occurrence of 'a'"},
      {"Insert at end of text",
       {{"text", "-"}, {"searchTerm", "an"}, {"mode", 1}},
       "Insert '-' after the the 2nd occurrence of 'an' while ignoring case"},
      {"Move text to front", {{"text", "2019"}}, "Move \"2019\" to the front while ignoring case."},
      {"Move text to front", {{"text", "2019"}, {"ignoreCase", 0}}, "Move \"2019\" to the front."},
      {"Move text to end", {{"text", "trip"}}, "Move \"trip\" to the end while ignoring case."},
      {"Move text to position",
       {{"text", "b"}, {"mode", 1}},
       "Move \"b\" to position 0 from the end while ignoring case."},
      {"Move text in front of existing text",
       {{"text", "x"}, {"searchTerm", "z"}, {"ignoreCase", 0}},
       "Move \"x\" in front of the 1st occurrence of\"z\"."},
      {"Move text after existing text",
       {{"text", "x"}, {"searchTerm", "z"}, {"mode", 6}},
       "Move \"x\" after the last occurrence of \"z\" while ignoring case."},
  };
  for (const Summary& c : cases) {
    SCOPED_TRACE(c.action);
    std::unique_ptr<BaseRenameAction> action = makeAction(c.action, c.params);
    EXPECT_EQ(c.expected, action->userDescription2());
  }
}

TEST(InsertMoveTextActions, DefaultsOfEveryAction) {
  const ParameterList base = {{"active", PlistValue(1)}, {"fragmentSelection", PlistValue(1)}};
  auto plus = [&base](ParameterList more) {
    more.insert(base.begin(), base.end());
    return more;
  };
  // The two insert actions that search share this list. The moves next to existing text need a
  // second case switch, because they search twice.
  const ParameterList nextToText = plus({{"text", PlistValue("")},
                                         {"searchTerm", PlistValue("")},
                                         {"mode", PlistValue(0)},
                                         {"ignoreCase", PlistValue(1)}});
  const ParameterList move = plus({{"text", PlistValue("")}, {"ignoreCase", PlistValue(1)}});
  const ParameterList moveNextToText = plus({{"text", PlistValue("")},
                                             {"ignoreCase", PlistValue(1)},
                                             {"searchTerm", PlistValue("")},
                                             {"mode", PlistValue(0)},
                                             {"ignoreCaseOfInsertionStrategy", PlistValue(1)}});
  const std::pair<const char*, ParameterList> cases[] = {
      {"Add to front", plus({{"string", PlistValue("")}})},
      {"Add to end", plus({{"string", PlistValue("")}})},
      {"Insert at position",
       plus({{"text", PlistValue("")}, {"position", PlistValue(0)}, {"mode", PlistValue(0)}})},
      {"Insert in front of text", nextToText},
      {"Insert at end of text", nextToText},
      {"Move text to front", move},
      {"Move text to end", move},
      {"Move text to position", plus({{"text", PlistValue("")},
                                      {"ignoreCase", PlistValue(1)},
                                      {"position", PlistValue(0)},
                                      {"mode", PlistValue(0)}})},
      {"Move text in front of existing text", moveNextToText},
      {"Move text after existing text", moveNextToText},
  };
  // The name creates the action and must also come back from actionName, so the two cannot drift
  // apart. Lists are compared whole, so a missing or extra key fails too.
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    std::unique_ptr<BaseAction> action = createActionNamed(name);
    ASSERT_NE(nullptr, action);
    EXPECT_EQ(name, action->actionName());
    EXPECT_EQ(expected, action->parameterList());
  }
}

// A new composite is not empty but starts with one step. The cast checks the type of that step as
// well, so a different class reporting the name "Add to front" would fail.
TEST(InsertMoveTextActions, AddToFrontIsTheFirstStepOfANewMultiStepAction) {
  auto composite = BaseAction::make<CompositeRenameAction>();
  ASSERT_EQ(1, composite->count());
  BaseAction* first = composite->actionAtIndex(0);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ("Add to front", first->actionName());
  EXPECT_NE(nullptr, dynamic_cast<AddToBeginningAction*>(first));
}

// The names are listed by hand here and in the next test, so an action added later has to be
// entered in both to be covered.
TEST(InsertMoveTextActions, ParameterViewsEditKeysOfTheDefaults) {
  for (const char* name :
       {"Add to front", "Add to end", "Insert at position", "Insert in front of text",
        "Insert at end of text", "Move text to front", "Move text to end", "Move text to position",
        "Move text in front of existing text", "Move text after existing text"}) {
    expectParameterViewFits(name);
  }
}

// Holds no expected results of its own: the helper does the checking, and this list decides which
// actions it runs.
TEST(InsertMoveTextActions, AwkwardNamesAndExtremeParametersBreakNothing) {
  runOverAwkwardNames({"Add to front", "Add to end", "Insert at position",
                       "Insert in front of text", "Insert at end of text", "Move text to front",
                       "Move text to end", "Move text to position",
                       "Move text in front of existing text", "Move text after existing text"});
}

}  // namespace
}  // namespace velmora
