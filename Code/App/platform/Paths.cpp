/*
 * Works out the user's folders and the resources folder from environment variables, with
 * fallbacks. Both XDG lookups share one helper that ends in homeFolder(), and the application
 * folders append one fixed name to their results. Nothing is cached, so a changed variable takes
 * effect on the next call. Only createFolderWithParents changes the disk.
 */
#include "platform/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace velmora::platform {
namespace {

constexpr char kApplicationFolderName[] = "Velmora 9";

// An unset variable and an empty one look the same to callers.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The base-directory rules ignore a relative value, as if the variable were not set.
std::string xdgFolder(const char* variable, const char* fallbackUnderHome) {
  std::string value = environment(variable);
  if (!value.empty() && value.front() == '/') return value;
  return homeFolder() + "/" + fallbackUnderHome;
}

}  // namespace

std::string homeFolder() {
  std::string home = environment("HOME");
  if (!home.empty()) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit to report, so a fixed size stands in.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir) {
    // pw_dir points into buffer, so the returned string must copy it before buffer is destroyed.
    return found->pw_dir;
  }
  return "/";
}

std::string xdgConfigHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string xdgDataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string applicationSupportFolder() { return xdgDataHome() + "/" + kApplicationFolderName; }

std::string userConfigFolder() { return xdgConfigHome() + "/" + kApplicationFolderName; }

bool createFolderWithParents(const std::string& path, std::string* error) {
  std::error_code failure;
  std::filesystem::create_directories(path, failure);
  std::error_code ignored;
  // What is on disk decides: a folder that already existed, or that another process just made,
  // counts as success.
  if (std::filesystem::is_directory(path, ignored)) return true;
  if (error) {
    *error = "cannot create the folder \"" + path +
             "\": " + (failure ? failure.message() : std::string("a file is in the way"));
  }
  return false;
}

std::string resourcesFolder() {
  std::string fromEnvironment = environment("VELMORA_RESOURCES");
  if (!fromEnvironment.empty()) return fromEnvironment;
#ifdef VELMORA_SOURCE_RESOURCES
  return VELMORA_SOURCE_RESOURCES;
#else
  return "Resources";
#endif
}

}  // namespace velmora::platform
