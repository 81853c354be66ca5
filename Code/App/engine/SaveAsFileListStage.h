#pragma once

#include <string>

#include "engine/ProcessingStage.h"

namespace velmora {

// Writes the list of items with their new names to a text file instead of renaming them: one
// line per File record that passes the item filter, in plain name order, UTF-8 in composed
// form (a name that is not UTF-8 keeps its own bytes, so the list matches this file system),
// each line ending in "\n". Formats: 0 "name\tnew name", 1 "new name", 2 "full path\tnew
// name"; any other writes an empty file. With shouldIncludeOnlyAffectedFiles, items whose
// name does not change are left out.
//
// The text goes to a temporary file beside the target, which then replaces the target in one
// rename: a failed write leaves an earlier file at the path as it was. A failure is shown to
// the user and makes process() return false, so no success message follows.
//
// Runs on the pipeline's thread with the pipeline's context; the engine sets the three
// fields before the run.
class SaveAsFileListStage final : public ProcessingStage {
 public:
  bool process() override;
  std::string stageDescription() const override { return "Saving file list..."; }

  void setPath(std::string value) { path = std::move(value); }
  void setShouldIncludeOnlyAffectedFiles(bool value) { shouldIncludeOnlyAffectedFiles = value; }
  void setFormat(int value) { format = value; }

  // The line of one item in a format ("" for an unknown format); the texts are used as given.
  static std::string lineForItem(int format, const std::string& name, const std::string& finalName,
                                 const std::string& fullPath);
  // Writes the text to a temporary file in the target's folder and renames it over the
  // target; false with *error when any step fails (the temporary file is then removed).
  static bool writeAtomically(const std::string& target, const std::string& text,
                              std::string* error);

 private:
  std::string path;
  bool shouldIncludeOnlyAffectedFiles = false;
  int format = 0;
};

}  // namespace velmora
