/*
 * Answers whether the main context holds a ProcessingError record by a count query limited to one;
 * without a controller or a context the answer is false.
 */
#include "engine/ProcessingErrorsManager.h"

#include "engine/EngineController.h"
#include "engine/store/ObjectContext.h"

namespace velmora {

bool ProcessingErrorsManager::areThereErrors() {
  EngineController* controller = EngineController::current();
  store::ObjectContext* context = controller ? controller->managedObjectContext() : nullptr;
  if (context == nullptr) return false;
  return context->countForFetchRequest(store::FetchRequest(store::Entity::ProcessingError, {}, 1)) >
         0;
}

}  // namespace velmora
