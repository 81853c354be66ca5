/*
 * Holds a property-list value in one variant and moves it between memory, libplist trees and
 * files. Reading runs from readPlistFile through parsePlist to fromNode, which copies a libplist
 * tree into values; writing runs from writePlistFileAtomically through serializePlistXml to
 * toNode, which builds the tree again. Accessors never fail: a wrong kind gives a fallback, an
 * empty string, a null pointer or a shared none. File and parse functions report failure by their
 * result and fill the error text only if the caller passed a place for it.
 */
#include "platform/PlistValue.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace velmora::platform {
namespace {

// Seconds between the Unix epoch and the property-list reference date, 2001-01-01 00:00 UTC.
constexpr std::int64_t kReferenceDateUnixSeconds = 978307200;

// One shared none lets operator[] return a reference even when there is no member to refer to.
const PlistValue& noneValue() {
  static const PlistValue none;
  return none;
}

std::string realDescription(double d) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, result.ptr);
}

std::string dateDescription(PlistValue::Date date) {
  // floor, not truncation, keeps times before 2001 in the right second: -0.5 becomes -1, then
  // 978307199, which prints as 2000-12-31 23:59:59 +0000.
  const auto unixSeconds = static_cast<time_t>(std::floor(date.secondsSinceReferenceDate) +
                                               static_cast<double>(kReferenceDateUnixSeconds));
  struct tm parts {};
  // gmtime_r fails when the year does not fit its field; the raw seconds are printed instead.
  if (gmtime_r(&unixSeconds, &parts) == nullptr)
    return realDescription(date.secondsSinceReferenceDate);
  char buffer[64];
  const size_t length = strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &parts);
  return std::string(buffer, length);
}

