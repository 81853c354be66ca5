#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "actions/TextSearch.h"
#include "actions/UnicodeText.h"

namespace velmora {
namespace {

constexpr TextComparison kExact = TextComparison::Default;
constexpr TextComparison kNoCase = TextComparison::CaseInsensitive;
constexpr SearchDirection kForward = SearchDirection::Forward;
constexpr SearchDirection kBackward = SearchDirection::Backward;

std::string describe(const std::optional<TextRange>& range) {
  if (!range) return "none";
  return "(" + std::to_string(range->location) + "," + std::to_string(range->length) + ")";
}

// Text with the lone surrogates that stand for bytes of a name that is not UTF-8: each '~' of
// `pattern` becomes U+DC80 + n, n counting up from 0.
icu::UnicodeString withLoneSurrogates(const char* pattern) {
  icu::UnicodeString text = fromUtf8(pattern);
  char16_t next = 0xDC80;
  for (std::int32_t i = 0; i < text.length(); ++i) {
    if (text.charAt(i) == u'~') text.setCharAt(i, next++);
  }
  return text;
}

TEST(TextSearch, FindsNeedlesOnTheNfcFormAndMapsMatchesBackToTheText) {
  struct Case {
    const char* text;
    const char* needle;
    TextComparison comparison;
    SearchDirection direction;
    const char* expected;
  };
  const Case cases[] = {
      {"banana", "an", kExact, kForward, "(1,2)"},
      {"banana", "an", kExact, kBackward, "(3,2)"},
      {"banana", "", kExact, kForward, "none"},
      {"", "a", kExact, kForward, "none"},
      {"Banana", "b", kExact, kForward, "none"},
      {"Banana", "b", kNoCase, kForward, "(0,1)"},
      {"BANANA", "an", kNoCase, kBackward, "(3,2)"},
      // Decomposed text still holds the composed needle, and a decomposed needle is put in NFC.
      {"Cafe\u0301 bar", "é", kExact, kForward, "(3,2)"},
      {"Café bar", "e\u0301", kExact, kForward, "(3,1)"},
      {"CAFE\u0301", "é", kNoCase, kForward, "(3,2)"},
      {"café", "É", kNoCase, kForward, "(3,1)"},
      // A base character alone does not match a composed character, in either form.
      {"Café", "e", kExact, kForward, "none"},
      {"Cafe\u0301", "e", kExact, kForward, "none"},
      {"Cafe\u0301", "e", kNoCase, kBackward, "none"},
      {"x\u0301", "\u0301", kExact, kForward, "none"},
      // Case folding changes lengths: the match covers what stands in the text.
      {"Straße", "SS", kNoCase, kForward, "(4,1)"},
      {"STRASSE", "ß", kNoCase, kForward, "(4,2)"},
      {"Maße", "s", kNoCase, kForward, "none"},
      {"Maße", "ss", kExact, kForward, "none"},
      {"ßs", "ss", kNoCase, kBackward, "(0,1)"},
      {"ΟΔΟΣ", "οδος", kNoCase, kForward, "(0,4)"},
      // Needles that fold to ASCII find ASCII text: the Kelvin sign and the long s.
      {"look", "\u212A", kNoCase, kForward, "(3,1)"},
      {"less", "\u017Fs", kNoCase, kBackward, "(2,2)"},
      // Surrogate pairs and longer sequences are never split.
      {"a😀b😀", "😀", kExact, kForward, "(1,2)"},
      {"a😀b😀", "😀", kExact, kBackward, "(4,2)"},
      {"x👨‍👩‍👧y", "👩", kExact, kForward, "none"},
      {"🇩🇪🇫🇷", "🇪🇫", kExact, kForward, "none"},
      {"🇩🇪🇫🇷", "🇫🇷", kExact, kForward, "(4,4)"},
      {"x\u1100\u1161y", "가", kExact, kForward, "(1,2)"},
      // CR LF is one character.
      {"a\r\nb", "\n", kExact, kForward, "none"},
      {"a\r\nb", "\r\n", kExact, kForward, "(1,2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
    EXPECT_EQ(c.expected,
              describe(findText(fromUtf8(c.text), fromUtf8(c.needle), c.comparison, c.direction)));
  }
}

// Every run of whole composed character sequences is found where it stands, and no match
// starts or ends inside a sequence, for texts that take the shortcut cuts and texts that need
// the full break rules.
TEST(TextSearch, MatchesAgreeWithTheComposedCharacterSequences) {
  const char* texts[] = {
      "plain ascii name.txt",
      "Cafe\u0301 re\u0301sume\u0301 nai\u0308ve",
      "Ame\u0301lie\u0323\u0302",
      "\t\u0301x\r\ny",
      "x\u0301 q\u0323\u0301 ab\u20DD",  // NFC with marks that have no composed form
      "👍🏽 ok 👨‍👩‍👧 🇩🇪🇫🇷",
      "क्षत्रिय नमस्ते",
      "한국어 \u1100\u1161\u11A8",
      "ﬀ Å Ω e\u0301",
  };
  for (const char* utf8 : texts) {
    const icu::UnicodeString text = fromUtf8(utf8);
    const std::vector<TextRange> characters = composedCharacterRanges(text);
    std::vector<bool> boundary(text.length() + 1, false);
    for (const TextRange& r : characters) boundary[r.location] = boundary[r.end()] = true;
    for (TextComparison comparison : {kExact, kNoCase}) {
      const TextSearch search(text, comparison);
      for (std::size_t i = 0; i < characters.size(); ++i) {
        for (std::size_t j = i; j < characters.size() && j < i + 3; ++j) {
          const TextRange run{characters[i].location, characters[j].end() - characters[i].location};
          SCOPED_TRACE(std::string(utf8) + " run " + describe(run));
          EXPECT_EQ(
              describe(run),
              describe(search.find(text.tempSubString(run.location, run.length), run, kForward)));
        }
      }
      // Needles cut at every code point, found anywhere: only whole sequences match.
      for (std::int32_t start = 0; start < text.length(); start = text.moveIndex32(start, 1)) {
        for (std::int32_t end = text.moveIndex32(start, 1); end <= text.length();
             end = text.moveIndex32(end, 1)) {
          const icu::UnicodeString needle = text.tempSubString(start, end - start);
          for (SearchDirection direction : {kForward, kBackward}) {
            const std::optional<TextRange> found = search.find(needle, direction);
            if (!found) continue;
            SCOPED_TRACE(std::string(utf8) + " found " + describe(found));
            EXPECT_TRUE(boundary[found->location]);
            EXPECT_TRUE(boundary[found->end()]);
          }
          if (end == text.length()) break;
        }
      }
    }
  }
}

TEST(TextSearch, LoneSurrogatesPassThroughUntouched) {
  const icu::UnicodeString text = withLoneSurrogates("A~b~e\u0301");
  EXPECT_EQ("(1,1)", describe(findText(text, withLoneSurrogates("~"), kExact)));
  EXPECT_EQ("(1,2)", describe(findText(text, withLoneSurrogates("~B"), kNoCase)));
  icu::UnicodeString secondByteThenAccent(static_cast<char16_t>(0xDC81));
  secondByteThenAccent.append(fromUtf8("é"));
  EXPECT_EQ("(3,3)", describe(findText(text, secondByteThenAccent, kExact)));
  // U+DC82 stands for another byte.
  const icu::UnicodeString otherByte(static_cast<char16_t>(0xDC82));
  EXPECT_EQ("none", describe(findText(text, otherByte, kNoCase)));
}

TEST(TextSearch, SearchesOnlyInsideTheGivenRange) {
  const TextSearch search(fromUtf8("banana"), kExact);
  EXPECT_EQ("(3,1)", describe(search.find(fromUtf8("a"), TextRange{2, 3})));
  EXPECT_EQ("(3,1)", describe(search.find(fromUtf8("a"), TextRange{0, 5}, kBackward)));
  EXPECT_EQ("none", describe(search.find(fromUtf8("ana"), TextRange{2, 3})));
  EXPECT_EQ("(5,1)", describe(search.find(fromUtf8("a"), TextRange{4, 100})));
  EXPECT_EQ("none", describe(search.find(fromUtf8("a"), TextRange{-5, 6})));

  // A range boundary inside a composed character leaves that character out.
  const TextSearch decomposed(fromUtf8("e\u0301e\u0301"), kExact);
  EXPECT_EQ("(2,2)", describe(decomposed.find(fromUtf8("é"), TextRange{1, 3})));
  EXPECT_EQ("none", describe(decomposed.find(fromUtf8("é"), TextRange{1, 2})));
}

TEST(TextSearch, FindAllGivesNonOverlappingOccurrencesInSearchOrder) {
  const TextSearch search(fromUtf8("aaaa"), kExact);
  EXPECT_EQ((std::vector<TextRange>{{0, 2}, {2, 2}}), search.findAll(fromUtf8("aa")));
  EXPECT_EQ((std::vector<TextRange>{{2, 2}, {0, 2}}), search.findAll(fromUtf8("aa"), kBackward));
  EXPECT_EQ((std::vector<TextRange>{{3, 1}}), search.findAll(fromUtf8("a"), kBackward, 1));
  EXPECT_TRUE(search.findAll(fromUtf8("")).empty());

  const TextSearch folded(fromUtf8("SSßss"), kNoCase);
  EXPECT_EQ((std::vector<TextRange>{{0, 2}, {2, 1}, {3, 2}}), folded.findAll(fromUtf8("ß")));
}

TEST(TextSearch, ContainsCharacterWithAndWithoutCase) {
  struct Case {
    const char* text;
    const char* character;
    TextComparison comparison;
    bool expected;
  };
  const Case cases[] = {
      {"Hello", "L", kNoCase, true},     {"Hello", "L", kExact, false},
      {"Cafe\u0301", "é", kExact, true}, {"Café", "e", kExact, false},
      {"a😀", "😀", kExact, true},         {"", "a", kExact, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.character);
    EXPECT_EQ(c.expected, containsCharacter(fromUtf8(c.text), fromUtf8(c.character), c.comparison));
  }
}

TEST(TextSearch, MaskOneIgnoresCase) {
  EXPECT_EQ(kNoCase, comparisonForMask(1));
  EXPECT_EQ(kExact, comparisonForMask(0));
}

}  // namespace
}  // namespace velmora
