// The file database's two ways of touching every record, on the file store:
//   batches:  fetch at most 1 000 records with "stageFlag != <flag>", handle and flag them,
//             save, reset, repeat after the last id handled (the form most stages use);
//   stream:   one fetch without a limit, handling and flagging each record and saving every
//             10 000 (the form the name computation uses).
// Each run first inserts the records in batches of 5 000 and ends with a COUNT query.
// Counters: records per second over the whole cycle and per phase, and the process's peak
// resident memory (getrusage), which must stay bounded however many records there are.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "engine/store/StoreCoordinator.h"

namespace {

using namespace velmora::store;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

using velmora::bench::peakResidentMegabytes;

struct BenchStore {
  BenchStore() {
    folder = std::filesystem::temp_directory_path() /
             ("velmora-store-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    coordinator.addStore(StoreKind::SQLite, (folder / "vlmr9.db").string());
  }
  ~BenchStore() {
    coordinator.removeStore();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  StoreCoordinator coordinator;
};

void insertRecords(ObjectContext& context, std::int64_t count) {
  auto ghost = context.insert<GhostNode>(Entity::GhostNode);
  ghost->setFullPath("/bench/photos");
  ghost->setName("photos");
  ghost->setTreatAsFolder(true);
  char name[64];
  for (std::int64_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "IMG_%07lld.JPG", static_cast<long long>(i));
    auto file = context.insert<FileMO>(Entity::File);
    file->setName(name);
    file->setFullPath(std::string("/bench/photos/") + name);
    file->setParentPath("/bench/photos");
    file->setManualOrder(static_cast<std::uint64_t>(i));
    file->setParent(ghost.get());
    if (i % 5000 == 4999) {
      context.save();
      context.reset();
      ghost = recordAs<GhostNode>(context.objectWithId(ghost->objectId(), Entity::Node));
    }
  }
  context.save();
  context.reset();
}

void handle(FileMO& file, const std::string& flag) {
  std::string newName = file.name();
  newName.insert(0, "2026-");
  file.setFinalName(std::move(newName));
  file.setDiff(true);
  file.setStageFlag(flag);
}

std::int64_t flagInBatches(ObjectContext& context, const std::string& flag) {
  FetchRequest request(Entity::File, Predicate::notEqual("stageFlag", flag), 1000);
  request.afterObjectId = 0;
  std::int64_t handled = 0;
  for (;;) {
    FetchResults batch = context.executeFetchRequest(request);
    if (batch.empty()) break;
    request.afterObjectId = batch.idAt(batch.size() - 1);
    for (std::size_t i = 0; i < batch.size(); ++i) handle(*batch.at<FileMO>(i), flag);
    handled += static_cast<std::int64_t>(batch.size());
    batch = FetchResults();
    context.save();
    context.reset();
  }
  return handled;
}

std::int64_t flagStreaming(ObjectContext& context, const std::string& flag) {
  FetchResults all = context.executeFetchRequest(FetchRequest(Entity::File));
  for (std::size_t i = 0; i < all.size(); ++i) {
    handle(*all.at<FileMO>(i), flag);
    if (i % 10000 == 9999) context.save();
  }
  context.save();
  context.reset();
  return static_cast<std::int64_t>(all.size());
}

void runCycle(benchmark::State& state, bool streaming) {
  const std::int64_t records = state.range(0);
  for (auto _ : state) {
    BenchStore store;
    auto context = store.coordinator.newContext();
    const auto started = Clock::now();
    insertRecords(*context, records);
    const double insertSeconds = seconds(started);

    const auto flagging = Clock::now();
    const std::int64_t handled =
        streaming ? flagStreaming(*context, "07") : flagInBatches(*context, "07");
    const double flagSeconds = seconds(flagging);

    const std::size_t flagged = context->countForFetchRequest(
        FetchRequest(Entity::File, Predicate::equal("stageFlag", "07")));
    const double total = seconds(started);
    if (handled != records || static_cast<std::int64_t>(flagged) != records) {
      state.SkipWithError("not every record was handled exactly once");
    }
    state.counters["insert_per_s"] = static_cast<double>(records) / insertSeconds;
    state.counters["handle_per_s"] = static_cast<double>(records) / flagSeconds;
    state.counters["cycle_per_s"] = static_cast<double>(records) / total;
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
  }
}

void BM_BatchForm(benchmark::State& state) { runCycle(state, false); }
void BM_StreamForm(benchmark::State& state) { runCycle(state, true); }

BENCHMARK(BM_BatchForm)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_StreamForm)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
