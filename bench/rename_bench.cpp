// The renaming run on a real folder of 100 000 files with a file store: the folder is added as
// one item (subfolders on, folders off, everything else at its default, the debug log on), one
// step replaces the prefix, and the preview and then the renaming run (the default variant,
// which reads the list again afterwards) are timed. Beside it, the floor: a plain loop of lstat
// + renameat2(RENAME_NOREPLACE) over the same names. Between runs the files are renamed back,
// untimed, so every run starts from the same tree with a warm cache.
//
// Where the time above the floor goes, per rename, is measured with the same loop plus one
// cost at a time: the check that the new name is free (a second lstat), the read of the file
// comment (lgetxattr), and the log line of the move. The pipeline's own timing lines give the
// split per stage.
//
//   rename_bench                          100 000 files
//   rename_bench --benchmark_filter=All   also 1 000 folders of 100 files
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "actions/CompositeRenameAction.h"
#include "app/MainController.h"
#include "engine/RenameEngine.h"
#include "engine/SourceItemManager.h"
#include "platform/DebugLog.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace {

using namespace velmora;
using platform::PlistValue;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

using bench::peakResidentMegabytes;

const fs::path& benchRoot() { return bench::benchRoot("rename-bench"); }

struct Tree {
  fs::path root;
  std::vector<std::string> oldPaths;  // IMG_...
  std::vector<std::string> newPaths;  // PIC_...
};

Tree makeTree(const std::string& name, int folders, int filesPerFolder) {
  Tree tree;
  tree.root = benchRoot() / name;
  bench::makeImageTree(tree.root, folders, filesPerFolder,
                       [&](const fs::path& folder, int i, const std::string& path) {
                         char file[64];
                         std::snprintf(file, sizeof file, "PIC_%07d.JPG", i);
                         tree.oldPaths.push_back(path);
                         tree.newPaths.push_back((folder / file).string());
                       });
  return tree;
}

// Renames every file from one list to the other with lstat + renameat2, plus the extra work
// given; returns the seconds taken.
double renameLoop(const std::vector<std::string>& from, const std::vector<std::string>& to,
                  const std::function<void(const std::string&, const std::string&)>& extra = {}) {
  const auto start = Clock::now();
  struct stat info {};
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (::lstat(from[i].c_str(), &info) != 0) std::abort();
    if (extra) extra(from[i], to[i]);
    if (::renameat2(AT_FDCWD, from[i].c_str(), AT_FDCWD, to[i].c_str(), RENAME_NOREPLACE) != 0) {
      std::perror("renameat2");
      std::abort();
    }
  }
  return secondsSince(start);
}

void restore(const Tree& tree) { renameLoop(tree.newPaths, tree.oldPaths); }

struct LogCapture {
  std::mutex mutex;
  std::vector<std::string> stageLines;
};

void useReplaceAtFront(MainController& controller) {
  PlistValue::Array steps{PlistValue(
      PlistValue::Dictionary{{"action name", PlistValue("Replace at front")},
                             {"action parameter list",
                              PlistValue(PlistValue::Dictionary{{"replace", PlistValue("IMG_")},
                                                                {"with", PlistValue("PIC_")},
                                                                {"ignoreCase", PlistValue(0)}})}})};
  const ParameterList flat{{"composite actions array", PlistValue(steps)},
                           {"currentActionIndex", PlistValue(0)}};
  controller.compositeAction()->setFlatParameterList(&flat);
}

