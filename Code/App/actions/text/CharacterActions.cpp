/*
 * Replaces, removes or filters the characters of a name. Apart from trailing blanks, which are cut
 * from the end, the work goes by composed characters, so a letter and its combining marks share
 * one fate. Each processName first refreshes its parameters, then builds the new text and records
 * the affected ranges of the old name in the change script. Replacement also records where the new
 * text stands in the result, and diacritic folding derives its marks by comparing the old and new
 * text.
 */
#include "actions/text/CharacterActions.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <optional>
#include <vector>

#include "actions/RenameActionHelper.h"
#include "actions/TextSearch.h"
#include "actions/UnicodeText.h"

namespace velmora {

using platform::PlistValue;

namespace {

// Rows count from 0 in the stored keys, so the first row uses "replaceCharacters0", "with0" and
// "ignoreCase0".
std::string rowKey(const char* prefix, int row) { return prefix + std::to_string(row); }

std::string quoted(const icu::UnicodeString& text) { return "\"" + toUtf8(text) + "\""; }

}  // namespace

// ---- ReplaceCharactersAction ----

ParameterList ReplaceCharactersAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  for (int row = 0; row < kRowCount; ++row) {
    defaults[rowKey("replaceCharacters", row)] = PlistValue("");
    defaults[rowKey("with", row)] = PlistValue("");
    defaults[rowKey("ignoreCase", row)] = PlistValue(1);
  }
  return defaults;
}

void ReplaceCharactersAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  // This relies on parameterVersion differing after every parameter change; if it stayed the same,
  // names would be processed with the old rows.
  if (preparedVersion_ == parameterVersion()) return;  // runs once per item: copy on change only
  preparedVersion_ = parameterVersion();
  for (int row = 0; row < kRowCount; ++row) {
    paramReplacementChars[row] = getParamString(rowKey("replaceCharacters", row));
    paramWithChars[row] = getParamString(rowKey("with", row));
    // Reduces the stored value to 0 or 1: a missing key counts as 1, and anything other than 1
    // becomes 0.
    subRangeMask[row] = getParamInt(rowKey("ignoreCase", row), 1) == 1 ? 1 : 0;
  }
}

icu::UnicodeString ReplaceCharactersAction::processName(const icu::UnicodeString& name,
                                                        const std::string& path,
                                                        const InputContext& input,
                                                        OutputContext& output) {
  prepareParameters();
  // Each row's characters are prepared for searching once per name.
  std::array<std::optional<TextSearch>, kRowCount> rows;
  for (int row = 0; row < kRowCount; ++row) {
    // An empty row gets no search object, and the loop below skips it.
    if (!paramReplacementChars[row].isEmpty()) {
      rows[row].emplace(paramReplacementChars[row], comparisonForMask(subRangeMask[row]));
    }
  }

  icu::UnicodeString result;
  for (const TextRange& character : composedCharacterRanges(name)) {
    // Refers to the buffer of name instead of copying it, so c must not be used after name changes
    // or goes away.
    const icu::UnicodeString c = name.tempSubString(character.location, character.length);
    int found = -1;
    for (int row = 0; row < kRowCount && found < 0; ++row) {
      // The first matching row wins, and its replacement is not searched again: if row 0 turns a
      // into b and row 1 turns b into c, an "a" ends as "b".
      if (rows[row] && rows[row]->find(c)) found = row;
    }
    if (found < 0) {
      result.append(c);
      continue;
    }
    const icu::UnicodeString replacement = replacementForRow(found);
    RenameActionHelper::addRangeToNameChangeScript(character, output);
    // The two scripts count in different texts: the first in name, this one in the result. It must
    // therefore run before the append, while result.length() is still the start of the
    // replacement. With "-" replaced by "__" in "a-b-c", the second hyphen is at 3 in the name,
    // but its replacement starts at 4.
    RenameActionHelper::addRangeToFinalNameChangeScript(result.length(), replacement.length(),
                                                        output);
    result.append(replacement);
  }
  return result;
}

std::string ReplaceCharactersAction::descriptionOfRow(int row) const {
  return "Replace " + quoted(paramReplacementChars[row]) + " with " + quoted(paramWithChars[row]) +
         RenameActionHelper::userDescriptionIgnore(subRangeMask[row]);
}

std::string ReplaceCharactersAction::userDescription2() {
  prepareParameters();
  // Row 0 is described even when empty, so the summary always has a first line; later rows appear
  // only when they have characters to replace.
  std::string summary = descriptionOfRow(0);
  for (int row = 1; row < kRowCount; ++row) {
    if (!paramReplacementChars[row].isEmpty()) summary += "\n" + descriptionOfRow(row);
  }
  return summary;
}

