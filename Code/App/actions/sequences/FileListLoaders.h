#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// Reading the lists of new names the user renames from. Both loaders read entry by entry:
// before every field blanks, tabs and line breaks ("\n", "\r" or both) are skipped, so blank
// lines are ignored and entry numbers count entries, not physical lines. They return 0 when the
// whole text was read, otherwise the number of the entry at which reading stopped (reading
// never goes past entry kMaximumListEntries: a further entry stops it with its number). What a
// loader holds after a failed read is incomplete and not to be used.

inline constexpr int kMaximumListEntries = 500000;

// The text of a list file, read whole. UTF-8 decodes as usual; a byte that is not part of valid
// UTF-8 becomes the lone surrogate U+DC80 + byte, as in file names (platform/TextEncoding.h),
// so a list written from names that are not UTF-8 gives those names back byte for byte. A
// leading byte-order mark is dropped. None when the path is not a regular file or cannot be
// read (folders, devices and pipes are never read).
std::optional<icu::UnicodeString> readListFile(const std::string& path);

// Lists of pairs: a key (a full path when it begins with "/", else a current name), a tab and a
// new name, one pair per line. A field enclosed in double quotes loses them. The first entry
// decides the kind of key for the whole list. Keys are at most 1024 characters (UTF-16 code
// units), new names at most 256 and hold no tab, no "/" and no NUL.
class TabDelimitedFileListLoader final {
 public:
  static constexpr std::int32_t kMaximumKeyLength = 1024;
  static constexpr std::int32_t kMaximumNewNameLength = 256;

  // A file that cannot be read is a successful read of nothing with full-path keys.
  int loadFromPath(const std::string& path);
  int loadFromText(const icu::UnicodeString& text);

  // The keys in keyForm, and the new names in NFC, in list order.
  const std::vector<icu::UnicodeString>& getFileArray() const { return fileArray; }
  const std::vector<icu::UnicodeString>& getNewNameArray() const { return newNameArray; }
  // True when the keys are full paths (also for an empty list).
  bool usesFullPosixPath() const { return usesFullPath; }
  // Whether the keys are stored for matching without regard to case; applies to the next load.
  void setIgnoreCase(bool ignore) { ignoreCase = ignore; }

  // The form keys are stored in and looked up in: NFC, and case-folded (full folding, root
  // locale) when case is ignored, so keys that differ only in case or in normalization match.
  static icu::UnicodeString keyForm(const icu::UnicodeString& text, bool ignoreCase);

 private:
  std::vector<icu::UnicodeString> fileArray;
  std::vector<icu::UnicodeString> newNameArray;
  bool usesFullPath = true;
  bool ignoreCase = false;
};

// Plain lists: one new name per line, kept exactly as read (not normalized), at most 256
// characters, without tab, "/" or NUL.
class RenameListLoader final {
 public:
  static constexpr std::int32_t kMaximumNewNameLength = 256;

  // A file that cannot be read stops at entry 1.
  int loadFromPath(const std::string& path);
  int loadFromText(const icu::UnicodeString& text);

  const std::vector<icu::UnicodeString>& getNewNameArray() const { return newNameArray; }

 private:
  std::vector<icu::UnicodeString> newNameArray;
};

}  // namespace velmora
