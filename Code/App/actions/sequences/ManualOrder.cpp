/*
 * Writes a dragged order into the records' manualOrder and picks the root items out of a set of
 * positions. insertManualIndices numbers the records in three passes over the old order (rows
 * before the gap, dragged rows, remaining rows). Only then does it save, switch automatic sorting
 * off and refresh the preview, so the refresh runs on the finished numbering.
 */
#include "actions/sequences/ManualOrder.h"

#include <algorithm>
#include <string>

#include "engine/EngineController.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "platform/DebugLog.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {

namespace {

void logArrangement(const char* title, const ArrangedFiles& arranged) {
  if (!platform::loggerIsOn()) return;  // spares loading every record for nothing
  platform::DLog("%@", title);
  for (const auto& file : arranged) {
    if (file != nullptr) platform::DLog("%@ (%d)", file->name(), file->manualOrder());
  }
}

}  // namespace

void insertManualIndices(const ArrangedFiles& arranged, const std::set<std::size_t>& draggedIndexes,
                         std::size_t row, const std::function<void()>& refreshPreview) {
  logArrangement("BEFORE Insertion:", arranged);
  std::uint64_t next = 0;
  // The counter also advances for a null record, so each number equals the item's place in the new
  // order.
  auto number = [&](std::size_t position) {
    if (arranged[position] != nullptr) arranged[position]->setManualOrder(next);
    ++next;
  };
  const std::size_t count = arranged.size();
  const std::size_t gap = std::min(row, count);
  // With four rows, row = 3 and row 0 dragged, rows 1 and 2 get 0 and 1, the dragged row gets 2
  // and row 3 gets 3.
  for (std::size_t i = 0; i < gap; ++i) {
    if (draggedIndexes.count(i) == 0) number(i);
  }
  for (std::size_t i : draggedIndexes) {
    if (i < count) number(i);
  }
  for (std::size_t i = gap; i < count; ++i) {
    if (draggedIndexes.count(i) == 0) number(i);
  }

  EngineController* controller = EngineController::current();
  if (controller != nullptr) {
    if (store::ObjectContext* context = controller->managedObjectContext()) context->save();
  }
  logArrangement("AFTER Insertion:", arranged);
  if (controller != nullptr && controller->globalSettings() != nullptr) {
    controller->globalSettings()->setAutomaticSorting(false);
  }
  if (refreshPreview) refreshPreview();
}

std::set<std::size_t> filterOutInappropriateIndexes(const ArrangedFiles& arranged,
                                                    const std::set<std::size_t>& indexes) {
  std::set<std::size_t> roots;
  for (std::size_t i : indexes) {
    if (i < arranged.size() && arranged[i] != nullptr && arranged[i]->root()) roots.insert(i);
  }
  return roots;
}

}  // namespace velmora
