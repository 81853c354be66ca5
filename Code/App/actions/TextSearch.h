#pragma once

#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "actions/UnicodeText.h"

namespace velmora {

// How a search compares texts. Both sides are put into NFC first.
enum class TextComparison {
  Default,          // exact UTF-16 code units
  CaseInsensitive,  // ICU full case folding (root locale, not Turkic) of both sides
};

// The comparison option mask of the occurrence searches: 1 ignores case, 0 is the default.
TextComparison comparisonForMask(std::int32_t mask);

enum class SearchDirection { Forward, Backward };

// The text search every action uses. A TextSearch holds one text (usually a name, possibly in
// decomposed form, possibly with lone surrogates U+DC80..U+DCFF standing for bytes that are not
// UTF-8) prepared for the given comparison; every search maps its match back to a range of that
// original text.
//
// Matches begin and end on composed character sequences of the original text: "e" does not
// occur in "é", whether the é is one code unit or e plus a combining accent, and no match ever
// splits a surrogate pair. A match's length may differ from the needle's: "é" found in
// decomposed text covers two code units, "SS" found in "Straße" ignoring case covers the one
// code unit "ß". An empty needle never occurs.
//
// Preparing costs a pass over the text and makes no ICU service objects (the NFC instance and
// the character break iterator are shared); text of plain characters and combining marks (most
// names) is cut without running the break rules, and ASCII folds without ICU. Searching the
// prepared text with several needles or for several occurrences reuses that work. Cheap to copy;
// use from one thread at a time.
class TextSearch final {
 public:
  TextSearch(const icu::UnicodeString& text, TextComparison comparison);

  // The first (Forward) or last (Backward) occurrence of the needle that lies wholly inside
  // `within` (clamped to the text); none when there is none.
  std::optional<TextRange> find(const icu::UnicodeString& needle,
                                SearchDirection direction = SearchDirection::Forward) const;
  std::optional<TextRange> find(const icu::UnicodeString& needle, TextRange within,
                                SearchDirection direction = SearchDirection::Forward) const;

  // Non-overlapping occurrences in the order repeated searches find them, at most `limit`:
  // Forward, each search starts where the previous match ended; Backward, each search looks
  // only before the previous match's start (so the list runs from the end towards the start).
  std::vector<TextRange> findAll(const icu::UnicodeString& needle,
                                 SearchDirection direction = SearchDirection::Forward,
                                 std::size_t limit = std::numeric_limits<std::size_t>::max()) const;

 private:
  // The needle in comparison form.
  icu::UnicodeString prepareNeedle(const icu::UnicodeString& needle) const;
  std::optional<TextRange> findPrepared(std::u16string_view pattern, TextRange within,
                                        SearchDirection direction) const;
  bool isPieceBoundary(std::int32_t viewIndex) const;
  std::int32_t pieceIndexAt(std::int32_t viewIndex) const;
  TextRange mapBack(std::int32_t viewIndex, std::int32_t viewLength) const;

  TextComparison comparison_;
  std::int32_t textLength_ = 0;
  // The comparison form of the whole text.
  icu::UnicodeString view_;
  // True when view_ matches the text code unit for code unit and every code point is a
  // composed character sequence of its own (the usual case: ASCII, or NFC text without
  // combining marks compared by default); the two tables below are then empty.
  bool codePointPieces_ = false;
  // Otherwise the text is cut into pieces (composed character sequences, joined where NFC
  // could combine across them); piece k is text [textStarts_[k], textStarts_[k + 1]) and
  // became view_ [viewStarts_[k], viewStarts_[k + 1]). Both end with the total length.
  std::vector<std::int32_t> textStarts_;
  std::vector<std::int32_t> viewStarts_;
};

// One search in a text used once.
std::optional<TextRange> findText(const icu::UnicodeString& text, const icu::UnicodeString& needle,
                                  TextComparison comparison = TextComparison::Default,
                                  SearchDirection direction = SearchDirection::Forward);

// Whether the text holds the character (one composed character sequence, or any needle).
bool containsCharacter(const icu::UnicodeString& text, const icu::UnicodeString& character,
                       TextComparison comparison = TextComparison::Default);

}  // namespace velmora
