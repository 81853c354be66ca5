#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/Schema.h"
#include "engine/store/StoreValue.h"

namespace velmora::store {

class ObjectContext;

// Only a context creates records.
class RecordKey {
 private:
  RecordKey() = default;
  friend class ObjectContext;
};

// One record of the file database, owned by shared pointers: its context holds it strongly
// only while it has unsaved changes, so records nobody uses are released (and loaded again
// from the store when asked for). A record belongs to one context and is used on that
// context's thread. A fault (after a refresh or when created by a relationship) loads its
// values on first access; a record whose context was reset or dropped keeps the values it had
// and can no longer load or save.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
 public:
  virtual ~ManagedObject() = default;
  ManagedObject(const ManagedObject&) = delete;
  ManagedObject& operator=(const ManagedObject&) = delete;

  const EntityDescription& entityDescription() const { return entity_; }
  Entity entity() const { return entity_.entity; }
  std::string_view entityName() const { return entity_.name; }
  // Permanent from insertion on, unique within the store across every entity.
  std::int64_t objectId() const { return id_; }
  ObjectContext* managedObjectContext() const { return context_; }

  bool isInserted() const { return inserted_; }
  bool isUpdated() const { return changedMask_ != 0 && !inserted_; }
  bool isDeleted() const { return deleted_; }
  bool isFault() const { return faulted_; }
  bool hasChanges() const { return inserted_ || deleted_ || changedMask_ != 0; }

  // Attribute access by name. Unknown keys read as none and are refused by setValue, which
  // then returns false. A to-one relationship reads as the related record's id.
  StoreValue valueForKey(std::string_view key);
  bool setValue(StoreValue value, std::string_view key);

  // "<entity> { key = value; ... }" with every attribute, for logs and the database dump.
  std::string description();

  ManagedObject(RecordKey, ObjectContext* context, const EntityDescription& entity,
                std::int64_t id);

 protected:
  const StoreValue& get(int column);
  void set(int column, StoreValue value);
  std::string getString(int column) { return get(column).bytes(); }
  bool getBool(int column) { return get(column).toBool(); }
  std::int64_t getInt(int column) { return get(column).toInteger(); }
  double getReal(int column) { return get(column).toReal(); }

  // To-one relationships. Setting one with an inverse also updates the records on the other
  // side, so both directions always agree.
  std::shared_ptr<ManagedObject> related(int column);
  void setRelated(int column, ManagedObject* target);

  // Called when the record drops its values; records with state of their own clear it here.
  virtual void didTurnIntoFault() {}

 private:
  friend class ObjectContext;
  void setRaw(int column, StoreValue value);  // no inverse upkeep
  void ensureLoaded();

  ObjectContext* context_;
  const EntityDescription& entity_;
  const std::int64_t id_;
  std::vector<StoreValue> values_;
  std::uint64_t changedMask_ = 0;  // columns changed since the last save
  bool faulted_ = true;
  bool inserted_ = false;
  bool deleted_ = false;
  bool pendingChange_ = false;  // listed among its context's unsaved changes
};

}  // namespace velmora::store
