#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/store/StoreValue.h"

namespace velmora::store {

// The six entities of the file database. Node is abstract: File and GhostNode records share
// its table, and a query on Node returns both.
enum class Entity { Node, File, GhostNode, SourceItem, EngineControl, ProcessingError };

enum class AttributeType { Boolean, Int32, UInt64, Double, String, Bytes, ToOne };

struct AttributeDescription {
  std::string_view name;  // also the column name
  AttributeType type;
  StoreValue defaultValue;
  // For ToOne: the inverse to-one attribute kept in step, or -1 (parent's inverse is the
  // to-many children, derived from the parent column).
  int inverseColumn = -1;
  bool fileOnly = false;  // a File attribute, not present on GhostNode
};

// One table: its columns in order (column 0 of the SQL table is the id, not listed here).
struct TableDescription {
  std::string_view sqlName;
  std::vector<AttributeDescription> columns;
  int columnNamed(std::string_view name) const;  // -1 when unknown
};

struct EntityDescription {
  Entity entity;
  std::string_view name;
  const TableDescription* table;
  int kind;  // value of the node table's kind column, 0 for the other tables

  // Column of an attribute this entity has, or -1 (File attributes are unknown on GhostNode).
  int columnForKey(std::string_view key) const;
};

const EntityDescription& describe(Entity entity);
const EntityDescription* entityNamed(std::string_view name);  // "File", "GhostNode", ...
const std::vector<const TableDescription*>& allTables();

// Column numbers of the node table, shared by File and GhostNode records.
namespace node {
enum Column : int {
  kFullPath,
  kName,
  kTreatAsFolder,
  kRoot,
  kStageFlag,
  kSecondaryStageFlag,
  kDepth,
  kParent,
  // File only from here on.
  kParentPath,
  kManualOrder,
  kFinalName,
  kDiff,
  kNameChangeScript,
  kFinalNameChangeScript,
  kRegex1,
  kRegex2,
  kRegex3,
  kRegex4,
  kRegex5,
  kRegex6,
  kSortingInformationLoaded,
  kModDate,
  kCrDate,
  kExif,
  kSize,
  kSmartName,
  kRandom,
  kTagData,
  kCanBeRenamedIndependently,
  kMustBeSwapped,
  kCannotBeRenamedBefore,
  kMustBeRenamedBefore,
  kCount
};
}  // namespace node

namespace source_item {
enum Column : int { kPath, kTreatAsFolder, kReadInRoot, kReadInSubfolders, kCount };
}

namespace engine_control {
enum Column : int {
  kTotalNumberOfFiles,
  kTotalNumberOfFilesSelectedOrNot,
  kNumberOfFilesThatNeedRenaming,
  kNumberOfFolders,
  kNumberOfActuallyRenamedFiles,
  kNeedToRedoConflictResolution,
  kCount
};
}

namespace processing_error {
enum Column : int { kTitle, kMessage, kPath, kCount };
}

}  // namespace velmora::store
