/*
 * Points the home and XDG variables at a unique folder under /tmp and provides helpers for folders
 * and whole files. setUpTestHome() must run before makeTemporaryFolder(), because the stored home
 * is empty until then and the path would start at the filesystem root.
 */
#include "support/TestEnvironment.h"

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velmora::testing {
namespace {

std::string& homeStorage() {
  static std::string home;
  return home;
}

}  // namespace

void setUpTestHome() {
  // Must be a writable array, since mkdtemp() replaces the X characters in place.
  char pattern[] = "/tmp/velmora-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  homeStorage() = pattern;
  const std::string home = pattern;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home + "/.run").c_str(), 1);
  std::filesystem::create_directories(home + "/.run");
}

void tearDownTestHome() {
  std::error_code ignored;
  // Skips removal if no home was created; the error_code overload reports a failed deletion
  // without throwing.
  if (!homeStorage().empty()) std::filesystem::remove_all(homeStorage(), ignored);
}

const std::string& testHome() { return homeStorage(); }

std::string makeTemporaryFolder(const std::string& label) {
  static std::atomic<int> counter{0};
  // The atomic counter is shared by all labels, giving names such as "defaults-1" and then
  // "tmp-2".
  const std::string path = testHome() + "/" + label + "-" + std::to_string(++counter);
  std::filesystem::create_directories(path);
  return path;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string readFile(const std::string& path) {
  // A file that cannot be opened yields an empty string, just like an empty file.
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace velmora::testing
