/*
 * Maps records to SQLite rows for one context. A fetch compiles a request to SQL and turns rows
 * into records through recordFromRow, which reuses the registered record of an id, so an id has
 * one live object here. Edited, inserted and deleted records gather in changed_, and updates to
 * unloaded ones in blindUpdates_; save writes both in one transaction, settles the records in
 * memory and announces the ids. Work on the store begins with ensureConnection, which drops
 * records and statements when the store has been replaced, and statements come from a cache tied
 * to that connection.
 */
#include "engine/store/ObjectContext.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/store/Records.h"
#include "engine/store/StoreCoordinator.h"
#include "engine/store/detail/SqlBuilder.h"
#include "engine/store/detail/Sqlite.h"
#include "platform/DebugLog.h"

namespace velmora::store {

using detail::Statement;

using platform::DLog;

namespace detail {

// Prepared statements of one connection, by their SQL text.
class StatementCache {
 public:
  explicit StatementCache(sqlite3* db) : db_(db) {}
  // Returns the statement reset and ready to bind, or null with the error set when the SQL does
  // not prepare. One text has one statement, so a caller must finish with it before the same text
  // is asked for again; a nested use would restart the outer loop.
  Statement* get(const std::string& sql, std::string* error) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
      Statement statement(db_, sql);
      if (!statement.valid()) {
        if (error != nullptr) *error = sqlite3_errmsg(db_);
        DLog("could not prepare %@: %@", sql, sqlite3_errmsg(db_));
        return nullptr;
      }
      it = statements_.emplace(sql, std::move(statement)).first;
    }
    it->second.reset();
    return &it->second;
  }

  // The same, looked up by a key of the caller's instead of the SQL text, so the text is
  // built only the first time (the per-record statements of a save).
  enum class Kind { Insert, Update, SelectById, Delete };
  // The key stands in for the text, so buildSql must depend on nothing but the table, kind and
  // column mask. Tables are told apart by address, which must therefore stay fixed. Failures are
  // not stored, so the next call tries to prepare again.
  template <typename BuildSql>
  Statement* get(const void* table, Kind kind, std::uint64_t columns, BuildSql buildSql,
                 std::string* error) {
    const Key key{table, kind, columns};
    auto it = byKey_.find(key);
    if (it != byKey_.end()) {
      it->second->reset();
      return it->second;
    }
    Statement* statement = get(buildSql(), error);
    if (statement != nullptr) byKey_.emplace(key, statement);
    return statement;
  }

 private:
  struct Key {
    const void* table;
    Kind kind;
    std::uint64_t columns;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<const void*>()(key.table) ^ (std::hash<std::uint64_t>()(key.columns) * 31) ^
             static_cast<std::size_t>(key.kind);
    }
  };
  sqlite3* db_;
  std::unordered_map<std::string, Statement> statements_;
  // Points into statements_. An unordered_map keeps its elements in place when it grows, and
  // entries stay until the whole cache goes, so these pointers hold.
  std::unordered_map<Key, Statement*, KeyHash> byKey_;
};

}  // namespace detail

namespace {

// Results up to this size load in the same query that finds them; larger ones first collect
// the ids and then load records batch by batch.
constexpr std::size_t kDirectLoadLimit = 5000;

// Files and ghost nodes share the node table, so the row's kind picks the class: 2 gives GhostNode
// and other values give File. In other tables the entity asked for is the answer.
const EntityDescription& entityForKind(const TableDescription& table, int kind,
                                       const EntityDescription& fallback) {
  if (!detail::isNodeTable(table)) return fallback;
  return describe(kind == 2 ? Entity::GhostNode : Entity::File);
}

bool isBlobColumn(const AttributeDescription& column) {
  return column.type == AttributeType::Bytes;
}

}  // namespace

ObjectContext::ObjectContext(StoreCoordinator& coordinator) : coordinator_(coordinator) {}

