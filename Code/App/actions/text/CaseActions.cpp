/*
 * Changes letter case with root-locale mappings and splits camel-case names. Plain upper and lower
 * case convert the whole part in one call, while sentence and title case walk it by code point and
 * send the letters they change through appendMapped. Camel-case expansion changes no letters and
 * only inserts separators between composed characters. Every processName calls prepareParameters
 * first, because the param fields it then uses are filled there.
 */
#include "actions/text/CaseActions.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <vector>

#include "actions/UnicodeText.h"
#include "platform/PlistValue.h"

namespace velmora {

using platform::PlistValue;

namespace {

enum class Case { Upper, Lower };

// Appends the full case mapping of the code point at `index` (one code unit, or a surrogate
// pair) with no context around it; returns the index after it. A lone surrogate has no case
// and is appended as it is.
std::int32_t appendMapped(const icu::UnicodeString& text, std::int32_t index, Case to,
                          icu::UnicodeString& out) {
  const UChar32 c = text.char32At(index);
  const std::int32_t next = text.moveIndex32(index, 1);
  if (c < 0x80) {
    char16_t unit = static_cast<char16_t>(c);
    // ASCII is mapped by arithmetic without a temporary string: 'a' is 0x61, and 32 less is 0x41,
    // 'A'. Digits and signs fall through unchanged.
    if (to == Case::Upper && unit >= u'a' && unit <= u'z') unit -= 32;
    if (to == Case::Lower && unit >= u'A' && unit <= u'Z') unit += 32;
    out.append(unit);
    return next;
  }
  // char32At joins a valid pair into one code point, so a surrogate value here is always an
  // unpaired one.
  if (U_IS_SURROGATE(c)) {
    out.append(static_cast<char16_t>(c));
    return next;
  }
  // Mapped as a string because the result may be longer than the source, as when "ß" becomes "SS".
  icu::UnicodeString mapped(text, index, next - index);
  if (to == Case::Upper) {
    mapped.toUpper(icu::Locale::getRoot());
  } else {
    mapped.toLower(icu::Locale::getRoot());
  }
  out.append(mapped);
  // The index counts in the source text, so callers stay in step even when the mapped text has
  // grown.
  return next;
}

// Marks count as letters so that an accent doesn't break a word. Otherwise, in mode 2, "e" +
// U+0301 + "t" would get a capital T after the accent.
bool isLetter(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0; }

bool isWhiteSpaceOrNewline(UChar32 c) {
  // Tab to carriage return and U+0085 are control characters outside category Z, so they are
  // tested by value.
  return (U_GET_GC_MASK(c) & U_GC_Z_MASK) != 0 || (c >= 0x09 && c <= 0x0D) || c == 0x85;
}

// Symbols are not in category P: in mode 1 "_" and "-" start a new word, but "+" does not.
bool isPunctuation(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_P_MASK) != 0; }

// Whether the next letter after this non-letter starts a word in the title-case mode.
bool startsWordAfter(UChar32 c, std::int32_t matchingMode) {
  switch (matchingMode) {
    case 0:
      return isWhiteSpaceOrNewline(c);
    case 1:
      return isWhiteSpaceOrNewline(c) || isPunctuation(c);
    case 2:
      return true;
    default:
      return false;
  }
}

// Whether any code point of the range is an upper-case (Lu) or lower-case (Ll) letter.
template <typename Test>
bool anyCodePoint(const icu::UnicodeString& text, const TextRange& range, Test test) {
  // A composed character can hold a base letter and several marks; one code point that passes is
  // enough.
  for (std::int32_t i = range.location; i < range.end(); i = text.moveIndex32(i, 1)) {
    if (test(text.char32At(i))) return true;
  }
  return false;
}

}  // namespace

// ---- UppercaseAction, LowercaseAction ----

icu::UnicodeString UppercaseAction::processName(const icu::UnicodeString& name,
                                                const std::string& path,
                                                const InputContext& input) {
  prepareParameters();
  icu::UnicodeString result(name);
  return result.toUpper(icu::Locale::getRoot());
}

icu::UnicodeString LowercaseAction::processName(const icu::UnicodeString& name,
                                                const std::string& path,
                                                const InputContext& input) {
  prepareParameters();
  icu::UnicodeString result(name);
  // Mapping the whole string lets neighbours count: a capital sigma at the end of a word becomes
  // "ς", where appendMapped, seeing it alone, gives "σ".
  return result.toLower(icu::Locale::getRoot());
}

