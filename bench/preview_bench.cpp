// The whole preview pipeline on a real folder tree with a file store: reading, sort keys,
// one renaming step and conflict resolution. Each case builds its tree once in the temporary
// folder, then times the first preview (everything read) and a second preview after a
// parameter change (items already read). Counters give the seconds of each and the process's
// peak memory; the pipeline's own timing lines (one per stage) are printed for the last run.
//
//   preview_bench                          100 000 files in one folder
//   preview_bench --benchmark_filter=All   also 1 000 folders of 1 000 files, and one folder
//                                          of 1 000 000 files (slow to build)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

using bench::peakResidentMegabytes;

const fs::path& benchRoot() { return bench::benchRoot("preview-bench"); }

// folders == 0: the files lie directly in the tree's folder.
fs::path makeTree(const std::string& name, int folders, int filesPerFolder) {
  const fs::path tree = benchRoot() / name;
  if (!fs::exists(tree)) bench::makeImageTree(tree, folders, filesPerFolder);
  return tree;
}

struct StageTimes {
  std::mutex mutex;
  std::vector<std::string> lines;
};

void runPreview(platform::RunLoop& loop, MainController& controller) {
  RenameEngine& engine = RenameEngine::sharedInstance();
  engine.processPreviewPipeline(controller.progressInfo());
  loop.runUntil([&] { return engine.isIdle(); }, std::chrono::hours(1));
}

void useReplaceStep(MainController& controller, const char* characters, const char* with) {
  PlistValue::Array steps{PlistValue(PlistValue::Dictionary{
      {"action name", PlistValue("Replace characters")},
      {"action parameter list",
       PlistValue(PlistValue::Dictionary{{"replaceCharacters0", PlistValue(characters)},
                                         {"with0", PlistValue(with)}})}})};
  const ParameterList flat{{"composite actions array", PlistValue(steps)},
                           {"currentActionIndex", PlistValue(0)}};
  controller.compositeAction()->setFlatParameterList(&flat);
}

void previewCycle(benchmark::State& state, int folders, int filesPerFolder) {
  const fs::path tree =
      makeTree("tree-" + std::to_string(folders) + "x" + std::to_string(filesPerFolder), folders,
               filesPerFolder);
  for (auto _ : state) {
    platform::UserDefaults::resetStandardForTesting();
    platform::RunLoop loop;
    MainController::resetSharedInstanceForTesting();
    RenameEngine::resetSharedInstanceForTesting();
    MainController& controller = MainController::sharedInstance();
    platform::setLoggerIsOn(true);
    StageTimes times;
    platform::setLogSinkForTesting([&](const std::string& line) {
      if (line.find("--> Stage") == std::string::npos &&
          line.find("pipeline finished") == std::string::npos) {
        return;
      }
      std::lock_guard lock(times.mutex);
      times.lines.push_back(line);
    });
    controller.globalSettings()->setShouldProcessSubfolders(1);
    SourceItemManager::addSourceItem(tree.string());
    useReplaceStep(controller, "_", "-");

    const auto first = std::chrono::steady_clock::now();
    runPreview(loop, controller);
    const double firstSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();

    useReplaceStep(controller, "G", "g");
    const auto second = std::chrono::steady_clock::now();
    runPreview(loop, controller);
    const double secondSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - second).count();

    platform::flushLog();
    platform::setLogSinkForTesting({});
    state.counters["first_s"] = firstSeconds;
    state.counters["second_s"] = secondSeconds;
    state.counters["files"] = static_cast<double>(std::max(folders, 1)) * filesPerFolder;
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
    {
      std::lock_guard lock(times.mutex);
      for (const std::string& line : times.lines) std::cerr << "  " << line << "\n";
    }
    MainController::resetSharedInstanceForTesting();
  }
}

void BM_Preview100kInOneFolder(benchmark::State& state) { previewCycle(state, 0, 100000); }
void BM_PreviewAll1000FoldersOf1000(benchmark::State& state) { previewCycle(state, 1000, 1000); }
void BM_PreviewAllOneFolderOf1M(benchmark::State& state) { previewCycle(state, 0, 1000000); }

BENCHMARK(BM_Preview100kInOneFolder)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PreviewAll1000FoldersOf1000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PreviewAllOneFolderOf1M)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchRoot();
  return velmora::bench::runBenchmarks(argc, argv, "Preview100k");
}
