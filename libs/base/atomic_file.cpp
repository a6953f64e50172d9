#include "base/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace sketvane::base {

namespace {

constexpr int kNameAttempts = 16;
constexpr std::string_view kTemporaryMark = ".tmp-sketvane.";
constexpr std::size_t kRandomPartLength = 16;  // random_part()'s hexadecimal digits
// The most links followed from one path, as the kernel counts for a lookup.
constexpr int kMostLinksFollowed = 40;

std::string reason(int err) { return std::system_category().message(err); }

std::string fail(const std::string& who, int err) { return fmt::format("{}: {}", who, reason(err)); }

std::string random_part() {
  std::uint64_t r = 0;
  if (getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
    // The kernel's source is always there on supported systems; should it
    // fail, a name from the process id and a counter is still unique enough
    // with O_EXCL retrying.
    static std::atomic<std::uint64_t> counter{0};
    r = (static_cast<std::uint64_t>(getpid()) << 32) ^ ++counter;
  }
  return fmt::format("{:016x}", r);
}

bool is_random_part(std::string_view s) {
  return s.size() == kRandomPartLength &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the entry `name` of the folder when it is a stale temporary file:
// a regular file of this user that no write holds locked. The lock is held
// across the removal, so a write that created the file a moment ago sees
// that its file is gone once it gets the lock, and starts again.
void remove_if_stale(int dir_fd, const char* name) {
  struct stat entry{};
  if (::fstatat(dir_fd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISREG(entry.st_mode) || entry.st_uid != ::geteuid()) return;
  const int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened{};
  if (::fstat(fd, &opened) == 0 && opened.st_dev == entry.st_dev && opened.st_ino == entry.st_ino &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Still the same file under that name: then it is ours to remove.
    struct stat now{};
    if (::fstatat(dir_fd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == opened.st_dev &&
        now.st_ino == opened.st_ino) {
      ::unlinkat(dir_fd, name, 0);
    }
  }
  ::close(fd);
}

bool write_all(int fd, std::span<const std::byte> bytes, int& err) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// Best effort: the rename has already made the new contents visible; a file
// system that cannot sync a directory still holds a consistent file.
void sync_directory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::expected<std::filesystem::path, std::string> link_target_of(const std::filesystem::path& path) {
  std::filesystem::path file = path;
  for (int hop = 0; hop <= kMostLinksFollowed; ++hop) {
    struct stat st{};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
    std::string target(PATH_MAX + 1, '\0');
    const ssize_t n = ::readlink(file.c_str(), target.data(), target.size());
    if (n < 0) return std::unexpected(fail(file.string(), errno));
    if (static_cast<std::size_t>(n) >= target.size()) return std::unexpected(fail(file.string(), ENAMETOOLONG));
    target.resize(static_cast<std::size_t>(n));
    const std::filesystem::path next(target);
    file = next.is_absolute() ? next : file.parent_path() / next;
  }
  return std::unexpected(fail(path.string(), ELOOP));
}

void remove_stale_temporary_files(const std::filesystem::path& path) {
  const std::string prefix = path.filename().string() + std::string(kTemporaryMark);
  if (prefix.size() == kTemporaryMark.size()) return;
  const std::filesystem::path dir = path.parent_path();
  const int dir_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  const int list_fd = ::dup(dir_fd);
  DIR* listing = list_fd >= 0 ? ::fdopendir(list_fd) : nullptr;
  if (!listing) {
    if (list_fd >= 0) ::close(list_fd);
    ::close(dir_fd);
    return;
  }
  // Names first, removal after: the listing is not changed while it is read.
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(listing)) {
    const std::string_view name = e->d_name;
    if (name.starts_with(prefix) && is_random_part(name.substr(prefix.size()))) stale.emplace_back(name);
  }
  ::closedir(listing);
  for (const std::string& name : stale) remove_if_stale(dir_fd, name.c_str());
  ::close(dir_fd);
}

namespace detail {

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& named,
                                                   std::span<const std::byte> bytes,
                                                   const std::function<std::string()>& unique_part,
                                                   bool owner_only, std::optional<FileStamp>* written) {
  // A symbolic link stays a link: the file it names is the one replaced,
  // through a temporary file in that file's folder.
  const auto target = link_target_of(named);
  if (!target) return std::unexpected(target.error());
  const std::filesystem::path& path = *target;
  // Keep the replaced file's permission bits; a new file gets 0644 less the
  // umask, which open() applies. An owner-only file is 0600 from its creation
  // on, whatever it replaces.
  struct stat st{};
  const bool replacing = !owner_only && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const mode_t create_mode = owner_only ? 0600 : 0644;

  remove_stale_temporary_files(path);

  std::string temp;
  int fd = -1;
  int err = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temp = path.string() + std::string(kTemporaryMark) + unique_part();
    // O_EXCL refuses any existing entry, a symbolic link included, so the
    // write can never be redirected through something planted at the name.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create_mode);
    if (fd < 0) {
      err = errno;
      if (err != EEXIST) break;
      continue;
    }
    // Locked until the rename, so that no cleaner takes the file for one a
    // dead process left. A cleaner that got in between the create and the
    // lock has removed it: then another name is drawn. Where the file
    // system has no locks, no cleaner can take one either, and removes
    // nothing.
    struct stat mine{};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &mine) != 0 || mine.st_nlink > 0) break;
    err = ENOENT;
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) return std::unexpected(fail(temp, err));

  auto abandon = [&](int e) {
    ::unlink(temp.c_str());
    ::close(fd);
    return std::unexpected(fail(temp, e));
  };
  if (replacing && ::fchmod(fd, st.st_mode & 0777) != 0) return abandon(errno);
  if (!write_all(fd, bytes, err)) return abandon(err);
  if (::fsync(fd) != 0) return abandon(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    err = errno;
    ::unlink(temp.c_str());
    ::close(fd);
    return std::unexpected(fail(path.string(), err));
  }
  // Taken from the descriptor, so that it is the file this write made even
  // when another program replaced it a moment after the rename.
  if (written) *written = stamp_of_descriptor(fd, bytes);
  // The contents reached the disk with the fsync above; closing only gives
  // up the lock.
  ::close(fd);
  sync_directory(path.parent_path());
  return {};
}

}  // namespace detail

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::span<const std::byte> bytes,
                                                   std::optional<FileStamp>* written) {
  return detail::write_file_atomic(path, bytes, random_part, false, written);
}

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  return write_file_atomic(path, std::as_bytes(std::span<const char>(bytes.data(), bytes.size())));
}

std::expected<void, std::string> write_owner_only_file_atomic(const std::filesystem::path& path,
                                                              std::string_view bytes) {
  return detail::write_file_atomic(path, std::as_bytes(std::span<const char>(bytes.data(), bytes.size())),
                                   random_part, true);
}

}  // namespace sketvane::base
