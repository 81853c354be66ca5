#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/RenameTestSupport.h"

namespace velmora {
namespace {

using testing::writeFile;

// Random batches: a few folders whose items take random permutations of the folder's
// current names (so chains, swaps and rings of every length), fresh names, names in another
// letter case, and clashes that conflict resolution must settle. After the run every file is
// where its record's final name says, exactly once, with its own contents, and nothing else
// is in the folders.
class RenameProperty : public testing::RenameTest {
 protected:
  // New names for the items of one folder of n items named f0.txt ... f<n-1>.txt: the items
  // are dealt out in random order to rings (every member takes the next one's name, some in
  // upper case), chains (ending in a fresh name), clashes (a name another item takes too, or
  // keeps), random names of the folder, and items that keep their names.
  static std::map<std::string, std::string> randomNames(std::mt19937& random,
                                                        const std::string& folder, int n) {
    auto current = [](std::size_t i) { return "f" + std::to_string(i) + ".txt"; };
    auto upper = [](std::string name) {
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return name;
    };
    std::vector<std::size_t> order(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::map<std::string, std::string> names;
    auto give = [&](std::size_t item, std::string name) {
      names[folder + "/" + current(item)] = std::move(name);
    };
    std::size_t next = 0;
    int fresh = 0;
    while (next < order.size()) {
      const std::size_t left = order.size() - next;
      const std::size_t length = std::min<std::size_t>(left, 1 + random() % 7);
      const std::size_t* group = &order[next];
      next += length;
      switch (random() % 6) {
        case 0:
        case 1:  // a ring (a swap when two long)
          for (std::size_t k = 0; k < length && length > 1; ++k) {
            const std::string name = current(group[(k + 1) % length]);
            give(group[k], random() % 5 == 0 ? upper(name) : name);
          }
          break;
        case 2:  // a chain whose last member takes a fresh name
          for (std::size_t k = 0; k + 1 < length; ++k) give(group[k], current(group[k + 1]));
          give(group[length - 1], "g" + std::to_string(fresh++) + ".txt");
          break;
        case 3:  // clashes: all want one fresh name, or the name of one that keeps it
          for (std::size_t k = 1; k < length; ++k) {
            give(group[k],
                 random() % 2 == 0 ? current(group[0]) : "g" + std::to_string(fresh) + ".txt");
          }
          ++fresh;
          break;
        case 4:  // random names of the folder
          for (std::size_t k = 0; k < length; ++k) give(group[k], current(random() % n));
          break;
        default:  // keep their names
          break;
      }
    }
    return names;
  }

  void runOnce(unsigned seed, int folders, int perFolder, RenameDisk* disk) {
    std::mt19937 random(seed);
    root = testing::makeTemporaryFolder("property");
    std::map<std::string, std::string> names;
    for (int f = 0; f < folders; ++f) {
      const std::string folder = "d" + std::to_string(f);
      for (int i = 0; i < perFolder; ++i) {
        const std::string relative = folder + "/f" + std::to_string(i) + ".txt";
        writeFile(at(relative), relative);
      }
      for (auto& [path, name] : randomNames(random, folder, perFolder)) names[path] = name;
      add(folder);
    }
    preview();
    setNewNames(names, true);
    if (disk != nullptr) {
      renameOn(*disk);
    } else {
      rename();
    }

    std::map<std::string, std::string> expected;  // relative path -> contents
    store::FetchResults files = main().executeFetchRequest(
        store::FetchRequest(store::Entity::File, store::Predicate::equal("treatAsFolder", false)));
    for (std::size_t i = 0; i < files.size(); ++i) {
      auto file = files.at<store::FileMO>(i);
      const std::filesystem::path old(file->fullPath());
      std::string diskName = file->finalName();
      std::replace(diskName.begin(), diskName.end(), '/', ':');
      const std::string now = (old.parent_path() / diskName).lexically_relative(root).string();
      EXPECT_TRUE(expected.emplace(now, old.lexically_relative(root).string()).second) << now;
    }
    std::map<std::string, std::string> actual = testing::treeOf(root);
    std::erase_if(actual, [](const auto& entry) { return entry.second == "<folder>"; });
    EXPECT_EQ(static_cast<std::size_t>(folders * perFolder), actual.size());
    EXPECT_EQ(expected, actual);
    EXPECT_TRUE(problems().empty()) << problems().front();
    controller.clearList();
  }
};

TEST_P(RenameProperty, EveryFileEndsUnderItsNewNameExactlyOnce) {
  controller.settings->setShouldProcessSubfolders(1);
  noQuestions();
  struct Run {
    unsigned seed;
    int folders;
    int perFolder;
  };
  constexpr Run kRuns[] = {{1, 1, 3},   {2, 3, 12},   {3, 2, 150},
                           {4, 4, 500}, {5, 1, 2000}, {6, 3, 40}};
  testing::LogLines log("");
  for (const Run& run : kRuns) {
    SCOPED_TRACE("seed " + std::to_string(run.seed));
    runOnce(run.seed, run.folders, run.perFolder, nullptr);
  }
  // The batches held every kind of dependency.
  const std::vector<std::string> lines = log.lines();
  for (const char* kind :
       {"perform swap", "resolving dependency chain", "dependency chain resolved"}) {
    EXPECT_NE(0, std::count_if(
                     lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(kind) != std::string::npos; }))
        << kind;
  }
}

TEST_P(RenameProperty, WithoutExchangeOrNoReplaceNothingIsLostEither) {
  controller.settings->setShouldProcessSubfolders(1);
  noQuestions();
  testing::FaultyDisk disk;
  disk.exchangeSupported = false;
  disk.noReplaceSupported = false;
  for (const unsigned seed : {11u, 12u, 13u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    runOnce(seed, 2, 300, &disk);
  }
}

INSTANTIATE_TEST_SUITE_P(BothStores, RenameProperty, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "File" : "Memory"; });

}  // namespace
}  // namespace velmora