ObjectContext::~ObjectContext() {
  // Records can outlive the context, so their pointers to it are cleared first; after that they no
  // longer call into it.
  forgetAllRecords();
  statements_.reset();
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

// Opens the connection on first use and reopens it when the coordinator's generation has moved on.
// A failed open leaves db_ null, so the next call tries again. Since a reopening detaches the
// context's records, callers that hold one must check it afterwards, as fulfillFault does.
bool ObjectContext::ensureConnection(std::string* error) {
  const StoreCoordinator::ConnectionTarget target = coordinator_.connectionTarget();
  if (!target.valid) {
    if (error != nullptr) *error = "the file database has no open store";
    return false;
  }
  if (db_ != nullptr && generation_ == target.generation) return true;
  if (db_ != nullptr) {
    // The store was replaced: records of the old one mean nothing here any more.
    forgetAllRecords();
    statements_.reset();
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  db_ = detail::openConnection(target.uri, target.memoryKind, error);
  if (db_ == nullptr) return false;
  generation_ = target.generation;
  statements_ = std::make_unique<detail::StatementCache>(db_);
  return true;
}

// Detaches live records and drops unsaved work. Registered records are held weakly and may be gone
// already, while the pending ones are held strongly here, so clearing changed_ can destroy them.
void ObjectContext::forgetAllRecords() {
  for (auto& [id, weak] : registered_) {
    if (std::shared_ptr<ManagedObject> object = weak.lock()) object->context_ = nullptr;
  }
  for (auto& object : changed_) {
    object->context_ = nullptr;
    object->pendingChange_ = false;
  }
  registered_.clear();
  changed_.clear();
  blindUpdates_.clear();
  registeredPurgeAt_ = 1024;
}

std::shared_ptr<ManagedObject> ObjectContext::makeRecord(Entity entity, std::int64_t id) {
  const EntityDescription& description = describe(entity);
  const RecordKey key;
  switch (entity) {
    case Entity::File:
      return std::make_shared<FileMO>(key, this, description, id);
    case Entity::GhostNode:
      return std::make_shared<GhostNode>(key, this, description, id);
    case Entity::SourceItem:
      return std::make_shared<SourceItem>(key, this, description, id);
    case Entity::EngineControl:
      return std::make_shared<EngineControl>(key, this, description, id);
    case Entity::ProcessingError:
      return std::make_shared<ProcessingError>(key, this, description, id);
    case Entity::Node:
      break;
  }
  return nullptr;  // Node is abstract
}

// Returns the live record for an id, also when it is a fault or marked deleted. An entry whose
// record has been released is removed on the way.
std::shared_ptr<ManagedObject> ObjectContext::registeredObject(std::int64_t id) {
  auto it = registered_.find(id);
  if (it == registered_.end()) return nullptr;
  std::shared_ptr<ManagedObject> object = it->second.lock();
  if (object == nullptr) registered_.erase(it);
  return object;
}

void ObjectContext::registerObject(const std::shared_ptr<ManagedObject>& object) {
  // Released records leave dead entries behind, so the map is swept when it reaches a threshold
  // that is then set to twice the survivors. With 900 survivors the next sweep comes at 1800, with
  // 100 at the minimum of 1024; the cost per registration stays small on average.
  if (registered_.size() >= registeredPurgeAt_) {
    std::erase_if(registered_, [](const auto& entry) { return entry.second.expired(); });
    registeredPurgeAt_ = std::max<std::size_t>(1024, registered_.size() * 2);
  }
  registered_[object->objectId()] = object;
}

// The record gets its permanent id now but has no row until save. It starts with the column
// defaults and not as a fault, as there is nothing to load, and changed_ keeps it alive until it
// is written.
std::shared_ptr<ManagedObject> ObjectContext::insertNewObject(Entity entity) {
  std::shared_ptr<ManagedObject> object = makeRecord(entity, coordinator_.allocateObjectId());
  if (object == nullptr) return nullptr;
  for (const AttributeDescription& column : object->entity_.table->columns) {
    object->values_.push_back(column.defaultValue);
  }
  object->faulted_ = false;
  object->inserted_ = true;
  registerObject(object);
  object->pendingChange_ = true;
  changed_.push_back(object);
  return object;
}

// The list may hold the last strong reference, so a caller that goes on using the record needs one
// of its own.
void ObjectContext::forgetChange(ManagedObject& object) {
  if (!object.pendingChange_) return;
  object.pendingChange_ = false;
  std::erase_if(changed_, [&](const auto& entry) { return entry.get() == &object; });
}

void ObjectContext::noteChanged(ManagedObject& object) {
  if (object.pendingChange_) return;
  object.pendingChange_ = true;
  changed_.push_back(object.shared_from_this());
}

// Turns the current row into a record: column 0 is the id, column 1 of a node row the kind, and
// the attributes follow from firstColumn in table order. A registered fault is filled in place, so
// pointers held elsewhere see the values; a loaded record is returned untouched, even if the row
// differs.
std::shared_ptr<ManagedObject> ObjectContext::recordFromRow(const EntityDescription& entity,
                                                            void* rawStatement, int firstColumn) {
  auto* statement = static_cast<sqlite3_stmt*>(rawStatement);
  const std::int64_t id = sqlite3_column_int64(statement, 0);
  std::shared_ptr<ManagedObject> object = registeredObject(id);
  if (object != nullptr && !object->faulted_) return object;  // keeps its unsaved values
  if (object == nullptr) {
    const int kind = detail::isNodeTable(*entity.table) ? sqlite3_column_int(statement, 1) : 0;
    object = makeRecord(entityForKind(*entity.table, kind, entity).entity, id);
    if (object == nullptr) return nullptr;
    registerObject(object);
  }
  const auto& columns = entity.table->columns;
  object->values_.clear();
  object->values_.reserve(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int c = firstColumn + static_cast<int>(i);
    switch (sqlite3_column_type(statement, c)) {
      case SQLITE_NULL:
        // Booleans and counters never stored read as their defaults.
        object->values_.push_back(columns[i].type == AttributeType::String ||
                                          columns[i].type == AttributeType::Bytes ||
                                          columns[i].type == AttributeType::ToOne ||
                                          columns[i].type == AttributeType::Double
                                      ? StoreValue()
                                      : columns[i].defaultValue);
        break;
      case SQLITE_INTEGER:
        object->values_.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, c)));
        break;
      case SQLITE_FLOAT:
        object->values_.emplace_back(sqlite3_column_double(statement, c));
        break;
      default: {
        const void* data = sqlite3_column_blob(statement, c);
        const int size = sqlite3_column_bytes(statement, c);
        object->values_.emplace_back(
            std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)));
      }
    }
  }
  object->faulted_ = false;
  return object;
}

