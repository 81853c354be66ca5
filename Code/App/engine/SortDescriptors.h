#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "engine/store/Predicate.h"

namespace velmora {

// The sort modes of the item list, the sort-based steps and the conflict orders:
//   0/1 name, 2/3 modification date, 4/5 creation date, 6/7 size, 8/9 EXIF shooting date,
//   10/11 name with numbers compared by value, each ascending/descending; 12 random order;
//   13 manual order. Names compare case-insensitively, the size and random keys as plain text.
// The keys behind modes 2 to 12 are the sort attributes of File records that
// AddFileSortingDataStage fills.

// The sort rule of a mode; none for a mode outside 0 to 13.
std::optional<store::SortDescriptor> sortDescriptorForMode(int mode);

// The sort rules of the modes in order, up to the first mode that has no rule: the modes after
// it are ignored too.
std::vector<store::SortDescriptor> sortDescriptorsForModes(std::span<const int> modes);
inline std::vector<store::SortDescriptor> sortDescriptorsForModes(
    std::initializer_list<int> modes) {
  return sortDescriptorsForModes(std::span<const int>(modes.begin(), modes.size()));
}

}  // namespace velmora
