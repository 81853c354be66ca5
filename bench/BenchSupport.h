// Pieces the benchmarks share: peak memory, a scratch folder that also holds the run's
// settings and database, and trees of empty files. Header-only: every .cpp in bench/ is a
// benchmark program of its own.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmora::bench {

inline double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A folder in the temporary folder, removed at exit. HOME and the XDG folders point inside
// it, so a benchmark never reads or writes the user's own settings.
inline const std::filesystem::path& benchRoot(const char* label) {
  namespace fs = std::filesystem;
  static const fs::path root = [label] {
    fs::path path = fs::temp_directory_path() /
                    (std::string("velmora-") + label + "-" + std::to_string(getpid()));
    fs::create_directories(path / "home");
    setenv("HOME", (path / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (path / "home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (path / "home/.local/share").c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(benchRoot(nullptr), ignored);
    });
    return path;
  }();
  return root;
}

inline void makeEmptyFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

// Makes IMG_0000000.JPG ... in the tree's folder (folders == 0) or in folders folder_0000 ...
// below it, calling made(folder, index, path) for every file.
inline void makeImageTree(
    const std::filesystem::path& tree, int folders, int filesPerFolder,
    const std::function<void(const std::filesystem::path&, int, const std::string&)>& made = {}) {
  namespace fs = std::filesystem;
  fs::create_directories(tree);
  char name[64];
  for (int f = 0; f < (folders > 0 ? folders : 1); ++f) {
    fs::path folder = tree;
    if (folders > 0) {
      std::snprintf(name, sizeof name, "folder_%04d", f);
      folder /= name;
      fs::create_directory(folder);
    }
    for (int i = 0; i < filesPerFolder; ++i) {
      std::snprintf(name, sizeof name, "IMG_%07d.JPG", i);
      const std::string path = (folder / name).string();
      makeEmptyFile(path);
      if (made) made(folder, i, path);
    }
  }
}

// Runs the benchmarks; without a --benchmark_filter only those matching defaultFilter (the
// big trees take minutes to build, so they run only when asked for by name).
inline int runBenchmarks(int argc, char** argv, const char* defaultFilter) {
  bool filtered = false;
  for (int i = 1; i < argc; ++i) {
    filtered |= std::string(argv[i]).rfind("--benchmark_filter", 0) == 0;
  }
  std::vector<char*> args(argv, argv + argc);
  std::string filter = std::string("--benchmark_filter=") + defaultFilter;
  if (!filtered) args.push_back(filter.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace velmora::bench