// Returns one slot per id, in the order given; a slot stays null when its row is missing or cannot
// be read. Loaded records are taken from the registry, and only the others are queried.
std::vector<std::shared_ptr<ManagedObject>> ObjectContext::loadRecords(
    const EntityDescription& entity, const std::vector<std::int64_t>& ids) {
  std::vector<std::shared_ptr<ManagedObject>> records(ids.size());
  std::unordered_map<std::int64_t, std::size_t> positions;
  std::vector<std::int64_t> missing;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    std::shared_ptr<ManagedObject> object = registeredObject(ids[i]);
    if (object != nullptr && !object->faulted_) {
      records[i] = std::move(object);
    } else {
      positions[ids[i]] = i;
      missing.push_back(ids[i]);
    }
  }
  if (missing.empty() || !ensureConnection(nullptr)) return records;
  const TableDescription& table = *entity.table;
  const int first = detail::firstAttributeColumn(table);
  // 1200 missing ids make queries of 500, 500 and 200. Full batches share one SQL text and so one
  // cached statement.
  for (std::size_t start = 0; start < missing.size(); start += FetchResults::kBatchSize) {
    const std::size_t count = std::min(FetchResults::kBatchSize, missing.size() - start);
    std::string sql = "SELECT " + detail::selectColumns(table) + " FROM " +
                      std::string(table.sqlName) + " WHERE id IN (?";
    for (std::size_t i = 1; i < count; ++i) sql += ",?";
    sql += ")";
    Statement* statement = statements_->get(sql, nullptr);
    if (statement == nullptr) return records;
    for (std::size_t i = 0; i < count; ++i) {
      statement->bindInt(static_cast<int>(i + 1), missing[start + i]);
    }
    // Rows of an IN query come in no promised order, so positions puts each record back in the
    // slot of its id.
    while (statement->step() == SQLITE_ROW) {
      std::shared_ptr<ManagedObject> object = recordFromRow(entity, statement->get(), first);
      if (object == nullptr) continue;
      auto it = positions.find(object->objectId());
      if (it != positions.end()) records[it->second] = std::move(object);
    }
  }
  return records;
}

void ObjectContext::fulfillFault(ManagedObject& object) {
  // The context is compared twice because ensureConnection can detach this very record when the
  // store was replaced; its id must not be looked up in the new store.
  if (object.context_ != this || !ensureConnection(nullptr) || object.context_ != this) return;
  const TableDescription& table = *object.entity_.table;
  Statement* statement = statements_->get(
      &table, detail::StatementCache::Kind::SelectById, 0,
      [&] {
        return "SELECT " + detail::selectColumns(table) + " FROM " + std::string(table.sqlName) +
               " WHERE id = ?";
      },
      nullptr);
  if (statement == nullptr) return;
  statement->bindInt(1, object.objectId());
  if (statement->step() == SQLITE_ROW) {
    // The result is not needed: the record is registered and still a fault, so recordFromRow fills
    // this same object. Without a row it stays a fault, and ensureLoaded gives it the defaults.
    recordFromRow(object.entity_, statement->get(), detail::firstAttributeColumn(table));
  } else {
    DLog("record %lld of %@ is no longer in the store", object.objectId(), object.entityName());
  }
  statement->reset();
}

// For a node that is not registered the row is read, and a missing one gives null. For other
// tables a fault comes back without a check that the row exists.
std::shared_ptr<ManagedObject> ObjectContext::objectWithId(std::int64_t id, Entity entity) {
  if (std::shared_ptr<ManagedObject> object = registeredObject(id)) return object;
  const EntityDescription& description = describe(entity);
  if (detail::isNodeTable(*description.table)) {
    // The record's class (File or GhostNode) is known only from its row.
    std::vector<std::shared_ptr<ManagedObject>> loaded = loadRecords(describe(Entity::Node), {id});
    return loaded.front();
  }
  std::shared_ptr<ManagedObject> object = makeRecord(entity, id);
  if (object != nullptr) registerObject(object);
  return object;
}

