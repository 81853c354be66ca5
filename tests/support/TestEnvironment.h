#pragma once

#include <string>

namespace velmora::testing {

// Every test binary runs with HOME and the XDG folders inside one temporary folder, created
// before the first test and removed after the last, so no test touches the user's own files.
const std::string& testHome();

// A fresh, empty temporary folder inside the test home; removed with it.
std::string makeTemporaryFolder(const std::string& label = "tmp");

// Writes bytes to a file, creating missing parent folders.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

}  // namespace velmora::testing
