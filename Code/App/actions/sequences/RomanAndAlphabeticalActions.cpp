/*
 * Turns an item's rank into a roman numeral or a letter sequence and has the result placed in the
 * name. The roman part supplies only wording and a description here, because conversion and
 * renaming are inherited from SortNumberBasedAction. The letter part has its own path: processName
 * gets its element from getFormattedAlphabeticalString, which reads the start text as a base 26
 * number, steps it by rank and spells the result in letters again. That call also refreshes the
 * parameter fields through prepareParameters, so it has to come before paramPlacement is used.
 */
#include "actions/sequences/RomanAndAlphabeticalActions.h"

#include <unicode/locid.h>

#include <algorithm>

#include "actions/UnicodeText.h"
#include "platform/DebugLog.h"

namespace velmora {

using platform::PlistValue;

namespace {

// The letters of a value of 0 or more, most significant first, without leading A's.
icu::UnicodeString lettersOf(std::uint64_t value) {
  icu::UnicodeString letters;
  // The body runs at least once, so 0 gives "A" and not an empty text. 27 gives "B" for the
  // remainder 1, then another "B" in front for the quotient 1: "BB".
  do {
    letters.insert(0, static_cast<char16_t>(u'A' + value % 26));
    value /= 26;
  } while (value > 0);
  return letters;
}

std::uint64_t magnitudeOf(std::int32_t value) {
  // Widened to 64 bits before negating, since the lowest 32-bit value has no positive 32-bit
  // counterpart.
  return value < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value))
                   : static_cast<std::uint64_t>(value);
}

}  // namespace

// ---- RomanNumeralBasedAction ----

std::string RomanNumeralBasedAction::incompleteUserDescription() {
  prepareParameters();
  std::string description = platform::formatString(", starting at %d", paramStartValue);
  if (paramStepValue != 1) {
    description += platform::formatString(" with step value %d", paramStepValue);
  }
  return description;
}

const SequenceWording& RomanNumeralBasedAction::wording() const {
  static const SequenceWording kWording{"Produce roman numeral list", "roman numeral",
                                        "roman numerals", ""};
  return kWording;
}

// ---- AlphabeticalListBasedAction ----

ParameterList AlphabeticalListBasedAction::defaultParameters() const {
  ParameterList defaults = SortBasedAction::defaultParameters();
  defaults["startValue"] = PlistValue("A");
  defaults["stepValue"] = PlistValue(1);
  defaults["padding"] = PlistValue(1);
  addSequencePlacementDefaults(placement_, "", defaults);
  return defaults;
}

void AlphabeticalListBasedAction::prepareParameters() {
  SortBasedAction::prepareParameters();
  paramStartValue = getParamString("startValue");
  // The fallback is 0, unlike the default of 1: a list stored without a step gives every item the
  // start value.
  paramStepValue = getParamInt("stepValue", 0);
  paramPadding = getParamInt("padding", 0);
  paramPlacement = readSequencePlacementParameters(placement_, *this);
}

std::int32_t AlphabeticalListBasedAction::uAlphaToNum(const icu::UnicodeString& text) {
  icu::UnicodeString upper(text);
  upper.toUpper(icu::Locale::getRoot());
  // Unsigned arithmetic: a long text wraps around instead of overflowing.
  std::uint32_t value = 0;
  std::uint32_t weight = 1;
  for (std::int32_t i = upper.length() - 1; i >= 0; --i) {
    // A character below "A", such as a digit, counts as 0 and one above "Z" as 25. "AB1" is
    // therefore 0 + 1 * 26 + 0 = 26.
    const std::int32_t offset = std::clamp<std::int32_t>(upper.charAt(i) - u'A', 0, 25);
    value += static_cast<std::uint32_t>(offset) * weight;
    weight *= 26;
  }
  return static_cast<std::int32_t>(value);
}

icu::UnicodeString AlphabeticalListBasedAction::uNumToAlpha(std::int32_t value) {
  icu::UnicodeString letters = lettersOf(magnitudeOf(value));
  if (value < 0) letters.insert(0, u'-');
  return letters;
}

icu::UnicodeString AlphabeticalListBasedAction::getFormattedAlphabeticalString(
    const InputContext& input) {
  prepareParameters();
  const std::int32_t value =
      sequenceValue(uAlphaToNum(paramStartValue), getSortIndex(input), paramStepValue);
  icu::UnicodeString letters = lettersOf(magnitudeOf(value));
  // A padding of 0 or less adds nothing, and a huge one stops at kMaximumSequenceWidth. The sign
  // goes in after the filling and doesn't count towards the width: -1 with padding 3 becomes
  // "-AAB".
  const std::int32_t width = std::min(paramPadding, kMaximumSequenceWidth);
  if (letters.length() < width) {
    letters.insert(0, icu::UnicodeString(width - letters.length(), u'A', width - letters.length()));
  }
  if (value < 0) letters.insert(0, u'-');
  return letters;
}

icu::UnicodeString AlphabeticalListBasedAction::processName(const icu::UnicodeString& name,
                                                            const std::string& path,
                                                            const InputContext& input,
                                                            OutputContext& output) {
  const icu::UnicodeString element = getFormattedAlphabeticalString(input);
  return placeSequenceElement(placement_, element, name, paramPlacement,
                              /*flushBothScriptsBeforeInsertingAfter=*/true, output);
}

icu::UnicodeString AlphabeticalListBasedAction::validateStartValue(
    const icu::UnicodeString& value) {
  icu::UnicodeString upper(value);
  upper.toUpper(icu::Locale::getRoot());
  // Six letters stay below 26^6 = 308915776, which fits in 32 bits; seven could wrap around and
  // come back as different letters.
  if (upper.length() >= 7) upper.truncate(6);
  return uNumToAlpha(uAlphaToNum(upper));
}

PlistValue AlphabeticalListBasedAction::validateValue(std::string_view key,
                                                      const PlistValue& value) {
  if (key != "startValue" || !value.isString()) return value;
  return PlistValue(toUtf8(validateStartValue(fromUtf8(value.stringValue()))));
}

}  // namespace velmora
