/*
 * Checks the new names a preview computes from the added items and a list of renaming steps. The
 * tests write real files, add them as source items, set the steps with useSteps() and call
 * preview(), which starts the engine and waits for it. names() then reads the results from the
 * File records in the main context. Items, steps and settings stay in place between previews, so a
 * test can change one of them and preview again. The last test needs no engine and checks just the
 * progress texts.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "actions/CompositeRenameAction.h"
#include "engine/ComputeProvisionalNamesStage.h"
#include "engine/ScriptedController.h"
#include "engine/SourceItemManager.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "platform/TextEncoding.h"
#include "support/TestEnvironment.h"

namespace velmora {
namespace {

using platform::PlistValue;
using store::Entity;
using store::FetchRequest;
using velmora::testing::makeTemporaryFolder;
using velmora::testing::writeFile;

// One step of a multi-step list: an action name and the parameters that differ from its
// defaults.
struct Step {
  const char* action;
  ParameterList parameters;
};

class PreviewTest : public testing::EngineTest, public ::testing::WithParamInterface<int> {
 protected:
  PreviewTest() {
    // Chooses the store for the whole test: 1 stands for memory, 0 for the file.
    platform::UserDefaults::standard().setInteger("store", GetParam());
    root = makeTemporaryFolder("preview");
  }

  // Replaces the whole list of steps; nothing from an earlier call is kept.
  void useSteps(const std::vector<Step>& steps) {
    PlistValue::Array array;
    for (const Step& step : steps) {
      // The array keeps the order of the steps, and that order matters, since a step works on the
      // result of the one before it.
      array.push_back(PlistValue(
          PlistValue::Dictionary{{"action name", PlistValue(step.action)},
                                 {"action parameter list", PlistValue(step.parameters)}}));
    }
    const ParameterList flat{{"composite actions array", PlistValue(array)},
                             {"currentActionIndex", PlistValue(0)}};
    controller.composite->setFlatParameterList(&flat);
  }

  void preview() {
    RenameEngine::sharedInstance().processPreviewPipeline(controller.progress);
    // A failed ASSERT in a helper leaves the helper alone, and the calling test goes on.
    ASSERT_TRUE(waitForEngine());
  }

  // New name and difference flag by current name.
  std::map<std::string, std::pair<std::string, bool>> names() {
    std::map<std::string, std::pair<std::string, bool>> result;
    store::FetchResults files =
        controller.managedObjectContext()->executeFetchRequest(FetchRequest(Entity::File));
    for (std::size_t i = 0; i < files.size(); ++i) {
      auto file = files.at<store::FileMO>(i);
      // The current name is the key, so two files with the same name in different folders would
      // end up in one entry. The tests keep their files in one folder.
      result[file->name()] = {file->finalName(), file->diff()};
    }
    return result;
  }

  std::uint64_t needRenaming() {
    return RenameEngine::sharedInstance().numberOfFilesThatNeedRenaming(
        *controller.managedObjectContext());
  }

  testing::ScriptedController controller;
  std::string root;
};

ParameterList replace(const char* characters, const char* with) {
  return {{"replaceCharacters0", PlistValue(characters)},
          {"with0", PlistValue(with)},
          {"fragmentSelection", PlistValue(0)}};
}

TEST_P(PreviewTest, StepsComposeAndColonsBecomeSlashes) {
  writeFile(root + "/alpha.txt", "");
  writeFile(root + "/beta.txt", "");
  ASSERT_TRUE(SourceItemManager::addSourceItem(root + "/alpha.txt"));
  ASSERT_TRUE(SourceItemManager::addSourceItem(root + "/beta.txt"));
  // The second step sees the first step's result.
  useSteps({{"Replace characters", replace("a", "b")}, {"Replace characters", replace("b", ":")}});
  // alpha.txt becomes blphb.txt and then :lph:.txt; beta.txt becomes betb.txt and then :et:.txt.
  // The b that beta.txt had from the start is replaced too, and the colons come out as slashes.
  preview();
  EXPECT_EQ((std::map<std::string, std::pair<std::string, bool>>{{"alpha.txt", {"/lph/.txt", true}},
                                                                 {"beta.txt", {"/et/.txt", true}}}),
            names());
  EXPECT_EQ(2u, needRenaming());
  EXPECT_EQ(1, controller.count("refreshPreview"));
  EXPECT_EQ(1, controller.count("showStats"));

  // A changed parameter gives new names on the next preview; nothing is read twice.
  useSteps({{"Replace characters", replace("t", "T")}});
  preview();
  // The steps start again from the current name. Had they gone on from the last result, this would
  // be based on /lph/.txt.
  EXPECT_EQ("alpha.TxT", names()["alpha.txt"].first);
  EXPECT_EQ(2u,
            controller.managedObjectContext()->countForFetchRequest(FetchRequest(Entity::File)));
}

TEST_P(PreviewTest, InactiveStepsLeaveNamesAlone) {
  writeFile(root + "/alpha.txt", "");
  ASSERT_TRUE(SourceItemManager::addSourceItem(root + "/alpha.txt"));
  ParameterList off = replace("a", "b");
  off["active"] = PlistValue(2);  // only exactly 1 counts as on
  useSteps({{"Replace characters", off}});
  preview();
  // The name comes out as it went in, so the difference flag stays false and the file is not
  // counted as needing a new name.
  EXPECT_EQ((std::pair<std::string, bool>{"alpha.txt", false}), names()["alpha.txt"]);
  EXPECT_EQ(0u, needRenaming());
}

TEST_P(PreviewTest, ClashesAreResolvedInThePreviewWhenAsked) {
  writeFile(root + "/a1.txt", "");
  writeFile(root + "/a2.txt", "");
  ASSERT_TRUE(SourceItemManager::addSourceItem(root + "/a1.txt"));
  ASSERT_TRUE(SourceItemManager::addSourceItem(root + "/a2.txt"));
  // Takes the digits out of both names, so both files would become a.txt. The replacement text in
  // the parameters is empty.
  useSteps({{"Remove characters", replace("12", "")}});
  preview();
  // A set, because it does not matter here which of the two files gets which letter.
  std::set<std::string> finals;
  for (const auto& [name, result] : names()) finals.insert(result.first);
  EXPECT_EQ((std::set<std::string>{"aa.txt", "ab.txt"}), finals);

  controller.settings->setValue(PlistValue(false), "previewConflictResolution");
  // With the setting off, both files keep the clashing name, so the set shrinks to a single entry.
  preview();
  finals.clear();
  for (const auto& [name, result] : names()) finals.insert(result.first);
  EXPECT_EQ((std::set<std::string>{"a.txt"}), finals);
  // The clash is left in the database, and the engine must still know that it has to be resolved.
  EXPECT_TRUE(RenameEngine::sharedInstance().needToRedoConflictResolution(
      *controller.managedObjectContext()));
}

TEST_P(PreviewTest, NamesThatAreNotUtf8SurviveUntouched) {
  const std::string odd = "caf\xe9-1.txt";  // Latin-1 bytes
  writeFile(root + "/" + odd, "");
  ASSERT_TRUE(SourceItemManager::addSourceItem(root + "/" + odd));
  useSteps({{"Replace characters", replace("1", "2")}});
  preview();
  // The step still does its work on such a name: 1 becomes 2, while the byte that is not valid
  // UTF-8 passes through as it was.
  EXPECT_EQ((std::pair<std::string, bool>{"caf\xe9-2.txt", true}), names()[odd]);
}

// Each test above runs twice, once with the store in a file and once in memory, and has to give
// the same names.
INSTANTIATE_TEST_SUITE_P(BothStores, PreviewTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "File" : "Memory"; });

TEST(ProvisionalNames, StageTextsCountTheSteps) {
  // Steps are counted from zero, so 0 gives the first one. By index 9 the text has gone over from
  // words to figures.
  EXPECT_EQ("Applying first renaming action...", ComputeProvisionalNamesStage::stageTextForStep(0));
  EXPECT_EQ("Applying eight renaming action...", ComputeProvisionalNamesStage::stageTextForStep(7));
  EXPECT_EQ("Applying 10th renaming action...", ComputeProvisionalNamesStage::stageTextForStep(9));
}

}  // namespace
}  // namespace velmora