PlistValue ReplaceCharactersAction::validateWith(int row, const PlistValue& value) {
  if (!value.isString()) return value;
  const icu::UnicodeString text = fromUtf8(value.stringValue());
  // Fewer than two code units cannot hold more than one character, and from here on the range list
  // has a first entry.
  if (text.length() < 2) return value;
  const std::vector<TextRange> characters = composedCharacterRanges(text);
  // Cuts to the first composed character, not the first code unit: "ab" becomes "a", while "e" +
  // U+0301 + "x" keeps both the letter and its accent.
  return PlistValue(toUtf8(icu::UnicodeString(text, 0, characters.front().length)));
}

PlistValue ReplaceCharactersAction::validateValue(std::string_view key, const PlistValue& value) {
  for (int row = 0; row < kRowCount; ++row) {
    // Only the replacement fields are limited to one character; the "replaceCharacters" fields may
    // list many and pass unchanged.
    if (key == rowKey("with", row)) return validateWith(row, value);
  }
  return value;
}

// ---- RemoveCharactersAction ----

std::string RemoveCharactersAction::descriptionOfRow(int row) const {
  return "Remove " + quoted(paramReplacementChars[row]) +
         RenameActionHelper::userDescriptionIgnore(subRangeMask[row]);
}

// ---- KeepOnlySpecificCharactersAction ----

ParameterList KeepOnlySpecificCharactersAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["string"] = PlistValue(toUtf8(icu::UnicodeString(
      kDefaultCharacters.data(), static_cast<int32_t>(kDefaultCharacters.size()))));
  return defaults;
}

void KeepOnlySpecificCharactersAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  paramString = getParamString("string");
}

icu::UnicodeString KeepOnlySpecificCharactersAction::processName(const icu::UnicodeString& name,
                                                                 const std::string& path,
                                                                 const InputContext& input,
                                                                 OutputContext& output) {
  prepareParameters();
  const TextSearch keep(paramString, TextComparison::Default);
  icu::UnicodeString result;
  // Ranges wait here until it is certain that something is kept. Marking them at once would show
  // characters as removed even when the part is returned whole.
  std::vector<TextRange> removed;
  for (const TextRange& character : composedCharacterRanges(name)) {
    const icu::UnicodeString c = name.tempSubString(character.location, character.length);
    if (keep.find(c)) {
      result.append(c);
    } else {
      removed.push_back(character);
    }
  }
  // Keeping nothing would leave no name at all, so the part stays as it is, with no marks.
  if (result.isEmpty()) return name;
  for (const TextRange& character : removed) {
    RenameActionHelper::addRangeToNameChangeScript(character, output);
  }
  return result;
}

std::string KeepOnlySpecificCharactersAction::userDescription2() {
  prepareParameters();
  return "Keep only these characters: " + quoted(paramString);
}

icu::UnicodeString KeepOnlySpecificCharactersAction::presetCharacters(int entry) {
  icu::UnicodeString preset;
  auto addRange = [&preset](char16_t first, char16_t last) {
    // The last character must be below 0xFFFF, or the 16-bit counter would wrap around and the
    // loop would not end.
    for (char16_t c = first; c <= last; ++c) preset.append(c);
  };
  switch (entry) {
    case 1:
      addRange(u' ', u'~');
      break;
    case 2:
      addRange(u'A', u'Z');
      break;
    case 3:
      addRange(u'a', u'z');
      break;
    case 4:
      addRange(u'0', u'9');
      break;
    case 5:
      // These four ranges are the gaps around digits and letters in printable ASCII: 16 + 7 + 6 +
      // 4 = 33 characters, the blank included.
      addRange(u' ', u'/');
      addRange(u':', u'@');
      addRange(u'[', u'`');
      addRange(u'{', u'~');
      break;
    default:
      // An unknown entry yields an empty preset, which selectPattern takes as nothing to add.
      break;
  }
  return preset;
}

// Adds a preset to the stored characters instead of replacing them. Characters of the preset that
// are already present move to the end: entry 4 turns "a1b" into "ab0123456789".
void KeepOnlySpecificCharactersAction::selectPattern(int entry) {
  const icu::UnicodeString preset = presetCharacters(entry);
  if (preset.isEmpty()) return;
  // The pieces refer to the text they came from, so it must outlive them.
  const icu::UnicodeString current = getParamString("string");
  std::vector<icu::UnicodeString> characters = decomposeIntoStringArray(current);
  for (int32_t i = 0; i < preset.length(); ++i) {
    // A single code unit is a whole character here because the presets are pure ASCII.
    const icu::UnicodeString c(preset.charAt(i));
    // Removes every earlier copy, so each preset character occurs exactly once afterwards, even if
    // the user had typed it twice.
    std::erase(characters, c);
    characters.push_back(c);
  }
  icu::UnicodeString joined;
  for (const icu::UnicodeString& c : characters) joined.append(c);
  setValue(PlistValue(toUtf8(joined)), "string");
}

