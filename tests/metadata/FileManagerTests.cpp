/*
 * Checks file dates, sizes, kinds, hidden state and image metadata against real items on disk.
 * Tests build their items in temporary folders or read fixture images, then ask a FileManager and
 * compare. Its dates count seconds from a reference instant, so Unix times are shifted by
 * kUnixTimeOfReferenceDate before comparing. Tests that expect an exact shooting date first pin
 * the process time zone, because the date text in an image is read as local time.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "metadata/FileManager.h"
#include "support/TestEnvironment.h"

namespace velmora {
namespace {

using velmora::testing::makeTemporaryFolder;
using velmora::testing::writeFile;

// VELMORA_SOURCE_RESOURCES must be defined by the build as a string; the fixtures are found
// relative to its parent folder.
std::string fixture(const std::string& name) {
  return std::string(VELMORA_SOURCE_RESOURCES) + "/../tests/fixtures/" + name;
}

// Sets the item's own modification time (a link's, not its target's).
void setModificationTime(const std::string& path, std::int64_t unixSeconds, long nanoseconds) {
  // utimensat takes the access time first and the modification time second; both get the same
  // value.
  const timespec times[2] = {{unixSeconds, nanoseconds}, {unixSeconds, nanoseconds}};
  // A failing ASSERT leaves just this helper. The calling test is marked as failed but carries on.
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW)) << path;
}

// Unix seconds with their fraction; subtract kUnixTimeOfReferenceDate before comparing with
// FileManager dates.
double unixNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Runs the test body in a fixed time zone (a POSIX rule, so no zone files are needed).
class ScopedTimeZone {
 public:
  // Copies the old value before setenv, which may invalidate the pointer from getenv. TZ belongs
  // to the whole process, so code running elsewhere at the same time would see the change; tzset
  // makes the C library take it up.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Restores the zone even when an ASSERT returns early from the test.
  ~ScopedTimeZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty when TZ was not set at all, which differs from TZ set to an empty string and is undone
  // with unsetenv.
  std::optional<std::string> saved_;
};

TEST(FileManagerDates, ModificationDateIsTheItemsOwnInSecondsFromTheReferenceInstant) {
  const std::string folder = makeTemporaryFolder("dates");
  const std::string file = folder + "/file.txt";
  const std::string link = folder + "/link";
  writeFile(file, "abc");
  ASSERT_EQ(0, symlink("file.txt", link.c_str()));
  // 250000000 ns is a quarter second, which a double holds exactly, so a lost fraction would show.
  // The link gets a much earlier time, so following it would show as well.
  setModificationTime(file, 1600000000, 250000000);
  setModificationTime(link, 1500000000, 0);

  FileManager fm;
  EXPECT_DOUBLE_EQ(1600000000.25 - kUnixTimeOfReferenceDate, *fm.fileModificationDate(file));
  EXPECT_DOUBLE_EQ(1500000000.0 - kUnixTimeOfReferenceDate, *fm.fileModificationDate(link));
  const std::optional<FileAttributes> attributes = fm.attributesFor(link);
  ASSERT_TRUE(attributes);
  EXPECT_EQ(FileAttributes::Type::SymbolicLink, attributes->type);
  EXPECT_EQ(FileAttributes::Type::Regular, fm.attributesFor(file)->type);
  EXPECT_EQ(FileAttributes::Type::Directory, fm.attributesFor(folder)->type);
}

TEST(FileManagerDates, CreationDateIsTheBirthTimeWhereTheFileSystemKeepsOne) {
  const std::string folder = makeTemporaryFolder("birth");
  const std::string file = folder + "/new.txt";
  const double before = unixNow();
  writeFile(file, "x");
  const double after = unixNow();
  // Also moves the modification time back to 2001, so an answer taken from it would fall far below
  // the lower bound.
  setModificationTime(file, 1000000000, 0);  // changing the times never changes the birth time

  // Asks the kernel directly whether this file system has a birth time, as the right answer
  // depends on where the temporary folder lives.
  struct statx sx {};
  ASSERT_EQ(0, statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx));
  const std::optional<double> created = FileManager().fileCreationDate(file);
  // statx clears the bit in stx_mask when it cannot supply the value. The service must then report
  // no date and not substitute another time.
  if ((sx.stx_mask & STATX_BTIME) == 0) {
    EXPECT_FALSE(created) << "this file system records no birth time";
    return;
  }
  ASSERT_TRUE(created);
  // File-system clocks run in coarse steps; a second either side is plenty.
  EXPECT_GE(*created, before - kUnixTimeOfReferenceDate - 1);
  EXPECT_LE(*created, after - kUnixTimeOfReferenceDate + 1);
}

TEST(FileManagerDates, AnItemThatCannotBeExaminedHasNoAttributes) {
  FileManager fm;
  // The folder exists and the name has an image extension, so the image calls fail because of the
  // missing file and not because of its name.
  const std::string missing = makeTemporaryFolder("missing") + "/gone.jpg";
  EXPECT_FALSE(fm.attributesFor(missing));
  EXPECT_FALSE(fm.fileModificationDate(missing));
  EXPECT_FALSE(fm.fileCreationDate(missing));
  // Failure looks different per call: an empty optional for attributes and file dates, 0 for
  // sizes, kDistantPast for the shooting date and -1 for each dimension.
  EXPECT_EQ(0u, fm.sizeForPath(missing, true));
  EXPECT_EQ(FileManager::kDistantPast, fm.fileEXIFDate(missing));
  EXPECT_EQ(-1, fm.fileEXIFDimensions(missing).width);
  EXPECT_EQ(-1, fm.fileEXIFDimensions(missing).height);
}

// Code that compares several dates with now() gets one consistent instant. The value must lie
// between the clock readings around the constructor and stay the same on later calls.
TEST(FileManagerDates, NowIsFixedWhenTheServiceIsCreated) {
  const double before = unixNow() - kUnixTimeOfReferenceDate;
  FileManager fm;
  const double after = unixNow() - kUnixTimeOfReferenceDate;
  const double now = fm.now();
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
  EXPECT_EQ(now, fm.now());
  EXPECT_EQ(&FileManager::sharedInstance(), &FileManager::sharedInstance());
  EXPECT_EQ(FileManager::sharedInstance().now(), FileManager::sharedInstance().now());
}

TEST(FileManagerSizes, FoldersCountOnlyWithRecursionAndLinksAreNeverFollowed) {
  const std::string folder = makeTemporaryFolder("sizes");
  const std::string outside = makeTemporaryFolder("outside");
  // These 5000 bytes can be reached only through a link, so they would stand out in any total that
  // followed it.
  writeFile(outside + "/big", std::string(5000, 'b'));
  writeFile(folder + "/a", std::string(10, 'a'));
  writeFile(folder + "/sub/b", std::string(20, 'b'));
  writeFile(folder + "/sub/deeper/c", std::string(30, 'c'));
  std::filesystem::create_directories(folder + "/empty");
  // Links count as what they are: the length of their target text (6 and the outside path).
  ASSERT_EQ(0, symlink("a/../a", (folder + "/sub/link").c_str()));
  ASSERT_EQ(0, symlink(outside.c_str(), (folder + "/outsideLink").c_str()));
  // The text "a/../a" has 6 characters, and the other link's text is the outside path itself.
  const std::uint64_t linkSizes = 6 + outside.size();

  FileManager fm;
  // Files hold 10 + 20 + 30 = 60 bytes. The top folder adds both links; "/sub" has 20 + 30 and its
  // own link, 56 in all. A folder asked without recursion gives 0, while a plain file gives its
  // size either way.
  struct Case {
    std::string path;
    bool recurse;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {folder + "/a", false, 10},
      {folder + "/a", true, 10},
      {folder, false, 0},
      {folder, true, 60 + linkSizes},
      {folder + "/sub", true, 50 + 6},
      {folder + "/empty", true, 0},
      {folder + "/outsideLink", true, outside.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.recurse ? " recursively" : ""));
    EXPECT_EQ(c.expected, fm.sizeForPath(c.path, c.recurse));
  }
  EXPECT_EQ(10u, fm.internalLogicalSizeForPath(folder + "/a"));
  // The internal calls do not descend into folders, so a folder gives 0 here even though it has
  // content.
  EXPECT_EQ(0u, fm.internalLogicalSizeForPath(folder));
  EXPECT_EQ(0u, fm.internalPhysicalSizeForPath(folder));
}

TEST(FileManagerKinds, FilesBundlesAndFolders) {
  const std::string folder = makeTemporaryFolder("kinds");
  writeFile(folder + "/plain.txt", "x");
  writeFile(folder + "/Droplet.app/launcher", "#!/bin/sh\n");
  writeFile(folder + "/notes.app", "a file with a bundle's name");
  writeFile(folder + "/Folder/inside", "x");
  ASSERT_EQ(0, symlink("Folder", (folder + "/linkToFolder").c_str()));
  ASSERT_EQ(0, symlink("nowhere", (folder + "/dangling").c_str()));

  struct Case {
    const char* name;
    bool isFile, isBundle, isFolder;
  };
  // A bundle needs both the ending and a real folder: Droplet.app is one, the regular file
  // notes.app is not. For an item that cannot be reached, isFile and isBundle both answer true, so
  // the three answers do not exclude each other and callers must check existence separately.
  constexpr Case kCases[] = {
      {"plain.txt", true, false, false},    {"Droplet.app", false, true, false},
      {"notes.app", true, false, false},    {"Folder", false, false, true},
      {"linkToFolder", false, false, true},  // links are followed by these tests
      {"dangling", true, true, false},      {"missing", true, true, false},
  };
  FileManager fm;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    EXPECT_EQ(c.isFile, fm.isFile(path));
    EXPECT_EQ(c.isBundle, fm.isBundle(path));
    EXPECT_EQ(c.isFolder, fm.isFolder(path));
  }
}

TEST(FileManagerKinds, DotNamesAndNamesInTheFoldersHiddenFileAreInvisible) {
  const std::string folder = makeTemporaryFolder("hidden");
  for (const char* name : {".dotfile", "plain", "listed", "with space", "unlisted"}) {
    writeFile(folder + "/" + name, "x");
  }
  // The blank line must be skipped, and "not there" names an item that does not exist.
  writeFile(folder + "/.hidden", "listed\n\nwith space\nnot there\n");

  FileManager fm;
  struct Case {
    std::string path;
    bool invisible;
  };
  const Case cases[] = {
      {folder + "/.dotfile", true},   {folder + "/.hidden", true},
      {folder + "/plain", false},     {folder + "/listed", true},
      {folder + "/with space", true},  // one name per line, spaces and all
      {folder + "/not there", false},  // a listed name counts only for an existing item
      {folder + "/.missing", true},   {"/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.invisible, fm.isInvisible(c.path));
  }

  // A new list (written and moved into place, as editors do) is read again.
  writeFile(folder + "/.hidden.new", "unlisted\n");
  // The same FileManager has already answered from the old list, so anything it remembers must
  // give way to the replaced file.
  ASSERT_EQ(0, rename((folder + "/.hidden.new").c_str(), (folder + "/.hidden").c_str()));
  EXPECT_FALSE(fm.isInvisible(folder + "/listed"));
  EXPECT_TRUE(fm.isInvisible(folder + "/unlisted"));
  // With the list gone, names that were hidden only by it become visible again.
  ASSERT_EQ(0, unlink((folder + "/.hidden").c_str()));
  EXPECT_FALSE(fm.isInvisible(folder + "/unlisted"));
}

TEST(FileManagerImages, ShootingDatesAndPixelSizesOfTheFixtures) {
  // With no offset, the expected numbers are the image's date text read as UTC. For 2021:07:04
  // 10:30:00 that is 7489 days after the start of 2001 plus 37800 seconds, 647087400.
  ScopedTimeZone utc("UTC0");
  struct Case {
    const char* file;
    // Left empty where the service must answer kDistantPast.
    std::optional<double> date;  // seconds from the reference instant
    // Both are -1 when the image cannot be read. Size and date are independent: garbage_date.jpg
    // has no usable date but still reports 4 by 3.
    float width, height;
  };
  const Case cases[] = {
      {"exif_date.jpg", 647087400, 4, 3},                // DateTimeOriginal 2021:07:04 10:30:00
      {"tiff_date_only.jpg", 599529598, 3, 2},           // DateTime 2019:12:31 23:59:58
      {"digitized_after_garbage.jpg", 604670400, 2, 2},  // DateTimeDigitized 2020:02:29 12:00:00
      {"garbage_date.jpg", std::nullopt, 4, 3},
      {"corrupt_exif.jpg", std::nullopt, -1, -1},  // exiv2 refuses the whole file
      {"no_exif.png", std::nullopt, 2, 5},
      {"photo.jpg", std::nullopt, -1, -1},  // text with an image's name
  };
  FileManager fm;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const double date = fm.fileEXIFDate(fixture(c.file));
    if (c.date) {
      EXPECT_DOUBLE_EQ(*c.date, date);
    } else {
      EXPECT_EQ(FileManager::kDistantPast, date);
      EXPECT_TRUE(FileManager::isDistantPast(date));
    }
    const ImageDimensions dimensions = fm.fileEXIFDimensions(fixture(c.file));
    EXPECT_EQ(c.width, dimensions.width);
    EXPECT_EQ(c.height, dimensions.height);
  }
}

TEST(FileManagerImages, ShootingDatesAreReadInTheLocalTimeZone) {
  // POSIX zone rules count westwards, so "-5" means five hours ahead of UTC. 10:30 local time is
  // then 05:30 UTC, 18000 seconds earlier than in the UTC test.
  ScopedTimeZone fiveHoursEast("XST-5");
  EXPECT_DOUBLE_EQ(647087400 - 5 * 3600, FileManager().fileEXIFDate(fixture("exif_date.jpg")));
}

TEST(FileManagerImages, OnlyFilesWithTheExtensionOfAnImageFormatAreOpened) {
  ScopedTimeZone utc("UTC0");
  const std::string folder = makeTemporaryFolder("extensions");
  // The same dated JPEG is written under each name, so a different outcome can come only from the
  // name.
  const std::string jpeg = velmora::testing::readFile(fixture("exif_date.jpg"));
  struct Case {
    const char* name;
    bool dated;
  };
  // Case is ignored and just the last extension counts, so "shot.jpg.bak" is refused. A bare "jpg"
  // has no extension at all.
  constexpr Case kCases[] = {
      {"IMG_0001.JPG", true}, {"shot.JpEg", true},     {"shot.png", true},  // content decides
      {"shot.txt", false},    {"shot.jpg.bak", false}, {"jpg", false},
  };
  FileManager fm;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    writeFile(folder + "/" + c.name, jpeg);
    EXPECT_EQ(c.dated, !FileManager::isDistantPast(fm.fileEXIFDate(folder + "/" + c.name)));
  }

  // A FIFO with an image's name is never opened (reading it would wait for a writer).
  const std::string fifo = folder + "/pipe.jpg";
  // The name passes the extension check, so the item's type has to be checked before it is opened.
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  EXPECT_EQ(FileManager::kDistantPast, fm.fileEXIFDate(fifo));
  EXPECT_EQ(-1, fm.fileEXIFDimensions(fifo).width);
  // Nor is a folder.
  std::filesystem::create_directories(folder + "/album.jpg");
  EXPECT_EQ(FileManager::kDistantPast, fm.fileEXIFDate(folder + "/album.jpg"));
}

// Judges the name alone; none of these files exist. The whole extension must match, so "jpeg2"
// fails, and ".jpg" counts as a dot name without an extension.
TEST(FileManagerImages, ImageFileNames) {
  struct Case {
    const char* name;
    bool image;
  };
  constexpr Case kCases[] = {
      {"a.jpg", true},      {"a.JPG", true},  {"a.tiff", true}, {"a.heic", true},   {"a.Cr2", true},
      {"a.3fr", true},      {"a.iiq", true},  {"a.txt", false}, {".jpg", false},    {"a.", false},
      {"a.jpg.bak", false}, {"a.mov", false}, {"jpg", false},   {"a.jpeg2", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.image, FileManager::isImageFileName(c.name));
  }
}

}  // namespace
}  // namespace velmora
