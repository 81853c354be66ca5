#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A run of UTF-16 code units.
struct TextRange {
  std::int32_t location = 0;
  std::int32_t length = 0;
  std::int32_t end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

// Parameters and settings are UTF-8; invalid sequences become U+FFFD. (Names from the file
// system go through platform/TextEncoding.h instead, which is lossless.)
icu::UnicodeString fromUtf8(std::string_view text);
std::string toUtf8(const icu::UnicodeString& text);

// Canonical composed form. Lone surrogates (the bytes of names that are not UTF-8) stay.
icu::UnicodeString toNFC(const icu::UnicodeString& text);

// The composed character sequences (extended grapheme clusters) of the text, in order.
std::vector<TextRange> composedCharacterRanges(const icu::UnicodeString& text);
std::vector<icu::UnicodeString> decomposeIntoStringArray(const icu::UnicodeString& text);

// An index that falls between the two halves of a surrogate pair moves to the pair's start;
// indexes are also held within 0...length.
std::int32_t snapToCodePointStart(const icu::UnicodeString& text, std::int32_t index);

}  // namespace velmora
