#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace velmora {

namespace store {
class FileMO;
}

// The item list's records in the order it shows them (row i is element i).
using ArrangedFiles = std::vector<std::shared_ptr<store::FileMO>>;

// The renumbering after the user dragged rows within the item list: manualOrder becomes
// 0..n-1 over all arranged items, with the dragged items, in their previous order, just before
// the item that was at `row` (positions and row refer to the order before the drop; a row at or
// beyond the end puts them last). Then saves the main context of the current engine controller
// (a failed save is not reported: the new values stay in memory), switches automatic sorting
// off in its global settings, so a drop always leaves the application in manual sorting, and
// calls `refreshPreview`. Dragged positions outside the list are ignored. Main thread.
void insertManualIndices(const ArrangedFiles& arranged, const std::set<std::size_t>& draggedIndexes,
                         std::size_t row, const std::function<void()>& refreshPreview);

// The positions among `indexes` whose items the user added directly (root items): the only
// ones that can be removed on their own.
std::set<std::size_t> filterOutInappropriateIndexes(const ArrangedFiles& arranged,
                                                    const std::set<std::size_t>& indexes);

}  // namespace velmora
