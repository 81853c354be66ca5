#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/ProcessingStage.h"
#include "engine/RenameDisk.h"
#include "engine/store/StoreValue.h"
#include "platform/PlistValue.h"

namespace velmora {

class EngineController;

// Carries out on disk the new names of a renaming run, in the order PrepareForRenamingStage
// prepared: the deepest items first (a folder only after everything inside it), a pair that
// wants each other's names in one atomic exchange (three renames through a temporary name
// where the file system has none), a chain of dependent renames from its free end, a ring of
// three or more names by moving every sibling through "_temp_" names. No rename ever
// replaces an existing item, and no item is left under a temporary name unreported. Asks before
// each rename in interactive mode, warns before touching a media library, reports failures (at
// once, or as ProcessingError records once the user asked not to be told again), and keeps the
// source items in step with the new names after each batch.
//
// Runs on the pipeline's thread with the pipeline's context; every dialog is shown by the
// controller on the main thread while the stage waits. The disk is not owned and must
// outlive the stage.
class PerformRenameStage final : public ProcessingStage {
 public:
  explicit PerformRenameStage(RenameDisk& disk = RenameDisk::system());
  bool changesItemsOnDisk() const override { return true; }

  // True, whether or not the run was stopped. An exception after the first change on disk is
  // caught here and ends the run with a report, since the records no longer describe the
  // disk and the run must not be started again from them.
  bool process() override;
  std::string stageDescription() const override { return "Performing renames..."; }

  // One item: the current name (display form), its full path, the new name (display form,
  // a "/" reaches the disk as ":") and whether it is an item the user added. On failure
  // failureReasonString says why.
  bool renameCurrentName(const std::string& currentName, const std::string& path,
                         const std::string& newName, bool treatAsRoot);
  // Exchanges the names of two siblings: the first at path, the second beside it.
  bool swapName(const std::string& firstName, const std::string& secondName,
                const std::string& path, bool treatAsRoot);

  // The rename methods, tried in the order the rename mode gives. Lion mode: the program's
  // check that the new name is free, then a rename that never replaces (a change of letter
  // case only goes through a dummy name); file-manager mode: that rename alone; Leopard mode:
  // the check, then link + unlink for a file and the no-replace rename for a folder; Finder
  // mode: no such file manager here, so it fails. Names are in the disk's form; each returns
  // true on success and leaves the item under its old name otherwise.
  bool renameUsingLionMode(std::string& newName, const std::string& thePath, std::string& newPath,
                           const std::string& currentName);
  bool renameUsingFileManagerMode(const std::string& thePath, const std::string& newCorrectedName);
  bool renameUsingLeopardMode(const std::string& newName, const std::string& thePath,
                              const std::string& newPath, const std::string& givenName,
                              const std::string& currentName);
  bool renameUsingFinderMode(const std::string& newName, const std::string& thePath,
                             const std::string& currentName);

  // A failure: shown at once while showErrorDialog is on, else recorded. False when the user
  // chose to stop the run.
  bool displayErrorWithTitle(const std::string& title, const std::string& message,
                             const std::string& path);
  bool showITunesWarningDialog();  // true: continue
  bool showIPhotoWarningDialog();

  std::uint64_t actuallyRenamedCounter = 0;
  std::string failureReasonString;

  // The temporary names the run uses inside a folder.
  static constexpr const char* kSwapTemporaryName = "temporary file name for swapped file";
  static constexpr const char* kCaseChangeDummyName =
      "this dummy file is used to temporarily stand in for the real file that will be renamed "
      "during a Cocoa case sensitive rename";
  static constexpr const char* kCycleTemporaryPrefix = "_temp_";

 private:
  enum class Dialog { Rename, Swap, NameCycle, Problem, ITunesWarning, IPhotoWarning };
  struct Settings {
    int renameMode = 0;
    bool interact = true;
    bool iTunesWarning = true;
    bool iPhotoWarning = true;
    bool copyFileComments = true;
    bool silentDroplet = false;
  };

