#pragma once

#include <map>
#include <string>

namespace velmora {

// Which mounted volumes are read-only, from the mount table read once at first use. Items on
// volumes mounted later count as writable.
class VolumeChecker final {
 public:
  static VolumeChecker& sharedInstance();
  // Reads a mount table in the /proc/self/mountinfo format (tests pass their own text).
  explicit VolumeChecker(const std::string& mountInfo);

  bool isPathOnReadOnlyVolume(const std::string& path) const;

 private:
  // Mount path + "/" to its read-only flag; the longest mount point containing a path wins,
  // since mounts nest.
  std::map<std::string, bool> volumeIsReadOnlyMap;
};

}  // namespace velmora
