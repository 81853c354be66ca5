/*
 * Serves a query's matches by position, either from records handed over ready or from a sliding
 * window that the context refills by id whenever a request falls outside it.
 */
#include "engine/store/FetchResults.h"

#include <algorithm>

#include "engine/store/ObjectContext.h"

namespace velmora::store {

FetchResults::FetchResults(ObjectContext* context, const EntityDescription* table,
                           std::vector<std::int64_t> ids)
    : context_(context), table_(table), ids_(std::move(ids)) {}

FetchResults::FetchResults(ObjectContext* context,
                           std::vector<std::shared_ptr<ManagedObject>> records)
    : context_(context), batch_(std::move(records)) {
  ids_.reserve(batch_.size());
  for (const auto& record : batch_) ids_.push_back(record->objectId());
}

std::shared_ptr<ManagedObject> FetchResults::at(std::size_t index) {
  if (index >= ids_.size()) return nullptr;
  if (table_ == nullptr) return batch_[index];  // loaded with the query
  if (batch_.empty() || index < batchStart_ || index >= batchStart_ + batch_.size()) {
    // Windows start at multiples of kBatchSize: with 1234 ids, index 1100 gives start 1000 and end
    // 1234, and the record is slot 100.
    batchStart_ = index - index % kBatchSize;
    const std::size_t end = std::min(ids_.size(), batchStart_ + kBatchSize);
    const std::vector<std::int64_t> ids(ids_.begin() + static_cast<std::ptrdiff_t>(batchStart_),
                                        ids_.begin() + static_cast<std::ptrdiff_t>(end));
    batch_.clear();
    batch_ = context_->loadRecords(*table_, ids);
  }
  return batch_[index - batchStart_];
}

std::vector<std::shared_ptr<ManagedObject>> FetchResults::all() {
  std::vector<std::shared_ptr<ManagedObject>> records;
  records.reserve(ids_.size());
  for (std::size_t i = 0; i < ids_.size(); ++i) {
    // An id whose record could not be loaded has a null slot and is skipped, so the result can be
    // shorter than size().
    if (auto record = at(i)) records.push_back(std::move(record));
  }
  return records;
}

}  // namespace velmora::store
