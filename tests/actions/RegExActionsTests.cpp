/*
 * Checks the two regular expression rename actions, one building the whole name from a template
 * and one replacing matches in place. Most tests hand rows to runCases, which runs an action by
 * its name and compares the new name, the marks on the old name, the marks on the new name and the
 * captured groups. Marks read (start,length) in UTF-16 code units. Tests derived from RegExLog
 * reroute the debug log, because a failing pattern shows itself only there while the name stays as
 * it was. The remaining tests drive action objects directly to see what they keep between names,
 * their defaults and their summaries.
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
#include "actions/text/RegExActions.h"
#include "platform/DebugLog.h"
#include "platform/TextEncoding.h"

namespace velmora {
namespace {

using platform::PlistValue;
using testing::execute;
using testing::noNewLoneSurrogates;
using testing::Parameters;
using testing::run;
using testing::scriptText;

// The six captured groups joined by "|", or "-" when the action left none.
std::string groupsText(const OutputContext& output) {
  // An unset list and a list of empty groups have to stay apart: unset gives "-", six empty groups
  // give "|||||". The tables rely on this, since the substitution rows expect "|||||" even where
  // nothing matched, while the replacement rows expect "-".
  if (!output.regex) return "-";
  std::string text;
  for (std::size_t g = 0; g < output.regex->size(); ++g) {
    // The bar goes before each group but the first, so six groups give five bars whatever their
    // texts are: "b" in the second group alone reads "|b||||".
    if (g > 0) text += "|";
    text += toUtf8((*output.regex)[g]);
  }
  return text;
}

// Leaves ignoreCase out, so the action falls back to its default, which ignores case. The pattern
// has to stay the first entry, because runCases takes it from the front of the list for its trace.
Parameters regex(const char* pattern, const char* replacement) {
  return {{"searchPattern", pattern}, {"replacementTerm", replacement}};
}

Parameters regexRespectingCase(const char* pattern, const char* replacement) {
  return {{"searchPattern", pattern}, {"replacementTerm", replacement}, {"ignoreCase", 0}};
}

// One table row. The two scripts count in different texts: nameScript in the name as given,
// finalScript in the new name. Replacing b in "abc" by "[b]" therefore gives (1,1) for the first
// and (1,3) for the second.
struct Case {
  const char* action;
  const char* name;  // UTF-8
  Parameters params;
  const char* expected;
  const char* nameScript;
  const char* finalScript;
  const char* groups;  // regex1..regex6 joined by "|", "-" for none
};

// Rows run in order, each with its own output. A row without a new name ends the whole table at
// the ASSERT, so later rows are not run; the EXPECT checks below it report a mismatch and go on.
void runCases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    // Calling front() needs at least one parameter, and the trace is right only when that one is
    // the pattern, as both regex helpers arrange.
    SCOPED_TRACE(std::string(c.action) + " on \"" + c.name + "\" with /" +
                 c.params.front().second.stringValue() + "/");
    const OutputContext output = run(c.action, fromUtf8(c.name), c.params);
    // Guards the dereference in the next check, which would be undefined on an empty optional.
    ASSERT_TRUE(output.newName);
    EXPECT_EQ(c.expected, toUtf8(*output.newName));
    EXPECT_EQ(c.nameScript, scriptText(output.nameChangeScript));
    EXPECT_EQ(c.finalScript, scriptText(output.finalNameChangeScript));
    EXPECT_EQ(c.groups, groupsText(output));
  }
}

constexpr const char* kSub = "Reg Ex Substitution";
constexpr const char* kRep = "Reg Ex Replacement";

// The new name is the expanded template alone. For "a12b34" with (\d+) and "Track $1" the first
// match is 12, so the result is "Track 12", and both the leading a and the trailing b34 are gone.
// No row expects marks in either script, also where the name changes.
TEST(RegExSubstitution, BuildsTheNameFromTheTemplate) {
  // Two rows show how tokens are replaced. In "$12-$21" a token is one digit long, so $1 is
  // followed by the text 2 and the result is "a2-b1". For "a$2b" the groups are "a$2" and "b":
  // replacing $1 turns "$1-$2" into "a$2-$2", and the step for $2 then replaces both, giving
  // "ab-b". The nine-group row also shows that groups 7 and 8 can be used in the template although
  // the reported list ends with the sixth.
  runCases({
      {kSub, "Artist - Title", regex("(.*) - (.*)", "\\2 - \\1"), "Title - Artist", "-", "-",
       "Artist|Title||||"},
      {kSub, "Artist - Title", regex("(.*) - (.*)", "$2 - $1"), "Title - Artist", "-", "-",
       "Artist|Title||||"},
      // Only the first match counts; the rest of the name is dropped.
      {kSub, "a12b34", regex("(\\d+)", "Track $1"), "Track 12", "-", "-", "12|||||"},
      {kSub, "a12b34", regex("\\d+", "[\\0|$0]"), "[12|12]", "-", "-", "|||||"},
      // A template that refers to a group the pattern lacks leaves the name.
      {kSub, "Artist - Title", regex("(.*) - (.*)", "$3 $1"), "Artist - Title", "-", "-",
       "Artist|Title||||"},
      {kSub, "abc", regex("b", "\\1"), "abc", "-", "-", "|||||"},
      // No match, an empty match, an empty template: the name stays.
      {kSub, "Artist - Title", regex("(\\d+)", "$1"), "Artist - Title", "-", "-", "|||||"},
      {kSub, "abc", regex("(x*)", "y$1"), "abc", "-", "-", "|||||"},
      {kSub, "abc", regex("(b)", ""), "abc", "-", "-", "b|||||"},
      {kSub, "abc", regex("", "x"), "abc", "-", "-", "|||||"},
      // Digits after a token are text; there is no token for group 9.
      {kSub, "ab", regex("(a)(b)", "$12-$21"), "a2-b1", "-", "-", "a|b||||"},
      {kSub, "abcdefghi", regex("(a)(b)(c)(d)(e)(f)(g)(h)(i)", "$9$8\\7"), "$9hg", "-", "-",
       "a|b|c|d|e|f"},
      // A group that did not take part gives the empty text.
      {kSub, "b", regex("(a)|(b)", "[$1][$2]"), "[][b]", "-", "-", "|b||||"},
      // Tokens are replaced as text, one after another: a token brought in by a group is
      // replaced by the later steps too.
      {kSub, "a$2b", regex("(a\\$2)(b)", "$1-$2"), "ab-b", "-", "-", "a$2|b||||"},
      // Case is ignored by default, and respected when the switch is 0.
      {kSub, "abc", regex("(B)", "<$1>"), "<b>", "-", "-", "b|||||"},
      {kSub, "abc", regexRespectingCase("(B)", "<$1>"), "abc", "-", "-", "|||||"},
      // The name is matched in composed form, so a decomposed é matches a composed one.
      {kSub, "Cafe\xCC\x81 noir", regex("(café) (\\w+)", "$2 $1"), "noir Café", "-", "-",
       "Café|noir||||"},
      {kSub, "x😀y", regex("x(.)y", "$1$1"), "😀😀", "-", "-", "😀|||||"},
  });
}

// Unlike the substitution, text between matches stays, each replaced match leaves one mark in both
// scripts, and no groups are reported. A later mark in the new name moves by what earlier
// replacements added or removed: deleting the dashes of "a-b-c" marks (1,1)(3,1) in the old name
// but (1,0)(2,0) in the new one, as the second place has moved left by one.
TEST(RegExReplacement, ReplacesEveryMatch) {
  // Lengths in the marks are code units, so the emoji in "a😀" is marked (1,2) in the old name and
  // its "_" is (1,1) in the new one. In the row with x* on "axb" only the x at index 1 has a
  // length, hence a single mark. The template written "\\$1" here reaches the action as \$1, where
  // the backslash makes the dollar plain text, so two units are inserted.
  runCases({
      {kRep, "a1b22", regex("\\d", "#"), "a#b##", "(1,1)(3,1)(4,1)", "(1,1)(3,1)(4,1)", "-"},
      // Empty matches are skipped.
      {kRep, "axb", regex("x*", "-"), "a-b", "(1,1)", "(1,1)", "-"},
      {kRep, "abc", regex("b", "[$0]"), "a[b]c", "(1,1)", "(1,3)", "-"},
      {kRep, "abc", regex("ABC", "x"), "x", "(0,3)", "(0,1)", "-"},
      {kRep, "abc", regexRespectingCase("ABC", "x"), "abc", "-", "-", "-"},
      {kRep, "2019-05-04", regex("(\\d+)-(\\d+)-(\\d+)", "$3.$2.$1"), "04.05.2019", "(0,10)",
       "(0,10)", "-"},
      {kRep, "a-b-c", regex("-", ""), "abc", "(1,1)(3,1)", "(1,0)(2,0)", "-"},
      {kRep, "abc", regex("b", "\\$1"), "a$1c", "(1,1)", "(1,2)", "-"},
      {kRep, "abc", regex("(?<mid>b)", "<${mid}>"), "a<b>c", "(1,1)", "(1,3)", "-"},
      // Nothing to replace.
      {kRep, "abc", regex("z", "-"), "abc", "-", "-", "-"},
      {kRep, "abc", regex("", "-"), "abc", "-", "-", "-"},
      {kRep, "", regex(".*", "-"), "", "-", "-", "-"},
      // A template that refers to a missing group fails for the whole name: nothing changes.
      {kRep, "abc", regex("b", "$5"), "abc", "-", "-", "-"},
      // Matches keep surrogate pairs whole.
      {kRep, "a😀", regex(".", "_"), "__", "(0,1)(1,2)", "(0,1)(1,1)", "-"},
      // The name is not normalized: a decomposed é is two code points here.
      {kRep, "e\xCC\x81", regex("\\p{Mn}", ""), "e", "(1,1)", "(1,0)", "-"},
  });
}

TEST(RegEx, FragmentSelectionOneKeepsTheExtension) {
  // If the extension took part, the second group would be "Title.mp3" and the result "Title.mp3 -
  // Artist".
  const OutputContext substituted =
      run(kSub, fromUtf8("Artist - Title.mp3"), regex("(.*) - (.*)", "$2 - $1"), 1);
  EXPECT_EQ("Title - Artist.mp3", toUtf8(*substituted.newName));
  // Only the last dot starts the extension: the part is "a.b", its dot becomes "_", and ".c" is
  // put back untouched.
  const OutputContext replaced = run(kRep, fromUtf8("a.b.c"), regex("\\.", "_"), 1);
  EXPECT_EQ("a_b.c", toUtf8(*replaced.newName));
}

// Names that are not UTF-8 hold lone surrogates U+DC80 + byte for the stray bytes.
TEST(RegEx, BytesThatAreNotUtf8StayBytes) {
  // A \x escape takes in as many hex digits as follow it, so the characters after \xFF and \xE9
  // matter: neither "-" nor "." is a hex digit, and both escapes end where they should.
  const std::string bytes = "x\xFF-y\xE9.txt";
  const icu::UnicodeString name = platform::fromFileSystemBytes(bytes);
  EXPECT_EQ("z\xFF-y\xE9.txt",
            platform::toFileSystemBytes(*run(kRep, name, regex("^x", "z")).newName));
  // The dots in the pattern have to match the code units that stand for stray bytes. The groups
  // are then x\xFF and y\xE9, which change places while ".txt" is kept by the fragment selection
  // of 1.
  EXPECT_EQ("y\xE9 x\xFF.txt",
            platform::toFileSystemBytes(*run(kSub, name, regex("(.*)-(.*)", "$2 $1"), 1).newName));
  // With no match the name still travels from bytes to text and back, so these two checks would
  // catch a byte lost on a path that changes nothing.
  EXPECT_EQ(bytes, platform::toFileSystemBytes(*run(kRep, name, regex("q", "z")).newName));
  EXPECT_EQ(bytes, platform::toFileSystemBytes(*run(kSub, name, regex("q", "z")).newName));
}

// Collects what the debug log receives during one test.
class RegExLog : public ::testing::Test {
 protected:
  // Remembers the logger's switch before changing it, and puts the sink in place before turning
  // logging on, so that lines written from then on reach this fixture. The sink captures this and
  // may not outlive the fixture.
  void SetUp() override {
    wasOn_ = platform::loggerIsOn();
    platform::setLogSinkForTesting([this](const std::string& line) {
      // The sink may be called on another thread than the one that reads lines_, so both sides
      // take the mutex.
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
    platform::setLoggerIsOn(true);
  }
  // Replaces the sink as well as the switch: the old one points at this fixture, which is
  // destroyed right after the test.
  void TearDown() override {
    platform::setLoggerIsOn(wasOn_);
    platform::setLogSinkForTesting({});
  }
  std::vector<std::string> lines() {
    // Flushes before taking the lock. The sink locks the same mutex, which is not recursive, so a
    // flush that waits for lines to be delivered could never finish while it is held here.
    platform::flushLog();
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // How many lines hold "exception: " followed by a text that contains `what`.
  int exceptionsMentioning(const std::string& what) {
    int count = 0;
    for (const std::string& line : lines()) {
      const std::size_t at = line.find("exception: ");
      // The second search starts at the marker, so text that stands only in front of "exception: "
      // does not count.
      if (at != std::string::npos && line.find(what, at) != std::string::npos) ++count;
    }
    return count;
  }

 private:
  bool wasOn_ = false;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Both actions have to treat a bad pattern as a change of nothing: a new name is still given,
// equal to the old one, with both scripts unset.
TEST_F(RegExLog, APatternThatDoesNotCompileLeavesTheNameAndIsLogged) {
  for (const char* action : {kSub, kRep}) {
    // Each pattern fails to compile for its own reason: an open group, an open set, a quantifier
    // with nothing before it, bounds in the wrong order, and a backslash with nothing after it.
    for (const char* pattern : {"(ab", "[a-", "*x", "a{2,1}", "\\"}) {
      SCOPED_TRACE(std::string(action) + " /" + pattern + "/");
      const OutputContext output = run(action, fromUtf8("abab"), regex(pattern, "x"));
      ASSERT_TRUE(output.newName);
      EXPECT_EQ("abab", toUtf8(*output.newName));
      EXPECT_FALSE(output.nameChangeScript);
      EXPECT_FALSE(output.finalNameChangeScript);
      // Compares through std::string because two const char pointers would compare addresses. The
      // substitution reports six empty groups even when its pattern never compiled.
      if (std::string(action) == kSub) {
        EXPECT_EQ("|||||", groupsText(output));
      }
    }
  }
  // Two actions times five patterns make ten failures with one logged line each. The next count
  // looks for one pattern in its quotes, once per action, which shows that the log names the
  // pattern at fault.
  EXPECT_EQ(10, exceptionsMentioning("U_REGEX_"));
  EXPECT_EQ(2, exceptionsMentioning("\"(ab\""));
}

TEST_F(RegExLog, AFailingExpansionLeavesTheNameAndIsLogged) {
  // The name holds two matches and the template starts with a valid $0 before the missing $7. The
  // failure on the first match ends the work on the name, so neither "[b" nor the second match
  // leaves a trace, and one line is logged instead of two.
  const OutputContext output = run(kRep, fromUtf8("abcb"), regex("b", "[$0$7]"));
  EXPECT_EQ("abcb", toUtf8(*output.newName));
  EXPECT_FALSE(output.nameChangeScript);
  EXPECT_FALSE(output.finalNameChangeScript);
  EXPECT_EQ(1, exceptionsMentioning("while matching"));
}

TEST_F(RegExLog, RunawayBacktrackingStopsAtTheTimeLimit) {
  // Forty times a, then "!". As no b follows, (a+)+ tries every way of cutting the run into
  // pieces, 2 to the power 39 from the first index alone, so only a time limit ends the search.
  const icu::UnicodeString name = icu::UnicodeString(40, U'a', 40).append(u'!');
  for (const char* action : {kSub, kRep}) {
    SCOPED_TRACE(action);
    const OutputContext output = run(action, name, regex("(a+)+b", "x"));
    ASSERT_TRUE(output.newName);
    EXPECT_EQ(name, *output.newName);
    EXPECT_FALSE(output.nameChangeScript);
  }
  EXPECT_EQ(2, exceptionsMentioning("U_REGEX_TIME_OUT"));
}

// The compiled pattern is kept between items, and compiled again when it changes.
TEST(RegEx, TheCompiledPatternFollowsChangedParameters) {
  for (const char* actionName : {kSub, kRep}) {
    SCOPED_TRACE(actionName);
    // One action object serves all the names below, so a compiled pattern left over from an
    // earlier step would show up as a wrong result in a later one.
    std::unique_ptr<BaseAction> action = createActionNamed(actionName);
    action->setValue(PlistValue(0), "fragmentSelection");
    action->setValue(PlistValue("(b)"), "searchPattern");
    action->setValue(PlistValue("<$1>"), "replacementTerm");
    const bool substitution = std::string(actionName) == kSub;
    EXPECT_EQ(substitution ? "<b>" : "a<b>c", toUtf8(*execute(*action, fromUtf8("abc")).newName));
    EXPECT_EQ(substitution ? "<B>" : "A<B>C", toUtf8(*execute(*action, fromUtf8("ABC")).newName));
    // Only the switch changes here, not the pattern. A cache that looked at the pattern text alone
    // would still find B and give "<B>" for the substitution.
    action->setValue(PlistValue(0), "ignoreCase");
    EXPECT_EQ("ABC", toUtf8(*execute(*action, fromUtf8("ABC")).newName));
    action->setValue(PlistValue("(c)"), "searchPattern");
    EXPECT_EQ(substitution ? "<c>" : "ab<c>", toUtf8(*execute(*action, fromUtf8("abc")).newName));
    // A pattern that fails to compile must not leave the previous one, (c), in use: that would
    // still change "abc". The next step shows that the action recovers once a good pattern is set.
    action->setValue(PlistValue("(c"), "searchPattern");
    EXPECT_EQ("abc", toUtf8(*execute(*action, fromUtf8("abc")).newName));
    action->setValue(PlistValue("(a)"), "searchPattern");
    EXPECT_EQ(substitution ? "<a>" : "<a>bc", toUtf8(*execute(*action, fromUtf8("abc")).newName));
  }
}

TEST(RegEx, SummariesDescribeTheSettings) {
  struct Summary {
    const char* action;
    Parameters params;
    const char* expected;
  };
  // The empty parameter lists show the defaults in words: empty quotes, and "ignoring case". The
  // value 2 reads the same as 1, and only 0 drops the note.
  const Summary cases[] = {
      {kSub, {}, "Re-arrange using regular expression '' with substitution '', ignoring case."},
      {kSub, regexRespectingCase("(.*) - (.*)", "$2 - $1"),
       "Re-arrange using regular expression '(.*) - (.*)' with substitution '$2 - $1'."},
      {kRep, regex("\\d", "#"), "Replace regular expression '\\d' with '#', ignoring case."},
      {kRep, {{"ignoreCase", 2}}, "Replace regular expression '' with '', ignoring case."},
      {kRep, {{"ignoreCase", 0}}, "Replace regular expression '' with ''."},
  };
  for (const Summary& c : cases) {
    SCOPED_TRACE(c.expected);
    std::unique_ptr<BaseAction> action = createActionNamed(c.action);
    for (const auto& [key, value] : c.params) action->setValue(value, key);
    EXPECT_EQ(c.expected, action->userDescription2());
  }
}

TEST(RegEx, Defaults) {
  const ParameterList expected{{"active", 1},
                               {"fragmentSelection", 1},
                               {"searchPattern", ""},
                               {"replacementTerm", ""},
                               {"ignoreCase", 1}};
  EXPECT_EQ(expected, BaseAction::make<RegExAction>()->parameterList());
  EXPECT_EQ(expected, BaseAction::make<RegExReplacementAction>()->parameterList());
  // Any value but 0 ignores case; a missing switch counts as on.
  auto action = BaseAction::make<RegExReplacementAction>();
  // The pattern is a capital A and the name has a small one, so "xbc" comes out only if 7 counts
  // as on.
  action->setParameterList({{"searchPattern", "A"}, {"replacementTerm", "x"}, {"ignoreCase", 7}});
  EXPECT_EQ("xbc", toUtf8(*execute(*action, fromUtf8("abc")).newName));
}

// Awkward names and hostile patterns: no crash, marks inside their texts, no new lone
// surrogates.
TEST(RegEx, AwkwardNamesAndPatterns) {
  std::vector<icu::UnicodeString> names = {
      fromUtf8(""),
      fromUtf8("..."),
      fromUtf8("   "),
      fromUtf8("e\xCC\x81\xCC\x82x"),
      fromUtf8("😀👩‍👩‍👧x😀"),
      fromUtf8("שלום עולם.txt"),
      fromUtf8("\x01\x1F\x7F"),
      platform::fromFileSystemBytes("\xFF\xC3(\xED\xA0\x80.txt")};
  // Both long names have 255 code units: this one plain, the next made of 127 surrogate pairs and
  // an x, so that every odd index up to 253 lies inside a pair.
  names.push_back(icu::UnicodeString(255, U'a', 255));
  names.push_back(icu::UnicodeString(127, U'😀', 127).append(u'x'));
  const std::vector<std::pair<const char*, const char*>> patterns = {
      {".", "$0$0"}, {"", "x"},  {"(.)(.)?", "\\2\\1$2$1"}, {"\\X", "[$0]"},  {"\\p{Cs}", "?"},
      {"^|$", "#"},  {"(", "x"}, {"(?<n>.)", "${n}"},       {"\\uD83D", "_"}, {"(a|b)*c", "$1"},
      {".*", ""},    {"x", "\\"}};
  for (const char* action : {kSub, kRep}) {
    for (const icu::UnicodeString& name : names) {
      for (const auto& [pattern, replacement] : patterns) {
        const OutputContext output = run(action, name, regex(pattern, replacement));
        ASSERT_TRUE(output.newName);
        // Each script is paired with the length of the text it counts in: the name as given for
        // the first, the new name for the second. A mark checked against the other text could pass
        // or fail wrongly whenever the lengths differ.
        for (const auto& [script, length] :
             {std::pair{&output.nameChangeScript, name.length()},
              std::pair{&output.finalNameChangeScript, output.newName->length()}}) {
          if (!*script) continue;
          for (const ChangeScriptEntry& e : **script) {
            EXPECT_LE(e.location + e.length, length) << action << " " << pattern;
          }
        }
        const icu::UnicodeString& result = *output.newName;
        EXPECT_TRUE(noNewLoneSurrogates(name, result)) << action << " " << pattern;
      }
    }
  }
}

}  // namespace
}  // namespace velmora
