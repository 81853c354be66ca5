#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <string>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"

namespace velmora {

// Where a sequence element (a number, a roman numeral, a letter sequence) goes in the selected
// part of a name. The three sequence families offer the same six placements and share their
// parameters, their insertion and their change marks through this file.
enum class SequencePlacement {
  ProduceList,    // prefix + element + suffix; the old text is dropped
  AddToStart,     // element + name
  AddToEnd,       // name + element
  AtPosition,     // `position` counted in `mode` (0 from the start, other from the end)
  InFrontOfText,  // in front of occurrence `mode` of `searchTerm`
  AfterText,      // after that occurrence
};

// The placement's parameters as prepareParameters reads them.
struct SequencePlacementParameters {
  icu::UnicodeString prefix;
  icu::UnicodeString suffix;
  std::int32_t position = 0;
  std::int32_t mode = 0;
  icu::UnicodeString searchTerm;  // NFC
  std::int32_t ignoreCase = 0;    // as stored; 1 ignores case
};

// Adds the placement's keys with their defaults: `prefix` (the given default) and `suffix`
// ("") for a list, `position` and `mode` (0) at a position, `searchTerm` (""), `mode` (0) and
// `ignoreCase` (1) next to a text.
void addSequencePlacementDefaults(SequencePlacement placement, const char* prefixDefault,
                                  ParameterList& defaults);
SequencePlacementParameters readSequencePlacementParameters(SequencePlacement placement,
                                                            const BaseAction& action);

// The new text of the part `name` with the element placed, marking new text in the change
// scripts of `output` (nothing for a list). Next to a text the name is first put into NFC; an
// occurrence that is not there or a position beyond the name leaves the name as it is.
// Before inserting after a text the final change script is emptied, and the name change
// script too when `flushBothScriptsBeforeInsertingAfter`.
icu::UnicodeString placeSequenceElement(SequencePlacement placement,
                                        const icu::UnicodeString& element,
                                        const icu::UnicodeString& name,
                                        const SequencePlacementParameters& parameters,
                                        bool flushBothScriptsBeforeInsertingAfter,
                                        OutputContext& output);

// How a family names its element in summaries, for example "sequence number" and "sequence
// numbers" (the plural is used at a position). `pluralAtPositionSeparator` goes between the
// plural and the start description.
struct SequenceWording {
  const char* listTitle;  // "Produce sequence number list"
  const char* singular;
  const char* plural;
  const char* pluralAtPositionSeparator;
};

// The summary of a placement: the family's wording around `incomplete` (the start, step and
// width clauses, beginning with ", starting at").
std::string sequencePlacementSummary(SequencePlacement placement, const SequenceWording& wording,
                                     const SequencePlacementParameters& parameters,
                                     const std::string& incomplete);

// The sequence value of the item of rank `rank`: start + (rank - 1) * step in 32-bit
// arithmetic that wraps around.
std::int32_t sequenceValue(std::int32_t start, std::int64_t rank, std::int32_t step);

// Widths beyond this many characters are treated as this many: no file name is longer.
inline constexpr std::int32_t kMaximumSequenceWidth = 255;

}  // namespace velmora
