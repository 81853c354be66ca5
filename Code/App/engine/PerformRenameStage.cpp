/*
 * Renames the records marked as different on disk, deepest first, in batches. process() reads the
 * settings, runBatches() fixes the order of record ids, and processBatch() hands each one to
 * handleRecord(), which chooses a rename with its chain, a swap or a name cycle. The handled set
 * links these three, since each may finish records that come later in the order. Questions and
 * problems go through ask(); a stop answer sets shouldAbort, which ends the run at the next check.
 * Changes to the source items are collected and applied when closeBatch() has saved.
 */
#include "engine/PerformRenameStage.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_map>

#include "engine/CleanUpStages.h"
#include "engine/EngineController.h"
#include "engine/EngineErrors.h"
#include "engine/FilterManager.h"
#include "engine/PrepareForRenamingStage.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/SourceItemManager.h"
#include "engine/detail/RenamePaths.h"
#include "engine/store/ObjectContext.h"
#include "platform/DebugLog.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {

using detail::diskForm;
using detail::folderOf;
using detail::joinPath;
using detail::lastComponent;
using detail::leftUnderTemporaryNameNote;
using platform::DLog;
using platform::PlistValue;
using store::Entity;
using store::FetchRequest;
using store::Predicate;

namespace {

using Dictionary = PlistValue::Dictionary;

constexpr std::size_t kBatchSize = 1000;
constexpr int kAnswerStop = 0;
constexpr int kAnswerOne = 1;
constexpr int kAnswerAll = 55;

constexpr const char* kRenameFailedTitle = "Could not change a file name";
constexpr const char* kSwapFailedTitle =
    "Could not swap file names '%@' and '%@'. Neither file was renamed.";
constexpr const char* kSwapHalfDoneTitle = "Could not swap file names '%@' and '%@'.";
constexpr const char* kSwapFailedMessage =
    "You may not have sufficient access privileges to rename either or both files, they may be "
    "locked, or the files may be on a read-only medium, an incompatible external drive or an "
    "unsupported remote file system.";
constexpr const char* kCycleFirstPassTitle =
    "Could not perform a temporary rename while resolving a dependency chain.";
constexpr const char* kCycleSecondPassTitle =
    "Could not undo a temporary rename while resolving a dependency chain.";
constexpr const char* kInternalFailureTitle = "The renaming run was stopped by an internal error.";

bool containsIgnoringCase(const std::string& text, std::string_view pattern) {
  const auto found =
      std::search(text.begin(), text.end(), pattern.begin(), pattern.end(),
                  [](char x, char y) { return detail::asciiLower(x) == detail::asciiLower(y); });
  return found != text.end();
}

std::string pathListDescription(const std::vector<std::string>& paths) {
  std::string text = "(";
  for (std::size_t i = 0; i < paths.size(); ++i) text += (i == 0 ? "\n    " : ",\n    ") + paths[i];
  return text + (paths.empty() ? ")" : "\n)");
}

}  // namespace

PerformRenameStage::PerformRenameStage(RenameDisk& disk) : disk(disk) {}

// Everything is read in one visit to the main thread, so the run works with one set of values even
// if the user changes a setting meanwhile. Without a controller the defaults of Settings stand;
// without global settings only the silent droplet flag is filled in.
PerformRenameStage::Settings PerformRenameStage::takeSettingsOnMainThread(
    EngineController* controller) {
  Settings taken;
  if (controller == nullptr) return taken;
  platform::MainThread::postAndWait([&] {
    taken.silentDroplet = controller->isSilentDroplet();
    VLMRGlobalPreferencesPseudoAction* global = controller->globalSettings();
    if (global == nullptr) return;
    // Leopard mode gives way to Lion mode once per user; a later choice of it stays.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    if (global->getRenameMode() == 2 && !defaults.boolForKey("alreadySwitchedToLionModeOnce")) {
      global->setLionMode();
      defaults.setBool("alreadySwitchedToLionModeOnce", true);
    }
    // Read after the possible switch above, so a first run in mode 2 already works in the mode
    // setLionMode() left.
    taken.renameMode = global->getRenameMode();
    taken.interact = global->shouldInteract();
    taken.iTunesWarning = global->shouldPreventAccidentalITunesLibraryDamage();
    taken.iPhotoWarning = global->shouldPreventAccidentalIPhotoLibraryDamage();
    taken.copyFileComments = global->shouldCopyFileComments() != 0;
  });
  if (taken.renameMode < 0 || taken.renameMode > 2) taken.renameMode = 0;
  return taken;
}

