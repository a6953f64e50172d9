/*
 * Records what a file was and held, and later tells whether a path still leads to that content. A
 * stamp joins the metadata of an open descriptor with a SHA-256 digest of bytes the caller already
 * has, so the file is not read again. The check goes from cheap to costly: size, then identity and
 * time, and only then reading and hashing.
 */
#include "base/file_stamp.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "base/bounded_read.hpp"

namespace sketvane::base {

namespace {

std::int64_t modified_of(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

bool same_identity(const struct stat& st, const FileStamp& stamp) {
  return static_cast<std::uint64_t>(st.st_dev) == stamp.device && static_cast<std::uint64_t>(st.st_ino) == stamp.inode;
}

}  // namespace

std::optional<FileStamp> stamp_of_descriptor(int fd, std::span<const std::byte> content) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  auto digest = sha256(content);
  if (!digest) return std::nullopt;
  return FileStamp{.device = static_cast<std::uint64_t>(st.st_dev),
                   .inode = static_cast<std::uint64_t>(st.st_ino),
                   .size = static_cast<std::uint64_t>(st.st_size),
                   .modified_ns = modified_of(st),
                   .digest = *digest};
}

std::optional<FileStamp> stamp_of_descriptor(int fd, std::span<const std::uint8_t> content) {
  return stamp_of_descriptor(fd, std::as_bytes(content));
}

FileCheck check_file_stamp(const std::string& path, const FileStamp& stamp) {
  struct stat st{};
  // Only ENOENT counts as missing; a folder on the way that can't be searched gives Changed.
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? FileCheck::Missing : FileCheck::Changed;
  if (static_cast<std::uint64_t>(st.st_size) != stamp.size) return FileCheck::Changed;
  if (same_identity(st, stamp) && modified_of(st) == stamp.modified_ns) return FileCheck::Unchanged;
  // Something wrote the file, or put another in its place: what matters is
  // whether what it holds is still what this program read or wrote.
  auto content = read_bounded_file(path, {.limit = stamp.size});
  // The read limit is the stamped size, so a file that grew after the stat ends here.
  if (!content) return FileCheck::Changed;
  auto digest = sha256(std::as_bytes(std::span<const std::uint8_t>(*content)));
  return digest && *digest == stamp.digest ? FileCheck::Unchanged : FileCheck::Changed;
}

bool same_file(const std::string& a, const std::string& b) {
  // Equal spellings count as one file even when nothing exists there.
  if (a == b) return true;
  struct stat sa{};
  struct stat sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Size and time are left out, so a file edited in place still matches.
bool is_stamped_file(const std::string& path, const FileStamp& stamp) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && same_identity(st, stamp);
}

}  // namespace sketvane::base
