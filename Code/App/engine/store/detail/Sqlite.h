#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/store/StoreValue.h"

namespace velmora::store::detail {

// A prepared statement; finalized with its owner. step() retries while the database is busy or
// locked by another connection (shared-cache memory stores report LOCKED rather than waiting).
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool valid() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

  void bind(int index, const StoreValue& value, bool asBlob);
  void bindInt(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  void bindText(int index, std::string_view text);
  void bindBlob(int index, std::string_view bytes);
  void bindNull(int index) { sqlite3_bind_null(stmt_, index); }

  int step();  // SQLITE_ROW, SQLITE_DONE or an error code
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

  std::int64_t columnInt(int i) const { return sqlite3_column_int64(stmt_, i); }
  StoreValue columnValue(int i) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs SQL without results, retrying while busy; false with *error on failure.
bool execute(sqlite3* db, std::string_view sql, std::string* error = nullptr);

// Registers the case-insensitive collation "VLMR_NOCASE" on a connection.
void registerCollation(sqlite3* db);

// Opens a connection with the settings every store connection shares.
sqlite3* openConnection(const std::string& uri, bool memoryKind, std::string* error);

}  // namespace velmora::store::detail
