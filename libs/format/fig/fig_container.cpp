#include "format/fig/fig_container.hpp"

#include <algorithm>
#include <climits>
#include <string>

#include <zlib.h>
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_d_windowLogMax and the frame header
#include <zstd.h>
#include <zstd_errors.h>

namespace sketvane::format {

FileError fig_error(std::string_view message) {
  return FileError::not_valid(std::string(".fig file: ").append(message));
}

std::expected<std::vector<FigChunk>, FileError> split_fig_chunks(std::span<const std::uint8_t> container) {
  std::vector<FigChunk> chunks;
  std::size_t p = 12;
  while (p < container.size() && chunks.size() < kFigMaxChunks) {
    if (container.size() - p < 4) return std::unexpected(fig_error("truncated chunk"));
    std::uint64_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint64_t>(container[p + i]) << (8 * i);
    if (n > container.size() - p - 4) return std::unexpected(fig_error("truncated chunk"));
    chunks.push_back(FigChunk{p + 4, static_cast<std::size_t>(n)});
    p += 4 + static_cast<std::size_t>(n);
  }
  return chunks;
}

bool FigChunkBytes::reserve_up_to(std::size_t n, std::size_t cap) {
  n = std::min(n, cap);
  if (n <= capacity_) return true;
  void* grown = std::realloc(data_.get(), n);
  if (grown == nullptr) return false;
  (void)data_.release();
  data_.reset(static_cast<std::uint8_t*>(grown));
  capacity_ = n;
  return true;
}

namespace {

constexpr std::size_t kFirstRoom = 64 * 1024;

// Room for the next output: double what is there, never past the cap.
std::size_t next_room(const FigChunkBytes& out, std::size_t input) {
  if (out.capacity() == 0) return std::max(kFirstRoom, input * 4);
  return out.capacity() * 2;
}

std::string zstd_message(std::size_t code) { return "zstd: " + std::string(ZSTD_getErrorName(code)); }

// A chunk is one zstd frame. Bytes after the end of the first frame fail
// the chunk rather than starting a second frame: our writer never puts two
// there, and a second frame would escape the header checks below.
std::expected<FigChunkBytes, FileError> read_zstd(std::span<const std::uint8_t> chunk, std::size_t cap) {
  ZSTD_frameHeader header{};
  const std::size_t got = ZSTD_getFrameHeader(&header, chunk.data(), chunk.size());
  if (ZSTD_isError(got)) return std::unexpected(fig_error(zstd_message(got)));
  if (got != 0) return std::unexpected(fig_error("zstd: " + std::string(ZSTD_getErrorString(ZSTD_error_srcSize_wrong))));
  // Checked here rather than left to the library: no dictionary is ever
  // given, and the window limit must hold for the header as written.
  if (header.dictID != 0)
    return std::unexpected(fig_error("zstd: " + std::string(ZSTD_getErrorString(ZSTD_error_dictionary_wrong))));
  if (header.windowSize > kFigZstdWindowLimit)
    return std::unexpected(
        fig_error("zstd: " + std::string(ZSTD_getErrorString(ZSTD_error_frameParameter_windowTooLarge))));

  const auto damaged = [] { return std::unexpected(fig_error("damaged or oversized zstd chunk")); };
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> ctx(ZSTD_createDCtx(), &ZSTD_freeDCtx);
  if (!ctx) return damaged();
  // The one-pass decoders do not apply the window limit; the stream does.
  if (ZSTD_isError(ZSTD_DCtx_setParameter(ctx.get(), ZSTD_d_windowLogMax, 27))) return damaged();
  FigChunkBytes out;
  ZSTD_inBuffer in{chunk.data(), chunk.size(), 0};
  std::size_t produced = 0;
  for (;;) {
    if (produced == out.capacity()) {
      if (out.capacity() >= cap) return damaged();
      if (!out.reserve_up_to(next_room(out, chunk.size()), cap)) return damaged();
    }
    ZSTD_outBuffer o{out.data(), out.capacity(), produced};
    const std::size_t r = ZSTD_decompressStream(ctx.get(), &o, &in);
    produced = o.pos;
    if (ZSTD_isError(r)) return damaged();
    if (r == 0) break;  // the frame is complete
    if (in.pos == in.size && o.pos < o.size) return damaged();  // the data ended inside the frame
  }
  if (in.pos != in.size || produced >= cap) return damaged();
  out.set_size(produced);
  return out;
}

// One inflate attempt: window_bits -15 for raw deflate, 15 for zlib. Like a
// zstd chunk, a chunk is one stream: bytes left after the stream's end fail
// the attempt.
bool inflate_into(std::span<const std::uint8_t> chunk, int window_bits, std::size_t cap, FigChunkBytes& out) {
  z_stream z{};
  if (inflateInit2(&z, window_bits) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(chunk.data());
  z.avail_in = static_cast<uInt>(chunk.size());
  std::size_t produced = 0;
  bool ok = false;
  for (;;) {
    if (produced == out.capacity()) {
      if (out.capacity() >= cap || !out.reserve_up_to(next_room(out, chunk.size()), cap)) break;
    }
    const std::size_t room = std::min<std::size_t>(out.capacity() - produced, UINT_MAX);
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(room);
    const int r = inflate(&z, Z_NO_FLUSH);
    produced += room - z.avail_out;
    if (r == Z_STREAM_END) {
      ok = z.avail_in == 0 && produced < cap;
      break;
    }
    if (r != Z_OK && r != Z_BUF_ERROR) break;
    // Nothing more in, room left and no end: the stream stops short.
    if (r == Z_BUF_ERROR && z.avail_in == 0 && z.avail_out != 0) break;
  }
  inflateEnd(&z);
  out.set_size(produced);
  return ok;
}

}  // namespace

std::expected<FigChunkBytes, FileError> read_fig_chunk(std::span<const std::uint8_t> chunk, std::uint64_t limit) {
  // One byte past the limit tells an oversized chunk from one of exactly
  // the limit.
  const std::size_t cap = static_cast<std::size_t>(limit) + 1;
  constexpr std::uint8_t kZstdMagic[4] = {0x28, 0xB5, 0x2F, 0xFD};
  if (chunk.size() >= 4 && std::equal(chunk.begin(), chunk.begin() + 4, kZstdMagic)) return read_zstd(chunk, cap);
  FigChunkBytes out;
  if (inflate_into(chunk, -15, cap, out)) return out;
  // The first attempt's buffer goes before the second is made.
  out.release();
  if (inflate_into(chunk, 15, cap, out)) return out;
  return std::unexpected(fig_error("damaged or oversized deflate chunk"));
}

}  // namespace sketvane::format