// SQLite matches against saved rows, so unsaved edits here do not change which records are found;
// a found record that is already loaded still shows its unsaved values.
FetchResults ObjectContext::executeFetchRequest(const FetchRequest& request, std::string* error) {
  std::string problem;
  if (!ensureConnection(&problem)) {
    DLog("fetch failed: %@", problem);
    if (error != nullptr) *error = problem;
    return {};
  }
  const EntityDescription& entity = describe(request.entity);
  const TableDescription& table = *entity.table;
  // The limit decides, not the number of matches: 5000 loads records directly, while 5001 or no
  // limit collects ids first, since the result could be large.
  const bool direct = request.fetchLimit > 0 && request.fetchLimit <= kDirectLoadLimit;
  detail::CompiledQuery query;
  query.sql = "SELECT " + (direct ? detail::selectColumns(table) : std::string("id")) + " FROM " +
              std::string(table.sqlName) + " WHERE ";
  // Pages by id: after 700 with a limit of 100 come the next hundred matches with ids above 700,
  // whatever was inserted or deleted before them. The order must then be by id, so the sort
  // descriptors are ignored. The binding is added first because its placeholder comes first.
  if (request.afterObjectId) {
    query.sql += "id > ? AND ";
    query.bindings.push_back({StoreValue(*request.afterObjectId), false});
  }
  bool compiled = detail::compileWhere(entity, request.predicate, query, &problem);
  if (compiled && request.afterObjectId) {
    query.sql += " ORDER BY id";
  } else if (compiled) {
    compiled = detail::compileOrderBy(entity, request.sortDescriptors, query.sql, &problem);
  }
  if (!compiled) {
    DLog("fetch failed: %@", problem);
    if (error != nullptr) *error = problem;
    return {};
  }
  if (request.fetchLimit > 0) {
    query.sql += " LIMIT ?";
    query.bindings.push_back({StoreValue(static_cast<std::int64_t>(request.fetchLimit)), false});
  }
  Statement* statement = statements_->get(query.sql, &problem);
  if (statement == nullptr) {
    if (error != nullptr) *error = problem;
    return {};
  }
  for (std::size_t i = 0; i < query.bindings.size(); ++i) {
    statement->bind(static_cast<int>(i + 1), query.bindings[i].value, query.bindings[i].asBlob);
  }
  int rc = SQLITE_DONE;
  if (direct) {
    std::vector<std::shared_ptr<ManagedObject>> records;
    const int first = detail::firstAttributeColumn(table);
    while ((rc = statement->step()) == SQLITE_ROW) {
      if (auto object = recordFromRow(entity, statement->get(), first)) {
        records.push_back(std::move(object));
      }
    }
    if (rc != SQLITE_DONE) records.clear();
    statement->reset();
    if (rc != SQLITE_DONE) {
      problem = sqlite3_errmsg(db_);
      DLog("fetch failed: %@", problem);
      if (error != nullptr) *error = problem;
      return {};
    }
    return FetchResults(this, std::move(records));
  }
  std::vector<std::int64_t> ids;
  while ((rc = statement->step()) == SQLITE_ROW) ids.push_back(statement->columnInt(0));
  statement->reset();
  if (rc != SQLITE_DONE) {
    problem = sqlite3_errmsg(db_);
    DLog("fetch failed: %@", problem);
    if (error != nullptr) *error = problem;
    return {};
  }
  return FetchResults(this, &entity, std::move(ids));
}

// Hands the row callback the live statement, with the id in column 0 and keys[i] in column i + 1.
// The callback must copy what it keeps and must neither step the statement nor run the same query
// again.
bool ObjectContext::forEachRow(const FetchRequest& request, const std::vector<std::string>& keys,
                               const std::function<void(Statement&)>& row, std::string* error) {
  std::string problem;
  if (!ensureConnection(&problem)) {
    if (error != nullptr) *error = problem;
    return false;
  }
  const EntityDescription& entity = describe(request.entity);
  detail::CompiledQuery query;
  query.sql = "SELECT id";
  for (const std::string& key : keys) {
    // Column names cannot be bound as values, so a key goes into the SQL text only after the
    // entity has confirmed it.
    if (entity.columnForKey(key) < 0) {
      if (error != nullptr)
        *error = "entity " + std::string(entity.name) + " has no attribute \"" + key + "\"";
      return false;
    }
    query.sql += ", " + detail::quoted(key);
  }
  query.sql += " FROM " + std::string(entity.table->sqlName) + " WHERE ";
  if (!detail::compileWhere(entity, request.predicate, query, &problem) ||
      !detail::compileOrderBy(entity, request.sortDescriptors, query.sql, &problem)) {
    DLog("fetch failed: %@", problem);
    if (error != nullptr) *error = problem;
    return false;
  }
  if (request.fetchLimit > 0) {
    query.sql += " LIMIT ?";
    query.bindings.push_back({StoreValue(static_cast<std::int64_t>(request.fetchLimit)), false});
  }
  Statement* statement = statements_->get(query.sql, &problem);
  if (statement == nullptr) {
    if (error != nullptr) *error = problem;
    return false;
  }
  for (std::size_t i = 0; i < query.bindings.size(); ++i) {
    statement->bind(static_cast<int>(i + 1), query.bindings[i].value, query.bindings[i].asBlob);
  }
  while (statement->step() == SQLITE_ROW) row(*statement);
  statement->reset();
  return true;
}

std::vector<std::vector<StoreValue>> ObjectContext::fetchValues(
    const FetchRequest& request, const std::vector<std::string>& keys, std::string* error) {
  std::vector<std::vector<StoreValue>> rows;
  forEachRow(
      request, keys,
      [&](Statement& statement) {
        std::vector<StoreValue> values;
        values.reserve(keys.size() + 1);
        // A row holds the id and then the keys in order, so two keys give three values, hence the
        // loop up to and including keys.size().
        for (int c = 0; c <= static_cast<int>(keys.size()); ++c) {
          values.push_back(statement.columnValue(c));
        }
        rows.push_back(std::move(values));
      },
      error);
  return rows;
}

