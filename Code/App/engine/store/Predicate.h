#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/store/Schema.h"
#include "engine/store/StoreValue.h"

namespace velmora::store {

class ManagedObject;

// The queries' conditions: a small expression tree compiled to SQL with bound parameters, so
// no value ever becomes part of the SQL text. Keys name attributes of the queried entity; a key
// the entity does not have makes the query fail (an empty result).
//
// Comparison follows the object store's rules: an unset value equals nothing but "none", so
// "stageFlag != X" holds for a record whose flag was never set.
class Predicate {
 public:
  enum class Op { True, False, Equal, NotEqual, BeginsWith, IdIn, And };

  static Predicate alwaysTrue() { return Predicate(Op::True); }    // "YES == YES"
  static Predicate alwaysFalse() { return Predicate(Op::False); }  // "NO == YES"
  static Predicate equal(std::string key, StoreValue value);
  static Predicate notEqual(std::string key, StoreValue value);
  static Predicate beginsWith(std::string key, std::string prefix);
  // A to-one relationship equal to a record (none: the relationship is unset).
  static Predicate relationshipEquals(std::string key, const ManagedObject* object);
  static Predicate allOf(std::vector<Predicate> operands);
  // The records with these ids (an empty list matches nothing).
  static Predicate objectIdIn(std::vector<std::int64_t> ids);

  Predicate() : Predicate(Op::True) {}
  Predicate operator&&(const Predicate& other) const { return allOf({*this, other}); }

  Op op() const { return op_; }
  const std::string& key() const { return key_; }
  const StoreValue& value() const { return value_; }
  const std::vector<Predicate>& operands() const { return operands_; }
  const std::vector<std::int64_t>& ids() const { return ids_; }

  // A readable form for logs, e.g. "stageFlag != 03 AND treatAsFolder == 1".
  std::string description() const;

 private:
  explicit Predicate(Op op) : op_(op) {}
  Op op_;
  std::string key_;
  StoreValue value_;
  std::vector<Predicate> operands_;
  std::vector<std::int64_t> ids_;
};

struct SortDescriptor {
  std::string key;
  bool ascending = true;
  // Strings only: case-insensitive order (full case folding on NFC text) instead of plain
  // byte order.
  bool caseInsensitive = false;
};

struct FetchRequest {
  Entity entity = Entity::Node;
  Predicate predicate;
  std::vector<SortDescriptor> sortDescriptors;
  std::size_t fetchLimit = 0;  // 0: no limit
  // When set, only records with a larger id, in id order (sort rules are then ignored): a
  // batch run starts at 0 and resumes after the last record it handled, instead of scanning
  // past every record it has already flagged.
  std::optional<std::int64_t> afterObjectId;

  FetchRequest() = default;
  explicit FetchRequest(Entity e, Predicate p = Predicate(), std::size_t limit = 0)
      : entity(e), predicate(std::move(p)), fetchLimit(limit) {}
};

}  // namespace velmora::store
