/*
 * Runs the letter-case actions and the camel-case expander on names and compares the whole result.
 * Most tests are tables for runCases, which makes a new action for each row, runs it through
 * execute and also requires that neither change script was written. Names with bytes outside UTF-8
 * take another path: they enter and leave through the file-system conversions, and the comparison
 * is made on raw bytes. The closing tests compare defaults and summaries and hand all five actions
 * to the shared checks for parameter views and awkward names.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "ActionTestSupport.h"
#include "actions/ActionFactory.h"
#include "actions/BaseAction.h"
#include "actions/UnicodeText.h"
#include "actions/text/CaseActions.h"
#include "platform/PlistValue.h"
#include "platform/TextEncoding.h"

namespace velmora {
namespace {

using platform::PlistValue;
using testing::execute;
using testing::expectParameterViewFits;
using testing::makeAction;
using testing::Parameters;
using testing::runOverAwkwardNames;

// One table row. With empty params the action works on the whole name, extension included,
// although a newly created action has fragmentSelection 1; rows about name parts therefore set
// that key themselves.
struct Case {
  const char* action;
  const char* name;  // UTF-8
  Parameters params;
  const char* expected;
};

// Case actions never write change scripts.
void runCases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    // All rows fail at the same source lines, so the trace is what tells which row it was.
    SCOPED_TRACE(std::string(c.action) + " on \"" + c.name + "\"");
    std::unique_ptr<BaseRenameAction> action = makeAction(c.action, c.params);
    // A fatal assertion returns from runCases, so later rows of the table are not run; the
    // dereference below needs this stop.
    ASSERT_NE(nullptr, action);
    const OutputContext output = execute(*action, fromUtf8(c.name));
    // newName is optional, and the next line dereferences it.
    ASSERT_TRUE(output.newName);
    EXPECT_EQ(c.expected, toUtf8(*output.newName));
    EXPECT_FALSE(output.nameChangeScript);
    EXPECT_FALSE(output.finalNameChangeScript);
  }
}

// U+10428 DESERET SMALL LETTER LONG I and its capital U+10400: letters outside the BMP.
#define DESERET_SMALL "\xF0\x90\x90\xA8"
// Macros rather than constants, because the rows join them to neighbouring literals at compile
// time. Each is four bytes in UTF-8 and a surrogate pair in UTF-16.
#define DESERET_CAPITAL "\xF0\x90\x90\x80"

// Full mapping may lengthen a name: ß becomes SS and the single ligature character ﬁ becomes FI.
// The two fragmentSelection rows show the parts: 1 changes the text before the extension, 2 the
// extension alone.
TEST(UpperAndLowerCase, UseTheFullCaseMappingOfTheRootLocale) {
  runCases({
      {"Make uppercase", "straße", {}, "STRASSE"},
      {"Make lowercase", "ÉCOLE", {}, "école"},
      // The same everywhere: no Turkish dotless i.
      {"Make uppercase", "istanbul", {}, "ISTANBUL"},
      {"Make lowercase", "ISTANBUL", {}, "istanbul"},
      {"Make uppercase", "ﬁle", {}, "FILE"},
      {"Make uppercase", "e\xCC\x81t\xC3\xA9", {}, "E\xCC\x81T\xC3\x89"},
      {"Make uppercase", "😀a" DESERET_SMALL, {}, "😀A" DESERET_CAPITAL},
      {"Make lowercase", "😀A" DESERET_CAPITAL, {}, "😀a" DESERET_SMALL},
      {"Make uppercase", "photo.jpg", {{"fragmentSelection", 1}}, "PHOTO.jpg"},
      {"Make lowercase", "PHOTO.JPG", {{"fragmentSelection", 2}}, "PHOTO.jpg"},
      {"Make uppercase", "", {}, ""},
  });
}

// The capital belongs to the first character, letter or not. A blank or digit in front uses it up,
// so "1st PLACE" becomes "1st place". The remainder is lowered only while forceToLowercase is 1;
// otherwise it stays as typed, and "aBC" gives "ABC".
TEST(SentenceCase, CapitalisesOnlyTheFirstCharacter) {
  runCases({
      {"Make sentencecase", "the QUICK fox", {}, "The quick fox"},
      {"Make sentencecase", "the QUICK fox", {{"forceToLowercase", 0}}, "The QUICK fox"},
      {"Make sentencecase", "  hello", {}, "  hello"},
      {"Make sentencecase", "1st PLACE", {}, "1st place"},
      {"Make sentencecase", "ßig", {}, "SSig"},
      {"Make sentencecase", "ÉCOLE", {}, "École"},
      // A surrogate pair is one character: mapped whole, never split.
      {"Make sentencecase", DESERET_SMALL "AB", {}, DESERET_CAPITAL "ab"},
      {"Make sentencecase", "a" DESERET_CAPITAL, {}, "A" DESERET_SMALL},
      {"Make sentencecase", "😀ABC", {}, "😀abc"},
      {"Make sentencecase", "", {}, ""},
      // Only exactly 1 forces lower case.
      {"Make sentencecase", "aBC", {{"forceToLowercase", 2}}, "ABC"},
  });
}

// matchingMode decides which characters start a new word: 0 white space only, 1 also punctuation
// such as "-" and "(", 2 also digits and emoji. With 3 nothing after the first letter does.
TEST(TitleCase, CapitalisesTheFirstLetterOfEveryWord) {
  // The walk keeps a flag meaning that the next letter becomes a capital. In "abc123def" the a
  // takes the flag; in mode 2 the digits set it again and d becomes D, while in modes 0 and 1 they
  // do not.
  runCases({
      {"Make propercase", "the lord of the rings", {}, "The Lord Of The Rings"},
      {"Make propercase", "rock-n-roll", {}, "Rock-n-roll"},
      {"Make propercase", "rock-n-roll", {{"matchingMode", 1}}, "Rock-N-Roll"},
      {"Make propercase", "abc123def", {{"matchingMode", 2}}, "Abc123Def"},
      {"Make propercase", "abc123def", {{"matchingMode", 0}}, "Abc123def"},
      {"Make propercase", "abc123def", {{"matchingMode", 1}}, "Abc123def"},
      {"Make propercase", "mcDONALD", {}, "Mcdonald"},
      {"Make propercase", "mcDONALD", {{"forceToLowercase", 0}}, "McDONALD"},
      // Other modes capitalise only the first letter of the part.
      {"Make propercase", "the lord of-the rings", {{"matchingMode", 3}}, "The lord of-the rings"},
      // Leading non-letters keep the flag set, and no non-letter clears it.
      {"Make propercase", "  (the) end", {}, "  (The) End"},
      {"Make propercase", "x (the) end", {}, "X (The) End"},
      {"Make propercase", "x(the) end", {}, "X(the) End"},
      {"Make propercase", "x(the) end", {{"matchingMode", 1}}, "X(The) End"},
      {"Make propercase", "tab\tnew\nline\xC2\x85next", {}, "Tab\tNew\nLine\xC2\x85Next"},
      {"Make propercase",
       "no\xC2\xA0"
       "break",
       {},
       "No\xC2\xA0"
       "Break"},  // no-break space (Zs)
      {"Make propercase", "straße ßig", {}, "Straße SSig"},
      // Combining marks count as letters, so an accent stays with its letter.
      {"Make propercase", "e\xCC\x81t\xC3\xA9 ok", {}, "E\xCC\x81t\xC3\xA9 Ok"},
      {"Make propercase",
       DESERET_SMALL DESERET_CAPITAL " " DESERET_SMALL,
       {},
       DESERET_CAPITAL DESERET_SMALL " " DESERET_CAPITAL},
      {"Make propercase", "😀ab cd", {}, "😀Ab Cd"},
      {"Make propercase", "x😀ab cd", {{"matchingMode", 0}}, "X😀ab Cd"},
      {"Make propercase", "x😀ab cd", {{"matchingMode", 2}}, "X😀Ab Cd"},
  });
}

// A lower-case letter switches the separator on, capitals leave it on, and a digit or blank
// switches it off. So "myURL" gives "my U R L", "URLParser" has no lower-case letter before its
// capitals and stays whole, and in "a1B" the 1 stands between.
TEST(ExpandCamelCase, InsertsTheSeparatorInFrontOfCapitalsAfterLowerCase) {
  runCases({
      {"Expand camel case", "camelCaseString", {}, "camel Case String"},
      {"Expand camel case", "myURL", {}, "my U R L"},
      {"Expand camel case", "URLParser", {}, "URLParser"},
      {"Expand camel case", "already Spaced", {}, "already Spaced"},
      {"Expand camel case", "camelCase", {{"separator", "_"}}, "camel_Case"},
      {"Expand camel case", "camelCase", {{"separator", ""}}, "camelCase"},
      {"Expand camel case", "a1B", {}, "a1B"},
      {"Expand camel case", "écoleÉté", {}, "école Été"},
      {"Expand camel case",
       "e\xCC\x81"
       "cole"
       "E\xCC\x81t\xC3\xA9",
       {},
       "e\xCC\x81"
       "cole "
       "E\xCC\x81t\xC3\xA9"},
      {"Expand camel case", DESERET_SMALL DESERET_CAPITAL, {}, DESERET_SMALL " " DESERET_CAPITAL},
      {"Expand camel case", "aB", {{"separator", "😀"}}, "a😀B"},
  });
}

// The separator holds one character at most, and a character may be a surrogate pair. Cutting by
// code units would leave half an emoji in the name.
TEST(ExpandCamelCase, ALongerSeparatorIsCutToItsFirstCharacterAndStoredBack) {
  struct Cut {
    const char* stored;
    const char* kept;
  };
  const Cut cases[] = {
      {"--", "-"}, {"😀😀", "😀"},  // the whole pair, never half of it
      {"😀-", "😀"}, {"-😀", "-"}, {"_", "_"}, {"", ""},
  };
  for (const Cut& c : cases) {
    SCOPED_TRACE(c.stored);
    std::unique_ptr<BaseRenameAction> action =
        makeAction("Expand camel case", {{"separator", c.stored}});
    const OutputContext output = execute(*action, fromUtf8("aB"));
    EXPECT_EQ(std::string("a") + c.kept + "B", toUtf8(*output.newName));
    // The name alone could not tell whether the stored value was shortened or just cut while
    // running, so the parameter is read back as well.
    EXPECT_EQ(PlistValue(c.kept), action->valueForUndefinedKey("separator"));
  }
}

// Names that are not UTF-8 hold lone surrogates U+DC80 + byte for the stray bytes.
TEST(CaseActions, BytesThatAreNotUtf8PassThroughUntouched) {
  // 0xFC and 0xDF are ü and ß in Latin-1, 0xFF never occurs in UTF-8, and ED A0 is a sequence that
  // breaks off before its third byte.
  const std::string bytes = "gr\xFC\xDF \xFFwORLD-\xED\xA0.txt";
  const icu::UnicodeString name = platform::fromFileSystemBytes(bytes);
  // Byte 0xFC must arrive as one code unit, 0xDC00 + 0xFC = 0xDCFC, right after g and r. Otherwise
  // the cases below would not be testing stray bytes at all.
  ASSERT_EQ(0xDCFC, name.charAt(2));

  struct ByteCase {
    const char* action;
    Parameters params;
    const char* expectedBytes;
  };
  // Stray bytes have no case and do not count as letters. In the title-case rows 0xFF follows the
  // blank without using up the capital, so the w behind it becomes W. In mode 2 the dot starts a
  // word too, which gives ".Txt".
  const ByteCase cases[] = {
      {"Make uppercase", {}, "GR\xFC\xDF \xFFWORLD-\xED\xA0.TXT"},
      {"Make lowercase", {}, "gr\xFC\xDF \xFFworld-\xED\xA0.txt"},
      {"Make sentencecase", {}, "Gr\xFC\xDF \xFFworld-\xED\xA0.txt"},
      {"Make propercase", {}, "Gr\xFC\xDF \xFFWorld-\xED\xA0.txt"},
      {"Make propercase", {{"matchingMode", 2}}, "Gr\xFC\xDF \xFFWorld-\xED\xA0.Txt"},
      {"Expand camel case", {}, "gr\xFC\xDF \xFFw O R L D-\xED\xA0.txt"},
      // Nothing to change: the bytes come back as they were.
      {"Make lowercase", {{"fragmentSelection", 2}}, "gr\xFC\xDF \xFFwORLD-\xED\xA0.txt"},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.action);
    std::unique_ptr<BaseRenameAction> action = makeAction(c.action, c.params);
    const OutputContext output = execute(*action, name);
    ASSERT_TRUE(output.newName);
    EXPECT_EQ(c.expectedBytes, platform::toFileSystemBytes(*output.newName));
  }

  // A name that is nothing but stray bytes.
  const icu::UnicodeString stray = platform::fromFileSystemBytes("\xFF\xFE\x80");
  // With no letter present, sentence and title case find nothing to capitalise and must still hand
  // back a name.
  for (const char* action :
       {"Make uppercase", "Make lowercase", "Make sentencecase", "Make propercase"}) {
    SCOPED_TRACE(action);
    // The action and its output are temporaries that last until the end of the full expression, so
    // the name can be converted inside it.
    EXPECT_EQ("\xFF\xFE\x80",
              platform::toFileSystemBytes(*execute(*makeAction(action, {}), stray).newName));
  }
}

TEST(CaseActions, SummariesAndDefaults) {
  struct Expectation {
    const char* action;
    const char* summary;
    ParameterList own;  // beyond active and fragmentSelection
  };
  const Expectation cases[] = {
      {"Make uppercase", "Convert to uppercase.", {}},
      {"Make lowercase", "Convert to lowercase.", {}},
      {"Make sentencecase", "Convert to sentence case.", {{"forceToLowercase", PlistValue(1)}}},
      {"Make propercase",
       "Convert to title case.",
       {{"matchingMode", PlistValue(0)}, {"forceToLowercase", PlistValue(1)}}},
      {"Expand camel case", "Expand camel case.", {{"separator", PlistValue(" ")}}},
  };
  for (const Expectation& c : cases) {
    SCOPED_TRACE(c.action);
    // Created directly rather than through makeAction, since the untouched defaults are what is
    // compared.
    std::unique_ptr<BaseAction> action = createActionNamed(c.action);
    ASSERT_NE(nullptr, action);
    EXPECT_EQ(c.action, action->actionName());
    // The two parameters shared by all these actions are added to the row's own. Comparing whole
    // lists also catches a parameter that should not be there.
    ParameterList expected = c.own;
    expected["active"] = PlistValue(1);
    expected["fragmentSelection"] = PlistValue(1);
    EXPECT_EQ(expected, action->parameterList());
    EXPECT_EQ(c.summary, action->userDescription2());
  }
}

TEST(CaseActions, ParameterViewsEditKeysOfTheDefaults) {
  for (const char* name : {"Make uppercase", "Make lowercase", "Make sentencecase",
                           "Make propercase", "Expand camel case"}) {
    expectParameterViewFits(name);
  }
}

TEST(CaseActions, AwkwardNamesAndExtremeParametersBreakNothing) {
  runOverAwkwardNames({"Make uppercase", "Make lowercase", "Make sentencecase", "Make propercase",
                       "Expand camel case"});
}

}  // namespace
}  // namespace velmora
