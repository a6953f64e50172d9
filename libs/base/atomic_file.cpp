#include "base/atomic_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fmt/format.h>

namespace sketvane::base {

namespace {

constexpr int kNameAttempts = 16;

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

namespace detail {

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::span<const std::byte> bytes,
                                                   const std::function<std::string()>& unique_part,
                                                   bool owner_only) {
  // Keep the replaced file's permission bits; a new file gets 0644 less the
  // umask, which open() applies. An owner-only file is 0600 from its creation
  // on, whatever it replaces.
  struct stat st{};
  const bool replacing = !owner_only && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const mode_t create_mode = owner_only ? 0600 : 0644;

  std::string temp;
  int fd = -1;
  int err = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temp = path.string() + ".tmp-sketvane." + unique_part();
    // O_EXCL refuses any existing entry, a symbolic link included, so the
    // write can never be redirected through something planted at the name.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create_mode);
    if (fd >= 0) break;
    err = errno;
    if (err != EEXIST) break;
  }
  if (fd < 0) return std::unexpected(fail(temp, err));

  auto abandon = [&](int e) {
    ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(fail(temp, e));
  };
  if (replacing && ::fchmod(fd, st.st_mode & 0777) != 0) return abandon(errno);
  if (!write_all(fd, bytes, err)) return abandon(err);
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(fail(temp, err));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(fail(path.string(), err));
  }
  sync_directory(path.parent_path());
  return {};
}

}  // namespace detail

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::span<const std::byte> bytes) {
  return detail::write_file_atomic(path, bytes, random_part);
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
