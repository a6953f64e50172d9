#pragma once

// The zip archive of a document file, in memory.
//
// The writer builds a whole archive in a byte buffer. Every entry carries the
// same settings, so the same content always gives the same bytes: the
// modification time 1980-01-01 00:00:00 (DOS date 0x0021, time 0x0000), no
// extra fields, no comments, no encryption, no data descriptors, no
// alignment padding and no zip64 records. An entry or an archive that would
// need zip64 (4 GiB or more, or more than 65,535 entries) fails the write.
// A name may be added once; a second entry of the same name is refused.
//
// The reader opens an archive written by any tool and reads stored and
// deflated entries by exact name. When a name occurs more than once the
// first entry of that name counts and the later ones are invisible
// (entry_names lists each name once). Archives of more than kMaxArchiveEntries
// entries are refused before anything is read from them.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/file_error.hpp"

namespace sketvane::format {

// How an entry's bytes are kept: as they are, or deflated at level 3.
enum class Compression { Stored, Deflate };

// The zlib level of every deflated entry.
inline constexpr int kDeflateLevel = 3;

// The most entries an archive may hold, in writing and in reading.
inline constexpr std::size_t kMaxArchiveEntries = 65535;

// The room a deflated entry takes past the archive's bytes while it is
// written: the deflater writes into this much at a time. A caller that
// sizes the archive at once leaves this much over for its deflated entries.
inline constexpr std::size_t kArchiveDeflateStep = 64 * 1024;

// How far a deflated entry may inflate: to this many times its stored
// size, or to kInflateRatioFloor bytes when that is more. What the program
// writes stays far below it (the generated document of the benchmarks, all
// alike layers, deflates 16-fold; the templates 10- to 13-fold), so an
// entry past it was made to exhaust memory: a reader refuses it before it
// inflates any of it, and the writer refuses to write one. The floor keeps
// small entries of one repeated byte, which deflate up to 1032-fold, out
// of it.
inline constexpr std::uint64_t kMaxInflateRatio = 200;
inline constexpr std::uint64_t kInflateRatioFloor = std::uint64_t{64} << 20;

// The most bytes a deflated entry of `stored` bytes may inflate to.
constexpr std::uint64_t inflate_allowance(std::uint64_t stored) {
  if (stored > UINT64_MAX / kMaxInflateRatio) return UINT64_MAX;
  return stored * kMaxInflateRatio > kInflateRatioFloor ? stored * kMaxInflateRatio : kInflateRatioFloor;
}

// An entry as an archive keeps it: its bytes still compressed, with the
// method, checksum and size the archive declares for them. An entry a read
// could not take in is carried into the next save this way, unchanged.
struct RawEntry {
  Compression compression = Compression::Stored;
  std::uint32_t crc = 0;
  // After decompression, as declared.
  std::uint64_t size = 0;
  // As stored in the archive.
  std::vector<std::uint8_t> data;
};

// Builds an archive in memory. Errors are FileError::Other with the entry
// name and the reason; after an error the writer refuses everything else.
class ArchiveWriter {
 public:
  ArchiveWriter();
  ~ArchiveWriter();
  ArchiveWriter(ArchiveWriter&&) noexcept;
  ArchiveWriter& operator=(ArchiveWriter&&) noexcept;
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // One whole entry.
  [[nodiscard]] std::expected<void, FileError> add_entry(std::string_view name, std::span<const std::uint8_t> bytes,
                                                         Compression compression);
  [[nodiscard]] std::expected<void, FileError> add_entry(std::string_view name, std::string_view bytes,
                                                         Compression compression);

  // An entry copied as another archive kept it (same method, checksum and
  // bytes); refused when it would need zip64.
  [[nodiscard]] std::expected<void, FileError> add_raw_entry(std::string_view name, const RawEntry& entry);

  // One entry written in pieces: begin_entry, any number of write_entry,
  // then end_entry. No other entry may begin before this one ends.
  [[nodiscard]] std::expected<void, FileError> begin_entry(std::string_view name, Compression compression);
  [[nodiscard]] std::expected<void, FileError> write_entry(std::span<const std::uint8_t> bytes);
  [[nodiscard]] std::expected<void, FileError> write_entry(std::string_view bytes);
  [[nodiscard]] std::expected<void, FileError> end_entry();

