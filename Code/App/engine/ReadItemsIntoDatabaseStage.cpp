/*
 * Turns the source items into File records, walking into folders when subfolders are wanted.
 * process() and readFolderContents() pass each path to createOneFileWithPath(), which links the
 * new record to the node parentFor() finds or makes for its folder. The last parent and the table
 * of folder ids are shared by these methods and cleared at the start of each run. Flags on the
 * source items keep a later run from reading the same item twice, and the engine's totals are
 * computed last.
 */
#include "engine/ReadItemsIntoDatabaseStage.h"

#include <fts.h>

#include <cstring>
#include <vector>

#include "engine/EngineController.h"
#include "engine/FilterManager.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "metadata/FileManager.h"
#include "platform/DebugLog.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {

using platform::DLog;
using store::Entity;
using store::FetchRequest;
using store::Predicate;

// Static, so all instances share it; process() does not reset it with the per-run fields.
std::atomic<std::uint64_t> ReadItemsIntoDatabaseStage::manualOrderCounter{0};

namespace {

// Counted over the whole run and not per folder: commits come at 5000, 10000 and so on.
constexpr std::uint64_t kCommitEvery = 5000;

std::string lastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a/b.txt" gives "/a", "/a" gives "/", and a path without a slash gives an empty string.
std::string withoutLastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The display form of a name: the file system's ":" shows as "/".
std::string displayName(std::string name) {
  for (char& c : name) {
    if (c == ':') c = '/';
  }
  return name;
}

}  // namespace

bool ReadItemsIntoDatabaseStage::process() {
  // The same stage object runs again when the pipeline repeats its stages; a folder record or id
  // left from the earlier attempt would belong to a context that no longer exists.
  readCounter = 0;
  lastParentFolderPath.clear();
  lastParentFolder.reset();
  folderIds.clear();
  if (progressInfo != nullptr) {
    progressInfo->updateCurrentActionDescription("start processing..");
    progressInfo->updateIsIndeterminate(true);
    progressInfo->signalQuickSwitchToLongProcessingMode();
  }
  RenameEngine& engine = RenameEngine::sharedInstance();
  engine.setNeedToRedoConflictResolution(true, *context);

  store::FetchResults items = context->executeFetchRequest(FetchRequest(Entity::SourceItem));
  if (items.empty()) {
    DLog("No source items yet, interrupting pipeline");
    // False stops the pipeline, so the stages after this one do not run on an empty list.
    return false;
  }
  // Hold the source items: reading commits (and refaults) every few thousand records.
  std::vector<std::shared_ptr<store::SourceItem>> sourceItems;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (auto item = items.at<store::SourceItem>(i)) sourceItems.push_back(std::move(item));
  }
  items = store::FetchResults();

  // Without a controller or settings, subfolders are not read.
  const bool subfolders =
      EngineController::current() != nullptr &&
      EngineController::current()->globalSettings() != nullptr &&
      EngineController::current()->globalSettings()->shouldProcessSubfolders() == 1;
  FileManager& files = FileManager::sharedInstance();
  for (const auto& item : sourceItems) {
    const std::string path = item->path();
    if (progressInfo != nullptr) {
      progressInfo->updateCurrentActionDescription(
          platform::formatString("Processing item: %@", path));
    }
    const bool visible = !files.isInvisible(path);
    // A bundle is a folder on disk but counts as one item here, so its contents are not read.
    if (files.isFile(path) || files.isBundle(path)) {
      if (item->readInRoot()) continue;
      if (visible) {
        createOneFileWithPath(path, true, false);
        // Set only when a record was made, so an item that is invisible now is looked at again in
        // the next run.
        item->setReadInRoot(true);
      }
      continue;
    }
    // The folder and its contents have separate flags. If a folder was read with subfolders off
    // and they are turned on later, this step is skipped and only the contents are added.
    if (visible && !item->readInRoot()) {
      createOneFileWithPath(path, true, true);
      item->setReadInRoot(true);
    }
    if (subfolders && !item->readInSubfolders()) {
      // Set before the walk, whose periodic commits then store it together with the children.
      item->setReadInSubfolders(true);
      readFolderContents(path);
    }
  }
  sourceItems.clear();
  lastParentFolder.reset();
  engine.computeTotalNumberOfFilesForContext(*context, FilterManager::currentFilterPredicate());
  engine.computeTotalNumberOfFilesSelectedOrNotForContext(*context);
  return true;
}

