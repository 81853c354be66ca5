/*
 * Checks the three actions that cut text out of a name by place: at the front, from the end, and
 * anywhere between two places. The helpers positions, occurrences and count build the parameters
 * for the ways of choosing those places, and the shared runCases compares the new name with its
 * marks. A range mark reads (start,length), a single place reads @n, and both count UTF-16 code
 * units of the name as given. The tables expect no marks on the new name. Later tests cover
 * extensions, stray bytes, summaries, defaults and a sweep of extreme values.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/ActionFactory.h"
#include "actions/BaseAction.h"
#include "actions/UnicodeText.h"
#include "actions/text/RemoveByPositionActions.h"
#include "platform/TextEncoding.h"

namespace velmora {
namespace {

using platform::PlistValue;
using testing::entriesLieInside;
using testing::noNewLoneSurrogates;
using testing::Parameters;
using testing::run;
using testing::runCases;
using testing::scriptText;

// Sets both places by index. An end value of 0 counts from the start and any other from the end:
// positions(2, 1, 0, 1) on the seven units of "abcdefg" starts at 7 - 2 = 5 and stops at 7 - 0 =
// 7, which removes (5,2).
Parameters positions(int from, int fromEnd, int to, int toEnd) {
  return {{"fromMode", 0}, {"fromPosition", from},   {"fromWhichEndOfPosition", fromEnd},
          {"toMode", 0},   {"toPositionNumber", to}, {"toWhichEndOfPosition", toEnd}};
}

// Sets both places by a text to search for. Occurrence numbers 0 to 5 mean the first to the sixth,
// and from 6 on they count from the back, 6 being the last. An end value of 0 takes the beginning
// of the text found, 1 its end. The two case switches are left out, so case is ignored unless a
// row adds one.
Parameters occurrences(const char* from, int fromOccurrence, int fromEnd, const char* to,
                       int toOccurrence, int toEnd) {
  return {{"fromMode", 1},
          {"fromSearchTerm", from},
          {"fromWhichOccurence", fromOccurrence},
          {"fromWhichEndOfOccurence", fromEnd},
          {"toMode", 1},
          {"toSearchTerm", to},
          {"toOccurenceNumber", toOccurrence},
          {"toWhichEndOfOccurence", toEnd}};
}

// Sets the start by index from the front, and the end as a number of characters away from it:
// after the start when before is 0, in front of it when before is 1.
Parameters count(int from, int characters, int before) {
  return {{"fromMode", 0},
          {"fromPosition", from},
          {"toMode", 2},
          {"removeNumberOfCharacters", characters},
          {"removeNumberOfCharactersFromWhichEnd", before}};
}

// The count is held between 0 and the length of the name, so INT_MIN acts like 0 and INT_MAX like
// the full length. A mark is recorded even when nothing goes, as (0,0). The row with "2" shows
// that a number given as text is read as a number.
TEST(RemoveAtFront, RemovesTheFirstCharacters) {
  // "a😀bc" has five code units, with the pair at 1 and 2. A count of 2 would cut at index 2,
  // inside the pair, so the cut moves back to 1 and only the a goes: (0,1).
  runCases({
      {"Remove at front", "IMG_1234", {{"numberOfCharacters", 4}}, "1234", "(0,4)", "-"},
      {"Remove at front", "abc", {{"numberOfCharacters", 20}}, "", "(0,3)", "-"},
      {"Remove at front", "abc", {}, "abc", "(0,0)", "-"},
      {"Remove at front", "abc", {{"numberOfCharacters", "2"}}, "c", "(0,2)", "-"},
      {"Remove at front", "abc", {{"numberOfCharacters", -3}}, "abc", "(0,0)", "-"},
      {"Remove at front", "abc", {{"numberOfCharacters", INT_MIN}}, "abc", "(0,0)", "-"},
      {"Remove at front", "abc", {{"numberOfCharacters", INT_MAX}}, "", "(0,3)", "-"},
      {"Remove at front", "", {{"numberOfCharacters", 3}}, "", "(0,0)", "-"},
      // A count that ends inside a surrogate pair stops before the pair.
      {"Remove at front", "😀abc", {{"numberOfCharacters", 1}}, "😀abc", "(0,0)", "-"},
      {"Remove at front", "😀abc", {{"numberOfCharacters", 2}}, "abc", "(0,2)", "-"},
      {"Remove at front", "a😀bc", {{"numberOfCharacters", 2}}, "😀bc", "(0,1)", "-"},
      // Code units, not characters: the combining accent stays behind.
      {"Remove at front", "e\xCC\x81t", {{"numberOfCharacters", 1}}, "\xCC\x81t", "(0,1)", "-"},
  });
}

// A removal of nothing marks the end of the name, (3,0) for "abc", where the action for the front
// marks (0,0).
TEST(RemoveFromEnd, RemovesTheLastCharacters) {
  // The cut moves back to the start of a pair here as well, which at this end means that more goes
  // than was asked for. "abc😀" has five units, a count of 1 cuts at 4, inside the pair, and moving
  // to 3 removes two units: (3,2).
  runCases({
      {"Remove from end", "report_2020", {{"numberOfCharacters", 4}}, "report_", "(7,4)", "-"},
      {"Remove from end", "abc", {{"numberOfCharacters", 20}}, "", "(0,3)", "-"},
      {"Remove from end", "abc", {}, "abc", "(3,0)", "-"},
      {"Remove from end", "abc", {{"numberOfCharacters", -2}}, "abc", "(3,0)", "-"},
      {"Remove from end", "abc", {{"numberOfCharacters", INT_MAX}}, "", "(0,3)", "-"},
      {"Remove from end", "abc", {{"numberOfCharacters", INT_MIN}}, "abc", "(3,0)", "-"},
      // A cut inside a surrogate pair takes the whole pair.
      {"Remove from end", "abc😀", {{"numberOfCharacters", 1}}, "abc", "(3,2)", "-"},
      {"Remove from end", "abc😀", {{"numberOfCharacters", 2}}, "abc", "(3,2)", "-"},
      {"Remove from end", "ab😀c", {{"numberOfCharacters", 2}}, "ab", "(2,3)", "-"},
  });
}

TEST(RemoveFromEnd, ReplacesWhatEarlierStepsMarked) {
  auto action = BaseAction::make<RemoveFromEndAction>();
  action->setValue(PlistValue(0), "fragmentSelection");
  action->setValue(PlistValue(2), "numberOfCharacters");
  // Calls the action directly instead of through run, because the output has to carry a mark
  // before the action starts.
  InputContext input;
  input.currentName = fromUtf8("abcdef");
  OutputContext output;
  output.nameChangeScript = ChangeScript{ChangeScriptEntry::position(1)};
  action->executeWithInputContext(input, output);
  EXPECT_EQ("abcd", toUtf8(*output.newName));
  // The position 1 from before is gone and only the action's own range is left. An action that
  // appended would give "@1(4,2)".
  EXPECT_EQ("(4,2)", scriptText(output.nameChangeScript));
}

// A range is removed and marked when both places exist and the end is not before the start.
// Otherwise the name stays, and the places that could be found are marked singly, the start first.
TEST(RemoveAnywhere, RemovesBetweenPositions) {
  // A place equal to the length may end a range, as 7 does in positions(0, 0, 7, 0), but is not
  // marked when it stands alone: positions(7, 0, 9, 0) marks nothing. The rows with INT_MIN and
  // INT_MAX need care in the arithmetic, since 3 - INT_MIN does not fit an int. In "a😀b" the end 2
  // lies inside the pair and moves to 1, so with the start at 3 the marks are "@3@1".
  runCases({
      {"Remove anywhere", "abcdefg", positions(2, 0, 5, 0), "abfg", "(2,3)", "-"},
      {"Remove anywhere", "abcdefg", positions(2, 1, 0, 1), "abcde", "(5,2)", "-"},
      {"Remove anywhere", "abcdefg", positions(0, 0, 7, 0), "", "(0,7)", "-"},
      {"Remove anywhere", "abcdefg", positions(3, 0, 3, 0), "abcdefg", "(3,0)", "-"},
      // Any value but 0 counts from the end.
      {"Remove anywhere", "abcdefg", positions(3, 2, 1, 5), "abcdg", "(4,2)", "-"},
      // An end before the start removes nothing and marks both places.
      {"Remove anywhere", "abcdefg", positions(5, 0, 2, 0), "abcdefg", "@5@2", "-"},
      // Places outside the part are not marked.
      {"Remove anywhere", "abcdefg", positions(2, 0, 8, 0), "abcdefg", "@2", "-"},
      {"Remove anywhere", "abcdefg", positions(-1, 0, 3, 0), "abcdefg", "@3", "-"},
      {"Remove anywhere", "abcdefg", positions(7, 0, 9, 0), "abcdefg", "-", "-"},
      {"Remove anywhere", "abc", positions(INT_MIN, 1, INT_MAX, 1), "abc", "-", "-"},
      {"Remove anywhere", "abc", positions(INT_MAX, 0, INT_MIN, 0), "abc", "-", "-"},
      {"Remove anywhere", "", positions(0, 0, 0, 0), "", "(0,0)", "-"},
      // Places inside a surrogate pair move to its start.
      {"Remove anywhere", "a😀b", positions(2, 0, 4, 0), "a", "(1,3)", "-"},
      {"Remove anywhere", "a😀b", positions(0, 0, 2, 0), "😀b", "(0,1)", "-"},
      {"Remove anywhere", "a😀b", positions(3, 0, 2, 0), "a😀b", "@3@1", "-"},
      // Unknown modes give no start or no end.
      {"Remove anywhere", "abc", {{"fromMode", 5}, {"toPositionNumber", 2}}, "abc", "@2", "-"},
      {"Remove anywhere", "abc", {{"fromPosition", 1}, {"toMode", 9}}, "abc", "@1", "-"},
  });
}

// The two searches do not depend on each other: the end is looked for in the whole part, not from
// the start onwards, so it may well come first.
TEST(RemoveAnywhere, RemovesBetweenOccurrences) {
  // "a-b_c-d_e" has dashes at 1 and 5 and underscores at 3 and 7. The second underscore as start
  // and the last dash as end give 7 and 5, the wrong way round, so nothing goes and both are
  // marked. With the roles exchanged, the end of the last dash is 6 and the second underscore is
  // 7, which removes the d as (6,1). In "a[xyz]b" the choice of ends decides whether the brackets
  // go: 2 to 5 keeps them, 1 to 6 takes them.
  runCases({
      {"Remove anywhere", "a[xyz]b", occurrences("[", 0, 1, "]", 0, 0), "a[]b", "(2,3)", "-"},
      {"Remove anywhere", "a[xyz]b", occurrences("[", 0, 0, "]", 0, 1), "ab", "(1,5)", "-"},
      // The last "-" and the 2nd "_" from the start; the end search covers the whole part.
      {"Remove anywhere", "a-b_c-d_e", occurrences("_", 1, 0, "-", 6, 0), "a-b_c-d_e", "@7@5", "-"},
      {"Remove anywhere", "a-b_c-d_e", occurrences("-", 6, 1, "_", 1, 0), "a-b_c-_e", "(6,1)", "-"},
      // Case is ignored by default ...
      {"Remove anywhere", "xAbCx", occurrences("a", 0, 0, "c", 0, 1), "xx", "(1,3)", "-"},
      // ... and respected when the switch is off (only exactly 1 ignores case).
      {"Remove anywhere", "xAbCx",
       [] {
         // A small function builds the row because it needs one parameter more than the helper
         // sets. With case respected, "a" is not found in "xAbCx", while the end search still
         // ignores case and finds C at 3, so its end, 4, is the only mark.
         Parameters p = occurrences("a", 0, 0, "c", 0, 1);
         p.push_back({"fromIgnoreCase", 0});
         return p;
       }(),
       "xAbCx", "@4", "-"},
      {"Remove anywhere", "xAbCx",
       [] {
         // Here the start text is a capital A and is found at 1. The switch value 2 makes the
         // search for "c" respect case, so C is not found and only the start is marked.
         Parameters p = occurrences("A", 0, 0, "c", 0, 1);
         p.push_back({"toIgnoreCase", 2});
         return p;
       }(),
       "xAbCx", "@1", "-"},
      // A text that does not occur gives no start, or no end, whichever end of it is chosen.
      {"Remove anywhere", "abcdef", occurrences("z", 0, 0, "d", 0, 0), "abcdef", "@3", "-"},
      {"Remove anywhere", "abcdef", occurrences("b", 0, 0, "z", 0, 1), "abcdef", "@1", "-"},
      {"Remove anywhere", "abcdef", occurrences("b", 0, 0, "", 0, 1), "abcdef", "@1", "-"},
      {"Remove anywhere", "abcdef", occurrences("b", 3, 0, "d", 0, 0), "abcdef", "@3", "-"},
      // The end of an occurrence is the end of the text as found: "SS" ignoring case is the
      // one code unit "ß", and a composed "é" is two code units in decomposed text.
      {"Remove anywhere", "Straße!", occurrences("SS", 0, 1, "!", 0, 1), "Straß", "(5,2)", "-"},
      {"Remove anywhere", "Cafe\xCC\x81-x", occurrences("é", 0, 1, "x", 0, 1), "Cafe\xCC\x81",
       "(5,2)", "-"},
      // A position and an occurrence mix.
      {"Remove anywhere",
       "IMG_0001 copy",
       {{"fromMode", 1}, {"fromSearchTerm", " "}, {"toMode", 0}, {"toWhichEndOfPosition", 1}},
       "IMG_0001",
       "(8,5)",
       "-"},
  });
}

// Counts forward from the start, or backward from it. The start itself stays marked when the other
// end falls outside the name.
TEST(RemoveAnywhere, RemovesACountOfCharactersAfterOrBeforeTheStart) {
  // count(4, 3, 1) goes back from 4 to 1 and exchanges the two, giving (1,3). With 2 in place of 1
  // the end is 1 as well, but there is no exchange, so the end lies before the start and the
  // result is "@4@1". In the rows with INT_MAX the sum 1 + INT_MAX does not fit an int; they
  // expect the same outcome as any other count that runs past the end.
  runCases({
      {"Remove anywhere", "abcdefg", count(1, 3, 0), "aefg", "(1,3)", "-"},
      {"Remove anywhere", "abcdefg", count(4, 3, 1), "aefg", "(1,3)", "-"},
      {"Remove anywhere", "abcdefg", count(4, 0, 1), "abcdefg", "(4,0)", "-"},
      // Past either end: nothing is removed.
      {"Remove anywhere", "abcdefg", count(5, 3, 0), "abcdefg", "@5", "-"},
      {"Remove anywhere", "abcdefg", count(2, 3, 1), "abcdefg", "@2", "-"},
      {"Remove anywhere", "abcdefg", count(1, INT_MAX, 0), "abcdefg", "@1", "-"},
      {"Remove anywhere", "abcdefg", count(1, INT_MAX, 1), "abcdefg", "@1", "-"},
      {"Remove anywhere", "abcdefg", count(INT_MAX, INT_MAX, 0), "abcdefg", "-", "-"},
      // A negative count removes nothing.
      {"Remove anywhere", "abcdefg", count(2, -2, 0), "abcdefg", "(2,0)", "-"},
      // Only exactly 1 counts backwards by exchanging the ends; 2 counts backwards and stops.
      {"Remove anywhere", "abcdefg", count(4, 3, 2), "abcdefg", "@4@1", "-"},
      // From an occurrence.
      {"Remove anywhere",
       "Song (live) 2020",
       {{"fromMode", 1}, {"fromSearchTerm", "("}, {"toMode", 2}, {"removeNumberOfCharacters", 6}},
       "Song  2020",
       "(5,6)",
       "-"},
  });
}

TEST(RemoveByPosition, FragmentSelectionOneKeepsTheExtension) {
  // The last three units of the part "photo_01" are "_01", from index 5. Counted over the whole
  // name they would be "peg", and the extension would be damaged.
  const OutputContext output =
      run("Remove from end", fromUtf8("photo_01.jpeg"), {{"numberOfCharacters", 3}}, 1);
  EXPECT_EQ("photo.jpeg", toUtf8(*output.newName));
  EXPECT_EQ("(5,3)", scriptText(output.nameChangeScript));
}

// Names that are not UTF-8 hold lone surrogates U+DC80 + byte for the stray bytes.
TEST(RemoveByPosition, BytesThatAreNotUtf8StayBytes) {
  // Each stray byte takes one code unit, so the dash is at 3 and the z at 6. The positions and
  // searches in the table below count with these indexes.
  const icu::UnicodeString name = platform::fromFileSystemBytes("a\xFF\xFE-b\xE9z");
  struct Bytes {
    const char* action;
    Parameters params;
    const char* expected;
  };
  // One expected text is written as two literals because a \x escape takes in every hex digit that
  // follows: without the break the b would become part of \xFE.
  const Bytes cases[] = {
      {"Remove at front", {{"numberOfCharacters", 1}}, "\xFF\xFE-b\xE9z"},
      {"Remove from end", {{"numberOfCharacters", 1}}, "a\xFF\xFE-b\xE9"},
      {"Remove anywhere", positions(3, 0, 4, 0),
       "a\xFF\xFE"
       "b\xE9z"},
      {"Remove anywhere", occurrences("-", 0, 0, "z", 0, 0), "a\xFF\xFEz"},
  };
  for (const Bytes& c : cases) {
    SCOPED_TRACE(c.action);
    const OutputContext output = run(c.action, name, c.params);
    EXPECT_EQ(c.expected, platform::toFileSystemBytes(*output.newName));
  }
}

TEST(RemoveByPosition, SummariesDescribeTheSettings) {
  struct Summary {
    const char* action;
    Parameters params;
    const char* expected;
  };
  // In the rows for occurrences, 0 reads as the 1st, 6 as the last and 7 as the 2nd to last.
  // Characters counted from an occurrence are described from its beginning unless the end is
  // chosen.
  const Summary cases[] = {
      {"Remove at front", {{"numberOfCharacters", 4}}, "Remove the first 4 characters."},
      {"Remove from end", {}, "Remove the last 0 characters."},
      {"Remove from end", {{"numberOfCharacters", 12}}, "Remove the last 12 characters."},
      {"Remove anywhere", {}, "Remove text from position 0 up to position 0."},
      {"Remove anywhere", positions(2, 1, 5, 0),
       "Remove text from position 2 from the end up to position 5."},
      {"Remove anywhere", positions(2, 3, 5, 1),
       "Remove text from position 2 up to position 5 from the end."},
      {"Remove anywhere", occurrences("[", 0, 1, "]", 6, 0),
       "Remove text from the end of the 1st occurrence of \"[\" up to the beginning of the last "
       "occurrence of \"]\"."},
      {"Remove anywhere", count(4, 3, 1), "Remove the 3 characters before position 4."},
      {"Remove anywhere",
       {{"fromMode", 1},
        {"fromSearchTerm", "x"},
        {"fromWhichOccurence", 7},
        {"toMode", 2},
        {"removeNumberOfCharacters", 2}},
       "Remove the 2 characters after the beginning of the 2nd to last occurrence of \"x\"."},
  };
  for (const Summary& c : cases) {
    SCOPED_TRACE(c.expected);
    // Starts from the defaults and sets only the keys of the row, which is why an empty list still
    // gives a full sentence with zeros in it.
    std::unique_ptr<BaseAction> action = createActionNamed(c.action);
    for (const auto& [key, value] : c.params) action->setValue(value, key);
    EXPECT_EQ(c.expected, action->userDescription2());
  }
}

TEST(RemoveByPosition, Defaults) {
  // The first two actions share one list of defaults, so the list of one serves as the expected
  // value for the other.
  const ParameterList front = BaseAction::make<RemoveAtFrontAction>()->parameterList();
  EXPECT_EQ((ParameterList{{"active", 1}, {"fragmentSelection", 1}, {"numberOfCharacters", 0}}),
            front);
  EXPECT_EQ(front, BaseAction::make<RemoveFromEndAction>()->parameterList());

  auto anywhere = BaseAction::make<RemoveAnywhereAction>();
  EXPECT_TRUE(anywhere->hasLongParameterList());
  EXPECT_FALSE(BaseAction::make<RemoveAtFrontAction>()->hasLongParameterList());
  const ParameterList list = anywhere->parameterList();
  // The loop checks twelve keys and the lines after it four more, so 16 of the 18 entries are
  // checked by value. A new parameter changes this number and needs its own check.
  EXPECT_EQ(18u, list.size());
  // The spelling "Occurence" belongs to the keys, which are looked up as text. Correcting it here
  // alone would make the lookups miss.
  for (const char* key :
       {"fromMode", "fromPosition", "fromWhichEndOfPosition", "fromWhichOccurence",
        "fromWhichEndOfOccurence", "toMode", "toPositionNumber", "toWhichEndOfPosition",
        "toOccurenceNumber", "toWhichEndOfOccurence", "removeNumberOfCharacters",
        "removeNumberOfCharactersFromWhichEnd"}) {
    EXPECT_EQ(PlistValue(0), list.at(key)) << key;
  }
  // Empty search texts are found nowhere, so switching a mode to occurrences without setting a
  // text removes nothing.
  EXPECT_EQ(PlistValue(""), list.at("fromSearchTerm"));
  EXPECT_EQ(PlistValue(""), list.at("toSearchTerm"));
  EXPECT_EQ(PlistValue(1), list.at("fromIgnoreCase"));
  EXPECT_EQ(PlistValue(1), list.at("toIgnoreCase"));
}

// Awkward names and extreme settings: no crash, marks inside their texts, no new lone
// surrogates.
TEST(RemoveByPosition, AwkwardNamesAndExtremeSettings) {
  // Covers the empty name, dots and blanks alone, stacked accents, joined emoji, right-to-left
  // text, control characters and bytes that are not UTF-8.
  std::vector<icu::UnicodeString> names = {
      fromUtf8(""),
      fromUtf8("..."),
      fromUtf8("   "),
      fromUtf8("e\xCC\x81\xCC\x82x"),
      fromUtf8("😀👩‍👩‍👧x😀"),
      fromUtf8("שלום עולם.txt"),
      fromUtf8("\x01\x1F\x7F"),
      platform::fromFileSystemBytes("\xFF\xC3(\xED\xA0\x80.txt")};
  names.push_back(icu::UnicodeString(255, U'a', 255));
  // 127 pairs and an x give 255 units. Pairs start at even indexes, so an odd count from the front
  // lands inside one.
  names.push_back(icu::UnicodeString(127, U'😀', 127).append(u'x'));
  std::vector<Parameters> settings;
  // 254, 255 and 256 lie around the length of the two long names, to catch a limit that is off by
  // one. The two extremes make sums and differences overflow if they are formed in int without a
  // check.
  for (int n : {INT_MIN, -1, 0, 1, 2, 3, 254, 255, 256, INT_MAX}) {
    settings.push_back({{"numberOfCharacters", n}});
    settings.push_back(positions(n, 0, 1, 1));
    settings.push_back(positions(1, 1, n, 0));
    settings.push_back(count(n, 3, 1));
    settings.push_back(count(1, n, 0));
    settings.push_back(count(2, n, 1));
    settings.push_back(occurrences("😀", 0, 1, "x", 11, 1));
    settings.push_back(occurrences(".", 6, 0, "\xCC\x81", 0, 1));
  }
  for (const char* action : {"Remove at front", "Remove from end", "Remove anywhere"}) {
    for (const icu::UnicodeString& name : names) {
      // Ten values with eight settings each make 80 settings, tried with three actions and ten
      // names: 2400 runs. An action also gets settings whose keys are not in its own list, such as
      // "Remove at front" with fromPosition, and has to cope with them.
      for (const Parameters& params : settings) {
        const OutputContext output = run(action, name, params);
        ASSERT_TRUE(output.newName);
        // Marks on the old name are checked against its length, and marks on the new name against
        // the new length. After a removal the new text is shorter, so the two limits cannot stand
        // in for each other.
        EXPECT_TRUE(entriesLieInside(output.nameChangeScript, name.length())) << action;
        EXPECT_TRUE(entriesLieInside(output.finalNameChangeScript, output.newName->length()));
        EXPECT_TRUE(noNewLoneSurrogates(name, *output.newName)) << action;
      }
    }
  }
}

}  // namespace
}  // namespace velmora
