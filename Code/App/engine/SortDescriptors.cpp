/*
 * Looks up sort rules in a table indexed by mode number, and turns a list of modes into the
 * matching list of rules.
 */
#include "engine/SortDescriptors.h"

#include <iterator>

namespace velmora {

std::optional<store::SortDescriptor> sortDescriptorForMode(int mode) {
  struct Rule {
    const char* key;
    bool ascending;
    bool caseInsensitive;
  };
  // A row's position is its mode number. Inserting or moving a row would change the meaning of
  // existing numbers, such as the default 8, 2, 10 in ResolveFileNameConflictsStage; new rows
  // belong at the end, and the bound below follows the table's size.
  static constexpr Rule kRules[] = {
      {"name", true, true},         {"name", false, true},       // 0, 1
      {"modDate", true, false},     {"modDate", false, false},   // 2, 3
      {"crDate", true, false},      {"crDate", false, false},    // 4, 5
      {"size", true, false},        {"size", false, false},      // 6, 7
      {"exif", true, false},        {"exif", false, false},      // 8, 9
      {"smartName", true, true},    {"smartName", false, true},  // 10, 11
      {"random", false, false},                                  // 12
      {"manualOrder", true, false},                              // 13
  };
  if (mode < 0 || mode >= static_cast<int>(std::size(kRules))) return std::nullopt;
  const Rule& rule = kRules[mode];
  return store::SortDescriptor{rule.key, rule.ascending, rule.caseInsensitive};
}

std::vector<store::SortDescriptor> sortDescriptorsForModes(std::span<const int> modes) {
  std::vector<store::SortDescriptor> rules;
  for (const int mode : modes) {
    std::optional<store::SortDescriptor> rule = sortDescriptorForMode(mode);
    // For example, the modes 8, -1, 2 give only the exif rule.
    if (!rule) break;
    rules.push_back(std::move(*rule));
  }
  return rules;
}

}  // namespace velmora