std::size_t ObjectContext::countForFetchRequest(const FetchRequest& request, std::string* error) {
  std::string problem;
  if (!ensureConnection(&problem)) {
    if (error != nullptr) *error = problem;
    return 0;
  }
  const EntityDescription& entity = describe(request.entity);
  detail::CompiledQuery query;
  query.sql = "SELECT COUNT(*) FROM " + std::string(entity.table->sqlName) + " WHERE ";
  if (!detail::compileWhere(entity, request.predicate, query, &problem)) {
    DLog("count failed: %@", problem);
    if (error != nullptr) *error = problem;
    return 0;
  }
  Statement* statement = statements_->get(query.sql, &problem);
  if (statement == nullptr) {
    if (error != nullptr) *error = problem;
    return 0;
  }
  for (std::size_t i = 0; i < query.bindings.size(); ++i) {
    statement->bind(static_cast<int>(i + 1), query.bindings[i].value, query.bindings[i].asBlob);
  }
  std::size_t count = 0;
  if (statement->step() == SQLITE_ROW) {
    count = static_cast<std::size_t>(statement->columnInt(0));
  } else if (error != nullptr) {
    *error = sqlite3_errmsg(db_);
  }
  statement->reset();
  // LIMIT on COUNT(*) would cap the single result row, not the rows counted, so the limit is
  // applied here: 37 matches with a limit of 10 count as 10.
  if (request.fetchLimit > 0) count = std::min(count, request.fetchLimit);
  return count;
}

// Combines the saved children with this context's unsaved changes in three passes: registered
// records, rows still to load, and pending records that the store does not yet list under this
// parent. If the store has 11 and 12, 12 has been moved away and 13 inserted here, the result is
// 11 and 13.
std::vector<std::shared_ptr<Node>> ObjectContext::childrenOf(Node& node) {
  std::vector<std::shared_ptr<Node>> children;
  std::unordered_set<std::int64_t> seen;
  std::vector<std::int64_t> toLoad;
  for (std::int64_t id : childIdsInStore(node.objectId())) {
    std::shared_ptr<ManagedObject> object = registeredObject(id);
    if (object == nullptr) {
      toLoad.push_back(id);
      continue;
    }
    // A fault has no values to compare, so the store's word that it is a child stands.
    if (object->deleted_ ||
        (!object->faulted_ && object->values_[node::kParent] != StoreValue(node.objectId()))) {
      continue;  // deleted or moved elsewhere in this context
    }
    if (auto child = recordAs<Node>(object)) {
      seen.insert(id);
      children.push_back(std::move(child));
    }
  }
  for (auto& object : loadRecords(describe(Entity::Node), toLoad)) {
    if (auto child = recordAs<Node>(object)) {
      seen.insert(child->objectId());
      children.push_back(std::move(child));
    }
  }
  for (auto& object : changed_) {
    const std::int64_t id = object->objectId();
    if (seen.count(id) != 0 || object->deleted_ || !detail::isNodeTable(*object->entity_.table)) {
      continue;
    }
    // Records in changed_ have their values loaded, because setRaw, deleteObject and
    // insertNewObject fill them first and refreshObject takes a record off the list; reading
    // values_ directly relies on that.
    if (object->values_[node::kParent] == StoreValue(node.objectId())) {
      if (auto child = recordAs<Node>(object)) children.push_back(std::move(child));
    }
  }
  return children;
}

std::vector<std::int64_t> ObjectContext::childIdsInStore(std::int64_t parentId) {
  std::vector<std::int64_t> ids;
  if (!ensureConnection(nullptr)) return ids;
  Statement* statement = statements_->get("SELECT id FROM node WHERE parent = ?", nullptr);
  if (statement == nullptr) return ids;
  statement->bindInt(1, parentId);
  while (statement->step() == SQLITE_ROW) ids.push_back(statement->columnInt(0));
  statement->reset();
  return ids;
}

std::vector<std::int64_t> ObjectContext::fetchIds(const FetchRequest& request, std::string* error) {
  std::vector<std::int64_t> ids;
  forEachRow(
      request, {}, [&](Statement& statement) { ids.push_back(statement.columnInt(0)); }, error);
  return ids;
}

// Does not read the store, so the caller must already know the class: a new node needs File or
// GhostNode, as Node gives null.
std::shared_ptr<ManagedObject> ObjectContext::faultForObjectId(std::int64_t id, Entity entity) {
  if (std::shared_ptr<ManagedObject> object = registeredObject(id)) return object;
  std::shared_ptr<ManagedObject> object = makeRecord(entity, id);
  if (object != nullptr) registerObject(object);
  return object;
}

void ObjectContext::setValuesForObjectId(std::int64_t id, Entity entity,
                                         std::vector<std::pair<int, StoreValue>> values) {
  // A loaded record takes the normal path, so its memory and the later update agree. Otherwise the
  // update is queued by id and written without loading the record. Neither path touches inverse
  // links.
  std::shared_ptr<ManagedObject> loaded = registeredObject(id);
  if (loaded != nullptr && !loaded->faulted_) {
    for (auto& [column, value] : values) loaded->set(column, std::move(value));
    return;
  }
  // A fault that is read before the next save still shows the stored values.
  blindUpdates_.push_back({describe(entity).table, id, std::move(values)});
}

