/*
 * Checks the conversion between file name bytes and UTF-16 text, which must lose nothing even when
 * the bytes are not UTF-8. Valid sequences decode as usual; each other byte becomes the lone
 * surrogate 0xDC00 plus its value, and encoding turns that back into the byte. One table of names
 * serves both the decoding and the round trip tests, and the last test checks that ICU's
 * normalization and case mapping leave the escapes in place.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>

#include <string>
#include <vector>

#include "platform/TextEncoding.h"

namespace velmora::platform {
namespace {

std::vector<char16_t> unitsOf(const icu::UnicodeString& text) {
  // The length is passed explicitly and counts UTF-16 units, so an emoji yields two entries.
  return std::vector<char16_t>(text.getBuffer(), text.getBuffer() + text.length());
}

icu::UnicodeString textOf(const std::vector<char16_t>& units) {
  return icu::UnicodeString(units.data(), static_cast<int32_t>(units.size()));
}

std::string hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  // The unsigned type matters: where char is signed, 0xE9 would be negative and index outside
  // kHex. Here it gives digits 14 and 9, "E9".
  for (unsigned char b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
    text += ' ';
  }
  return text;
}

struct DecodeCase {
  const char* label;
  std::string bytes;
  std::vector<char16_t> units;
  bool valid;
};

const std::vector<DecodeCase>& decodeCases() {
  // In "caf\xE9" the last byte becomes 0xDC00 + 0xE9 = 0xDCE9. A bad sequence is escaped byte by
  // byte, and decoding resumes at the next byte: C3 C3 A9 gives one escape, then a valid U+00E9.
  // Overlong forms are escaped too, so C0 AF does not turn into a slash.
  static const std::vector<DecodeCase> cases = {
      {"empty", "", {}, true},
      {"ascii", "abc.txt", {'a', 'b', 'c', '.', 't', 'x', 't'}, true},
      {"two-byte", "\xC3\xA9", {0x00E9}, true},
      {"three-byte", "\xE2\x82\xAC", {0x20AC}, true},
      {"four-byte emoji", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, true},
      {"largest code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}, true},
      {"latin-1 name", "caf\xE9", {'c', 'a', 'f', 0xDCE9}, false},
      {"lone continuation", "a\x80z", {'a', 0xDC80, 'z'}, false},
      {"byte FF", "\xFF", {0xDCFF}, false},
      {"overlong slash", "\xC0\xAF", {0xDCC0, 0xDCAF}, false},
      {"overlong three-byte", "\xE0\x80\xAF", {0xDCE0, 0xDC80, 0xDCAF}, false},
      {"surrogate in UTF-8", "\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}, false},
      {"surrogate pair in UTF-8",
       "\xED\xA0\xBD\xED\xB8\x80",
       {0xDCED, 0xDCA0, 0xDCBD, 0xDCED, 0xDCB8, 0xDC80},
       false},
      {"beyond 10FFFF", "\xF4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}, false},
      {"truncated at end", "x\xE2\x82", {'x', 0xDCE2, 0xDC82}, false},
      {"truncated before ascii", "\xE2\x82z", {0xDCE2, 0xDC82, 'z'}, false},
      {"extra continuation", "\xC3\xA9\xA9", {0x00E9, 0xDCA9}, false},
      {"lead before valid", "\xC3\xC3\xA9", {0xDCC3, 0x00E9}, false},
  };
  return cases;
}

TEST(TextEncoding, DecodesValidUtf8AndMapsEveryOtherByteToItsSurrogate) {
  for (const DecodeCase& c : decodeCases()) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.units, unitsOf(fromFileSystemBytes(c.bytes)));
    EXPECT_EQ(c.valid, isValidUtf8(c.bytes));
  }
}

// This is why surrogates written in UTF-8 must count as invalid: if ED B2 80 decoded to 0xDC80, it
// would be encoded as the single byte 80.
TEST(TextEncoding, EveryNameSurvivesTheRoundTrip) {
  for (const DecodeCase& c : decodeCases()) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(hex(c.bytes), hex(toFileSystemBytes(fromFileSystemBytes(c.bytes))));
  }
  // Every single byte, and every pair of bytes, comes back as it was.
  for (int a = 1; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // Starts at 1 because a file name cannot contain a zero byte; b == 0 stands for the single
      // byte on its own.
      std::string bytes{static_cast<char>(a)};
      if (b > 0) bytes += static_cast<char>(b);
      ASSERT_EQ(hex(bytes), hex(toFileSystemBytes(fromFileSystemBytes(bytes))));
    }
  }
}

TEST(TextEncoding, EncodesOnlyTheEscapeSurrogatesAsBytesAndOthersAsReplacement) {
  struct Case {
    const char* label;
    std::vector<char16_t> units;
    std::string bytes;
  };
  // Only 0xDC80 to 0xDCFF turn back into bytes, for example 0xDCFF - 0xDC00 = 0xFF. Other lone
  // surrogates become U+FFFD, the bytes EF BF BD, while a proper pair is encoded as one four-byte
  // character.
  const Case kCases[] = {
      {"first escape", {0xDC80}, "\x80"},
      {"last escape", {0xDCFF}, "\xFF"},
      {"below the escapes", {'a', 0xDC7F}, "a\xEF\xBF\xBD"},
      {"above the escapes", {0xDD00}, "\xEF\xBF\xBD"},
      {"lone high surrogate",
       {0xD83D, 'x'},
       "\xEF\xBF\xBD"
       "x"},
      {"high surrogate at end", {'x', 0xD800}, "x\xEF\xBF\xBD"},
      {"proper pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(hex(c.bytes), hex(toFileSystemBytes(textOf(c.units))));
  }
}

TEST(TextEncoding, NormalizationAndCaseMappingLeaveEscapedBytesAlone) {
  // ICU functions do nothing when the status passed in already holds a failure, so it must start
  // as success.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));

  struct Case {
    const char* label;
    std::string bytes;
    std::string nfcBytes;
    std::string upperBytes;
  };
  const Case kCases[] = {
      // e + combining acute composes; the invalid byte after it stays.
      {"composes around", "e\xCC\x81\xFF", "\xC3\xA9\xFF", "E\xCC\x81\xFF"},
      // A combining mark after an escaped byte has nothing to compose with.
      {"mark after escape", "\xE9\xCC\x81", "\xE9\xCC\x81", "\xE9\xCC\x81"},
      {"latin-1 name", "caf\xE9.txt", "caf\xE9.txt", "CAF\xE9.TXT"},
      {"only escapes", "\x80\xFE\xC0", "\x80\xFE\xC0", "\x80\xFE\xC0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const icu::UnicodeString text = fromFileSystemBytes(c.bytes);
    const icu::UnicodeString normalized = nfc->normalize(text, status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(hex(c.nfcBytes), hex(toFileSystemBytes(normalized)));

    // Copied because toUpper changes the string in place. The source is the unnormalized text, so
    // the combining accent stays separate: "E", CC 81.
    icu::UnicodeString upper = text;
    // The root locale keeps the result independent of the machine's language; Turkish, for one,
    // maps i differently.
    upper.toUpper(icu::Locale::getRoot());
    EXPECT_EQ(hex(c.upperBytes), hex(toFileSystemBytes(upper)));
    icu::UnicodeString lower = upper;
    lower.toLower(icu::Locale::getRoot());
    icu::UnicodeString folded = text;
    folded.foldCase();
    // For these names, folding the original must match lowering the uppercase form, escapes
    // included.
    EXPECT_EQ(toFileSystemBytes(folded), toFileSystemBytes(lower));
  }
}

}  // namespace
}  // namespace velmora::platform
