/*
 * Removes characters by position: from the front, from the end, or between two computed
 * boundaries. A processName call first copies the parameters into fields, then computes its cuts,
 * moves them off the middle of surrogate pairs, marks the change and builds the shortened name.
 * The front and end actions clamp a count that is too large, while the anywhere action removes
 * nothing when a boundary falls outside the name. That action computes its start first, because
 * the end may be counted from it.
 */
#include "actions/text/RemoveByPositionActions.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "platform/DebugLog.h"

namespace velmora {

using platform::PlistValue;

namespace {

// An index of the text (0...length) that does not split a surrogate pair.
std::int32_t snapped(const icu::UnicodeString& text, std::int64_t index) {
  // The narrowing cast loses nothing because callers bound the index to 0...length first; results
  // of the 64-bit position arithmetic need that check too.
  return snapToCodePointStart(text, static_cast<std::int32_t>(index));
}

}  // namespace

// ---- RemoveAtFrontAction ----

ParameterList RemoveAtFrontAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["numberOfCharacters"] = PlistValue(0);
  return defaults;
}

void RemoveAtFrontAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  // RemoveFromEndAction inherits this method, so one key and one field serve both ends. A negative
  // number is stored unchanged and becomes 0 in count().
  characters = getParamInt("numberOfCharacters", 0);
}

icu::UnicodeString RemoveAtFrontAction::processName(const icu::UnicodeString& name,
                                                    const std::string& path,
                                                    const InputContext& input,
                                                    OutputContext& output) {
  prepareParameters();
  // A count of 10 on a 4-unit name is clamped to 4 and leaves an empty string. Snapping moves the
  // cut back, so a count of 1 on a name that opens with a surrogate pair gives 0 and keeps the
  // pair.
  const std::int32_t removed = snapped(name, std::min(count(), name.length()));
  RenameActionHelper::addRangeToNameChangeScript(0, removed, output);
  return icu::UnicodeString(name, removed);
}

std::string RemoveAtFrontAction::userDescription2() {
  prepareParameters();
  return platform::formatString("Remove the first %d characters.", characters);
}

// ---- RemoveFromEndAction ----

icu::UnicodeString RemoveFromEndAction::processName(const icu::UnicodeString& name,
                                                    const std::string& path,
                                                    const InputContext& input,
                                                    OutputContext& output) {
  prepareParameters();
  // Flushing has to come before the new range is added, or this action's own mark would be flushed
  // with the earlier ones.
  RenameActionHelper::flushNameChangeScript(output);
  // A cut inside a surrogate pair takes the whole pair.
  const std::int32_t kept = snapped(name, std::max<std::int64_t>(name.length() - count(), 0));
  RenameActionHelper::addRangeToNameChangeScript(kept, name.length() - kept, output);
  return icu::UnicodeString(name, 0, kept);
}

std::string RemoveFromEndAction::userDescription2() {
  prepareParameters();
  return platform::formatString("Remove the last %d characters.", characters);
}

// ---- RemoveAnywhereAction ----

ParameterList RemoveAnywhereAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  // These keys must match the ones prepareParameters reads, including the spelling "Occurence".
  // The two sides are not named alike: fromPosition and fromWhichOccurence correspond to
  // toPositionNumber and toOccurenceNumber.
  for (const char* key :
       {"fromMode", "fromPosition", "fromWhichEndOfPosition", "fromWhichOccurence",
        "fromWhichEndOfOccurence", "toMode", "toPositionNumber", "toWhichEndOfPosition",
        "toOccurenceNumber", "toWhichEndOfOccurence", "removeNumberOfCharacters",
        "removeNumberOfCharactersFromWhichEnd"}) {
    defaults[key] = PlistValue(0);
  }
  defaults["fromSearchTerm"] = PlistValue("");
  defaults["toSearchTerm"] = PlistValue("");
  defaults["fromIgnoreCase"] = PlistValue(1);
  defaults["toIgnoreCase"] = PlistValue(1);
  return defaults;
}

void RemoveAnywhereAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  paramFromMode = getParamInt("fromMode", 0);
  paramFromPositionNumber = getParamInt("fromPosition", 0);
  paramFromWhichEndOfPosition = getParamInt("fromWhichEndOfPosition", 0);
  paramFromWhichOccurence = getParamInt("fromWhichOccurence", 0);
  paramFromWhichEndOfOccurence = getParamInt("fromWhichEndOfOccurence", 0);
  paramFromSearchTerm = getParamString("fromSearchTerm");
  // Just the value 1 gives mask 1; a 2, for instance, gives 0 like any other number.
  paramFromOccurenceMask = getParamInt("fromIgnoreCase", 1) == 1 ? 1 : 0;
  paramToMode = getParamInt("toMode", 0);
  paramToPositionNumber = getParamInt("toPositionNumber", 0);
  paramToWhichEndOfPosition = getParamInt("toWhichEndOfPosition", 0);
  paramToOccurenceNumber = getParamInt("toOccurenceNumber", 0);
  paramToWhichEndOfOccurence = getParamInt("toWhichEndOfOccurence", 0);
  paramToSearchTerm = getParamString("toSearchTerm");
  paramToOccurenceMask = getParamInt("toIgnoreCase", 1) == 1 ? 1 : 0;
  paramRemoveNumberOfCharacters = getParamInt("removeNumberOfCharacters", 0);
  paramRemoveNumberOfCharactersFromWhichEnd =
      getParamInt("removeNumberOfCharactersFromWhichEnd", 0);
}

std::int32_t RemoveAnywhereAction::findOccurence(const icu::UnicodeString& name,
                                                 const icu::UnicodeString& text, std::int32_t mode,
                                                 std::int32_t mask) {
  return RenameActionHelper::findInsertionPointIn(name, text, mode, mask);
}

// Reduces a match to one cut position. The -1 for no match fails the range test in processName, so
// a missing search text removes nothing.
std::int64_t RemoveAnywhereAction::occurrenceBoundary(const icu::UnicodeString& name,
                                                      const icu::UnicodeString& text,
                                                      std::int32_t mode, std::int32_t mask,
                                                      bool atEnd) {
  const std::optional<TextRange> found =
      RenameActionHelper::findOccurrenceIn(name, text, mode, mask);
  if (!found) return -1;
  // The end of the occurrence as found: in decomposed text, or ignoring case ("SS" in "ß"), it
  // may be longer or shorter than the search text, and its end is still a character boundary.
  return atEnd ? found->end() : found->location;
}

// Position 3 from the end of a 10-unit name is index 7. Nothing is clamped: position 12 from the
// end gives -2, which processName rejects.
std::int64_t RemoveAnywhereAction::findFromPosition(const icu::UnicodeString& name) const {
  const std::int64_t length = name.length();
  switch (paramFromMode) {
    case 0:
      return paramFromWhichEndOfPosition == 0 ? paramFromPositionNumber
                                              : length - paramFromPositionNumber;
    case 1:
      return occurrenceBoundary(name, paramFromSearchTerm, paramFromWhichOccurence,
                                paramFromOccurenceMask, paramFromWhichEndOfOccurence != 0);
    default:
      return -1;
  }
}

// Mode 2 counts from fromPosition, so the start must be known first. From 7 with a count of 3 the
// end is 10, or 4 when counting backwards; a negative count acts as 0.
std::int64_t RemoveAnywhereAction::findToPosition(const icu::UnicodeString& name,
                                                  std::int64_t fromPosition) const {
  const std::int64_t length = name.length();
  const std::int64_t count = paramRemoveNumberOfCharacters < 0 ? 0 : paramRemoveNumberOfCharacters;
  switch (paramToMode) {
    case 0:
      return paramToWhichEndOfPosition == 0 ? paramToPositionNumber
                                            : length - paramToPositionNumber;
    case 1:
      return occurrenceBoundary(name, paramToSearchTerm, paramToOccurenceNumber,
                                paramToOccurenceMask, paramToWhichEndOfOccurence != 0);
    case 2:
      return paramRemoveNumberOfCharactersFromWhichEnd != 0 ? fromPosition - count
                                                            : fromPosition + count;
    default:
      return -1;
  }
}