// Resets the counters and flags of the stage, runs the batches and decides what an exception
// means. It returns true also when the user stopped the run or an internal failure was reported;
// an exception before the first change on disk is passed on to the caller.
bool PerformRenameStage::process() {
  controller = EngineController::current();
  settings = takeSettingsOnMainThread(controller);
  RenameEngine& engine = RenameEngine::sharedInstance();
  if (progressInfo != nullptr) {
    progressInfo->updateCurrentActionDescription("Preparing..");
    progressInfo->updateIsIndeterminate(true);
    progressInfo->updateCurrentItemNumber(0);
  }
  engine.computeNumberOfFilesThatNeedRenaming(*context, FilterManager::currentFilterPredicate());
  if (progressInfo != nullptr) {
    progressInfo->setNumberOfItems(engine.numberOfFilesThatNeedRenaming(*context));
    progressInfo->updateIsIndeterminate(false);
  }
  const std::string flag = engine.nextStageFlagCounter();
  actuallyRenamedCounter = 0;
  engine.setNumberOfActuallyRenamedFiles(0, *context);
  shouldAbort = false;
  shouldBeInteractive = settings.interact && !settings.silentDroplet;
  shouldWarnIfInsideITunesLibary = settings.iTunesWarning;
  shouldWarnIfInsideIPhotoLibray = settings.iPhotoWarning;
  showErrorDialog = true;
  touchedDisk = false;

  // Before the first change on disk a failure may run the whole pipeline again; after it the
  // records describe names that are gone, so the run ends here instead.
  try {
    runBatches(flag);
  } catch (const std::exception& e) {
    if (!touchedDisk) throw;
    reportInternalFailure(exceptionName(e) + ": " + e.what());
  } catch (...) {
    if (!touchedDisk) throw;
    reportInternalFailure("an exception of unknown type");
  }
  return true;
}

void PerformRenameStage::runBatches(const std::string& flag) {
  // The order is taken once: depth first (deepest first), swaps, free items, then name.
  // Batches then walk along it, instead of sorting what is left again for every batch.
  FetchRequest order(Entity::File, FilterManager::currentFilterPredicate() &&
                                       Predicate::equal("diff", true) &&
                                       Predicate::notEqual("stageFlag", flag));
  // Depth leads because the stored path of an item contains its folder's old name: with /a and
  // /a/b.txt both to be renamed, doing /a first would leave the path of b.txt pointing nowhere.
  order.sortDescriptors = {{"depth", false, false},
                           {"mustBeSwapped", false, false},
                           {"canBeRenamedIndependently", false, false},
                           {"name", true, false}};
  std::vector<std::int64_t> ids;
  {
    // The ids are copied and the result is released at the end of this block, before closeBatch()
    // resets the context.
    store::FetchResults all = context->executeFetchRequest(order);
    ids.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) ids.push_back(all.idAt(i));
  }
  if (ids.empty()) return;
  handled.reset(*std::min_element(ids.begin(), ids.end()),
                *std::max_element(ids.begin(), ids.end()));
  // With 2500 ids this makes batches of 1000, 1000 and 500, each closed before the next begins. An
  // abort ends the loop, but the batch in which it came has still been closed.
  for (std::size_t start = 0; start < ids.size() && !shouldAbort; start += kBatchSize) {
    const std::size_t end = std::min(ids.size(), start + kBatchSize);
    processBatch(std::vector<std::int64_t>(ids.begin() + start, ids.begin() + end));
  }
}

