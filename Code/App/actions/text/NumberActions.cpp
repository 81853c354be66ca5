/*
 * Finds the runs of ASCII digits in a name and either cuts digits out or rewrites one run with a
 * new value. Both actions reload their parameters at the start of processName and
 * userDescription2, so a changed parameter takes effect on the next call. To work on one block, a
 * tokenizer splits the name into ranges, the mode selects a range, and the result is joined from
 * the text before it, any replacement, and the text after it. A mode that selects no block returns
 * the name unchanged.
 */
#include "actions/text/NumberActions.h"

#include <algorithm>
#include <cstdlib>

#include "actions/RenameActionHelper.h"
#include "platform/DebugLog.h"

namespace velmora {

using platform::PlistValue;

namespace {

// Also the offset that turns a mode into an index from the right: mode 8 becomes index 2, the
// third block from that side.
constexpr std::int32_t kFirstModeFromTheRight = 6;
constexpr std::int32_t kEveryDigitMode = 12;

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The block a mode picks: 0..5 from the left, 6 and above from the right (index mode - 6).
std::optional<TextRange> blockForMode(const NumberTokenizer& tokenizer, std::int32_t mode) {
  // A negative mode takes this branch too and finds nothing, because the tokenizer rejects
  // negative indexes.
  if (mode < kFirstModeFromTheRight) return tokenizer.getNumberTokenRangeFromLeft(mode);
  return tokenizer.getNumberTokenRangeFromRight(mode - kFirstModeFromTheRight);
}

// "the 2nd block of numbers from the left"; "" for every digit and for unknown modes.
std::string blockPhrase(std::int32_t mode) {
  if (mode < 0 || mode >= kEveryDigitMode) return {};
  const bool fromTheRight = mode >= kFirstModeFromTheRight;
  const std::int32_t place = (fromTheRight ? mode - kFirstModeFromTheRight : mode) + 1;
  std::string ordinal;
  switch (place) {
    case 1:
      ordinal = "1st";
      break;
    case 2:
      ordinal = "2nd";
      break;
    case 3:
      ordinal = "3rd";
      break;
    // The range check above holds place within 1 to 6, so only 4th, 5th and 6th are formed here.
    default:
      ordinal = platform::formatString("%dth", place);
      break;
  }
  return "the " + ordinal + " block of numbers from the " + (fromTheRight ? "right" : "left");
}

// The value of a run of ASCII digits, held at 2147483647.
std::int32_t blockValue(const icu::UnicodeString& text, TextRange block) {
  // The cap is applied at every step, so value * 10 + 9 stays far inside 64 bits however long the
  // run is. Leading zeros vanish: "007" gives 7.
  std::int64_t value = 0;
  for (std::int32_t i = block.location; i < block.end(); ++i) {
    value = std::min<std::int64_t>(value * 10 + (text.charAt(i) - u'0'), INT32_MAX);
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

// ---- NumberTokenizer ----

NumberTokenizer::NumberTokenizer(const icu::UnicodeString& text) : string(text) { tokenize(); }

void NumberTokenizer::tokenize() {
  blocks.clear();
  // -1 means that no run is open. For "a12b3" the loop stores {1, 2}, and the run opened at 4 is
  // closed after the loop.
  std::int32_t start = -1;
  const std::int32_t length = string.length();
  for (std::int32_t i = 0; i < length; ++i) {
    const bool digit = isAsciiDigit(string.charAt(i));
    if (digit && start < 0) {
      start = i;
    } else if (!digit && start >= 0) {
      blocks.push_back({start, i - start});
      start = -1;
    }
  }
  // A run that reaches the end of the text has no following character to close it.
  if (start >= 0) blocks.push_back({start, length - start});
}

bool NumberTokenizer::isDigit(const icu::UnicodeString& character) {
  return character.length() == 1 && isAsciiDigit(character.charAt(0));
}

std::optional<TextRange> NumberTokenizer::getNumberTokenRangeFromLeft(std::int32_t n) const {
  if (n < 0 || n >= numberOfBlocks()) return std::nullopt;
  return blocks[static_cast<std::size_t>(n)];
}

std::optional<TextRange> NumberTokenizer::getNumberTokenRangeFromRight(std::int32_t n) const {
  if (n < 0 || n >= numberOfBlocks()) return std::nullopt;
  // With three blocks, n = 0 becomes index 2. The check above must come first, as it keeps the
  // mirrored index within the table.
  return getNumberTokenRangeFromLeft(numberOfBlocks() - 1 - n);
}

// ---- RemoveNumbersAction ----

ParameterList RemoveNumbersAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["blockMode"] = PlistValue(6);
  return defaults;
}

void RemoveNumbersAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  paramBlockMode = getParamInt("blockMode", 6);
}

icu::UnicodeString RemoveNumbersAction::processName(const icu::UnicodeString& name,
                                                    const std::string& path,
                                                    const InputContext& input,
                                                    OutputContext& output) {
  prepareParameters();
  if (paramBlockMode < kEveryDigitMode) {
    const NumberTokenizer tokenizer(name);
    const std::optional<TextRange> block = blockForMode(tokenizer, paramBlockMode);
    // Returns before anything is marked, so an unchanged name adds no range to the change script.
    if (!block) return name;
    RenameActionHelper::addRangeToNameChangeScript(*block, output);
    icu::UnicodeString result(name, 0, block->location);
    result.append(name, block->end(), name.length() - block->end());
    return result;
  }

  // Every digit that is a character of its own: a digit carrying a combining mark (a keycap)
  // is another character and stays.
  icu::UnicodeString result;
  // The ranges refer to the name as received, not to the shrinking result, so earlier removals do
  // not shift later marks.
  for (const TextRange& character : composedCharacterRanges(name)) {
    if (character.length == 1 && isAsciiDigit(name.charAt(character.location))) {
      RenameActionHelper::addRangeToNameChangeScript(character, output);
    } else {
      result.append(name, character.location, character.length);
    }
  }
  return result;
}

std::string RemoveNumbersAction::userDescription2() {
  prepareParameters();
  if (paramBlockMode >= kEveryDigitMode) return "Remove all numbers";
  const std::string phrase = blockPhrase(paramBlockMode);
  // The phrase is empty here only for a negative mode.
  return phrase.empty() ? "Remove numbers." : "Remove " + phrase + ".";
}

// ---- ChangeNumbersAction ----

ParameterList ChangeNumbersAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["blockMode"] = PlistValue(6);
  defaults["padding"] = PlistValue(1);
  defaults["operand"] = PlistValue(0);
  defaults["operationMode"] = PlistValue(0);
  return defaults;
}

void ChangeNumbersAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  paramBlockMode = getParamInt("blockMode", 6);
  // No name holds more than 255 code units, so a wider padding is of no use, and it must not
  // make a run build a huge string.
  paramPadding = std::clamp(getParamInt("padding", 1), 1, kMaximumPadding);
  paramOperand = getParamInt("operand", 0);
  paramOperationMode = getParamInt("operationMode", 0);
}

