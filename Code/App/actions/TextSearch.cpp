#include "actions/TextSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <string>

namespace velmora {
namespace {

const icu::Normalizer2* nfcInstance() {
  // ICU caches the instance itself; this only saves the status dance on every call.
  static const icu::Normalizer2* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? nfc : nullptr;
  }();
  return instance;
}

char16_t foldAscii(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
}

bool isAscii(const icu::UnicodeString& text) {
  const char16_t* units = text.getBuffer();
  for (std::int32_t i = 0; i < text.length(); ++i) {
    if (units[i] >= 0x80) return false;
  }
  return true;
}

void foldAsciiInPlace(icu::UnicodeString& text) {
  const std::int32_t length = text.length();
  char16_t* units = text.getBuffer(length);
  if (units == nullptr) return;
  std::transform(units, units + length, units, foldAscii);
  text.releaseBuffer(length);
}

// Appends the full case folding of `length` code units. Folding works code point by code
// point, so pieces fold independently.
void appendFolded(const char16_t* units, std::int32_t length, std::u16string& out) {
  if (length == 1 && units[0] < 0x80) {
    out.push_back(foldAscii(units[0]));
    return;
  }
  char16_t buffer[32];
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t folded =
      u_strFoldCase(buffer, 32, units, length, U_FOLD_CASE_DEFAULT, &status);
  if (U_SUCCESS(status)) {
    out.append(buffer, folded);
    return;
  }
  icu::UnicodeString piece(units, length);
  piece.foldCase(U_FOLD_CASE_DEFAULT);
  out.append(piece.getBuffer(), piece.length());
}

// Grapheme cluster break classes, with ASCII answered without a property lookup.
std::int32_t clusterBreakClass(UChar32 c) {
  if (c >= 0x80) return u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
  if (c == u'\r') return U_GCB_CR;
  if (c == u'\n') return U_GCB_LF;
  return c < 0x20 || c == 0x7F ? U_GCB_CONTROL : U_GCB_OTHER;
}

bool isControlClass(std::int32_t gcb) {
  return gcb == U_GCB_CONTROL || gcb == U_GCB_CR || gcb == U_GCB_LF;
}

// How the text falls into composed character sequences. Most names hold only characters the
// break rules treat plainly: "Other" and controls (each a sequence of its own, CR LF aside) and
// combining marks ("Extend", joined to the character before unless that is a control). Such
// text is cut here without running the rules; viramas are left to the rules, which may join
// consonants across them.
struct TextShape {
  bool ascii = true;
  bool eachCodePointIsACharacter = true;
  bool plain = true;
};

TextShape shapeOf(const char16_t* units, std::int32_t length) {
  TextShape shape;
  std::int32_t previous = U_GCB_CONTROL;  // the start of the text breaks like a control
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(units, i, length, c);
    if (c >= 0x80) shape.ascii = false;
    const std::int32_t gcb = clusterBreakClass(c);
    if (gcb == U_GCB_EXTEND && u_getCombiningClass(c) != 9) {
      if (!isControlClass(previous)) shape.eachCodePointIsACharacter = false;
    } else if (gcb == U_GCB_LF && previous == U_GCB_CR) {
      shape.plain = false;
    } else if (gcb != U_GCB_OTHER && !isControlClass(gcb)) {
      shape.plain = false;
    }
    if (!shape.plain) {
      shape.eachCodePointIsACharacter = false;
      shape.ascii = false;
      return shape;
    }
    previous = gcb;
  }
  return shape;
}

// The starts of the composed character sequences of plain text (see TextShape).
void plainCharacterStarts(const char16_t* units, std::int32_t length,
                          std::vector<std::int32_t>& starts) {
  std::int32_t previous = U_GCB_CONTROL;
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c;
    U16_NEXT(units, i, length, c);
    const std::int32_t gcb = clusterBreakClass(c);
    if (gcb != U_GCB_EXTEND || isControlClass(previous)) starts.push_back(start);
    previous = gcb;
  }
}

}  // namespace

TextComparison comparisonForMask(std::int32_t mask) {
  return (mask & 1) != 0 ? TextComparison::CaseInsensitive : TextComparison::Default;
}

