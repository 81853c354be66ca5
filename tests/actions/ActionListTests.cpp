/*
 * Checks how the action catalogue groups names into categories, creates actions by name and brings
 * saved parameters back. The mapping test builds a small list from literals, while the others work
 * on the shared list, so their fixture first clears the state that outlives a test: the config
 * folder, the standard defaults and the list itself. Creation reports to a subscriber, which the
 * tests use to count new actions and to learn which thread made them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "actions/ActionFactory.h"
#include "actions/ActionList.h"
#include "actions/BaseAction.h"
#include "engine/EngineErrors.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

namespace velmora {
namespace {

using platform::PlistValue;

class CatalogueTest : public ::testing::Test {
 protected:
  CatalogueTest() {
    // The folder goes first, so that neither the fresh defaults nor the fresh list can pick up
    // parameters an earlier test saved.
    std::filesystem::remove_all(platform::userConfigFolder());
    platform::UserDefaults::resetStandardForTesting();
    ActionList::resetSharedActionListForTesting();
  }
  // Constructed on the test's own thread before the constructor body runs; the threading test
  // pumps it so that work handed over by another thread gets done.
  platform::RunLoop loop;
};

// Empty names at 2 and 4 are separators. They keep their index, so the second category is {3}, and
// in the reverse mapping each counts towards the category it closes: action 2 is in category 0,
// action 4 in category 1.
TEST(CategoryMapping, SeparatorsCloseCategories) {
  const ActionList list({"A", "B", "", "C", "", "D", "E"}, {"a", "b", "", "c", "", "d", "e"},
                        {"one", "two", "three"});
  EXPECT_EQ((std::vector<std::vector<int>>{{0, 1}, {3}, {5, 6}}), list.categoryToActionMapping());
  EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 1, 2, 2}), list.actionToCategoryMapping());
  // The item names come from the second list, the menu texts, not from the action names "D" and
  // "E".
  EXPECT_EQ((std::vector<std::string>{"d", "e"}), list.getItemNamesForCategory(2));
  // Item 1 of category 2 is action 6, and action 6 is item 1 of its category.
  EXPECT_EQ(6, list.getFirstActionIndexForCategoryIndex(2) + 1);
  EXPECT_EQ(
      1, 6 - list.getFirstActionIndexForCategoryIndex(list.translateActionIndexToCategoryIndex(6)));
  // An unknown name yields a placeholder text and index -1 here, unlike newActionForName, which
  // throws.
  EXPECT_EQ("Error", list.popUpMenuItemStringForName("Z"));
  EXPECT_EQ(-1, list.popUpMenuIndexForName("Z"));
  EXPECT_EQ("c", list.popUpMenuItemStringForName("C"));
}

TEST_F(CatalogueTest, UnknownNamesAreTheCataloguesErrorNotACrash) {
  try {
    ActionList::sharedActionList().newActionForName("No such action");
    FAIL();
  } catch (const InternalInconsistency& e) {
    // Position 0 means the message starts with this text; the mapping printed after it is left
    // unchecked.
    EXPECT_EQ(0u, std::string(e.what()).find(
                      "!!!!Couldn't load new action 'No such action' from nib with "
                      "nameToNibMapping: "));
  }
}

TEST_F(CatalogueTest, SavedParametersComeBackWithTheNextActionOfThatName) {
  ActionList& list = ActionList::sharedActionList();
  auto first = list.newActionForName("VLMR global settings");
  first->setValue(PlistValue(0), "interactiveMode");
  list.saveActionParametersToPreferences(*first);

  // Dropping the defaults held in memory forces the next read to come from the file, so the test
  // also proves that saving wrote it.
  platform::UserDefaults::resetStandardForTesting();  // read back from the file
  int subscribed = 0;
  // Set after the first action was made, so the count of 1 belongs to the second alone.
  list.setSubscriber([&](BaseAction&) { ++subscribed; });
  auto second = list.newActionForName("VLMR global settings");
  EXPECT_EQ(0, second->getParamInt("interactiveMode", -1));
  EXPECT_EQ(1, second->getParamInt("processFiles", -1));  // the rest keep their defaults
  EXPECT_EQ(1, subscribed);
}

TEST_F(CatalogueTest, OtherThreadsWaitForTheMainThreadToCreate) {
  std::unique_ptr<BaseAction> made;
  std::thread::id madeOn;
  ActionList::sharedActionList().setSubscriber(
      [&](BaseAction&) { madeOn = std::this_thread::get_id(); });
  std::atomic<bool> done{false};
  std::thread worker([&] {
    made = ActionList::sharedActionList().newActionForName("VLMR global settings");
    done = true;
  });
  // Must come before the join: the worker is waiting for this thread to create the action, and
  // joining first would block the thread it waits for.
  loop.runUntil([&] { return done.load(); }, std::chrono::seconds(30));
  worker.join();
  // The join makes it safe to read what the worker stored in made.
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(std::this_thread::get_id(), madeOn);
}

// Every action the menus offer can be created, names itself as asked, has a summary, and its
// parameter view edits only keys it has.
TEST_F(CatalogueTest, EveryListedActionIsComplete) {
  ActionList& list = ActionList::sharedActionList();
  ASSERT_GT(list.count(), 0);
  // Both arrays run in parallel, separators included, so one index serves for both.
  EXPECT_EQ(list.nameArray().size(), list.popUpMenuItems().size());
  // A separator stands between categories, hence neither end of the list may be one.
  EXPECT_FALSE(list.nameArray().front().empty());
  EXPECT_FALSE(list.nameArray().back().empty());
  for (int c = 0; c < static_cast<int>(list.categoryToActionMapping().size()); ++c) {
    EXPECT_GE(list.getFirstActionIndexForCategoryIndex(c), 0) << "empty category " << c;
  }
  EXPECT_EQ(list.categoryToActionMapping().size(), list.categoryPopUpMenuItems().size());
  for (const std::string& name : list.nameArray()) {
    if (name.empty()) continue;
    SCOPED_TRACE(name);
    std::unique_ptr<BaseAction> action = list.newActionForName(name);
    ASSERT_NE(nullptr, action);
    EXPECT_EQ(name, action->actionName());
    EXPECT_FALSE(action->userDescription2().empty());
    const std::optional<PlistValue> view = list.parameterViewForName(name);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(PlistValue(name), (*view)["action"]);
    const ParameterList defaults = action->defaultParameters();
    // A view without a controls array passes here; the loop only judges controls that exist.
    if (const PlistValue::Array* controls = (*view)["controls"].arrayValue()) {
      for (const PlistValue& control : *controls) {
        const std::string key = control["key"].stringValue();
        EXPECT_EQ(1u, defaults.count(key)) << "view names unknown key " << key;
        const std::string kind = control["kind"].stringValue();
        EXPECT_TRUE(std::set<std::string>({"text", "character", "integer", "checkbox", "popup"})
                        .count(kind))
            << kind;
      }
    }
  }
}

}  // namespace
}  // namespace velmora
