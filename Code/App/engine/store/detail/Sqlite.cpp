/*
 * Wraps the SQLite C interface for the store: opening connections, running scripts, and preparing,
 * binding and stepping statements. openConnection sets up each connection, including the collation
 * that ORDER BY clauses use for case-insensitive sorting. Statement moves StoreValues in as
 * parameters and out as column values. Preparing, stepping and execute share one pattern: on
 * contention they sleep a millisecond and try again until kBusyPatience has passed, then report
 * the result as it stands.
 */
#include "engine/store/detail/Sqlite.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/TextEncoding.h"

namespace velmora::store::detail {
namespace {

// How long a statement waits for another connection before it reports the conflict.
constexpr auto kBusyPatience = std::chrono::seconds(30);

// openConnection turns on extended result codes, which keep the primary code in the low byte.
// SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY; a direct comparison would miss
// it.
bool isContention(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Normalizing to NFC makes an accented letter equal whether it is stored as one code point or as a
// letter plus a combining mark. If ICU reports an error, the text is folded without normalizing.
icu::UnicodeString foldedForComparison(const void* bytes, int length) {
  icu::UnicodeString text = platform::fromFileSystemBytes(
      std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(length)));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status) && !nfc->isNormalized(text, status)) {
    // ICU functions do nothing when handed a failed status, so an error from isNormalized has to
    // be cleared first.
    status = U_ZERO_ERROR;
    icu::UnicodeString normalized = nfc->normalize(text, status);
    if (U_SUCCESS(status)) text = std::move(normalized);
  }
  return text.foldCase(U_FOLD_CASE_DEFAULT);
}

bool isAscii(const void* bytes, int length) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (int i = 0; i < length; ++i) {
    if (p[i] >= 0x80) return false;
  }
  return true;
}

int compareCaseInsensitive(void*, int lengthA, const void* a, int lengthB, const void* b) {
  // Plain ASCII folds byte by byte; everything else goes through ICU's full case folding.
  if (isAscii(a, lengthA) && isAscii(b, lengthB)) {
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    const int common = lengthA < lengthB ? lengthA : lengthB;
    for (int i = 0; i < common; ++i) {
      int ca = pa[i], cb = pb[i];
      if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
      if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    // With equal beginnings the shorter string sorts first: "File" against "file10" agrees on four
    // bytes and gives -1.
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
  }
  const icu::UnicodeString foldedA = foldedForComparison(a, lengthA);
  const icu::UnicodeString foldedB = foldedForComparison(b, lengthB);
  // Code point order agrees with byte order for ASCII, so both branches sort alike. A collation
  // needs one consistent order over all strings.
  return foldedA.compareCodePointOrder(foldedB);
}

}  // namespace

// Preparing reads the schema and can therefore meet a lock too. On any other error, or when the
// patience runs out, stmt_ stays null. The persistent flag tells SQLite that the statement will be
// kept and reused.
Statement::Statement(sqlite3* db, std::string_view sql) {
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc == SQLITE_OK || !isContention(rc) ||
        std::chrono::steady_clock::now() - started > kBusyPatience) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

Statement::~Statement() {
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    // Leaves the source null, so its destructor does not finalize the statement a second time.
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

void Statement::bindText(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's buffer may go away
  // before the statement runs. Parameter indexes start at 1.
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bindBlob(int index, std::string_view bytes) {
  sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// The stored type picks the binding; asBlob matters for bytes alone, because StoreValue does not
// tell text from data.
void Statement::bind(int index, const StoreValue& value, bool asBlob) {
  if (value.isNone()) {
    bindNull(index);
  } else if (value.isInteger()) {
    bindInt(index, value.toInteger());
  } else if (value.isReal()) {
    sqlite3_bind_double(stmt_, index, value.toReal());
  } else if (asBlob) {
    bindBlob(index, value.bytes());
  } else {
    bindText(index, value.bytes());
  }
}

int Statement::step() {
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    const int rc = sqlite3_step(stmt_);
    if (!isContention(rc) || std::chrono::steady_clock::now() - started > kBusyPatience) {
      return rc;
    }
    // A reset keeps the bound parameters, so the next step runs the same statement again without
    // binding anew.
    sqlite3_reset(stmt_);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

StoreValue Statement::columnValue(int i) const {
  switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
      return StoreValue(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT:
      return StoreValue(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      // Asking for the blob before the size avoids a text conversion between the two calls. The
      // bytes are copied because SQLite's pointer ends with the next step or reset. Text and blobs
      // both come back as bytes, and column indexes start at 0.
      const void* data = sqlite3_column_blob(stmt_, i);
      const int size = sqlite3_column_bytes(stmt_, i);
      return StoreValue(
          std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)));
    }
    default:
      return StoreValue();
  }
}

bool execute(sqlite3* db, std::string_view sql, std::string* error) {
  const auto started = std::chrono::steady_clock::now();
  // sqlite3_exec needs a terminating zero, which a string_view does not promise.
  const std::string text(sql);
  for (;;) {
    char* message = nullptr;
    // A retry runs the script from its first statement, so a script with several statements must
    // bear being repeated.
    const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return true;
    const bool retry =
        isContention(rc) && std::chrono::steady_clock::now() - started < kBusyPatience;
    if (!retry) {
      // The message is copied into the string before SQLite's buffer is freed; without one, the
      // generic text for the code is used.
      if (error != nullptr) *error = message != nullptr ? message : sqlite3_errstr(rc);
      sqlite3_free(message);
      return false;
    }
    sqlite3_free(message);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void registerCollation(sqlite3* db) {
  sqlite3_create_collation_v2(db, "VLMR_NOCASE", SQLITE_UTF8, nullptr, compareCaseInsensitive,
                              nullptr);
}

sqlite3* openConnection(const std::string& uri, bool memoryKind, std::string* error) {
  // Memory statistics cost a global mutex on every allocation; nothing here reads them.
  static std::once_flag configured;
  // sqlite3_config takes effect only before the library is initialized, so this must come before
  // the first open.
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  sqlite3* db = nullptr;
  // SQLITE_OPEN_NOMUTEX means a connection must not be used by two threads at the same time. The
  // URI flag lets names beginning with "file:" carry parameters, while a plain path still opens as
  // a file.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                    SQLITE_OPEN_NOMUTEX | (memoryKind ? SQLITE_OPEN_SHAREDCACHE : 0);
  const int rc = sqlite3_open_v2(uri.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    if (error != nullptr) *error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // SQLite usually hands out a connection even when opening fails, and it must still be closed.
    // Closing a null one does nothing.
    sqlite3_close_v2(db);
    return nullptr;
  }
  // Matches kBusyPatience. SQLite's own waiting does not cover table locks between shared-cache
  // connections, which return SQLITE_LOCKED at once; the retry loops above handle those.
  sqlite3_busy_timeout(db, 30000);
  sqlite3_extended_result_codes(db, 1);
  registerCollation(db);
  // Scratch data: nothing here needs to survive a crash, so no syncing.
  execute(db, "PRAGMA synchronous=OFF; PRAGMA temp_store=MEMORY; PRAGMA cache_size=-32768;");
  // Readers on the shared cache then take no table read locks and are not held up by a writer, at
  // the price of seeing rows that are not yet committed.
  if (memoryKind) execute(db, "PRAGMA read_uncommitted=1;");
  return db;
}

}  // namespace velmora::store::detail
