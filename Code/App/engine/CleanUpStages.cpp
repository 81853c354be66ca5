/*
 * Empties whole tables of the store before new data is gathered or shown. Both stages pass their
 * entity and closing text to deleteAll(), which does the deletion and the progress messages, and
 * both report success whatever the count was.
 */
#include "engine/CleanUpStages.h"

#include "engine/ProgressInfo.h"
#include "engine/store/ObjectContext.h"
#include "platform/DebugLog.h"

namespace velmora {
namespace {


// Deletes every record of the table in one statement; the progress shows the count.
std::uint64_t deleteAll(store::ObjectContext& context, ProgressInfo* progress,
                        store::Entity entity, const char* committingFormat) {
  if (progress != nullptr) {
    progress->updateCurrentActionDescription("Preparing..");
    progress->updateIsIndeterminate(true);
  }
  const std::optional<std::size_t> deleted = context.deleteAllObjects(entity);
  // A deletion that returns no count is reported as 0 and does not stop the stage.
  const std::uint64_t count = deleted.value_or(0);
  if (progress != nullptr) {
    progress->updateCurrentItemNumber(count);
    progress->updateCurrentActionDescription(platform::formatString(committingFormat, count));
  }
  return count;
}

}  // namespace

bool CleanUpProcessingErrorsStage::process() {
  deleteAll(*context, progressInfo, store::Entity::ProcessingError,
            "%d errors cleaned up. Committing..");
  return true;
}

bool CleanUpFilesStage::process() {
  deleteAll(*context, progressInfo, store::Entity::Node, "%lu files cleaned up. Committing..");
  return true;
}

}  // namespace velmora
