#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/store/FetchResults.h"
#include "engine/store/ManagedObject.h"
#include "engine/store/Predicate.h"
#include "engine/store/Schema.h"

struct sqlite3;

namespace velmora::store {

class Node;
class StoreCoordinator;
struct SaveNotification;

namespace detail {
class Statement;
class StatementCache;
}  // namespace detail

// A scratch pad of records over the coordinator's store, with a connection of its own. One
// context per thread: every call comes from the thread that uses it, except lock()/unlock(),
// which let another thread use the main context around a save of its own.
//
// The context knows each loaded record once (an identity map that does not keep records
// alive) and holds the records with unsaved changes until save() writes them all in one
// transaction. Fetches and counts read the store as of the last save: unsaved inserts,
// deletes and changed values do not take part in matching or ordering, but records already
// loaded here keep their unsaved values.
class ObjectContext final {
 public:
  explicit ObjectContext(StoreCoordinator& coordinator);
  ~ObjectContext();
  ObjectContext(const ObjectContext&) = delete;
  ObjectContext& operator=(const ObjectContext&) = delete;

  StoreCoordinator& coordinator() const { return coordinator_; }

  // A new record with the attribute defaults; it reaches the store with the next save.
  std::shared_ptr<ManagedObject> insertNewObject(Entity entity);
  template <typename T>
  std::shared_ptr<T> insert(Entity entity) {
    return recordAs<T>(insertNewObject(entity));
  }

  // The matching records, in order; a failure is logged, reported in *error and gives an
  // empty result.
  FetchResults executeFetchRequest(const FetchRequest& request, std::string* error = nullptr);
  std::size_t countForFetchRequest(const FetchRequest& request, std::string* error = nullptr);
  // The id and the given attributes of each matching record, without making records: for
  // callers that only read a few values of many records. Row i holds the id, then the keys.
  std::vector<std::vector<StoreValue>> fetchValues(const FetchRequest& request,
                                                   const std::vector<std::string>& keys,
                                                   std::string* error = nullptr);

  // The ids of the matching records, in order (no records are made).
  std::vector<std::int64_t> fetchIds(const FetchRequest& request, std::string* error = nullptr);
  // A record of a known class, loaded only when it is first read: the loaded one when there
  // is one, else a fault.
  std::shared_ptr<ManagedObject> faultForObjectId(std::int64_t id, Entity entity);
  // Writes attribute values (by column) of a record at the next save without loading it, for
  // stages that touch every record. A record loaded in this context takes them as ordinary
  // changes instead.
  void setValuesForObjectId(std::int64_t id, Entity entity,
                            std::vector<std::pair<int, StoreValue>> values);

  // Marks the record (and a node's children) for removal at the next save.
  void deleteObject(ManagedObject& object);
  // Removes every record of a whole table (Node, SourceItem, ProcessingError, ...) in one
  // transaction, saving this context's changes first, and announces it as a save. Returns the
  // number removed, or none with *error.
  std::optional<std::size_t> deleteAllObjects(Entity entity, std::string* error = nullptr);

  // Writes every change in one transaction and announces it; on failure nothing is written,
  // the changes stay and *error says why.
  bool save(std::string* error = nullptr);
  bool hasChanges() const { return !changed_.empty() || !blindUpdates_.empty(); }

  // Drops the record's loaded values; with mergeChanges its unsaved changes are kept.
  void refreshObject(ManagedObject& object, bool mergeChanges);
  std::vector<std::shared_ptr<ManagedObject>> registeredObjects();
  // Forgets every record and every unsaved change.
  void reset();

  // The record with this id: the loaded one, or a fault that loads on first access.
  std::shared_ptr<ManagedObject> objectWithId(std::int64_t id, Entity entity);

  // Applies another context's save: the records it changed or deleted drop their values
  // here, store values winning over unsaved ones.
  void mergeChangesFromContextDidSave(const SaveNotification& notification);

  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  friend class ManagedObject;
  friend class Node;
  friend class FetchResults;

  bool ensureConnection(std::string* error);
  void forgetAllRecords();
  std::shared_ptr<ManagedObject> makeRecord(Entity entity, std::int64_t id);
  std::shared_ptr<ManagedObject> registeredObject(std::int64_t id);
  void registerObject(const std::shared_ptr<ManagedObject>& object);
  void fulfillFault(ManagedObject& object);
  void noteChanged(ManagedObject& object);
  void forgetChange(ManagedObject& object);
  // Loads the rows of these ids (one table) into records, in the given order.
  std::vector<std::shared_ptr<ManagedObject>> loadRecords(const EntityDescription& entity,
                                                          const std::vector<std::int64_t>& ids);
  std::shared_ptr<ManagedObject> recordFromRow(const EntityDescription& entity, void* statement,
                                               int firstColumn);
  std::vector<std::int64_t> childIdsInStore(std::int64_t parentId);
  std::vector<std::shared_ptr<Node>> childrenOf(Node& node);
  bool writeChanges(SaveNotification& notification, std::string* error);
  // Runs the query for the id and the keys and hands each row to the function.
  bool forEachRow(const FetchRequest& request, const std::vector<std::string>& keys,
                  const std::function<void(detail::Statement&)>& row, std::string* error);

  StoreCoordinator& coordinator_;
  std::recursive_mutex mutex_;
  sqlite3* db_ = nullptr;
  std::uint64_t generation_ = 0;
  std::unique_ptr<detail::StatementCache> statements_;
  std::unordered_map<std::int64_t, std::weak_ptr<ManagedObject>> registered_;
  std::size_t registeredPurgeAt_ = 1024;
  // Records with unsaved changes, each once (ManagedObject::pendingChange_ says whether).
  std::vector<std::shared_ptr<ManagedObject>> changed_;
  // Values written by id for records that are not loaded here.
  struct BlindUpdate {
    const TableDescription* table;
    std::int64_t id;
    std::vector<std::pair<int, StoreValue>> values;
  };
  std::vector<BlindUpdate> blindUpdates_;
};

}  // namespace velmora::store