void ReadItemsIntoDatabaseStage::readFolderContents(const std::string& folder) {
  // A physical walk: symbolic links are listed as items, never followed. Entries come in the
  // folder's own order, each folder before its contents, so a child always finds its folder's
  // record already made.
  std::vector<char> root(folder.begin(), folder.end());
  // fts_open takes writable, null-terminated paths in an array that ends with a null pointer.
  root.push_back('\0');
  char* const roots[] = {root.data(), nullptr};
  // FTS_NOCHDIR matters because the working directory belongs to the whole process, not to this
  // thread. FTS_NOSTAT spares a stat call for entries whose details are not needed; such files
  // arrive as FTS_NSOK and end in the default branch.
  FTS* walk = fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR | FTS_NOSTAT, nullptr);
  if (walk == nullptr) {
    DLog("could not read the folder %@: %@", folder, std::strerror(errno));
    return;
  }
  FileManager& files = FileManager::sharedInstance();
  while (FTSENT* entry = fts_read(walk)) {
    // process() has dealt with this folder's own record already.
    if (entry->fts_level == 0) continue;  // the added folder itself
    const std::string path(entry->fts_path, entry->fts_pathlen);
    switch (entry->fts_info) {
      case FTS_D: {
        if (files.isInvisible(path)) {
          fts_set(walk, entry, FTS_SKIP);  // nothing below an invisible folder is read
        } else if (files.isBundle(path)) {
          createOneFileWithPath(path, false, false);  // listed as one item
          fts_set(walk, entry, FTS_SKIP);
        } else {
          createOneFileWithPath(path, false, true);
        }
        break;
      }
      case FTS_DP:
        break;  // leaving a folder
      case FTS_DNR:
      case FTS_ERR:
        DLog("could not read %@: %@", path, std::strerror(entry->fts_errno));
        if (entry->fts_info == FTS_DNR && !files.isInvisible(path)) {
          createOneFileWithPath(path, false, true);  // the folder is listed, its contents not
        }
        break;
      case FTS_DC:
        break;  // a cycle; cannot happen without following links
      default:
        // Files, symbolic links and entries without stat details all end here and become plain
        // items.
        if (!files.isInvisible(path)) createOneFileWithPath(path, false, false);
        break;
    }
  }
  fts_close(walk);
}

void ReadItemsIntoDatabaseStage::createOneFileWithPath(const std::string& path, bool root,
                                                       bool folder) {
  // The text is built for every 64th record only (0, 64, 128...), while the item number below is
  // updated each time.
  if (progressInfo != nullptr && readCounter % 64 == 0) {
    progressInfo->updateCurrentActionDescription(platform::formatString("Processing: %@", path));
  }
  auto file = context->insert<store::FileMO>(Entity::File);
  file->setManualOrder(nextManualOrder());
  file->setFullPath(path);
  // The last component is cut off before the conversion, because a display name can contain "/"
  // that is no separator.
  const std::string name = displayName(lastComponent(path));
  file->setName(name);
  // Starts equal to the name, so a new record asks for no change.
  file->setFinalName(name);
  file->setRoot(root);
  file->setTreatAsFolder(folder);
  const std::string parentPath = withoutLastComponent(path);
  file->setParentPath(parentPath);
  // Comes before the block below: parentFor() leaves the parent in lastParentFolder, and a folder
  // must then put itself there to serve its children.
  file->setParent(parentFor(parentPath).get());
  if (folder) {
    // Its children come next and look for it as their parent.
    lastParentFolderPath = path;
    lastParentFolder = file;
    folderIds[path] = file->objectId();
  }
  ++readCounter;
  if (progressInfo != nullptr) progressInfo->updateCurrentItemNumber(readCounter);
  if (readCounter % kCommitEvery == 0) {
    if (progressInfo != nullptr) {
      progressInfo->updateCurrentActionDescription(
          platform::formatString("%lu files read. Committing..", readCounter));
    }
    // Called when the new record is complete. The context is refaulted but not reset, so
    // lastParentFolder and the source items held by process() remain registered.
    saveAndRefaultObjects();
  }
}

std::shared_ptr<store::Node> ReadItemsIntoDatabaseStage::parentFor(const std::string& parentPath) {
  // Neighbours in one folder usually need only this comparison. For /a/1, /a/sub/x, /a/2 the third
  // path no longer matches, and "/a" comes from folderIds.
  if (lastParentFolder != nullptr && parentPath == lastParentFolderPath) return lastParentFolder;
  std::shared_ptr<store::Node> parent;
  if (auto known = folderIds.find(parentPath); known != folderIds.end()) {
    parent = store::recordAs<store::Node>(context->objectWithId(known->second, Entity::Node));
  }
  store::FetchResults found;
  if (parent == nullptr) {
    // Reached when the id table does not help, for example for a folder recorded by an earlier
    // run. The limit of 2 is enough to tell a single match from several, and only a single match
    // is taken.
    found = context->executeFetchRequest(
        FetchRequest(Entity::Node, Predicate::equal("fullPath", parentPath), 2));
  }
  if (parent != nullptr) {
    // found in this run
  } else if (found.size() == 1) {
    parent = found.at<store::Node>(0);
  } else {
    // Stands for a folder that holds items without being listed: adding only /a/b.txt makes one
    // for "/a", named "a". It is given no parent here, so the chain of parents ends at it.
    auto ghost = context->insert<store::GhostNode>(Entity::GhostNode);
    ghost->setFullPath(parentPath);
    ghost->setName(displayName(lastComponent(parentPath)));
    ghost->setTreatAsFolder(true);
    parent = ghost;
  }
  // Remembered whichever way the parent was found, so the next item of this folder needs no query.
  folderIds[parentPath] = parent->objectId();
  lastParentFolderPath = parentPath;
  lastParentFolder = parent;
  return parent;
}

}  // namespace velmora
