/*
 * Opens the store and its main context on first use, keeps that context in step with saves made
 * through other contexts, and drops both together. managedObjectContext() holds the context lock
 * while it asks for the coordinator, which takes the creation lock, so code that needs both must
 * not take them one by one in the reverse order. A failed opening leaves no coordinator behind,
 * and the next call tries again.
 */
#include "engine/FileDatabase.h"

#include <unistd.h>

#include "engine/RenameEngine.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "engine/store/StoreCoordinator.h"
#include "platform/DebugLog.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

namespace velmora {

using platform::DLog;

FileDatabase::FileDatabase(ErrorReporter showError) : showError_(std::move(showError)) {}

FileDatabase::~FileDatabase() { clear(); }

std::string FileDatabase::storePath() { return platform::applicationSupportFolder() + "/vlmr9.db"; }

store::StoreCoordinator* FileDatabase::persistentStoreCoordinator() {
  std::lock_guard lock(persistentStoreCreationToken);
  if (coordinator_) return coordinator_.get();

  const std::string folder = platform::applicationSupportFolder();
  std::string problem;
  if (!platform::createFolderWithParents(folder, &problem)) {
    DLog("could not create %@: %@", folder, problem);
  }
  const std::string path = storePath();
  // The database is scratch for one run: whatever an earlier run (or a crash) left goes.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) unlink((path + suffix).c_str());

  auto coordinator = std::make_unique<store::StoreCoordinator>();
  const bool memory = platform::UserDefaults::standard().integerForKey("store") == 1;
  if (!coordinator->addStore(memory ? store::StoreKind::InMemory : store::StoreKind::SQLite, path,
                             &problem)) {
    DLog("could not add store: %@", problem);
    if (showError_) showError_(problem);
    return nullptr;
  }
  saveObserver_ = coordinator->addSaveObserver(
      [this](const store::SaveNotification& n) { managedObjectContextDidSave(n); });
  coordinator_ = std::move(coordinator);
  return coordinator_.get();
}

store::ObjectContext* FileDatabase::managedObjectContext() {
  std::lock_guard lock(contextAccessToken);
  if (mainContext_) return mainContext_.get();
  store::StoreCoordinator* coordinator = persistentStoreCoordinator();
  if (coordinator == nullptr) return nullptr;
  mainContext_ = coordinator->newContext();
  mainContext_->insertNewObject(store::Entity::EngineControl);
  std::string error;
  // A failed first save is reported, but the context is kept and returned all the same.
  if (!mainContext_->save(&error)) {
    DLog("could not save: %@", error);
    if (showError_) showError_(error);
  }
  return mainContext_.get();
}

void FileDatabase::managedObjectContextDidSave(const store::SaveNotification& notification) {
  if (RenameEngine::sharedInstance().busyMigratingStore()) return;
  {
    // This lock is released before the wait below: the main thread takes the same mutex in the
    // posted block, so a saving thread that still held it would wait for ever.
    std::lock_guard lock(contextAccessToken);
    if (!mainContext_ || notification.context == mainContext_.get()) return;
  }
  platform::MainThread::postAndWait([this, &notification] {
    std::lock_guard lock(contextAccessToken);
    // clear() may have run between the check above and this block, so the context is tested again.
    if (!mainContext_) return;
    mainContext_->lock();
    mainContext_->mergeChangesFromContextDidSave(notification);
    mainContext_->unlock();
  });
}

void FileDatabase::clear() {
  std::scoped_lock lock(persistentStoreCreationToken, contextAccessToken);
  if (mainContext_) mainContext_->reset();
  mainContext_.reset();
  if (coordinator_) {
    // The observer captures a pointer to this object, so it is taken off before the coordinator
    // goes.
    coordinator_->removeSaveObserver(saveObserver_);
    coordinator_->removeStore();
  }
  coordinator_.reset();
}

}  // namespace velmora
