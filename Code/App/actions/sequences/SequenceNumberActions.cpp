/*
 * Gives each item a number computed from its rank and places it in the name, with the roman
 * numeral conversion that derived actions use instead. processName is the main path: it refreshes
 * the parameter fields, asks the virtual sequenceElement for the text to insert, and passes that
 * to placeSequenceElement. Derived actions change the result by overriding sequenceElement,
 * wording or the flush setting, not the path itself. The fields are a cache of the parameter list,
 * so each entry point that reads them calls prepareParameters first.
 */
#include "actions/sequences/SequenceNumberActions.h"

#include <algorithm>

#include "platform/DebugLog.h"

namespace velmora {

using platform::PlistValue;

SortNumberBasedAction::SortNumberBasedAction(SequencePlacement placement) : placement_(placement) {}

ParameterList SortNumberBasedAction::defaultParameters() const {
  ParameterList defaults = SortBasedAction::defaultParameters();
  defaults["startValue"] = PlistValue(1);
  defaults["stepValue"] = PlistValue(1);
  defaults["padding"] = PlistValue(2);
  // The prefix "Image_" is stored for the ProduceList placement only; the others ignore it.
  addSequencePlacementDefaults(placement_, "Image_", defaults);
  return defaults;
}

void SortNumberBasedAction::prepareParameters() {
  SortBasedAction::prepareParameters();
  paramStartValue = getParamInt("startValue", 1);
  paramStepValue = getParamInt("stepValue", 1);
  // A list stored without the width prints numbers without zero filling.
  paramPadding = getParamInt("padding", 1);
  paramFormatString = "%0" + std::to_string(paramPadding) + "d";
  paramPlacement = readSequencePlacementParameters(placement_, *this);
}

icu::UnicodeString SortNumberBasedAction::formatNumber(std::int32_t number, std::int32_t padding) {
  const std::string digits = std::to_string(number);
  // Taken to 64 bits so that the lowest 32-bit padding can be negated; the cap then keeps the
  // width small enough to allocate.
  const std::int64_t requested = padding;
  const auto width = static_cast<std::size_t>(
      std::min<std::int64_t>(requested < 0 ? -requested : requested, kMaximumSequenceWidth));
  std::string printed = digits;
  if (digits.size() < width) {
    const std::size_t missing = width - digits.size();
    if (padding < 0) {
      printed.append(missing, ' ');  // "%0-wd": the minus flag wins over zero filling
    } else {
      // Zeros go behind a minus sign, which counts towards the width: -7 with padding 4 prints as
      // "-007".
      printed.insert(number < 0 ? 1 : 0, missing, '0');
    }
  }
  return icu::UnicodeString::fromUTF8(printed);
}

icu::UnicodeString SortNumberBasedAction::getFormattedNumberString(const InputContext& input) {
  prepareParameters();
  return formatNumber(sequenceValue(paramStartValue, getSortIndex(input), paramStepValue),
                      paramPadding);
}

std::optional<icu::UnicodeString> SortNumberBasedAction::romanNumeral(std::int32_t value) {
  // 4000 itself still passes and gives "MMMM".
  if (value > 4000) return std::nullopt;
  icu::UnicodeString numeral;
  for (std::size_t i = 0; i < kRomanValues.size(); ++i) {
    // Takes the largest value that fits as often as it fits, so the table must stay in descending
    // order with 900, 400, 90 and the like in place. 1994 gives M (994 left), CM (94 left), XC (4
    // left), IV. For 0 and below no entry fits and the numeral stays empty.
    while (value >= kRomanValues[i]) {
      numeral.append(kRomanNumerals[i]);
      value -= kRomanValues[i];
    }
  }
  return numeral;
}

std::optional<icu::UnicodeString> SortNumberBasedAction::getFormattedRomanNumeralString(
    const InputContext& input) {
  prepareParameters();
  return romanNumeral(sequenceValue(paramStartValue, getSortIndex(input), paramStepValue));
}

std::optional<icu::UnicodeString> SortNumberBasedAction::sequenceElement(
    const InputContext& input) {
  return getFormattedNumberString(input);
}

icu::UnicodeString SortNumberBasedAction::processName(const icu::UnicodeString& name,
                                                      const std::string& path,
                                                      const InputContext& input,
                                                      OutputContext& output) {
  // Done here as well as in the element getters, so that paramPlacement is current whatever an
  // override of sequenceElement does.
  prepareParameters();
  const std::optional<icu::UnicodeString> element = sequenceElement(input);
  // Only a missing element keeps the name. An empty one is still placed, so a produced list then
  // yields just prefix and suffix.
  if (!element) return name;
  return placeSequenceElement(placement_, *element, name, paramPlacement,
                              flushesBothScriptsBeforeInsertingAfter(), output);
}

std::string SortNumberBasedAction::incompleteUserDescription() {
  prepareParameters();
  std::string description = platform::formatString(", starting at %d", paramStartValue);
  if (paramStepValue != 1) {
    description += platform::formatString(" with step value %d", paramStepValue);
  }
  // Widths below 2, negative ones included, are left out of the description.
  if (paramPadding >= 2) {
    description += platform::formatString(" and with at least %d digits", paramPadding);
  }
  return description;
}

const SequenceWording& SortNumberBasedAction::wording() const {
  static const SequenceWording kWording{"Produce sequence number list", "sequence number",
                                        "sequence numbers", " "};
  return kWording;
}

std::string SortNumberBasedAction::userDescription2() {
  prepareParameters();
  return sequencePlacementSummary(placement_, wording(), paramPlacement,
                                  incompleteUserDescription());
}

}  // namespace velmora
