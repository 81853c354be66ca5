#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::cli {

// One --step with the --set and --off that follow it.
struct StepOption {
  std::string name;
  std::vector<std::pair<std::string, std::string>> settings;  // key, value as written
};

enum class Color { Auto, Always, Never };

struct Options {
  std::string command = "preview";  // preview, rename, export, actions, describe, help
  std::vector<StepOption> steps;
  std::vector<std::pair<std::string, std::string>> globals;  // --global and the shortcuts
  std::vector<std::string> paths;
  std::vector<std::string> pathsFrom;  // files to read paths from ("-": standard input)
  bool nulSeparated = false;           // -0
  bool all = false;
  bool json = false;
  Color color = Color::Auto;
  std::string exportFile;
  int listFormat = 0;
  bool affectedOnly = false;
  std::string describeName;
  bool yes = false;
};

// Parses the arguments (without the program name). On a usage error returns none and sets
// *error to a message that names what was not understood.
std::optional<Options> parseCommandLine(const std::vector<std::string>& arguments,
                                        std::string* error);

const char* usageText();

}  // namespace velmora::cli
