#include "actions/sequences/FileListLoaders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <cerrno>

#include "actions/UnicodeText.h"
#include "platform/TextEncoding.h"

namespace velmora {

namespace {

bool isLineBreak(char16_t c) { return c == u'\n' || c == u'\r'; }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool isBlankOrLineBreak(char16_t c) { return isBlank(c) || isLineBreak(c); }

// A new name can hold neither a tab, nor a folder separator, nor a NUL (which no file name can
// hold and which would cut the name short on its way to the disk).
bool isAllowedInNewName(char16_t c) { return c != u'\t' && c != u'/' && c != u'\0'; }

// Walks a text one UTF-16 code unit at a time.
class Scanner {
 public:
  explicit Scanner(const icu::UnicodeString& text) : text_(text) {}

  bool atEnd() const { return position_ >= text_.length(); }
  char16_t current() const { return text_.charAt(position_); }
  std::int32_t position() const { return position_; }
  void advance() { ++position_; }
  // Moves over the code units for which the predicate holds.
  template <typename Predicate>
  void skipWhile(Predicate predicate) {
    while (!atEnd() && predicate(current())) ++position_;
  }

 private:
  const icu::UnicodeString& text_;
  std::int32_t position_ = 0;
};

// The text from start to end, without the double quotes around it when it has them.
icu::UnicodeString unquotedField(const icu::UnicodeString& text, std::int32_t start,
                                 std::int32_t end) {
  if (end - start >= 2 && text.charAt(start) == u'"' && text.charAt(end - 1) == u'"') {
    ++start;
    --end;
  }
  return icu::UnicodeString(text, start, end - start);
}

bool isAcceptableNewName(const icu::UnicodeString& name, std::int32_t maximumLength) {
  if (name.length() > maximumLength) return false;
  for (std::int32_t i = 0; i < name.length(); ++i) {
    if (!isAllowedInNewName(name.charAt(i))) return false;
  }
  return true;
}

}  // namespace

std::optional<icu::UnicodeString> readListFile(const std::string& path) {
  // Only regular files are read: a folder has no content, and a device or a pipe might never
  // end (or never begin).
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[1 << 16];
  bool failed = false;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      failed = true;
      break;
    }
  }
  ::close(fd);
  if (failed) return std::nullopt;
  icu::UnicodeString text = platform::fromFileSystemBytes(bytes);
  if (text.startsWith(icu::UnicodeString(u'\uFEFF'))) text.remove(0, 1);
  return text;
}

// ---- TabDelimitedFileListLoader ----

icu::UnicodeString TabDelimitedFileListLoader::keyForm(const icu::UnicodeString& text,
                                                       bool ignoreCase) {
  icu::UnicodeString key = toNFC(text);
  if (!ignoreCase) return key;
  key.foldCase(U_FOLD_CASE_DEFAULT);
  return toNFC(key);
}

int TabDelimitedFileListLoader::loadFromPath(const std::string& path) {
  const std::optional<icu::UnicodeString> text = readListFile(path);
  if (!text) {
    fileArray.clear();
    newNameArray.clear();
    usesFullPath = true;
    return 0;
  }
  return loadFromText(*text);
}

int TabDelimitedFileListLoader::loadFromText(const icu::UnicodeString& text) {
  fileArray.clear();
  newNameArray.clear();
  usesFullPath = true;
  Scanner scanner(text);
  for (int entry = 1;; ++entry) {
    scanner.skipWhile(isBlankOrLineBreak);
    if (scanner.atEnd()) return 0;
    if (entry > kMaximumListEntries) return entry;

    // The key runs up to the tab. A line without one would run into the next line (or to the
    // end of the text, leaving no new name): either way the entry is wrong.
    const std::int32_t keyStart = scanner.position();
    scanner.skipWhile([](char16_t c) { return c != u'\t' && !isLineBreak(c); });
    if (scanner.atEnd() || scanner.current() != u'\t') return entry;
    if (scanner.position() - keyStart > kMaximumKeyLength) return entry;
    const icu::UnicodeString key = unquotedField(text, keyStart, scanner.position());
    const bool fullPath = key.startsWith(icu::UnicodeString(u'/'));
    if (entry == 1) {
      usesFullPath = fullPath;
    } else if (fullPath != usesFullPath) {
      return entry;
    }

    // The new name runs to the end of the line; a line that ends after the tab has none.
    scanner.advance();
    scanner.skipWhile(isBlank);
    const std::int32_t nameStart = scanner.position();
    scanner.skipWhile([](char16_t c) { return !isLineBreak(c); });
    if (scanner.position() == nameStart) return entry;
    const icu::UnicodeString newName = unquotedField(text, nameStart, scanner.position());
    if (!isAcceptableNewName(newName, kMaximumNewNameLength)) return entry;

    fileArray.push_back(keyForm(key, ignoreCase));
    newNameArray.push_back(toNFC(newName));
  }
}

// ---- RenameListLoader ----

int RenameListLoader::loadFromPath(const std::string& path) {
  const std::optional<icu::UnicodeString> text = readListFile(path);
  if (!text) {
    newNameArray.clear();
    return 1;
  }
  return loadFromText(*text);
}

int RenameListLoader::loadFromText(const icu::UnicodeString& text) {
  newNameArray.clear();
  Scanner scanner(text);
  for (int entry = 1;; ++entry) {
    scanner.skipWhile(isBlankOrLineBreak);
    if (scanner.atEnd()) return 0;
    if (entry > kMaximumListEntries) return entry;
    const std::int32_t start = scanner.position();
    scanner.skipWhile([](char16_t c) { return !isLineBreak(c); });
    icu::UnicodeString name(text, start, scanner.position() - start);
    if (!isAcceptableNewName(name, kMaximumNewNameLength)) return entry;
    newNameArray.push_back(std::move(name));
  }
}

}  // namespace velmora
