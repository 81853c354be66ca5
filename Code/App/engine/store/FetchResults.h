#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/store/ManagedObject.h"
#include "engine/store/Schema.h"

namespace velmora::store {

class ObjectContext;

// The records a fetch matched, in order. Holds only their ids and loads the records in
// batches as they are reached, so a result over a million records stays small; a record is
// kept alive only while its batch is current or someone else holds it. Valid while its
// context lives and is not reset.
class FetchResults {
 public:
  static constexpr std::size_t kBatchSize = 500;

  FetchResults() = default;
  FetchResults(ObjectContext* context, const EntityDescription* table,
               std::vector<std::int64_t> ids);
  // For small results loaded in one query.
  FetchResults(ObjectContext* context, std::vector<std::shared_ptr<ManagedObject>> records);

  std::size_t size() const { return ids_.size(); }
  bool empty() const { return ids_.empty(); }
  std::int64_t idAt(std::size_t index) const { return ids_[index]; }

  std::shared_ptr<ManagedObject> at(std::size_t index);
  template <typename T>
  std::shared_ptr<T> at(std::size_t index) {
    return recordAs<T>(at(index));
  }
  std::shared_ptr<ManagedObject> operator[](std::size_t index) { return at(index); }

  // Every record, in order (loads them all: for small results only).
  std::vector<std::shared_ptr<ManagedObject>> all();

 private:
  ObjectContext* context_ = nullptr;
  const EntityDescription* table_ = nullptr;
  std::vector<std::int64_t> ids_;
  std::size_t batchStart_ = 0;
  std::vector<std::shared_ptr<ManagedObject>> batch_;
};

}  // namespace velmora::store
