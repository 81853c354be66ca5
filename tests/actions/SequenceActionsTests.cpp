/*
 * Checks the actions that put a counter into a name, written as digits, roman numerals or letters.
 * Nothing is sorted here: the tests hand each item its rank, and the expected value is start +
 * step * (rank - 1). A single item goes through run, sequence repeats that for ranks from 1
 * upwards, and runPlacementCases also compares the change scripts. Two small subclasses leave out
 * a default parameter to reach the fallback values. The last test follows manual sorting as it is
 * switched on, off and loaded from a parameter list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/BaseAction.h"
#include "actions/UnicodeText.h"
#include "actions/sequences/RomanAndAlphabeticalActions.h"
#include "actions/sequences/SequenceNumberActions.h"
#include "actions/sequences/SortBasedAction.h"

namespace velmora {
namespace {

using platform::PlistValue;
using testing::describeOutput;
using testing::makeAction;
using testing::NameWithScripts;
using testing::Parameters;

// Runs the action on one item of the given rank through the engine's entry point.
NameWithScripts run(BaseRenameAction& action, const std::string& name, std::int64_t rank) {
  // The rank is what sets the items of a sequence apart, as sequence passes the same name each
  // time. The output starts out empty, so a "-" for a script means that the action itself left it
  // unset.
  InputContext input;
  input.inputPath = "/tmp/folder/" + name;
  input.currentName = fromUtf8(name);
  input.rank = rank;
  OutputContext output;
  action.executeWithInputContext(input, output);
  return describeOutput(output);
}

// The new names of items of ranks 1, 2, ... that all carry the same name.
std::vector<std::string> sequence(const char* actionName, const Parameters& params,
                                  const std::string& name, int count) {
  // One action serves all ranks, so the values have to come from the rank and not from a counter
  // kept between calls.
  std::unique_ptr<BaseRenameAction> action = makeAction(actionName, params);
  std::vector<std::string> names;
  // ASSERT macros work only in functions that return void. An action that could not be made
  // therefore gives an empty list, which then differs from what the caller expects.
  if (!action) return names;
  for (int rank = 1; rank <= count; ++rank) names.push_back(run(*action, name, rank).newName);
  return names;
}

// One item and what becomes of it. nameScript holds marks in the old name and finalScript those in
// the new one: "@2" is a bare position, "(2,2)" a range of location and length. A "-" means that
// the script is not set, and an empty string that it is set but has no marks.
struct PlacementCase {
  const char* action;
  Parameters params;
  const char* name;
  std::int64_t rank;
  const char* expected;
  const char* nameScript;
  const char* finalScript;
};

void runPlacementCases(const std::vector<PlacementCase>& cases) {
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " on \"" + c.name + "\" rank " + std::to_string(c.rank));
    std::unique_ptr<BaseRenameAction> action = makeAction(c.action, c.params);
    // On failure this leaves the whole function, so the rows after it are skipped too. The EXPECTs
    // below let the table run on.
    ASSERT_NE(nullptr, action);
    const NameWithScripts result = run(*action, c.name, c.rank);
    EXPECT_EQ(c.expected, result.newName);
    EXPECT_EQ(c.nameScript, result.nameChangeScript);
    EXPECT_EQ(c.finalScript, result.finalNameChangeScript);
  }
}

// ---- sequence numbers ----

TEST(SequenceNumbers, FollowStartStepAndMinimumWidth) {
  struct Case {
    Parameters params;
    std::vector<std::string> expected;
  };
  // With start 10 and step 5 the item of rank 3 gets 10 + 5 * 2 = 20, which a width of three turns
  // into 020. The sign takes up one place of the width, so 3 with step -2 reaches -3 at rank 4 and
  // needs no zero in a width of two. A number wider than the width is written in full.
  const Case cases[] = {
      {{}, {"01", "02", "03"}},  // the defaults: start 1, step 1, two digits
      {{{"startValue", 10}, {"stepValue", 5}, {"padding", 3}}, {"010", "015", "020"}},
      {{{"startValue", 3}, {"stepValue", -2}, {"padding", 2}}, {"03", "01", "-1", "-3"}},
      {{{"padding", 1}}, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
      {{{"padding", 3}},
       {"001", "002", "003", "004", "005", "006", "007", "008", "009", "010", "011", "012"}},
      {{{"padding", 0}}, {"1", "2"}},
      {{{"startValue", 1234}, {"padding", 3}}, {"1234", "1235"}},     // wider than the width
      {{{"startValue", -5}, {"padding", 5}}, {"-0005"}},              // the sign counts
      {{{"startValue", 7}, {"padding", -3}}, {"7  ", "8  "}},         // left-aligned in blanks
      {{{"startValue", INT_MAX}}, {"2147483647", "-2147483648"}},     // wraps around
      {{{"startValue", "12abc"}, {"stepValue", "3"}}, {"12", "15"}},  // typed into a field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PlistValue(ParameterList(c.params.begin(), c.params.end())).description());
    // The default prefix is Image_, so it is emptied here to compare the bare number; the list
    // drops the old name x anyway. No row sets a prefix of its own, so the key is added just once.
    Parameters numbersOnly = c.params;
    numbersOnly.emplace_back("prefix", "");
    // The length of the expected list decides how many ranks are run, so a row can be extended
    // without changing anything else.
    EXPECT_EQ(c.expected, sequence("Produce numbered list", numbersOnly, "x",
                                   static_cast<int>(c.expected.size())));
  }
}

// Text added at the start touches nothing of the old name, so the first script stays unset and the
// second marks the two new digits at (0,2).
TEST(SequenceNumbers, AddNumberToStartNumbersItemsByRank) {
  // b.jpg, a.jpg and c.jpg sorted by name get the ranks 2, 1 and 3.
  runPlacementCases({
      {"Add number to start", {}, "b.jpg", 2, "02b.jpg", "-", "(0,2)"},
      {"Add number to start", {}, "a.jpg", 1, "01a.jpg", "-", "(0,2)"},
      {"Add number to start", {}, "c.jpg", 3, "03c.jpg", "-", "(0,2)"},
  });
}

TEST(SequenceNumbers, EachPlacementPutsTheNumberWhereItSays) {
  // An insertion is marked as a position in the old name and as a range in the new one. For the
  // position actions, mode 1 counts from the end: 1 in photo is 5 - 1 = 4. For the search actions,
  // mode picks the occurrence, with 0 as the first and 6 as the last, so the o at 4 is taken
  // instead of the one at 2. Position 9 in a name of five units changes nothing. The literal
  // before 01s is split because its hex escape would otherwise take in the 0 and the 1.
  runPlacementCases({
      // The list drops the old text and marks nothing.
      {"Produce numbered list",
       {{"fragmentSelection", 1}},
       "DSC0001.JPG",
       1,
       "Image_01.JPG",
       "-",
       "-"},
      {"Produce numbered list",
       {{"prefix", "a-"}, {"suffix", "-z"}, {"startValue", 7}},
       "photo",
       2,
       "a-08-z",
       "-",
       "-"},
      {"Add number to end", {{"padding", 3}}, "photo", 4, "photo004", "-", "(5,3)"},
      {"Add number to end",
       {{"fragmentSelection", 1}},
       "photo.jpg",
       1,
       "photo01.jpg",
       "-",
       "(5,2)"},
      {"Insert number at position", {{"position", 2}}, "photo", 1, "ph01oto", "@2", "(2,2)"},
      {"Insert number at position",
       {{"position", 1}, {"mode", 1}},
       "photo",
       1,
       "phot01o",
       "@4",
       "(4,2)"},
      {"Insert number at position", {{"position", 9}}, "photo", 1, "photo", "-", "-"},
      {"Insert number in front of existing text",
       {{"searchTerm", "O"}},
       "photo",
       3,
       "ph03oto",
       "@2",
       "(2,2)"},
      {"Insert number in front of existing text",
       {{"searchTerm", "O"}, {"ignoreCase", 0}},
       "photo",
       3,
       "photo",
       "-",
       "-"},
      {"Insert number in front of existing text",
       {{"searchTerm", "o"}, {"mode", 6}},
       "photo",
       1,
       "phot01o",
       "@4",
       "(4,2)"},
      {"Insert number in front of existing text",
       {{"searchTerm", ""}},
       "photo",
       1,
       "photo",
       "-",
       "-"},
      {"Insert number in front of existing text",
       {{"searchTerm", "xyz"}},
       "photo",
       1,
       "photo",
       "-",
       "-"},
      {"Insert number after existing text",
       {{"searchTerm", "ot"}},
       "photo",
       1,
       "phot01o",
       "@4",
       "(4,2)"},
      // Only the final script is emptied before inserting after a text.
      {"Insert number after existing text", {{"searchTerm", "xyz"}}, "photo", 1, "photo", "-", ""},
      // Composed and decomposed accents match: both sides are composed first.
      {"Insert number in front of existing text",
       {{"searchTerm", "e\xcc\x81"}},
       "caf\xc3\xa9",
       1,
       "caf01\xc3\xa9",
       "@3",
       "(3,2)"},
      {"Insert number after existing text",
       {{"searchTerm", "\xc3\xa9"}},
       "cafe\xcc\x81s",
       1,
       "caf\xc3\xa9"
       "01s",
       "@4",
       "(4,2)"},
  });
}

TEST(SequenceNumbers, SummariesDescribeStartStepAndWidth) {
  struct Case {
    const char* action;
    Parameters params;
    const char* expected;
  };
  // Parts of the sentence come and go with the values: the step is named when it is not 1, the
  // digits when padding is above 1, and prefix and suffix when they are not empty. For the search
  // actions mode 0 reads as the 1st occurrence and 6 as the last. Blanks and commas count in the
  // comparison.
  const Case cases[] = {
      {"Produce numbered list",
       {},
       "Produce sequence number list with prefix \"Image_\", starting at 1 and with at least 2 "
       "digits."},
      {"Produce numbered list",
       {{"prefix", ""}, {"suffix", "_x"}, {"padding", 1}},
       "Produce sequence number list with suffix \"_x\", starting at 1."},
      {"Produce numbered list",
       {{"prefix", "a"}, {"suffix", "b"}, {"stepValue", 3}},
       "Produce sequence number list with prefix \"a\" and suffix \"b\", starting at 1 with step "
       "value 3 and with at least 2 digits."},
      {"Produce numbered list",
       {{"prefix", ""}, {"padding", 0}},
       "Produce sequence number list, starting at 1."},
      {"Add number to start",
       {},
       "Add sequence number at beginning, starting at 1 and with at least 2 digits."},
      {"Add number to end",
       {{"startValue", 10}, {"stepValue", 5}, {"padding", 3}},
       "Add sequence number to end, starting at 10 with step value 5 and with at least 3 digits."},
      {"Insert number at position",
       {{"position", 3}, {"mode", 1}},
       "Insert sequence numbers , starting at 1 and with at least 2 digits, at position 3 from the "
       "end."},
      {"Insert number in front of existing text",
       {{"searchTerm", "ab"}},
       "Insert sequence number in front of the 1st occurrence of 'ab', starting at 1 and with at "
       "least 2 digits, while ignoring case."},
      {"Insert number after existing text",
       {{"searchTerm", "ab"}, {"mode", 6}, {"ignoreCase", 0}, {"padding", 1}},
       "Insert sequence number after the last occurrence of 'ab', starting at 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    std::unique_ptr<BaseRenameAction> action = makeAction(c.action, c.params);
    ASSERT_NE(nullptr, action);
    EXPECT_EQ(c.expected, action->userDescription2());
  }
}

TEST(SequenceNumbers, DefaultsAndLongParameterList) {
  std::unique_ptr<BaseRenameAction> action = makeAction("Insert number at position", {});
  ASSERT_NE(nullptr, action);
  // The second argument is the fallback for an absent key. None of the expected defaults is -1, so
  // a key that is not in the list fails the check instead of passing by luck.
  EXPECT_EQ(1, action->getParamInt("startValue", -1));
  EXPECT_EQ(1, action->getParamInt("stepValue", -1));
  EXPECT_EQ(2, action->getParamInt("padding", -1));
  EXPECT_EQ(0, action->getParamInt("position", -1));
  EXPECT_EQ(10, action->getParamInt("sortingMode", -1));
  EXPECT_TRUE(action->hasLongParameterList());
  EXPECT_NE(nullptr, dynamic_cast<SortBasedAction*>(action.get()));
  std::unique_ptr<BaseRenameAction> search = makeAction("Insert number after existing text", {});
  // Inserting after a text has to remain a kind of inserting in front of one, so code that casts
  // to that class also reaches this action.
  EXPECT_NE(nullptr, dynamic_cast<InsertNumberInFrontOfExistingTextAction*>(search.get()));
  EXPECT_EQ(1, search->getParamInt("ignoreCase", -1));
  EXPECT_EQ("", search->getParamUtf8("searchTerm"));
  std::unique_ptr<BaseRenameAction> list = makeAction("Produce numbered list", {});
  EXPECT_EQ("Image_", list->getParamUtf8("prefix"));
  EXPECT_EQ("", list->getParamUtf8("suffix"));
}

// A numbering action whose parameter list lacks one key, as an older stored list may.
class NumberWithoutKey final : public SortNumberBasedAction {
 public:
  explicit NumberWithoutKey(std::string missing)
      : SortNumberBasedAction(SequencePlacement::AddToStart), missing_(std::move(missing)) {}
  std::string actionName() const override { return "Add number to start"; }
  ParameterList defaultParameters() const override {
    // Takes the full defaults of the base class and drops the one key. A virtual call made inside
    // a base constructor would not reach this override, nor would missing_ be set by then, so the
    // defaults have to be asked for after construction.
    ParameterList defaults = SortNumberBasedAction::defaultParameters();
    defaults.erase(missing_);
    return defaults;
  }

 private:
  // Set once by the constructor; defaultParameters reads it each time it is called.
  std::string missing_;
};

TEST(SequenceNumbers, MissingKeysFallBackToOne) {
  auto withoutWidth = BaseAction::make<NumberWithoutKey>("padding");
  // Made directly and not through makeAction, so the test sets fragmentSelection itself; the same
  // goes for the two actions below.
  withoutWidth->setValue(PlistValue(0), "fragmentSelection");
  EXPECT_EQ("7x", run(*withoutWidth, "x", 7).newName);  // a width of 1, not 2
  auto withoutStart = BaseAction::make<NumberWithoutKey>("startValue");
  withoutStart->setValue(PlistValue(0), "fragmentSelection");
  // The start falls back to 1, so rank 3 gives 1 + 1 * 2 = 3. The padding is still in the list,
  // which makes it 03. The last check gets the same result with the step missing instead.
  EXPECT_EQ("03x", run(*withoutStart, "x", 3).newName);
  auto withoutStep = BaseAction::make<NumberWithoutKey>("stepValue");
  withoutStep->setValue(PlistValue(0), "fragmentSelection");
  EXPECT_EQ("03x", run(*withoutStep, "x", 3).newName);
}

// ---- roman numerals ----

TEST(RomanNumerals, FollowTheRank) {
  // The first fourteen values cover the subtractive forms IV and IX and their repetition after
  // ten, as in XIV.
  EXPECT_EQ((std::vector<std::string>{"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X",
                                      "XI", "XII", "XIII", "XIV"}),
            sequence("Produce roman numeral list", {{"prefix", ""}}, "x", 14));
  // Above 4000 there is no numeral and the name stays.
  EXPECT_EQ((std::vector<std::string>{"MMMCMXCIXx", "MMMMx", "x"}),
            sequence("Add roman numeral to start", {{"startValue", 3999}}, "x", 3));
  // A step above 1 skips values: rank 2 is 1999 + 2 = 2001, which is MMI.
  EXPECT_EQ((std::vector<std::string>{"xMCMXCIX", "xMMI"}),
            sequence("Add roman numeral to end", {{"startValue", 1999}, {"stepValue", 2}}, "x", 2));
  // Start 0: the first element is empty, so a list is prefix + suffix.
  EXPECT_EQ((std::vector<std::string>{"P__S", "P_I_S", "P_II_S"}),
            sequence("Produce roman numeral list",
                     {{"startValue", 0}, {"prefix", "P_"}, {"suffix", "_S"}}, "x", 3));
  // Ranks 1 and 2 give -3 and -2. Both have an empty numeral, so adding it leaves the name as it
  // was.
  EXPECT_EQ((std::vector<std::string>{"x", "x"}),
            sequence("Add roman numeral to start", {{"startValue", -3}}, "x", 2));
}

TEST(RomanNumerals, NumeralTable) {
  struct Case {
    int value;
    const char* expected;  // nullptr: none
  };
  // Zero and negative values give an empty text, while values above 4000 give no value at all. The
  // two must stay apart: an empty numeral still produces a list name made of prefix and suffix,
  // whereas an item without a numeral keeps its name. 4000 itself is written with four M's, and
  // 944 is put together as CM, XL and IV.
  const Case cases[] = {{4000, "MMMM"}, {1999, "MCMXCIX"}, {4, "IV"},       {944, "CMXLIV"},
                        {0, ""},        {-7, ""},          {4001, nullptr}, {INT_MAX, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::optional<icu::UnicodeString> numeral = SortNumberBasedAction::romanNumeral(c.value);
    // nullptr has to be handled first, since there is then neither an expected text to compare nor
    // a numeral to dereference.
    if (c.expected == nullptr) {
      EXPECT_FALSE(numeral.has_value());
    } else {
      ASSERT_TRUE(numeral.has_value());
      EXPECT_EQ(c.expected, toUtf8(*numeral));
    }
  }
}

TEST(RomanNumerals, EachPlacementPutsTheNumeralWhereItSays) {
  runPlacementCases({
      {"Produce roman numeral list",
       {{"fragmentSelection", 1}},
       "DSC.JPG",
       4,
       "Image_IV.JPG",
       "-",
       "-"},
      {"Add roman numeral to start", {}, "photo", 3, "IIIphoto", "-", "(0,3)"},
      {"Add roman numeral to end", {}, "photo", 3, "photoIII", "-", "(5,3)"},
      {"Insert roman numeral at position", {{"position", 2}}, "photo", 2, "phIIoto", "@2", "(2,2)"},
      {"Insert roman numeral in front of existing text",
       {{"searchTerm", "T"}},
       "photo",
       1,
       "phoIto",
       "@3",
       "(3,1)"},
      {"Insert roman numeral after existing text",
       {{"searchTerm", "t"}},
       "photo",
       1,
       "photIo",
       "@4",
       "(4,1)"},
      // Both scripts are emptied before inserting after a text.
      {"Insert roman numeral after existing text",
       {{"searchTerm", "q"}},
       "photo",
       1,
       "photo",
       "",
       ""},
      {"Insert roman numeral at position", {{"startValue", 5000}}, "photo", 1, "photo", "-", "-"},
  });
}

TEST(RomanNumerals, SummariesLeaveOutTheDigits) {
  struct Case {
    const char* action;
    Parameters params;
    const char* expected;
  };
  // Padding has no place in these sentences, so the row that sets it to 4 expects the same text as
  // it would without it. The step is named only when it is not 1, as for numbers, and mode 1 reads
  // as the 2nd occurrence.
  const Case cases[] = {
      {"Produce roman numeral list",
       {},
       "Produce roman numeral list with prefix \"Image_\", starting at 1."},
      {"Produce roman numeral list",
       {{"prefix", ""}, {"suffix", ")"}},
       "Produce roman numeral list with suffix \")\", starting at 1."},
      {"Add roman numeral to start",
       {{"padding", 4}},
       "Add roman numeral at beginning, starting at 1."},
      {"Add roman numeral to end",
       {{"startValue", 5}, {"stepValue", 2}},
       "Add roman numeral to end, starting at 5 with step value 2."},
      {"Insert roman numeral at position",
       {},
       "Insert roman numerals, starting at 1, at position 0 from the start."},
      {"Insert roman numeral in front of existing text",
       {{"searchTerm", "x"}},
       "Insert roman numeral in front of the 1st occurrence of 'x', starting at 1, while ignoring "
       "case."},
      {"Insert roman numeral after existing text",
       {{"searchTerm", "x"}, {"mode", 1}, {"ignoreCase", 0}},
       "Insert roman numeral after the 2nd occurrence of 'x', starting at 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    std::unique_ptr<BaseRenameAction> action = makeAction(c.action, c.params);
    ASSERT_NE(nullptr, action);
    EXPECT_EQ(c.expected, action->userDescription2());
  }
}

// ---- letter sequences ----

TEST(LetterSequences, FollowStartStepAndPadding) {
  std::vector<std::string> alphabet;
  for (char c = 'A'; c <= 'Z'; ++c) alphabet.emplace_back(1, c);
  std::vector<std::string> expected = alphabet;
  // Letters work as digits of base 26 with A as zero. Rank 27 has the value 26 = 1 * 26 + 0 and is
  // written BA, so there is no AA after Z as in the columns of a spreadsheet.
  expected.insert(expected.end(), {"BA", "BB"});
  EXPECT_EQ(expected, sequence("Produce alphabetical list", {}, "x", 28));

  struct Case {
    Parameters params;
    std::vector<std::string> expected;
  };
  // Padding fills up with A, the zero of this notation: Z in two places is AZ, and adding 1 gives
  // 26, which is BA. With the default padding of 1 a start of AAB comes out as B, while a padding
  // of 3 brings the A's back. C stands for 2, so a step of -2 runs through 2, 0 and -2, written C,
  // A and -C.
  const Case cases[] = {
      {{{"stepValue", 2}}, {"A", "C", "E"}},
      {{{"startValue", "Z"}, {"padding", 2}}, {"AZ", "BA", "BB"}},
      {{{"startValue", "zz"}}, {"ZZ", "BAA", "BAB"}},  // zz counts as 675
      {{{"startValue", "B"}, {"padding", 3}}, {"AAB", "AAC"}},
      {{{"startValue", "AAB"}}, {"B", "C"}},  // leading A's count for nothing
      {{{"startValue", ""}}, {"A", "B"}},
      {{{"startValue", "a1"}}, {"A", "B"}},  // characters before A count as A
      {{{"startValue", "C"}, {"stepValue", -2}}, {"C", "A", "-C"}},  // below zero: a sign
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PlistValue(ParameterList(c.params.begin(), c.params.end())).description());
    EXPECT_EQ(c.expected, sequence("Produce alphabetical list", c.params, "x",
                                   static_cast<int>(c.expected.size())));
  }
}

TEST(LetterSequences, TextAndNumbers) {
  struct Case {
    const char* text;
    int number;
  };
  // Lower-case letters count like capitals: zz is 25 * 26 + 25 = 675, and BAA, one more, is 1 * 26
  // * 26 = 676. The bracket comes right after Z in ASCII and is held at the value of Z, 25.
  const Case cases[] = {{"A", 0}, {"Z", 25},   {"BA", 26},   {"AAB", 1},
                        {"", 0},  {"zz", 675}, {"BAA", 676}, {"[", 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.number, AlphabeticalListBasedAction::uAlphaToNum(fromUtf8(c.text)));
  }
  EXPECT_EQ("A", toUtf8(AlphabeticalListBasedAction::uNumToAlpha(0)));
  EXPECT_EQ("BA", toUtf8(AlphabeticalListBasedAction::uNumToAlpha(26)));
  EXPECT_EQ("BAA", toUtf8(AlphabeticalListBasedAction::uNumToAlpha(676)));
  // A negative number is a minus sign followed by the letters of its magnitude, and 1 is B.
  EXPECT_EQ("-B", toUtf8(AlphabeticalListBasedAction::uNumToAlpha(-1)));
}

TEST(LetterSequences, StartValuesAreWrittenBackInTheirPlainForm) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  // The stored form is the value of the typed text written anew, so aab, which counts as 1,
  // becomes B, and an empty text becomes A. In the longest row the leading A adds nothing and
  // drops out, and G and H do not reach the result.
  const Case cases[] = {{"aab", "B"}, {"a1", "A"}, {"zz", "ZZ"}, {"", "A"}, {"ABCDEFGH", "BCDEF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(c.stored, toUtf8(AlphabeticalListBasedAction::validateStartValue(fromUtf8(c.typed))));
    // Setting the parameter by its key must apply the same rule as calling validateStartValue
    // directly.
    EXPECT_EQ(PlistValue(c.stored),
              AlphabeticalListBasedAction::validateValue("startValue", PlistValue(c.typed)));
  }
  // Other keys pass through as typed. Treated as a start value, ab would have come back as B.
  EXPECT_EQ(PlistValue("ab"),
            AlphabeticalListBasedAction::validateValue("prefix", PlistValue("ab")));
}

// A letter action whose parameter list lacks stepValue.
class LettersWithoutStep final : public AlphabeticalListBasedAction {
 public:
  LettersWithoutStep() : AlphabeticalListBasedAction(SequencePlacement::AddToStart) {}
  std::string actionName() const override { return "Add alphabetical sequence to start"; }
  ParameterList defaultParameters() const override {
    // Removes the key altogether instead of setting it to 0, so that the action has to fall back
    // on its own value for a missing step.
    ParameterList defaults = AlphabeticalListBasedAction::defaultParameters();
    defaults.erase("stepValue");
    return defaults;
  }
};

TEST(LetterSequences, WithoutAStepEveryItemGetsTheStart) {
  auto action = BaseAction::make<LettersWithoutStep>();
  action->setValue(PlistValue(0), "fragmentSelection");
  action->setValue(PlistValue("C"), "startValue");
  // C stands for 2, and a missing step counts as 0, so each rank gives 2 + 0 * (rank - 1) = 2. The
  // numbering actions differ here: they fall back to a step of 1.
  for (int rank = 1; rank <= 3; ++rank) EXPECT_EQ("Cx", run(*action, "x", rank).newName);
}

TEST(LetterSequences, EachPlacementPutsTheLettersWhereItSays) {
  // The value is one less than the rank when the start is A, so rank 27 gives 26, written BA, and
  // rank 28 gives BB. Position 2 with mode 1 counts from the end of photo, 5 - 2 = 3. When no text
  // is found to insert after, both scripts end up empty, as for roman numerals; the numbering
  // action empties only the second.
  runPlacementCases({
      {"Produce alphabetical list",
       {{"prefix", "p"}, {"suffix", "s"}},
       "photo",
       2,
       "pBs",
       "-",
       "-"},
      {"Produce alphabetical list",
       {{"fragmentSelection", 1}},
       "photo.jpg",
       27,
       "BA.jpg",
       "-",
       "-"},
      {"Add alphabetical sequence to start", {}, "photo", 28, "BBphoto", "-", "(0,2)"},
      {"Add alphabetical sequence to end", {}, "photo", 2, "photoB", "-", "(5,1)"},
      {"Insert alphabetical sequence at position",
       {{"position", 2}, {"mode", 1}},
       "photo",
       1,
       "phoAto",
       "@3",
       "(3,1)"},
      {"Insert alphabetical sequence in front of existing text",
       {{"searchTerm", "H"}},
       "photo",
       3,
       "pChoto",
       "@1",
       "(1,1)"},
      {"Insert alphabetical sequence after existing text",
       {{"searchTerm", "ph"}},
       "photo",
       3,
       "phCoto",
       "@2",
       "(2,1)"},
      {"Insert alphabetical sequence after existing text",
       {{"searchTerm", "q"}},
       "photo",
       3,
       "photo",
       "",
       ""},
  });
}

TEST(LetterSequences, DefaultsAndSummary) {
  std::unique_ptr<BaseRenameAction> action =
      makeAction("Insert alphabetical sequence in front of existing text", {});
  ASSERT_NE(nullptr, action);
  // The start is kept as text here, where the numbering actions hold a number. The padding is 1
  // and not 2, which lets a plain list begin with A instead of AA.
  EXPECT_EQ("A", action->getParamUtf8("startValue"));
  EXPECT_EQ(1, action->getParamInt("stepValue", -1));
  EXPECT_EQ(1, action->getParamInt("padding", -1));
  EXPECT_EQ(1, action->getParamInt("ignoreCase", -1));
  EXPECT_TRUE(action->hasLongParameterList());
  // No summary of its own: the menu text.
  EXPECT_EQ(action->userDescription(), action->userDescription2());
  std::unique_ptr<BaseRenameAction> list = makeAction("Produce alphabetical list", {});
  // Letter lists have no prefix by default, unlike the number and roman numeral lists with their
  // Image_.
  EXPECT_EQ("", list->getParamUtf8("prefix"));
  EXPECT_EQ("", list->getParamUtf8("suffix"));
}

// ---- the sort-based base ----

TEST(SortBased, ManualModeIsObservedThroughTheSortingMode) {
  std::unique_ptr<BaseRenameAction> made = makeAction("Add number to start", {});
  // The unique_ptr keeps ownership; this pointer only gives access to the sorting methods of the
  // same object and must not be used after made is gone.
  auto* action = dynamic_cast<SortBasedAction*>(made.get());
  ASSERT_NE(nullptr, action);
  EXPECT_TRUE(action->shouldUseGlobalSorting());
  action->setValue(PlistValue(2), "sortEachFolderSeparately");
  EXPECT_TRUE(action->shouldUseGlobalSorting());  // only 1 numbers folders separately
  action->setValue(PlistValue(1), "sortEachFolderSeparately");
  EXPECT_FALSE(action->shouldUseGlobalSorting());

  std::vector<std::string> told;
  // Notes the key of each notification. The checks search the list for one key instead of
  // comparing it as a whole, because a single step may report other keys as well.
  action->registerObserverForAllValues(
      [&](BaseAction&, const std::string& key) { told.push_back(key); });
  action->activateManualSorting();
  EXPECT_TRUE(action->usingManualSorting());
  // Manual sorting is not a flag of its own but the value 13 of sortingMode. That is why observers
  // of usingManualSorting must be told when the mode changes.
  EXPECT_EQ(13, action->getSortingMode());
  EXPECT_NE(std::find(told.begin(), told.end(), "usingManualSorting"), told.end());

  told.clear();
  // This key merely begins like sortingMode. Changing it must not be taken for a change of the
  // mode, so usingManualSorting may not be reported.
  action->setValue(PlistValue(3), "sortingMode2");
  EXPECT_EQ(std::find(told.begin(), told.end(), "usingManualSorting"), told.end());

  // Leaves the manual mode by going back to 10, the value that sortingMode has by default.
  action->deactivateManualSortingIfNecessary();
  EXPECT_EQ(10, action->getSortingMode());
  action->setValue(PlistValue(4), "sortingMode");
  // Mode 4 is not the manual one, so the call has to leave it alone instead of resetting it to 10.
  action->deactivateManualSortingIfNecessary();
  EXPECT_EQ(4, action->getSortingMode());

  // Without a controller sorting counts as automatic: a stored manual mode loads as 10.
  action->setParameterList({{"sortingMode", PlistValue(13)}});
  // The same 13 stayed in place when activateManualSorting set it above; coming in through a
  // parameter list, it is replaced.
  EXPECT_EQ(10, action->getSortingMode());
}

}  // namespace
}  // namespace velmora