icu::UnicodeString RemoveAnywhereAction::processName(const icu::UnicodeString& name,
                                                     const std::string& path,
                                                     const InputContext& input,
                                                     OutputContext& output) {
  prepareParameters();
  const std::int64_t length = name.length();
  std::int64_t from = findFromPosition(name);
  std::int64_t to = findToPosition(name, from);
  // Counting backwards puts the end before the start, such as 7 and 4; the swap makes that the
  // range 4 to 7. A reversed pair in modes 0 and 1 stays reversed, fails the test below and
  // removes nothing.
  if (paramToMode == 2 && from > to && paramRemoveNumberOfCharactersFromWhichEnd == 1) {
    std::swap(from, to);
  }

  // The raw 64-bit values are tested before snapping narrows them, and snapping cannot reverse
  // their order. In "abcdef", boundaries 1 and 4 remove "bcd" and leave "aef".
  if (0 <= from && from <= to && to <= length) {
    const std::int32_t start = snapped(name, from);
    const std::int32_t end = snapped(name, to);
    RenameActionHelper::addRangeToNameChangeScript(start, end - start, output);
    icu::UnicodeString result(name, 0, start);
    result.append(name, end, name.length() - end);
    return result;
  }
  // Nothing is removed from here on. With a start of 4 and a count of 5 in a 6-unit name, 4 is
  // marked and 9 is not. An index equal to the length is not marked either, though a removal may
  // end there.
  if (0 <= from && from < length) {
    RenameActionHelper::addPositionToNameChangeScript(snapped(name, from), output);
  }
  if (0 <= to && to < length) {
    RenameActionHelper::addPositionToNameChangeScript(snapped(name, to), output);
  }
  return name;
}

std::string RemoveAnywhereAction::fromPhrase() const {
  if (paramFromMode == 1) {
    return std::string(paramFromWhichEndOfOccurence != 0 ? "the end of " : "the beginning of ") +
           RenameActionHelper::descriptionForOccurrenceSearchMode(paramFromWhichOccurence) + " \"" +
           toUtf8(paramFromSearchTerm) + "\"";
  }
  if (paramFromMode == 0) {
    return platform::formatString("position %d", paramFromPositionNumber) +
           (paramFromWhichEndOfPosition == 1 ? " from the end" : "");
  }
  return {};
}

std::string RemoveAnywhereAction::toPhrase() const {
  if (paramToMode == 1) {
    return std::string(paramToWhichEndOfOccurence != 0 ? "the end of " : "the beginning of ") +
           RenameActionHelper::descriptionForOccurrenceSearchMode(paramToOccurenceNumber) + " \"" +
           toUtf8(paramToSearchTerm) + "\"";
  }
  if (paramToMode == 0) {
    return platform::formatString("position %d", paramToPositionNumber) +
           (paramToWhichEndOfPosition == 1 ? " from the end" : "");
  }
  return {};
}

std::string RemoveAnywhereAction::userDescription2() {
  prepareParameters();
  std::string summary;
  // A count is worded relative to the start, as in "Remove the 4 characters after position 2.";
  // modes 0 and 1 name both boundaries instead.
  if (paramToMode == 2) {
    summary = platform::formatString("Remove the %d characters ", paramRemoveNumberOfCharacters) +
              (paramRemoveNumberOfCharactersFromWhichEnd == 1 ? "before " : "after ") +
              fromPhrase();
  } else if (paramToMode == 0 || paramToMode == 1) {
    summary = "Remove text from " + fromPhrase() + " up to " + toPhrase();
  }
  return summary + ".";
}

}  // namespace velmora
