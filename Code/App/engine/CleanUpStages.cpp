#include "engine/CleanUpStages.h"

#include "engine/ProgressInfo.h"
#include "engine/store/ObjectContext.h"
#include "platform/DebugLog.h"

namespace velmora {
namespace {

constexpr std::size_t kDeletionBatch = 2000;

// Deletes the entity's records batch by batch; returns how many went.
std::uint64_t deleteAllInBatches(ProcessingStage& stage, store::ObjectContext& context,
                                 ProgressInfo* progress, store::Entity entity,
                                 const char* committingFormat) {
  if (progress != nullptr) {
    progress->updateCurrentActionDescription("Preparing..");
    progress->updateIsIndeterminate(true);
  }
  const store::FetchRequest request(entity, store::Predicate(), kDeletionBatch);
  std::uint64_t deleted = 0;
  for (;;) {
    store::FetchResults batch = context.executeFetchRequest(request);
    if (batch.empty()) break;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (auto record = batch.at(i)) {
        context.deleteObject(*record);
        ++deleted;
        if (progress != nullptr) progress->updateCurrentItemNumber(deleted);
      }
    }
    if (progress != nullptr) {
      progress->updateCurrentActionDescription(platform::formatString(committingFormat, deleted));
    }
    batch = store::FetchResults();
    stage.saveAndRefaultObjects();
    if (context.hasChanges()) break;  // the save failed; the same batch would come back
    context.reset();
  }
  return deleted;
}

}  // namespace

bool CleanUpProcessingErrorsStage::process() {
  deleteAllInBatches(*this, *context, progressInfo, store::Entity::ProcessingError,
                     "%d errors cleaned up. Committing..");
  return true;
}

bool CleanUpFilesStage::process() {
  deleteAllInBatches(*this, *context, progressInfo, store::Entity::Node,
                     "%lu files cleaned up. Committing..");
  return true;
}

}  // namespace velmora
