#include "metadata/FileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// exiv2 0.27 still hands out std::auto_ptr; keep its deprecation noise out of our build.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace velmora {
namespace {

constexpr std::string_view kImageExtensions[] = {
    "jpg", "jpeg", "tif", "tiff", "png", "webp", "heic", "heif", "avif",
    // camera raw formats
    "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2", "orf", "rw2", "raf", "dng", "pef",
    "srw", "mrw", "x3f", "3fr", "erf", "kdc", "dcr", "mos", "rwl", "iiq"};

// The shooting date, in the order the tags are tried.
constexpr const char* kDateKeys[] = {"Exif.Photo.DateTimeOriginal", "Exif.Image.DateTime",
                                     "Exif.Photo.DateTimeDigitized"};

// A ".hidden" file larger than this is not a list a file manager wrote; it is ignored.
constexpr off_t kMaxHiddenFileSize = 4 << 20;
// Folders whose ".hidden" lists are kept; past this the cache starts afresh.
constexpr std::size_t kMaxCachedHiddenLists = 256;

double referenceSeconds(std::int64_t seconds, std::uint32_t nanoseconds) {
  return static_cast<double>(seconds) - kUnixTimeOfReferenceDate + nanoseconds * 1e-9;
}

std::string_view lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

std::string parentFolder(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

FileAttributes::Type typeOfMode(std::uint32_t mode) {
  if (S_ISREG(mode)) return FileAttributes::Type::Regular;
  if (S_ISDIR(mode)) return FileAttributes::Type::Directory;
  if (S_ISLNK(mode)) return FileAttributes::Type::SymbolicLink;
  return FileAttributes::Type::Other;
}

// statx gives the birth time; where the kernel or a sandbox refuses the call, lstat still gives
// everything else.
std::optional<FileAttributes> readAttributes(const char* path, int flags) {
  struct statx sx {};
  if (statx(AT_FDCWD, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
    FileAttributes attributes;
    attributes.type = typeOfMode(sx.stx_mode);
    attributes.size = sx.stx_size;
    attributes.allocatedSize = sx.stx_blocks * 512;
    attributes.modificationDate = referenceSeconds(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    // A zero birth time is what some file systems report when they keep none.
    if ((sx.stx_mask & STATX_BTIME) != 0 &&
        (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0)) {
      attributes.creationDate = referenceSeconds(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    }
    attributes.permissions = sx.stx_mode & 07777;
    attributes.deviceId = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    attributes.inode = sx.stx_ino;
    return attributes;
  }
  if (errno != ENOSYS && errno != EPERM) return std::nullopt;
  struct stat st {};
  if (fstatat(AT_FDCWD, path, &st, flags) != 0) return std::nullopt;
  FileAttributes attributes;
  attributes.type = typeOfMode(st.st_mode);
  attributes.size = static_cast<std::uint64_t>(st.st_size);
  attributes.allocatedSize = static_cast<std::uint64_t>(st.st_blocks) * 512;
  attributes.modificationDate = referenceSeconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  attributes.permissions = st.st_mode & 07777;
  attributes.deviceId = st.st_dev;
  attributes.inode = st.st_ino;
  return attributes;
}

bool isDirectoryFollowingLinks(const std::string& path, bool& exists) {
  struct stat st {};
  exists = stat(path.c_str(), &st) == 0;
  return exists && S_ISDIR(st.st_mode);
}

bool hasBundleName(std::string_view path) {
  const std::string_view name = lastComponent(path);
  return name.size() > 4 && name.substr(name.size() - 4) == ".app";
}

// The data sizes of everything below the folder. An explicit list of folders still to visit
// keeps one descriptor open at a time, however deep the tree.
std::uint64_t sizeOfContents(const std::string& folder) {
  std::uint64_t total = 0;
  std::vector<std::string> pending{folder};
  while (!pending.empty()) {
    const std::string current = std::move(pending.back());
    pending.pop_back();
    const int fd = open(current.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
      close(fd);
      continue;
    }
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (entry->d_type == DT_DIR) {
        pending.push_back(current + "/" + std::string(name));
        continue;
      }
      struct stat st {};
      if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        pending.push_back(current + "/" + std::string(name));
      } else {
        total += static_cast<std::uint64_t>(st.st_size);
      }
    }
    closedir(dir);
  }
  return total;
}

int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// "yyyy:MM:dd HH:mm:ss" as a moment of the local time zone; none unless the whole text is a
// real calendar date and time of that form (cameras write "0000:00:00 00:00:00" when unset).
std::optional<double> parseExifDate(std::string_view text) {
  if (text.size() != 19 || text[4] != ':' || text[7] != ':' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
  const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2),
            second = digitsAt(text, 17, 2);
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  const int monthDays = kDaysInMonth[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
  if (day > monthDays) return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  errno = 0;
  const std::time_t moment = std::mktime(&local);
  if (moment == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
  return static_cast<double>(moment) - kUnixTimeOfReferenceDate;
}

void initializeExiv2Once() {
  static std::once_flag once;
  std::call_once(once, [] {
    // exiv2 writes its warnings about damaged files to stderr; a damaged file simply has no
    // properties here.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    // The XMP toolkit must be set up before several threads read images.
    Exiv2::XmpParser::initialize();
    Exiv2::enableBMFF(true);
  });
}

// Opens an image with exiv2 and reads its metadata; none for files that are not regular image
// files of the listed formats, and for anything exiv2 refuses.
template <typename Read>
void withImageMetadata(const std::string& path, Read read) {
  if (!FileManager::isImageFileName(lastComponent(path))) return;
  // Never open a FIFO or a device that merely has an image's name.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Too short to hold any image: not worth a parse (and an exception) per empty file.
  if (st.st_size < 16) return;
  initializeExiv2Once();
  try {
    // A FileIo of our own: exiv2 would otherwise treat some paths as URLs.
    Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(path));
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
    if (image.get() == nullptr) return;
    image->readMetadata();
    read(*image);
  } catch (const std::exception&) {
    // Exiv2::AnyError for damaged or unsupported files, std::bad_alloc for absurd sizes in a
    // damaged header: either way the file has no readable properties.
  }
}

// The ".hidden" list of one folder as it was read; a change of the file's identity, size or
// modification time means it must be read again.
struct HiddenList {
  bool present = false;
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
  std::unordered_set<std::string> names;

  bool describes(bool exists, const struct stat& st) const {
    if (!exists) return !present;
    return present && device == st.st_dev && inode == st.st_ino &&
           size == static_cast<std::uint64_t>(st.st_size) && modifiedSeconds == st.st_mtim.tv_sec &&
           modifiedNanoseconds == st.st_mtim.tv_nsec;
  }
};

// One name per line, as the file managers write it; empty lines mean nothing.
HiddenList readHiddenList(const std::string& file, bool exists, const struct stat& st) {
  HiddenList list;
  if (!exists) return list;
  list.present = true;
  list.device = st.st_dev;
  list.inode = st.st_ino;
  list.size = static_cast<std::uint64_t>(st.st_size);
  list.modifiedSeconds = st.st_mtim.tv_sec;
  list.modifiedNanoseconds = st.st_mtim.tv_nsec;
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxHiddenFileSize) return list;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return list;
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > static_cast<std::size_t>(kMaxHiddenFileSize)) break;
  }
  close(fd);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    if (end > start) list.names.emplace(bytes, start, end - start);
    start = end + 1;
  }
  return list;
}

}  // namespace

