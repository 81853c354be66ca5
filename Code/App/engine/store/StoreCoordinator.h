#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace velmora::store {

class ObjectContext;

enum class StoreKind { SQLite, InMemory };

// What one save changed, announced to the coordinator's observers on the saving thread
// right after the commit.
struct SaveNotification {
  const ObjectContext* context = nullptr;
  std::vector<std::int64_t> inserted;
  std::vector<std::int64_t> updated;
  std::vector<std::int64_t> deleted;
};

// Holds the one store of the file database: an SQLite file, or a named shared-cache memory
// database that every context's connection sees. Thread-safe.
//
// Contexts open their own connection on the current store. When the store is replaced
// (migration) or removed, the generation changes and every context drops its records and
// reconnects on its next use.
class StoreCoordinator final {
 public:
  StoreCoordinator();
  ~StoreCoordinator();
  StoreCoordinator(const StoreCoordinator&) = delete;
  StoreCoordinator& operator=(const StoreCoordinator&) = delete;

  // Opens (creating the schema of) the store; false with *error when it cannot be opened.
  // The path is ignored for the memory kind.
  bool addStore(StoreKind kind, const std::string& path, std::string* error = nullptr);
  // Copies the open store into a new memory store that replaces it.
  bool migrateToMemory(std::string* error = nullptr);
  void removeStore();

  bool hasStore() const;
  StoreKind storeKind() const;
  // E.g. "SQLite store at /home/u/.local/share/Velmora 9/vlmr9.db" or "InMemory store".
  std::string storeDescription() const;

  std::unique_ptr<ObjectContext> newContext();

  using SaveObserver = std::function<void(const SaveNotification&)>;
  std::uint64_t addSaveObserver(SaveObserver observer);
  void removeSaveObserver(std::uint64_t token);
  void announceSave(const SaveNotification& notification);

  // For contexts: the connection settings of the current store, and fresh record ids.
  struct ConnectionTarget {
    bool valid = false;
    std::string uri;
    bool memoryKind = false;
    std::uint64_t generation = 0;
  };
  ConnectionTarget connectionTarget() const;
  std::uint64_t generation() const { return generation_.load(); }
  std::int64_t allocateObjectId() { return nextObjectId_.fetch_add(1); }

 private:
  bool createSchema(sqlite3* db, std::string* error);
  void closeKeeper();

  mutable std::mutex mutex_;
  sqlite3* keeper_ = nullptr;           // guarded by mutex_; keeps a memory store alive
  ConnectionTarget target_;             // guarded by mutex_
  StoreKind kind_ = StoreKind::SQLite;  // guarded by mutex_
  std::string path_;                    // guarded by mutex_
  std::atomic<std::uint64_t> generation_{1};
  std::atomic<std::int64_t> nextObjectId_{1};

  std::mutex observersMutex_;
  std::map<std::uint64_t, SaveObserver> observers_;  // guarded by observersMutex_
  std::uint64_t nextObserverToken_ = 1;              // guarded by observersMutex_
};

}  // namespace velmora::store
