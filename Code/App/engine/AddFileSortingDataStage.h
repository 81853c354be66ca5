#pragma once

#include <cstddef>
#include <string>

#include "engine/ProcessingStage.h"
#include "engine/store/StoreValue.h"
#include "metadata/FileManager.h"

namespace velmora {

namespace store {
class FileMO;
}
class VLMRGlobalPreferencesPseudoAction;

// Fills the sort keys (modDate, crDate, exif, size, smartName, random) of every File record
// that has none yet, once per record: later previews keep them, so the order of the items
// does not change while they stay in the list, and their random order stays fixed until they
// are read again. Works in batches of kBatchSize records, saved and refaulted after each.
//
// Runs on the pipeline's thread with the pipeline's context. The metadata service is not
// owned; it must outlive the stage.
class AddFileSortingDataStage final : public ProcessingStage {
 public:
  static constexpr std::size_t kBatchSize = 2000;

  explicit AddFileSortingDataStage(FileManager& fileManager = FileManager::sharedInstance())
      : fm(fileManager) {}

  // Always true. Reads the two settings the keys depend on from the controller's global
  // settings first (the defaults when there is no controller).
  bool process() override;
  std::string stageDescription() const override { return "Retrieving sorting information..."; }

  // The sort key of the item at the path for a sort mode: a real for the dates (0 when the item
  // has none, and for the shooting date while its retrieval is off), text for the size (16
  // digits), the natural-order name and the random key (a new UUID). The two modes of a pair
  // share one key. None for the modes that need no key (0, 1, 13) and for unknown modes.
  store::StoreValue getSortingValueForPath(const std::string& path, int setting) const;
  // A new random (version 4) UUID in its standard text form, lower-case.
  static std::string createUUID();

  // Takes retrieveEXIFInformation and accurateFolderSize from the settings; process() does it
  // with the current ones.
  void takeSettings(const VLMRGlobalPreferencesPseudoAction& settings);

 private:
  static std::string sizeKey(std::uint64_t size);  // "%016" digits
  void addSortingData(std::int64_t id, const std::string& path);
  store::StoreValue requiredSortingValue(const std::string& path, int setting,
                                         const char* missingFormat) const;

  FileManager& fm;
  bool retrieveEXIFData = false;
  bool calculateAccurateFolderSize = false;
};

}  // namespace velmora