// Inside containers a string is quoted unless it is a plain word, so "(a, b)" and ("a, b") differ.
std::string memberDescription(const PlistValue& value) {
  if (!value.isString()) return value.description();
  const std::string& s = value.stringValue();
  // An empty string is not plain, so it shows as a pair of quotes instead of vanishing.
  bool plain = !s.empty();
  for (unsigned char c : s) {
    // Bytes from 0x80 up count as plain, so UTF-8 words stay unquoted. The loop variable is
    // unsigned because isalnum is undefined for negative values.
    if (!(std::isalnum(c) || c == '_' || c == '.' || c >= 0x80)) plain = false;
  }
  if (plain) return s;
  std::string quoted = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Owns one libplist node tree.
struct PlistNodeDeleter {
  // plist_free releases a node together with its children, so only a root may be held this way,
  // never a node that sits inside another tree.
  void operator()(void* node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistNodeDeleter>;

// Builds the libplist tree; nones inside containers are left out, since a file cannot hold them.
plist_t toNode(const PlistValue& value) {
  switch (value.kind()) {
    case PlistValue::Kind::None:
      return nullptr;
    case PlistValue::Kind::String:
      return plist_new_string(value.stringValue().c_str());
    case PlistValue::Kind::Integer:
      // libplist keeps integers in 64 bits and writes them back signed.
      return plist_new_uint(static_cast<std::uint64_t>(value.integerValue()));
    case PlistValue::Kind::Real:
      return plist_new_real(value.realValue());
    case PlistValue::Kind::Boolean:
      return plist_new_bool(value.boolValue() ? 1 : 0);
    case PlistValue::Kind::Date: {
      // An XML date holds whole seconds: the time is written as the second it falls in. libplist
      // takes 32-bit seconds, so dates between 1933 and 2069 are kept and others clamped.
      double seconds = std::floor(value.dateValue()->secondsSinceReferenceDate);
      constexpr double kMin = std::numeric_limits<std::int32_t>::min();
      constexpr double kMax = std::numeric_limits<std::int32_t>::max();
      // Written as a negated test so that NaN, which fails every ordering comparison, also ends up
      // at kMin instead of reaching the cast below.
      if (!(seconds >= kMin)) seconds = kMin;
      if (seconds > kMax) seconds = kMax;
      return plist_new_date(static_cast<std::int32_t>(seconds), 0);
    }
    case PlistValue::Kind::Data: {
      const PlistValue::Data& data = *value.dataValue();
      return plist_new_data(reinterpret_cast<const char*>(data.data()), data.size());
    }
    case PlistValue::Kind::Array: {
      plist_t array = plist_new_array();
      for (const PlistValue& member : *value.arrayValue()) {
        // The array takes ownership of the appended node, so freeing the root later frees it too.
        // Leaving out a none moves later members up: (1, none, 2) is written as (1, 2).
        if (plist_t node = toNode(member)) plist_array_append_item(array, node);
      }
      return array;
    }
    case PlistValue::Kind::Dictionary: {
      plist_t dict = plist_new_dict();
      for (const auto& [key, member] : *value.dictionaryValue()) {
        if (plist_t node = toNode(member)) plist_dict_set_item(dict, key.c_str(), node);
      }
      return dict;
    }
  }
  return nullptr;
}

// Copies the node and everything below it, recursing into containers. The result keeps no pointer
// into the tree, which stays the caller's to free.
PlistValue fromNode(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return PlistValue(b != 0);
    }
    case PLIST_UINT: {
      std::uint64_t u = 0;
      plist_get_uint_val(node, &u);
      // Reverses the cast in toNode: a node whose 64 bits are all set becomes -1.
      return PlistValue(static_cast<std::int64_t>(u));
    }
    case PLIST_UID: {
      std::uint64_t u = 0;
      plist_get_uid_val(node, &u);
      // There is no separate kind for a UID, so it becomes an ordinary integer and would be
      // written back as one.
      return PlistValue(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return PlistValue(d);
    }
    case PLIST_STRING: {
      std::uint64_t length = 0;
      // This pointer is borrowed from the node and must not be freed, unlike the key text below,
      // which libplist allocates for the caller.
      const char* text = plist_get_string_ptr(node, &length);
      return PlistValue(std::string(text ? text : "", text ? length : 0));
    }
    case PLIST_KEY: {
      char* text = nullptr;
      plist_get_key_val(node, &text);
      std::string key = text ? text : "";
      free(text);
      return PlistValue(std::move(key));
    }
    case PLIST_DATE: {
      std::int32_t seconds = 0;
      std::int32_t micro = 0;
      plist_get_date_val(node, &seconds, &micro);
      // libplist splits a negative time into its truncated seconds and a positive fraction.
      const double fraction = micro / 1e6;
      // For -1.5 the parts are -1 and 500000 microseconds, so the fraction is subtracted; adding
      // it would give -0.5.
      return PlistValue(PlistValue::Date{seconds < 0 ? seconds - fraction : seconds + fraction});
    }
    case PLIST_DATA: {
      std::uint64_t length = 0;
      const char* bytes = plist_get_data_ptr(node, &length);
      const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
      return PlistValue(bytes ? PlistValue::Data(begin, begin + length) : PlistValue::Data());
    }
    case PLIST_ARRAY: {
      PlistValue::Array array;
      const std::uint32_t size = plist_array_get_size(node);
      array.reserve(size);
      for (std::uint32_t i = 0; i < size; ++i)
        array.push_back(fromNode(plist_array_get_item(node, i)));
      return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
      PlistValue::Dictionary dict;
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      while (iter) {
        char* key = nullptr;
        plist_t member = nullptr;
        plist_dict_next_item(node, iter, &key, &member);
        // libplist marks the end of the dictionary by a null member, not by clearing iter, so this
        // is the loop's way out.
        if (member == nullptr) {
          free(key);
          break;
        }
        // Should a key occur twice, the later member wins. The key is a fresh allocation on each
        // round and is freed right after being copied.
        dict.insert_or_assign(std::string(key ? key : ""), fromNode(member));
        free(key);
      }
      free(iter);
      return PlistValue(std::move(dict));
    }
    // Node types without a matching kind become none. Inside an array they still take up a place,
    // so the other indexes do not shift.
    default:
      return PlistValue();
  }
}

// Reads errno, so call it straight after the failing call, before a close or unlink can change it.
std::string systemError(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + std::strerror(errno);
}

void setError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// write may accept only part of the bytes, so each round continues at done. An interrupted call is
// repeated; a result of 0 counts as failure, since looping on it might never progress.
bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

PlistValue::PlistValue(std::string s) : storage_(std::move(s)) {}
// Without this overload a string literal would pick the bool constructor, because a pointer
// converts to bool in preference to std::string. A null pointer leaves the value none.
PlistValue::PlistValue(const char* s) {
  if (s) storage_ = std::string(s);
}
PlistValue::PlistValue(std::int64_t i) : storage_(i) {}
PlistValue::PlistValue(double d) : storage_(d) {}
PlistValue::PlistValue(bool b) : storage_(b) {}
PlistValue::PlistValue(Date d) : storage_(d) {}
PlistValue::PlistValue(Data d) : storage_(std::move(d)) {}
PlistValue::PlistValue(Array a) : storage_(std::move(a)) {}
PlistValue::PlistValue(Dictionary d) : storage_(std::move(d)) {}

PlistValue::Kind PlistValue::kind() const {
  // The variant's alternatives are in the order of Kind.
  return static_cast<Kind>(storage_.index());
}

// Booleans count as numbers because integerValue, realValue and boolValue convert freely among
// these three kinds.
bool PlistValue::isNumber() const {
  const Kind k = kind();
  return k == Kind::Integer || k == Kind::Real || k == Kind::Boolean;
}

// Other kinds give a shared empty string, so use isString() to tell them from a string that is
// empty.
const std::string& PlistValue::stringValue() const {
  static const std::string empty;
  const auto* s = std::get_if<std::string>(&storage_);
  return s ? *s : empty;
}

std::int64_t PlistValue::integerValue(std::int64_t fallback) const {
  if (const auto* i = std::get_if<std::int64_t>(&storage_)) return *i;
  if (const auto* b = std::get_if<bool>(&storage_)) return *b ? 1 : 0;
  if (const auto* d = std::get_if<double>(&storage_)) {
    // NaN would pass both limit checks below and reach a cast that is undefined for it.
    if (std::isnan(*d)) return fallback;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (*d >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (*d <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<std::int64_t>(*d);
  }
  return fallback;
}

double PlistValue::realValue(double fallback) const {
  if (const auto* d = std::get_if<double>(&storage_)) return *d;
  // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
  if (const auto* i = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*i);
  if (const auto* b = std::get_if<bool>(&storage_)) return *b ? 1.0 : 0.0;
  return fallback;
}

bool PlistValue::boolValue(bool fallback) const {
  if (const auto* b = std::get_if<bool>(&storage_)) return *b;
  if (const auto* i = std::get_if<std::int64_t>(&storage_)) return *i != 0;
  // Any nonzero real is true, so 0.5 is true here although integerValue() turns it into 0.
  if (const auto* d = std::get_if<double>(&storage_)) return *d != 0;
  return fallback;
}

std::optional<PlistValue::Date> PlistValue::dateValue() const {
  if (const auto* d = std::get_if<Date>(&storage_)) return *d;
  return std::nullopt;
}

// These pointers are null for another kind. They point into this value and end with it, or when it
// is assigned a different one.
const PlistValue::Data* PlistValue::dataValue() const { return std::get_if<Data>(&storage_); }
const PlistValue::Array* PlistValue::arrayValue() const { return std::get_if<Array>(&storage_); }
PlistValue::Array* PlistValue::arrayValue() { return std::get_if<Array>(&storage_); }
const PlistValue::Dictionary* PlistValue::dictionaryValue() const {
  return std::get_if<Dictionary>(&storage_);
}
PlistValue::Dictionary* PlistValue::dictionaryValue() { return std::get_if<Dictionary>(&storage_); }

// Never inserts. A missing key or a value that is not a dictionary gives none, so lookups can be
// chained: value["a"]["b"] is none when "a" is absent.
const PlistValue& PlistValue::operator[](std::string_view key) const {
  const Dictionary* dict = dictionaryValue();
  if (dict == nullptr) return noneValue();
  const auto found = dict->find(key);
  return found == dict->end() ? noneValue() : found->second;
}

// Text for people and logs, not for parsing back. A string on its own is unquoted, while members
// go through memberDescription: a dictionary holding an array reads {a = (1, "b c");}.
std::string PlistValue::description() const {
  switch (kind()) {
    case Kind::None:
      return "(null)";
    case Kind::String:
      return stringValue();
    case Kind::Integer:
      return std::to_string(integerValue());
    case Kind::Real:
      return realDescription(realValue());
    case Kind::Boolean:
      return boolValue() ? "YES" : "NO";
    case Kind::Date:
      return dateDescription(*dateValue());
    case Kind::Data: {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string text = "<";
      const Data& data = *dataValue();
      for (size_t i = 0; i < data.size(); ++i) {
        // Bytes are grouped in fours: 01 02 03 04 05 prints as <01020304 05>.
        if (i > 0 && i % 4 == 0) text += ' ';
        text += kHex[data[i] >> 4];
        text += kHex[data[i] & 0xF];
      }
      return text + ">";
    }
    case Kind::Array: {
      std::string text = "(";
      const Array& array = *arrayValue();
      for (size_t i = 0; i < array.size(); ++i) {
        if (i > 0) text += ", ";
        text += memberDescription(array[i]);
      }
      return text + ")";
    }
    case Kind::Dictionary: {
      std::string text = "{";
      for (const auto& [key, member] : *dictionaryValue()) {
        text += memberDescription(PlistValue(key)) + " = " + memberDescription(member) + "; ";
      }
      // Drops the space after the last semicolon; the size test keeps the opening brace of an
      // empty dictionary.
      if (text.size() > 1) text.pop_back();
      return text + "}";
    }
  }
  return {};
}

// Kinds must match as well as contents: integer 1 equals neither real 1.0 nor boolean true.
bool PlistValue::operator==(const PlistValue& other) const { return storage_ == other.storage_; }

std::optional<PlistValue> parsePlist(std::string_view bytes, std::string* error) {
  if (bytes.empty()) {
    setError(error, "the property list is empty");
    return std::nullopt;
  }
  // libplist takes a 32-bit length. Without this test the cast below would wrap, and a text of
  // 2^32 + 10 bytes would be parsed as its first 10.
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    setError(error, "the property list is too large");
    return std::nullopt;
  }
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  // Frees the tree on each return below, after fromNode has copied it; a null root is simply not
  // freed.
  const PlistNode owner(root);
  if (root == nullptr) {
    setError(error, "the text is not a valid property list");
    return std::nullopt;
  }
  return fromNode(root);
}

// Returns an empty string for none, which has no node, and when libplist produces no text.
std::string serializePlistXml(const PlistValue& value) {
  const PlistNode root(toNode(value));
  if (!root) return {};
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  if (xml == nullptr) return {};
  std::string text(xml, length);
  plist_to_xml_free(xml);
  return text;
}

std::optional<PlistValue> readPlistFile(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    setError(error, systemError("cannot open", path));
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    // Reads until end of file instead of asking for the size first, so a file that grows
    // meanwhile, or a pipe, is still read to its end.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before close, which could overwrite errno.
      setError(error, systemError("cannot read", path));
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  std::string reason;
  std::optional<PlistValue> value = parsePlist(bytes, &reason);
  if (!value) setError(error, "\"" + path + "\": " + reason);
  return value;
}

// The new content is completed in a temporary file and then renamed over the target, so a reader
// opening the path finds either the old file or the new one. A failure before the rename leaves
// the target as it was, and the temporary file is removed.
bool writePlistFileAtomically(const std::string& path, const PlistValue& value,
                              std::string* error) {
  if (value.isNone()) {
    setError(error, "nothing to write to \"" + path + "\"");
    return false;
  }
  const std::string xml = serializePlistXml(value);

  // A unique name next to the target, so the rename stays on one file system. Creating it with
  // open() rather than mkstemp() lets the umask decide the permissions, as for any new file.
  static std::atomic<unsigned> counter{0};
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL refuses a name already taken, perhaps left by an earlier process with the same id;
    // only that case tries the next counter value.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    setError(error, systemError("cannot create", temporary));
    return false;
  }
  // A file that is replaced keeps its permissions.
  struct stat existing {};
  // The mask drops the file-type bits from st_mode. Unlike open(), fchmod is not subject to the
  // umask, so the old permissions carry over exactly.
  if (::stat(path.c_str(), &existing) == 0) ::fchmod(fd, existing.st_mode & 07777);

  const bool written = writeAll(fd, xml);
  const std::string writeError = written ? std::string() : systemError("cannot write", temporary);
  // Some file systems report a failed write only at close, so its result counts too. If writing
  // had already failed, the file is still closed here but the earlier message is kept.
  if (::close(fd) != 0 && written) {
    setError(error, systemError("cannot write", temporary));
    ::unlink(temporary.c_str());
    return false;
  }
  if (!written) {
    setError(error, writeError);
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    setError(error, systemError("cannot replace", path));
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace velmora::platform
