/*
 * Holds what the sequence actions share: where an element goes in a name, which parameters each
 * placement needs, how the summary reads, and the arithmetic from rank to value. An action stores
 * the defaults for its placement, reads them back into a SequencePlacementParameters, and passes
 * that to placeSequenceElement or sequencePlacementSummary. Each of these functions switches on
 * the same placement, so a new placement or parameter has to be added to all of them consistently.
 * Placing also reports the change through the output context, directly or through
 * RenameActionHelper.
 */
#include "actions/sequences/SequencePlacement.h"

#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

namespace velmora {

using platform::PlistValue;

void addSequencePlacementDefaults(SequencePlacement placement, const char* prefixDefault,
                                  ParameterList& defaults) {
  // The keys stored per placement must match those that readSequencePlacementParameters asks for,
  // or a default would never be seen.
  switch (placement) {
    case SequencePlacement::ProduceList:
      defaults["prefix"] = PlistValue(prefixDefault);
      defaults["suffix"] = PlistValue("");
      break;
    case SequencePlacement::AtPosition:
      defaults["position"] = PlistValue(0);
      defaults["mode"] = PlistValue(0);
      break;
    case SequencePlacement::InFrontOfText:
    case SequencePlacement::AfterText:
      defaults["searchTerm"] = PlistValue("");
      defaults["mode"] = PlistValue(0);
      defaults["ignoreCase"] = PlistValue(1);
      break;
    case SequencePlacement::AddToStart:
    case SequencePlacement::AddToEnd:
      break;
  }
}

SequencePlacementParameters readSequencePlacementParameters(SequencePlacement placement,
                                                            const BaseAction& action) {
  // Fields that the placement doesn't use keep their initial values, as nothing below assigns
  // them.
  SequencePlacementParameters parameters;
  switch (placement) {
    case SequencePlacement::ProduceList:
      parameters.prefix = action.getParamString("prefix");
      parameters.suffix = action.getParamString("suffix");
      break;
    case SequencePlacement::AtPosition:
      parameters.position = action.getParamInt("position", 0);
      parameters.mode = action.getParamInt("mode", 0);
      break;
    case SequencePlacement::InFrontOfText:
    case SequencePlacement::AfterText:
      // Normalised to NFC, as the name is before the search; otherwise an "é" stored as one
      // character would not match one stored as "e" plus an accent.
      parameters.searchTerm = toNFC(action.getParamString("searchTerm"));
      parameters.mode = action.getParamInt("mode", 0);
      // New actions start with 1, but a list stored without this key falls back to 0 and so
      // respects case.
      parameters.ignoreCase = action.getParamInt("ignoreCase", 0);
      break;
    case SequencePlacement::AddToStart:
    case SequencePlacement::AddToEnd:
      break;
  }
  return parameters;
}

icu::UnicodeString placeSequenceElement(SequencePlacement placement,
                                        const icu::UnicodeString& element,
                                        const icu::UnicodeString& name,
                                        const SequencePlacementParameters& parameters,
                                        bool flushBothScriptsBeforeInsertingAfter,
                                        OutputContext& output) {
  // Exactly 1 switches case folding on; any other value, even a nonzero one, counts as off.
  const std::int32_t mask = parameters.ignoreCase == 1 ? 1 : 0;
  switch (placement) {
    case SequencePlacement::ProduceList:
      // The old name is not used and no inserted range is reported.
      return parameters.prefix + element + parameters.suffix;
    case SequencePlacement::AddToStart:
      // The range is a start and a length in the new name: "01" before "abc" is reported as 0 and
      // 2.
      RenameActionHelper::addRangeToFinalNameChangeScript(0, element.length(), output);
      return element + name;
    case SequencePlacement::AddToEnd:
      // The element begins where the old name ends, so "01" after "abc" is reported as 3 and 2.
      RenameActionHelper::addRangeToFinalNameChangeScript(name.length(), element.length(), output);
      return name + element;
    case SequencePlacement::AtPosition:
      return RenameActionHelper::insertAtPosition(element, name, parameters.position,
                                                  parameters.mode, output);
    case SequencePlacement::InFrontOfText:
      return RenameActionHelper::insertInFrontOfExistingText(
          element, toNFC(name), parameters.searchTerm, parameters.mode, mask, output);
    case SequencePlacement::AfterText:
      // Flushing must come before the insertion, which gets the same output context. The roman and
      // letter actions flush both scripts, the plain number actions only the final one.
      if (flushBothScriptsBeforeInsertingAfter) RenameActionHelper::flushNameChangeScript(output);
      RenameActionHelper::flushFinalNameChangeScript(output);
      return RenameActionHelper::insertAfterExistingText(
          element, toNFC(name), parameters.searchTerm, parameters.mode, mask, output);
  }
  // Reached only by a placement value that no case handles; the name then stays as it is.
  return name;
}

std::string sequencePlacementSummary(SequencePlacement placement, const SequenceWording& wording,
                                     const SequencePlacementParameters& parameters,
                                     const std::string& incomplete) {
  const std::string singular = wording.singular;
  switch (placement) {
    case SequencePlacement::ProduceList: {
      std::string summary = wording.listTitle;
      const bool hasPrefix = !parameters.prefix.isEmpty();
      if (hasPrefix) summary += " with prefix \"" + toUtf8(parameters.prefix) + "\"";
      if (!parameters.suffix.isEmpty()) {
        // The joining word depends on the prefix: both give ' with prefix "a" and suffix "b"', a
        // suffix alone ' with suffix "b"'.
        summary += std::string(hasPrefix ? " and" : " with") + " suffix \"" +
                   toUtf8(parameters.suffix) + "\"";
      }
      return summary + incomplete + ".";
    }
    case SequencePlacement::AddToStart:
      return "Add " + singular + " at beginning" + incomplete + ".";
    case SequencePlacement::AddToEnd:
      return "Add " + singular + " to end" + incomplete + ".";
    case SequencePlacement::AtPosition:
      return "Insert " + std::string(wording.plural) + wording.pluralAtPositionSeparator +
             incomplete + ", at position " +
             RenameActionHelper::descriptionForPosition(parameters.position, parameters.mode) + ".";
    case SequencePlacement::InFrontOfText:
    case SequencePlacement::AfterText: {
      std::string summary =
          "Insert " + singular +
          (placement == SequencePlacement::AfterText ? " after " : " in front of ") +
          RenameActionHelper::descriptionForOccurrenceSearchMode(parameters.mode) + " '" +
          toUtf8(parameters.searchTerm) + "'" + incomplete;
      // Tests for 1 just as the placing code does, so the summary mentions case only when it is
      // really ignored.
      if (parameters.ignoreCase == 1) summary += ", while ignoring case";
      return summary + ".";
    }
  }
  return {};
}

std::int32_t sequenceValue(std::int32_t start, std::int64_t rank, std::int32_t step) {
  // Ranks count from 1, so rank 1 yields the start value itself. Start 10, step -3, rank 3 gives
  // index 2 and 10 - 6 = 4. Unsigned arithmetic makes overflow wrap around, where signed overflow
  // would be undefined; a negative step still works because it wraps to the matching value modulo
  // 2^32.
  const std::uint32_t index = static_cast<std::uint32_t>(rank) - 1u;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(start) +
                                   index * static_cast<std::uint32_t>(step));
}

}  // namespace velmora