// ---- RemoveVowelsAction ----

icu::UnicodeString RemoveVowelsAction::processName(const icu::UnicodeString& name,
                                                   const std::string& path,
                                                   const InputContext& input,
                                                   OutputContext& output) {
  prepareParameters();
  static const icu::UnicodeString kVowels(u"aeiouy");
  icu::UnicodeString result;
  for (const TextRange& character : composedCharacterRanges(name)) {
    // The first code unit decides for the whole sequence: "e" + U+0301 goes together with its
    // accent, leaving no stray mark, while the single code point U+00E9 is not in the list and
    // stays. Folding lets one lower-case list cover capitals.
    icu::UnicodeString first(name.charAt(character.location));
    first.foldCase();
    // Folding can lengthen the text: U+0130 becomes "i" plus a combining dot. The length test
    // keeps such a character from passing as a plain "i".
    const bool vowel = first.length() == 1 && kVowels.indexOf(first.charAt(0)) >= 0;
    if (vowel) {
      RenameActionHelper::addRangeToNameChangeScript(character, output);
    } else {
      result.append(name, character.location, character.length);
    }
  }
  return result;
}

// ---- RemoveTrailingSpacesAction ----

icu::UnicodeString RemoveTrailingSpacesAction::processName(const icu::UnicodeString& name,
                                                           const std::string& path,
                                                           const InputContext& input,
                                                           OutputContext& output) {
  prepareParameters();
  // Only U+0020 is cut, so a tab or no-break space at the end stops the loop. For "ab" followed by
  // two blanks the length becomes 2 and the range (2, 2) is marked; a part made only of blanks
  // becomes empty.
  int32_t length = name.length();
  while (length > 0 && name.charAt(length - 1) == u' ') --length;
  if (length == name.length()) return name;
  RenameActionHelper::addRangeToNameChangeScript(length, name.length() - length, output);
  return icu::UnicodeString(name, 0, length);
}

// ---- FoldStringAction ----

namespace {

// A nonspacing mark that Unicode counts as a diacritic (accents, cedillas, Hebrew and Arabic
// vowel points, the kana voicing marks); variation selectors and vowel signs are not.
bool isDiacriticalMark(UChar32 c) {
  // Both tests are needed: "^" has the diacritic property but is no combining mark, and variation
  // selectors are nonspacing marks without that property.
  return u_charType(c) == U_NON_SPACING_MARK && u_hasBinaryProperty(c, UCHAR_DIACRITIC);
}

// One composed character sequence without its diacritical marks, in composed form; the
// sequence itself when it has none or when it is nothing but marks.
icu::UnicodeString foldCharacter(const icu::UnicodeString& character, const icu::Normalizer2& nfd,
                                 const icu::Normalizer2& nfc) {
  UErrorCode status = U_ZERO_ERROR;
  // Decomposing turns U+00E9 into "e" + U+0301, so the accent can be dropped by itself. A letter
  // such as "ø", which has no decomposition, comes through unchanged.
  const icu::UnicodeString decomposed = nfd.normalize(character, status);
  if (U_FAILURE(status)) return character;
  icu::UnicodeString kept;
  bool dropped = false;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    const int32_t next = decomposed.moveIndex32(i, 1);
    if (isDiacriticalMark(c)) {
      dropped = true;
    } else {
      kept.append(decomposed, i, next - i);
    }
    i = next;
  }
  if (!dropped || kept.isEmpty()) return character;
  // Rejoins what the decomposition split but the loop kept, such as the parts of a Hangul syllable
  // that carried an accent.
  icu::UnicodeString composed = nfc.normalize(kept, status);
  return U_SUCCESS(status) ? composed : character;
}

}  // namespace

icu::UnicodeString FoldStringAction::removeDiacritics(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // ICU calls do nothing once status holds a failure, so one check covers both. The two instances
  // belong to ICU and must not be deleted.
  if (U_FAILURE(status)) return text;
  // Character by character, so text that loses nothing keeps its form (and its lone
  // surrogates) exactly.
  icu::UnicodeString folded;
  for (const TextRange& range : composedCharacterRanges(text)) {
    folded.append(foldCharacter(text.tempSubString(range.location, range.length), *nfd, *nfc));
  }
  return folded;
}

icu::UnicodeString FoldStringAction::processName(const icu::UnicodeString& name,
                                                 const std::string& path, const InputContext& input,
                                                 OutputContext& output) {
  prepareParameters();
  const icu::UnicodeString folded = removeDiacritics(name);
  // Needs the untouched name beside the finished text, because folding itself reports no ranges.
  RenameActionHelper::markDifferencesBetweenString(name, folded, output);
  return folded;
}

}  // namespace velmora