TextSearch::TextSearch(const icu::UnicodeString& text, TextComparison comparison)
    : comparison_(comparison), textLength_(text.length()) {
  const bool fold = comparison == TextComparison::CaseInsensitive;
  const char16_t* units = text.getBuffer();
  const TextShape shape = shapeOf(units, textLength_);
  const icu::Normalizer2* nfc = nfcInstance();
  UErrorCode status = U_ZERO_ERROR;
  const bool normalize =
      !shape.ascii && nfc != nullptr && !(nfc->isNormalized(text, status) && U_SUCCESS(status));

  if (shape.eachCodePointIsACharacter && !normalize && (!fold || shape.ascii)) {
    view_ = text;
    if (fold) foldAsciiInPlace(view_);
    codePointPieces_ = true;
    return;
  }

  // Cut the text into composed character sequences, joining a sequence to the one before when
  // NFC might combine across them. Each piece then normalizes (and folds) on its own, so the
  // comparison form of the text is the concatenation of the pieces' forms and every match maps
  // back exactly.
  textStarts_.reserve(textLength_ + 1);
  if (shape.plain) {
    plainCharacterStarts(units, textLength_, textStarts_);
  } else {
    for (const TextRange& r : composedCharacterRanges(text)) textStarts_.push_back(r.location);
  }
  if (normalize) {
    textStarts_.erase(
        std::remove_if(
            textStarts_.begin() + (textStarts_.empty() ? 0 : 1), textStarts_.end(),
            [&](std::int32_t start) { return !nfc->hasBoundaryBefore(text.char32At(start)); }),
        textStarts_.end());
  }
  textStarts_.push_back(textLength_);

  std::u16string view;
  view.reserve(textLength_ + 8);
  viewStarts_.reserve(textStarts_.size());
  icu::UnicodeString normalized;
  for (std::size_t k = 0; k + 1 < textStarts_.size(); ++k) {
    viewStarts_.push_back(static_cast<std::int32_t>(view.size()));
    const char16_t* piece = units + textStarts_[k];
    std::int32_t pieceLength = textStarts_[k + 1] - textStarts_[k];
    // A single code point without a boundary problem needs no work when it is ASCII or inert.
    if (normalize && !(pieceLength == 1 && (piece[0] < 0x80 || nfc->isInert(piece[0])))) {
      status = U_ZERO_ERROR;
      nfc->normalize(icu::UnicodeString(false, piece, pieceLength), normalized, status);
      if (U_SUCCESS(status)) {
        piece = normalized.getBuffer();
        pieceLength = normalized.length();
      }
    }
    if (fold) {
      appendFolded(piece, pieceLength, view);
    } else {
      view.append(piece, pieceLength);
    }
  }
  viewStarts_.push_back(static_cast<std::int32_t>(view.size()));
  view_.setTo(view.data(), static_cast<std::int32_t>(view.size()));
}

icu::UnicodeString TextSearch::prepareNeedle(const icu::UnicodeString& needle) const {
  const bool fold = comparison_ == TextComparison::CaseInsensitive;
  if (isAscii(needle)) {
    icu::UnicodeString pattern(needle);
    if (fold) foldAsciiInPlace(pattern);
    return pattern;
  }
  icu::UnicodeString pattern = toNFC(needle);
  if (fold) pattern.foldCase(U_FOLD_CASE_DEFAULT);
  return pattern;
}

bool TextSearch::isPieceBoundary(std::int32_t viewIndex) const {
  if (codePointPieces_) {
    return viewIndex <= 0 || viewIndex >= view_.length() ||
           !(U16_IS_LEAD(view_.charAt(viewIndex - 1)) && U16_IS_TRAIL(view_.charAt(viewIndex)));
  }
  return std::binary_search(viewStarts_.begin(), viewStarts_.end(), viewIndex);
}

std::int32_t TextSearch::pieceIndexAt(std::int32_t viewIndex) const {
  return static_cast<std::int32_t>(
      std::lower_bound(viewStarts_.begin(), viewStarts_.end(), viewIndex) - viewStarts_.begin());
}

TextRange TextSearch::mapBack(std::int32_t viewIndex, std::int32_t viewLength) const {
  if (codePointPieces_) return TextRange{viewIndex, viewLength};
  const std::int32_t firstPiece = pieceIndexAt(viewIndex);
  const std::int32_t endPiece = pieceIndexAt(viewIndex + viewLength);
  return TextRange{textStarts_[firstPiece], textStarts_[endPiece] - textStarts_[firstPiece]};
}