// One bit stands for each id from first to last: ids 10 to 14 give five bits, and id 12 is bit 2.
// Ids outside the range, as an unchanged sibling in a name cycle may have, go into others_. The
// caller must pass a first that is not above last.
void PerformRenameStage::HandledRecords::reset(std::int64_t first, std::int64_t last) {
  first_ = first;
  bits_.assign(static_cast<std::size_t>(last - first + 1), false);
  others_.clear();
}

bool PerformRenameStage::HandledRecords::contains(std::int64_t id) const {
  if (id >= first_ && id - first_ < static_cast<std::int64_t>(bits_.size())) {
    return bits_[static_cast<std::size_t>(id - first_)];
  }
  return others_.count(id) != 0;
}

void PerformRenameStage::HandledRecords::insert(std::int64_t id) {
  if (id >= first_ && id - first_ < static_cast<std::int64_t>(bits_.size())) {
    bits_[static_cast<std::size_t>(id - first_)] = true;
  } else {
    others_.insert(id);
  }
}

// The columns follow kKeys in loadItems(), shifted by one because the id comes first; a key added
// or moved there has to be matched here. A missing link or parent becomes 0, which loadItem()
// takes as no record.
PerformRenameStage::Item PerformRenameStage::itemFromRow(
    const std::vector<store::StoreValue>& row) {
  Item item;
  item.id = row[0].toInteger();
  item.name = row[1].bytes();
  item.finalName = row[2].bytes();
  item.fullPath = row[3].bytes();
  item.root = row[4].toBool();
  item.mustBeSwapped = row[5].toBool();
  item.canBeRenamedIndependently = row[6].isNone() || row[6].toBool();
  item.mustBeRenamedBefore = row[7].isNone() ? 0 : row[7].toInteger();
  item.parent = row[8].isNone() ? 0 : row[8].toInteger();
  item.diff = row[9].toBool();
  return item;
}

std::vector<PerformRenameStage::Item> PerformRenameStage::loadItems(const Predicate& predicate) {
  static const std::vector<std::string> kKeys = {"name",
                                                 "finalName",
                                                 "fullPath",
                                                 "root",
                                                 "mustBeSwapped",
                                                 "canBeRenamedIndependently",
                                                 "mustBeRenamedBefore",
                                                 "parent",
                                                 "diff"};
  std::vector<Item> items;
  for (const auto& row : context->fetchValues(FetchRequest(Entity::File, predicate), kKeys)) {
    items.push_back(itemFromRow(row));
  }
  return items;
}

// Gives nothing for id 0 or for a record that is no longer there; both end a walk along
// mustBeRenamedBefore.
std::optional<PerformRenameStage::Item> PerformRenameStage::loadItem(std::int64_t id) {
  if (id == 0) return std::nullopt;
  std::vector<Item> items = loadItems(Predicate::objectIdIn({id}));
  if (items.empty()) return std::nullopt;
  return std::move(items.front());
}

void PerformRenameStage::processBatch(const std::vector<std::int64_t>& ids) {
  sourceItemsToBeRemovedAtEnd.clear();
  sourceItemsToBeAddedAtEnd.clear();
  sourceItemsChangeFromAtEnd.clear();
  sourceItemsChangeToAtEnd.clear();
  {
    // Only the values the run reads: no record is loaded, and none is written.
    std::vector<Item> items = loadItems(Predicate::objectIdIn(ids));
    // The fetch asks for no order, so this map finds each row by id and the loop below follows
    // ids, which keeps the order fixed in runBatches().
    std::unordered_map<std::int64_t, std::size_t> byId;
    byId.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) byId[items[i].id] = i;
    for (const std::int64_t id : ids) {
      if (shouldAbort) break;
      const auto found = byId.find(id);
      // A record removed with its source item by an earlier batch is simply gone.
      if (found != byId.end()) handleRecord(items[found->second]);
    }
  }
  // Runs after an abort as well, so that renames already made on disk are still counted and their
  // source items updated.
  closeBatch();
}

