#include "base/bounded_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "base/quote_input.hpp"

namespace sketvane::base {

namespace {

constexpr std::size_t kChunk = 1 << 20;

// Closes the descriptor however the read ends.
struct Fd {
  int fd = -1;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

BoundedReadError error_of(const std::filesystem::path& path, BoundedReadError::Kind kind, std::string reason,
                          int err = 0) {
  // The path as the caller gave it, quoted: it may come from a script or an
  // agent.
  const std::string shown = quote_input(path.string());
  std::string text = kind == BoundedReadError::Kind::NotAFile ? fmt::format("{} is not a file", shown)
                                                              : fmt::format("{}: {}", shown, reason);
  return {.kind = kind, .system = err, .reason = std::move(reason), .text = std::move(text)};
}

BoundedReadError system_error(const std::filesystem::path& path, int err) {
  return error_of(path, BoundedReadError::Kind::System, std::system_category().message(err), err);
}

BoundedReadError too_large(const std::filesystem::path& path, const BoundedRead& how) {
  return error_of(path, BoundedReadError::Kind::TooLarge,
                  fmt::format("larger than {}, the most {} may have", byte_limit_text(how.limit), how.what));
}

template <typename Bytes>
std::expected<Bytes, BoundedReadError> read_into(const std::filesystem::path& path, const BoundedRead& how) {
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (how.no_follow) flags |= O_NOFOLLOW;
  const Fd file(::open(path.c_str(), flags));
  if (file.fd < 0) return std::unexpected(system_error(path, errno));
  struct stat st{};
  if (::fstat(file.fd, &st) != 0) return std::unexpected(system_error(path, errno));
  if (S_ISDIR(st.st_mode)) return std::unexpected(system_error(path, EISDIR));
  if (!S_ISREG(st.st_mode)) {
    return std::unexpected(error_of(path, BoundedReadError::Kind::NotAFile, "not a file"));
  }
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  if (size > how.limit) return std::unexpected(too_large(path, how));
  Bytes out;
  // The size is where the reading starts from, not a promise: the file may
  // have grown or shrunk since, and only limit + 1 bytes are ever taken.
  out.reserve(static_cast<std::size_t>(size));
  for (;;) {
    const std::size_t before = out.size();
    const std::uint64_t room = how.limit + 1 - before;
    out.resize(before + static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, room)));
    const ssize_t n = ::read(file.fd, out.data() + before, out.size() - before);
    if (n < 0) {
      out.resize(before);
      if (errno == EINTR) continue;
      return std::unexpected(system_error(path, errno));
    }
    out.resize(before + static_cast<std::size_t>(n));
    if (out.size() > how.limit) return std::unexpected(too_large(path, how));
    if (n == 0) return out;
  }
}

}  // namespace

std::expected<std::vector<std::uint8_t>, BoundedReadError> read_bounded_file(const std::filesystem::path& path,
                                                                           const BoundedRead& how) {
  return read_into<std::vector<std::uint8_t>>(path, how);
}

std::expected<std::string, BoundedReadError> read_bounded_text_file(const std::filesystem::path& path,
                                                                  const BoundedRead& how) {
  return read_into<std::string>(path, how);
}

std::string byte_limit_text(std::uint64_t limit) {
  constexpr std::uint64_t kKiB = 1024;
  constexpr std::uint64_t kMiB = kKiB * 1024;
  constexpr std::uint64_t kGiB = kMiB * 1024;
  for (const auto& [unit, name] : {std::pair{kGiB, "GiB"}, std::pair{kMiB, "MiB"}, std::pair{kKiB, "KiB"}}) {
    if (limit >= unit && limit % unit == 0) return fmt::format("{} {} ({} bytes)", limit / unit, name, limit);
  }
  return fmt::format("{} bytes", limit);
}

}  // namespace sketvane::base
