/*
 * Defines the fixed layout of the file database as constant tables and answers lookups on it. Each
 * entity points to a table description, and the kind number tells apart the rows of File and
 * GhostNode in the node table they share. Schema creation walks the tables through allTables,
 * while query building starts from an EntityDescription and turns attribute keys into column
 * indexes with columnForKey. The printable form of a StoreValue is also built here.
 */
#include "engine/store/Schema.h"

#include <array>
#include <charconv>

namespace velmora::store {
namespace {

using A = AttributeType;

// Each row gives name, type, default, inverse column and the fileOnly flag. The order must match
// node::Column, whose enumerators are positions in this list: kDepth is 6 and "depth" is the
// seventh row. An empty default means none, whereas false and 0 are integers and end up as DEFAULT
// 0 in the created table. The two renaming-order links name each other as inverse, so they must
// change together.
const TableDescription kNodeTable{
    "node",
    {
        {"fullPath", A::String, {}},
        {"name", A::String, {}},
        {"treatAsFolder", A::Boolean, false},
        {"root", A::Boolean, false},
        {"stageFlag", A::String, {}},
        {"secondaryStageFlag", A::String, {}},
        {"depth", A::Int32, 0},
        {"parent", A::ToOne, {}},
        {"parentPath", A::String, {}, -1, true},
        {"manualOrder", A::UInt64, 0, -1, true},
        {"finalName", A::String, {}, -1, true},
        {"diff", A::Boolean, false, -1, true},
        {"nameChangeScript", A::Bytes, {}, -1, true},
        {"finalNameChangeScript", A::Bytes, {}, -1, true},
        {"regex1", A::String, {}, -1, true},
        {"regex2", A::String, {}, -1, true},
        {"regex3", A::String, {}, -1, true},
        {"regex4", A::String, {}, -1, true},
        {"regex5", A::String, {}, -1, true},
        {"regex6", A::String, {}, -1, true},
        {"sortingInformationLoaded", A::Boolean, false, -1, true},
        {"modDate", A::Double, {}, -1, true},
        {"crDate", A::Double, {}, -1, true},
        {"exif", A::Double, {}, -1, true},
        {"size", A::String, {}, -1, true},
        {"smartName", A::String, {}, -1, true},
        {"random", A::String, {}, -1, true},
        {"tagData", A::Bytes, {}, -1, true},
        {"canBeRenamedIndependently", A::Boolean, true, -1, true},
        {"mustBeSwapped", A::Boolean, false, -1, true},
        {"cannotBeRenamedBefore", A::ToOne, {}, node::kMustBeRenamedBefore, true},
        {"mustBeRenamedBefore", A::ToOne, {}, node::kCannotBeRenamedBefore, true},
    }};

const TableDescription kSourceItemTable{"source_item",
                                        {
                                            {"path", A::String, {}},
                                            {"treatAsFolder", A::Boolean, false},
                                            {"readInRoot", A::Boolean, false},
                                            {"readInSubfolders", A::Boolean, false},
                                        }};

const TableDescription kEngineControlTable{"engine_control",
                                           {
                                               {"totalNumberOfFiles", A::UInt64, 0},
                                               {"totalNumberOfFilesSelectedOrNot", A::UInt64, 0},
                                               {"numberOfFilesThatNeedRenaming", A::UInt64, 0},
                                               {"numberOfFolders", A::UInt64, 0},
                                               {"numberOfActuallyRenamedFiles", A::UInt64, 0},
                                               {"needToRedoConflictResolution", A::Boolean, false},
                                           }};

const TableDescription kProcessingErrorTable{"processing_error",
                                             {
                                                 {"title", A::String, {}},
                                                 {"message", A::String, {}},
                                                 {"path", A::String, {}},
                                             }};

// The rows must stay in the order of the Entity enum, because describe uses the enumerator as the
// index. Node has kind 0, which makes compileWhere leave out the kind filter, so a query on Node
// covers kinds 1 and 2 alike.
const std::array<EntityDescription, 6> kEntities{{
    {Entity::Node, "Node", &kNodeTable, 0},
    {Entity::File, "File", &kNodeTable, 1},
    {Entity::GhostNode, "GhostNode", &kNodeTable, 2},
    {Entity::SourceItem, "SourceItem", &kSourceItemTable, 0},
    {Entity::EngineControl, "EngineControl", &kEngineControlTable, 0},
    {Entity::ProcessingError, "ProcessingError", &kProcessingErrorTable, 0},
}};

}  // namespace

// The result counts attributes alone and leaves out the leading id and kind: "name" gives 1 here
// but sits at index 3 of a selected node row.
int TableDescription::columnNamed(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int EntityDescription::columnForKey(std::string_view key) const {
  const int column = table->columnNamed(key);
  if (column < 0) return -1;
  // The column exists in the shared table, yet the key is refused for Node as well as GhostNode:
  // "size" resolves for File and gives -1 for the other two.
  if (table == &kNodeTable && entity != Entity::File && table->columns[column].fileOnly) return -1;
  return column;
}

const EntityDescription& describe(Entity entity) {
  return kEntities[static_cast<std::size_t>(entity)];
}

const EntityDescription* entityNamed(std::string_view name) {
  for (const EntityDescription& e : kEntities) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

const std::vector<const TableDescription*>& allTables() {
  // Built on the first call and then shared. createSchema writes the tables in this order.
  static const std::vector<const TableDescription*> kTables{
      &kNodeTable, &kSourceItemTable, &kEngineControlTable, &kProcessingErrorTable};
  return kTables;
}

std::string StoreValue::description() const {
  if (isNone()) return "(null)";
  if (isInteger()) return std::to_string(toInteger());
  if (isReal()) {
    char buffer[64];
    // to_chars writes the shortest text that reads back as the same double, whatever the locale,
    // so 0.5 prints as 0.5. It adds no terminating zero, which is why the string is built from the
    // end pointer.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, toReal());
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
  }
  return bytes();
}

}  // namespace velmora::store
