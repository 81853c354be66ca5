#pragma once

#include <iosfwd>
#include <string>

namespace velmora {
class MainController;
}

namespace velmora::cli {

struct PrintOptions {
  bool all = false;    // unchanged items too
  bool json = false;   // one JSON object per item
  bool marks = false;  // change marks with terminal escapes
};

// Prints the item list as the preview shows it (its filter and order); returns the number of
// items printed.
std::size_t printPreview(MainController& controller, const PrintOptions& options,
                         std::ostream& out);

// A JSON string of a file name: UTF-8, with a byte that is not part of UTF-8 written as the
// escape of its lone surrogate (\udcXX), which a JSON library cannot produce.
std::string jsonStringForName(const std::string& bytes);

// The name with its change marks: ranges in reverse video, insertion points as a caret.
std::string markedName(const std::string& bytes, const std::string& scriptJson);

}  // namespace velmora::cli