struct FileManager::HiddenFileCache {
  std::mutex mutex;
  std::unordered_map<std::string, HiddenList> lists;  // by folder path; guarded by mutex
};

FileManager& FileManager::sharedInstance() {
  // Lives until the process ends: actions and stages keep plain pointers to it.
  static FileManager shared;
  return shared;
}

FileManager::FileManager()
    : nowDate(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                  .count() -
              kUnixTimeOfReferenceDate),
      hiddenFiles_(std::make_unique<HiddenFileCache>()) {}

FileManager::~FileManager() = default;

std::optional<FileAttributes> FileManager::attributesFor(const std::string& path) const {
  return readAttributes(path.c_str(), AT_SYMLINK_NOFOLLOW);
}

std::optional<double> FileManager::fileModificationDate(const std::string& path) const {
  const std::optional<FileAttributes> attributes = attributesFor(path);
  if (!attributes) return std::nullopt;
  return attributes->modificationDate;
}

std::optional<double> FileManager::fileCreationDate(const std::string& path) const {
  const std::optional<FileAttributes> attributes = attributesFor(path);
  if (!attributes) return std::nullopt;
  return attributes->creationDate;
}

double FileManager::fileEXIFDate(const std::string& path) const {
  double date = kDistantPast;
  withImageMetadata(path, [&](Exiv2::Image& image) {
    const Exiv2::ExifData& exif = image.exifData();
    for (const char* key : kDateKeys) {
      const auto found = exif.findKey(Exiv2::ExifKey(key));
      if (found == exif.end()) continue;
      if (const std::optional<double> parsed = parseExifDate(found->toString())) {
        date = *parsed;
        return;
      }
    }
  });
  // The reference instant itself stands for "no date" in the sort keys; keep it apart.
  return date == 0 ? kDistantPast : date;
}

