#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace velmora {

namespace store {
class ObjectContext;
class StoreCoordinator;
struct SaveNotification;
}  // namespace store

// The file database of one run of the application: its store (a file "vlmr9.db" in the
// application support folder, deleted before every opening, or memory when the setting
// "store" is 1) and the main-thread context. Owned by the application controller.
//
// Both are created on first use, from any thread, under their own locks. Every save of
// another context is merged into the main context on the main thread, the saving thread
// waiting, with the main context locked; merges are skipped while the engine migrates the
// store into memory.
class FileDatabase final {
 public:
  // Problems the user must see (a store that cannot be opened, a failed first save) go here.
  using ErrorReporter = std::function<void(const std::string& message)>;

  explicit FileDatabase(ErrorReporter showError);
  ~FileDatabase();
  FileDatabase(const FileDatabase&) = delete;
  FileDatabase& operator=(const FileDatabase&) = delete;

  // None when the store could not be opened (the user has been told).
  store::StoreCoordinator* persistentStoreCoordinator();
  store::ObjectContext* managedObjectContext();
  void managedObjectContextDidSave(const store::SaveNotification& notification);

  // Drops the store and the main context; the next use starts an empty database.
  void clear();

  // "<application support folder>/vlmr9.db".
  static std::string storePath();

 private:
  const ErrorReporter showError_;
  std::mutex persistentStoreCreationToken;
  std::unique_ptr<store::StoreCoordinator> coordinator_;  // guarded by the creation token
  std::uint64_t saveObserver_ = 0;
  std::recursive_mutex contextAccessToken;
  std::unique_ptr<store::ObjectContext> mainContext_;  // guarded by contextAccessToken
};

}  // namespace velmora
