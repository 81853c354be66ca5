#pragma once

#include <string>

#include "actions/BaseAction.h"

namespace velmora {

// The base of actions whose result depends on an item's place in an order (sequence numbers,
// roman numerals, letter sequences, names from a list). The engine orders the items by the
// action's two sort modes, globally or folder by folder, and passes each item's 1-based rank
// in the input context.
class SortBasedAction : public BaseRenameAction {
 public:
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  // Under automatic sorting a list saved in manual mode (13) loads with mode 10.
  void setParameterList(const ParameterList& list) override;

  int getSortIndex(const InputContext& input) const { return static_cast<int>(input.rank); }
  int getSortingMode() const;
  int getSortingMode2() const { return getParamInt("sortingMode2", 0); }
  bool shouldUseGlobalSorting() const { return getParamInt("sortEachFolderSeparately", 0) != 1; }
  // Observers of "usingManualSorting" are told whenever "sortingMode" changes.
  bool usingManualSorting() const { return getParamInt("sortingMode", 0) == 13; }
  void activateManualSorting();
  void deactivateManualSortingIfNecessary();

  // The menu texts of the sort modes 0 to 13 (the then-by menu offers 0 to 12).
  static const char* sortModeLabel(int mode);

 protected:
  SortBasedAction();

  std::int32_t paramSortEachFolderSeparately = 0;
  std::int32_t paramSortingOrder = 10;
  std::int32_t paramSortingOrder2 = 0;
};

}  // namespace velmora
