/*
 * Holds the sort settings that rank-dependent actions share and moves them between automatic modes
 * and manual mode 13. The stored parameters are what counts: the mode queries read them afresh,
 * while the param fields are copies that change only when prepareParameters runs. Switching modes
 * goes through setValue on "sortingMode".
 */
#include "actions/sequences/SortBasedAction.h"

#include "engine/EngineController.h"
#include "platform/DebugLog.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {

using platform::PlistValue;

SortBasedAction::SortBasedAction() {
  // usingManualSorting is derived from sortingMode, so its observers follow that key.
  registerObserverForAllValues([this](BaseAction&, const std::string& key) {
    if (key == "sortingMode") notify("usingManualSorting");
  });
}

ParameterList SortBasedAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["sortingMode"] = PlistValue(10);
  defaults["sortingMode2"] = PlistValue(0);
  defaults["sortEachFolderSeparately"] = PlistValue(0);
  return defaults;
}

void SortBasedAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  paramSortEachFolderSeparately = getParamInt("sortEachFolderSeparately", 0);
  // A list without the key reads as mode 0, not as the 10 that defaultParameters gives.
  paramSortingOrder = getParamInt("sortingMode", 0);
  paramSortingOrder2 = getParamInt("sortingMode2", 0);
}

void SortBasedAction::setParameterList(const ParameterList& list) {
  BaseRenameAction::setParameterList(list);
  EngineController* controller = EngineController::current();
  const VLMRGlobalPreferencesPseudoAction* settings =
      controller != nullptr ? controller->globalSettings() : nullptr;
  const bool automatic = settings == nullptr || settings->automaticSorting();
  // Runs after the base has taken the list, since it checks the newly loaded mode. Without a
  // controller or settings, sorting counts as automatic.
  if (automatic && getParamInt("sortingMode", 0) == 13) setValue(PlistValue(10), "sortingMode");
}

int SortBasedAction::getSortingMode() const {
  const int mode = getParamInt("sortingMode", 0);
  platform::DLog("getSortingMode: %d", mode);
  return mode;
}

void SortBasedAction::activateManualSorting() { setValue(PlistValue(13), "sortingMode"); }

void SortBasedAction::deactivateManualSortingIfNecessary() {
  // Only 13 is replaced, so a chosen mode such as 4 survives the call.
  if (usingManualSorting()) setValue(PlistValue(10), "sortingMode");
}

const char* SortBasedAction::sortModeLabel(int mode) {
  // The index is the stored mode number, so reordering entries would change what saved settings
  // mean.
  static const char* const kLabels[] = {
      "By name (from A to Z)",
      "By name (from Z to A)",
      "By modification date (from oldest to newest)",
      "By modification date (from newest to oldest)",
      "By creation date (from oldest to newest)",
      "By creation date (from newest to oldest)",
      "By size (from smallest to largest, for files only)",
      "By size (from largest to smallest, for files only)",
      "By EXIF digital camera date (from oldest to newest)",
      "By EXIF digital camera date (from newest to oldest)",
      "By name and sequence number (from A to Z)",
      "By name and sequence number (from Z to A)",
      "At random",
      "Using manual order (drag & drop items to re-arrange them)",
  };
  // The bound must follow the table's size; -1 or 14 gives an empty text instead of a read outside
  // the array.
  return mode >= 0 && mode <= 13 ? kLabels[mode] : "";
}

}  // namespace velmora