void ObjectContext::deleteObject(ManagedObject& object) {
  // The flag also ends the recursion below, even if parents form a loop.
  if (object.deleted_ || object.context_ != this) return;
  if (object.entity() == Entity::File) {
    // Nullify both sides of the renaming-order links.
    object.setRelated(node::kCannotBeRenamedBefore, nullptr);
    object.setRelated(node::kMustBeRenamedBefore, nullptr);
  }
  object.ensureLoaded();
  object.deleted_ = true;
  noteChanged(object);
  if (!detail::isNodeTable(*object.entity_.table)) return;
  // Children this context changed or inserted go now; the ones only in the store go with the
  // parent's removal at save time, without loading them here.
  std::vector<std::shared_ptr<ManagedObject>> pendingChildren;
  // Collected first, since deleteObject appends to changed_ and would invalidate this loop.
  for (auto& candidate : changed_) {
    if (!candidate->deleted_ && detail::isNodeTable(*candidate->entity_.table) &&
        candidate->values_[node::kParent] == StoreValue(object.objectId())) {
      pendingChildren.push_back(candidate);
    }
  }
  for (auto& child : pendingChildren) deleteObject(*child);
}

// Runs inside save's transaction and leaves the records' flags alone, so a rolled-back attempt can
// be repeated with the same changes. Inserts and updates come first, then queued updates, then
// deletions. On failure the notification is only partly filled and must be dropped.
bool ObjectContext::writeChanges(SaveNotification& notification, std::string* error) {
  std::vector<std::shared_ptr<ManagedObject>> deletedObjects;
  for (auto& object : changed_) {
    const std::int64_t id = object->objectId();
    const TableDescription& table = *object->entity_.table;
    const auto& columns = table.columns;
    const bool node = detail::isNodeTable(table);
    if (object->deleted_) {
      // A record inserted and deleted between two saves never had a row.
      if (!object->inserted_) deletedObjects.push_back(object);
      continue;
    }
    Statement* statement = nullptr;
    int index = 1;
    if (object->inserted_) {
      // Only the values that differ from the column defaults travel; the table fills in the
      // rest.
      std::uint64_t mask = 0;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        if (!(object->values_[c] == columns[c].defaultValue)) mask |= std::uint64_t{1} << c;
      }
      // The text is built only for a new column mask, so the bindings below must visit the columns
      // in the same order. For a node with mask 0b101 the statement lists id, kind, column 0 and
      // column 2, bound at 1 to 4.
      statement = statements_->get(
          &table, detail::StatementCache::Kind::Insert, mask,
          [&] {
            std::string sql = "INSERT INTO " + std::string(table.sqlName) + " (id";
            std::string values = "?";
            if (node) {
              sql += ", kind";
              values += ",?";
            }
            for (std::size_t c = 0; c < columns.size(); ++c) {
              if ((mask & (std::uint64_t{1} << c)) == 0) continue;
              sql += ", " + detail::quoted(columns[c].name);
              values += ",?";
            }
            return sql + ") VALUES (" + values + ")";
          },
          error);
      if (statement == nullptr) return false;
      statement->bindInt(index++, id);
      if (node) statement->bindInt(index++, object->entity_.kind);
      for (std::size_t c = 0; c < columns.size(); ++c) {
        if ((mask & (std::uint64_t{1} << c)) == 0) continue;
        statement->bind(index++, object->values_[c], isBlobColumn(columns[c]));
      }
      notification.inserted.push_back(id);
    } else if (object->changedMask_ != 0) {
      const std::uint64_t mask = object->changedMask_;
      statement = statements_->get(
          &table, detail::StatementCache::Kind::Update, mask,
          [&] {
            std::string sql = "UPDATE " + std::string(table.sqlName) + " SET ";
            bool first = true;
            for (std::size_t c = 0; c < columns.size(); ++c) {
              if ((mask & (std::uint64_t{1} << c)) == 0) continue;
              sql += (first ? "" : ", ") + detail::quoted(columns[c].name) + " = ?";
              first = false;
            }
            return sql + " WHERE id = ?";
          },
          error);
      if (statement == nullptr) return false;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        if ((object->changedMask_ & (std::uint64_t{1} << c)) == 0) continue;
        statement->bind(index++, object->values_[c], isBlobColumn(columns[c]));
      }
      // The id fills the last placeholder, after the changed columns: with two of them it is
      // number 3.
      statement->bindInt(index, id);
      notification.updated.push_back(id);
    } else {
      continue;
    }
    if (statement->step() != SQLITE_DONE) {
      if (error != nullptr) *error = sqlite3_errmsg(db_);
      return false;
    }
  }

  for (const BlindUpdate& update : blindUpdates_) {
    const auto& columns = update.table->columns;
    std::uint64_t mask = 0;
    // Repeated columns fall together in the mask. For columns 3, 1 and 3 the mask is 0b1010, the
    // statement sets column 1 and then 3, and three values are bound: the one for 1, the second
    // one for 3, and the id.
    for (const auto& [column, value] : update.values) mask |= std::uint64_t{1} << column;
    Statement* statement = statements_->get(
        update.table, detail::StatementCache::Kind::Update, mask,
        [&] {
          std::string sql = "UPDATE " + std::string(update.table->sqlName) + " SET ";
          bool first = true;
          for (std::size_t c = 0; c < columns.size(); ++c) {
            if ((mask & (std::uint64_t{1} << c)) == 0) continue;
            sql += (first ? "" : ", ") + detail::quoted(columns[c].name) + " = ?";
            first = false;
          }
          return sql + " WHERE id = ?";
        },
        error);
    if (statement == nullptr) return false;
    // Bound in column order, as the statement lists them; a later value of a column wins.
    std::vector<const StoreValue*> byColumn(columns.size(), nullptr);
    for (const auto& [column, value] : update.values)
      byColumn[static_cast<std::size_t>(column)] = &value;
    int index = 1;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (byColumn[c] != nullptr) statement->bind(index++, *byColumn[c], isBlobColumn(columns[c]));
    }
    statement->bindInt(index, update.id);
    if (statement->step() != SQLITE_DONE) {
      if (error != nullptr) *error = sqlite3_errmsg(db_);
      return false;
    }
    notification.updated.push_back(update.id);
  }

  std::unordered_set<std::int64_t> deleted;
  // Deletions follow the updates because the subtree is read from the store: a child moved from
  // folder 5 to folder 3 in this save already has its new parent there and survives the deletion
  // of 5.
  for (const std::shared_ptr<ManagedObject>& object : deletedObjects) {
    const std::int64_t root = object->objectId();
    const TableDescription& table = *object->entity_.table;
    std::vector<std::int64_t> ids{root};
    if (detail::isNodeTable(table)) {
      // UNION drops ids already found, so the query ends even if parents form a loop. The root is
      // part of the result.
      Statement* subtree = statements_->get(
          "WITH RECURSIVE sub(id) AS (SELECT ? UNION SELECT node.id FROM node JOIN sub ON "
          "node.parent = sub.id) SELECT id FROM sub",
          error);
      if (subtree == nullptr) return false;
      subtree->bindInt(1, root);
      // The ids are gathered before the first DELETE, so the table does not change while the query
      // walks it.
      ids.clear();
      while (subtree->step() == SQLITE_ROW) ids.push_back(subtree->columnInt(0));
      subtree->reset();
    }
    for (std::int64_t id : ids) {
      // A parent and its child can both be marked deleted; the second visit to an id is skipped
      // here, and the set also becomes the notification's list.
      if (!deleted.insert(id).second) continue;
      Statement* remove = statements_->get(
          &table, detail::StatementCache::Kind::Delete, 0,
          [&] { return "DELETE FROM " + std::string(table.sqlName) + " WHERE id = ?"; }, error);
      if (remove == nullptr) return false;
      remove->bindInt(1, id);
      if (remove->step() != SQLITE_DONE) {
        if (error != nullptr) *error = sqlite3_errmsg(db_);
        return false;
      }
      if (!detail::isNodeTable(table)) continue;
      // Files that stay may still point to the removed one, loaded or not, so the links are
      // cleared in the table. save does the same for loaded records.
      for (const char* sql :
           {"UPDATE node SET \"cannotBeRenamedBefore\" = NULL WHERE \"cannotBeRenamedBefore\" = ?",
            "UPDATE node SET \"mustBeRenamedBefore\" = NULL WHERE \"mustBeRenamedBefore\" = ?"}) {
        Statement* nullify = statements_->get(sql, error);
        if (nullify == nullptr) return false;
        nullify->bindInt(1, id);
        if (nullify->step() != SQLITE_DONE) {
          if (error != nullptr) *error = sqlite3_errmsg(db_);
          return false;
        }
      }
    }
  }
  notification.deleted.assign(deleted.begin(), deleted.end());
  return true;
}

