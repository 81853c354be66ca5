#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/CleanUpStages.h"
#include "engine/PerformRenameStage.h"
#include "engine/PrepareForRenamingStage.h"
#include "engine/ProcessingPipeline.h"
#include "engine/RenameDisk.h"
#include "engine/ResolveFileNameConflictsStage.h"
#include "engine/ScriptedController.h"
#include "engine/SourceItemManager.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "platform/DebugLog.h"
#include "support/TestEnvironment.h"

namespace velmora::testing {

// The real file system, with chosen calls made to fail: a file system without
// RENAME_NOREPLACE or RENAME_EXCHANGE, or one call that fails (or throws) by a rule. Every
// call that reaches the disk is recorded.
class FaultyDisk : public RenameDisk {
 public:
  // op is "rename", "exchange", "plainRename", "link" or "unlink"; a non-zero result is
  // returned as the call's errno and the call is not made.
  using Rule =
      std::function<int(const std::string& op, const std::string& from, const std::string& to)>;

  Item examine(const std::string& path) override { return base().examine(path); }
  int renameWithFlags(const std::string& from, const std::string& to, unsigned int flags) override {
    const bool exchange = (flags & RENAME_EXCHANGE) != 0;
    if (exchange && !exchangeSupported) return EINVAL;
    if (!exchange && !noReplaceSupported) return EINVAL;
    return call(exchange ? "exchange" : "rename", from, to,
                [&] { return base().renameWithFlags(from, to, flags); });
  }
  int plainRename(const std::string& from, const std::string& to) override {
    return call("plainRename", from, to, [&] { return base().plainRename(from, to); });
  }
  int link(const std::string& from, const std::string& to) override {
    if (!hardLinksSupported) return EPERM;
    return call("link", from, to, [&] { return base().link(from, to); });
  }
  int unlink(const std::string& path) override {
    return call("unlink", path, "", [&] { return base().unlink(path); });
  }

  std::vector<std::string> operations() {
    std::lock_guard lock(mutex);
    return done;
  }

  bool noReplaceSupported = true;
  bool exchangeSupported = true;
  bool hardLinksSupported = true;
  Rule rule;

 protected:
  virtual RenameDisk& base() { return RenameDisk::system(); }

 private:
  int call(const std::string& op, const std::string& from, const std::string& to,
           const std::function<int()>& real) {
    if (rule) {
      if (const int error = rule(op, from, to)) return error;
    }
    const int result = real();
    if (result == 0) {
      std::lock_guard lock(mutex);
      done.push_back(op + " " + std::filesystem::path(from).filename().string() +
                     (to.empty() ? "" : " -> " + std::filesystem::path(to).filename().string()));
    }
    return result;
  }

  std::mutex mutex;
  std::vector<std::string> done;  // guarded by mutex
};

// A case-insensitive volume over a real (case-sensitive) folder: a name finds an entry of its
// folder that differs from it in letter case only (ASCII), as FAT does. Names that differ only
// in letter case must not both exist in the folder.
class CaseInsensitiveDisk final : public RenameDisk {
 public:
  Item examine(const std::string& path) override { return real().examine(resolve(path)); }
  int renameWithFlags(const std::string& from, const std::string& to, unsigned int flags) override {
    if ((flags & RENAME_NOREPLACE) != 0 && real().examine(resolve(to)).kind != Kind::Missing) {
      return EEXIST;  // the item itself counts: it answers to the new name
    }
    return real().renameWithFlags(resolve(from), (flags & RENAME_EXCHANGE) ? resolve(to) : to,
                                  flags);
  }
  int plainRename(const std::string& from, const std::string& to) override {
    const std::string source = resolve(from);
    const std::string existing = resolve(to);
    if (existing != source && real().examine(existing).kind != Kind::Missing) {
      real().unlink(existing);
    }
    return real().plainRename(source, to);
  }
  int link(const std::string& from, const std::string& to) override {
    if (real().examine(resolve(to)).kind != Kind::Missing) return EEXIST;
    return real().link(resolve(from), to);
  }
  int unlink(const std::string& path) override { return real().unlink(resolve(path)); }

 private:
  static RenameDisk& real() { return RenameDisk::system(); }
  static std::string lower(std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  }
  static std::string resolve(const std::string& path) {
    if (real().examine(path).kind != Kind::Missing) return path;
    const std::filesystem::path p(path);
    const std::string wanted = lower(p.filename().string());
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(p.parent_path(), ignored)) {
      if (lower(entry.path().filename().string()) == wanted) return entry.path().string();
    }
    return path;
  }
};

