#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Every date the metadata service gives is a double: seconds from 2001-01-01 00:00:00 UTC (the
// reference instant), which is this many seconds after the Unix epoch.
inline constexpr double kUnixTimeOfReferenceDate = 978307200.0;

// What the file system says about one item, the item itself: a symbolic link is described as
// a link, never as what it points at.
struct FileAttributes {
  enum class Type { Regular, Directory, SymbolicLink, Other };
  Type type = Type::Other;
  std::uint64_t size = 0;              // bytes of data; for a link, the length of its target text
  std::uint64_t allocatedSize = 0;     // bytes the file system allocated for the data
  double modificationDate = 0;         // seconds from the reference instant
  std::optional<double> creationDate;  // the birth time, where the file system records it
  std::uint32_t permissions = 0;       // the mode bits 07777
  std::uint64_t deviceId = 0;
  std::uint64_t inode = 0;
};

// Pixel width and height of an image; -1 × -1 when either is unknown.
struct ImageDimensions {
  float width = -1;
  float height = -1;
};

// The metadata service: file-system attributes, the file-kind tests the reading of items relies
// on, and the image properties (shooting date, pixel size) of the image formats exiv2 reads.
//
// One shared instance lives for the whole run (`sharedInstance`, never destroyed, so "today"
// stays the same); tests may construct their own. Every operation may be called from any thread.
// Paths are file-system bytes.
class FileManager final {
 public:
  // The "no date" of `fileEXIFDate`: 0001-01-01 00:00:00 UTC, earlier than any real date.
  static constexpr double kDistantPast = -63114076800.0;

  static FileManager& sharedInstance();

  FileManager();
  ~FileManager();
  FileManager(const FileManager&) = delete;
  FileManager& operator=(const FileManager&) = delete;

  // None when the item cannot be examined (it does not exist, say).
  std::optional<FileAttributes> attributesFor(const std::string& path) const;
  std::optional<double> fileModificationDate(const std::string& path) const;
  // None also where the file system keeps no birth time.
  std::optional<double> fileCreationDate(const std::string& path) const;

  // The camera shooting date of an image: DateTimeOriginal, else the TIFF DateTime, else
  // DateTimeDigitized, the first that reads as "yyyy:MM:dd HH:mm:ss" in the local time zone.
  // kDistantPast when there is none, when the file is not a regular file with the extension of
  // an image format (isImageFileName), or when its metadata cannot be read.
  double fileEXIFDate(const std::string& path) const;
  // The pixel size of the image (same files as fileEXIFDate).
  ImageDimensions fileEXIFDimensions(const std::string& path) const;
  static bool isDistantPast(double date) { return date <= kDistantPast; }

  // A file's data size. A folder counts only with recursion: then the data sizes of everything
  // below it at any depth (symbolic links are counted as links, never followed); 0 without.
  std::uint64_t sizeForPath(const std::string& path, bool recurse) const;
  // The data size of the item; 0 for a folder or an item that cannot be examined.
  std::uint64_t internalLogicalSizeForPath(const std::string& path) const;
  // The space allocated for the item's data; 0 in the same cases.
  std::uint64_t internalPhysicalSizeForPath(const std::string& path) const;

  // The moment this service was created, in seconds from the reference instant.
  double now() const { return nowDate; }

  // The file-kind tests. isFile: not a directory, following symbolic links; a path that does
  // not exist counts as a file. isBundle: a directory (links followed) whose name ends in
  // ".app", or a path that cannot be resolved. isFolder: neither of the two.
  bool isFile(const std::string& path) const;
  bool isBundle(const std::string& path) const;
  bool isFolder(const std::string& path) const;
  // The name starts with "." or is a line of the ".hidden" file of the item's folder (the
  // file managers' convention); a listed name counts only while the item exists.
  bool isInvisible(const std::string& path) const;

  // True when the name's extension (case-insensitive) is one of the image formats whose
  // properties are read: JPEG, TIFF, PNG, WebP, HEIF/AVIF and the camera raw formats.
  static bool isImageFileName(std::string_view name);

  // The item's file comment: the extended attribute "user.xdg.comment" of the item itself (a
  // symbolic link's own, never its target's). None when it has none or it cannot be read.
  std::optional<std::string> finderCommentForFileURL(const std::string& path) const;
  // Sets the item's file comment; false when the file system refuses it (no extended
  // attributes there, no permission, the item is gone).
  bool changeFinderComment(const std::string& comment, const std::string& path) const;

 private:
  struct HiddenFileCache;

  bool isListedInHiddenFile(const std::string& folder, const std::string& name) const;

  const double nowDate;
  // The ".hidden" lists read so far, per folder; guarded by its own mutex.
  const std::unique_ptr<HiddenFileCache> hiddenFiles_;
};

}  // namespace velmora
