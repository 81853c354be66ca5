/*
 * Runs the active renaming steps over the File records and stores the resulting names. process()
 * copies the user's steps, calls processForActionIndex() for the active ones in list order and
 * falls back to copyCurrentToNewName() when there was none. For a step, ids are fetched in order,
 * their values read in pages, and handleRecord() runs the action and writes the result by id. The
 * steps are linked by isFirstAppliedAction, which selects the original name or the previous step's
 * finalName as input. The stage flag written to a record takes it out of the step's next fetch,
 * which is what ends the loop.
 */
#include "engine/ComputeProvisionalNamesStage.h"

#include <unordered_map>

#include "actions/CompositeRenameAction.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "actions/sequences/SortBasedAction.h"
#include "engine/EngineController.h"
#include "engine/EngineErrors.h"
#include "engine/FilterManager.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/SortDescriptors.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "metadata/FileManager.h"
#include "platform/DebugLog.h"
#include "platform/MainThread.h"
#include "platform/TextEncoding.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {

using store::Entity;
using store::FetchRequest;
using store::Predicate;

namespace {

constexpr std::uint64_t kCommitEvery = 10000;
constexpr std::size_t kPageSize = 1000;

// File systems on the Mac keep a slash typed in a name as a colon, so "1:2" on disk is "1/2" to
// the user. Actions work on the form the user sees.
void replaceColonsWithSlashes(icu::UnicodeString& text) { text.findAndReplace(u":", u"/"); }

}  // namespace

ComputeProvisionalNamesStage::ComputeProvisionalNamesStage() = default;
ComputeProvisionalNamesStage::~ComputeProvisionalNamesStage() = default;

// The index is the step's position in the list, counted from 0 with inactive steps included: index
// 1 gives "second" even when the first step is switched off.
std::string ComputeProvisionalNamesStage::stageTextForStep(int index) {
  static const char* const kOrdinals[] = {"first", "second",  "third", "fourth", "fifth",
                                          "sixth", "seventh", "eight", "ninth"};
  if (index >= 0 && index < 9) {
    return std::string("Applying ") + kOrdinals[index] + " renaming action...";
  }
  return platform::formatString("Applying %dth renaming action...", index + 1);
}

bool ComputeProvisionalNamesStage::process() {
  isFirstAppliedAction = true;
  RenameEngine& engine = RenameEngine::sharedInstance();
  if (progressInfo != nullptr) {
    progressInfo->updateCurrentActionDescription("Preparing..");
    progressInfo->updateIsIndeterminate(true);
    progressInfo->updateCurrentItemNumber(0);
    progressInfo->setNumberOfItems(engine.totalNumberOfFiles(*context));
    progressInfo->updateIsIndeterminate(false);
  }
  EngineController* controller = EngineController::current();
  if (controller != nullptr && controller->globalSettings() != nullptr) {
    processFiles = controller->globalSettings()->shouldProcessFiles() == 1;
    processFolders = controller->globalSettings()->shouldProcessFolders() == 1;
  }

  // The user's steps are read on the main thread, once; this run works on its own copy.
  ParameterList flat;
  // The wait is essential: the lambda fills the local variable flat by reference, and the copy
  // below is built from it.
  platform::MainThread::postAndWait([&] {
    if (controller != nullptr && controller->compositeAction() != nullptr) {
      flat = controller->compositeAction()->getFlatParameterList();
    }
  });
  compositeAction = BaseAction::make<CompositeRenameAction>();
  compositeAction->setFlatParameterList(&flat);

  // An empty list counts as no steps without asking count().
  const int steps =
      compositeAction->getActionDictionaryList().empty() ? 0 : compositeAction->count();
  for (int i = 0; i < steps; ++i) {
    BaseAction* step = compositeAction->actionAtIndex(i);
    if (step != nullptr && step->getParamInt("active", 0) == 1) processForActionIndex(i);
  }
  // Still true only when no active step ran. Names must be written even then, or finalName and
  // diff would keep the values of an earlier run.
  if (isFirstAppliedAction) copyCurrentToNewName();
  engine.computeNumberOfFilesThatNeedRenaming(*context, FilterManager::currentFilterPredicate());
  compositeAction.reset();
  return true;
}

