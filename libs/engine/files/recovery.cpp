#include "engine/files/recovery.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/quote_input.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/files/open_file.hpp"
#include "format/container.hpp"

namespace sketvane::engine {

namespace {

namespace fs = std::filesystem;

// How often a lock is tried again when its file was replaced between the
// open and the lock.
constexpr int kLockAttempts = 8;

std::string failure(const fs::path& path, int err) {
  return fmt::format("{}: {}", base::quote_input(path.string()), std::system_category().message(err));
}

// A folder we may use: made owner-only when missing; an existing one must
// be a real folder, not a link to one.
std::expected<void, std::string> ensure_folder(const fs::path& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return {};
  const int err = errno;
  struct stat st{};
  if (err == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return std::unexpected(failure(path, err == EEXIST ? ENOTDIR : err));
}

enum class LockResult { Locked, Busy, Failed };

// Opens and locks "{folder}/lock" without waiting. The lock counts only when
// the name still leads to the locked file afterwards: a folder removed by
// the instance that recovered it leaves a lock on a file nobody will see.
LockResult lock_folder(const fs::path& folder, int& fd_out, int& err) {
  const fs::path lock = folder / kRecoveryLockName;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      err = errno;
      return LockResult::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      err = errno;
      ::close(fd);
      return err == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
    }
    struct stat held{};
    struct stat named{};
    if (::fstat(fd, &held) == 0 && ::lstat(lock.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_out = fd;
      return LockResult::Locked;
    }
    ::close(fd);
    // The folder may be gone by now; make it again for the next try.
    if (auto made = ensure_folder(folder); !made) {
      err = ENOENT;
      return LockResult::Failed;
    }
  }
  err = EAGAIN;
  return LockResult::Failed;
}

}  // namespace

std::expected<OpenDoc, CommandError> recover_file(std::string_view path) {
  auto bytes = read_file_bytes(path, {kDocumentFileLimit, "a recovery copy"});
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto opened = format::read_document_file(*bytes);
  if (!opened) return std::unexpected(CommandError::failed(opened.error().text()));
  prepare_document_after_read(opened->document);
  prepare_branches_after_read(opened->branches);
  OpenDoc tab = open_document(std::move(opened->document));
  tab.file.versions = std::move(opened->versions);
  tab.file.branches = std::move(opened->branches);
  tab.file.carried_branches = std::move(opened->carried_branches);
  return with_blank_saved_document(std::move(tab));
}

std::optional<fs::path> default_recovery_root(const platform::Environment& env) {
  auto data = platform::app_data_folder(env);
  if (!data) return std::nullopt;
  return *data / "tallowbay UI" / kRecoveryFolderName;
}

std::expected<RecoveryFolder, std::string> RecoveryFolder::claim(const fs::path& root, std::uint64_t pid) {
  std::error_code ec;
  if (!root.parent_path().empty()) fs::create_directories(root.parent_path(), ec);
  if (auto made = ensure_folder(root); !made) return std::unexpected(std::move(made.error()));
  const fs::path folder = root / std::to_string(pid);
  if (auto made = ensure_folder(folder); !made) return std::unexpected(std::move(made.error()));
  int fd = -1;
  int err = 0;
  switch (lock_folder(folder, fd, err)) {
    case LockResult::Locked: return RecoveryFolder(folder, fd);
    case LockResult::Busy:
      return std::unexpected(fmt::format("{}: in use by another running instance", folder.string()));
    case LockResult::Failed: break;
  }
  return std::unexpected(failure(folder / kRecoveryLockName, err));
}

RecoveryFolder::RecoveryFolder(RecoveryFolder&& other) noexcept
    : path_(std::move(other.path_)), lock_fd_(std::exchange(other.lock_fd_, -1)) {}

RecoveryFolder& RecoveryFolder::operator=(RecoveryFolder&& other) noexcept {
  if (this == &other) return *this;
  if (lock_fd_ >= 0) ::close(lock_fd_);
  path_ = std::move(other.path_);
  lock_fd_ = std::exchange(other.lock_fd_, -1);
  return *this;
}

RecoveryFolder::~RecoveryFolder() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

fs::path RecoveryFolder::copy_path(TabId tab) const {
  return path_ / fmt::format("{}{}", tab, kRecoveryExtension);
}

bool RecoveryFolder::write_copy(TabId tab, const doc::Document& document) const {
  auto bytes = format::write_document_file(document, std::nullopt, {}, {});
  if (!bytes) return false;
  return base::write_file_atomic(copy_path(tab), std::as_bytes(std::span<const std::uint8_t>(*bytes))).has_value();
}

void RecoveryFolder::remove_copy(TabId tab) const {
  std::error_code ec;
  fs::remove(copy_path(tab), ec);
}

std::vector<RecoveryFolder> dead_recovery_folders(const fs::path& root) {
  std::vector<fs::path> folders;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    if (it->symlink_status(kind_ec).type() == fs::file_type::directory) folders.push_back(it->path());
  }
  std::sort(folders.begin(), folders.end());
  std::vector<RecoveryFolder> dead;
  for (const fs::path& folder : folders) {
    int fd = -1;
    int err = 0;
    if (lock_folder(folder, fd, err) == LockResult::Locked) dead.push_back(RecoveryFolder(folder, fd));
  }
  return dead;
}

RecoveredFiles recover_unsaved_files(Engine& engine, const fs::path& root) {
  RecoveredFiles out;
  for (const RecoveryFolder& folder : dead_recovery_folders(root)) {
    std::vector<fs::path> copies;
    std::error_code ec;
    for (fs::directory_iterator it(folder.path(), ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind_ec;
      if (it->path().extension() == kRecoveryExtension &&
          it->symlink_status(kind_ec).type() == fs::file_type::regular)
        copies.push_back(it->path());
    }
    std::sort(copies.begin(), copies.end());
    bool all = true;
    for (const fs::path& copy : copies) {
      auto r = execute_command(engine, "file.recover", json::Value(json::Object{{"path", copy.string()}}));
      if (r) {
        if (const json::Value* index = r->find("index"); index && index->is_number())
          out.tabs.push_back(static_cast<std::size_t>(index->number_as_f64().value_or(0)));
        continue;
      }
      all = false;
      out.failures.push_back(fmt::format("{}: {}", copy.string(), r.error().to_string()));
    }
    if (all) fs::remove_all(folder.path(), ec);
  }
  return out;
}

}  // namespace sketvane::engine