  // Puts bytes into the stored entry being written at `at` (counted from
  // the entry's first byte, at most what it holds so far), moving what
  // follows along: a part whose size is only known once the parts after it
  // are written need not hold those back.
  [[nodiscard]] std::expected<void, FileError> insert_entry(std::uint64_t at,
                                                            std::span<const std::uint8_t> bytes);

  // The bytes of the archive so far, its entry being written included.
  std::size_t size() const;

  // Makes room for an archive of about this many bytes at once, so that a
  // large one is not moved to a larger buffer as it grows.
  void reserve(std::size_t bytes);

  // Whether an entry of this name was added (or is being written).
  bool has_entry(std::string_view name) const;
  std::size_t entry_count() const;

  // Writes the central directory and hands over the archive's bytes. The
  // writer is empty afterwards.
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, FileError> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// An opened archive over bytes the caller keeps alive and unchanged while
// the reader lives.
class ArchiveReader {
 public:
  // Fails with NotValid and the archive library's description when the
  // bytes are not a zip archive we can read.
  [[nodiscard]] static std::expected<ArchiveReader, FileError> open(std::span<const std::uint8_t> bytes);

  ~ArchiveReader();
  ArchiveReader(ArchiveReader&&) noexcept;
  ArchiveReader& operator=(ArchiveReader&&) noexcept;
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Every entry name once, in archive order (the first entry of a name
  // decides its place).
  const std::vector<std::string>& entry_names() const;
  bool contains(std::string_view name) const;

  // Reads one entry by its exact name, at most `limit` bytes after
  // decompression. Errors are NotValid:
  //  - "{name}: {reason}" when the entry is missing, encrypted, uses a
  //    method we can't read, has a broken local header or fails while
  //    decompressing (a wrong checksum among them);
  //  - "{name} is too large" when its declared size is above `limit` or
  //    more than `limit` bytes come out of it;
  //  - when a deflated entry declares more than inflate_allowance of its
  //    stored size (refused before anything is inflated), or more bytes
  //    come out of it than it declares or than that allowance.
  //  Never more than one byte past the least of these is taken out of the
  //  entry.
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, FileError> read_entry(std::string_view name,
                                                                              std::uint64_t limit) const;

  // The checks read_entry makes of the entry's declared sizes before it
  // reads any of it, with the same errors: for a caller that sets aside
  // room from the declared size before it reads.
  [[nodiscard]] std::expected<void, FileError> check_declared_size(std::string_view name, std::uint64_t limit) const;

  // The bytes of a stored entry where they lie in the archive, for an
  // entry read_entry would give whole and unchanged: stored, unencrypted,
  // no larger than `limit`, its headers where the archive says and its
  // checksum right. None for any other (read_entry then says why), so the
  // bytes read are the same either way.
  std::optional<std::span<const std::uint8_t>> stored_entry(std::string_view name, std::uint64_t limit) const;

  // The entry as the archive keeps it, for copying it into another archive
  // unchanged: none when there is no such entry, or it is encrypted, uses a
  // method other than stored or deflate, or its stored bytes can't be taken.
  std::optional<RawEntry> raw_entry(std::string_view name) const;

  // The size the archive declares for the entry, none when it has no such
  // entry. Declared sizes come from the file and may lie.
  std::optional<std::uint64_t> declared_size(std::string_view name) const;

 private:
  struct State;
  explicit ArchiveReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The archive library's text for one of its error codes (ZIP_ER_*), as the
// reader's messages quote it.
std::string zip_code_text(int code);

// read_entry as a free function, the form the file's parts are read through.
[[nodiscard]] inline std::expected<std::vector<std::uint8_t>, FileError> read_entry(const ArchiveReader& archive,
                                                                                   std::string_view name,
                                                                                   std::uint64_t limit) {
  return archive.read_entry(name, limit);
}

}  // namespace sketvane::format