void renameCycle(benchmark::State& state, int folders, int filesPerFolder) {
  const Tree tree =
      makeTree("tree-" + std::to_string(folders) + "x" + std::to_string(filesPerFolder), folders,
               filesPerFolder);
  for (auto _ : state) {
    // The floor, and the floor plus each cost of a rename taken one at a time.
    const double floor = renameLoop(tree.oldPaths, tree.newPaths);
    restore(tree);
    const double withCheck =
        renameLoop(tree.oldPaths, tree.newPaths, [](const auto&, const auto& to) {
          struct stat info {};
          ::lstat(to.c_str(), &info);
        });
    restore(tree);
    const double withComment =
        renameLoop(tree.oldPaths, tree.newPaths, [](const auto& from, const auto&) {
          char buffer[256];
          ::lgetxattr(from.c_str(), "user.xdg.comment", buffer, sizeof buffer);
        });
    restore(tree);

    platform::UserDefaults::resetStandardForTesting();
    platform::RunLoop loop;
    MainController::resetSharedInstanceForTesting();
    RenameEngine::resetSharedInstanceForTesting();
    MainController& controller = MainController::sharedInstance();
    platform::setLoggerIsOn(true);
    LogCapture log;
    platform::setLogSinkForTesting([&](const std::string& line) {
      if (line.find("--> Stage") == std::string::npos &&
          line.find("pipeline finished") == std::string::npos) {
        return;
      }
      std::lock_guard lock(log.mutex);
      log.stageLines.push_back(line);
    });
    const double withLogLine =
        renameLoop(tree.oldPaths, tree.newPaths, [](const auto& from, const auto& to) {
          platform::DLog("moveItemAtPath: %@ to %@", from, to);
        });
    platform::flushLog();
    restore(tree);

    controller.globalSettings()->setShouldProcessSubfolders(1);
    controller.globalSettings()->setShouldProcessFolders(0);
    SourceItemManager::addSourceItem(tree.root.string());
    useReplaceAtFront(controller);
    RenameEngine& engine = RenameEngine::sharedInstance();

    const auto previewStart = Clock::now();
    engine.processPreviewPipeline(controller.progressInfo());
    loop.runUntil([&] { return engine.isIdle(); }, std::chrono::hours(1));
    const double preview = secondsSince(previewStart);

    // No user interface: the first question is answered "rename all".
    const auto renameStart = Clock::now();
    engine.processRenamingPipelineThenContinue(controller.progressInfo());
    loop.runUntil([&] { return engine.isIdle(); }, std::chrono::hours(1));
    const double rename = secondsSince(renameStart);
    platform::flushLog();
    platform::setLogSinkForTesting({});

    std::size_t renamed = 0;
    for (const std::string& path : tree.newPaths) renamed += ::access(path.c_str(), F_OK) == 0;
    if (renamed != tree.newPaths.size()) {
      state.SkipWithError("not every file was renamed");
      break;
    }
    restore(tree);

    state.counters["files"] = static_cast<double>(tree.oldPaths.size());
    state.counters["floor_s"] = floor;
    state.counters["preview_s"] = preview;
    state.counters["rename_s"] = rename;
    state.counters["rename_x_floor"] = rename / floor;
    state.counters["all_x_floor"] = (preview + rename) / floor;
    const double perItem = 1e6 / static_cast<double>(tree.oldPaths.size());
    state.counters["check_us"] = (withCheck - floor) * perItem;
    state.counters["comment_us"] = (withComment - floor) * perItem;
    state.counters["logline_us"] = (withLogLine - floor) * perItem;
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
    std::cerr << "  floor " << floor << " s, preview " << preview << " s, rename " << rename
              << " s: rename " << rename / floor << " x floor, preview and rename "
              << (preview + rename) / floor << " x floor\n";
    {
      std::lock_guard lock(log.mutex);
      for (const std::string& line : log.stageLines) std::cerr << "  " << line << "\n";
    }
    MainController::resetSharedInstanceForTesting();
  }
}

void BM_Rename100kInOneFolder(benchmark::State& state) { renameCycle(state, 0, 100000); }
void BM_RenameAll1000FoldersOf100(benchmark::State& state) { renameCycle(state, 1000, 100); }

BENCHMARK(BM_Rename100kInOneFolder)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RenameAll1000FoldersOf100)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchRoot();
  return velmora::bench::runBenchmarks(argc, argv, "Rename100k");
}
