#pragma once

#include <string>

namespace velmora {

// The file-system calls a renaming run makes, and nothing more, so that tests can run the
// real renaming stage over a real folder while making chosen calls fail (a file system
// without RENAME_NOREPLACE, a step of a swap that fails, a case-insensitive volume).
//
// Every call returns 0 on success or the errno value of the failure. Paths are file-system
// bytes. Implementations may be called from any thread.
class RenameDisk {
 public:
  enum class Kind { Missing, File, Folder, SymbolicLink };
  struct Item {
    Kind kind = Kind::Missing;
    int error = 0;  // why the item could not be examined (ENOENT for Missing)
  };

  virtual ~RenameDisk() = default;

  // The item itself, never what a symbolic link points at.
  virtual Item examine(const std::string& path) = 0;
  // renameat2(2) with the given flags (RENAME_NOREPLACE, RENAME_EXCHANGE).
  virtual int renameWithFlags(const std::string& from, const std::string& to,
                              unsigned int flags) = 0;
  // rename(2), which replaces an existing item: only called right after a check found the
  // new name free, on file systems that offer nothing better.
  virtual int plainRename(const std::string& from, const std::string& to) = 0;
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;

  // The real file system.
  static RenameDisk& system();
};

// Moves an item to a new name without ever replacing what is there: renameat2 with
// RENAME_NOREPLACE; where the file system refuses the flag (EINVAL), a file is linked under
// the new name and then unlinked under the old one, and a folder (or a file on a file system
// without hard links) is renamed after checking that the new name is free. Returns 0 or the
// errno of the failure (EEXIST when the new name is taken); on failure the item is still
// under its old name.
int moveWithoutReplacing(RenameDisk& disk, const std::string& from, const std::string& to,
                         RenameDisk::Kind kind);

// Links the file under the new name, then unlinks the old name; a hard link fails when the
// new name exists, so nothing is replaced. Where the file system has no hard links, falls
// back to moveWithoutReplacing. Only for files.
int linkThenUnlink(RenameDisk& disk, const std::string& from, const std::string& to);

}  // namespace velmora
