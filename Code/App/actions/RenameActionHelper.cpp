/*
 * Finds a place in a name, inserts text there and records the change. The insert methods each work
 * out an offset and then share insertAt, which adds entries to the two change scripts of the
 * output context before building the new name; when no place is found the name comes back
 * unchanged and nothing is recorded. Scripts come into being with their first entry, and their
 * offsets count UTF-16 code units. The remaining functions word the modes as English phrases and
 * translate change scripts to JSON and back.
 */
#include "actions/RenameActionHelper.h"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "actions/TextSearch.h"

namespace velmora {
namespace {

// Indexed by the mode findOccurrenceIn takes: 0 to 5 count from the start, 6 to 11 from the end.
// The order must match its arithmetic, or the wording names another occurrence.
constexpr std::array<const char*, 12> kOccurrenceSearchDescriptions = {
    "the 1st occurrence of",         "the 2nd occurrence of",
    "the 3rd occurrence of",         "the 4th occurrence of",
    "the 5th occurrence of",         "the 6th occurrence of",
    "the last occurrence of",        "the 2nd to last occurrence of",
    "the 3rd to last occurrence of", "the 4th to last occurrence of",
    "the 5th to last occurrence of", "the 6th to last occurrence of",
};

// One place later than the table above because index 0 means all occurrences: the last occurrence
// is 7 here and 6 there.
constexpr std::array<const char*, 13> kOccurrenceReplacementDescriptions = {
    "all occurrences of ",
    "only the 1st occurrence of ",
    "only the 2nd occurrence of ",
    "only the 3rd occurrence of ",
    "only the 4th occurrence of ",
    "only the 5th occurrence of ",
    "only the 6th occurrence of ",
    "only the last occurrence of ",
    "only the 2nd to last occurrence of ",
    "only the 3rd to last occurrence of ",
    "only the 4th to last occurrence of ",
    "only the 5th to last occurrence of ",
    "only the 6th to last occurrence of ",
};

// Modes 0..5 count from the start, 6 and above from the end.
constexpr std::int32_t kFirstModeFromTheEnd = 6;

// Needs at within 0 to the name's length. Placing XY at 2 in abcd gives abXYcd.
icu::UnicodeString spliced(const icu::UnicodeString& name, std::int32_t at,
                           const icu::UnicodeString& text) {
  icu::UnicodeString result(name, 0, at);
  result.append(text).append(name, at, name.length() - at);
  return result;
}

// The range says where the text lies in the new name, the position where it entered the old one;
// both start at the same offset because what precedes it is unchanged. XY at 2 in abcd records
// range 2,2 and position 2.
icu::UnicodeString insertAt(const icu::UnicodeString& text, const icu::UnicodeString& name,
                            std::int32_t at, OutputContext& output) {
  RenameActionHelper::addRangeToFinalNameChangeScript(at, text.length(), output);
  RenameActionHelper::addPositionToNameChangeScript(at, output);
  return spliced(name, at, text);
}

std::optional<std::int32_t> decodeIndex(const nlohmann::json& value) {
  // The parser marks non-negative integers as unsigned, so negative numbers, reals and strings are
  // turned away here.
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto number = value.get<std::uint64_t>();
  if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(number);
}

std::optional<ChangeScriptEntry> decodeEntry(const nlohmann::json& entry) {
  if (!entry.is_object() || entry.size() != 1) return std::nullopt;
  const std::string& key = entry.begin().key();
  const nlohmann::json& value = entry.begin().value();
  if (key == "position") {
    const std::optional<std::int32_t> position = decodeIndex(value);
    if (!position) return std::nullopt;
    return ChangeScriptEntry::position(*position);
  }
  if (key == "range") {
    if (!value.is_array() || value.size() != 2) return std::nullopt;
    const std::optional<std::int32_t> location = decodeIndex(value[0]);
    const std::optional<std::int32_t> length = decodeIndex(value[1]);
    // Keeps location plus length within 32 bits, written as a subtraction so the test itself
    // cannot overflow: location 2147483647 with length 1 compares 1 with 0 and is refused.
    if (!location || !length || *length > std::numeric_limits<std::int32_t>::max() - *location) {
      return std::nullopt;
    }
    return ChangeScriptEntry::range(*location, *length);
  }
  return std::nullopt;
}

}  // namespace

std::optional<TextRange> RenameActionHelper::findOccurrenceIn(const icu::UnicodeString& name,
                                                              const icu::UnicodeString& text,
                                                              std::int32_t mode,
                                                              std::int32_t mask) {
  if (name.isEmpty() || text.isEmpty() || mode < 0) return std::nullopt;
  const bool fromTheEnd = mode >= kFirstModeFromTheEnd;
  // Turns the mode into a count: 1 asks for the second match forwards, 7 for the second backwards,
  // which is the second to last.
  const std::size_t wanted =
      static_cast<std::size_t>(fromTheEnd ? mode - kFirstModeFromTheEnd : mode) + 1;
  const TextSearch search(name, comparisonForMask(mask));
  const std::vector<TextRange> found = search.findAll(
      text, fromTheEnd ? SearchDirection::Backward : SearchDirection::Forward, wanted);
  // A shorter list means the name holds too few matches; otherwise the last one found is the one
  // counted to.
  if (found.size() != wanted) return std::nullopt;
  return found.back();
}

std::int32_t RenameActionHelper::findInsertionPointIn(const icu::UnicodeString& name,
                                                      const icu::UnicodeString& text,
                                                      std::int32_t mode, std::int32_t mask) {
  const std::optional<TextRange> occurrence = findOccurrenceIn(name, text, mode, mask);
  return occurrence ? occurrence->location : -1;
}

icu::UnicodeString RenameActionHelper::insertInFrontOfExistingText(
    const icu::UnicodeString& text, const icu::UnicodeString& name,
    const icu::UnicodeString& search, std::int32_t mode, std::int32_t mask, OutputContext& output) {
  const std::optional<TextRange> occurrence = findOccurrenceIn(name, search, mode, mask);
  if (!occurrence) return name;
  return insertAt(text, name, occurrence->location, output);
}

icu::UnicodeString RenameActionHelper::insertAfterExistingText(const icu::UnicodeString& text,
                                                               const icu::UnicodeString& name,
                                                               const icu::UnicodeString& search,
                                                               std::int32_t mode, std::int32_t mask,
                                                               OutputContext& output) {
  const std::optional<TextRange> occurrence = findOccurrenceIn(name, search, mode, mask);
  if (!occurrence) return name;
  // Inserts behind the match: looking for a hyphen in ab-cd gives 3, where
  // insertInFrontOfExistingText uses 2.
  return insertAt(text, name, occurrence->end(), output);
}

icu::UnicodeString RenameActionHelper::insertAtPosition(const icu::UnicodeString& text,
                                                        const icu::UnicodeString& name,
                                                        std::int32_t position, std::int32_t mode,
                                                        OutputContext& output) {
  // Checked before mirroring, which then also stays between 0 and the length.
  if (position < 0 || position > name.length()) return name;
  // Position 1 from the end of abcd becomes offset 3, so inserting X gives abcXd.
  if (mode != 0) position = name.length() - position;
  // Snapped last, as either way of counting can land between the halves of a surrogate pair.
  return insertAt(text, name, snapToCodePointStart(name, position), output);
}

ChangeScript& RenameActionHelper::getOrCreateArrayWithKey(ChangeScriptKey key,
                                                          OutputContext& output) {
  std::optional<ChangeScript>& script = key == ChangeScriptKey::NameChangeScript
                                            ? output.nameChangeScript
                                            : output.finalNameChangeScript;
  // An absent script and an empty one are different states; asking for a script here makes it
  // present.
  if (!script) script.emplace();
  return *script;
}

void RenameActionHelper::addPositionToNameChangeScript(std::int32_t position,
                                                       OutputContext& output) {
  getOrCreateArrayWithKey(ChangeScriptKey::NameChangeScript, output)
      .push_back(ChangeScriptEntry::position(position));
}

void RenameActionHelper::addPositionToFinalNameChangeScript(std::int32_t position,
                                                            OutputContext& output) {
  getOrCreateArrayWithKey(ChangeScriptKey::FinalNameChangeScript, output)
      .push_back(ChangeScriptEntry::position(position));
}

void RenameActionHelper::addRangeToNameChangeScript(std::int32_t location, std::int32_t length,
                                                    OutputContext& output) {
  getOrCreateArrayWithKey(ChangeScriptKey::NameChangeScript, output)
      .push_back(ChangeScriptEntry::range(location, length));
}

void RenameActionHelper::addRangeToFinalNameChangeScript(std::int32_t location, std::int32_t length,
                                                         OutputContext& output) {
  getOrCreateArrayWithKey(ChangeScriptKey::FinalNameChangeScript, output)
      .push_back(ChangeScriptEntry::range(location, length));
}

void RenameActionHelper::flushNameChangeScript(OutputContext& output) {
  // emplace drops existing entries and leaves a present, empty script rather than an absent one.
  output.nameChangeScript.emplace();
}

void RenameActionHelper::flushFinalNameChangeScript(OutputContext& output) {
  output.finalNameChangeScript.emplace();
}

// Compares the two strings character by character at equal index, without realigning after an
// insertion, and records differing ranges of the old string. abc against aXcd marks range 1,1; the
// extra d lies beyond the common count and is not marked. abc against xabc marks three single
// ranges.
void RenameActionHelper::markDifferencesBetweenString(const icu::UnicodeString& oldString,
                                                      const icu::UnicodeString& newString,
                                                      OutputContext& output) {
  const std::vector<TextRange> oldCharacters = composedCharacterRanges(oldString);
  const std::vector<TextRange> newCharacters = composedCharacterRanges(newString);
  const std::size_t common = std::min(oldCharacters.size(), newCharacters.size());
  for (std::size_t k = 0; k < common; ++k) {
    const TextRange& o = oldCharacters[k];
    const TextRange& n = newCharacters[k];
    if (oldString.compare(o.location, o.length, newString, n.location, n.length) != 0) {
      addRangeToNameChangeScript(o, output);
    }
  }
}

std::string RenameActionHelper::descriptionForPosition(std::int32_t position, std::int32_t mode) {
  // A non-zero mode counts from the end, as in insertAtPosition.
  return std::to_string(position) + (mode == 0 ? " from the start" : " from the end");
}

std::string RenameActionHelper::descriptionForOccurrenceSearchMode(std::int32_t mode) {
  // The mode indexes the table directly, so one outside it gives an empty text.
  if (mode < 0 || mode >= static_cast<std::int32_t>(kOccurrenceSearchDescriptions.size())) {
    return {};
  }
  return kOccurrenceSearchDescriptions[mode];
}

std::string RenameActionHelper::descriptionForOccurrenceReplacementMode(std::int32_t mode) {
  if (mode < 0 || mode >= static_cast<std::int32_t>(kOccurrenceReplacementDescriptions.size())) {
    return {};
  }
  return kOccurrenceReplacementDescriptions[mode];
}

std::string RenameActionHelper::userDescriptionIgnore(std::int32_t ignoreCase) {
  // Both forms close a sentence, hence the full stop; values other than 1 get no remark about
  // case.
  return ignoreCase == 1 ? " while ignoring case." : ".";
}

// Writes one single-member object per entry, the shape decodeEntry accepts: position 2 and range
// 2,2 give [{"position":2},{"range":[2,2]}], and an empty script gives [].
std::string encodeChangeScript(const ChangeScript& script) {
  nlohmann::json list = nlohmann::json::array();
  for (const ChangeScriptEntry& entry : script) {
    nlohmann::json item = nlohmann::json::object();
    if (entry.kind == ChangeScriptEntry::Kind::Position) {
      item["position"] = entry.location;
    } else {
      item["range"] = nlohmann::json::array({entry.location, entry.length});
    }
    list.push_back(std::move(item));
  }
  return list.dump();
}

std::optional<ChangeScript> decodeChangeScript(std::string_view json) {
  const nlohmann::json parsed =
      nlohmann::json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) return std::nullopt;  // also a text that did not parse
  ChangeScript script;
  script.reserve(parsed.size());
  for (const nlohmann::json& item : parsed) {
    const std::optional<ChangeScriptEntry> entry = decodeEntry(item);
    // One bad entry rejects the whole text, while an empty array yields a present, empty script.
    if (!entry) return std::nullopt;
    script.push_back(*entry);
  }
  return script;
}

}  // namespace velmora
