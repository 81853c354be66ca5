#include "engine/VolumeChecker.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/DebugLog.h"

namespace velmora {
namespace {

// Mount points escape blanks, tabs, newlines and backslashes as octal ("\040").
std::string decodeOctalEscapes(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
        text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
      decoded.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                          (text[i + 3] - '0')));
      i += 3;
    } else {
      decoded.push_back(text[i]);
    }
  }
  return decoded;
}

std::string readAll(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

VolumeChecker& VolumeChecker::sharedInstance() {
  static VolumeChecker checker(readAll("/proc/self/mountinfo"));
  return checker;
}

VolumeChecker::VolumeChecker(const std::string& mountInfo) {
  std::istringstream lines(mountInfo);
  std::string line;
  std::string listed;
  while (std::getline(lines, line)) {
    // id parent major:minor root mount-point options [optional fields] - type source super
    std::istringstream fields(line);
    std::vector<std::string> parts;
    for (std::string field; fields >> field;) parts.push_back(field);
    if (parts.size() < 6) continue;
    const std::string mountPoint = decodeOctalEscapes(parts[4]);
    bool readOnly = false;
    std::istringstream options(parts[5]);
    for (std::string option; std::getline(options, option, ',');) {
      if (option == "ro") readOnly = true;
    }
    const std::string key = mountPoint == "/" ? "/" : mountPoint + "/";
    volumeIsReadOnlyMap[key] = readOnly;  // a later mount over the same point hides the earlier
    listed += key + (readOnly ? " (ro) " : " ");
  }
  platform::DLog("volumeURLs: %@", listed);
}

bool VolumeChecker::isPathOnReadOnlyVolume(const std::string& path) const {
  const std::string probe = path + "/";
  // The longest mount point that is a prefix of the path decides.
  std::size_t best = 0;
  bool readOnly = false;
  for (const auto& [mount, flag] : volumeIsReadOnlyMap) {
    if (mount.size() >= best && probe.compare(0, mount.size(), mount) == 0) {
      best = mount.size();
      readOnly = flag;
    }
  }
  return readOnly;
}

}  // namespace velmora
