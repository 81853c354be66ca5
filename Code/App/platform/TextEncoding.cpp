#include "platform/TextEncoding.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace velmora::platform {
namespace {

// The lone low surrogates that stand for the bytes 0x80..0xFF of a name that is not UTF-8.
constexpr UChar kEscapeBase = 0xDC00;
constexpr UChar32 kFirstEscape = 0xDC80;
constexpr UChar32 kLastEscape = 0xDCFF;
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

}  // namespace

icu::UnicodeString fromFileSystemBytes(std::string_view bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  icu::UnicodeString text;
  // Every byte yields at most one UTF-16 unit (four bytes make a pair), so the length is a bound.
  UChar* out = text.getBuffer(length > 0 ? length : 1);
  std::int32_t written = 0;
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c;
    // U8_NEXT rejects overlong forms, encoded surrogates and values above U+10FFFF, and steps
    // over the longest ill-formed prefix: a lead byte and continuation bytes, none of which can
    // begin a valid sequence, so escaping each of them is the byte-wise mapping.
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      for (std::int32_t k = start; k < i; ++k)
        out[written++] = static_cast<UChar>(kEscapeBase + s[k]);
    } else {
      U16_APPEND_UNSAFE(out, written, c);
    }
  }
  text.releaseBuffer(written);
  return text;
}

std::string toFileSystemBytes(const icu::UnicodeString& text) {
  const UChar* s = text.getBuffer();
  const std::int32_t length = text.length();
  std::string bytes;
  bytes.reserve(static_cast<size_t>(length) * 3);
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U16_NEXT(s, i, length, c);
    if (U_IS_SURROGATE(c)) {
      if (c >= kFirstEscape && c <= kLastEscape) {
        bytes += static_cast<char>(c - kEscapeBase);
      } else {
        bytes += kReplacementUtf8;
      }
      continue;
    }
    std::uint8_t encoded[U8_MAX_LENGTH];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(encoded, n, c);
    bytes.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
  }
  return bytes;
}

bool isValidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::int32_t i = 0;
  while (i < length) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace velmora::platform
