/*
 * Builds the condition trees that fetch requests carry and renders them as text for logs. A leaf
 * holds a key with a value, or a list of ids, while allOf() joins conditions and simplifies them
 * on the way, so the tree stays flat. Operands are held by value, so a finished predicate does not
 * depend on the ones it was built from.
 */
#include "engine/store/Predicate.h"

#include "engine/store/ManagedObject.h"

namespace velmora::store {

Predicate Predicate::equal(std::string key, StoreValue value) {
  Predicate p(Op::Equal);
  p.key_ = std::move(key);
  p.value_ = std::move(value);
  return p;
}

Predicate Predicate::notEqual(std::string key, StoreValue value) {
  Predicate p(Op::NotEqual);
  p.key_ = std::move(key);
  p.value_ = std::move(value);
  return p;
}

Predicate Predicate::beginsWith(std::string key, std::string prefix) {
  Predicate p(Op::BeginsWith);
  p.key_ = std::move(key);
  p.value_ = StoreValue(std::move(prefix));
  return p;
}

// Only the id is taken, so the record need not outlive the predicate.
Predicate Predicate::relationshipEquals(std::string key, const ManagedObject* object) {
  return equal(std::move(key), object ? StoreValue(object->objectId()) : StoreValue());
}

Predicate Predicate::objectIdIn(std::vector<std::int64_t> ids) {
  Predicate p(Op::IdIn);
  p.ids_ = std::move(ids);
  return p;
}

Predicate Predicate::allOf(std::vector<Predicate> operands) {
  Predicate p(Op::And);
  for (Predicate& operand : operands) {
    // Nested ANDs flatten; a constant true adds nothing.
    if (operand.op_ == Op::And) {
      // One level is enough, because an And built here holds no And or True itself: allOf({True,
      // a, And(b, c)}) gives a, b, c.
      for (Predicate& inner : operand.operands_) p.operands_.push_back(std::move(inner));
    } else if (operand.op_ != Op::True) {
      p.operands_.push_back(std::move(operand));
    }
  }
  if (p.operands_.empty()) return alwaysTrue();
  if (p.operands_.size() == 1) return p.operands_.front();
  return p;
}

std::string Predicate::description() const {
  switch (op_) {
    case Op::True:
      return "YES == YES";
    case Op::False:
      return "NO == YES";
    case Op::Equal:
      return key_ + " == " + value_.description();
    case Op::NotEqual:
      return key_ + " != " + value_.description();
    case Op::BeginsWith:
      return key_ + " BEGINSWITH " + value_.description();
    case Op::IdIn:
      return "id IN (" + std::to_string(ids_.size()) + " ids)";
    case Op::And: {
      std::string text;
      for (const Predicate& operand : operands_) {
        if (!text.empty()) text += " AND ";
        // Needs no parentheses, as And is the only operator that joins conditions.
        text += operand.description();
      }
      return text;
    }
  }
  return {};
}

}  // namespace velmora::store
