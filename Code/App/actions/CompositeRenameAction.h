#pragma once

#include <memory>
#include <string>
#include <vector>

#include "actions/BaseAction.h"

namespace velmora {

// The multi-step action: an ordered list of steps, each an ordinary action with its own
// parameters and its own `active` switch, and a current step (the one the panel shows). The
// steps live beside the parameter list (which holds currentActionIndex and the base keys);
// the flat parameter list is the plain property-list form of the whole list, stored in the
// user defaults, presets and droplets and copied by every engine run.
//
// The user's instance is changed on the main thread only; each engine run builds its own.
class CompositeRenameAction final : public BaseRenameAction {
 public:
  CompositeRenameAction();
  std::string actionName() const override { return "Composite rename action"; }
  ParameterList defaultParameters() const override;
  // Refreshes paramCurrentActionIndex (clamped); throws InternalInconsistency when the list
  // is empty.
  void prepareParameters() override;
  bool shouldRegisterWithActionList() const override { return false; }

  int count();
  BaseAction* actionAtIndex(int index);
  BaseAction* getCurrentAction();
  int getCurrentActionIndexAsInt();
  void setCurrentActionIndex(const platform::PlistValue& index);
  // The steps themselves, shared: the step table edits them directly.
  std::vector<std::unique_ptr<BaseAction>>& getActionDictionaryList() { return actionList; }

  // The action-menu index of the current step's action; choosing another replaces the step,
  // keeping its place, `active` and `fragmentSelection`.
  int transientActionIndex();
  void setTransientActionIndex(int actionMenuIndex);
  int categoryItem();
  void setCategoryItem(int item);
  platform::PlistValue fragmentSelection();
  void setFragmentSelection(const platform::PlistValue& value);

  void nudgeUp();
  void nudgeDown();
  bool canClose();

  ParameterList getFlatParameterList();
  // Rebuilds the steps through the catalogue. An unknown action name throws the catalogue's
  // InternalInconsistency; the steps built so far stay.
  void setFlatParameterList(const ParameterList* flat);
  void saveToPreferences();
  void loadFromPreferences();

  // The user's summary of the whole list: the current step's.
  std::string userDescription2() override;

 private:
  void moveCurrentStep(int offset);

  std::vector<std::unique_ptr<BaseAction>> actionList;
  int paramCurrentActionIndex = 0;
};

}  // namespace velmora
