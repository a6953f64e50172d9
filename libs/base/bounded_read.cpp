/*
 * Opens regular files and reads them whole under a byte limit, handing failures back as values
 * that carry ready-made text. The open step checks type and size on the descriptor it has just
 * obtained, then gives that descriptor to an object that closes it on destruction. A whole read
 * checks the limit again, because the file can grow after the first check. The two free functions
 * at the end chain opening and reading, and the descriptor is closed when they return.
 */
#include "base/bounded_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "base/quote_input.hpp"

namespace sketvane::base {

namespace {

constexpr std::size_t kChunk = 1 << 20;

BoundedReadError error_of(const std::filesystem::path& path, BoundedReadError::Kind kind, std::string reason,
                          int err = 0) {
  // The path as the caller gave it, quoted: it may come from a script or an
  // agent.
  const std::string shown = quote_input(path.string());
  // Only the System and TooLarge texts include the reason. It must be formatted here, before the
  // return moves it away.
  std::string text = kind == BoundedReadError::Kind::NotAFile ? fmt::format("{} is not a file", shown)
                                                              : fmt::format("{}: {}", shown, reason);
  return {.kind = kind, .system = err, .reason = std::move(reason), .text = std::move(text)};
}

BoundedReadError system_error(const std::filesystem::path& path, int err) {
  return error_of(path, BoundedReadError::Kind::System, std::system_category().message(err), err);
}

BoundedReadError too_large(const std::filesystem::path& path, std::uint64_t limit, std::string_view what) {
  return error_of(path, BoundedReadError::Kind::TooLarge,
                  fmt::format("larger than {}, the most {} may have", byte_limit_text(limit), what));
}

}  // namespace

std::expected<BoundedFile, BoundedReadError> BoundedFile::open(const std::filesystem::path& path,
                                                               const BoundedRead& how) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the type check below then
  // turns it away.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  // O_NOFOLLOW refuses a symbolic link only as the last part of the path; links in parent
  // directories are still followed.
  if (how.no_follow) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return std::unexpected(system_error(path, errno));
  // The error argument is built before the close runs, so errno is read before close can change
  // it.
  const auto fail = [&](BoundedReadError error) {
    ::close(fd);
    return std::unexpected(std::move(error));
  };
  struct stat st{};
  if (::fstat(fd, &st) != 0) return fail(system_error(path, errno));
  // A directory is reported as System with EISDIR, so a caller testing for NotAFile will not match
  // it.
  if (S_ISDIR(st.st_mode)) return fail(system_error(path, EISDIR));
  if (!S_ISREG(st.st_mode)) return fail(error_of(path, BoundedReadError::Kind::NotAFile, "not a file"));
  // A negative size would turn into a huge unsigned number, so it is raised to 0 first.
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  // A file of exactly the limit passes.
  if (size > how.limit) return fail(too_large(path, how.limit, how.what));
  // Nanoseconds since the epoch: 2 s and 5 ns give 2'000'000'005.
  const std::int64_t modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return BoundedFile(fd, path, how, size, modified);
}

BoundedFile::BoundedFile(int fd, std::filesystem::path path, const BoundedRead& how, std::uint64_t size,
                         std::int64_t modified)
    : fd_(fd), path_(std::move(path)), limit_(how.limit), what_(how.what), size_(size), modified_ns_(modified) {}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps one owner.
