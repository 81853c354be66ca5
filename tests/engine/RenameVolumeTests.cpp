/*
 * Runs batch renames on a mounted FAT volume, where names that differ only in case mean the same
 * directory entry. The fixture builds an image, mounts it and makes the mount point `root`; a test
 * then creates files, adds them, previews, sets the new names and renames. Comparing the whole
 * tree, names with contents, shows both that each file got its name and that none overwrote
 * another.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdlib>

#include "engine/RenameTestSupport.h"

namespace velmora {
namespace {

using testing::writeFile;

// Tries every name in one folder before the next folder, so folder order outranks name order. The
// result is empty when nothing executable is found.
std::string findTool(const std::vector<std::string>& names) {
  for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
    for (const std::string& name : names) {
      const std::string path = std::string(folder) + "/" + name;
      if (::access(path.c_str(), X_OK) == 0) return path;
    }
  }
  return {};
}

// A real case-insensitive volume: a FAT image mounted on a loop device. Needs mkfs.vfat,
// root and loop devices; where any is missing the test says so and is skipped.
class FatVolume : public testing::RenameTest {
 protected:
  void SetUp() override {
    const std::string mkfs = findTool({"mkfs.vfat", "mkfs.fat"});
    if (mkfs.empty()) {
      GTEST_SKIP() << "mkfs.vfat is not installed (dosfstools): no FAT volume to try the "
                      "case-insensitive renames on";
    }
    const std::string folder = testing::makeTemporaryFolder("fat");
    image = folder + "/volume.img";
    mountPoint = folder + "/mnt";
    std::filesystem::create_directories(mountPoint);
    const std::string make =
        "truncate -s 16M '" + image + "' && '" + mkfs + "' -q '" + image + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "could not make a FAT image";
    const std::string mountCommand =
        "mount -t vfat -o loop '" + image + "' '" + mountPoint + "' >/dev/null 2>&1";
    if (std::system(mountCommand.c_str()) != 0) {
      GTEST_SKIP() << "cannot mount a FAT image here (needs root, loop devices and vfat)";
    }
    // Set only once the mount has succeeded: TearDown also runs after a skipped SetUp and must not
    // unmount then.
    mounted = true;
    root = mountPoint;
  }
  void TearDown() override {
    if (mounted) {
      // The records are dropped while the volume is still there. MNT_DETACH then takes the mount
      // point away even if something on it is still in use.
      controller.clearList();
      ::umount2(mountPoint.c_str(), MNT_DETACH);
    }
  }

  std::string image, mountPoint;
  bool mounted = false;
};

TEST_P(FatVolume, CaseOnlyRenamesAndDependenciesIgnoringCase) {
  writeFile(at("photo.JPG"), "P");
  writeFile(at("a.txt"), "a");
  writeFile(at("b.txt"), "b");
  for (const char* name : {"photo.JPG", "a.txt", "b.txt"}) add(name);
  preview();
  // Ignoring case, B.txt is the name b.txt still holds, so b.txt has to move to c.txt before a.txt
  // can be renamed.
  setNewNames({{"photo.JPG", "photo.jpg"}, {"a.txt", "B.txt"}, {"b.txt", "c.txt"}});
  noQuestions();
  rename();
  EXPECT_EQ(
      (std::map<std::string, std::string>{{"photo.jpg", "P"}, {"B.txt", "a"}, {"c.txt", "b"}}),
      testing::treeOf(root));
  EXPECT_TRUE(problems().empty());
}

TEST_P(FatVolume, SwapOfTwoFiles) {
  writeFile(at("a"), "A");
  writeFile(at("b"), "B");
  add("a");
  add("b");
  preview();
  // Each target is taken by the other file, so no order of two direct renames works without losing
  // one.
  setNewNames({{"a", "b"}, {"b", "a"}});
  noQuestions();
  rename();
  EXPECT_EQ((std::map<std::string, std::string>{{"a", "B"}, {"b", "A"}}), testing::treeOf(root));
}

INSTANTIATE_TEST_SUITE_P(FileStore, FatVolume, ::testing::Values(0));

}  // namespace
}  // namespace velmora
