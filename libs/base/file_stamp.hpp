#pragma once

// What a file on disk is, apart from how its path is spelled, and what it
// held when it was last read or written, so that a later write can tell
// whether another program replaced it in between.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/hash.hpp"

// Paths are plain text here: this header sits under the tab state, which
// many files include, and the library's path type brings stream helpers
// into every one of them.

namespace sketvane::base {

// The file as it was when its content was read or written: which file it
// was, its size and time of last change, and the digest of that content.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  Sha256Digest digest{};
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file open at `fd` whose whole content is `content`;
// none when the descriptor can't be examined or the digest can't be made.
[[nodiscard]] std::optional<FileStamp> stamp_of_descriptor(int fd, std::span<const std::byte> content);
[[nodiscard]] std::optional<FileStamp> stamp_of_descriptor(int fd, std::span<const std::uint8_t> content);

enum class FileCheck : std::uint8_t {
  Unchanged,  // the same file, or another with the same content
  Changed,    // something else is there now
  Missing,    // nothing is there now
};

// Whether the file at `path` (links followed) is still the one `stamp`
// describes: the same file with the same size and time, or else the same
// size and digest (a file touched, or written again with what it held).
// A file that can't be examined or read counts as changed.
[[nodiscard]] FileCheck check_file_stamp(const std::string& path, const FileStamp& stamp);

// Whether the two paths name one file: spelled the same, or both exist and
// are the same device and inode (a relative spelling, "..", a link).
[[nodiscard]] bool same_file(const std::string& a, const std::string& b);

// Whether the file at `path` (links followed) is the one `stamp` was taken of.
[[nodiscard]] bool is_stamped_file(const std::string& path, const FileStamp& stamp);

}  // namespace sketvane::base
