/*
 * Carries out renames through Linux file-system calls and adds the fallbacks for file systems that
 * refuse some of them. Every step hands back 0 or an errno value, and that value decides whether
 * the next method is tried or the failure goes to the caller. The order is a flagged rename, then
 * a hard link plus unlink where the item may be linked, then a look at the new name followed by a
 * plain rename.
 */
#include "engine/RenameDisk.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmora {
namespace {

class SystemRenameDisk final : public RenameDisk {
 public:
  Item examine(const std::string& path) override {
    struct stat info {};
    // lstat does not follow links, so a symbolic link whose target is gone still counts as an item
    // occupying its name.
    if (::lstat(path.c_str(), &info) != 0) {
      // Missing stands for every failure of lstat; the errno tells a free name (ENOENT) from, say,
      // a folder that may not be searched (EACCES).
      return {Kind::Missing, errno};
    }
    if (S_ISLNK(info.st_mode)) return {Kind::SymbolicLink, 0};
    if (S_ISDIR(info.st_mode)) return {Kind::Folder, 0};
    return {Kind::File, 0};
  }

  int renameWithFlags(const std::string& from, const std::string& to, unsigned int flags) override {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0 ? 0 : errno;
  }

  int plainRename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int link(const std::string& from, const std::string& to) override {
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int unlink(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }
};

// The flag is unknown to the kernel or refused by this file system (network file systems,
// some FUSE servers).
bool flagNotSupported(int error) { return error == EINVAL || error == ENOSYS; }

// No hard links on this file system (FAT, some network shares).
bool hardLinksNotSupported(int error) {
  // EMLINK means the file already has as many links as allowed; a rename needs no further link, so
  // it can still work.
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

int checkThenRename(RenameDisk& disk, const std::string& from, const std::string& to) {
  const RenameDisk::Item target = disk.examine(to);
  if (target.kind != RenameDisk::Kind::Missing) return EEXIST;
  if (target.error != ENOENT) return target.error;  // cannot tell whether the name is free
  return disk.plainRename(from, to);
}

}  // namespace

RenameDisk& RenameDisk::system() {
  static SystemRenameDisk disk;
  return disk;
}

namespace {

int renameThenCheck(RenameDisk& disk, const std::string& from, const std::string& to,
                    bool mayLink) {
  const int error = disk.renameWithFlags(from, to, RENAME_NOREPLACE);
  // Success leaves here too, as 0 is not one of the unsupported codes; so does EEXIST for a taken
  // name.
  if (!flagNotSupported(error)) return error;
  if (mayLink) {
    const int linked = disk.link(from, to);
    if (!hardLinksNotSupported(linked)) {
      if (linked != 0) return linked;
      const int unlinked = disk.unlink(from);
      if (unlinked == 0) return 0;
      disk.unlink(to);  // the item keeps its old name only
      return unlinked;
    }
  }
  return checkThenRename(disk, from, to);
}

}  // namespace

int moveWithoutReplacing(RenameDisk& disk, const std::string& from, const std::string& to,
                         RenameDisk::Kind kind) {
  return renameThenCheck(disk, from, to, kind == RenameDisk::Kind::File);
}

int linkThenUnlink(RenameDisk& disk, const std::string& from, const std::string& to) {
  const int linked = disk.link(from, to);
  // The link was just refused, so false keeps renameThenCheck from trying it again.
  if (hardLinksNotSupported(linked)) return renameThenCheck(disk, from, to, false);
  if (linked != 0) return linked;
  const int unlinked = disk.unlink(from);
  if (unlinked == 0) return 0;
  disk.unlink(to);  // the item keeps its old name only
  return unlinked;
}

}  // namespace velmora
