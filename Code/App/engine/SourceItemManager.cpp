/*
 * Keeps the list of source items as records in the current controller's main context, which is
 * looked up when needed rather than stored. Methods that change records do so between lock() and
 * unlock(), then call saveLocked(), which takes the lock again for the save. Without a context,
 * additions fail, removals do nothing, and the queries answer as they would for an empty list.
 */
#include "engine/SourceItemManager.h"

#include <sys/stat.h>

#include "engine/EngineController.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "metadata/FileManager.h"
#include "platform/DebugLog.h"

namespace velmora {

using platform::DLog;
using store::Entity;
using store::FetchRequest;
using store::Predicate;

namespace {

store::ObjectContext* mainContext() {
  EngineController* controller = EngineController::current();
  return controller != nullptr ? controller->managedObjectContext() : nullptr;
}

// Saves the main context under its lock, as every change made here must be.
void saveLocked(store::ObjectContext& context) {
  // Callers in this document release their own lock first, so the lock is taken afresh here.
  context.lock();
  std::string error;
  if (!context.save(&error)) DLog("could not save: %@", error);
  context.unlock();
}

// lstat() does not follow links, so a symbolic link whose target is gone still counts as existing.
bool exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// "/a/b" gives "/a", which gives "/". A path without a slash gives "/" as well, so repeated calls
// end at the root, which checkPathValidity() relies on.
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool SourceItemManager::addSourceItem(const std::string& path) {
  DLog("addSourceItem: %@", path);
  store::ObjectContext* context = mainContext();
  if (context == nullptr || !exists(path)) return false;
  context->lock();
  const bool listed = context->countForFetchRequest(
                          FetchRequest(Entity::SourceItem, Predicate::equal("path", path), 1)) > 0;
  FileManager& files = FileManager::sharedInstance();
  const bool directory = !files.isFile(path);
  // The added slash keeps "/a/bc" from counting as an item inside "/a/b". The opposite case, a
  // listed folder above the path, is what checkPathValidity() tests.
  const bool containsListed =
      directory && context->countForFetchRequest(FetchRequest(
                       Entity::SourceItem, Predicate::beginsWith("path", path + "/"), 1)) > 0;
  if (listed || containsListed) {
    context->unlock();
    return false;
  }
  auto item = context->insert<store::SourceItem>(Entity::SourceItem);
  item->setPath(path);
  item->setTreatAsFolder(files.isFolder(path));
  context->unlock();
  saveLocked(*context);
  return true;
}

void SourceItemManager::removeItem(const std::string& path) {
  DLog("removeItem: %@", path);
  store::ObjectContext* context = mainContext();
  if (context == nullptr) return;
  context->lock();
  store::FetchResults items = context->executeFetchRequest(
      FetchRequest(Entity::SourceItem, Predicate::equal("path", path), 1));
  if (items.empty()) {
    context->unlock();
    DLog("could not find the source item!!");
    return;
  }
  context->deleteObject(*items.at(0));
  store::FetchResults records = context->executeFetchRequest(
      FetchRequest(Entity::File, Predicate::equal("fullPath", path), 1));
  if (auto record = records.at<store::FileMO>(0)) {
    std::shared_ptr<store::Node> parent = record->parent();
    // A parent with other children has to stay for them, so in that case only the record itself is
    // deleted.
    if (parent != nullptr && parent->children().size() == 1) {
      context->deleteObject(*parent);  // the record goes with it
    } else {
      context->deleteObject(*record);
    }
  }
  context->unlock();
  saveLocked(*context);
}

bool SourceItemManager::change(const std::string& oldPath, const std::string& newPath) {
  DLog("change: %@ to: %@", oldPath, newPath);
  // The old item has to go first: changing "/a/b" to "/a" in the other order would be refused,
  // because "/a" would still contain a listed item.
  removeItem(oldPath);
  addSourceItem(newPath);
  return true;
}

bool SourceItemManager::checkPathValidity(const std::string& path) {
  store::ObjectContext* context = mainContext();
  if (context == nullptr) return true;
  std::string current = path;
  // For "/a/b" this looks up "/a/b", "/a" and "/" in turn and stops at the first one listed. The
  // root is queried before the loop ends, so a listed "/" makes every absolute path invalid.
  for (;;) {
    if (context->countForFetchRequest(
            FetchRequest(Entity::SourceItem, Predicate::equal("path", current), 1)) > 0) {
      return false;
    }
    if (current == "/" || current.empty()) return true;
    current = parentOf(current);
  }
}

std::vector<std::string> SourceItemManager::pathArray() {
  std::vector<std::string> paths;
  store::ObjectContext* context = mainContext();
  if (context == nullptr) return paths;
  store::FetchResults items = context->executeFetchRequest(FetchRequest(Entity::SourceItem));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (auto item = items.at<store::SourceItem>(i)) paths.push_back(item->path());
  }
  return paths;
}

bool SourceItemManager::isEmpty() {
  store::ObjectContext* context = mainContext();
  return context == nullptr ||
         context->countForFetchRequest(FetchRequest(Entity::SourceItem, {}, 1)) == 0;
}

void SourceItemManager::resetCache() {
  store::ObjectContext* context = mainContext();
  if (context == nullptr) return;
  // All items are changed under one lock and stored by the single save at the end.
  context->lock();
  store::FetchResults items = context->executeFetchRequest(FetchRequest(Entity::SourceItem));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (auto item = items.at<store::SourceItem>(i)) {
      item->setReadInRoot(false);
      item->setReadInSubfolders(false);
    }
  }
  context->unlock();
  saveLocked(*context);
}

}  // namespace velmora