// ---- SentenceCaseAction ----

ParameterList SentenceCaseAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["forceToLowercase"] = PlistValue(1);
  return defaults;
}

void SentenceCaseAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  // A list without the key reads as 0 and leaves the remaining letters alone, although a fresh
  // action starts with 1.
  paramForceToLowerCase = getParamInt("forceToLowercase", 0);
}

icu::UnicodeString SentenceCaseAction::processName(const icu::UnicodeString& name,
                                                   const std::string& path,
                                                   const InputContext& input) {
  prepareParameters();
  if (name.isEmpty()) return name;
  icu::UnicodeString result;
  std::int32_t i = appendMapped(name, 0, Case::Upper, result);
  // The index already lies behind the whole first code point, so the copied rest never begins
  // inside a surrogate pair.
  if (paramForceToLowerCase != 1) return result.append(name, i, name.length() - i);
  while (i < name.length()) i = appendMapped(name, i, Case::Lower, result);
  return result;
}

// ---- ProperCaseAction ----

ParameterList ProperCaseAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["matchingMode"] = PlistValue(0);
  defaults["forceToLowercase"] = PlistValue(1);
  return defaults;
}

void ProperCaseAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  paramMatchingMode = getParamInt("matchingMode", 0);
  paramForceToLowerCase = getParamInt("forceToLowercase", 0);
}

icu::UnicodeString ProperCaseAction::processName(const icu::UnicodeString& name,
                                                 const std::string& path,
                                                 const InputContext& input) {
  prepareParameters();
  icu::UnicodeString result;
  bool capitalizeNext = true;  // never cleared by a non-letter
  for (std::int32_t i = 0; i < name.length();) {
    const UChar32 c = name.char32At(i);
    const std::int32_t next = name.moveIndex32(i, 1);
    if (!isLetter(c)) {
      result.append(name, i, next - i);
      // The flag waits for the next letter, however many other characters come between: in mode 0
      // "2nd file" becomes "2Nd File". The mode decides about apostrophes too: "don't" gives
      // "Don't" in mode 0 but "Don'T" in mode 1.
      if (startsWordAfter(c, paramMatchingMode)) capitalizeNext = true;
    } else if (capitalizeNext) {
      appendMapped(name, i, Case::Upper, result);
      capitalizeNext = false;
    } else if (paramForceToLowerCase == 1) {
      appendMapped(name, i, Case::Lower, result);
    } else {
      result.append(name, i, next - i);
    }
    i = next;
  }
  return result;
}

// ---- ExpandCamelCaseAction ----

ParameterList ExpandCamelCaseAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["separator"] = PlistValue(" ");
  return defaults;
}

void ExpandCamelCaseAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  // Cutting after the first code unit would leave half of a surrogate pair.
  const icu::UnicodeString stored = getParamString("separator");
  if (stored.length() >= 2 && U16_IS_LEAD(stored.charAt(0)) && U16_IS_TRAIL(stored.charAt(1))) {
    paramSeparator.setTo(stored, 0, 2);
    // Written back only when something follows the pair, so a separator that already fits is not
    // stored again for each name.
    if (stored.length() > 2) setValue(PlistValue(toUtf8(paramSeparator)), "separator");
    return;
  }
  paramSeparator = limitTextFieldInputTo1Character("separator");
}

icu::UnicodeString ExpandCamelCaseAction::processName(const icu::UnicodeString& name,
                                                      const std::string& path,
                                                      const InputContext& input) {
  prepareParameters();
  icu::UnicodeString result;
  bool afterLowerCase = false;
  // Going by composed characters keeps a separator from landing between a letter and its combining
  // marks.
  for (const TextRange& character : composedCharacterRanges(name)) {
    if (anyCodePoint(name, character, u_isupper)) {
      // After a separator the flag stays set, so a run of capitals is split up too.
      if (afterLowerCase) result.append(paramSeparator);
    } else {
      // Anything that is neither upper nor lower case clears the flag. In "fileV2Name" the V gets
      // a separator, but the 2 clears the flag before the N, giving "file V2Name"; in "my File"
      // the blank prevents a second separator.
      afterLowerCase = anyCodePoint(name, character, u_islower);
    }
    result.append(name, character.location, character.length);
  }
  return result;
}

}  // namespace velmora