std::optional<std::size_t> ObjectContext::deleteAllObjects(Entity entity, std::string* error) {
  const EntityDescription& description = describe(entity);
  // A non-zero kind means that the entity owns only some rows of its table, so emptying the table
  // would also remove other records.
  if (description.kind != 0) {
    if (error != nullptr) *error = "only whole tables can be emptied at once";
    return std::nullopt;
  }
  // Pending changes are written first, so none of them remains to be applied to rows that are
  // about to go.
  if (!save(error)) return std::nullopt;
  std::string problem;
  if (!ensureConnection(&problem)) {
    if (error != nullptr) *error = problem;
    return std::nullopt;
  }
  const std::string table(description.table->sqlName);
  SaveNotification notification;
  notification.context = this;
  // Taking the write lock before reading the ids keeps other connections from changing the table
  // in between, so the list matches what DELETE removes.
  bool done = detail::execute(db_, "BEGIN IMMEDIATE", &problem);
  if (done) {
    Statement* ids = statements_->get("SELECT id FROM " + table, &problem);
    done = ids != nullptr;
    while (done && ids->step() == SQLITE_ROW) notification.deleted.push_back(ids->columnInt(0));
    if (ids != nullptr) ids->reset();
  }
  done = done && detail::execute(db_, "DELETE FROM " + table, &problem) &&
         detail::execute(db_, "COMMIT", &problem);
  if (!done) {
    detail::execute(db_, "ROLLBACK");
    DLog("could not empty %@: %@", table, problem);
    if (error != nullptr) *error = problem;
    return std::nullopt;
  }
  for (auto it = registered_.begin(); it != registered_.end();) {
    std::shared_ptr<ManagedObject> object = it->second.lock();
    if (object != nullptr && object->entity_.table == description.table) {
      object->deleted_ = true;
      object->context_ = nullptr;
      it = registered_.erase(it);
    } else {
      ++it;
    }
  }
  coordinator_.announceSave(notification);
  return notification.deleted.size();
}

