/*
 * Reads dates, size, shooting date, natural-order name and a random key for File records and
 * writes them to the store. process() takes the settings, lists the ids of the records whose
 * sortingInformationLoaded is false and passes their paths in batches to addSortingData(), which
 * stores the keys together with that flag. The settings must be in place before the first key is
 * read, because getSortingValueForPath() depends on them. Records are addressed by id, so the
 * context can be reset between batches without losing the work list.
 */
#include "engine/AddFileSortingDataStage.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <random>

#include "actions/KWStringUtilities.h"
#include "engine/EngineController.h"
#include "engine/EngineErrors.h"
#include "engine/ProgressInfo.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "platform/DebugLog.h"
#include "platform/TextEncoding.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {

using store::Entity;
using store::FetchRequest;
using store::Predicate;
using store::StoreValue;

namespace {

// Trailing slashes don't count: for "/a/b/" end drops to 4, the last slash before it is at 2, and
// the result is "b". The root "/" is returned as it is, a name without a slash comes back whole,
// and an empty path gives an empty string.
std::string lastPathComponent(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const std::size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos || end == 1) return path.substr(0, end);
  return path.substr(slash + 1, end - slash - 1);
}

// The 64-bit generator has far more state than one draw could fill, so the seed sequence spreads
// eight draws over it.
std::mt19937_64 seededGenerator() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device(),
                     device(), device(), device(), device()};
  return std::mt19937_64(seed);
}

}  // namespace

void AddFileSortingDataStage::takeSettings(const VLMRGlobalPreferencesPseudoAction& settings) {
  retrieveEXIFData = settings.shouldRetrieveEXIFInformation();
  calculateAccurateFolderSize = settings.shouldCalculateAccurateFolderSize() == 1;
}

bool AddFileSortingDataStage::process() {
  if (progressInfo != nullptr) {
    progressInfo->updateCurrentActionDescription("Preparing..");
    progressInfo->updateIsIndeterminate(true);
    progressInfo->updateCurrentItemNumber(0);
  }
  EngineController* controller = EngineController::current();
  if (controller != nullptr && controller->globalSettings() != nullptr) {
    takeSettings(*controller->globalSettings());
  } else {
    // Without a controller a freshly made preferences action supplies the default values.
    takeSettings(*BaseAction::make<VLMRGlobalPreferencesPseudoAction>());
  }

  const Predicate notLoaded = Predicate::equal("sortingInformationLoaded", false);
  const std::size_t total = context->countForFetchRequest(FetchRequest(Entity::File, notLoaded));
  if (progressInfo != nullptr) {
    progressInfo->setNumberOfItems(total);
    progressInfo->updateIsIndeterminate(false);
  }

  // The records to do, by id; each batch reads just their paths and writes the keys by id.
  const std::vector<std::int64_t> ids = context->fetchIds(FetchRequest(Entity::File, notLoaded));
  std::uint64_t handled = 0;
  // With 4500 ids the batches hold 2000, 2000 and 500 records; the min keeps the last one inside
  // the list.
  for (std::size_t start = 0; start < ids.size(); start += kBatchSize) {
    const std::vector<std::int64_t> batch(
        ids.begin() + static_cast<std::ptrdiff_t>(start),
        ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), start + kBatchSize)));
    for (const auto& row : context->fetchValues(
             FetchRequest(Entity::File, Predicate::objectIdIn(batch)), {"fullPath"})) {
      // Each row starts with the record's id, and the requested columns follow, so fullPath is at
      // index 1.
      addSortingData(row[0].toInteger(), row[1].bytes());
      ++handled;
      if (progressInfo != nullptr) progressInfo->updateCurrentItemNumber(handled);
    }
    if (progressInfo != nullptr) {
      progressInfo->updateCurrentActionDescription(platform::formatString(
          "Sorting information for %lu files was retrieved. Committing..", handled));
    }
    // Each batch is saved by itself, so when a later one fails the earlier records keep their keys
    // and their flag, and a new run does not select them again.
    saveAndRefaultObjects();
    if (context->hasChanges()) break;  // the save failed; nothing more can be kept
    context->reset();
  }
  return true;
}