  // Reads the settings of the run (after moving Leopard mode to Lion mode once).
  Settings takeSettingsOnMainThread(EngineController* controller);
  void runBatches(const std::string& flag);
  // What the run reads of a File record, read without loading the record.
  struct Item {
    std::int64_t id = 0;
    std::string name, finalName, fullPath;
    bool root = false;
    bool mustBeSwapped = false;
    bool canBeRenamedIndependently = true;
    bool diff = false;
    std::int64_t mustBeRenamedBefore = 0;  // 0: none
    std::int64_t parent = 0;               // 0: none
  };
  static Item itemFromRow(const std::vector<store::StoreValue>& row);
  std::vector<Item> loadItems(const store::Predicate& predicate);
  std::optional<Item> loadItem(std::int64_t id);  // none for 0 or a record that is gone

  void processBatch(const std::vector<std::int64_t>& ids);
  // Stores the count, saves, resets the context and applies the source-item changes.
  void closeBatch();
  void handleRecord(const Item& record);
  void renameWithChain(const Item& record);
  void renameOneOfChain(const Item& record, bool first);
  void swapWithPartner(const Item& record, const Item& partner);
  // One sibling of a name cycle, from its first pass to the end of the cycle.
  struct CycleMember {
    enum class State { Untouched, Temporary, Done, Failed, Reverted };
    bool inCycle = false;
    State state = State::Untouched;
    std::string name, fullPath, originalDiskName, temporaryName, temporaryPath, target, reason;
    bool root = false;
  };
  void resolveNameCycle(const Item& record);
  // Gives a sibling that could not take its new name its old one back, first moving back
  // the siblings that took that name along the ring; false when it stays under its
  // temporary name.
  bool restoreCycleMember(CycleMember& member, std::vector<CycleMember>& members,
                          std::unordered_map<std::string, std::size_t>& holderOfName,
                          const std::string& folder);
  // Shows a dialog on the main thread and returns the controller's answer.
  int ask(Dialog dialog, const platform::PlistValue::Dictionary& values);
  // A confirmation: 55 ends interactive mode, 0 stops the run (false).
  bool confirmed(Dialog dialog, const platform::PlistValue::Dictionary& values);
  bool tryMethod(int method, std::string& diskName, const std::string& path, std::string& newPath,
                 const std::string& currentName, const std::string& givenName,
                 RenameDisk::Kind kind);
  // Moves an item from a temporary name back to its own (disk-form) name where that is
  // free; false when it stays under the temporary name.
  bool putBack(const std::string& temporaryPath, const std::string& diskName);
  void reportInternalFailure(const std::string& what);

  // The records handled in this run, renamed or not, so that none is tried twice: one bit
  // per id of the range the run's records span, a set for the few ids outside it. Kept here
  // rather than as a stage flag in every record, which would cost a write per record.
  class HandledRecords {
   public:
    void reset(std::int64_t first, std::int64_t last);
    bool contains(std::int64_t id) const;
    void insert(std::int64_t id);

   private:
    std::int64_t first_ = 0;
    std::vector<bool> bits_;
    std::unordered_set<std::int64_t> others_;
  };

  RenameDisk& disk;
  EngineController* controller = nullptr;
  HandledRecords handled;
  Settings settings;
  bool shouldAbort = false;
  bool shouldBeInteractive = false;
  bool showErrorDialog = true;
  bool shouldWarnIfInsideITunesLibary = false;
  bool shouldWarnIfInsideIPhotoLibray = false;
  bool touchedDisk = false;  // some item was moved in this run
  std::uint64_t describedItems = 0;
  RenameDisk::Kind currentKind = RenameDisk::Kind::File;  // of the item being renamed
  bool itemStranded = false;           // a method left the item under its dummy name
  std::string leftUnderTemporaryName;  // a failed swap left this item under a temporary name
  std::vector<std::string> sourceItemsToBeRemovedAtEnd;
  std::vector<std::string> sourceItemsToBeAddedAtEnd;
  std::vector<std::string> sourceItemsChangeFromAtEnd;
  std::vector<std::string> sourceItemsChangeToAtEnd;
};

}  // namespace velmora
