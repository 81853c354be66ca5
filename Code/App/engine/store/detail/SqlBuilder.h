#pragma once

#include <string>
#include <vector>

#include "engine/store/Predicate.h"
#include "engine/store/Schema.h"
#include "engine/store/StoreValue.h"

namespace velmora::store::detail {

struct Binding {
  StoreValue value;
  bool asBlob = false;
};

// A query's SQL text with its parameters; values only ever travel as bindings.
struct CompiledQuery {
  std::string sql;
  std::vector<Binding> bindings;
};

// The selected columns of a table: id, for the node table the kind, then every attribute.
std::string selectColumns(const TableDescription& table);
int firstAttributeColumn(const TableDescription& table);  // index of attribute 0 in a row
bool isNodeTable(const TableDescription& table);

// WHERE clause (without the keyword) for the entity and predicate; false with *error when the
// predicate names a key the entity does not have.
bool compileWhere(const EntityDescription& entity, const Predicate& predicate, CompiledQuery& query,
                  std::string* error);
bool compileOrderBy(const EntityDescription& entity, const std::vector<SortDescriptor>& sort,
                    std::string& sql, std::string* error);

std::string quoted(std::string_view identifier);

}  // namespace velmora::store::detail