void AddFileSortingDataStage::addSortingData(std::int64_t id, const std::string& path) {
  // The test on the id thins out the status texts to roughly one in 256 records.
  if (progressInfo != nullptr && id % 256 == 0) {
    progressInfo->updateCurrentActionDescription(platform::formatString("Processing %@", path));
  }
  using namespace store::node;
  std::vector<std::pair<int, StoreValue>> keys;
  // One look at the item gives both dates and a file's size; only folders with accurate
  // sizes on need a walk of their own.
  const std::optional<FileAttributes> attributes = fm.attributesFor(path);
  const bool directory = attributes && attributes->type == FileAttributes::Type::Directory;
  // Files, and folders when accurate sizes are off, are served from the one attribute read; such a
  // folder gets size 0. Folders with accurate sizes on, and items whose attributes can't be read,
  // go through the single queries below.
  if (attributes && !(directory && calculateAccurateFolderSize)) {
    keys.emplace_back(kModDate, attributes->modificationDate);
    keys.emplace_back(kCrDate, attributes->creationDate.value_or(0.0));
    keys.emplace_back(kSize, sizeKey(directory ? 0 : attributes->size));
  } else {
    keys.emplace_back(kModDate, requiredSortingValue(path, 2, "modDate for %@ is nil").toReal());
    keys.emplace_back(kCrDate, requiredSortingValue(path, 4, "crDate for %@ is nil").toReal());
    keys.emplace_back(kSize, requiredSortingValue(path, 6, "size for %@ is nil").bytes());
  }
  keys.emplace_back(kExif, requiredSortingValue(path, 8, "exif for %@ is nil").toReal());
  keys.emplace_back(kSmartName, requiredSortingValue(path, 10, "smart_name for %@ is nil").bytes());
  keys.emplace_back(kRandom, requiredSortingValue(path, 12, "random for %@ is nil").bytes());
  // Goes into the same write as the keys. An exception from one of the calls above leaves the
  // record unmarked, so a later run selects it again.
  keys.emplace_back(kSortingInformationLoaded, true);
  context->setValuesForObjectId(id, Entity::File, std::move(keys));
}

// Turns a missing key into an InternalInconsistency that names the path. The modes asked for here,
// 2 to 12, have a key; an item without a date yields 0.0, which is a value and passes.
StoreValue AddFileSortingDataStage::requiredSortingValue(const std::string& path, int setting,
                                                         const char* missingFormat) const {
  StoreValue value = getSortingValueForPath(path, setting);
  if (value.isNone()) throw InternalInconsistency(platform::formatString(missingFormat, path));
  return value;
}

// Zero padding makes text order agree with numeric order for sizes of up to 16 digits: 950 becomes
// "0000000000000950" and sorts before "0000000000001200", while the bare "950" would sort after
// "1200".
std::string AddFileSortingDataStage::sizeKey(std::uint64_t size) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%016" PRIu64, size);
  return digits;
}

StoreValue AddFileSortingDataStage::getSortingValueForPath(const std::string& path,
                                                           int setting) const {
  switch (setting) {
    case 2:
    case 3:
      return fm.fileModificationDate(path).value_or(0.0);
    case 4:
    case 5:
      return fm.fileCreationDate(path).value_or(0.0);
    case 6:
    case 7:
      return sizeKey(fm.sizeForPath(path, calculateAccurateFolderSize));
    case 8:
    case 9: {
      if (!retrieveEXIFData) return 0.0;
      const double date = fm.fileEXIFDate(path);
      // A distant past date stands for no shooting date here and becomes 0.0, the same key as when
      // the retrieval is off.
      return FileManager::isDistantPast(date) ? 0.0 : date;
    }
    case 10:
    case 11:
      // The name is decoded to Unicode for the expansion of its number blocks and encoded again
      // for the store. Only the last path component counts, so the folder has no influence on this
      // key.
      return platform::toFileSystemBytes(KWStringUtilities::expandNumberBlocks(
          platform::fromFileSystemBytes(lastPathComponent(path))));
    case 12:
      return createUUID();
    default:
      return StoreValue();
  }
}

std::string AddFileSortingDataStage::createUUID() {
  // Each thread seeds its own generator once, on its first call, so no lock is needed.
  thread_local std::mt19937_64 generator = seededGenerator();
  unsigned char bytes[16];
  for (int half = 0; half < 2; ++half) {
    std::uint64_t word = generator();
    // Takes the word apart from its lowest byte up; two words fill the 16 bytes.
    for (int i = 0; i < 8; ++i, word >>= 8) bytes[half * 8 + i] = static_cast<unsigned char>(word);
  }
  // Keeps the low four bits and sets the high ones to 4: 0xA7 becomes 0x47, so the third group
  // starts with "4".
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  // Sets the top two bits to binary 10: 0xF3 becomes 0xB3, so the fourth group starts with 8, 9, a
  // or b.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}

}  // namespace velmora