icu::UnicodeString ChangeNumbersAction::formatNumber(std::int32_t value, std::int32_t padding) {
  // Widened to 64 bits first, because the magnitude of -2147483648 does not fit in 32.
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(value));
  const std::string digits = std::to_string(magnitude);
  const std::int32_t width = std::clamp(padding, 1, kMaximumPadding);
  const std::int32_t signWidth = value < 0 ? 1 : 0;
  // For value -7 and padding 4, one sign and one digit leave two zeros, giving "-007". A number
  // already wider than the padding gets none and is never cut.
  const std::int32_t zeros =
      std::max<std::int32_t>(0, width - signWidth - static_cast<std::int32_t>(digits.size()));
  icu::UnicodeString text;
  if (value < 0) text.append(u'-');
  for (std::int32_t i = 0; i < zeros; ++i) text.append(u'0');
  text.append(icu::UnicodeString::fromUTF8(digits));
  return text;
}

icu::UnicodeString ChangeNumbersAction::processName(const icu::UnicodeString& name,
                                                    const std::string& path,
                                                    const InputContext& input) {
  prepareParameters();
  const NumberTokenizer tokenizer(name);
  const std::optional<TextRange> block = blockForMode(tokenizer, paramBlockMode);
  if (!block) return name;

  // Wrap-around arithmetic, done on unsigned values where it is defined.
  const auto value = static_cast<std::uint32_t>(blockValue(name, *block));
  const auto operand = static_cast<std::uint32_t>(paramOperand);
  // 2147483647 plus 1 becomes -2147483648, which is then written with its minus sign.
  const auto changed =
      static_cast<std::int32_t>(paramOperationMode == 0 ? value + operand : value - operand);

  icu::UnicodeString result(name, 0, block->location);
  // The old width of the block is not kept: "img007" plus 5 becomes "img12" with padding 1 and
  // "img012" with padding 3.
  result.append(formatNumber(changed, paramPadding));
  result.append(name, block->end(), name.length() - block->end());
  return result;
}

std::string ChangeNumbersAction::userDescription2() {
  prepareParameters();
  std::string summary = platform::formatString("Change %@ to %d digits minimum",
                                               blockPhrase(paramBlockMode), paramPadding);
  // With operand 0 the action can still change the zero-filling, so only the arithmetic clause is
  // dropped.
  if (paramOperand != 0) {
    summary += platform::formatString(paramOperationMode != 0 ? " and subtract %d" : " and add %d",
                                      paramOperand);
  }
  return summary + ".";
}

}  // namespace velmora
