/*
 * Runs rename actions over real files in a temporary folder through the preview pipeline and
 * compares the final names read back from the store. A test adds files as source items, loads one
 * action with useStep(), then calls preview(), which starts the pipeline, waits for the engine and
 * maps each original path to its new name. Items stay registered between previews, so a second
 * useStep() tries another action on the same files.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "actions/CompositeRenameAction.h"
#include "engine/ScriptedController.h"
#include "engine/SourceItemManager.h"
#include "engine/store/FetchResults.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Predicate.h"
#include "engine/store/Records.h"
#include "support/TestEnvironment.h"

namespace velmora {
namespace {

using platform::PlistValue;
using testing::makeTemporaryFolder;
using testing::writeFile;

// The sequence actions in a real preview: the provisional-names stage orders the items by the
// action's sort modes and hands each its rank.
class SequencePreviewTest : public testing::EngineTest {
 protected:
  SequencePreviewTest() : root(makeTemporaryFolder("sequence-preview")) {}

  void useStep(const char* action, ParameterList parameters) {
    const ParameterList flat{{"composite actions array",
                              PlistValue(PlistValue::Array{PlistValue(PlistValue::Dictionary{
                                  {"action name", PlistValue(action)},
                                  {"action parameter list", PlistValue(std::move(parameters))}})})},
                             {"currentActionIndex", PlistValue(0)}};
    controller.composite->setFlatParameterList(&flat);
  }

  // The ASSERT macros need a void function, and a failure here ends only this helper, not the
  // calling test.
  void addFiles(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      writeFile(root + "/" + name, "");
      ASSERT_TRUE(SourceItemManager::addSourceItem(root + "/" + name));
    }
  }

  // New name by path inside the root folder.
  std::map<std::string, std::string> preview() {
    RenameEngine::sharedInstance().processPreviewPipeline(controller.progress);
    // Records are read only after this wait. EXPECT is used because ASSERT cannot return from a
    // function that has a result.
    EXPECT_TRUE(waitForEngine());
    std::map<std::string, std::string> result;
    store::FetchResults files = controller.managedObjectContext()->executeFetchRequest(
        store::FetchRequest(store::Entity::File));
    for (std::size_t i = 0; i < files.size(); ++i) {
      auto file = files.at<store::FileMO>(i);
      // The key drops root and the slash after it, so root + "/one/a" becomes "one/a"; the value
      // is a bare name.
      result[file->fullPath().substr(root.size() + 1)] = file->finalName();
    }
    return result;
  }

  testing::ScriptedController controller;
  const std::string root;
};

TEST_F(SequencePreviewTest, NumbersFollowTheSortedOrder) {
  // Added out of order, so the expected numbers show the sorting and not the order of adding.
  addFiles({"b.jpg", "a.jpg", "c.jpg"});
  useStep("Add number to start", {{"fragmentSelection", PlistValue(0)}});
  EXPECT_EQ((std::map<std::string, std::string>{
                {"a.jpg", "01a.jpg"}, {"b.jpg", "02b.jpg"}, {"c.jpg", "03c.jpg"}}),
            preview());
  useStep("Add roman numeral to end", {{"sortingMode", PlistValue(1)}});  // Z to A
  EXPECT_EQ((std::map<std::string, std::string>{
                {"a.jpg", "aIII.jpg"}, {"b.jpg", "bII.jpg"}, {"c.jpg", "cI.jpg"}}),
            preview());
}

TEST_F(SequencePreviewTest, PlainListsAndNamesThatAreNotUtf8) {
  addFiles({"b.txt", "a.txt", "caf\xe9.txt"});
  const std::string lists = makeTemporaryFolder("lists");
  // Two names for three files: a and b take them in sorted order, and the third file keeps its own
  // name.
  writeFile(lists + "/names.txt", "first\nsecond\n");
  useStep("Rename from list", {{"listFilePath", PlistValue(lists + "/names.txt")}});
  EXPECT_EQ((std::map<std::string, std::string>{
                {"a.txt", "first.txt"}, {"b.txt", "second.txt"}, {"caf\xe9.txt", "caf\xe9.txt"}}),
            preview());

  // Here each line pairs an old name with a new one, split by a tab, and matching goes by name:
  // the file that sorts last is listed first, and b.txt, which has no pair, stays unchanged.
  writeFile(lists + "/pairs.txt", "caf\xe9.txt\tn\xe9w\na.txt\tA-new\n");
  useStep("Rename from list", {{"listFilePath", PlistValue(lists + "/pairs.txt")}});
  EXPECT_EQ((std::map<std::string, std::string>{
                {"a.txt", "A-new.txt"}, {"b.txt", "b.txt"}, {"caf\xe9.txt", "n\xe9w.txt"}}),
            preview());
}

TEST_F(SequencePreviewTest, EachFolderCanStartAgain) {
  controller.settings->setShouldProcessSubfolders(1);
  for (const char* folder : {"one", "two"}) {
    for (const char* name : {"a", "b", "c"}) writeFile(root + "/" + folder + "/" + name, "");
    ASSERT_TRUE(SourceItemManager::addSourceItem(root + "/" + folder));
  }
  controller.settings->setShouldProcessFolders(0);
  // Numbering restarts in each folder, so two/a gets 1 and not 4. Padding 1 gives a1, while the
  // first test sets no padding and gets two digits.
  useStep("Add number to end",
          {{"sortEachFolderSeparately", PlistValue(1)}, {"padding", PlistValue(1)}});
  // Folders keep their names: only files are renamed here.
  EXPECT_EQ((std::map<std::string, std::string>{{"one", "one"},
                                                {"one/a", "a1"},
                                                {"one/b", "b2"},
                                                {"one/c", "c3"},
                                                {"two", "two"},
                                                {"two/a", "a1"},
                                                {"two/b", "b2"},
                                                {"two/c", "c3"}}),
            preview());
}

}  // namespace
}  // namespace velmora