ImageDimensions FileManager::fileEXIFDimensions(const std::string& path) const {
  ImageDimensions dimensions;
  withImageMetadata(path, [&](Exiv2::Image& image) {
    const int width = image.pixelWidth();
    const int height = image.pixelHeight();
    if (width > 0 && height > 0) {
      dimensions.width = static_cast<float>(width);
      dimensions.height = static_cast<float>(height);
    }
  });
  return dimensions;
}

std::uint64_t FileManager::sizeForPath(const std::string& path, bool recurse) const {
  const std::optional<FileAttributes> attributes = attributesFor(path);
  if (!attributes) return 0;
  if (attributes->type == FileAttributes::Type::Directory) {
    return recurse ? sizeOfContents(path) : 0;
  }
  return attributes->size;
}

std::uint64_t FileManager::internalLogicalSizeForPath(const std::string& path) const {
  return sizeForPath(path, false);
}

std::uint64_t FileManager::internalPhysicalSizeForPath(const std::string& path) const {
  const std::optional<FileAttributes> attributes = attributesFor(path);
  if (!attributes || attributes->type == FileAttributes::Type::Directory) return 0;
  return attributes->allocatedSize;
}

bool FileManager::isFile(const std::string& path) const {
  bool exists = false;
  return !isDirectoryFollowingLinks(path, exists);
}

bool FileManager::isBundle(const std::string& path) const {
  bool exists = false;
  const bool directory = isDirectoryFollowingLinks(path, exists);
  return !exists || (directory && hasBundleName(path));
}

bool FileManager::isFolder(const std::string& path) const {
  bool exists = false;
  return isDirectoryFollowingLinks(path, exists) && !hasBundleName(path);
}

bool FileManager::isInvisible(const std::string& path) const {
  const std::string_view name = lastComponent(path);
  if (name.empty() || name == "/") return false;
  if (name.front() == '.') return true;
  if (!isListedInHiddenFile(parentFolder(path), std::string(name))) return false;
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool FileManager::isListedInHiddenFile(const std::string& folder, const std::string& name) const {
  const std::string file = folder == "/" ? "/.hidden" : folder + "/.hidden";
  // One stat per question keeps the answer right when the list changes during a run; the list
  // itself is read once per folder and version of the file.
  struct stat st {};
  const bool exists = stat(file.c_str(), &st) == 0;
  std::lock_guard lock(hiddenFiles_->mutex);
  auto found = hiddenFiles_->lists.find(folder);
  if (found == hiddenFiles_->lists.end() || !found->second.describes(exists, st)) {
    if (found == hiddenFiles_->lists.end() && hiddenFiles_->lists.size() >= kMaxCachedHiddenLists) {
      hiddenFiles_->lists.clear();
    }
    found = hiddenFiles_->lists.insert_or_assign(folder, readHiddenList(file, exists, st)).first;
  }
  return found->second.names.count(name) != 0;
}

bool FileManager::isImageFileName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
  std::string extension(name.substr(dot + 1));
  if (extension.size() > 4) return false;
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return std::find(std::begin(kImageExtensions), std::end(kImageExtensions), extension) !=
         std::end(kImageExtensions);
}

namespace {
constexpr const char* kCommentAttribute = "user.xdg.comment";
}  // namespace

std::optional<std::string> FileManager::finderCommentForFileURL(const std::string& path) const {
  // Most items carry no comment: one call with a small buffer answers almost every item.
  char small[256];
  ssize_t length = ::lgetxattr(path.c_str(), kCommentAttribute, small, sizeof small);
  if (length >= 0) return std::string(small, static_cast<std::size_t>(length));
  if (errno != ERANGE) return std::nullopt;
  for (int attempt = 0; attempt < 3; ++attempt) {
    length = ::lgetxattr(path.c_str(), kCommentAttribute, nullptr, 0);
    if (length < 0) return std::nullopt;
    std::string comment(static_cast<std::size_t>(length), '\0');
    length = ::lgetxattr(path.c_str(), kCommentAttribute, comment.data(), comment.size());
    if (length >= 0) {
      comment.resize(static_cast<std::size_t>(length));
      return comment;
    }
    if (errno != ERANGE) return std::nullopt;  // ERANGE: it grew meanwhile; ask again
  }
  return std::nullopt;
}

bool FileManager::changeFinderComment(const std::string& comment, const std::string& path) const {
  return ::lsetxattr(path.c_str(), kCommentAttribute, comment.data(), comment.size(), 0) == 0;
}

}  // namespace velmora
