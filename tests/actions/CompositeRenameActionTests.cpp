/*
 * Exercises the list of rename steps and the index that marks one of them as current. Steps go in
 * as a flat dictionary and come out the same way, either directly or by way of the user defaults.
 * Replacing a step, nudging it and choosing its name part all act on the current step, so most
 * tests set a list and an index first and then look at the order of names. The fixture clears
 * stored settings and shared objects, because the defaults and the catalogue would otherwise carry
 * over from one test to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actions/ActionList.h"
#include "actions/BaseAction.h"
#include "actions/CompositeRenameAction.h"
#include "engine/EngineErrors.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

namespace velmora {
namespace {

using platform::PlistValue;

// One step in its stored form. Parameters left out keep the action's defaults, so step("Fold
// String") is an active step with fragmentSelection 1.
PlistValue::Dictionary step(const std::string& name, PlistValue::Dictionary parameters = {}) {
  return {{"action name", PlistValue(name)},
          {"action parameter list", PlistValue(std::move(parameters))}};
}

// The stored form of a whole list. The index is written as given, without a range check, which
// lets a test store one that lies outside the list.
PlistValue::Dictionary flatList(std::vector<PlistValue::Dictionary> steps, int current) {
  PlistValue::Array array;
  for (auto& s : steps) array.push_back(PlistValue(std::move(s)));
  return {{"composite actions array", PlistValue(std::move(array))},
          {"currentActionIndex", PlistValue(current)}};
}

// Each test starts with empty user defaults, a fresh catalogue and a main-thread run loop on
// the test thread (the catalogue creates actions on the main thread).
class CompositeTest : public ::testing::Test {
 protected:
  // The folder is removed as well as the objects in memory: either one left behind could bring
  // back settings saved by an earlier test.
  CompositeTest() {
    std::filesystem::remove_all(platform::userConfigFolder());
    platform::UserDefaults::resetStandardForTesting();
    ActionList::resetSharedActionListForTesting();
  }

  // Names in list order, so one comparison covers which steps there are, how many and where each
  // stands.
  std::vector<std::string> stepNames() {
    std::vector<std::string> names;
    for (const auto& action : composite->getActionDictionaryList()) {
      names.push_back(action->actionName());
    }
    return names;
  }

  // A list of the three named steps.
  void useSteps(const std::vector<std::string>& names, int current = 0) {
    std::vector<PlistValue::Dictionary> steps;
    for (const std::string& name : names) steps.push_back(step(name));
    const ParameterList flat = flatList(steps, current);
    composite->setFlatParameterList(&flat);
  }

  // Declared before composite, so the loop exists when composite is created and is destroyed after
  // it.
  platform::RunLoop loop;
  std::unique_ptr<CompositeRenameAction> composite = BaseAction::make<CompositeRenameAction>();
};

TEST_F(CompositeTest, FirstLaunchGivesOneProduceNumberedListStep) {
  composite->loadFromPreferences();  // nothing stored yet
  EXPECT_EQ(std::vector<std::string>{"Produce numbered list"}, stepNames());
  EXPECT_EQ(1, composite->count());
  EXPECT_EQ(0, composite->getCurrentActionIndexAsInt());
  EXPECT_EQ("Produce numbered list", composite->getCurrentAction()->actionName());
  // An empty flat list is a first launch too.
  const ParameterList empty;
  composite->setFlatParameterList(&empty);
  EXPECT_EQ(std::vector<std::string>{"Produce numbered list"}, stepNames());
}

TEST_F(CompositeTest, FlatListRoundTripKeepsNamesParametersAndCurrentStep) {
  // The current index and both switches are set to values other than their defaults, so one lost
  // on the way cannot be hidden by a default that happens to match.
  const ParameterList original =
      flatList({step("Replace characters", {{"replaceCharacters0", PlistValue("ab")},
                                            {"with0", PlistValue("_")},
                                            {"fragmentSelection", PlistValue(0)}}),
                step("Remove vowels", {{"active", PlistValue(0)}})},
               1);
  composite->setFlatParameterList(&original);
  EXPECT_EQ((std::vector<std::string>{"Replace characters", "Remove vowels"}), stepNames());
  EXPECT_EQ(1, composite->getCurrentActionIndexAsInt());
  EXPECT_EQ("ab", composite->actionAtIndex(0)->getParamUtf8("replaceCharacters0"));
  // The fallback is -1, not 0, so that a missing parameter does not pass for a switched-off one.
  EXPECT_EQ(0, composite->actionAtIndex(1)->getParamInt("active", -1));

  const ParameterList flat = composite->getFlatParameterList();
  auto copy = BaseAction::make<CompositeRenameAction>();
  copy->setFlatParameterList(&flat);
  EXPECT_EQ(PlistValue(flat), PlistValue(copy->getFlatParameterList()));
  ASSERT_EQ(2, copy->count());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(composite->actionAtIndex(i)->actionName(), copy->actionAtIndex(i)->actionName());
    EXPECT_EQ(PlistValue(composite->actionAtIndex(i)->parameterList()),
              PlistValue(copy->actionAtIndex(i)->parameterList()));
  }
  EXPECT_EQ(1, copy->getCurrentActionIndexAsInt());

  // The same through the user defaults, read back from the file.
  composite->saveToPreferences();
  // Drops the copy in memory. Without this the next load could be answered from it and would not
  // show that the file was written.
  platform::UserDefaults::resetStandardForTesting();
  auto loaded = BaseAction::make<CompositeRenameAction>();
  loaded->loadFromPreferences();
  EXPECT_EQ(PlistValue(flat), PlistValue(loaded->getFlatParameterList()));
}

// The step's switches, active and fragmentSelection, belong to the place in the list and pass to
// the new action. Other parameters belong to the action, and the composite remembers them for when
// that action is chosen again.
TEST_F(CompositeTest, ReplacingTheCurrentStepKeepsItsSwitchesAndBringsBackOldParameters) {
  useSteps({"Fold String", "Replace characters", "Remove trailing spaces"}, 1);
  BaseAction* replace = composite->getCurrentAction();
  replace->setValue(PlistValue("xy"), "replaceCharacters0");
  replace->setValue(PlistValue(0), "active");
  replace->setValue(PlistValue(2), "fragmentSelection");

  ActionList& catalogue = ActionList::sharedActionList();
  // Menu positions are looked up by name, so the test does not depend on the order of the
  // catalogue.
  const int vowels = catalogue.popUpMenuIndexForName("Remove vowels");
  const int characters = catalogue.popUpMenuIndexForName("Replace characters");
  ASSERT_GE(vowels, 0);
  ASSERT_GE(characters, 0);

  composite->setTransientActionIndex(vowels);
  EXPECT_EQ((std::vector<std::string>{"Fold String", "Remove vowels", "Remove trailing spaces"}),
            stepNames());
  EXPECT_EQ(1, composite->getCurrentActionIndexAsInt());
  EXPECT_EQ(vowels, composite->transientActionIndex());
  EXPECT_EQ(0, composite->getCurrentAction()->getParamInt("active", -1));
  EXPECT_EQ(PlistValue(2), composite->fragmentSelection());

  // Choosing the first action again brings back what it had.
  composite->setTransientActionIndex(characters);
  // Fetched anew, because the current step is now a different action from the one edited above.
  BaseAction* again = composite->getCurrentAction();
  EXPECT_EQ("Replace characters", again->actionName());
  EXPECT_EQ("xy", again->getParamUtf8("replaceCharacters0"));
  EXPECT_EQ(0, again->getParamInt("active", -1));
  EXPECT_EQ(2, again->getParamInt("fragmentSelection", -1));
  EXPECT_EQ(characters, composite->transientActionIndex());
  const int category = catalogue.translateActionIndexToCategoryIndex(characters);
  // The position inside a category is the overall index minus the index of the category's first
  // action: with a first index of 10, action 13 would be item 3.
  EXPECT_EQ(characters - catalogue.getFirstActionIndexForCategoryIndex(category),
            composite->categoryItem());
}

TEST_F(CompositeTest, CurrentIndexIsClampedAndTellsItsDependents) {
  useSteps({"Fold String", "Remove vowels", "Remove trailing spaces"});
  std::vector<std::string> told;
  // Registered after the steps are in place, so the list holds only what changing the index
  // reports.
  composite->registerObserverForAllValues(
      [&](BaseAction&, const std::string& key) { told.push_back(key); });

  composite->setCurrentActionIndex(PlistValue(7));
  EXPECT_EQ(2, composite->getCurrentActionIndexAsInt());
  EXPECT_EQ("Remove trailing spaces", composite->getCurrentAction()->actionName());
  // The order matters as well: the index itself comes first, then the values derived from it,
  // which an observer has to read again.
  EXPECT_EQ((std::vector<std::string>{"currentActionIndex", "transientActionIndex", "categoryItem",
                                      "fragmentSelection"}),
            told);

  composite->setCurrentActionIndex(PlistValue(-1));
  EXPECT_EQ(0, composite->getCurrentActionIndexAsInt());
  EXPECT_EQ("Fold String", composite->getCurrentAction()->actionName());

  // A null value is an error and is not treated as an index to clamp.
  EXPECT_THROW(composite->setCurrentActionIndex(PlistValue()), InternalInconsistency);

  // A stored index outside the list is clamped on use.
  const ParameterList flat = flatList({step("Fold String"), step("Remove vowels")}, 9);
  composite->setFlatParameterList(&flat);
  EXPECT_EQ(1, composite->getCurrentActionIndexAsInt());
}

// Step 0 must keep its default of 1; only the current step takes the new value.
TEST_F(CompositeTest, FragmentSelectionEditsTheCurrentStep) {
  useSteps({"Fold String", "Remove vowels"}, 1);
  composite->setFragmentSelection(PlistValue(3));
  EXPECT_EQ(3, composite->actionAtIndex(1)->getParamInt("fragmentSelection", -1));
  EXPECT_EQ(1, composite->actionAtIndex(0)->getParamInt("fragmentSelection", -1));
  EXPECT_EQ(PlistValue(3), composite->fragmentSelection());
}

// The index follows the step that moves, so repeated nudges carry the same step along. Remove
// vowels starts at 1, goes down to 2 and then up twice to 0. At either end the call leaves both
// order and index alone.
TEST_F(CompositeTest, NudgingMovesTheCurrentStepExceptAtTheEnds) {
  useSteps({"Fold String", "Remove vowels", "Remove trailing spaces"});
  const std::vector<std::string> order = stepNames();

  composite->nudgeUp();  // the first step cannot go up
  EXPECT_EQ(order, stepNames());
  EXPECT_EQ(0, composite->getCurrentActionIndexAsInt());

  composite->setCurrentActionIndex(PlistValue(2));
  composite->nudgeDown();  // nor the last one down
  EXPECT_EQ(order, stepNames());
  EXPECT_EQ(2, composite->getCurrentActionIndexAsInt());

  composite->setCurrentActionIndex(PlistValue(1));
  composite->nudgeDown();
  EXPECT_EQ((std::vector<std::string>{"Fold String", "Remove trailing spaces", "Remove vowels"}),
            stepNames());
  EXPECT_EQ(2, composite->getCurrentActionIndexAsInt());
  composite->nudgeUp();
  composite->nudgeUp();
  EXPECT_EQ((std::vector<std::string>{"Remove vowels", "Fold String", "Remove trailing spaces"}),
            stepNames());
  EXPECT_EQ(0, composite->getCurrentActionIndexAsInt());
}

// True for a list of exactly one step whose active value is not 0. Two active steps are as much a
// no as a single inactive one.
TEST_F(CompositeTest, CanCloseOnlyWithOneActiveStep) {
  struct Case {
    std::vector<PlistValue::Dictionary> steps;
    bool expected;
  };
  const Case cases[] = {
      {{step("Fold String")}, true},
      {{step("Fold String", {{"active", PlistValue(0)}})}, false},
      {{step("Fold String", {{"active", PlistValue(2)}})}, true},  // not 0
      {{step("Fold String"), step("Remove vowels")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps.size());
    const ParameterList flat = flatList(c.steps, 0);
    composite->setFlatParameterList(&flat);
    EXPECT_EQ(c.expected, composite->canClose());
  }
}

TEST_F(CompositeTest, UnknownStepNameIsTheCataloguesErrorAndKeepsTheStepsBuiltSoFar) {
  const ParameterList flat =
      flatList({step("Remove vowels"), step("No such action"), step("Fold String")}, 0);
  // Written out instead of using EXPECT_THROW, because the message is checked too.
  try {
    composite->setFlatParameterList(&flat);
    FAIL() << "an unknown action name must fail";
  } catch (const InternalInconsistency& e) {
    // A find result of 0 means the message begins with this text. The mapping printed after it is
    // left out of the comparison.
    EXPECT_EQ(0u, std::string(e.what()).find(
                      "!!!!Couldn't load new action 'No such action' from nib with "
                      "nameToNibMapping: "));
  }
  // What remains is the default step and the one listed before the unknown name; Fold String,
  // which comes after it, was not built. A load that succeeds shows no default step in front of
  // the stored ones.
  EXPECT_EQ((std::vector<std::string>{"Produce numbered list", "Remove vowels"}), stepNames());
}

TEST_F(CompositeTest, EntriesWithoutStepsLeaveAnEmptyListThatIsReportedOnUse) {
  // Not a first launch: the dictionary has an entry, only no steps array, so the default step is
  // not put in as it is for an empty dictionary.
  const ParameterList flat{{"currentActionIndex", PlistValue(0)}};
  composite->setFlatParameterList(&flat);
  EXPECT_TRUE(composite->getActionDictionaryList().empty());
  try {
    // Reading the empty list directly is allowed, as above; asking for its count is what throws.
    composite->count();
    FAIL() << "an empty list must be reported";
  } catch (const InternalInconsistency& e) {
    EXPECT_STREQ("Action list is empty!", e.what());
  }
}

}  // namespace
}  // namespace velmora
