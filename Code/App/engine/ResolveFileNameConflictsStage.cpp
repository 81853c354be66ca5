/*
 * Walks the folder nodes that do not yet carry this run's flag, groups each folder's children by
 * lower-cased final name, and changes clashing names until their keys are unused. process() loads
 * the settings and sort rules into fields, which processFolder() and addDistinguisherToName() then
 * read. conflictCounter ties those two together and starts again for each group. A finished folder
 * is flagged and saved before the next fetch, which is what lets the loop in process() end.
 */
#include "engine/ResolveFileNameConflictsStage.h"

#include <unicode/locid.h>

#include <unordered_map>

#include "actions/UnicodeText.h"
#include "engine/EngineController.h"
#include "engine/FilterManager.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/SortDescriptors.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "platform/DebugLog.h"
#include "platform/TextEncoding.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {

using store::Entity;
using store::FetchRequest;
using store::Predicate;

namespace {

// Names are compared without regard to case: the lower-cased name, as bytes.
std::string conflictKey(const std::string& name) {
  // Pure ASCII names are lowered byte by byte, which spares them the conversion to UTF-16 and
  // back.
  bool ascii = true;
  for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string key = name;
    for (char& c : key) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
  }
  icu::UnicodeString text = platform::fromFileSystemBytes(name);
  // The root locale keeps the key independent of the user's language: under Turkish rules "I"
  // would become a dotless i and no longer match "i".
  text.toLower(icu::Locale::getRoot());
  return platform::toFileSystemBytes(text);
}

// Two spellings of the same text, such as a single "é" and an "e" with a combining accent, count
// as equal here, so that difference alone does not mark an item as changed.
bool differsInComposedForm(const std::string& a, const std::string& b) {
  if (a == b) return false;
  return toNFC(platform::fromFileSystemBytes(a)) != toNFC(platform::fromFileSystemBytes(b));
}

}  // namespace

bool ResolveFileNameConflictsStage::process() {
  RenameEngine& engine = RenameEngine::sharedInstance();
  if (!engine.needToRedoConflictResolution(*context)) return true;
  engine.setNeedToRedoConflictResolution(false, *context);

  const std::string flag = engine.nextStageFlagCounter();
  counter = 0;
  if (progressInfo != nullptr) {
    progressInfo->updateCurrentItemNumber(0);
    progressInfo->setNumberOfItems(engine.totalNumberOfFilesSelectedOrNot(*context));
    progressInfo->updateIsIndeterminate(false);
    progressInfo->updateCurrentActionDescription("Preparing...");
  }

  EngineController* controller = EngineController::current();
  const VLMRGlobalPreferencesPseudoAction* settings =
      controller != nullptr ? controller->globalSettings() : nullptr;
  // Without settings a group is ordered by exif, then modDate, then smartName, all ascending.
  std::vector<int> orders{8, 2, 10};
  if (settings != nullptr) {
    scheme = settings->getParamInt("conflictResolutionScheme", 9);
    firstUnchanged = settings->conflictResolutionDontChangeFirst();
    processFiles = settings->shouldProcessFiles() == 1;
    processFolders = settings->shouldProcessFolders() == 1;
    processSubfolders = settings->shouldProcessSubfolders() == 1;
    orders = {settings->getParamInt("conflictResolutionOrder1", 8),
              settings->getParamInt("conflictResolutionOrder2", 2),
              settings->getParamInt("conflictResolutionOrder3", 10)};
  }
  // Members whose kind is not renamed come first in a group, so they keep their names.
  sortDescriptors.clear();
  // Descending order puts the folders (true) first when only files are renamed; ascending puts the
  // files first when files are not. With both kinds renamed no such rule is added, and the
  // configured orders alone decide.
  if (processFiles && !processFolders) {
    sortDescriptors.push_back({"treatAsFolder", false, false});
  } else if (!processFiles) {
    sortDescriptors.push_back({"treatAsFolder", true, false});
  }
  for (const store::SortDescriptor& rule : sortDescriptorsForModes(orders)) {
    sortDescriptors.push_back(rule);
  }

  const FetchRequest folders(
      processSubfolders ? Entity::Node : Entity::GhostNode,
      Predicate::equal("treatAsFolder", true) && Predicate::notEqual("stageFlag", flag));
  for (;;) {
    store::FetchResults batch = context->executeFetchRequest(folders);
    if (batch.empty()) break;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      std::shared_ptr<store::Node> folder = batch.at<store::Node>(i);
      if (folder == nullptr) continue;
      processFolder(*folder);
      folder->setStageFlag(flag);
      if (progressInfo != nullptr) {
        progressInfo->updateCurrentActionDescription(
            platform::formatString("%lu files processed.", counter));
      }
      context->save();
      context->refreshObject(*folder, true);
    }
    if (context->hasChanges()) break;  // a save failed; the same folders would come back
  }
  // The final names may have changed above, so the number of files to rename is counted again.
  engine.computeNumberOfFilesThatNeedRenaming(*context, FilterManager::currentFilterPredicate());
  return true;
}

