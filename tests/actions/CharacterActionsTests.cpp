/*
 * Runs the actions that replace, remove, keep or fold single characters, and checks the new name
 * together with the change scripts that record where it changed. A script is a list of
 * (start,length) pairs in UTF-16 code units, and "-" stands for no script. The first script gives
 * positions in the old name, the final one positions in the new name. Tables of ScriptCase go
 * through runCases and run, which create an action by name, set its parameters and turn the output
 * into text. Later tests cover stray bytes, summaries, defaults, validation, presets and the
 * catalogue entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/ActionFactory.h"
#include "actions/ActionList.h"
#include "actions/BaseAction.h"
#include "actions/UnicodeText.h"
#include "actions/text/CharacterActions.h"
#include "platform/TextEncoding.h"

namespace velmora {
namespace {

using platform::PlistValue;
using testing::describeOutput;
using testing::NameWithScripts;
using testing::Parameters;
using testing::ScriptCase;
using testing::scriptText;

// Runs the action on the whole name (fragment selection 0) through the engine's entry point.
NameWithScripts run(BaseRenameAction& action, const icu::UnicodeString& name,
                    const Parameters& params) {
  // Set before the row's parameters, so a row can still choose another part. The values stay on
  // the action after the call, which matters to a caller that runs the same action again.
  action.setValue(PlistValue(0), "fragmentSelection");
  for (const auto& [key, value] : params) action.setValue(value, key);
  InputContext input;
  input.inputPath = "/tmp/folder/" + toUtf8(name);
  input.currentName = name;
  OutputContext output;
  action.executeWithInputContext(input, output);
  // Turns the optional name and scripts into plain strings, so that a missing script can be
  // compared like a present one.
  return describeOutput(output);
}

void runCases(std::initializer_list<ScriptCase> cases) {
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " on \"" + c.name + "\"");
    std::unique_ptr<BaseAction> made = createActionNamed(c.action);
    // createActionNamed returns the general base type, while running on a name needs
    // BaseRenameAction. Casting a null pointer gives null, so the assertion below covers an
    // unknown name as well as an action of another kind.
    auto* action = dynamic_cast<BaseRenameAction*>(made.get());
    ASSERT_NE(nullptr, action);
    const NameWithScripts result = run(*action, fromUtf8(c.name), c.params);
    EXPECT_EQ(c.expected, result.newName);
    // Both scripts are compared in each row, because a right name can still come with wrong
    // positions.
    EXPECT_EQ(c.nameScript, result.nameChangeScript);
    EXPECT_EQ(c.finalScript, result.finalNameChangeScript);
  }
}

// In "Mae Ella" the characters a, e, E and a stand at 1, 2, 4 and 7. Each is replaced by one code
// unit, so both scripts agree. They differ as soon as the lengths do: replacing the a of "bab" by
// an emoji is (1,1) in the old name and (1,2) in the new one.
TEST(ReplaceCharacters, ReplacesEveryCharacterOfTheFirstRowThatHoldsIt) {
  runCases({
      {"Replace characters",
       "Mae Ella",
       {{"replaceCharacters0", "ae"}, {"with0", "_"}},
       "M__ _ll_",
       "(1,1)(2,1)(4,1)(7,1)",
       "(1,1)(2,1)(4,1)(7,1)"},
      // Row 0 wins over row 2; row 1 is used where row 0 has nothing.
      {"Replace characters",
       "abc",
       {{"replaceCharacters0", "b"},
        {"with0", "1"},
        {"replaceCharacters2", "b"},
        {"with2", "2"},
        {"replaceCharacters1", "c"},
        {"with1", "3"}},
       "a13",
       "(1,1)(2,1)",
       "(1,1)(2,1)"},
      // Case is ignored by default (full case folding, beyond ASCII too) ...
      {"Replace characters",
       "Aa éÉ",
       {{"replaceCharacters0", "aÉ"}, {"with0", "#"}},
       "## ##",
       "(0,1)(1,1)(3,1)(4,1)",
       "(0,1)(1,1)(3,1)(4,1)"},
      // ... and respected when the row's switch is off.
      {"Replace characters",
       "Aa",
       {{"replaceCharacters0", "a"}, {"with0", "#"}, {"ignoreCase0", 0}},
       "A#",
       "(1,1)",
       "(1,1)"},
      // A switch typed into a control arrives as text.
      {"Replace characters",
       "Aa",
       {{"replaceCharacters0", "a"}, {"with0", "#"}, {"ignoreCase0", "0"}},
       "A#",
       "(1,1)",
       "(1,1)"},
      {"Replace characters",
       "Aa",
       {{"replaceCharacters0", "a"}, {"with0", "#"}, {"ignoreCase0", "1"}},
       "##",
       "(0,1)(1,1)",
       "(0,1)(1,1)"},
      // An empty replacement removes; the final script marks the empty new text.
      {"Replace characters", "bab", {{"replaceCharacters0", "a"}}, "bb", "(1,1)", "(1,0)"},
      // A replacement of two code units (one character).
      {"Replace characters",
       "bab",
       {{"replaceCharacters0", "a"}, {"with0", "😀"}},
       "b😀b",
       "(1,1)",
       "(1,2)"},
      // Empty rows hold nothing: the name stays and nothing is marked.
      {"Replace characters", "Mae Ella", {}, "Mae Ella", "-", "-"},
      {"Replace characters",
       "abc",
       {{"replaceCharacters0", "xyz"}, {"with0", "_"}},
       "abc",
       "-",
       "-"},
      // A digit string is text, not a number.
      {"Replace characters",
       "a1b2",
       {{"replaceCharacters3", "12"}, {"with3", "-"}},
       "a-b-",
       "(1,1)(3,1)",
       "(1,1)(3,1)"},
  });
}

// Matching goes by user-perceived characters, so a letter and its combining mark are compared,
// replaced and marked as one, while positions are still counted in code units.
TEST(ReplaceCharacters, WorksOnWholeCharactersWithEmojiAndDecomposedAccents) {
  // The code units are: emoji 0 and 1, e 2, combining acute 3, plain e 4, dot 5. The literal is
  // split after \x81 because a hex escape takes all hex digits that follow, and the next letter is
  // an e.
  const char* name =
      "😀e\xCC\x81"
      "e.txt";  // emoji, e + combining acute, e
  // In the last row both removed characters stood at the front. Once they are gone, both places
  // fall together at 0, hence (0,0)(0,0).
  runCases({
      // The composed é of the row matches the decomposed one of the name (two code units).
      {"Replace characters",
       name,
       {{"replaceCharacters0", "é"}, {"with0", "E"}},
       "😀Ee.txt",
       "(2,2)",
       "(2,1)"},
      // A plain e is not the e that carries the accent.
      {"Replace characters",
       name,
       {{"replaceCharacters0", "e"}, {"with0", "_"}},
       "😀e\xCC\x81_.txt",
       "(4,1)",
       "(4,1)"},
      // The emoji is one character of two code units.
      {"Replace characters",
       name,
       {{"replaceCharacters0", "😀"}, {"with0", "_"}},
       "_e\xCC\x81"
       "e.txt",
       "(0,2)",
       "(0,1)"},
      {"Remove characters",
       name,
       {{"replaceCharacters0", "😀é"}},
       "e.txt",
       "(0,2)(2,2)",
       "(0,0)(0,0)"},
  });
}

// Final positions count what has already been removed. In "a-b_c" the marks stand at 1 and 3; with
// the first one gone the second falls at 3 - 1 = 2, and both have length 0. The with values have
// no effect here, though the action accepts them.
TEST(RemoveCharacters, RemovesTheCharactersOfEveryRowAndIgnoresTheReplacements) {
  runCases({
      {"Remove characters",
       "a-b_c",
       {{"replaceCharacters0", "-"}, {"replaceCharacters1", "_"}},
       "abc",
       "(1,1)(3,1)",
       "(1,0)(2,0)"},
      {"Remove characters",
       "bab",
       {{"replaceCharacters0", "A"}, {"with0", "X"}},
       "bb",
       "(1,1)",
       "(1,0)"},
      {"Remove characters",
       "aaa",
       {{"replaceCharacters0", "a"}},
       "",
       "(0,1)(1,1)(2,1)",
       "(0,0)(0,0)(0,0)"},
  });
}

// A character stays only if it is in the set as a whole and in the same case: "ab" drops A and B.
// Neighbouring removals stay separate entries, as with é at 6 and the blank at 7. No final script
// is written. Unlike the vowel remover, this action never empties the part: if nothing would
// remain, the text is kept.
TEST(KeepOnlySpecificCharacters, KeepsTheCharactersOfTheSet) {
  runCases({
      {"Keep only specific characters",
       "Ünïcödé name!",
       {},
       "ncdname",
       "(0,1)(2,1)(4,1)(6,1)(7,1)(12,1)",
       "-"},
      // The same name decomposed: each accented letter goes as a whole.
      {"Keep only specific characters",
       "U\xCC\x88ni\xCC\x88"
       "co\xCC\x88"
       "de\xCC\x81 name!",
       {},
       "ncdname",
       "(0,2)(3,2)(6,2)(9,2)(11,1)(16,1)",
       "-"},
      // Nothing would be left: the part stays as it is and nothing is marked.
      {"Keep only specific characters", "!!!", {}, "!!!", "-", "-"},
      {"Keep only specific characters", "aAbB", {{"string", "ab"}}, "ab", "(1,1)(3,1)", "-"},
      {"Keep only specific characters", "😀b😀", {{"string", "😀a"}}, "😀😀", "(2,1)", "-"},
      {"Keep only specific characters", "photo 1.jpg", {}, "photo1jpg", "(5,1)(7,1)", "-"},
  });
}

// y counts as a vowel, in both cases. A plain vowel takes its combining mark with it, so the
// decomposed é of "café" goes as (3,2), while the precomposed é is a different character and
// stays. The result may be empty.
TEST(RemoveVowels, DropsVowelsWithTheirCombiningMarksButNotPrecomposedOnes) {
  runCases({
      {"Remove vowels", "Yesterday", {}, "strd", "(0,1)(1,1)(4,1)(7,1)(8,1)", "-"},
      {"Remove vowels", "aeiou", {}, "", "(0,1)(1,1)(2,1)(3,1)(4,1)", "-"},
      {"Remove vowels", "AEIOUY", {}, "", "(0,1)(1,1)(2,1)(3,1)(4,1)(5,1)", "-"},
      {"Remove vowels", "café", {}, "cfé", "(1,1)", "-"},
      {"Remove vowels", "cafe\xCC\x81", {}, "cf", "(1,1)(3,2)", "-"},
      {"Remove vowels", "😀a😀", {}, "😀😀", "(2,1)", "-"},
      {"Remove vowels", "rhythm", {}, "rhthm", "(2,1)", "-"},
      {"Remove vowels", "xyz", {}, "xz", "(1,1)", "-"},
      {"Remove vowels", "BCD", {}, "BCD", "-", "-"},
  });
}

// Only U+0020 counts. A tab or no-break space ends the run, even with blanks in front of it. The
// whole run is one script entry, (4,3) for three blanks after "name", and a name of blanks alone
// becomes empty.
TEST(RemoveTrailingSpaces, RemovesOnlyBlanksAtTheEnd) {
  runCases({
      {"Remove trailing spaces", "name   ", {}, "name", "(4,3)", "-"},
      {"Remove trailing spaces", "  ", {}, "", "(0,2)", "-"},
      {"Remove trailing spaces", "  name", {}, "  name", "-", "-"},
      {"Remove trailing spaces", "name\t ", {}, "name\t", "(5,1)", "-"},
      {"Remove trailing spaces", "name \xC2\xA0", {}, "name \xC2\xA0", "-", "-"},  // no-break space
      {"Remove trailing spaces", "😀 ", {}, "😀", "(2,1)", "-"},
      {"Remove trailing spaces", "", {}, "", "-", "-"},
  });
}

// An entry covers the whole character that changed: length 1 for a precomposed letter, 2 for a
// letter followed by its mark, as in (3,2).
TEST(FoldString, RemovesDiacriticalMarks) {
  // The emoji row guards two side effects. The variation selector is itself a nonspacing mark in
  // Unicode, so dropping every such mark would remove it; and decomposing without recomposing
  // would turn Hangul syllables into separate jamo. The heart takes two code units and the next
  // emoji two more, which puts é at 4.
  runCases({
      {"Fold String", "Crème Brûlée", {}, "Creme Brulee", "(2,1)(8,1)(10,1)", "-"},
      {"Fold String", "åñüé", {}, "anue", "(0,1)(1,1)(2,1)(3,1)", "-"},
      {"Fold String", "Cafe\xCC\x81", {}, "Cafe", "(3,2)", "-"},
      {"Fold String", "Ångström", {}, "Angstrom", "(0,1)(6,1)", "-"},
      // Letters of their own stay.
      {"Fold String", "øßæ Œ", {}, "øßæ Œ", "-", "-"},
      // Emoji keep their variation selector; Hangul stays as it is.
      {"Fold String", "❤️😀é 한국", {}, "❤️😀e 한국", "(4,1)", "-"},
      // A mark with nothing to sit on stays.
      {"Fold String", "\xCC\x81x", {}, "\xCC\x81x", "-", "-"},
  });
}

// Leaves out run, which would set fragmentSelection to 0. The default of 1 is what counts here:
// the e of "jpeg" is a vowel and would go if the whole name were processed.
TEST(CharacterActions, FragmentSelectionOneLeavesTheExtensionAlone) {
  auto action = BaseAction::make<RemoveVowelsAction>();
  InputContext input;
  input.currentName = fromUtf8("photo.jpeg");
  OutputContext output;
  action->executeWithInputContext(input, output);
  ASSERT_TRUE(output.newName);
  EXPECT_EQ("pht.jpeg", toUtf8(*output.newName));
}

// Names that are not UTF-8 hold lone surrogates U+DC80 + byte for the stray bytes.
TEST(CharacterActions, BytesThatAreNotUtf8PassThroughUntouched) {
  const std::string bytes = "Gr\xFC\xDF \xFF-q.txt";
  const icu::UnicodeString name = platform::fromFileSystemBytes(bytes);
  // Byte 0xFC must have become the single code unit 0xDCFC; without that the rest of the test
  // would say nothing about stray bytes.
  ASSERT_EQ(0xDCFC, name.charAt(2));

  // A run that must change nothing, so the expected bytes are the input itself. The letters z and
  // k do not occur in the name, nor does a vowel, a blank at the end or a diacritical mark.
  struct NoMatch {
    const char* action;
    Parameters params;
  };
  const NoMatch cases[] = {
      {"Replace characters", {{"replaceCharacters0", "zk"}, {"with0", "_"}}},
      {"Remove characters", {{"replaceCharacters0", "zk"}, {"replaceCharacters3", "Z"}}},
      {"Remove vowels", {}},
      {"Remove trailing spaces", {}},
      {"Fold String", {}},
  };
  for (const NoMatch& c : cases) {
    SCOPED_TRACE(c.action);
    std::unique_ptr<BaseAction> made = createActionNamed(c.action);
    // A cast to a reference throws on the wrong type instead of giving null, so no further check
    // is needed before use.
    auto& action = dynamic_cast<BaseRenameAction&>(*made);
    action.setValue(PlistValue(0), "fragmentSelection");
    for (const auto& [key, value] : c.params) action.setValue(value, key);
    InputContext input;
    input.currentName = name;
    OutputContext output;
    action.executeWithInputContext(input, output);
    ASSERT_TRUE(output.newName);
    EXPECT_EQ(bytes, platform::toFileSystemBytes(*output.newName));
    // An unchanged name must leave both scripts unset, not set to an empty list.
    EXPECT_FALSE(output.nameChangeScript);
    EXPECT_FALSE(output.finalNameChangeScript);
  }

  // Next to a change, and where a character must go, the stray bytes stay bytes.
  auto replace = BaseAction::make<ReplaceCharactersAction>();
  // The r stands at 1 in front of the stray byte at 2, so this also shows that the change does not
  // spread to its neighbour.
  EXPECT_EQ("(1,1)",
            run(*replace, name, {{"replaceCharacters0", "r"}, {"with0", "R"}}).nameChangeScript);
  InputContext input;
  input.currentName = name;
  OutputContext output;
  // Runs the same action again: run has left its parameters and fragmentSelection 0 on it. The
  // second output is needed because run returns text, not the name to turn back into bytes.
  replace->executeWithInputContext(input, output);
  EXPECT_EQ("GR\xFC\xDF \xFF-q.txt", platform::toFileSystemBytes(*output.newName));

  // Stray bytes are not in the default set, so here they do go, and each must be removed as one
  // character.
  auto keep = BaseAction::make<KeepOnlySpecificCharactersAction>();
  OutputContext kept;
  keep->setValue(PlistValue(0), "fragmentSelection");
  keep->executeWithInputContext(input, kept);
  EXPECT_EQ("Gr-qtxt", platform::toFileSystemBytes(*kept.newName));
  // Index 2 and 3 are the first stray bytes, 4 the blank, 5 the byte 0xFF and 8 the dot. The
  // hyphen at 6 and the q at 7 are in the default set.
  EXPECT_EQ("(2,1)(3,1)(4,1)(5,1)(8,1)", scriptText(kept.nameChangeScript));
}

TEST(CharacterActions, SummariesDescribeTheSettings) {
  struct Summary {
    const char* action;
    Parameters params;
    const char* expected;
  };
  // A row gets its line when replaceCharacters is filled; a with value alone, like with1 in the
  // second case, adds none. Lines follow the row numbers, and the words about case appear per row,
  // so ignoreCase2 set to 0 removes them from that line only.
  const Summary cases[] = {
      {"Replace characters", {}, "Replace \"\" with \"\" while ignoring case."},
      {"Replace characters",
       {{"replaceCharacters0", "ae"},
        {"with0", "_"},
        {"replaceCharacters2", "-"},
        {"with2", " "},
        {"ignoreCase2", 0},
        {"with1", "x"}},
       "Replace \"ae\" with \"_\" while ignoring case.\nReplace \"-\" with \" \"."},
      // Row 0 always has its line, filled or not.
      {"Replace characters",
       {{"replaceCharacters3", "#"}, {"with3", "0"}},
       "Replace \"\" with \"\" while ignoring case.\nReplace \"#\" with \"0\" while ignoring "
       "case."},
      {"Remove characters",
       {{"replaceCharacters0", "-"},
        {"with0", "x"},
        {"replaceCharacters1", "_"},
        {"ignoreCase1", 0}},
       "Remove \"-\" while ignoring case.\nRemove \"_\"."},
      // Only exactly 1 ignores case.
      {"Remove characters", {{"replaceCharacters0", "-"}, {"ignoreCase0", 2}}, "Remove \"-\"."},
      {"Keep only specific characters", {{"string", "abc"}}, "Keep only these characters: \"abc\""},
      {"Remove vowels", {}, "Remove vowels"},
      {"Remove trailing spaces", {}, "Remove trailing spaces"},
      {"Fold String", {}, "Remove diacritical marks."},
  };
  for (const Summary& c : cases) {
    SCOPED_TRACE(c.action);
    std::unique_ptr<BaseAction> action = createActionNamed(c.action);
    // Summaries are built from the parameters alone; the action is not run before being asked.
    for (const auto& [key, value] : c.params) action->setValue(value, key);
    EXPECT_EQ(c.expected, action->userDescription2());
  }
}

TEST(CharacterActions, DefaultsOfEveryAction) {
  const ParameterList replace = BaseAction::make<ReplaceCharactersAction>()->parameterList();
  // Two shared parameters plus 4 * 3 row parameters make 14. The count is checked too, because the
  // loop below would not notice an extra key.
  EXPECT_EQ(14u, replace.size());  // active, fragmentSelection and four rows of three
  for (int row = 0; row < 4; ++row) {
    const std::string k = std::to_string(row);
    EXPECT_EQ(PlistValue(""), replace.at("replaceCharacters" + k));
    EXPECT_EQ(PlistValue(""), replace.at("with" + k));
    EXPECT_EQ(PlistValue(1), replace.at("ignoreCase" + k));
  }
  // The remover has the same rows as the replacer, including the with keys it does not use.
  EXPECT_EQ(replace, BaseAction::make<RemoveCharactersAction>()->parameterList());
  EXPECT_EQ(PlistValue(1), replace.at("fragmentSelection"));

  const ParameterList keep = BaseAction::make<KeepOnlySpecificCharactersAction>()->parameterList();
  EXPECT_EQ(PlistValue("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-&+"),
            keep.at("string"));
  // These are active, fragmentSelection and string.
  EXPECT_EQ(3u, keep.size());

  for (const char* name : {"Remove vowels", "Remove trailing spaces", "Fold String"}) {
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ((ParameterList{{"active", 1}, {"fragmentSelection", 1}}),
              createActionNamed(name)->parameterList())
        << name;
  }
}

// A replacement is limited to one user-perceived character, which may be several code units: a
// letter with its accent, or an emoji with its skin tone. Values that are not strings, such as 5
// or null, come back unchanged.
TEST(ReplaceCharacters, ValidationKeepsTheFirstCharacterOfAReplacement) {
  struct Validation {
    PlistValue value;
    PlistValue expected;
  };
  const Validation cases[] = {
      {"", ""},
      {"_", "_"},
      {"__", "_"},
      {"ab", "a"},
      {"e\xCC\x81x", "e\xCC\x81"},  // the accent stays with its letter
      {"😀x", "😀"},
      {"😀", "😀"},
      {"👍🏽👍", "👍🏽"},  // an emoji with its skin tone is one character
      {PlistValue(5), PlistValue(5)},
      {PlistValue(), PlistValue()},
  };
  for (const Validation& c : cases) {
    SCOPED_TRACE(c.value.description());
    EXPECT_EQ(c.expected, ReplaceCharactersAction::validateWith(0, c.value));
  }
  // Validation by key picks the rule. A with key is cut to its first character, while
  // replaceCharacters holds a set of characters and passes in full.
  EXPECT_EQ(PlistValue("a"), ReplaceCharactersAction::validateValue("with3", PlistValue("ab")));
  EXPECT_EQ(PlistValue("ab"),
            ReplaceCharactersAction::validateValue("replaceCharacters0", PlistValue("ab")));
}

// Choosing a preset first takes its characters out of the present string and then appends the
// preset. For "a1b" with entry 4 the 1 is dropped and the ten digits follow "ab". Entries outside
// 1 to 5 change nothing and tell no observer.
TEST(KeepOnlySpecificCharacters, PresetsMoveTheirCharactersToTheEnd) {
  struct Preset {
    const char* string;
    int entry;
    const char* expected;
  };
  const Preset cases[] = {
      {"a1b", 4, "ab0123456789"},
      {"zA", 2, "zABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"A", 3, "Aabcdefghijklmnopqrstuvwxyz"},
      // A composed sequence is not its base letter.
      {"e\xCC\x81", 3,
       "e\xCC\x81"
       "abcdefghijklmnopqrstuvwxyz"},
      {"aa", 3, "abcdefghijklmnopqrstuvwxyz"},  // repeated entries go too
      {"", 1,
       " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
       "abcdefghijklmnopqrstuvwxyz{|}~"},
      {"a", 5, "a !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
      {"abc", 0, "abc"},
      {"abc", 6, "abc"},
      {"abc", -1, "abc"},
  };
  for (const Preset& c : cases) {
    SCOPED_TRACE(std::string(c.string) + " + " + std::to_string(c.entry));
    auto action = BaseAction::make<KeepOnlySpecificCharactersAction>();
    action->setValue(PlistValue(c.string), "string");
    std::vector<std::string> notified;
    // Registered after the starting string is set, so only what selectPattern reports is
    // collected.
    action->registerObserverForAllValues(
        [&notified](BaseAction&, const std::string& key) { notified.push_back(key); });
    action->selectPattern(c.entry);
    EXPECT_EQ(PlistValue(c.expected), action->valueForUndefinedKey("string"));
    const bool changed = c.entry >= 1 && c.entry <= 5;
    // Looks for the key anywhere in the list, since this test does not fix which other keys are
    // reported or in what order.
    EXPECT_EQ(changed, std::find(notified.begin(), notified.end(), "string") != notified.end());
  }
  // Entry 1 is the printable ASCII range from 0x20 to 0x7E, 95 characters. Entry 5 is what remains
  // without letters and digits: 95 - 52 - 10 = 33, the blank included.
  EXPECT_EQ(95, KeepOnlySpecificCharactersAction::presetCharacters(1).length());
  EXPECT_EQ(33, KeepOnlySpecificCharactersAction::presetCharacters(5).length());
}

// Ties three things together by the action's name: the factory, the menu catalogue read from the
// source resources, and the parameter view. A name changed in just one of them fails here.
TEST(CharacterActions, CatalogueCreatesThemAndTheirViewsNameTheirParameters) {
  const ActionList catalogue(VELMORA_SOURCE_RESOURCES);
  const char* names[] = {
      "Replace characters", "Remove characters",      "Keep only specific characters",
      "Remove vowels",      "Remove trailing spaces", "Fold String"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::unique_ptr<BaseAction> action = createActionNamed(name);
    ASSERT_NE(nullptr, action);
    EXPECT_EQ(name, action->actionName());
    EXPECT_GE(catalogue.popUpMenuIndexForName(name), 0);

    const std::optional<PlistValue> view = catalogue.parameterViewForName(name);
    ASSERT_TRUE(view);
    EXPECT_EQ(PlistValue(name), (*view)["action"]);
    const PlistValue::Array* controls = (*view)["controls"].arrayValue();
    ASSERT_NE(nullptr, controls);
    const ParameterList defaults = action->parameterList();
    for (const PlistValue& control : *controls) {
      // A control whose key is not among the defaults would edit a parameter the action does not
      // have. The reverse is not demanded: a default may lack a control.
      EXPECT_TRUE(defaults.count(control["key"].stringValue())) << control["key"].stringValue();
    }
  }
  // The menu text may differ from the action's name; lookups go by the name.
  EXPECT_EQ("Remove diacritical marks", catalogue.popUpMenuItemStringForName("Fold String"));
}

}  // namespace
}  // namespace velmora