void PerformRenameStage::closeBatch() {
  if (progressInfo != nullptr) {
    progressInfo->updateCurrentActionDescription(
        platform::formatString("Renamed %lu files. Committing..", actuallyRenamedCounter));
  }
  RenameEngine::sharedInstance().setNumberOfActuallyRenamedFiles(actuallyRenamedCounter, *context);
  saveAndRefaultObjects();
  context->reset();
  if (progressInfo != nullptr)
    progressInfo->updateCurrentActionDescription("Updating source items..");
  DLog("-- finished renaming, now removing old source times, then adding new source items");
  for (std::size_t i = 0; i < sourceItemsChangeFromAtEnd.size(); ++i) {
    SourceItemManager::change(sourceItemsChangeFromAtEnd[i], sourceItemsChangeToAtEnd[i]);
  }
  // Removals come before additions because a path can be in both lists. After a swap of a and b
  // both paths are removed and both are added again; in the other order the removals would take
  // away the new entries.
  for (const std::string& path : sourceItemsToBeRemovedAtEnd) SourceItemManager::removeItem(path);
  DLog("source item paths to be added: %@", pathListDescription(sourceItemsToBeAddedAtEnd));
  for (const std::string& path : sourceItemsToBeAddedAtEnd) SourceItemManager::addSourceItem(path);
  sourceItemsToBeRemovedAtEnd.clear();
  sourceItemsToBeAddedAtEnd.clear();
  sourceItemsChangeFromAtEnd.clear();
  sourceItemsChangeToAtEnd.clear();
}

// Picks the way one record is renamed, after the library warnings. A warning that was accepted is
// not shown again in this run; a refusal aborts the run, and the record at hand is neither renamed
// nor marked as handled.
void PerformRenameStage::handleRecord(const Item& record) {
  // Already renamed as part of a chain, swap or name cycle of this run.
  if (handled.contains(record.id)) return;
  const std::string& fullPath = record.fullPath;
  if (shouldWarnIfInsideIPhotoLibray && containsIgnoringCase(fullPath, "/iPhoto Library")) {
    if (showIPhotoWarningDialog()) {
      shouldWarnIfInsideIPhotoLibray = false;
    } else {
      shouldAbort = true;
    }
  }
  if (!shouldAbort && shouldWarnIfInsideITunesLibary && containsIgnoringCase(fullPath, "/iTunes")) {
    if (!showITunesWarningDialog()) {
      shouldAbort = true;
      return;
    }
    shouldWarnIfInsideITunesLibary = false;
  }
  if (shouldAbort) return;

  // If the swap partner is gone or already handled, control falls through to the plain rename with
  // its chain at the end.
  if (record.mustBeSwapped) {
    const std::optional<Item> partner = loadItem(record.mustBeRenamedBefore);
    if (partner && !handled.contains(partner->id)) {
      swapWithPartner(record, *partner);
      return;
    }
  } else if (!record.canBeRenamedIndependently) {
    resolveNameCycle(record);
    return;
  }
  renameWithChain(record);
}

// The dialog and the reading of its answer share one block on the main thread, so the answer
// belongs to the dialog just shown. With no controller the answer to every question is 1, go
// ahead.
int PerformRenameStage::ask(Dialog dialog, const Dictionary& values) {
  if (controller == nullptr) return kAnswerOne;
  int answer = kAnswerOne;
  platform::MainThread::postAndWait([&] {
    switch (dialog) {
      case Dialog::Rename:
        controller->confirmRename(values);
        break;
      case Dialog::Swap:
        controller->confirmSwap(values);
        break;
      case Dialog::NameCycle:
        controller->confirmNameCycle(values);
        break;
      case Dialog::Problem:
        controller->reportProblem(values);
        break;
      case Dialog::ITunesWarning:
        controller->showITunesWarning();
        break;
      case Dialog::IPhotoWarning:
        controller->showIPhotoWarning();
        break;
    }
    answer = controller->confirmationDialogChoice();
  });
  return answer;
}

