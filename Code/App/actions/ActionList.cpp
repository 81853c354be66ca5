/*
 * Loads the menu lists, derives the mapping between actions and categories from them, and creates
 * actions ready for use. The name list and the menu text list run in parallel by index, and an
 * empty name closes a category. Creation runs on the main thread: a factory object gets its saved
 * parameters, is shown to the subscriber, and has its name checked before it is returned. Saved
 * parameters live in one dictionary in the user defaults, keyed by action name. The shared
 * instance is built on first use under a mutex, and CategoryManager answers its questions through
 * it.
 */
#include "actions/ActionList.h"

#include "actions/ActionFactory.h"
#include "actions/BaseAction.h"
#include "engine/EngineErrors.h"
#include "platform/DebugLog.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

namespace velmora {

using platform::DLog;
using platform::PlistValue;

namespace {

constexpr const char* kActionsKey = "actions";

// Holds the shared instance; callers hold gSharedMutex while they touch it.
std::unique_ptr<ActionList>& sharedStorage() {
  static std::unique_ptr<ActionList> shared;
  return shared;
}
// Guards the creation and reset of the shared pointer, not the catalogue it points to.
std::mutex gSharedMutex;

// A failed read gives a none value, which the callers treat as an empty list or mapping, so
// construction carries on.
PlistValue readResource(const std::string& folder, const std::string& name) {
  std::string error;
  std::optional<PlistValue> value = platform::readPlistFile(folder + "/" + name + ".plist", &error);
  if (!value) {
    DLog("could not read the catalogue list %@: %@", name, error);
    return PlistValue();
  }
  return *value;
}

// Keeps one string per entry, including empty ones, because positions link the lists and empty
// names separate categories. A value that is not an array gives an empty list.
std::vector<std::string> stringsOf(const PlistValue& value) {
  std::vector<std::string> strings;
  if (const PlistValue::Array* array = value.arrayValue()) {
    for (const PlistValue& entry : *array) strings.push_back(entry.stringValue());
  }
  return strings;
}

}  // namespace

ActionList& ActionList::sharedActionList() {
  std::lock_guard lock(gSharedMutex);
  auto& shared = sharedStorage();
  if (!shared) shared = std::make_unique<ActionList>(platform::resourcesFolder());
  return *shared;
}

// Destroys the instance, so references obtained earlier from sharedActionList must not be used
// afterwards.
void ActionList::resetSharedActionListForTesting() {
  std::lock_guard lock(gSharedMutex);
  sharedStorage().reset();
}

ActionList::ActionList(const std::string& resourcesFolder) : resourcesFolder_(resourcesFolder) {
  const PlistValue mapping = readResource(resourcesFolder, "actionNameToNibFileMapping");
  if (const PlistValue::Dictionary* entries = mapping.dictionaryValue())
    nameToNibMapping = *entries;
  nameArray_ = stringsOf(readResource(resourcesFolder, "popUpIndexToNameMapping"));
  popUpMenuItemsArray = stringsOf(readResource(resourcesFolder, "actionPopUpMenuItems"));
  categoryPopUpMenuItems_ = stringsOf(readResource(resourcesFolder, "categoryPopUpMenuItems"));
  // Must come after the names and menu texts are loaded, since it looks up the text of each named
  // action.
  prepareMappings();
}

// Leaves the parameter view mapping empty, so newActionForName on such a catalogue relies on the
// factory table alone.
ActionList::ActionList(std::vector<std::string> names, std::vector<std::string> menuItems,
                       std::vector<std::string> categories)
    : nameArray_(std::move(names)),
      popUpMenuItemsArray(std::move(menuItems)),
      categoryPopUpMenuItems_(std::move(categories)) {
  prepareMappings();
}

// Splits the flat name list into categories at the empty names. For the names A, B, "", C the
// category lists become {0, 1} and {3}, and the action-to-category list becomes {0, 0, 0, 1}: the
// separator still counts towards the category it closes.
void ActionList::prepareMappings() {
  std::vector<int> actions;
  std::vector<std::string> texts;
  int category = 0;
  for (std::size_t i = 0; i < nameArray_.size(); ++i) {
    actionToCategoryMapping_.push_back(category);
    const std::string& name = nameArray_[i];
    if (!name.empty()) {
      actions.push_back(static_cast<int>(i));
      texts.push_back(popUpMenuItemStringForName(name));
    } else {
      categoryToActionMapping_.push_back(std::move(actions));
      categoryToActionNamesMapping.push_back(std::move(texts));
      // A moved-from vector has no specified contents, so it is cleared before the next category
      // fills it.
      actions.clear();
      texts.clear();
      ++category;
    }
    // No separator follows the last category, so the end of the list has to close it. An empty
    // name list never gets here and yields no categories.
    if (i + 1 == nameArray_.size()) {
      categoryToActionMapping_.push_back(std::move(actions));
      categoryToActionNamesMapping.push_back(std::move(texts));
    }
  }
}

// The bounds check also covers a menu text list that is shorter than the name list.
std::string ActionList::popUpMenuItemStringForName(std::string_view name) const {
  const int index = popUpMenuIndexForName(name);
  if (index < 0 || index >= static_cast<int>(popUpMenuItemsArray.size())) return "Error";
  return popUpMenuItemsArray[static_cast<std::size_t>(index)];
}

int ActionList::popUpMenuIndexForName(std::string_view name) const {
  for (std::size_t i = 0; i < nameArray_.size(); ++i) {
    if (nameArray_[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::string ActionList::nameForPopUpIndex(int index) const {
  if (index < 0 || index >= count()) return {};
  return nameArray_[static_cast<std::size_t>(index)];
}

int ActionList::translateActionIndexToCategoryIndex(int actionIndex) const {
  if (actionIndex < 0 || actionIndex >= static_cast<int>(actionToCategoryMapping_.size())) {
    return -1;
  }
  return actionToCategoryMapping_[static_cast<std::size_t>(actionIndex)];
}

// The result is an index into the whole name list, not a position within the category. A category
// without actions, as between two adjacent separators, gives -1.
int ActionList::getFirstActionIndexForCategoryIndex(int categoryIndex) const {
  if (categoryIndex < 0 || categoryIndex >= static_cast<int>(categoryToActionMapping_.size())) {
    return -1;
  }
  const std::vector<int>& actions =
      categoryToActionMapping_[static_cast<std::size_t>(categoryIndex)];
  return actions.empty() ? -1 : actions.front();
}

std::vector<std::string> ActionList::getItemNamesForCategory(int categoryIndex) const {
  if (categoryIndex < 0 || categoryIndex >= static_cast<int>(categoryToActionNamesMapping.size())) {
    return {};
  }
  return categoryToActionNamesMapping[static_cast<std::size_t>(categoryIndex)];
}

// Gives none when the name has no mapping, the mapping is not a string, or the file cannot be
// read. The file is read again on each call.
std::optional<PlistValue> ActionList::parameterViewForName(std::string_view name) const {
  auto it = nameToNibMapping.find(name);
  if (it == nameToNibMapping.end() || !it->second.isString()) return std::nullopt;
  return platform::readPlistFile(resourcesFolder_ + "/ParameterViews/" + it->second.stringValue());
}

void ActionList::setSubscriber(std::function<void(BaseAction&)> subscriber) {
  subscriber_ = std::move(subscriber);
}

std::unique_ptr<BaseAction> ActionList::newActionForName(const std::string& name) {
  // Creation always happens on the main thread. A request from the main thread runs at once
  // (and so can never wait for a worker that waits for the main thread); requests from other
  // threads queue up behind the lock.
  if (platform::MainThread::isMainThread()) return createOnMainThread(name);
  std::lock_guard lock(creationLock_);
  std::unique_ptr<BaseAction> action;
  std::string failure;
  // The lambda captures locals by reference, which works because this call returns only after the
  // main thread has run it.
  platform::MainThread::postAndWait([&] {
    try {
      action = createOnMainThread(name);
    } catch (const InternalInconsistency& e) {
      // Carries the message back as text so that the error is thrown again on the thread that
      // asked.
      failure = e.what();
    }
  });
  if (!failure.empty()) throw InternalInconsistency(failure);
  return action;
}

std::unique_ptr<BaseAction> ActionList::createOnMainThread(const std::string& name) {
  auto it = nameToNibMapping.find(name);
  std::unique_ptr<BaseAction> action;
  if (it == nameToNibMapping.end()) {
    // Actions no menu offers (the global settings, say) have no parameter view.
    const auto& factory = actionFactoryTable();
    if (factory.find(name) == factory.end()) {
      throw InternalInconsistency(platform::formatString(
          "!!!!Couldn't load new action '%@' from nib with nameToNibMapping: %@", name,
          PlistValue(nameToNibMapping)));
    }
    action = createActionNamed(name);
  } else {
    // The view is read only to prove that it exists; its contents are dropped. If either the view
    // or the factory entry is missing, action stays null and the error below is thrown.
    if (parameterViewForName(name)) action = createActionNamed(name);
    if (!action) {
      throw InternalInconsistency(
          platform::formatString("Couldn't load nib file: %@", it->second.stringValue()));
    }
  }
  // Saved values go in before the subscriber sees the action, so loading them does not reach
  // observers that the subscriber registers.
  loadActionParametersFromPreferences(*action);
  if (subscriber_) subscriber_(*action);
  if (action->actionName() != name) {
    throw InternalInconsistency(platform::formatString(
        "action in nib file different from promised action name. Found %@. Were promised: %@",
        action->actionName(), name));
  }
  return action;
}

// Reads the whole dictionary, replaces this action's entry and writes it all back, which keeps the
// entries of other actions. A stored value that is not a dictionary is replaced by a new one.
void ActionList::saveActionParametersToPreferences(const BaseAction& action) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  PlistValue::Dictionary actions;
  const PlistValue stored = defaults.objectForKey(kActionsKey);
  if (const PlistValue::Dictionary* entries = stored.dictionaryValue()) actions = *entries;
  actions[action.actionName()] = PlistValue(action.parameterList());
  defaults.setObject(kActionsKey, PlistValue(std::move(actions)));
  defaults.synchronize();
}

// Without a saved dictionary under the action's name, the action keeps its current values.
void ActionList::loadActionParametersFromPreferences(BaseAction& action) {
  const PlistValue stored = platform::UserDefaults::standard().objectForKey(kActionsKey);
  const PlistValue& entry = stored[action.actionName()];
  if (const PlistValue::Dictionary* list = entry.dictionaryValue()) action.setParameterList(*list);
}

CategoryManager& CategoryManager::sharedCategoryManager() {
  static CategoryManager manager;
  // Called for its effect: it builds the catalogue now if none exists. The queries below fetch the
  // instance anew each time, so they follow a reset.
  ActionList::sharedActionList();
  return manager;
}

int CategoryManager::categoryForAction(int actionIndex) const {
  return ActionList::sharedActionList().translateActionIndexToCategoryIndex(actionIndex);
}

int CategoryManager::defaultActionForCategory(int categoryIndex) const {
  return ActionList::sharedActionList().getFirstActionIndexForCategoryIndex(categoryIndex);
}

}  // namespace velmora
