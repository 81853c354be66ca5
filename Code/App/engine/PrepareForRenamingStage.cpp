#include "engine/PrepareForRenamingStage.h"

#include <unicode/locid.h>

#include <vector>

#include "engine/EngineErrors.h"
#include "engine/FilterManager.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "platform/DebugLog.h"
#include "platform/TextEncoding.h"

namespace velmora {

using store::Entity;
using store::FetchRequest;
using store::Predicate;

namespace {

// Children changed before they are written out, so that neither a folder of a million items
// nor a batch of a thousand large folders holds all its changed records at once.
constexpr std::size_t kSaveChildrenEvery = 5000;

// Deeper than any real tree: a longer walk along `parent` means the links form a loop.
constexpr std::int32_t kMaximumDepth = 100000;

}  // namespace

std::string PrepareForRenamingStage::lowerCasedName(const std::string& name) {
  bool ascii = true;
  for (const char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string lower = name;
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
  }
  icu::UnicodeString text = platform::fromFileSystemBytes(name);
  text.toLower(icu::Locale::getRoot());
  return platform::toFileSystemBytes(text);
}

bool PrepareForRenamingStage::process() {
  RenameEngine& engine = RenameEngine::sharedInstance();
  if (progressInfo != nullptr) {
    progressInfo->updateCurrentActionDescription("Preparing..");
    progressInfo->updateIsIndeterminate(true);
  }
  engine.computeNumberOfFolders(*context, FilterManager::currentFilterPredicate());
  if (progressInfo != nullptr) progressInfo->setNumberOfItems(engine.numberOfFolders(*context));
  foldersDone = 0;
  childrenSinceSave = 0;

  BatchRun run;
  run.entity = Entity::Node;
  run.predicate = Predicate::equal("treatAsFolder", true);
  run.limit = 1000;
  run.committingFormat = "Prepared %d folders. Committing..";
  runInBatches(run, [this](store::ManagedObject& record) {
    processFolder(static_cast<store::Node&>(record));
    ++foldersDone;
  });
  return true;
}

std::int32_t PrepareForRenamingStage::getDepthFor(store::Node& node) {
  std::int32_t depth = 0;
  for (std::shared_ptr<store::Node> parent = node.parent(); parent != nullptr;
       parent = parent->parent()) {
    if (++depth > kMaximumDepth) {
      throw InternalInconsistency("the parent links of " + node.fullPath() + " form a loop");
    }
  }
  return depth;
}

std::shared_ptr<store::FileMO> PrepareForRenamingStage::cannotBeRenamedBefore(
    store::FileMO& record, const SiblingTable& siblings) {
  if (!record.diff()) return nullptr;
  const auto found = siblings.find(lowerCasedName(record.finalName()));
  if (found == siblings.end() || found->second == record.objectId()) return nullptr;
  return store::recordAs<store::FileMO>(context->objectWithId(found->second, Entity::File));
}

void PrepareForRenamingStage::processFolder(store::Node& folder) {
  if (progressInfo != nullptr) {
    progressInfo->updateCurrentActionDescription(
        platform::formatString("Processing: %@", folder.fullPath()));
  }
  const std::int32_t depth = getDepthFor(folder);
  folder.setDepth(depth);

  // One walk over the children writes their depth and keeps, besides the sibling table, the
  // lower-cased new name of each child that changes; the links are then found in memory and
  // only the few records that wait for a sibling are loaded again.
  struct Wanting {
    std::int64_t id;
    std::string wantedName;
  };
  SiblingTable siblings;
  std::vector<Wanting> wanting;
  {
    store::FetchResults children = context->executeFetchRequest(
        FetchRequest(Entity::Node, Predicate::relationshipEquals("parent", &folder)));
    siblings.reserve(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
      std::shared_ptr<store::Node> child = children.at<store::Node>(i);
      if (child == nullptr) continue;
      child->setDepth(depth + 1);
      siblings[lowerCasedName(child->name())] = child->objectId();
      auto file = store::recordAs<store::FileMO>(child);
      if (file != nullptr && file->diff()) {
        wanting.push_back({file->objectId(), lowerCasedName(file->finalName())});
      }
      if (++childrenSinceSave == kSaveChildrenEvery) {
        saveAndRefaultFiles();
        childrenSinceSave = 0;
      }
    }
  }

  std::unordered_map<std::int64_t, std::int64_t> waitsFor;  // record id -> sibling id
  for (const Wanting& w : wanting) {
    const auto found = siblings.find(w.wantedName);
    if (found != siblings.end() && found->second != w.id) waitsFor[w.id] = found->second;
  }
  for (const auto& [waiting, wanted] : waitsFor) {
    auto record = store::recordAs<store::FileMO>(context->objectWithId(waiting, Entity::File));
    auto sibling = store::recordAs<store::FileMO>(context->objectWithId(wanted, Entity::File));
    if (record == nullptr || sibling == nullptr) continue;  // a ghost node is never renamed
    record->setCanBeRenamedIndependently(false);
    // The inverse link makes the sibling's mustBeRenamedBefore point back at the record.
    record->setCannotBeRenamedBefore(sibling.get());
    const auto back = waitsFor.find(wanted);
    if (back != waitsFor.end() && back->second == waiting) {
      record->setMustBeSwapped(true);
      sibling->setMustBeSwapped(true);
    }
  }
  if (progressInfo != nullptr) progressInfo->updateCurrentItemNumber(foldersDone + 1);
}

}  // namespace velmora