bool PerformRenameStage::confirmed(Dialog dialog, const Dictionary& values) {
  const int answer = ask(dialog, values);
  if (answer == kAnswerAll) shouldBeInteractive = false;
  if (answer == kAnswerStop) {
    shouldAbort = true;
    return false;
  }
  return true;
}

// Renames one member and reports through shouldAbort if the user stops at the question or at the
// error dialog. After a failure the user chose to pass over, the member counts as done and the
// walk goes on to the next.
void PerformRenameStage::renameOneOfChain(const Item& record, bool first) {
  const std::string& fullPath = record.fullPath;
  const std::string& name = record.name;
  const std::string& finalName = record.finalName;
  if (shouldBeInteractive) {
    Dictionary values{{"path", PlistValue(folderOf(fullPath))},
                      {"oldName", PlistValue(name)},
                      {"newName", PlistValue(finalName)}};
    if (first) values["fullPath"] = PlistValue(fullPath);
    if (!confirmed(Dialog::Rename, values)) return;
  }
  if (!renameCurrentName(name, fullPath, finalName, record.root)) {
    if (!displayErrorWithTitle(kRenameFailedTitle, failureReasonString, fullPath)) {
      shouldAbort = true;
    }
  }
  // The display changes ten times a second at most: every item is described only while the
  // user is asked about each.
  if (progressInfo != nullptr && (shouldBeInteractive || ++describedItems % 32 == 1)) {
    progressInfo->updateCurrentActionDescription("Renaming " + fullPath + " to " + finalName);
  }
}

// With a to become b, b to become c, and c free, the record to start with is b: once it is c, its
// link leads to a, which can then take the name b. Each later member is loaded only when its turn
// comes.
void PerformRenameStage::renameWithChain(const Item& record) {
  renameOneOfChain(record, true);
  handled.insert(record.id);
  if (shouldAbort) return;
  // The sibling that wanted this record's name is free to take it now, and so on along the
  // chain. A record met twice would mean the links form a loop: the walk stops there.
  for (std::optional<Item> next = loadItem(record.mustBeRenamedBefore);
       next && !handled.contains(next->id); next = loadItem(next->mustBeRenamedBefore)) {
    renameOneOfChain(*next, false);
    if (shouldAbort) return;  // the user stopped the run: this member is not done
    DLog("****** dependency chain resolved ");
    handled.insert(next->id);
  }
}

