#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlistValue.h"

namespace velmora {

class BaseAction;

// The action catalogue: which actions the menus offer, in which order, under which texts and
// categories, read from four property lists in the resources; creating a ready action by its
// name; and the parameters the user last used with each action name ("actions" in the user
// defaults). One process-wide instance.
class ActionList final {
 public:
  static ActionList& sharedActionList();
  // Drops the shared instance so the next use reads the resources again (tests).
  static void resetSharedActionListForTesting();

  // Reads the four lists from the folder; a list that cannot be read is empty (and logged).
  explicit ActionList(const std::string& resourcesFolder);
  // The lists given directly (tests of the category mapping).
  ActionList(std::vector<std::string> names, std::vector<std::string> menuItems,
             std::vector<std::string> categories);

  // A new action of that name: defaults, then the parameters saved under "actions", then the
  // subscriber's subscription. Runs on the main thread (other threads wait for it). Throws
  // InternalInconsistency with the catalogue's message for an unknown name, a missing
  // parameter view, or a class that gives another name.
  std::unique_ptr<BaseAction> newActionForName(const std::string& name);

  // Called with every action the catalogue creates (the controller subscribes to its
  // parameters). Main thread.
  void setSubscriber(std::function<void(BaseAction&)> subscriber);

  void saveActionParametersToPreferences(const BaseAction& action);
  void loadActionParametersFromPreferences(BaseAction& action);

  std::string popUpMenuItemStringForName(std::string_view name) const;  // "Error" if unknown
  int popUpMenuIndexForName(std::string_view name) const;               // -1 if unknown
  std::string nameForPopUpIndex(int index) const;                       // "" if out of range
  const std::vector<std::string>& nameArray() const { return nameArray_; }
  const std::vector<std::string>& popUpMenuItems() const { return popUpMenuItemsArray; }
  const std::vector<std::string>& categoryPopUpMenuItems() const { return categoryPopUpMenuItems_; }
  int count() const { return static_cast<int>(nameArray_.size()); }

  int translateActionIndexToCategoryIndex(int actionIndex) const;    // -1 if out of range
  int getFirstActionIndexForCategoryIndex(int categoryIndex) const;  // -1 for none
  std::vector<std::string> getItemNamesForCategory(int categoryIndex) const;
  const std::vector<std::vector<int>>& categoryToActionMapping() const {
    return categoryToActionMapping_;
  }
  const std::vector<int>& actionToCategoryMapping() const { return actionToCategoryMapping_; }

  // The parameter-view description of an action (Resources/ParameterViews/<file>), or none.
  std::optional<platform::PlistValue> parameterViewForName(std::string_view name) const;

 private:
  void prepareMappings();
  std::unique_ptr<BaseAction> createOnMainThread(const std::string& name);

  const std::string resourcesFolder_;
  platform::PlistValue::Dictionary nameToNibMapping;
  std::vector<std::string> nameArray_;
  std::vector<std::string> popUpMenuItemsArray;
  std::vector<std::string> categoryPopUpMenuItems_;
  std::vector<std::vector<int>> categoryToActionMapping_;
  std::vector<std::vector<std::string>> categoryToActionNamesMapping;
  std::vector<int> actionToCategoryMapping_;

  std::mutex creationLock_;                      // serialises creation requests from other threads
  std::function<void(BaseAction&)> subscriber_;  // main thread
};

// The two questions of the category menu, forwarded to the catalogue.
class CategoryManager final {
 public:
  static CategoryManager& sharedCategoryManager();
  int categoryForAction(int actionIndex) const;
  int defaultActionForCategory(int categoryIndex) const;
};

}  // namespace velmora
