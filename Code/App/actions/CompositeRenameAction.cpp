/*
 * Edits an ordered list of rename steps, one of them current, and turns that list into plain
 * property-list data and back. The current index exists twice: as the stored parameter
 * currentActionIndex, which may be out of range, and as paramCurrentActionIndex, the clamped copy
 * that prepareParameters refreshes. Methods that work on the current step therefore prepare first,
 * and on an empty list that call throws. Changes are announced through notify under the name of
 * the property affected. Saving and loading both pass through the flat parameter list.
 */
#include "actions/CompositeRenameAction.h"

#include <algorithm>

#include "actions/ActionFactory.h"
#include "actions/ActionList.h"
#include "engine/EngineErrors.h"
#include "platform/DebugLog.h"
#include "platform/UserDefaults.h"

namespace velmora {

using platform::PlistValue;

namespace {
constexpr const char* kStoredKey = "composite action";
constexpr const char* kStepsKey = "composite actions array";
constexpr const char* kNameKey = "action name";
constexpr const char* kParametersKey = "action parameter list";
}  // namespace

CompositeRenameAction::CompositeRenameAction() {
  // The first step of a new list: adding text at the front.
  if (std::unique_ptr<BaseAction> first = createActionNamed("Add to front")) {
    actionList.push_back(std::move(first));
  }
}

ParameterList CompositeRenameAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["currentActionIndex"] = PlistValue(0);
  return defaults;
}

void CompositeRenameAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  // Must precede the clamp: an empty list would make last -1, and std::clamp is undefined when its
  // upper bound is below its lower one.
  if (actionList.empty()) throw InternalInconsistency("Action list is empty!");
  const int last = static_cast<int>(actionList.size()) - 1;
  // With three steps, a stored index of 7 reads as 2 and -4 reads as 0; the stored parameter
  // itself is left as it was.
  paramCurrentActionIndex = std::clamp(getParamInt("currentActionIndex", 0), 0, last);
}

int CompositeRenameAction::count() {
  prepareParameters();
  return static_cast<int>(actionList.size());
}

BaseAction* CompositeRenameAction::actionAtIndex(int index) {
  if (index < 0 || index >= static_cast<int>(actionList.size())) return nullptr;
  return actionList[static_cast<std::size_t>(index)].get();
}

BaseAction* CompositeRenameAction::getCurrentAction() {
  prepareParameters();
  return actionAtIndex(paramCurrentActionIndex);
}

int CompositeRenameAction::getCurrentActionIndexAsInt() {
  prepareParameters();
  return paramCurrentActionIndex;
}

void CompositeRenameAction::setCurrentActionIndex(const PlistValue& index) {
  if (index.isNone()) throw InternalInconsistency("setCurrentActionIndex must not be null!");
  // The max keeps the clamp's bounds valid for an empty list, where index 0 is stored.
  const int last = std::max(0, static_cast<int>(actionList.size()) - 1);
  // Clamped in 64 bits before narrowing: 4294967297 becomes the last index instead of wrapping
  // round to 1.
  const int clamped = static_cast<int>(std::clamp<std::int64_t>(index.integerValue(), 0, last));
  dic["currentActionIndex"] = PlistValue(clamped);
  for (const char* key :
       {"currentActionIndex", "transientActionIndex", "categoryItem", "fragmentSelection"}) {
    notify(key);
  }
}

int CompositeRenameAction::transientActionIndex() {
  BaseAction* current = getCurrentAction();
  return current != nullptr
             ? ActionList::sharedActionList().popUpMenuIndexForName(current->actionName())
             : -1;
}

void CompositeRenameAction::setTransientActionIndex(int actionMenuIndex) {
  prepareParameters();
  ActionList& catalogue = ActionList::sharedActionList();
  BaseAction* current = actionAtIndex(paramCurrentActionIndex);
  // The outgoing step's parameters are saved and two of its values read now, because the
  // assignment to the slot below destroys it and leaves current dangling.
  catalogue.saveActionParametersToPreferences(*current);
  const PlistValue fragment = current->valueForUndefinedKey("fragmentSelection");
  const PlistValue active = current->valueForUndefinedKey("active");
  // Made before the slot is touched, so a throw from the catalogue leaves the old step in place.
  std::unique_ptr<BaseAction> replacement =
      catalogue.newActionForName(catalogue.nameForPopUpIndex(actionMenuIndex));
  if (!active.isNone()) replacement->setValue(active, "active");
  if (!fragment.isNone()) replacement->setValue(fragment, "fragmentSelection");
  actionList[static_cast<std::size_t>(paramCurrentActionIndex)] = std::move(replacement);
  notify("actionList");
  notify("transientActionIndex");
}