// Exchanges the names of two siblings through swapName(), then puts the letter case right, records
// the source items and marks both as handled. They are marked after a failed swap too, so the
// partner does not come up again later in the order.
void PerformRenameStage::swapWithPartner(const Item& record, const Item& partner) {
  const std::string& firstPath = record.fullPath;
  const std::string& secondPath = partner.fullPath;
  const std::string& firstName = record.name;
  const std::string& secondName = partner.name;
  const std::string& firstFinal = record.finalName;
  const std::string& secondFinal = partner.finalName;
  const std::string folder = folderOf(firstPath);
  if (shouldBeInteractive) {
    const Dictionary values{{"path", PlistValue(folder)},
                            {"fullPathFirst", PlistValue(firstPath)},
                            {"fullPathSecond", PlistValue(secondPath)},
                            {"oldName", PlistValue(firstName)},
                            {"newName", PlistValue(firstFinal)}};
    if (!confirmed(Dialog::Swap, values)) return;
  }
  DLog("****** swap ");
  // Cleared first, so that a value found after a failed swap belongs to this swap: it tells a
  // half-done swap from one where neither file was renamed.
  leftUnderTemporaryName.clear();
  if (swapName(firstName, secondName, firstPath, false)) {
    // The pair now bear each other's old names; a new name may still differ from that in
    // letter case only, which a rename of its own puts right. It is the same item's rename,
    // so it is not counted again.
    std::string firstNow = diskForm(secondName);
    std::string secondNow = diskForm(firstName);
    // Example: a.txt is to become b.txt and its partner B.txt is to become A.txt. After the swap
    // the first is B.txt and needs a rename to b.txt, the second is a.txt and needs one to A.txt.
    // If such a rename fails, the variable keeps the swapped name for the source items below.
    auto finishCase = [&](std::string& now, const std::string& finalName) {
      if (diskForm(finalName) == now) return;
      const std::string path = joinPath(folder, now);
      if (renameCurrentName(lastComponent(path), path, finalName, false)) {
        --actuallyRenamedCounter;
        now = diskForm(finalName);
      } else if (!displayErrorWithTitle(kRenameFailedTitle, failureReasonString, path)) {
        shouldAbort = true;
      }
    };
    finishCase(firstNow, firstFinal);
    finishCase(secondNow, secondFinal);
    if (record.root) {
      sourceItemsToBeRemovedAtEnd.push_back(firstPath);
      sourceItemsToBeRemovedAtEnd.push_back(secondPath);
      sourceItemsToBeAddedAtEnd.push_back(joinPath(folder, firstNow));
      sourceItemsToBeAddedAtEnd.push_back(joinPath(folder, secondNow));
    }
  } else {
    const bool halfDone = !leftUnderTemporaryName.empty();
    const std::string title = platform::formatString(
        halfDone ? kSwapHalfDoneTitle : kSwapFailedTitle, firstName, secondName);
    if (!displayErrorWithTitle(title, halfDone ? failureReasonString : kSwapFailedMessage,
                               firstPath)) {
      shouldAbort = true;
    }
  }
  DLog("Swap %@ and %@", firstPath, secondPath);
  if (progressInfo != nullptr) {
    progressInfo->updateCurrentActionDescription(
        platform::formatString("Swap %@ and %@", firstPath, secondPath));
  }
  handled.insert(record.id);
  handled.insert(partner.id);
}

