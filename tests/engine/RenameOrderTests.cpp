/*
 * Checks the links and depths that PrepareForRenamingStage writes into the records, once for each
 * of the two store kinds. A test creates files, adds them and previews them, gives new names where
 * it needs them, and then calls prepare(), which runs a renaming pipeline made of that one stage.
 * The results are read back from the controller's object context with fetch requests, so preview()
 * has to come first: the stage works on the records it leaves.
 */
#include <gtest/gtest.h>

#include "engine/RenameTestSupport.h"

namespace velmora {
namespace {

using testing::writeFile;

// The ordering stage alone, over records a preview read; the disk is never touched.
class RenameOrder : public testing::RenameTest {
 protected:
  void prepare() {
    RenameEngine::sharedInstance().setPipelineBuilder(
        RenameEngine::Pipeline::Renaming,
        [](ProcessingPipeline& pipeline, const RenameEngine::FileListRequest&) {
          pipeline.addStage(std::make_unique<PrepareForRenamingStage>());
        });
    rename();
  }

  // "independent, waits for, must go before, swapped" of the record with this name.
  std::string linksOf(const std::string& name) {
    store::FetchResults found = main().executeFetchRequest(
        store::FetchRequest(store::Entity::File, store::Predicate::equal("name", name)));
    auto file = found.at<store::FileMO>(0);
    // A name without a record gives "missing", so a wrong table entry fails as a plain mismatch
    // and not as a null dereference.
    if (file == nullptr) return "missing";
    auto waitsFor = file->cannotBeRenamedBefore();
    auto goesBefore = file->mustBeRenamedBefore();
    // A null link prints as "-". In the chain a to b, b to c, c to x, the record b gives "waits c
    // a": c must free its name first, and b must be gone before a can move.
    return std::string(file->canBeRenamedIndependently() ? "free" : "waits") + " " +
           (waitsFor ? waitsFor->name() : "-") + " " + (goesBefore ? goesBefore->name() : "-") +
           (file->mustBeSwapped() ? " swapped" : "");
  }

  std::int32_t depthOf(const std::string& name) {
    store::FetchResults found = main().executeFetchRequest(
        store::FetchRequest(store::Entity::Node, store::Predicate::equal("name", name)));
    auto node = found.at<store::Node>(0);
    // -1 cannot be mistaken for a result, because the topmost node has depth 0.
    return node ? node->depth() : -1;
  }
};

TEST_P(RenameOrder, SiblingsAreLinkedByTheNamesTheyWant) {
  struct Case {
    const char* label;
    std::vector<const char*> files;
    std::map<std::string, std::string> newNames;
    std::map<std::string, std::string> links;
  };
  const Case kCases[] = {
      {"swap",
       {"a", "b"},
       {{"a", "b"}, {"b", "a"}},
       {{"a", "waits b b swapped"}, {"b", "waits a a swapped"}}},
      {"ring",
       {"a", "b", "c"},
       {{"a", "b"}, {"b", "c"}, {"c", "a"}},
       {{"a", "waits b c"}, {"b", "waits c a"}, {"c", "waits a b"}}},
      {"chain",
       {"a", "b", "c"},
       {{"a", "b"}, {"b", "c"}, {"c", "x"}},
       {{"a", "waits b -"}, {"b", "waits c a"}, {"c", "free - b"}}},
      {"letter case of its own name",
       {"photo.JPG"},
       {{"photo.JPG", "photo.jpg"}},
       {{"photo.JPG", "free - -"}}},
      {"another's name in another letter case",
       {"a.txt", "b.txt"},
       {{"a.txt", "B.txt"}},
       {{"a.txt", "waits b.txt -"}, {"b.txt", "free - a.txt"}}},
      {"an unchanged sibling waits for nobody but may be waited for",
       {"a", "b"},
       {{"a", "b"}},
       {{"a", "waits b -"}, {"b", "free - a"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // The cases reuse names such as "a", and linksOf() takes the first record it finds, so the
    // records of the previous case have to go first.
    controller.clearList();
    root = testing::makeTemporaryFolder("order");
    for (const char* file : c.files) {
      writeFile(at(file), file);
      add(file);
    }
    preview();
    setNewNames(c.newNames);
    prepare();
    for (const auto& [name, links] : c.links) EXPECT_EQ(links, linksOf(name)) << name;
  }
}

TEST_P(RenameOrder, DepthCountsTheFoldersAbove) {
  controller.settings->setShouldProcessSubfolders(1);
  writeFile(at("top/x"), "");
  writeFile(at("top/sub/y"), "");
  add("top");
  preview();
  prepare();
  EXPECT_EQ(0, depthOf(std::filesystem::path(root).filename().string()));  // the ghost node
  EXPECT_EQ(1, depthOf("top"));
  EXPECT_EQ(2, depthOf("x"));
  EXPECT_EQ(2, depthOf("sub"));
  EXPECT_EQ(3, depthOf("y"));
}

TEST_P(RenameOrder, ManyFoldersAreHandledInBatches) {
  controller.settings->setShouldProcessSubfolders(1);
  for (int i = 0; i < 2500; ++i)
    std::filesystem::create_directories(at("top/" + std::to_string(i)));
  add("top");
  preview();
  prepare();
  // Counts the children of "top" alone: the ghost node has depth 0 and "top" has depth 1.
  const std::size_t atDepthTwo = main().countForFetchRequest(store::FetchRequest(
      store::Entity::Node,
      store::Predicate::equal("treatAsFolder", true) && store::Predicate::equal("depth", 2)));
  EXPECT_EQ(2500u, atDepthTwo);
  // Every folder node was handled once: none is left without the run's flag.
  store::FetchResults folders = main().executeFetchRequest(
      store::FetchRequest(store::Entity::Node, store::Predicate::equal("treatAsFolder", true)));
  // 2500 subfolders, "top" itself and the ghost node above it.
  ASSERT_EQ(2502u, folders.size());
  const std::string flag = folders.at<store::Node>(0)->stageFlag();
  for (std::size_t i = 0; i < folders.size(); ++i) {
    EXPECT_EQ(flag, folders.at<store::Node>(i)->stageFlag());
  }
}

// The fixture's constructor stores the value under "store" before the test body runs; the last
// argument turns it into a readable test name.
INSTANTIATE_TEST_SUITE_P(BothStores, RenameOrder, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "File" : "Memory"; });

}  // namespace
}  // namespace velmora