int CompositeRenameAction::categoryItem() {
  const int actionIndex = transientActionIndex();
  ActionList& catalogue = ActionList::sharedActionList();
  const int category = catalogue.translateActionIndexToCategoryIndex(actionIndex);
  // Position within the category: if its first action has index 5 and the current one 7, the item
  // is 2. setCategoryItem adds the same base back.
  return actionIndex - catalogue.getFirstActionIndexForCategoryIndex(category);
}

void CompositeRenameAction::setCategoryItem(int item) {
  ActionList& catalogue = ActionList::sharedActionList();
  const int category = catalogue.translateActionIndexToCategoryIndex(transientActionIndex());
  setTransientActionIndex(catalogue.getFirstActionIndexForCategoryIndex(category) + item);
}

PlistValue CompositeRenameAction::fragmentSelection() {
  BaseAction* current = getCurrentAction();
  return current != nullptr ? current->valueForUndefinedKey("fragmentSelection") : PlistValue();
}

void CompositeRenameAction::setFragmentSelection(const PlistValue& value) {
  if (BaseAction* current = getCurrentAction()) current->setValue(value, "fragmentSelection");
  notify("fragmentSelection");
}

void CompositeRenameAction::moveCurrentStep(int offset) {
  prepareParameters();
  const int from = paramCurrentActionIndex;
  const int to = from + offset;
  // No wrap-around: moving the first step up gives -1 and returns without a notification.
  if (to < 0 || to >= static_cast<int>(actionList.size())) return;
  std::swap(actionList[static_cast<std::size_t>(from)], actionList[static_cast<std::size_t>(to)]);
  // The index follows the swapped step, so the same step remains current at its new place.
  setCurrentActionIndex(PlistValue(to));
  notify("actionList");
  notify("fragmentSelection");
}

void CompositeRenameAction::nudgeUp() { moveCurrentStep(-1); }
void CompositeRenameAction::nudgeDown() { moveCurrentStep(1); }

bool CompositeRenameAction::canClose() {
  return actionList.size() == 1 && actionList.front()->getParamInt("active", 0) != 0;
}

// Writes the clamped index, not the raw stored one. An empty list throws here, so
// saveToPreferences fails before it overwrites the stored entry.
ParameterList CompositeRenameAction::getFlatParameterList() {
  prepareParameters();
  PlistValue::Array steps;
  for (const auto& step : actionList) {
    steps.push_back(PlistValue(PlistValue::Dictionary{
        {kNameKey, PlistValue(step->actionName())},
        {kParametersKey, PlistValue(step->parameterList())},
    }));
  }
  return {{kStepsKey, PlistValue(std::move(steps))},
          {"currentActionIndex", PlistValue(paramCurrentActionIndex)}};
}

void CompositeRenameAction::setFlatParameterList(const ParameterList* flat) {
  notify("currentActionIndex");
  actionList.clear();
  ActionList& catalogue = ActionList::sharedActionList();
  try {
    actionList.push_back(catalogue.newActionForName("Produce numbered list"));
  } catch (const InternalInconsistency& e) {
    // Without the placeholder's class the list simply starts empty.
    platform::DLog("%@", e.what());
  }
  // Remembers whether element 0 is the placeholder, so that it alone is removed once the real
  // steps stand behind it. With a null or empty flat list it stays as the single step.
  const bool placeholder = !actionList.empty();
  if (flat == nullptr || flat->empty()) {
    notify("actionList");
    return;
  }
  auto steps = flat->find(kStepsKey);
  if (steps != flat->end() && steps->second.arrayValue() != nullptr) {
    for (const PlistValue& step : *steps->second.arrayValue()) {
      std::unique_ptr<BaseAction> action = catalogue.newActionForName(step[kNameKey].stringValue());
      if (const PlistValue::Dictionary* parameters = step[kParametersKey].dictionaryValue()) {
        action->setParameterList(*parameters);
      }
      actionList.push_back(std::move(action));
    }
  }
  if (placeholder) actionList.erase(actionList.begin());
  auto index = flat->find("currentActionIndex");
  // Stored without a range check, since prepareParameters clamps on reading: index 9 with two
  // steps reads as 1.
  dic["currentActionIndex"] = index != flat->end() ? index->second : PlistValue(0);
  notify("actionList");
  notify("currentActionIndex");
}

void CompositeRenameAction::saveToPreferences() {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setObject(kStoredKey, PlistValue(getFlatParameterList()));
  defaults.synchronize();
}

void CompositeRenameAction::loadFromPreferences() {
  // This local value must outlive the call below, which receives a pointer into it.
  const PlistValue stored = platform::UserDefaults::standard().objectForKey(kStoredKey);
  setFlatParameterList(stored.dictionaryValue());
}

std::string CompositeRenameAction::userDescription2() {
  // getCurrentAction throws on an empty list, so that case is tested first and gives an empty
  // summary.
  BaseAction* current = actionList.empty() ? nullptr : getCurrentAction();
  return current != nullptr ? current->userDescription2() : std::string();
}

}  // namespace velmora