// Makes a folder refuse every change of its entries while the guard lives: the immutable flag
// for root (whom permissions do not stop), else no write permission.
class UnchangeableFolder {
 public:
  explicit UnchangeableFolder(std::string folder) : path(std::move(folder)) {
    if (geteuid() != 0) {
      ok = ::chmod(path.c_str(), 0555) == 0;
      return;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      ok = immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
  }
  ~UnchangeableFolder() {
    if (!ok) return;
    if (!immutable) {
      ::chmod(path.c_str(), 0755);
      return;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
  }
  UnchangeableFolder(const UnchangeableFolder&) = delete;
  UnchangeableFolder& operator=(const UnchangeableFolder&) = delete;

  bool ok = false;

 private:
  std::string path;
  bool immutable = false;
};

// What a folder holds, by path relative to it: a file's contents, "<folder>" or "-> target".
inline std::map<std::string, std::string> treeOf(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string relative = entry.path().lexically_relative(root).string();
    if (entry.is_symlink()) {
      tree[relative] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[relative] = "<folder>";
    } else {
      tree[relative] = readFile(entry.path().string());
    }
  }
  return tree;
}

// Collects the log lines that contain a text.
class LogLines {
 public:
  explicit LogLines(std::string wanted) : wanted_(std::move(wanted)) {
    platform::setLoggerIsOn(true);
    platform::setLogSinkForTesting([this](const std::string& line) {
      if (line.find(wanted_) == std::string::npos) return;
      std::lock_guard lock(mutex_);
      // Without the "[tid N] " prefix.
      const std::size_t end = line.find("] ");
      lines_.push_back(end == std::string::npos ? line : line.substr(end + 2));
    });
  }
  ~LogLines() { platform::setLogSinkForTesting({}); }
  std::vector<std::string> lines() {
    platform::flushLog();
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  const std::string wanted_;
  std::mutex mutex_;
  std::vector<std::string> lines_;  // guarded by mutex_
};

// Engine tests of the renaming run: a temporary folder, items added and previewed, new names
// given directly to the records (as a preview would leave them), then the real renaming
// pipeline. Parameter: the store kind (0 file, 1 memory).
class RenameTest : public EngineTest, public ::testing::WithParamInterface<int> {
 protected:
  RenameTest() {
    platform::UserDefaults::standard().setInteger("store", GetParam());
    root = makeTemporaryFolder("rename");
  }

  std::string at(const std::string& relative) const { return root + "/" + relative; }

  void add(const std::string& relative) {
    ASSERT_TRUE(SourceItemManager::addSourceItem(at(relative))) << relative;
  }

  void preview() {
    RenameEngine::sharedInstance().processPreviewPipeline(controller.progress);
    ASSERT_TRUE(waitForEngine());
  }

  store::ObjectContext& main() { return *controller.managedObjectContext(); }

  // New names by path relative to the root; every other item keeps its name. With
  // resolveConflicts the renaming run resolves clashes first.
  void setNewNames(const std::map<std::string, std::string>& names, bool resolveConflicts = false) {
    store::FetchResults files =
        main().executeFetchRequest(store::FetchRequest(store::Entity::File));
    std::size_t found = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      auto file = files.at<store::FileMO>(i);
      const std::string relative =
          std::filesystem::path(file->fullPath()).lexically_relative(root).string();
      const auto name = names.find(relative);
      if (name == names.end()) continue;
      ++found;
      file->setFinalName(name->second);
      file->setDiff(name->second != file->name());
    }
    ASSERT_EQ(names.size(), found) << "every item given a new name is in the list";
    RenameEngine::sharedInstance().setNeedToRedoConflictResolution(resolveConflicts, main());
    ASSERT_TRUE(main().save());
  }

  // The renaming run of the quit variant: the records stay for a look afterwards.
  void rename() {
    RenameEngine::sharedInstance().processRenamingPipelineThenQuit(controller.progress);
    ASSERT_TRUE(waitForEngine());
  }

  // The same run over a disk of the test's choosing.
  void renameOn(RenameDisk& disk) {
    RenameEngine::sharedInstance().setPipelineBuilder(
        RenameEngine::Pipeline::Renaming,
        [&disk](ProcessingPipeline& pipeline, const RenameEngine::FileListRequest&) {
          pipeline.addStage(std::make_unique<CleanUpProcessingErrorsStage>());
          pipeline.addStage(std::make_unique<ResolveFileNameConflictsStage>());
          pipeline.addStage(std::make_unique<PrepareForRenamingStage>());
          pipeline.addStage(std::make_unique<PerformRenameStage>(disk));
        });
    rename();
  }

  std::uint64_t renamedCount() {
    return RenameEngine::sharedInstance().numberOfActuallyRenamedFiles(main());
  }

  // The messages of the problem reports, in order.
  std::vector<std::string> problems() const {
    std::vector<std::string> messages;
    for (const auto& [dialog, values] : controller.dialogs) {
      if (dialog == "reportProblem") {
        messages.push_back(values.at("title").stringValue() + ": " +
                           values.at("message").stringValue());
      }
    }
    return messages;
  }

  std::vector<std::string> recordedErrors() {
    std::vector<std::string> errors;
    store::FetchResults found =
        main().executeFetchRequest(store::FetchRequest(store::Entity::ProcessingError));
    for (std::size_t i = 0; i < found.size(); ++i) {
      auto error = found.at<store::ProcessingError>(i);
      errors.push_back(error->title() + ": " + error->message());
    }
    return errors;
  }

  void noQuestions() { controller.settings->setValue(platform::PlistValue(0), "interactiveMode"); }

  ScriptedController controller;
  std::string root;
};

inline constexpr const char* kNameTaken =
    "Another file with this name already exists in this folder.";
inline constexpr const char* kSymbolicLink =
    "This file is a symbolic link and for safety reasons, Velmora will not rename symbolic links.";

}  // namespace velmora::testing