// Writes the pending work in one transaction. After a failed write the changes stay listed, so a
// later call tries them again; nothing pending counts as success and does not open a connection.
bool ObjectContext::save(std::string* error) {
  if (changed_.empty() && blindUpdates_.empty()) return true;
  std::string problem;
  if (!ensureConnection(&problem)) {
    if (error != nullptr) *error = problem;
    return false;
  }
  SaveNotification notification;
  notification.context = this;
  if (!detail::execute(db_, "BEGIN IMMEDIATE", &problem) || !writeChanges(notification, &problem) ||
      !detail::execute(db_, "COMMIT", &problem)) {
    detail::execute(db_, "ROLLBACK");
    DLog("save failed: %@", problem);
    if (error != nullptr) *error = problem;
    return false;
  }

  for (auto& object : changed_) {
    object->inserted_ = false;
    object->changedMask_ = 0;
    object->pendingChange_ = false;
  }
  changed_.clear();
  blindUpdates_.clear();
  // The deleted ids include descendants that were removed with their parent and never marked here,
  // so the registry is checked against the whole set.
  if (!notification.deleted.empty()) {
    const std::unordered_set<std::int64_t> gone(notification.deleted.begin(),
                                                notification.deleted.end());
    for (auto it = registered_.begin(); it != registered_.end();) {
      std::shared_ptr<ManagedObject> object = it->second.lock();
      if (object == nullptr) {
        it = registered_.erase(it);
        continue;
      }
      if (gone.count(it->first) != 0) {
        object->deleted_ = true;
        object->context_ = nullptr;
        it = registered_.erase(it);
        continue;
      }
      if (object->entity() == Entity::File && !object->faulted_) {
        for (int column : {node::kCannotBeRenamedBefore, node::kMustBeRenamedBefore}) {
          const StoreValue& link = object->values_[static_cast<std::size_t>(column)];
          if (!link.isNone() && gone.count(link.toInteger()) != 0) {
            // Written straight to values_ because the table already has NULL there; setRaw would
            // mark the record changed again. Faults are passed over, as they read the new row
            // anyway.
            object->values_[static_cast<std::size_t>(column)] = StoreValue();
          }
        }
      }
      ++it;
    }
  }
  coordinator_.announceSave(notification);
  return true;
}

// Turns a record back into a fault that reloads on its next access. With mergeChanges a record
// with unsaved work is left alone; without it the work is discarded, including a pending deletion.
// An inserted record has no row to reload from and is skipped.
void ObjectContext::refreshObject(ManagedObject& object, bool mergeChanges) {
  if (object.context_ != this || object.inserted_) return;
  if (mergeChanges && object.hasChanges()) return;
  forgetChange(object);
  object.changedMask_ = 0;
  object.deleted_ = false;
  object.values_.clear();
  object.faulted_ = true;
  object.didTurnIntoFault();
}

std::vector<std::shared_ptr<ManagedObject>> ObjectContext::registeredObjects() {
  std::vector<std::shared_ptr<ManagedObject>> objects;
  for (auto it = registered_.begin(); it != registered_.end();) {
    if (std::shared_ptr<ManagedObject> object = it->second.lock()) {
      objects.push_back(std::move(object));
      ++it;
    } else {
      it = registered_.erase(it);
    }
  }
  return objects;
}

void ObjectContext::reset() { forgetAllRecords(); }

// Brings in another context's save. Only records alive here need attention, as others are loaded
// fresh when asked for; that is also why inserted ids are not looked at.
void ObjectContext::mergeChangesFromContextDidSave(const SaveNotification& notification) {
  if (notification.context == this) return;
  for (std::int64_t id : notification.updated) {
    if (std::shared_ptr<ManagedObject> object = registeredObject(id)) {
      // Store values win over unsaved ones here.
      forgetChange(*object);
      // Otherwise refreshObject would return early and keep the old values.
      object->inserted_ = false;
      refreshObject(*object, false);
    }
  }
  for (std::int64_t id : notification.deleted) {
    if (std::shared_ptr<ManagedObject> object = registeredObject(id)) {
      forgetChange(*object);
      object->deleted_ = true;
      object->context_ = nullptr;
      registered_.erase(id);
    }
  }
}

}  // namespace velmora::store
