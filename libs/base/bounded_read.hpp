#pragma once

// Reading the whole of a file that someone named (a document to open, a
// variables file, a script, a font) with a bound on what it may cost. The
// checks are made on the opened file, never on its name: a named pipe, a
// device or a file that grows while it is read passes any check of the
// path, so the kind and the size are taken from the open descriptor and the
// reading itself stops one byte past the limit whatever the size said.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sketvane::base {

struct BoundedReadError {
  enum class Kind : std::uint8_t {
    System,    // opening or reading failed: `system` holds the errno
    NotAFile,  // a pipe, a device or a socket (never read)
    TooLarge,  // more than the limit, by its size or by what came out of it
  };
  Kind kind = Kind::System;
  int system = 0;
  // Why, for people: the system's message, "not a file" or "larger than
  // {limit}, the most {what} may have".
  std::string reason;
  // The path with the reason: "{path}: {system message}", "{path} is not a
  // file" or "{path}: larger than {limit}, the most {what} may have".
  std::string text;
};

struct BoundedRead {
  // Bytes the file may hold; one more is refused.
  std::uint64_t limit = 0;
  // What the file is, for the too-large message ("a variables file").
  std::string_view what = "a file";
  // The name must be the file itself; a link is refused (ELOOP).
  bool no_follow = false;
};

// A regular file opened for a bounded read. Its kind and size are those of
// the open descriptor, so what is read is the file that was checked, and
// the reading stops one byte past the limit whatever the size said.
class BoundedFile {
 public:
  // Opens the file at `path`: refused when it is not a regular file or its
  // size is over `how.limit`. Opening never waits for a pipe's writer. A
  // folder fails with the system's reason for reading one ("Is a
  // directory").
  [[nodiscard]] static std::expected<BoundedFile, BoundedReadError> open(const std::filesystem::path& path,
                                                                       const BoundedRead& how);

  BoundedFile(BoundedFile&& other) noexcept;
  BoundedFile& operator=(BoundedFile&& other) noexcept;
  BoundedFile(const BoundedFile&) = delete;
  BoundedFile& operator=(const BoundedFile&) = delete;
  ~BoundedFile();

  // The size and the time of the last change (nanoseconds since 1970) when
  // it was opened.
  std::uint64_t size() const { return size_; }
  std::int64_t modified_ns() const { return modified_ns_; }
  // The open descriptor, for a reader that takes one; it stays this
  // object's.
  int descriptor() const { return fd_; }

  // Up to `into.size()` bytes from `offset`, fewer at the end of the file;
  // none when the reading fails.
  [[nodiscard]] std::optional<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> into) const;

  // The whole content, at most the limit.
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, BoundedReadError> read_all();
  [[nodiscard]] std::expected<std::string, BoundedReadError> read_all_text();

 private:
  BoundedFile(int fd, std::filesystem::path path, const BoundedRead& how, std::uint64_t size, std::int64_t modified);
  template <typename Bytes>
  std::expected<Bytes, BoundedReadError> read_into();

  int fd_ = -1;
  std::filesystem::path path_;
  std::uint64_t limit_ = 0;
  std::string what_;
  std::uint64_t size_ = 0;
  std::int64_t modified_ns_ = 0;
};

// The whole content of the regular file at `path`, at most `how.limit`
// bytes, as BoundedFile opens and reads it.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, BoundedReadError> read_bounded_file(
    const std::filesystem::path& path, const BoundedRead& how);

// The same as text.
[[nodiscard]] std::expected<std::string, BoundedReadError> read_bounded_text_file(const std::filesystem::path& path,
                                                                                const BoundedRead& how);

// "256 MiB (268435456 bytes)": a limit as messages give it.
std::string byte_limit_text(std::uint64_t limit);

}  // namespace sketvane::base
