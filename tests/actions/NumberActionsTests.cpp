/*
 * Checks how digit runs in a name are found, removed or recalculated. NumberTokenizer lists the
 * runs as ranges, and blockMode picks one for the actions: 0 to 5 count from the left, 6 to 11
 * from the right. Rows for runCases hold an action, a name, its settings, the expected name and
 * then the expected marks, written as (location,length) in the old name, with a dash for none.
 * Other tests call run directly where the result needs a closer look, as with raw bytes or extreme
 * settings.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/BaseAction.h"
#include "actions/UnicodeText.h"
#include "actions/text/NumberActions.h"
#include "platform/TextEncoding.h"

namespace velmora {
namespace {

using platform::PlistValue;
using testing::noNewLoneSurrogates;
using testing::Parameters;
using testing::run;
using testing::runCases;

// Joins the ranges into one string, so a table row can hold them as plain text; no blocks give an
// empty string.
std::string blocksText(const NumberTokenizer& tokenizer) {
  std::string text;
  for (const TextRange& r : tokenizer.allBlocks()) {
    text += "(" + std::to_string(r.location) + "," + std::to_string(r.length) + ")";
  }
  return text;
}

// An operation of 0 adds the operand and 1 subtracts it. The padding is a minimum width, not a
// number of zeros to add.
Parameters change(int mode, int padding, int operand, int operation = 0) {
  return {{"blockMode", mode},
          {"padding", padding},
          {"operand", operand},
          {"operationMode", operation}};
}

TEST(NumberTokenizer, FindsRunsOfAsciiDigits) {
  struct Blocks {
    const char* text;
    const char* blocks;
  };
  // Positions count UTF-16 code units, so the 1 between two emoji is at 2. The mixed row is split
  // into pieces because b, c and 4 are hex digits and would be read into the escape before them.
  const Blocks cases[] = {
      {"a1b22c333", "(1,1)(3,2)(6,3)"},
      {"2019", "(0,4)"},
      {"", ""},
      {"abc", ""},
      {"12 34", "(0,2)(3,2)"},
      // Other digits do not count: Arabic-Indic three, fullwidth one, superscript two.
      {"a\xD9\xA3"
       "b\xEF\xBC\x91"
       "c\xC2\xB2"
       "4",
       "(6,1)"},
      {"😀1😀", "(2,1)"},
  };
  for (const Blocks& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.blocks, blocksText(NumberTokenizer(fromUtf8(c.text))));
  }

  const NumberTokenizer tokenizer(fromUtf8("a1b22c333"));
  EXPECT_EQ(3, tokenizer.numberOfBlocks());
  EXPECT_EQ((TextRange{6, 3}), tokenizer.getNumberTokenRangeFromRight(0));
  EXPECT_EQ((TextRange{1, 1}), tokenizer.getNumberTokenRangeFromRight(2));
  EXPECT_EQ((TextRange{3, 2}), tokenizer.getNumberTokenRangeFromLeft(1));
  // Three blocks make 0 to 2 the valid indexes. INT_MIN would overflow a plain count - 1 - n, and
  // must give no range like the others.
  for (int n : {-1, 3, INT_MAX, INT_MIN}) {
    EXPECT_FALSE(tokenizer.getNumberTokenRangeFromLeft(n)) << n;
    EXPECT_FALSE(tokenizer.getNumberTokenRangeFromRight(n)) << n;
  }
}

TEST(NumberTokenizer, IsDigitTakesExactlyOneAsciiDigit) {
  for (const char* digit : {"0", "5", "9"}) EXPECT_TRUE(NumberTokenizer::isDigit(fromUtf8(digit)));
  // The last string is a keycap: it starts with an ASCII 1 but has three code units, so looking at
  // the first unit is not enough.
  for (const char* other : {"", "a", "12", "\xD9\xA3", "1\xEF\xB8\x8F\xE2\x83\xA3"}) {
    EXPECT_FALSE(NumberTokenizer::isDigit(fromUtf8(other))) << other;
  }
}

// A name lengthened by earlier steps may hold far more blocks than a file name can.
TEST(NumberTokenizer, HoldsMoreThan255Blocks) {
  icu::UnicodeString name;
  // The name reads 0-1-2- and so on up to 299-, so the last block takes three units and starts
  // four before the end.
  for (int i = 0; i < 300; ++i) name.append(icu::UnicodeString::fromUTF8(std::to_string(i) + "-"));
  const NumberTokenizer tokenizer(name);
  ASSERT_EQ(300, tokenizer.numberOfBlocks());
  EXPECT_EQ((TextRange{name.length() - 4, 3}), tokenizer.getNumberTokenRangeFromRight(0));

  const OutputContext removed = run("Remove numbers", name, {{"blockMode", 6}});
  EXPECT_EQ(name.length() - 3, removed.newName->length());
  EXPECT_TRUE(removed.newName->endsWith(icu::UnicodeString(u"298--")));
  const OutputContext all = run("Remove numbers", name, {{"blockMode", 12}});
  EXPECT_EQ(icu::UnicodeString(300, U'-', 300), *all.newName);
  EXPECT_EQ(790u, all.nameChangeScript->size());  // 10 + 180 + 600 digits
  // 299 + 1 is 300, and a width of 4 puts one zero before it.
  const OutputContext changed = run("Change numbers", name, change(6, 4, 1));
  EXPECT_TRUE(changed.newName->endsWith(icu::UnicodeString(u"298-0300-")));
}

TEST(RemoveNumbers, RemovesTheChosenBlock) {
  // Without settings the mode is 6, the last block. A mode that points past the blocks present,
  // such as 2 for a1b2, leaves the name alone and makes no marks. One chosen block gives one mark,
  // while mode 12 marks digits one by one: 01 at position 6 becomes (6,1)(7,1).
  runCases({
      {"Remove numbers", "Track 01 - 2019", {}, "Track 01 - ", "(11,4)", "-"},
      {"Remove numbers", "Track 01 - 2019", {{"blockMode", 0}}, "Track  - 2019", "(6,2)", "-"},
      {"Remove numbers", "Track 01 - 2019", {{"blockMode", 1}}, "Track 01 - ", "(11,4)", "-"},
      {"Remove numbers", "Track 01 - 2019", {{"blockMode", 7}}, "Track  - 2019", "(6,2)", "-"},
      {"Remove numbers",
       "Track 01 - 2019",
       {{"blockMode", 12}},
       "Track  - ",
       "(6,1)(7,1)(11,1)(12,1)(13,1)(14,1)",
       "-"},
      {"Remove numbers", "a1b2", {{"blockMode", 2}}, "a1b2", "-", "-"},
      {"Remove numbers", "a1b2", {{"blockMode", 8}}, "a1b2", "-", "-"},
      {"Remove numbers", "a1b2c3d4e5f6g7", {{"blockMode", 5}}, "a1b2c3d4e5fg7", "(11,1)", "-"},
      {"Remove numbers", "a1b2c3d4e5f6g7", {{"blockMode", 11}}, "a1bc3d4e5f6g7", "(3,1)", "-"},
      {"Remove numbers", "no digits", {}, "no digits", "-", "-"},
      {"Remove numbers", "a1", {{"blockMode", -1}}, "a1", "-", "-"},
      {"Remove numbers", "a1", {{"blockMode", INT_MIN}}, "a1", "-", "-"},
      // The text around the block stays exactly as it was.
      {"Remove numbers", "50% off", {{"blockMode", 0}}, "% off", "(0,2)", "-"},
      {"Remove numbers", "%@ 1 %d", {}, "%@  %d", "(3,1)", "-"},
      // Modes above 12 remove every digit too.
      {"Remove numbers", "a1b2", {{"blockMode", 13}}, "ab", "(1,1)(3,1)", "-"},
      {"Remove numbers", "a1b2", {{"blockMode", INT_MAX}}, "ab", "(1,1)(3,1)", "-"},
      // Every digit: only digits that are characters of their own; a keycap stays whole.
      {"Remove numbers",
       "1\xEF\xB8\x8F\xE2\x83\xA3 2",
       {{"blockMode", 12}},
       "1\xEF\xB8\x8F\xE2\x83\xA3 ",
       "(4,1)",
       "-"},
      {"Remove numbers", "😀1😀\xD9\xA3", {{"blockMode", 12}}, "😀😀\xD9\xA3", "(2,1)", "-"},
  });
}

TEST(ChangeNumbers, ChangesAndPadsTheChosenBlock) {
  // The block is read as a number, so old leading zeros are dropped before the padding is applied:
  // 0042 with width 1 gives 42. A minus sign counts towards the width, as in 5 - 12 = -7, written
  // -007 in width 4. The rows expect no marks, even where the name changes.
  runCases({
      {"Change numbers", "Track 7", change(6, 3, 0), "Track 007", "-", "-"},
      {"Change numbers", "S01E09", change(6, 2, 1), "S01E10", "-", "-"},
      {"Change numbers", "S01E09", change(6, 2, 10, 1), "S01E-1", "-", "-"},
      {"Change numbers", "S01E09", change(0, 3, 1), "S002E09", "-", "-"},
      {"Change numbers", "S01E09", change(7, 1, 0), "S1E09", "-", "-"},
      {"Change numbers", "file0042", change(6, 1, 0), "file42", "-", "-"},
      {"Change numbers", "file0042", change(6, 0, 0), "file42", "-", "-"},
      {"Change numbers", "x5", change(6, 4, 12, 1), "x-007", "-", "-"},
      {"Change numbers", "a1b2", change(2, 3, 0), "a1b2", "-", "-"},
      {"Change numbers", "a1b2", change(8, 3, 0), "a1b2", "-", "-"},
      {"Change numbers", "no digits", change(6, 3, 1), "no digits", "-", "-"},
      // A mode of 12 or more counts from the right with index mode - 6.
      {"Change numbers", "1a2a3a4a5a6a7a8", change(12, 2, 0), "1a02a3a4a5a6a7a8", "-", "-"},
      {"Change numbers", "1a2a3a4a5a6a7a8", change(12, 1, 10), "1a12a3a4a5a6a7a8", "-", "-"},
      {"Change numbers", "1a2a3a4a5a6a7a8", change(13, 1, 10), "11a2a3a4a5a6a7a8", "-", "-"},
      // Values beyond 32 bits count as 2147483647; sums wrap around.
      {"Change numbers", "n99999999999", change(6, 1, 0), "n2147483647", "-", "-"},
      {"Change numbers", "n99999999999", change(6, 1, 1), "n-2147483648", "-", "-"},
      {"Change numbers", "n0", change(6, 1, INT_MIN, 1), "n-2147483648", "-", "-"},
      {"Change numbers", "n1", change(6, 1, INT_MIN, 1), "n-2147483647", "-", "-"},
      {"Change numbers", "n3", change(6, 1, INT_MAX), "n-2147483646", "-", "-"},
      // A negative padding formats without filling.
      {"Change numbers", "n3", change(6, -5, 0), "n3", "-", "-"},
      {"Change numbers", "n3", change(6, INT_MIN, 0), "n3", "-", "-"},
      // The text around the block stays as it was.
      {"Change numbers", "%d 1 %@", change(6, 2, 0), "%d 01 %@", "-", "-"},
      {"Change numbers", "😀9😀", change(6, 2, 1), "😀10😀", "-", "-"},
  });
}

TEST(ChangeNumbers, APaddingWiderThanAnyNameCountsAs255) {
  for (int padding : {255, 256, 1000000, INT_MAX}) {
    SCOPED_TRACE(padding);
    const OutputContext output = run("Change numbers", fromUtf8("a7b"), change(6, padding, 0));
    // The width of 255 includes the 7 itself, which leaves 254 zeros.
    const icu::UnicodeString expected =
        icu::UnicodeString(u'a') + icu::UnicodeString(254, U'0', 254) + u"7b";
    EXPECT_EQ(expected, *output.newName);
  }
  // 7 - 17 is -10, and its sign takes one of the 255 places. With a before and b after it the name
  // has 257 units, so the last three start at 254.
  const OutputContext negative = run("Change numbers", fromUtf8("a7b"), change(6, 1000000, 17, 1));
  EXPECT_EQ(257, negative.newName->length());
  EXPECT_EQ(u'-', negative.newName->charAt(1));
  EXPECT_EQ(icu::UnicodeString(u"10b"), negative.newName->tempSubString(254));
  EXPECT_EQ(icu::UnicodeString(u"-000010"), ChangeNumbersAction::formatNumber(-10, 7));
  // The number needs 11 characters, and a width of 3 must not cut any of them off.
  EXPECT_EQ(icu::UnicodeString(u"-2147483648"), ChangeNumbersAction::formatNumber(INT_MIN, 3));
}

// Names that are not UTF-8 hold lone surrogates U+DC80 + byte for the stray bytes.
TEST(NumberActions, BytesThatAreNotUtf8StayBytes) {
  // The escapes stand in separate literals, since a following digit would be read as part of them.
  // Decoded, the blocks are 12 and 3, each between stray bytes that must come back unchanged from
  // toFileSystemBytes.
  const icu::UnicodeString name = platform::fromFileSystemBytes(
      "\xFF"
      "12\xFE"
      "3\xE9");
  EXPECT_EQ(
      "\xFF"
      "12\xFE\xE9",
      platform::toFileSystemBytes(*run("Remove numbers", name, {}).newName));
  EXPECT_EQ("\xFF\xFE\xE9",
            platform::toFileSystemBytes(*run("Remove numbers", name, {{"blockMode", 12}}).newName));
  EXPECT_EQ(
      "\xFF"
      "13\xFE"
      "3\xE9",
      platform::toFileSystemBytes(*run("Change numbers", name, change(0, 1, 1)).newName));
}

TEST(NumberActions, FragmentSelectionOneKeepsTheExtension) {
  // The final 1 is the fragment selection. If the extension were searched too, the 3 in mp3 would
  // be the first block from the right and would change in place of the 7.
  EXPECT_EQ("Track 007.mp3",
            toUtf8(*run("Change numbers", fromUtf8("Track 7.mp3"), change(6, 3, 0), 1).newName));
  EXPECT_EQ("Track .mp3", toUtf8(*run("Remove numbers", fromUtf8("Track 7.mp3"), {}, 1).newName));
}

TEST(NumberActions, SummariesDescribeTheSettings) {
  const char* const kRemove[] = {
      "Remove the 1st block of numbers from the left.",
      "Remove the 2nd block of numbers from the left.",
      "Remove the 3rd block of numbers from the left.",
      "Remove the 4th block of numbers from the left.",
      "Remove the 5th block of numbers from the left.",
      "Remove the 6th block of numbers from the left.",
      "Remove the 1st block of numbers from the right.",
      "Remove the 2nd block of numbers from the right.",
      "Remove the 3rd block of numbers from the right.",
      "Remove the 4th block of numbers from the right.",
      "Remove the 5th block of numbers from the right.",
      "Remove the 6th block of numbers from the right.",
      "Remove all numbers",
      "Remove all numbers",
  };
  auto remove = BaseAction::make<RemoveNumbersAction>();
  // No value has been set yet, so this reads the default mode of 6 and has to come before the
  // loop.
  EXPECT_EQ(kRemove[6], remove->userDescription2());
  for (int mode = 0; mode < 14; ++mode) {
    remove->setValue(PlistValue(mode), "blockMode");
    EXPECT_EQ(kRemove[mode], remove->userDescription2()) << mode;
  }

  struct Summary {
    Parameters params;
    const char* expected;
  };
  // An operand of 0 leaves out the add or subtract part. The width is shown as it is applied, so
  // 1000000 reads 255. Mode 10 is index 4 from the right, named the 5th.
  const Summary cases[] = {
      {{}, "Change the 1st block of numbers from the right to 1 digits minimum."},
      {change(0, 3, 0), "Change the 1st block of numbers from the left to 3 digits minimum."},
      {change(3, 2, 5),
       "Change the 4th block of numbers from the left to 2 digits minimum and add 5."},
      {change(10, 2, 5, 1),
       "Change the 5th block of numbers from the right to 2 digits minimum and subtract 5."},
      {change(12, 4, -3), "Change  to 4 digits minimum and add -3."},
      {change(6, 1000000, 0),
       "Change the 1st block of numbers from the right to 255 digits minimum."},
  };
  for (const Summary& c : cases) {
    SCOPED_TRACE(c.expected);
    auto action = BaseAction::make<ChangeNumbersAction>();
    for (const auto& [key, value] : c.params) action->setValue(value, key);
    EXPECT_EQ(c.expected, action->userDescription2());
  }
}

// With padding 1 and operand 0, ChangeNumbersAction still alters a block that has leading zeros,
// since the block is read and written again as a number.
TEST(NumberActions, Defaults) {
  EXPECT_EQ((ParameterList{{"active", 1}, {"fragmentSelection", 1}, {"blockMode", 6}}),
            BaseAction::make<RemoveNumbersAction>()->parameterList());
  EXPECT_EQ((ParameterList{{"active", 1},
                           {"fragmentSelection", 1},
                           {"blockMode", 6},
                           {"padding", 1},
                           {"operand", 0},
                           {"operationMode", 0}}),
            BaseAction::make<ChangeNumbersAction>()->parameterList());
  // Values typed into controls arrive as text.
  EXPECT_EQ("a001b2",
            toUtf8(*run("Change numbers", fromUtf8("a1b2"), {{"blockMode", "0"}, {"padding", "3"}})
                        .newName));
}

// Awkward names and extreme settings: no crash, marks inside their texts, no new lone
// surrogates.
TEST(NumberActions, AwkwardNamesAndExtremeSettings) {
  // Combining marks, joined emoji, right-to-left letters, control characters and stray bytes stand
  // near digits here. ED A0 80 would encode a surrogate, which UTF-8 forbids.
  std::vector<icu::UnicodeString> names = {fromUtf8(""),
                                           fromUtf8("..."),
                                           fromUtf8("   "),
                                           fromUtf8("1e\xCC\x81\xCC\x82"
                                                    "2"),
                                           fromUtf8("😀1👩‍👩‍👧2😀"),
                                           fromUtf8("שלום 12.txt"),
                                           fromUtf8("\x01"
                                                    "9\x1F"),
                                           platform::fromFileSystemBytes("\xFF"
                                                                         "1\xC3(\xED\xA0\x80"
                                                                         "2.txt")};
  names.push_back(icu::UnicodeString(255, U'9', 255));
  icu::UnicodeString mixed;
  // Two hundred blocks, with a surrogate pair after each, make 600 code units; a cut one unit off
  // target would split a pair.
  for (int i = 0; i < 200; ++i) mixed.append(u'7').append(static_cast<UChar32>(U'😀'));
  names.push_back(mixed);
  std::vector<Parameters> settings;
  for (int mode : {INT_MIN, -1, 0, 5, 6, 11, 12, 13, INT_MAX}) {
    for (int padding : {INT_MIN, 0, 255, INT_MAX}) {
      for (int operand : {INT_MIN, 0, INT_MAX}) {
        // Nine modes, four widths and three operands make 108 settings. The extremes are added,
        // and INT_MAX added to a block above zero wraps around.
        settings.push_back(change(mode, padding, operand, operand == 0 ? 1 : 0));
      }
    }
  }
  for (const char* action : {"Remove numbers", "Change numbers"}) {
    for (const icu::UnicodeString& name : names) {
      for (const Parameters& params : settings) {
        const OutputContext output = run(action, name, params);
        ASSERT_TRUE(output.newName);
        if (output.nameChangeScript) {
          for (const ChangeScriptEntry& e : *output.nameChangeScript) {
            // Marks are positions in the old name, so they are held against its length and not the
            // new one's, which may be shorter.
            EXPECT_LE(e.location + e.length, name.length()) << action;
          }
        }
        // A block has at least one unit and its replacement at most 255, so a name can grow by 254
        // units at the most and stays within this limit.
        EXPECT_LE(output.newName->length(), name.length() + 255);
        const icu::UnicodeString& result = *output.newName;
        // Some of the names bring lone surrogates of their own, so the result is compared with the
        // input and not required to have none.
        EXPECT_TRUE(noNewLoneSurrogates(name, result)) << action;
      }
    }
  }
}

}  // namespace
}  // namespace velmora
