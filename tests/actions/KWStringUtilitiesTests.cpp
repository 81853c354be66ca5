/*
 * Runs KWStringUtilities over tables of inputs and expected results: JSON written from and read
 * into PlistValue, marks for invisible characters, splitting into code units, sentence case, digit
 * padding, and colons exchanged with slashes. Encoder and decoder are tested apart against literal
 * JSON and then joined in a round trip, which alone would miss a mistake shared by both.
 * SCOPED_TRACE labels the table rows, so a failure names the input it came from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "actions/KWStringUtilities.h"
#include "actions/UnicodeText.h"

namespace velmora {
namespace {

using platform::PlistValue;
using Array = PlistValue::Array;
using Dictionary = PlistValue::Dictionary;

icu::UnicodeString u(const char* utf8) { return fromUtf8(utf8); }

// Dictionary keys come out sorted, so insertion order does not show: b, a, c is written as a, b,
// c. Non-ASCII letters and the slash stay unescaped, and 3.0 keeps its fraction to differ from the
// integer 3.
TEST(EncodeJSON, WritesCompactUtf8Text) {
  struct Case {
    PlistValue structure;
    const char* expected;
  };
  const Case cases[] = {
      {Array{Dictionary{{"range", Array{2, 3}}}, Dictionary{{"position", 7}}},
       R"([{"range":[2,3]},{"position":7}])"},
      {Array{}, "[]"},
      {Dictionary{}, "{}"},
      {Dictionary{{"b", true}, {"a", false}, {"c", Array{-1, 0.5}}},
       R"({"a":false,"b":true,"c":[-1,0.5]})"},
      {"Résumé 😀 / x", "\"Résumé 😀 / x\""},
      {"quote \" backslash \\ line\n", R"("quote \" backslash \\ line\n")"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {3.0, "3.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::optional<std::string> json = KWStringUtilities::encodeJSON(c.structure);
    ASSERT_TRUE(json);
    EXPECT_EQ(c.expected, *json);
  }
}

TEST(EncodeJSON, GivesNoneForWhatJsonCannotHold) {
  PlistValue deep = Array{};
  // Array{} is already one level and the loop adds kMaxJSONDepth + 1 more. With a limit of 3 that
  // would make five nested arrays, two too many.
  for (int i = 0; i < KWStringUtilities::kMaxJSONDepth + 1; ++i) deep = Array{deep};
  const PlistValue cases[] = {
      PlistValue(),
      PlistValue::Date{0},
      PlistValue::Data{1, 2},
      Array{1, PlistValue::Date{0}},
      Dictionary{{"a", Dictionary{{"b", PlistValue::Data{}}}}},
      std::string("not UTF-8 \xFF"),
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      deep,
  };
  for (const PlistValue& structure : cases) {
    SCOPED_TRACE(structure.description());
    EXPECT_FALSE(KWStringUtilities::encodeJSON(structure));
  }
}

TEST(DecodeJSON, RoundTripsEveryEncodableStructure) {
  const PlistValue structure = Dictionary{
      {"script", Array{Dictionary{{"range", Array{1, 1}}}, Dictionary{{"position", 4}}}},
      {"text", "Crème brûlée 😀 \"quoted\" \\ \t"},
      {"empty", ""},
      {"smallest", std::numeric_limits<std::int64_t>::min()},
      {"largest", std::numeric_limits<std::int64_t>::max()},
      {"whole real", 3.0},
      {"tenth", 0.1},
      {"huge", 1e300},
      {"yes", true},
      {"no", false},
      {"nested", Array{Array{}, Dictionary{}, Array{Array{"deep"}}}},
  };
  const std::optional<std::string> json = KWStringUtilities::encodeJSON(structure);
  ASSERT_TRUE(json);
  const std::optional<PlistValue> decoded = KWStringUtilities::decodeJSON(*json);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(structure, *decoded);
  // The kinds are checked on their own, so the test does not depend on how equality treats 3.0 and
  // 3.
  EXPECT_EQ(PlistValue::Kind::Real, (*decoded)["whole real"].kind());
  EXPECT_EQ(PlistValue::Kind::Integer, (*decoded)["largest"].kind());
}

TEST(DecodeJSON, ReadsValidText) {
  struct Case {
    const char* json;
    PlistValue expected;
  };
  const Case cases[] = {
      {R"([{"range":[2,3]},{"position":7}])",
       Array{Dictionary{{"range", Array{2, 3}}}, Dictionary{{"position", 7}}}},
      {" [ 1 ,\n 2 ] ", Array{1, 2}},
      {R"("\u00e9\ud83d\ude00")", "é😀"},
      {R"({"a":1,"a":2})", Dictionary{{"a", 2}}},  // the last of equal keys
      {"-0.5", -0.5},
      {"true", true},
      {"\"plain\"", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const std::optional<PlistValue> decoded = KWStringUtilities::decodeJSON(c.json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(c.expected, *decoded);
  }
}

TEST(DecodeJSON, GivesNoneForInvalidText) {
  // One bracket more than the limit must fail and exactly kMaxJSONDepth brackets must pass, which
  // pins the limit to the level.
  const std::string tooDeep = std::string(KWStringUtilities::kMaxJSONDepth + 1, '[') +
                              std::string(KWStringUtilities::kMaxJSONDepth + 1, ']');
  const std::string deepEnough = std::string(KWStringUtilities::kMaxJSONDepth, '[') +
                                 std::string(KWStringUtilities::kMaxJSONDepth, ']');
  EXPECT_TRUE(KWStringUtilities::decodeJSON(deepEnough));

  // 18446744073709551615 is 2^64 - 1, beyond a signed 64-bit integer, and 1e400 is beyond the
  // largest double, about 1.8e308; both are refused, not clamped. The last row gives a length of 4
  // to keep the zero byte after [1].
  const std::string cases[] = {
      "",
      "[",
      "[1,]",
      R"({"a":})",
      "{'a':1}",
      "[1] x",
      "nul",
      "null",           // valid JSON, but no property-list value
      R"({"a":null})",  // nor inside a structure
      "18446744073709551615",
      "1e400",
      "\"\xFF\"",     // not UTF-8
      R"("\udc80")",  // a lone surrogate escape
      "[1, 2] // comment",
      tooDeep,
      std::string("[1]\0", 4),
  };
  for (const std::string& json : cases) {
    SCOPED_TRACE(json.substr(0, 40));
    EXPECT_FALSE(KWStringUtilities::decodeJSON(json));
  }
}

TEST(MakeInvisiblesVisible, ShowsEveryInvisibleCharacterInPlace) {
  struct Case {
    icu::UnicodeString text;
    icu::UnicodeString expected;
  };
  // Space, tab, CR and LF have symbols of their own, while other control and format characters
  // share ‣. The last row's literal is split before b because a hex escape takes in the hex digits
  // that follow it.
  const Case cases[] = {
      {u" \ta", u"·→a"},
      {u"a b\r\nc", u"a·b␍␤c"},
      {icu::UnicodeString(u"\x01\x7F\x1B", 3), u"‣‣‣"},
      {u"zero\u200Bwidth\u00ADsoft", u"zero‣width‣soft"},  // format characters (Cf)
      {u"no\u00A0break é😀", u"no\u00A0break·é😀"},          // other spaces and letters stay
      {icu::UnicodeString(u"\xDCFF"), icu::UnicodeString(u"\xDCFF")},  // a stray byte of a name
      {u(""), u("")},
      // A format character outside the BMP: one symbol per code unit keeps the marks aligned.
      {u("a\xF3\xA0\x80\x81"
         "b"),
       u"a‣‣b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    const icu::UnicodeString visible = KWStringUtilities::makeInvisiblesVisible(c.text);
    EXPECT_EQ(toUtf8(c.expected), toUtf8(visible));
    EXPECT_EQ(c.text.length(), visible.length());
  }
}

TEST(CharacterArrayFrom, GivesOneStringPerCodeUnit) {
  const std::vector<icu::UnicodeString> units = KWStringUtilities::characterArrayFrom(u"ab😀");
  ASSERT_EQ(4u, units.size());
  EXPECT_EQ(icu::UnicodeString(u"a"), units[0]);
  EXPECT_EQ(icu::UnicodeString(u"b"), units[1]);
  // 😀 is U+1F600, in UTF-16 the pair 0xD83D 0xDE00, so it gives two strings that hold half a
  // character each.
  EXPECT_EQ(icu::UnicodeString(char16_t{0xD83D}), units[2]);
  EXPECT_EQ(icu::UnicodeString(char16_t{0xDE00}), units[3]);
  EXPECT_TRUE(KWStringUtilities::characterArrayFrom(u"").empty());
}

TEST(SentenceCase, CapitalisesTheFirstCharacterAndLowersTheRest) {
  struct Case {
    icu::UnicodeString text;
    icu::UnicodeString expected;
  };
  // A leading space or digit counts as the first character, so the letter after it is not
  // capitalised. The result can grow: ß becomes SS, which turns four units into five.
  const Case cases[] = {
      {u"hELLO wORLD", u"Hello world"},
      {u"", u""},
      {u" hello", u" hello"},
      {u"1ABC", u"1abc"},
      {u"ÉCOLE", u"École"},
      {u"ßeta", u"SSeta"},   // full case mapping
      {u"ΣΟΦΟΣ", u"Σοφος"},  // the final sigma sees its context
      {u"𐐨𐐀", u"𐐀𐐨"},        // a first letter outside the BMP is not split
      {icu::UnicodeString(u"\xDCFF"
                          u"ABC"),
       icu::UnicodeString(u"\xDCFF"
                          u"abc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    EXPECT_EQ(toUtf8(c.expected), toUtf8(KWStringUtilities::sentenceCase(c.text)));
  }
  // Bogus is ICU's invalid state and differs from empty, so it must come back bogus and not as
  // empty text.
  icu::UnicodeString bogus;
  bogus.setToBogus();
  EXPECT_TRUE(KWStringUtilities::sentenceCase(bogus).isBogus());
}

TEST(ExpandNumberBlocks, PadsEveryRunOfDigitsToThirtyTwo) {
  const std::string z30(30, '0'), z31(31, '0');
  struct Case {
    const char* text;
    std::string expected;
  };
  // A run is read as a number and written again with 32 digits: 12 gets 30 zeros, and 003 becomes
  // 3 after 31 zeros. Values above 2147483647 are held there, so such runs compare equal.
  const Case cases[] = {
      {"a12b003", "a" + z30 + "12b" + z31 + "3"},
      {"", ""},
      {"abc", "abc"},
      {"0", std::string(32, '0')},
      {"-5", "-" + z31 + "5"},  // a sign is not a digit
      {"2147483647", std::string(22, '0') + "2147483647"},
      {"2147483648", std::string(22, '0') + "2147483647"},
      {"x99999999999999999999999y", "x" + std::string(22, '0') + "2147483647y"},
      {"１２", "１２"},  // only 0-9 count
      {"😀7", "😀" + z31 + "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, toUtf8(KWStringUtilities::expandNumberBlocks(u(c.text))));
  }
  // Plain comparison puts file10 before file9, because 1 sorts before 9. Padded, the numbers line
  // up digit by digit and 9 comes first.
  EXPECT_LT(KWStringUtilities::expandNumberBlocks(u"file9"),
            KWStringUtilities::expandNumberBlocks(u"file10"));
}

TEST(ColonAndSlash, ExchangeEveryOccurrence) {
  EXPECT_EQ("a/b/c//", toUtf8(KWStringUtilities::replaceColonWithForwardSlash(u"a:b/c::")));
  EXPECT_EQ("a:b:c::", toUtf8(KWStringUtilities::replaceForwardSlashWithColon(u"a:b/c//")));
  EXPECT_EQ("", toUtf8(KWStringUtilities::replaceForwardSlashWithColon(u"")));
}

}  // namespace
}  // namespace velmora