void ResolveFileNameConflictsStage::processFolder(store::Node& folder) {
  // Only ids and keys are held for the folder's children, so a folder of a million items
  // stays small; the members of a clash are loaded when it is resolved.
  std::unordered_map<std::string, std::vector<std::int64_t>> table;
  {
    const std::vector<std::vector<store::StoreValue>> children = context->fetchValues(
        FetchRequest(Entity::File, Predicate::relationshipEquals("parent", &folder)),
        {"finalName"});
    table.reserve(children.size());
    for (const auto& child : children) {
      // The record's id comes ahead of the requested column, so child[1] is the finalName. "A.txt"
      // and "a.TXT" both land under the key "a.txt".
      table[conflictKey(child[1].bytes())].push_back(child[0].toInteger());
    }
  }
  // The groups are copied out because resolving them adds keys to the table, and a rehash would
  // invalidate an iteration over it.
  std::vector<std::vector<std::int64_t>> groups;
  for (auto& [key, ids] : table) {
    if (ids.size() > 1) {
      groups.push_back(ids);
    } else {
      // A child without a clash is finished at this point; members of a clash are counted one by
      // one as they are resolved.
      ++counter;
    }
  }
  if (progressInfo != nullptr) progressInfo->updateCurrentItemNumber(counter);

  for (const std::vector<std::int64_t>& ids : groups) {
    FetchRequest request(Entity::File, Predicate::objectIdIn(ids));
    request.sortDescriptors = sortDescriptors;
    std::vector<std::shared_ptr<store::ManagedObject>> members =
        context->executeFetchRequest(request).all();
    // Each group starts its distinguishers afresh, so the numbers or letters do not run on from
    // one clash to the next.
    conflictCounter = 0;
    bool kept = false;
    for (const auto& object : members) {
      auto member = store::recordAs<store::FileMO>(object);
      if (member == nullptr) continue;
      const bool renamed = member->treatAsFolder() ? processFolders : processFiles;
      // At most one member keeps the shared name. With firstUnchanged it is the first in sort
      // order, whatever its kind; otherwise it is the first one whose kind is not renamed, if
      // there is one.
      const bool keeps = (firstUnchanged && conflictCounter == 0) ? !kept : (!renamed && !kept);
      const std::string finalName = member->finalName();
      std::string candidate = finalName;
      if (keeps) {
        kept = true;
      } else {
        // The group's own key is in the table, so a member that does not keep its name gets at
        // least one distinguisher. With scheme 9 and the children "photo.jpg", "Photo.jpg" and
        // "photoa.jpg", all renamable, the first member tries "photoa.jpg", finds it taken and
        // gets "photob.jpg"; the second gets a "c". Each try starts from finalName, so
        // distinguishers do not pile up.
        while (table.count(conflictKey(candidate)) != 0) {
          candidate = addDistinguisherToName(finalName);
        }
      }
      // Claiming the key at once keeps later members and later groups from choosing the same name.
      // From here on only the presence of a key matters, not the ids stored under it.
      table[conflictKey(candidate)] = {member->objectId()};
      member->setFinalName(candidate);
      member->setDiff(differsInComposedForm(candidate, member->name()));
      ++counter;
      if (progressInfo != nullptr) progressInfo->updateCurrentItemNumber(counter);
    }
  }
}

std::string ResolveFileNameConflictsStage::addDistinguisherToName(const std::string& name) {
  // "Pre" schemes count from 1, "post" schemes from 0.
  static const struct {
    const char* format;
    bool pre;
    bool letters;
  } kSchemes[] = {
      {"(%lu)", true, false},    {"(%lu)", false, false},   {"(%@)", false, true},
      {"(%02lu)", true, false},  {"(%02lu)", false, false}, {"(%03lu)", true, false},
      {"(%03lu)", false, false}, {"%lu", true, false},      {"%lu", false, false},
      {"%@", false, true},       {"%02lu", true, false},    {"%02lu", false, false},
      {"%03lu", true, false},    {"%03lu", false, false},
  };
  // The settings never hold another scheme; fall back to the default one if they do.
  const auto& s = kSchemes[scheme >= 0 && scheme <= 13 ? scheme : 9];
  // Each call uses up one value, even when the caller then finds the name taken. Scheme 0 gives
  // "(1)" first and scheme 1 gives "(0)"; a letter scheme starts from 0, which is "a".
  const std::uint64_t value = s.pre ? ++conflictCounter : conflictCounter++;
  std::string distinguisher;
  if (s.letters) {
    icu::UnicodeString letters = fromUtf8(uNumToAlpha(value));
    distinguisher = platform::formatString(s.format, toUtf8(letters.toLower()));
  } else {
    distinguisher = platform::formatString(s.format, value);
  }
  // Only the last dot counts: with the distinguisher "1", "archive.tar.gz" becomes
  // "archive.tar1.gz", and "notes" becomes "notes1".
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name + distinguisher;
  return name.substr(0, dot) + distinguisher + name.substr(dot);
}

// Writes n in base 26 with "A" as the zero digit, adding each higher digit at the front: 0 gives
// "A", 25 gives "Z", 26 gives "BA" and 27 gives "BB".
std::string ResolveFileNameConflictsStage::uNumToAlpha(std::uint64_t n) {
  std::string text;
  std::uint64_t place = 1;
  for (;;) {
    const std::uint64_t digit = (n / place) % 26;
    text.insert(text.begin(), static_cast<char>('A' + digit));
    // The test follows the insertion, so 0 still yields one letter. For 26 the first pass writes
    // "A" and leaves 26; the second writes "B", and 1 * 26 accounts for the rest.
    if (n == digit * place) break;
    n -= digit * place;
    place *= 26;
  }
  return text;
}

}  // namespace velmora
