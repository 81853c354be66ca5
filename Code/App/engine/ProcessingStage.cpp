/*
 * Gives the stages their common tools: readable type names for logs and reports, error records,
 * and saving that keeps few records in memory. runInBatches() marks each handled record with a
 * flag value taken for that run and moves forward by object id, saving through
 * saveAndRefaultObjects() and resetting the context after each batch. The record operations need a
 * context set beforehand.
 */
#include "engine/ProcessingStage.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/EngineErrors.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "platform/DebugLog.h"

namespace velmora {

using platform::DLog;

namespace {

std::string demangledName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns memory from malloc, hence std::free as the deleter. If it fails, the
  // raw type name is used.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string text = status == 0 && name ? name.get() : type.name();
  // Keeps only the part after the last "::", so velmora::ProcessingPipeline becomes
  // ProcessingPipeline.
  const std::size_t colon = text.rfind("::");
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

}  // namespace

std::string exceptionName(const std::exception& e) {
  // Tested before the type name is looked up, so types derived from InternalInconsistency report
  // this fixed name too.
  if (dynamic_cast<const InternalInconsistency*>(&e) != nullptr) {
    return "NSInternalInconsistencyException";
  }
  return demangledName(typeid(e));
}

// The class has virtual functions, so typeid(*this) gives the concrete stage and not the base.
std::string ProcessingStage::stageName() const { return demangledName(typeid(*this)); }

void ProcessingStage::addErrorWithTitle(const std::string& title, const std::string& message,
                                        const std::string& path) {
  // Only inserted here; the record reaches the store with the next save.
  auto error = context->insert<store::ProcessingError>(store::Entity::ProcessingError);
  error->setTitle(title);
  error->setMessage(message);
  error->setPath(path);
}

void ProcessingStage::saveAndRefaultObjects() {
  std::string error;
  if (!context->save(&error)) {
    DLog("could not save: %@ in thread: %@", error, currentThreadDescription());
    // Leaves the records untouched, so their changes stay pending and runInBatches() can notice
    // the failure through hasChanges().
    return;
  }
  for (const auto& object : context->registeredObjects()) context->refreshObject(*object, false);
}

void ProcessingStage::saveAndRefaultFiles() {
  context->save();
  for (const auto& object : context->registeredObjects()) {
    if (object->entity() == store::Entity::File) context->refreshObject(*object, false);
  }
}

std::uint64_t ProcessingStage::runInBatches(
    const BatchRun& run, const std::function<void(store::ManagedObject&)>& handle) {
  const std::string flag = RenameEngine::sharedInstance().nextStageFlagCounter();
  store::FetchRequest request(
      run.entity, run.predicate && store::Predicate::notEqual(run.flagKey, flag), run.limit);
  request.afterObjectId = 0;
  std::uint64_t handled = 0;
  for (;;) {
    store::FetchResults batch = context->executeFetchRequest(request);
    if (batch.empty()) break;
    // Every matching record up to the last id of this batch is handled now; the next query
    // starts after it, so no batch walks past the records already done.
    request.afterObjectId = batch.idAt(batch.size() - 1);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      std::shared_ptr<store::ManagedObject> record = batch.at(i);
      // Skipped without flag or count. The loop still ends, since afterObjectId has already moved
      // past this id.
      if (record == nullptr) continue;
      handle(*record);
      record->setValue(flag, run.flagKey);
      ++handled;
      if (progressInfo != nullptr) progressInfo->updateCurrentItemNumber(handled);
    }
    if (progressInfo != nullptr) {
      progressInfo->updateCurrentActionDescription(
          platform::formatString(run.committingFormat, handled));
    }
    // Lets go of the batch first, so it holds no records while the context is refaulted and reset.
    batch = store::FetchResults();
    saveAndRefaultObjects();
    if (context->hasChanges()) break;  // the save failed; the same batch would come back
    context->reset();
  }
  return handled;
}

}  // namespace velmora
