#pragma once

// canvas.fig: a 12-byte header ("fig-" then four bytes we do not check,
// then a version) and length-prefixed chunks, each a zstd frame, a raw
// deflate stream or a zlib stream. Chunk 0 holds the schema, chunk 1 the
// message. Sizes come from the file, so every output is capped while it is
// produced.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "format/file_error.hpp"

namespace sketvane::format {

// Chunks read from one canvas.fig; any after these are neither read nor
// checked.
inline constexpr std::size_t kFigMaxChunks = 16;
// The most one chunk may decompress to.
inline constexpr std::uint64_t kFigChunkLimit = 536'870'912;
// The largest zstd window a chunk may ask for.
inline constexpr std::uint64_t kFigZstdWindowLimit = 134'217'728;

// NotValid with ".fig file: " and the message.
FileError fig_error(std::string_view message);

// A range of the container's bytes: chunks are never copied to be split.
struct FigChunk {
  std::size_t start = 0;
  std::size_t length = 0;
  std::span<const std::uint8_t> in(std::span<const std::uint8_t> container) const {
    return container.subspan(start, length);
  }
};

// The chunks after the header of a container that has at least 12 bytes
// and begins "fig-" (the caller checks that). "truncated chunk" when a
// length word or a chunk runs past the end.
[[nodiscard]] std::expected<std::vector<FigChunk>, FileError> split_fig_chunks(
    std::span<const std::uint8_t> container);

// A decompressed chunk. Its memory grows in place (realloc), so the peak
// while decoding stays near the final size rather than twice it.
class FigChunkBytes {
 public:
  FigChunkBytes() = default;
  std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  // Room reserved, for tests of the cap.
  std::size_t capacity() const { return capacity_; }

  // Grows the room to at least `n` bytes (never past `cap`); false when out
  // of memory.
  bool reserve_up_to(std::size_t n, std::size_t cap);
  std::uint8_t* data() { return data_.get(); }
  void set_size(std::size_t n) { size_ = n; }
  void release() {
    data_.reset();
    size_ = capacity_ = 0;
  }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// One chunk decompressed a piece at a time, in one of its forms, with the
// checks read_fig_chunk makes: the form's stream must end with the chunk's
// last byte and give at most `limit` bytes.
class FigChunkPieces {
 public:
  enum class Form { Zstd, Deflate, Zlib };
  // Zstd when the chunk begins with the frame magic, else Deflate (and
  // Zlib when that fails).
  static Form first_form(std::span<const std::uint8_t> chunk);

  FigChunkPieces(std::span<const std::uint8_t> chunk, Form form, std::uint64_t limit = kFigChunkLimit);
  ~FigChunkPieces();
  FigChunkPieces(const FigChunkPieces&) = delete;
  FigChunkPieces& operator=(const FigChunkPieces&) = delete;

  // For a zstd chunk, the frame header's faults, each with its own text;
  // call it before the first read.
  [[nodiscard]] std::expected<void, FileError> check_header() const;
  // The next bytes into `out` (not empty): how many, zero at the end; none
  // when the chunk is damaged in this form or passes the limit, and on
  // every call after that.
  std::optional<std::size_t> read(std::span<std::uint8_t> out);
  // The error read_fig_chunk gives for a chunk damaged in this form.
  FileError damaged() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A chunk decompressed whole into memory mapped for it: room for the
// limit is reserved up front and only the pages written (or brought in
// ahead of the writes) are ever resident. Given back to the system when
// it goes.
class FigMappedChunk {
 public:
  FigMappedChunk() = default;
  ~FigMappedChunk();
  FigMappedChunk(FigMappedChunk&& other) noexcept;
  FigMappedChunk& operator=(FigMappedChunk&& other) noexcept;
  FigMappedChunk(const FigMappedChunk&) = delete;
  FigMappedChunk& operator=(const FigMappedChunk&) = delete;

  // Room for at least `n` bytes; none when the system has no room.
  static std::optional<FigMappedChunk> reserve(std::size_t n);
  // A thread that brings the first `n` bytes' pages in while they are
  // being written, joined when the thread returned goes; none where the
  // system cannot.
  std::jthread fault_ahead(std::size_t n);
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  std::uint8_t* data() { return data_; }
  std::size_t capacity() const { return reserved_; }
  void set_size(std::size_t n) { size_ = n; }
  // The room is reserved whole: whether it holds `n` bytes (never past
  // `cap`).
  bool reserve_up_to(std::size_t n, std::size_t cap) const { return std::min(n, cap) <= reserved_; }
  // Gives the system back the pages wholly below byte `n`, which are not
  // read again (they would read as zeros), some megabytes at a time.
  void let_go_before(std::size_t n);

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t reserved_ = 0;
  std::size_t size_ = 0;
  std::size_t let_go_ = 0;
};

// The chunk decompressed whole as read_fig_chunk decompresses it, in one
// pass into room reserved for the limit rather than into a buffer that
// grows: the bytes of the form read_fig_chunk picks, within `limit`. None
// when the chunk is damaged or oversized, or when a zstd frame is one the
// one-pass decoder does not take: the pieced readers above then give the
// chunk's bytes or its error as before.
[[nodiscard]] std::optional<FigMappedChunk> read_fig_chunk_at_once(std::span<const std::uint8_t> chunk,
                                                                   std::uint64_t limit = kFigChunkLimit);

// One chunk decompressed, at most `limit` bytes ("damaged or oversized ..."
// past it). zstd when it begins with the frame magic, else raw deflate and
// then, if that fails, zlib.
[[nodiscard]] std::expected<FigChunkBytes, FileError> read_fig_chunk(std::span<const std::uint8_t> chunk,
                                                                     std::uint64_t limit = kFigChunkLimit);

}  // namespace sketvane::format