// Each round of the loop fetches records that don't carry this step's flag yet, handles them,
// saves and resets the context. Without per-folder sorting a round that finds nothing ends the
// step; with it, the step ends when no unvisited folder is left. The index must name an existing
// step.
void ComputeProvisionalNamesStage::processForActionIndex(int index) {
  if (progressInfo != nullptr) progressInfo->updateStageText(stageTextForStep(index));
  BaseAction& action = *compositeAction->actionAtIndex(index);
  // Must differ from the flags already on the records, since a record that carries it counts as
  // done for this step.
  const std::string flag = RenameEngine::sharedInstance().nextStageFlagCounter();
  std::int64_t rank = 0;
  std::uint64_t processed = 0;
  std::uint64_t committedAt = 0;
  auto* sortBased = dynamic_cast<SortBasedAction*>(&action);

  for (;;) {
    FetchRequest request(Entity::File,
                         FilterManager::currentFilterPredicateIncludingAllFilesAndFolders() &&
                             Predicate::notEqual("stageFlag", flag));
    bool perFolder = false;
    if (sortBased != nullptr) {
      if (!sortBased->shouldUseGlobalSorting()) {
        perFolder = true;
        // One folder is taken per round. It is marked at once, so that even a folder without
        // matching children is not chosen again after the save.
        store::FetchResults folders = context->executeFetchRequest(
            FetchRequest(Entity::Node,
                         Predicate::notEqual("secondaryStageFlag", flag) &&
                             Predicate::equal("treatAsFolder", true),
                         1));
        std::shared_ptr<store::Node> folder = folders.at<store::Node>(0);
        if (folder == nullptr) break;
        folder->setSecondaryStageFlag(flag);
        // Every child of the folder, whatever the item filter says.
        request.predicate = Predicate::relationshipEquals("parent", folder.get()) &&
                            Predicate::notEqual("stageFlag", flag);
        // Numbering starts anew in each folder. With global sorting, or with an action that isn't
        // sort-based, the rank runs on through the whole step.
        rank = 0;
      }
      request.sortDescriptors =
          sortDescriptorsForModes({sortBased->getSortingMode(), sortBased->getSortingMode2()});
    }
    // The order comes as ids; the few values a step needs are read a page at a time, and
    // the results are written by id, so no full record is loaded for it.
    const std::vector<std::int64_t> ids = context->fetchIds(request);
    const bool none = ids.empty();
    for (std::size_t start = 0; start < ids.size(); start += kPageSize) {
      const std::vector<std::int64_t> page(
          ids.begin() + static_cast<std::ptrdiff_t>(start),
          ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), start + kPageSize)));
      std::unordered_map<std::int64_t, ItemValues> values;
      for (auto& row : context->fetchValues(FetchRequest(Entity::File, Predicate::objectIdIn(page)),
                                            {"fullPath", "name", "finalName", "treatAsFolder"})) {
        values[row[0].toInteger()] = {row[1].bytes(), row[2].bytes(), row[3].bytes(),
                                      row[4].toBool()};
      }
      for (std::int64_t id : page) {
        auto found = values.find(id);
        // Records are written in the order of page, not in the order of the value rows, because
        // the rank follows the sorted ids.
        if (found == values.end()) continue;  // gone meanwhile
        handleRecord(id, found->second, action, flag, rank, processed);
        // Items of a kind that is switched off don't raise processed. Without committedAt, each
        // such item right after the 10000th name would trigger another save.
        if (processed > 0 && processed % kCommitEvery == 0 && processed != committedAt) {
          committedAt = processed;
          if (progressInfo != nullptr) {
            progressInfo->updateCurrentActionDescription(
                platform::formatString("%lu new names calculated. Committing.", processed));
          }
          saveAndRefaultFiles();
        }
      }
    }
    if (progressInfo != nullptr) {
      progressInfo->updateCurrentActionDescription(
          platform::formatString("%lu provisional names computed. Committing..", processed));
    }
    saveAndRefaultObjects();
    const bool saved = !context->hasChanges();
    context->reset();
    if (!saved) break;  // a failed save would bring the same records back
    // An empty folder doesn't end the step, since other folders may still have children to rename.
    if (!perFolder && none) break;
    if (!perFolder && !none) continue;
  }
  // Changes after the whole step, not after its first record, so all items of the first active
  // step start from their original name.
  isFirstAppliedAction = false;
}