// Frees the names of a folder by moving its siblings through temporary ones. In a ring of a to b,
// b to c and c to a no item can go first; after the first pass they are _temp_a, _temp_b and
// _temp_c, and the second pass turns these into b, c and a.
void PerformRenameStage::resolveNameCycle(const Item& record) {
  const std::string folder = folderOf(record.fullPath);
  if (shouldBeInteractive) {
    const bool goOn = confirmed(Dialog::NameCycle, {{"fullPath", PlistValue(folder)}});
    shouldBeInteractive = false;  // one question for a cycle, none after it
    if (!goOn) return;
  }
  DLog("********** resolving dependency chain **********");
  // Siblings are found by their parent, so without one the record can only be treated as a plain
  // chain.
  if (record.parent == 0) {
    renameWithChain(record);
    return;
  }
  // No item filter is applied: siblings outside the user's filter or without a change are loaded
  // too, as they may hold names the ring needs. The entries of members match children by index,
  // and those of siblings already handled are left at their defaults.
  const std::vector<Item> children = loadItems(Predicate::equal("parent", record.parent));
  std::vector<CycleMember> members(children.size());

  // First pass: every sibling to "_temp_" + its name, so every name of the folder is free.
  // A sibling renamed earlier in this run is on disk under its new name and stays out.
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Item& child = children[i];
    if (handled.contains(child.id)) continue;
    CycleMember& member = members[i];
    member.inCycle = true;
    member.name = child.name;
    member.fullPath = child.fullPath;
    member.originalDiskName = lastComponent(member.fullPath);
    member.temporaryName = kCycleTemporaryPrefix + member.name;
    member.temporaryPath = joinPath(folder, diskForm(member.temporaryName));
    // An unchanged sibling goes back to exactly the name it had.
    member.target = child.diff ? child.finalName : member.name;
    member.root = child.root;
    DLog("processing current to temp rename for %@", member.name);
    if (renameCurrentName(member.name, member.fullPath, member.temporaryName, false)) {
      --actuallyRenamedCounter;
      member.state = CycleMember::State::Temporary;
    } else if (!displayErrorWithTitle(kCycleFirstPassTitle, failureReasonString, member.fullPath)) {
      shouldAbort = true;
    }
  }

  if (shouldAbort) {
    // Stopped halfway: every sibling goes back to its own name.
    for (CycleMember& member : members) {
      // A sibling whose temporary rename failed still has its own name, so only those in state
      // Temporary are moved back.
      if (member.state != CycleMember::State::Temporary) continue;
      if (!putBack(member.temporaryPath, member.originalDiskName)) {
        // The run is stopping: the list of errors at its end tells where the item is.
        addErrorWithTitle(kCycleSecondPassTitle,
                          "The file could not be given its own name back." +
                              leftUnderTemporaryNameNote(member.temporaryPath),
                          member.fullPath);
      }
    }
  } else {
    // Second pass: from the temporary names to the new ones. A sibling that cannot take its
    // new name waits under its temporary name until the pass is over, so that it does not
    // take back a name the ring has just given to another.
    std::unordered_map<std::string, std::size_t> holderOfName;  // lower-cased disk name
    for (std::size_t i = 0; i < members.size(); ++i) {
      CycleMember& member = members[i];
      if (member.state != CycleMember::State::Temporary) continue;
      DLog("processing temp to final rename for %@", member.name);
      if (renameCurrentName(member.temporaryName, member.temporaryPath, member.target, false)) {
        member.state = CycleMember::State::Done;
        // Remembers who took which name in this pass, so that restoreCycleMember() can find the
        // sibling sitting on a name that has to be given back.
        holderOfName[PrepareForRenamingStage::lowerCasedName(diskForm(member.target))] = i;
      } else {
        member.state = CycleMember::State::Failed;
        member.reason = failureReasonString;
      }
    }
    for (CycleMember& member : members) {
      if (member.state != CycleMember::State::Failed) continue;
      const bool restored = restoreCycleMember(member, members, holderOfName, folder);
      const std::string message =
          member.reason + (restored ? " The file kept its old name."
                                    : leftUnderTemporaryNameNote(member.temporaryPath));
      if (!displayErrorWithTitle(kCycleSecondPassTitle, message, member.fullPath)) {
        shouldAbort = true;
      }
    }
    // This waits until all restores are over, because one of them can turn a sibling from Done to
    // Reverted, and such a sibling must keep its old source item.
    for (const CycleMember& member : members) {
      if (member.state != CycleMember::State::Done || !member.root) continue;
      sourceItemsToBeAddedAtEnd.push_back(joinPath(folder, diskForm(member.target)));
      sourceItemsToBeRemovedAtEnd.push_back(member.fullPath);
    }
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    // Unchanged siblings and those that failed are marked as well, so that none of them is tried
    // again at its own turn in the order or through a chain.
    if (members[i].inCycle) handled.insert(children[i].id);
  }
}

