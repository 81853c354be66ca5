/*
 * Gives one record's columns lazy reads and tracked writes. Reads pass through get, which first
 * fills a fault's values from the context; writes end in setRaw, which marks the column and
 * reports the record to its context. Relationships are stored as ids, and setRelated keeps both
 * ends of a link in step by writing raw values on each record involved.
 */
#include "engine/store/ManagedObject.h"

#include "engine/store/ObjectContext.h"
#include "platform/DebugLog.h"

namespace velmora::store {

using platform::DLog;

ManagedObject::ManagedObject(RecordKey, ObjectContext* context, const EntityDescription& entity,
                             std::int64_t id)
    : context_(context), entity_(entity), id_(id) {}

void ManagedObject::ensureLoaded() {
  if (!faulted_) return;
  if (context_ != nullptr) context_->fulfillFault(*this);
  // Also reached when the context found no row; filling in the defaults lets get index values_ in
  // either case.
  if (faulted_) {
    // No context to load from any more: the record reads as its defaults.
    values_.clear();
    for (const AttributeDescription& column : entity_.table->columns) {
      values_.push_back(column.defaultValue);
    }
    faulted_ = false;
  }
}

const StoreValue& ManagedObject::get(int column) {
  ensureLoaded();
  return values_[static_cast<std::size_t>(column)];
}

void ManagedObject::setRaw(int column, StoreValue value) {
  ensureLoaded();
  StoreValue& slot = values_[static_cast<std::size_t>(column)];
  // An equal value leaves the record clean, so no update is written for it.
  if (slot == value) return;
  slot = std::move(value);
  // One bit per column position, which limits a table to 64 columns.
  changedMask_ |= std::uint64_t{1} << column;
  if (context_ != nullptr) context_->noteChanged(*this);
}

void ManagedObject::set(int column, StoreValue value) { setRaw(column, std::move(value)); }

std::shared_ptr<ManagedObject> ManagedObject::related(int column) {
  const StoreValue& id = get(column);
  if (id.isNone() || context_ == nullptr) return nullptr;
  return context_->objectWithId(id.toInteger(), entity_.entity);
}

void ManagedObject::setRelated(int column, ManagedObject* target) {
  const StoreValue newValue = target != nullptr ? StoreValue(target->objectId()) : StoreValue();
  if (get(column) == newValue) return;
  const int inverse = entity_.table->columns[static_cast<std::size_t>(column)].inverseColumn;
  if (inverse >= 0) {
    // Both ends may already be taken. If A pointed to X and Y to B, linking A to B clears X's
    // inverse and Y's column, then sets B's inverse to A. setRaw is used because setRelated would
    // recurse back through the inverse.
    if (std::shared_ptr<ManagedObject> old = related(column)) old->setRaw(inverse, StoreValue());
    if (target != nullptr) {
      if (std::shared_ptr<ManagedObject> previous = target->related(inverse)) {
        previous->setRaw(column, StoreValue());
      }
      target->setRaw(inverse, StoreValue(id_));
    }
  }
  setRaw(column, newValue);
}

StoreValue ManagedObject::valueForKey(std::string_view key) {
  const int column = entity_.columnForKey(key);
  if (column < 0) {
    DLog("valueForKey: %@ has no attribute %@", entity_.name, key);
    return StoreValue();
  }
  return get(column);
}

bool ManagedObject::setValue(StoreValue value, std::string_view key) {
  const int column = entity_.columnForKey(key);
  if (column < 0) {
    DLog("setValue:forKey: %@ has no attribute %@", entity_.name, key);
    return false;
  }
  if (entity_.table->columns[static_cast<std::size_t>(column)].type == AttributeType::ToOne) {
    std::shared_ptr<ManagedObject> target;
    if (!value.isNone() && context_ != nullptr) {
      target = context_->objectWithId(value.toInteger(), entity_.entity);
      if (target == nullptr) return false;
    }
    setRelated(column, target.get());
    return true;
  }
  set(column, std::move(value));
  return true;
}

std::string ManagedObject::description() {
  std::string text = std::string(entity_.name) + " {";
  const auto& columns = entity_.table->columns;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The table can hold columns of another entity; those have no key here and are left out.
    if (entity_.columnForKey(columns[i].name) < 0) continue;
    text +=
        " " + std::string(columns[i].name) + " = " + get(static_cast<int>(i)).description() + ";";
  }
  return text + " }";
}

}  // namespace velmora::store
