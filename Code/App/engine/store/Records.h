/*
 * Gives the store's generic records typed accessors, one class per kind of record. Nearly all
 * accessors go straight to a column of the base record, so the classes hold no second copy of the
 * data and a change takes the same path to the next save. The exception is a file's tag map, which
 * is parsed from a column, cached in the object and dropped when the record turns into a fault.
 * Tags not yet stored come from a process-wide source that has to be installed before the first
 * read. recordAs() turns a generic record into its typed class.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/store/ManagedObject.h"

namespace velmora::store {

// File and folder records. `name` is the display form of the last path component; paths and
// names are the file system's bytes.
class Node : public ManagedObject {
 public:
  // Getters are not const here and below, since reading a fault loads the record first. Strings
  // come back as copies, so they stay valid after a refault.
  std::string fullPath() { return getString(node::kFullPath); }
  void setFullPath(std::string v) { set(node::kFullPath, std::move(v)); }
  std::string name() { return getString(node::kName); }
  void setName(std::string v) { set(node::kName, std::move(v)); }
  bool treatAsFolder() { return getBool(node::kTreatAsFolder); }
  void setTreatAsFolder(bool v) { set(node::kTreatAsFolder, v); }
  bool root() { return getBool(node::kRoot); }
  void setRoot(bool v) { set(node::kRoot, v); }
  // Two digits, or "" while unset.
  std::string stageFlag() { return getString(node::kStageFlag); }
  // Stored as given, with no check of the form. Predicates compare the text, so "3" would not
  // match a query for "03".
  void setStageFlag(std::string v) { set(node::kStageFlag, std::move(v)); }
  std::string secondaryStageFlag() { return getString(node::kSecondaryStageFlag); }
  void setSecondaryStageFlag(std::string v) { set(node::kSecondaryStageFlag, std::move(v)); }
  std::int32_t depth() { return static_cast<std::int32_t>(getInt(node::kDepth)); }
  // Widened to 64 bits for the column and narrowed again by the getter, so any 32-bit value,
  // negative ones included, comes back unchanged.
  void setDepth(std::int32_t v) { set(node::kDepth, static_cast<std::int64_t>(v)); }

  // Null when no parent is set.
  std::shared_ptr<Node> parent();
  void setParent(Node* parent);
  // The records whose parent is this node, including unsaved changes of this context.
  std::vector<std::shared_ptr<Node>> children();

 public:
  using ManagedObject::ManagedObject;
};

// Adds nothing to Node but a type of its own: recordAs<Node> accepts it, recordAs<FileMO> gives
// null.
class GhostNode final : public Node {
 public:
  using Node::Node;
};

// A `File` record.
class FileMO final : public Node {
 public:
  using TagDictionary = std::map<std::string, std::string>;

  std::string parentPath() { return getString(node::kParentPath); }
  void setParentPath(std::string v) { set(node::kParentPath, std::move(v)); }
  // The column is read as a signed integer and cast, so a stored -1 would come back as the largest
  // 64-bit value.
  std::uint64_t manualOrder() { return static_cast<std::uint64_t>(getInt(node::kManualOrder)); }
  void setManualOrder(std::uint64_t v) { set(node::kManualOrder, v); }
  std::string finalName() { return getString(node::kFinalName); }
  void setFinalName(std::string v) { set(node::kFinalName, std::move(v)); }
  bool diff() { return getBool(node::kDiff); }
  void setDiff(bool v) { set(node::kDiff, v); }
  // Compact JSON bytes; none while unset.
  std::optional<std::string> nameChangeScript() { return optionalBytes(node::kNameChangeScript); }
  void setNameChangeScript(std::optional<std::string> v) {
    setOptional(node::kNameChangeScript, v);
  }
  std::optional<std::string> finalNameChangeScript() {
    return optionalBytes(node::kFinalNameChangeScript);
  }
  void setFinalNameChangeScript(std::optional<std::string> v) {
    setOptional(node::kFinalNameChangeScript, v);
  }
  // index 1 to 6
  std::string regex(int index) { return getString(node::kRegex1 + index - 1); }
  // Counts on the six regex columns being consecutive: index 3 goes to kRegex1 + 2. The index is
  // not checked, and one outside the range would address some other column.
  void setRegex(int index, std::string v) { set(node::kRegex1 + index - 1, std::move(v)); }
  bool sortingInformationLoaded() { return getBool(node::kSortingInformationLoaded); }
  void setSortingInformationLoaded(bool v) { set(node::kSortingInformationLoaded, v); }
  double modDate() { return getReal(node::kModDate); }
  void setModDate(double v) { set(node::kModDate, v); }
  double crDate() { return getReal(node::kCrDate); }
  void setCrDate(double v) { set(node::kCrDate, v); }
  double exif() { return getReal(node::kExif); }
  void setExif(double v) { set(node::kExif, v); }
  std::string size() { return getString(node::kSize); }
  void setSize(std::string v) { set(node::kSize, std::move(v)); }
  std::string smartName() { return getString(node::kSmartName); }
  void setSmartName(std::string v) { set(node::kSmartName, std::move(v)); }
  std::string random() { return getString(node::kRandom); }
  void setRandom(std::string v) { set(node::kRandom, std::move(v)); }
  std::optional<std::string> tagData() { return optionalBytes(node::kTagData); }
  void setTagData(std::optional<std::string> v) { setOptional(node::kTagData, v); }
  bool canBeRenamedIndependently() { return getBool(node::kCanBeRenamedIndependently); }
  void setCanBeRenamedIndependently(bool v) { set(node::kCanBeRenamedIndependently, v); }
  bool mustBeSwapped() { return getBool(node::kMustBeSwapped); }
  void setMustBeSwapped(bool v) { set(node::kMustBeSwapped, v); }

  // These two links lead to other file records and are null when unset. They are relationships
  // rather than paths, so a rename of the sibling does not break them.
  std::shared_ptr<FileMO> cannotBeRenamedBefore();
  void setCannotBeRenamedBefore(FileMO* sibling);
  std::shared_ptr<FileMO> mustBeRenamedBefore();
  void setMustBeRenamedBefore(FileMO* sibling);

  // The tag cache: read from tagData when set, else from the metadata service (once), whose
  // answer is kept in tagData so the file is not read again after a refault.
  void loadTagDictionary();
  // Asks the source even when tags are already known, and replaces both the cached map and
  // tagData, so the two agree afterwards. Call it directly to refresh tags; loadTagDictionary()
  // stops at the first copy it finds.
  void obtainTagsFromFileSystem();
  // The reference points into this record's cache: it ends when the record turns into a fault or
  // is destroyed, and a new obtainTagsFromFileSystem() changes the map behind it. Copy the map to
  // keep it longer.
  const TagDictionary& tagDictionary();  // loads first
  // Tells whether the map is cached and loads nothing, so it can be false while tagData is set.
  bool hasTagDictionary() const { return tagDictionary_.has_value(); }

  static std::string serializeTags(const TagDictionary& tags);
  // Gives none when the marker is missing or a length runs past the end; one bad entry rejects the
  // whole input. The marker alone is valid and gives an empty map.
  static std::optional<TagDictionary> deserializeTags(const std::string& bytes);

  using Node::Node;

 protected:
  // The map is derived from tagData, so it has to go with the record's values. Otherwise a record
  // refreshed after another context's save would go on showing its old tags.
  void didTurnIntoFault() override { tagDictionary_.reset(); }

 private:
  // Keeps "unset" apart from "set but empty", which loadTagDictionary() depends on: only an unset
  // tagData sends it to the source.
  std::optional<std::string> optionalBytes(int column) {
    const StoreValue& v = get(column);
    if (v.isNone()) return std::nullopt;
    return v.bytes();
  }
  // No value writes a none value, which clears the column; an empty string is stored as a value.
  void setOptional(int column, const std::optional<std::string>& v) {
    set(column, v ? StoreValue(*v) : StoreValue());
  }

  // Disengaged means not loaded yet; engaged but empty means loaded, with no tags.
  std::optional<TagDictionary> tagDictionary_;
};

// Derives from ManagedObject directly, so it has no parent or children and recordAs<Node> gives
// null for it.
class SourceItem final : public ManagedObject {
 public:
  std::string path() { return getString(source_item::kPath); }
  void setPath(std::string v) { set(source_item::kPath, std::move(v)); }
  bool treatAsFolder() { return getBool(source_item::kTreatAsFolder); }
  void setTreatAsFolder(bool v) { set(source_item::kTreatAsFolder, v); }
  bool readInRoot() { return getBool(source_item::kReadInRoot); }
  void setReadInRoot(bool v) { set(source_item::kReadInRoot, v); }
  bool readInSubfolders() { return getBool(source_item::kReadInSubfolders); }
  void setReadInSubfolders(bool v) { set(source_item::kReadInSubfolders, v); }

  using ManagedObject::ManagedObject;
};

// Totals are stored as set; nothing here counts by itself. Adding one means reading the value and
// setting the sum.
class EngineControl final : public ManagedObject {
 public:
  std::uint64_t totalNumberOfFiles() { return count(engine_control::kTotalNumberOfFiles); }
  void setTotalNumberOfFiles(std::uint64_t v) { set(engine_control::kTotalNumberOfFiles, v); }
  std::uint64_t totalNumberOfFilesSelectedOrNot() {
    return count(engine_control::kTotalNumberOfFilesSelectedOrNot);
  }
  void setTotalNumberOfFilesSelectedOrNot(std::uint64_t v) {
    set(engine_control::kTotalNumberOfFilesSelectedOrNot, v);
  }
  std::uint64_t numberOfFilesThatNeedRenaming() {
    return count(engine_control::kNumberOfFilesThatNeedRenaming);
  }
  void setNumberOfFilesThatNeedRenaming(std::uint64_t v) {
    set(engine_control::kNumberOfFilesThatNeedRenaming, v);
  }
  std::uint64_t numberOfFolders() { return count(engine_control::kNumberOfFolders); }
  void setNumberOfFolders(std::uint64_t v) { set(engine_control::kNumberOfFolders, v); }
  std::uint64_t numberOfActuallyRenamedFiles() {
    return count(engine_control::kNumberOfActuallyRenamedFiles);
  }
  void setNumberOfActuallyRenamedFiles(std::uint64_t v) {
    set(engine_control::kNumberOfActuallyRenamedFiles, v);
  }
  bool needToRedoConflictResolution() {
    return getBool(engine_control::kNeedToRedoConflictResolution);
  }
  void setNeedToRedoConflictResolution(bool v) {
    set(engine_control::kNeedToRedoConflictResolution, v);
  }

  using ManagedObject::ManagedObject;

 private:
  std::uint64_t count(int column) { return static_cast<std::uint64_t>(getInt(column)); }
};

// Holds the path as text, not as a link to a Node, so an entry can be read without the file's
// record.
class ProcessingError final : public ManagedObject {
 public:
  std::string title() { return getString(processing_error::kTitle); }
  void setTitle(std::string v) { set(processing_error::kTitle, std::move(v)); }
  std::string message() { return getString(processing_error::kMessage); }
  void setMessage(std::string v) { set(processing_error::kMessage, std::move(v)); }
  std::string path() { return getString(processing_error::kPath); }
  void setPath(std::string v) { set(processing_error::kPath, std::move(v)); }

  using ManagedObject::ManagedObject;
};

// Where FileMO::obtainTagsFromFileSystem asks for an item's tags. The metadata service
// installs itself here; without one, items have no tags.
class TagSource {
 public:
  virtual ~TagSource() = default;
  // Called during the tag read, on the reader's thread, with the record's full path. An empty map
  // is an answer like any other: it is stored and stops later loads from asking again.
  virtual FileMO::TagDictionary allTagsFor(const std::string& path) = 0;

  static TagSource* shared();
  static void setShared(TagSource* source);  // not owned; null removes it
};

// Typed view of a record; null when the record is of another class.
template <typename T>
std::shared_ptr<T> recordAs(const std::shared_ptr<ManagedObject>& object) {
  // A checked cast that shares ownership with the argument; a null argument gives null, so the
  // result of a lookup can be passed in directly.
  return std::dynamic_pointer_cast<T>(object);
}

}  // namespace velmora::store
