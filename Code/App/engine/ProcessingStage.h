#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/store/Predicate.h"

namespace velmora {

namespace store {
class ManagedObject;
class ObjectContext;
}  // namespace store

class ProgressInfo;

// One step of a pipeline. The pipeline hands the stage its progress object and its context
// (owned by the pipeline, used on the pipeline's thread only), then calls process().
class ProcessingStage {
 public:
  virtual ~ProcessingStage() = default;

  // Does the stage's work; true lets the pipeline go on, false stops it.
  virtual bool process() { return true; }
  virtual std::string stageDescription() const { return "Processing..."; }
  // The class name, for the pipeline's timing lines and reports.
  std::string stageName() const;
  // True for a stage that renames items: once it has run, the records no longer describe the
  // disk, and a failure later in the pipeline must not run the pipeline again.
  virtual bool changesItemsOnDisk() const { return false; }

  void setProgressInfo(ProgressInfo* progress) { progressInfo = progress; }
  void setManagedObjectContext(store::ObjectContext* c) { context = c; }
  store::ObjectContext* managedObjectContext() const { return context; }

  void addErrorWithTitle(const std::string& title, const std::string& message,
                         const std::string& path);
  // Saves; on success every record the context holds drops its cached values.
  void saveAndRefaultObjects();
  // Saves regardless of the outcome, then drops the File records the context holds (with any
  // unsaved changes of theirs).
  void saveAndRefaultFiles();

 protected:
  // The batch pattern over many records: take a fresh stage flag, fetch at most `limit`
  // records matching the predicate whose flag differs, handle and flag each, save, reset the
  // context, and go on until nothing is left. Records created after the flag was taken are
  // handled too. Returns the number of records handled.
  struct BatchRun {
    store::Entity entity = store::Entity::File;
    store::Predicate predicate;
    std::size_t limit = 1000;
    std::string flagKey = "stageFlag";
    // Progress description after each batch, with "%lu" for the running total.
    std::string committingFormat = "%lu items processed. Committing..";
  };
  std::uint64_t runInBatches(const BatchRun& run,
                             const std::function<void(store::ManagedObject&)>& handle);

  ProgressInfo* progressInfo = nullptr;
  store::ObjectContext* context = nullptr;
};

}  // namespace velmora