BoundedFile::BoundedFile(BoundedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      limit_(other.limit_),
      what_(std::move(other.what_)),
      size_(other.size_),
      modified_ns_(other.modified_ns_) {}

BoundedFile& BoundedFile::operator=(BoundedFile&& other) noexcept {
  // Without this test, self-assignment would close the descriptor the object still needs.
  if (this == &other) return *this;
  if (fd_ >= 0) ::close(fd_);
  fd_ = std::exchange(other.fd_, -1);
  path_ = std::move(other.path_);
  limit_ = other.limit_;
  what_ = std::move(other.what_);
  size_ = other.size_;
  modified_ns_ = other.modified_ns_;
  return *this;
}

BoundedFile::~BoundedFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Fills the span from the given offset, looping over short reads. A count below the span's size
// means the file ended; a failure gives nullopt even if some bytes had arrived. pread leaves the
// file position alone, so this does not disturb a whole read.
std::optional<std::size_t> BoundedFile::read_at(std::uint64_t offset, std::span<std::uint8_t> into) const {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t n = ::pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Reads from the descriptor's current position and moves it, so a second whole read on the same
// object starts where the first stopped.
template <typename Bytes>
std::expected<Bytes, BoundedReadError> BoundedFile::read_into() {
  Bytes out;
  // The size is where the reading starts from, not a promise: the file may
  // have grown or shrunk since, and only limit + 1 bytes are ever taken.
  out.reserve(static_cast<std::size_t>(size_));
  // Once the room the size gave is full, the end is looked for here rather
  // than by growing the content: a file that kept its size then costs its
  // size and no more.
  std::array<char, 4096> probe{};
  for (;;) {
    const std::size_t before = out.size();
    // One byte past the limit is allowed in, which is how an overrun shows. With limit and size
    // both 10 and a capacity of 10, the first read takes 10 bytes and the probe asks for 1:
    // getting none returns the content, getting one makes 11 and fails as too large.
    const std::uint64_t room = limit_ + 1 - before;
    const std::size_t spare = out.capacity() - before;
    ssize_t n = 0;
    if (spare > 0) {
      out.resize(before + static_cast<std::size_t>(std::min<std::uint64_t>({kChunk, room, spare})));
      n = ::read(fd_, out.data() + before, out.size() - before);
      // Cuts off the part the read did not fill; after an error this restores the earlier length,
      // so an EINTR retry loses nothing.
      out.resize(before + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    } else {
      n = ::read(fd_, probe.data(), static_cast<std::size_t>(std::min<std::uint64_t>(probe.size(), room)));
      if (n > 0) {
        // It grew since it was opened: room for more, still within the limit.
        out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit_ + 1, std::max(before * 2, kChunk))));
        // The probed bytes always fit the new room, since n is at most both 4096 and what the
        // limit leaves.
        out.insert(out.end(), probe.data(), probe.data() + n);
      }
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(path_, errno));
    }
    if (out.size() > limit_) return std::unexpected(too_large(path_, limit_, what_));
    if (n == 0) return out;
  }
}

std::expected<std::vector<std::uint8_t>, BoundedReadError> BoundedFile::read_all() {
  return read_into<std::vector<std::uint8_t>>();
}

std::expected<std::string, BoundedReadError> BoundedFile::read_all_text() { return read_into<std::string>(); }

std::expected<std::vector<std::uint8_t>, BoundedReadError> read_bounded_file(const std::filesystem::path& path,
                                                                           const BoundedRead& how) {
  auto file = BoundedFile::open(path, how);
  if (!file) return std::unexpected(std::move(file.error()));
  return file->read_all();
}

std::expected<std::string, BoundedReadError> read_bounded_text_file(const std::filesystem::path& path,
                                                                  const BoundedRead& how) {
  auto file = BoundedFile::open(path, how);
  if (!file) return std::unexpected(std::move(file.error()));
  return file->read_all_text();
}

std::string byte_limit_text(std::uint64_t limit) {
  constexpr std::uint64_t kKiB = 1024;
  constexpr std::uint64_t kMiB = kKiB * 1024;
  constexpr std::uint64_t kGiB = kMiB * 1024;
  // Largest unit first, and only exact multiples: 1048576 gives "1 MiB (1048576 bytes)", while
  // 1536 stays "1536 bytes". The size test keeps 0, which divides evenly by every unit, from
  // becoming "0 GiB".
  for (const auto& [unit, name] : {std::pair{kGiB, "GiB"}, std::pair{kMiB, "MiB"}, std::pair{kKiB, "KiB"}}) {
    if (limit >= unit && limit % unit == 0) return fmt::format("{} {} ({} bytes)", limit / unit, name, limit);
  }
  return fmt::format("{} bytes", limit);
}

}  // namespace sketvane::base
