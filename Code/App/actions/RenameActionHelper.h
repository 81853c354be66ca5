#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "actions/ActionContexts.h"
#include "actions/UnicodeText.h"

namespace velmora {

// The two change scripts of an output context.
enum class ChangeScriptKey {
  NameChangeScript,       // marks in the text the action received
  FinalNameChangeScript,  // ranges of new text in the text the action returned
};

// What many actions share: finding the n-th occurrence of a text, inserting at a position or
// next to an occurrence, recording changes in the change scripts, and the standard wording of
// positions and occurrences in summaries. Stateless; callable from any thread on its arguments.
//
// Position modes: 0 counts from the start of the name, any other value from the end.
// Occurrence search modes: 0..5 select the 1st..6th occurrence from the start, 6..11 the
// last..6th to last; occurrences never overlap. Masks: 1 ignores case (TextComparison), 0 is
// the default comparison. Every search goes through TextSearch, so the name may be in any
// normalization form and a found occurrence's length may differ from the search text's.
class RenameActionHelper final {
 public:
  RenameActionHelper() = delete;

  // The occurrence of `text` in `name` the search mode selects; none when there is no such
  // occurrence, when either text is empty, or for a negative mode.
  static std::optional<TextRange> findOccurrenceIn(const icu::UnicodeString& name,
                                                   const icu::UnicodeString& text,
                                                   std::int32_t mode, std::int32_t mask);
  // The start of that occurrence, or -1.
  static std::int32_t findInsertionPointIn(const icu::UnicodeString& name,
                                           const icu::UnicodeString& text, std::int32_t mode,
                                           std::int32_t mask);

  // Insert `text` into `name` in front of / after the selected occurrence of `search`, marking
  // the insertion point in the name change script and the inserted range in the final name
  // change script. Without such an occurrence the name comes back unchanged and nothing is
  // recorded. "After" means after the occurrence as found (its length may differ from the
  // search text's), so the insertion never lands inside a composed character.
  static icu::UnicodeString insertInFrontOfExistingText(const icu::UnicodeString& text,
                                                        const icu::UnicodeString& name,
                                                        const icu::UnicodeString& search,
                                                        std::int32_t mode, std::int32_t mask,
                                                        OutputContext& output);
  static icu::UnicodeString insertAfterExistingText(const icu::UnicodeString& text,
                                                    const icu::UnicodeString& name,
                                                    const icu::UnicodeString& search,
                                                    std::int32_t mode, std::int32_t mask,
                                                    OutputContext& output);
  // Inserts at `position` counted in the position mode (0 from the end is the end of the
  // name). A position below 0 or beyond the name's length leaves the name unchanged and
  // records nothing; one inside a surrogate pair moves to the pair's start.
  static icu::UnicodeString insertAtPosition(const icu::UnicodeString& text,
                                             const icu::UnicodeString& name, std::int32_t position,
                                             std::int32_t mode, OutputContext& output);

  // Append an entry, creating the script when the output context has none yet.
  static void addPositionToNameChangeScript(std::int32_t position, OutputContext& output);
  static void addPositionToFinalNameChangeScript(std::int32_t position, OutputContext& output);
  static void addRangeToNameChangeScript(std::int32_t location, std::int32_t length,
                                         OutputContext& output);
  static void addRangeToFinalNameChangeScript(std::int32_t location, std::int32_t length,
                                              OutputContext& output);
  static void addRangeToNameChangeScript(TextRange range, OutputContext& output) {
    addRangeToNameChangeScript(range.location, range.length, output);
  }
  static void addRangeToFinalNameChangeScript(TextRange range, OutputContext& output) {
    addRangeToFinalNameChangeScript(range.location, range.length, output);
  }
  // Replace the script with an empty one.
  static void flushNameChangeScript(OutputContext& output);
  static void flushFinalNameChangeScript(OutputContext& output);
  // The script under the key, created empty and stored when absent.
  static ChangeScript& getOrCreateArrayWithKey(ChangeScriptKey key, OutputContext& output);

  // Marks in the name change script every composed character sequence of `oldString` that
  // differs from the sequence at the same place in `newString`, walking both in step; nothing
  // beyond the end of the shorter one. For actions that change text character for character.
  static void markDifferencesBetweenString(const icu::UnicodeString& oldString,
                                           const icu::UnicodeString& newString,
                                           OutputContext& output);

  // Summary wording (UTF-8): "3 from the start" / "3 from the end"; "the 2nd occurrence of",
  // "the last occurrence of", ... ("" for an unknown mode); "all occurrences of ",
  // "only the 1st occurrence of ", ... ("" for an unknown mode); " while ignoring case." for 1,
  // "." otherwise.
  static std::string descriptionForPosition(std::int32_t position, std::int32_t mode);
  static std::string descriptionForOccurrenceSearchMode(std::int32_t mode);
  static std::string descriptionForOccurrenceReplacementMode(std::int32_t mode);
  static std::string userDescriptionIgnore(std::int32_t ignoreCase);
};

// The stored form of a change script: compact JSON such as [{"range":[2,3]},{"position":7}].
std::string encodeChangeScript(const ChangeScript& script);
// Reads that form back; none for anything that is not a list of such entries with
// non-negative 32-bit numbers.
std::optional<ChangeScript> decodeChangeScript(std::string_view json);

}  // namespace velmora
