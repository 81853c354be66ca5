/*
 * Converts between UTF-8 and ICU strings, composes text to NFC, and cuts it into the ranges of its
 * composed characters. decomposeIntoStringArray copies out the ranges that composedCharacterRanges
 * finds, and those come from one break iterator per thread. Where ICU reports a failure, the code
 * falls back to a plainer result instead of passing the error on: toNFC gives the text back as it
 * came, and the ranges become single code points.
 */
#include "actions/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace velmora {
namespace {

// Character break iterators are costly to create; each thread keeps one.
icu::BreakIterator* characterIterator() {
  // The initializer runs once per thread, so a failed creation is not retried: that thread then
  // gets null on every call.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return iterator.get();
}

}  // namespace

icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

icu::UnicodeString toNFC(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return text;
  if (nfc->isNormalized(text, status) && U_SUCCESS(status)) return text;
  // ICU calls do nothing when handed a failure code, so one left by the check above would stop
  // normalize.
  status = U_ZERO_ERROR;
  icu::UnicodeString normalized = nfc->normalize(text, status);
  return U_SUCCESS(status) ? normalized : text;
}

std::vector<TextRange> composedCharacterRanges(const icu::UnicodeString& text) {
  std::vector<TextRange> ranges;
  icu::BreakIterator* iterator = characterIterator();
  if (iterator == nullptr) {
    // Without break rules, code points are the best we have.
    for (int32_t i = 0; i < text.length();) {
      const int32_t next = text.moveIndex32(i, 1);
      ranges.push_back({i, next - i});
      i = next;
    }
    return ranges;
  }
  iterator->setText(text);
  int32_t start = iterator->first();
  for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
       start = end, end = iterator->next()) {
    ranges.push_back({start, end - start});
  }
  return ranges;
}

std::vector<icu::UnicodeString> decomposeIntoStringArray(const icu::UnicodeString& text) {
  std::vector<icu::UnicodeString> parts;
  for (const TextRange& r : composedCharacterRanges(text)) {
    parts.push_back(icu::UnicodeString(text, r.location, r.length));  // a copy, not an alias
  }
  return parts;
}

std::int32_t snapToCodePointStart(const icu::UnicodeString& text, std::int32_t index) {
  index = std::clamp<std::int32_t>(index, 0, text.length());
  // A trail unit moves back only behind its lead: in U+1F600 (D83D DE00) index 1 becomes 0, while
  // a lone U+DC80 keeps its index.
  if (index > 0 && index < text.length() && U16_IS_TRAIL(text.charAt(index)) &&
      U16_IS_LEAD(text.charAt(index - 1))) {
    return index - 1;
  }
  return index;
}

}  // namespace velmora