std::optional<TextRange> TextSearch::find(const icu::UnicodeString& needle,
                                          SearchDirection direction) const {
  return find(needle, TextRange{0, textLength_}, direction);
}

std::optional<TextRange> TextSearch::find(const icu::UnicodeString& needle, TextRange within,
                                          SearchDirection direction) const {
  if (needle.isEmpty()) return std::nullopt;
  const icu::UnicodeString pattern = prepareNeedle(needle);
  return findPrepared(std::u16string_view(pattern.getBuffer(), pattern.length()), within,
                      direction);
}

std::vector<TextRange> TextSearch::findAll(const icu::UnicodeString& needle,
                                           SearchDirection direction, std::size_t limit) const {
  std::vector<TextRange> matches;
  if (needle.isEmpty() || limit == 0) return matches;
  const icu::UnicodeString prepared = prepareNeedle(needle);
  const std::u16string_view pattern(prepared.getBuffer(), prepared.length());
  TextRange rest{0, textLength_};
  while (matches.size() < limit && rest.length > 0) {
    const std::optional<TextRange> match = findPrepared(pattern, rest, direction);
    if (!match) break;
    matches.push_back(*match);
    if (direction == SearchDirection::Forward) {
      rest = {match->end(), textLength_ - match->end()};
    } else {
      rest = {0, match->location};
    }
  }
  return matches;
}

std::optional<TextRange> TextSearch::findPrepared(std::u16string_view pattern, TextRange within,
                                                  SearchDirection direction) const {
  const auto patternLength = static_cast<std::int32_t>(pattern.size());
  if (patternLength == 0) return std::nullopt;
  const std::int32_t start = std::clamp<std::int32_t>(within.location, 0, textLength_);
  const auto end = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      static_cast<std::int64_t>(within.location) + within.length, start, textLength_));

  // The part of the view made of the pieces that lie wholly inside [start, end).
  std::int32_t viewLow = start;
  std::int32_t viewHigh = end;
  if (codePointPieces_) {
    // A range edge inside a surrogate pair leaves that pair out.
    if (!isPieceBoundary(viewLow)) ++viewLow;
    if (!isPieceBoundary(viewHigh)) --viewHigh;
  } else {
    const auto first = std::lower_bound(textStarts_.begin(), textStarts_.end(), start);
    const auto last = std::upper_bound(textStarts_.begin(), textStarts_.end(), end) - 1;
    if (first >= last) return std::nullopt;
    viewLow = viewStarts_[first - textStarts_.begin()];
    viewHigh = viewStarts_[last - textStarts_.begin()];
  }
  if (viewHigh - viewLow < patternLength) return std::nullopt;

  // A candidate that starts or ends inside a piece is no match; look on past it.
  const std::u16string_view view(view_.getBuffer(), static_cast<std::size_t>(viewHigh));
  if (direction == SearchDirection::Forward) {
    for (std::size_t from = viewLow;;) {
      const std::size_t found = view.find(pattern, from);
      if (found == std::u16string_view::npos) break;
      const auto candidate = static_cast<std::int32_t>(found);
      if (isPieceBoundary(candidate) && isPieceBoundary(candidate + patternLength)) {
        return mapBack(candidate, patternLength);
      }
      from = found + 1;
    }
  } else {
    for (std::size_t to = viewHigh; to >= static_cast<std::size_t>(viewLow + patternLength);) {
      const std::size_t found = view.substr(0, to).rfind(pattern);
      if (found == std::u16string_view::npos || found < static_cast<std::size_t>(viewLow)) break;
      const auto candidate = static_cast<std::int32_t>(found);
      if (isPieceBoundary(candidate) && isPieceBoundary(candidate + patternLength)) {
        return mapBack(candidate, patternLength);
      }
      to = found + patternLength - 1;  // only candidates that start before this one
    }
  }
  return std::nullopt;
}

std::optional<TextRange> findText(const icu::UnicodeString& text, const icu::UnicodeString& needle,
                                  TextComparison comparison, SearchDirection direction) {
  if (needle.isEmpty()) return std::nullopt;
  return TextSearch(text, comparison).find(needle, direction);
}

bool containsCharacter(const icu::UnicodeString& text, const icu::UnicodeString& character,
                       TextComparison comparison) {
  return findText(text, character, comparison).has_value();
}

}  // namespace velmora