void ComputeProvisionalNamesStage::handleRecord(std::int64_t id, const ItemValues& item,
                                                BaseAction& action, const std::string& flag,
                                                std::int64_t& rank, std::uint64_t& processed) {
  if (progressInfo != nullptr && processed % 256 == 0) {
    progressInfo->updateCurrentActionDescription(
        platform::formatString("Processing: %@", item.fullPath));
  }
  // The first active step reads name, because finalName may still hold the result of an earlier
  // run.
  const std::string& current = isFirstAppliedAction ? item.name : item.finalName;
  // An item of a switched-off kind takes no rank and keeps its current name, but its values and
  // stage flag are still written below. Without the flag it would be fetched again and again.
  const bool processedKind = item.treatAsFolder ? processFolders : processFiles;
  std::string newName = current;
  std::vector<std::pair<int, store::StoreValue>> values;
  if (processedKind) {
    // The record itself loads only if the step reads it (tags, dates).
    const std::shared_ptr<store::FileMO> record =
        store::recordAs<store::FileMO>(context->faultForObjectId(id, Entity::File));
    OutputContext output = getOutputContextForFilePath(
        item.fullPath, platform::fromFileSystemBytes(current), action, rank, record);
    newName = platform::toFileSystemBytes(output.newName.value_or(icu::UnicodeString()));
    // The scripts are written even when the action gave none, so that an empty value replaces the
    // one from the step before.
    values.emplace_back(store::node::kNameChangeScript,
                        output.nameChangeScript
                            ? store::StoreValue(encodeChangeScript(*output.nameChangeScript))
                            : store::StoreValue());
    values.emplace_back(store::node::kFinalNameChangeScript,
                        output.finalNameChangeScript
                            ? store::StoreValue(encodeChangeScript(*output.finalNameChangeScript))
                            : store::StoreValue());
    // Unlike the scripts, the regex values stay as they are when the step delivers none. The
    // offset relies on six consecutive field numbers from kRegex1 on.
    if (output.regex) {
      for (int g = 0; g < 6; ++g) {
        values.emplace_back(
            store::node::kRegex1 + g,
            platform::toFileSystemBytes((*output.regex)[static_cast<std::size_t>(g)]));
      }
    }
    ++rank;
    ++processed;
    if (progressInfo != nullptr) progressInfo->updateCurrentItemNumber(processed);
  }
  // The comparison is always with the original name, so a step that undoes an earlier one clears
  // diff again. Both sides are normalised because an "é" stored as one character or as "e" plus
  // accent is the same name to the user; the plain comparison first spares that work for identical
  // names.
  const bool diff = newName != item.name && toNFC(platform::fromFileSystemBytes(newName)) !=
                                                toNFC(platform::fromFileSystemBytes(item.name));
  values.emplace_back(store::node::kFinalName, std::move(newName));
  values.emplace_back(store::node::kDiff, diff);
  values.emplace_back(store::node::kStageFlag, flag);
  context->setValuesForObjectId(id, Entity::File, std::move(values));
}

OutputContext ComputeProvisionalNamesStage::getOutputContextForFilePath(
    const std::string& path, const icu::UnicodeString& currentName, BaseAction& action,
    std::int64_t rank, const std::shared_ptr<store::FileMO>& file) {
  InputContext input;
  input.inputPath = path;
  input.currentName = currentName;
  replaceColonsWithSlashes(input.currentName);
  input.fileManager = &FileManager::sharedInstance();
  // The caller counts from 0 and actions from 1, so the first item has rank 1.
  input.rank = rank + 1;
  input.fileMo = file;
  OutputContext output;
  action.executeWithInputContext(input, output);
  // An action has to set a name, even an unchanged one; otherwise the exception ends the run.
  if (!output.newName) {
    throw InternalInconsistency("the action " + action.actionName() + " gave no new name");
  }
  // A colon the action itself put in, for instance from a time such as 10:30, becomes a slash too,
  // giving "10/30".
  replaceColonsWithSlashes(*output.newName);
  return output;
}

void ComputeProvisionalNamesStage::copyCurrentToNewName() {
  if (progressInfo != nullptr) progressInfo->updateStageText("No renaming action is active...");
  // The batch helper gets the stageFlag field to tell handled records apart, so the callback sets
  // just the name and diff.
  runInBatches({Entity::File, FilterManager::currentFilterPredicateIncludingAllFilesAndFolders(),
                1000, "stageFlag", "%lu names left unchanged. Committing.."},
               [](store::ManagedObject& record) {
                 auto& file = static_cast<store::FileMO&>(record);
                 file.setFinalName(file.name());
                 file.setDiff(false);
               });
}

}  // namespace velmora
