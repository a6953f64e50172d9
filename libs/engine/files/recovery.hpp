#pragma once

// Crash recovery of unsaved files.
//
// While the editor runs, each instance keeps copies of its documents with
// unsaved changes in a folder of its own under the recovery root, named by
// its process id, holding a "lock" file that the instance keeps locked
// (flock, exclusive) for its whole life. The kernel drops the lock when the
// process ends in any way, a crash or SIGKILL included, so at the next start
// a folder whose lock can be taken belongs to an instance that died: its
// "*.sketvane" copies are reopened as unsaved tabs and the folder removed.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/engine.hpp"
#include "platform/folders.hpp"

namespace sketvane::engine {

inline constexpr std::string_view kRecoveryFolderName = "Recovery";
inline constexpr std::string_view kRecoveryLockName = "lock";
inline constexpr std::string_view kRecoveryExtension = ".sketvane";

// A recovery copy reopened as a tab: the stored document with its versions
// and branches, no path, and counting as unsaved so that saving asks where.
// Fails with the read error or the document file's error text.
[[nodiscard]] std::expected<OpenDoc, CommandError> recover_file(std::string_view path);

// "Recovery" in the application data folder, beside the preferences:
// "tallowbay UI/Recovery" under $APPDATA or the XDG configuration folder;
// none when the user has no such folder.
std::optional<std::filesystem::path> default_recovery_root(
    const platform::Environment& env = platform::Environment::system());

// This instance's recovery folder, locked while the object lives. Moving it
// moves the lock; destroying it releases the lock and leaves the folder (a
// clean exit removes its copies first with `remove_copy`).
class RecoveryFolder;
std::vector<RecoveryFolder> dead_recovery_folders(const std::filesystem::path& root);

class RecoveryFolder {
 public:
  // Makes "{root}/{pid}" (and the root) owner-only, and locks its "lock"
  // file. Fails with "{path}: {reason}" when a folder or the lock cannot be
  // made, or when another live instance holds the lock.
  [[nodiscard]] static std::expected<RecoveryFolder, std::string> claim(const std::filesystem::path& root,
                                                                        std::uint64_t pid);

  RecoveryFolder(RecoveryFolder&& other) noexcept;
  RecoveryFolder& operator=(RecoveryFolder&& other) noexcept;
  RecoveryFolder(const RecoveryFolder&) = delete;
  RecoveryFolder& operator=(const RecoveryFolder&) = delete;
  ~RecoveryFolder();

  const std::filesystem::path& path() const { return path_; }

  // "{folder}/{name}.sketvane"; the name is the tab id, so it is never a
  // path of its own.
  std::filesystem::path copy_path(TabId tab) const;
  // Writes the document (no versions, no branches, no thumbnail) as an own
  // document file through an exclusive temporary file and a rename. True
  // when the copy is in place.
  bool write_copy(TabId tab, const doc::Document& document) const;
  // Removes the tab's copy, once it is saved or closed.
  void remove_copy(TabId tab) const;

 private:
  friend std::vector<RecoveryFolder> dead_recovery_folders(const std::filesystem::path& root);
  RecoveryFolder(std::filesystem::path path, int lock_fd) : path_(std::move(path)), lock_fd_(lock_fd) {}
  std::filesystem::path path_;
  int lock_fd_ = -1;
};

// The instance folders under the root whose lock could be taken: their
// instances are gone. Each is returned locked (the locks are held by the
// returned objects), so two starting instances never recover one folder
// twice.
std::vector<RecoveryFolder> dead_recovery_folders(const std::filesystem::path& root);

// What reopening the copies of dead instances did.
struct RecoveredFiles {
  // The tab indices of the reopened copies, in the order opened.
  std::vector<std::size_t> tabs;
  // "{path}: {error}" for each copy that could not be reopened; its folder
  // is then kept for another try.
  std::vector<std::string> failures;
};

// Reopens every "*.sketvane" copy of every dead instance's folder with
// "file.recover" and removes the folders whose copies all reopened.
RecoveredFiles recover_unsaved_files(Engine& engine, const std::filesystem::path& root);

}  // namespace sketvane::engine
