/*
 * Checks a settings action's starting values, loading and change notifications, and the predicate
 * text that FilterManager derives from its file, folder and subfolder switches. Tests and table
 * rows that need settings make a new object, so changes do not carry over between them. The
 * user-defaults test works on the process-wide store instead and has to clear its saved state
 * first.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/FilterManager.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {
namespace {

using platform::PlistValue;

TEST(GlobalSettings, AFreshUserGetsTheDefaults) {
  auto settings = BaseAction::make<VLMRGlobalPreferencesPseudoAction>();
  EXPECT_EQ(0, settings->getRenameMode());
  EXPECT_TRUE(settings->shouldInteract());
  EXPECT_TRUE(settings->shouldContinueAfterRename());
  EXPECT_EQ(0, settings->shouldProcessSubfolders());
  // The fallback is -1, so reading 9 proves that the parameter is really set.
  EXPECT_EQ(9, settings->getParamInt("conflictResolutionScheme", -1));
  EXPECT_EQ(platform::homeFolder(), settings->lastAddDirectory());
  // The key is absent from the list, yet its getter below still answers false.
  EXPECT_EQ(0u, settings->parameterList().count("conflictResolutionDontChangeFirst"));
  EXPECT_FALSE(settings->conflictResolutionDontChangeFirst());
  EXPECT_EQ(30u, settings->parameterList().size());  // active and twenty-nine settings
}

TEST(GlobalSettings, LoadingSwitchesAutomaticSortingOn) {
  auto settings = BaseAction::make<VLMRGlobalPreferencesPseudoAction>();
  // Loading overrides the false given for automatic sorting but keeps the other value as passed.
  settings->setParameterList({{"automaticSorting", PlistValue(false)},
                              {"conflictResolutionDontChangeFirst", PlistValue(true)}});
  EXPECT_TRUE(settings->automaticSorting());
  EXPECT_TRUE(settings->conflictResolutionDontChangeFirst());
}

TEST(GlobalSettings, ThreeSettersTellNoObserver) {
  auto settings = BaseAction::make<VLMRGlobalPreferencesPseudoAction>();
  std::vector<std::string> changed;
  settings->registerObserverForAllValues(
      [&](BaseAction&, const std::string& key) { changed.push_back(key); });
  settings->setLastAddDirectory("/tmp");
  settings->setShouldContinueAfterRename(false);
  settings->setAutomaticSorting(false);
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ("/tmp", settings->lastAddDirectory());
  EXPECT_FALSE(settings->automaticSorting());
  // These two setters do notify. Counting single keys leaves room for other keys being reported as
  // well.
  settings->setShouldProcessFiles(0);
  settings->setLionMode();
  EXPECT_EQ(1, std::count(changed.begin(), changed.end(), "processFiles"));
  EXPECT_EQ(1, std::count(changed.begin(), changed.end(), "renameMode"));
}

TEST(GlobalSettings, RegisteredUserDefaults) {
  // The folder goes first, then the instance, so the next standard() call cannot load saved values
  // that would hide the registered ones.
  std::filesystem::remove_all(platform::userConfigFolder());
  platform::UserDefaults::resetStandardForTesting();
  VLMRGlobalPreferencesPseudoAction::registerUserDefaults();
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  EXPECT_EQ(0, defaults.integerForKey("store"));
  EXPECT_TRUE(defaults.boolForKey("loggerIsOn"));
  EXPECT_EQ(5, defaults.integerForKey("mp3TagLibraryTabIndex"));
  EXPECT_EQ(150, defaults.integerForKey("actionListSeparatorPosition"));
  EXPECT_TRUE(defaults.boolForKey("remind me of final"));
}

TEST(ItemFilter, FollowsTheThreeSwitches) {
  struct Case {
    int files, folders, subfolders;
    const char* predicate;
  };
  // With both kinds off the predicate is constantly false; with both on the kind test drops out.
  // Subfolders off adds "root == 1". In the last row files = 2 counts as off, so only folders at
  // the root remain.
  const Case cases[] = {
      {0, 0, 1, "NO == YES"},
      {1, 0, 1, "treatAsFolder == 0"},
      {0, 1, 1, "treatAsFolder == 1"},
      {1, 1, 1, "YES == YES"},
      {0, 1, 0, "treatAsFolder == 1 AND root == 1"},
      {1, 1, 0, "root == 1"},
      {2, 1, 0, "treatAsFolder == 1 AND root == 1"},  // a switch is on only when exactly 1
  };
  for (const Case& c : cases) {
    auto settings = BaseAction::make<VLMRGlobalPreferencesPseudoAction>();
    settings->setShouldProcessFiles(c.files);
    settings->setShouldProcessFolders(c.folders);
    settings->setShouldProcessSubfolders(c.subfolders);
    EXPECT_EQ(c.predicate, FilterManager::currentFilterPredicate(*settings).description());
  }
  auto settings = BaseAction::make<VLMRGlobalPreferencesPseudoAction>();
  // Files are off, which would normally narrow the filter to folders, but this variant ignores
  // that switch. Subfolders still count: their default 0 gives "root == 1", and 1 lifts the limit.
  settings->setShouldProcessFiles(0);
  EXPECT_EQ(
      "root == 1",
      FilterManager::currentFilterPredicateIncludingAllFilesAndFolders(*settings).description());
  settings->setShouldProcessSubfolders(1);
  EXPECT_EQ(
      "YES == YES",
      FilterManager::currentFilterPredicateIncludingAllFilesAndFolders(*settings).description());
}

}  // namespace
}  // namespace velmora
