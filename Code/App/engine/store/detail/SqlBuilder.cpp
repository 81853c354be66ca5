/*
 * Turns predicates and sort descriptors into SQL text and a matching list of bindings. Attribute
 * keys are first resolved through the entity's schema, so the text contains column names from the
 * table descriptions, while values go into bindings. compileWhere adds the kind filter and then
 * walks the predicate tree with compileTerm; compileOrderBy works separately on the sort keys. All
 * of them append to what the caller passes in, so after a false result the output may hold a
 * partial clause and must be dropped.
 */
#include "engine/store/detail/SqlBuilder.h"

namespace velmora::store::detail {
namespace {

bool columnFor(const EntityDescription& entity, const std::string& key, int& column,
               std::string* error) {
  column = entity.columnForKey(key);
  if (column >= 0) return true;
  if (error != nullptr) {
    *error = "entity " + std::string(entity.name) + " has no attribute \"" + key + "\"";
  }
  return false;
}

// Bindings are pushed in the order their question marks are written, since parameters are matched
// by position. A new operator has to keep the two in step.
bool compileTerm(const EntityDescription& entity, const Predicate& p, CompiledQuery& q,
                 std::string* error) {
  using Op = Predicate::Op;
  int column = -1;
  switch (p.op()) {
    case Op::True:
      q.sql += "1";
      return true;
    case Op::False:
      q.sql += "0";
      return true;
    case Op::IdIn: {
      // An empty id list matches no row, so the term becomes the constant 0.
      if (p.ids().empty()) {
        q.sql += "0";
        return true;
      }
      q.sql += "id IN (";
      for (std::size_t i = 0; i < p.ids().size(); ++i) {
        // Three ids give id IN (?,?,?) with three bindings.
        q.sql += i == 0 ? "?" : ",?";
        q.bindings.push_back({StoreValue(p.ids()[i]), false});
      }
      q.sql += ")";
      return true;
    }
    case Op::And: {
      q.sql += "(";
      bool first = true;
      for (const Predicate& operand : p.operands()) {
        if (!first) q.sql += " AND ";
        first = false;
        if (!compileTerm(entity, operand, q, error)) return false;
      }
      q.sql += ")";
      return true;
    }
    default:
      break;
  }
  // The operators handled above need no key; those below compare one attribute, so the key must
  // resolve first.
  if (!columnFor(entity, p.key(), column, error)) return false;
  const AttributeDescription& attribute = entity.table->columns[column];
  const std::string name = quoted(attribute.name);
  // SQLite never treats a text and a blob as equal, even with the same bytes, so the binding must
  // have the column's storage type.
  const bool blob = attribute.type == AttributeType::Bytes;
  switch (p.op()) {
    case Op::Equal:
      // In SQL a comparison with NULL using = is never true, so an unset value needs IS NULL.
      if (p.value().isNone()) {
        q.sql += name + " IS NULL";
      } else {
        q.sql += name + " = ?";
        q.bindings.push_back({p.value(), blob});
      }
      return true;
    case Op::NotEqual:
      if (p.value().isNone()) {
        q.sql += name + " IS NOT NULL";
      } else {
        // IS NOT: an unset value differs from every value.
        q.sql += name + " IS NOT ?";
        q.bindings.push_back({p.value(), blob});
      }
      return true;
    case Op::BeginsWith:
      // Compares raw bytes, so case matters and characters such as % have no special meaning, as
      // they would with LIKE. The prefix "/a/" binds 3 and then the blob "/a/"; casting the column
      // makes both sides blobs.
      q.sql += "substr(CAST(" + name + " AS BLOB), 1, ?) = ?";
      q.bindings.push_back(
          {StoreValue(static_cast<std::int64_t>(p.value().bytes().size())), false});
      q.bindings.push_back({p.value(), true});
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string quoted(std::string_view identifier) { return "\"" + std::string(identifier) + "\""; }

bool isNodeTable(const TableDescription& table) { return table.sqlName == "node"; }

// Add this to an attribute index to get its place in a selected row: "depth" is attribute 6 and so
// row column 8.
int firstAttributeColumn(const TableDescription& table) { return isNodeTable(table) ? 2 : 1; }

// Rows are read by position, so this order has to agree with firstAttributeColumn and the table
// description.
std::string selectColumns(const TableDescription& table) {
  std::string sql = isNodeTable(table) ? "id, kind" : "id";
  for (const AttributeDescription& column : table.columns) sql += ", " + quoted(column.name);
  return sql;
}

bool compileWhere(const EntityDescription& entity, const Predicate& predicate, CompiledQuery& query,
                  std::string* error) {
  // For File with a predicate that is always true the result is kind = ? AND 1, with 1 bound as
  // the kind.
  if (entity.kind != 0) {
    query.sql += "kind = ? AND ";
    query.bindings.push_back({StoreValue(entity.kind), false});
  }
  return compileTerm(entity, predicate, query, error);
}

bool compileOrderBy(const EntityDescription& entity, const std::vector<SortDescriptor>& sort,
                    std::string& sql, std::string* error) {
  if (sort.empty()) return true;
  bool first = true;
  for (const SortDescriptor& descriptor : sort) {
    int column = -1;
    if (!columnFor(entity, descriptor.key, column, error)) return false;
    const AttributeDescription& attribute = entity.table->columns[column];
    sql += first ? " ORDER BY " : ", ";
    first = false;
    sql += quoted(attribute.name);
    // Case folding makes sense for text alone. The collation exists on connections set up by
    // registerCollation; elsewhere SQLite would reject the statement.
    if (descriptor.caseInsensitive && attribute.type == AttributeType::String) {
      sql += " COLLATE VLMR_NOCASE";
    }
    sql += descriptor.ascending ? " ASC" : " DESC";
  }
  // Ties keep the stable unsorted order of insertion.
  if (!first) sql += ", id ASC";
  return true;
}

}  // namespace velmora::store::detail
