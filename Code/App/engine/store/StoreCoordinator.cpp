/*
 * Owns the lifetime of the one open store and tells contexts where to connect. addStore opens a
 * keeper connection, creates the schema and publishes a ConnectionTarget; migrateToMemory copies
 * the data into a new memory database and swaps the keeper; removeStore closes it. Each of these
 * changes raises the generation, which is how contexts learn that their connection is out of date.
 * Store state has one mutex and the save observers another, so announceSave does not take the
 * store lock.
 */
#include "engine/store/StoreCoordinator.h"

#include <sqlite3.h>
#include <unistd.h>

#include "engine/store/ObjectContext.h"
#include "engine/store/Schema.h"
#include "engine/store/detail/SqlBuilder.h"
#include "engine/store/detail/Sqlite.h"

namespace velmora::store {
namespace {

// Connections that open the same name in this process share one database, so each store needs a
// new name; otherwise it could attach to an older one that a context still holds open. The first
// call in process 4321 gives "file:velmora-memory-4321-1?mode=memory&cache=shared".
std::string memoryStoreUri() {
  static std::atomic<int> counter{0};
  return "file:velmora-memory-" + std::to_string(getpid()) + "-" + std::to_string(++counter) +
         "?mode=memory&cache=shared";
}

std::string columnType(AttributeType type) {
  switch (type) {
    case AttributeType::String:
      return "TEXT";
    case AttributeType::Bytes:
      return "BLOB";
    case AttributeType::Double:
      return "REAL";
    // Boolean, Int32, UInt64 and ToOne all land here; a ToOne column holds the id of the related
    // record.
    default:
      return "INTEGER";
  }
}

}  // namespace

StoreCoordinator::StoreCoordinator() = default;

StoreCoordinator::~StoreCoordinator() { closeKeeper(); }

// Callers hold mutex_, apart from the destructor. Closing the last connection to a memory database
// discards its contents. Resetting the pointer makes a second call harmless.
void StoreCoordinator::closeKeeper() {
  if (keeper_ != nullptr) sqlite3_close_v2(keeper_);
  keeper_ = nullptr;
}

// Builds one script from the table descriptions, so a new attribute needs no SQL here: depth
// becomes "depth" INTEGER DEFAULT 0. IF NOT EXISTS lets an existing file be opened again, but a
// table already in it keeps its old columns.
bool StoreCoordinator::createSchema(sqlite3* db, std::string* error) {
  std::string sql;
  for (const TableDescription* table : allTables()) {
    sql += "CREATE TABLE IF NOT EXISTS " + std::string(table->sqlName) + " (id INTEGER PRIMARY KEY";
    if (detail::isNodeTable(*table)) sql += ", kind INTEGER NOT NULL";
    for (const AttributeDescription& column : table->columns) {
      sql += ", " + detail::quoted(column.name) + " " + columnType(column.type);
      // Inserts leave out the values equal to these defaults.
      if (column.defaultValue.isInteger()) {
        sql += " DEFAULT " + std::to_string(column.defaultValue.toInteger());
      }
    }
    sql += ");\n";
  }
  // The ordering stages walk from folders to their children and along the renaming-order
  // links. Stage flags have no index: batch runs resume after the last id they handled, and
  // an index would cost every insert and every flag change.
  sql +=
      "CREATE INDEX IF NOT EXISTS node_parent ON node(\"parent\");\n"
      "CREATE INDEX IF NOT EXISTS source_item_path ON source_item(\"path\");\n"
      "CREATE INDEX IF NOT EXISTS node_cannot ON node(\"cannotBeRenamedBefore\") "
      "WHERE \"cannotBeRenamedBefore\" IS NOT NULL;\n"
      "CREATE INDEX IF NOT EXISTS node_must ON node(\"mustBeRenamedBefore\") "
      "WHERE \"mustBeRenamedBefore\" IS NOT NULL;\n";
  // execute runs the whole script again when another connection is in the way, which works because
  // each statement has IF NOT EXISTS.
  return detail::execute(db, sql, error);
}

bool StoreCoordinator::addStore(StoreKind kind, const std::string& path, std::string* error) {
  std::lock_guard lock(mutex_);
  if (keeper_ != nullptr) {
    if (error != nullptr) *error = "a store is already open";
    return false;
  }
  const bool memory = kind == StoreKind::InMemory;
  const std::string uri = memory ? memoryStoreUri() : path;
  std::string problem;
  sqlite3* db = detail::openConnection(uri, memory, &problem);
  // With a write-ahead log, readers on other connections can go on while one connection writes. A
  // memory database cannot use this mode, so it is skipped there.
  if (db != nullptr && !memory && !detail::execute(db, "PRAGMA journal_mode=WAL", &problem)) {
    sqlite3_close_v2(db);
    db = nullptr;
  }
  if (db != nullptr && !createSchema(db, &problem)) {
    sqlite3_close_v2(db);
    db = nullptr;
  }
  if (db == nullptr) {
    if (error != nullptr) {
      *error = memory ? "could not create the memory store: " + problem
                      : "could not open the store at " + path + ": " + problem;
    }
    return false;
  }
  keeper_ = db;
  kind_ = kind;
  path_ = memory ? std::string() : path;
  // Members are set only after open and schema have both succeeded, so a failed call leaves the
  // coordinator as it was. The counter starts at 1, so the first store gets generation 2.
  target_ = {true, uri, memory, ++generation_};
  return true;
}

bool StoreCoordinator::migrateToMemory(std::string* error) {
  std::lock_guard lock(mutex_);
  if (keeper_ == nullptr || kind_ == StoreKind::InMemory) {
    if (error != nullptr) *error = keeper_ == nullptr ? "no store is open" : "already in memory";
    return false;
  }
  const std::string uri = memoryStoreUri();
  std::string problem;
  sqlite3* memory = detail::openConnection(uri, true, &problem);
  if (memory == nullptr) {
    if (error != nullptr) *error = problem;
    return false;
  }
  // The destination comes first and the source second. The old keeper stays in place until the
  // copy is complete, so a failure leaves the file store in use.
  sqlite3_backup* backup = sqlite3_backup_init(memory, "main", keeper_, "main");
  int rc = SQLITE_ERROR;
  if (backup != nullptr) {
    do {
      // -1 asks for all remaining pages in one step. When a lock is in the way, the loop sleeps 5
      // ms and tries again, with mutex_ held throughout.
      rc = sqlite3_backup_step(backup, -1);
      if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(5);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
  }
  if (rc != SQLITE_DONE) {
    // SQLite records backup errors on the destination connection, so the text must be read before
    // that connection is closed.
    if (error != nullptr) *error = sqlite3_errmsg(memory);
    sqlite3_close_v2(memory);
    return false;
  }
  closeKeeper();
  keeper_ = memory;
  kind_ = StoreKind::InMemory;
  path_.clear();
  target_ = {true, uri, true, ++generation_};
  return true;
}

void StoreCoordinator::removeStore() {
  std::lock_guard lock(mutex_);
  closeKeeper();
  // The empty target has valid false and generation 0, a number the counter never hands out to a
  // store.
  target_ = {};
  ++generation_;
}

bool StoreCoordinator::hasStore() const {
  std::lock_guard lock(mutex_);
  return keeper_ != nullptr;
}

StoreKind StoreCoordinator::storeKind() const {
  std::lock_guard lock(mutex_);
  // Tells the kind of the last store opened, also after removeStore; before the first store it is
  // SQLite.
  return kind_;
}

std::string StoreCoordinator::storeDescription() const {
  std::lock_guard lock(mutex_);
  if (keeper_ == nullptr) return "no store";
  return kind_ == StoreKind::InMemory ? "InMemory store" : "SQLite store at " + path_;
}

StoreCoordinator::ConnectionTarget StoreCoordinator::connectionTarget() const {
  std::lock_guard lock(mutex_);
  // Returned as a copy made under the lock, so the uri and the generation belong to the same
  // store.
  return target_;
}

std::unique_ptr<ObjectContext> StoreCoordinator::newContext() {
  return std::make_unique<ObjectContext>(*this);
}

std::uint64_t StoreCoordinator::addSaveObserver(SaveObserver observer) {
  std::lock_guard lock(observersMutex_);
  // Tokens start at 1, so a caller may use 0 for "not registered".
  const std::uint64_t token = nextObserverToken_++;
  observers_[token] = std::move(observer);
  return token;
}

void StoreCoordinator::removeSaveObserver(std::uint64_t token) {
  std::lock_guard lock(observersMutex_);
  // An unknown token is ignored. An announcement already under way works from its own copy and may
  // still call the removed observer.
  observers_.erase(token);
}

void StoreCoordinator::announceSave(const SaveNotification& notification) {
  std::vector<SaveObserver> observers;
  {
    std::lock_guard lock(observersMutex_);
    for (const auto& [token, observer] : observers_) observers.push_back(observer);
  }
  // Called outside the lock: an observer may wait for the main thread, which may itself be
  // adding or removing observers.
  for (const SaveObserver& observer : observers) observer(notification);
}

}  // namespace velmora::store