// Example: X went from a to b, Z from c to a, and Y failed to go from b to c. Y wants b, held by
// X; X wants a, held by Z; Z wants c, which is free, so the chain is X, Z. Walked from its end, Z
// returns to c, X to a, and Y takes b. The result is false if the member could not be put back.
bool PerformRenameStage::restoreCycleMember(
    CycleMember& member, std::vector<CycleMember>& members,
    std::unordered_map<std::string, std::size_t>& holderOfName, const std::string& folder) {
  // The old name may now belong to the sibling that took it; that one goes back to its own
  // old name first, and so on back along the ring, until a name is free.
  std::vector<std::size_t> chain;
  std::string wanted = PrepareForRenamingStage::lowerCasedName(member.originalDiskName);
  for (auto holder = holderOfName.find(wanted); holder != holderOfName.end();
       holder = holderOfName.find(wanted)) {
    const std::size_t index = holder->second;
    // A sibling whose target is its own name holds the very name it wants; without this test the
    // search would find it again without end.
    if (std::find(chain.begin(), chain.end(), index) != chain.end()) break;
    chain.push_back(index);
    wanted = PrepareForRenamingStage::lowerCasedName(members[index].originalDiskName);
  }
  for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
    CycleMember& holder = members[*step];
    const std::string now = joinPath(folder, diskForm(holder.target));
    const RenameDisk::Item item = disk.examine(now);
    // A holder that is gone or cannot be moved ends the walk back. Those already moved stay
    // reverted, and the member itself is still tried below.
    if (item.kind == RenameDisk::Kind::Missing ||
        moveWithoutReplacing(disk, now, holder.fullPath, item.kind) != 0) {
      break;  // the rest of the ring keeps its new names
    }
    // The holder has given this name up, so the search for a later failed member must not find it
    // here.
    holderOfName.erase(PrepareForRenamingStage::lowerCasedName(diskForm(holder.target)));
    holder.state = CycleMember::State::Reverted;
    --actuallyRenamedCounter;
    if (!displayErrorWithTitle(kRenameFailedTitle,
                               "Another file of its name cycle could not be renamed, so this "
                               "file kept its old name.",
                               holder.fullPath)) {
      // A stop does not end this loop: the remaining holders still move, so that the failed member
      // can get its name back.
      shouldAbort = true;
    }
  }
  if (!putBack(member.temporaryPath, member.originalDiskName)) return false;
  member.state = CycleMember::State::Reverted;
  return true;
}

// Returns false only if the user answers stop. Answer 55 goes on and sends later problems to
// addErrorWithTitle() without a dialog; the present one has been shown and is not added there.
bool PerformRenameStage::displayErrorWithTitle(const std::string& title, const std::string& message,
                                               const std::string& path) {
  if (showErrorDialog) {
    const int answer = ask(Dialog::Problem, {{"title", PlistValue(title)},
                                             {"message", PlistValue(message)},
                                             {"fullPath", PlistValue(path)},
                                             {"path", PlistValue(folderOf(path))}});
    if (answer == kAnswerAll) showErrorDialog = false;
    return answer != kAnswerStop;
  }
  addErrorWithTitle(title, message, path);
  return true;
}

bool PerformRenameStage::showITunesWarningDialog() {
  return ask(Dialog::ITunesWarning, {}) == kAnswerOne;
}

bool PerformRenameStage::showIPhotoWarningDialog() {
  return ask(Dialog::IPhotoWarning, {}) == kAnswerOne;
}

// Each step has a try block of its own, so that a failure in one does not keep the next from
// running: the count, the source items and the clearing of the records are each attempted.
void PerformRenameStage::reportInternalFailure(const std::string& what) {
  DLog("************************ Renaming stopped by exception: %@", what);
  shouldAbort = true;
  // Whatever still works is done: the renames already made stay counted, the source items
  // follow them, and the item records go, so the list is read again from the disk.
  try {
    RenameEngine::sharedInstance().setNumberOfActuallyRenamedFiles(actuallyRenamedCounter,
                                                                   *context);
    context->save();
  } catch (...) {
    DLog("could not store the count of renamed files");
  }
  context->reset();
  try {
    closeBatch();
  } catch (...) {
    DLog("could not update the source items");
  }
  try {
    CleanUpFilesStage cleanUp;
    cleanUp.setManagedObjectContext(context);
    cleanUp.process();
    SourceItemManager::resetCache();
  } catch (...) {
    DLog("could not clear the item records");
  }
  const std::string message = platform::formatString(
      "%lu file names were changed before the error (%@). The list is read again from the disk.",
      actuallyRenamedCounter, what);
  // The paths are empty because the problem concerns the run and not one item. The answer is not
  // used, as shouldAbort is already set.
  ask(Dialog::Problem, {{"title", PlistValue(kInternalFailureTitle)},
                        {"message", PlistValue(message)},
                        {"fullPath", PlistValue(std::string())},
                        {"path", PlistValue(std::string())}});
}

}  // namespace velmora
