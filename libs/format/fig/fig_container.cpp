#include "format/fig/fig_container.hpp"

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_d_windowLogMax and the frame header
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <climits>
#include <string>
#include <system_error>
#include <utility>

#include "base/thread.hpp"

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
template <class Out>
std::size_t next_room(const Out& out, std::size_t input) {
  if (out.capacity() == 0) return std::max(kFirstRoom, input * 4);
  return out.capacity() * 2;
}

std::string zstd_message(std::size_t code) { return "zstd: " + std::string(ZSTD_getErrorName(code)); }

// A chunk is one zstd frame. Bytes after the end of the first frame fail
// the chunk rather than starting a second frame: our writer never puts two
// there, and a second frame would escape the header checks below.
std::expected<void, FileError> check_zstd_header(std::span<const std::uint8_t> chunk) {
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
  return {};
}

constexpr std::string_view kDamagedZstd = "damaged or oversized zstd chunk";
constexpr std::string_view kDamagedDeflate = "damaged or oversized deflate chunk";

using ZstdContext = std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)>;

// A decompression context that applies the window limit (the one-pass
// decoders do not; the stream does); null when it cannot be made.
ZstdContext zstd_context() {
  ZstdContext ctx(ZSTD_createDCtx(), &ZSTD_freeDCtx);
  if (ctx && ZSTD_isError(ZSTD_DCtx_setParameter(ctx.get(), ZSTD_d_windowLogMax, 27))) ctx.reset();
  return ctx;
}

std::expected<FigChunkBytes, FileError> read_zstd(std::span<const std::uint8_t> chunk, std::size_t cap) {
  if (auto header = check_zstd_header(chunk); !header) return std::unexpected(std::move(header.error()));
  const auto damaged = [] { return std::unexpected(fig_error(kDamagedZstd)); };
  ZstdContext ctx = zstd_context();
  if (!ctx) return damaged();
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
// the attempt. `out` grows as it fills (FigChunkBytes) or holds the room
// for the cap from the start (FigMappedChunk).
template <class Out>
bool inflate_into(std::span<const std::uint8_t> chunk, int window_bits, std::size_t cap, Out& out) {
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
  if (FigChunkPieces::first_form(chunk) == FigChunkPieces::Form::Zstd) return read_zstd(chunk, cap);
  FigChunkBytes out;
  if (inflate_into(chunk, -15, cap, out)) return out;
  // The first attempt's buffer goes before the second is made.
  out.release();
  if (inflate_into(chunk, 15, cap, out)) return out;
  return std::unexpected(fig_error(kDamagedDeflate));
}

FigMappedChunk::~FigMappedChunk() {
  if (data_ != nullptr) ::munmap(data_, reserved_);
}

FigMappedChunk::FigMappedChunk(FigMappedChunk&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      reserved_(std::exchange(other.reserved_, 0)),
      size_(std::exchange(other.size_, 0)),
      let_go_(std::exchange(other.let_go_, 0)) {}

FigMappedChunk& FigMappedChunk::operator=(FigMappedChunk&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) ::munmap(data_, reserved_);
    data_ = std::exchange(other.data_, nullptr);
    reserved_ = std::exchange(other.reserved_, 0);
    size_ = std::exchange(other.size_, 0);
    let_go_ = std::exchange(other.let_go_, 0);
  }
  return *this;
}

void FigMappedChunk::let_go_before(std::size_t n) {
  constexpr std::size_t kStep = std::size_t{8} << 20;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t end = std::min(n, reserved_) / page * page;
  if (data_ == nullptr || end < let_go_ + kStep) return;
  if (::madvise(data_ + let_go_, end - let_go_, MADV_DONTNEED) == 0) let_go_ = end;
}

std::optional<FigMappedChunk> FigMappedChunk::reserve(std::size_t n) {
  // Mapped in ordinary pages: a fresh process asking for hundreds of
  // megabytes of huge pages at once may wait for the system to gather
  // them longer than the decompressing takes. The pages come in ahead of
  // the writes instead (fault_ahead).
  n = std::max<std::size_t>(n, 1);
  void* block = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return std::nullopt;
  FigMappedChunk out;
  out.data_ = static_cast<std::uint8_t*>(block);
  out.reserved_ = n;
  return out;
}

std::jthread FigMappedChunk::fault_ahead(std::size_t n) {
  n = std::min(n, reserved_);
#if defined(MADV_POPULATE_WRITE)
  // Bringing a page in leaves what is written there as it is, so the
  // decompressor may reach a page first.
  try {
    return base::start_named_thread("chunk faulting", [begin = data_, n](std::stop_token stop) {
      constexpr std::size_t kStep = std::size_t{2} << 20;
      for (std::size_t at = 0; at < n && !stop.stop_requested(); at += kStep)
        if (::madvise(begin + at, std::min(kStep, n - at), MADV_POPULATE_WRITE) != 0) return;
    });
  } catch (const std::system_error&) {
  }
#endif
  return {};
}

// The pages brought in ahead of a chunk's output, per byte of the chunk.
constexpr std::size_t kFaultAheadPerByte = 2;

std::optional<FigMappedChunk> read_fig_chunk_at_once(std::span<const std::uint8_t> chunk, std::uint64_t limit) {
  // One byte past the limit, as read_fig_chunk counts it.
  const std::size_t cap = static_cast<std::size_t>(std::min<std::uint64_t>(limit, SIZE_MAX - 1)) + 1;
  const FigChunkPieces::Form form = FigChunkPieces::first_form(chunk);
  if (form == FigChunkPieces::Form::Zstd) {
    // One frame that fills the chunk, whose header passes the checks; a
    // second frame or bytes after the first are left to the stream.
    if (!check_zstd_header(chunk) || ZSTD_findFrameCompressedSize(chunk.data(), chunk.size()) != chunk.size())
      return std::nullopt;
    ZstdContext ctx = zstd_context();
    auto out = FigMappedChunk::reserve(cap);
    if (!ctx || !out) return std::nullopt;
    // The frame mostly says how large it is, but only what it has written
    // is believed: the pages brought in ahead are those of the size it
    // says, up to twice its own bytes, as for a deflate stream below.
    const unsigned long long said = ZSTD_getFrameContentSize(chunk.data(), chunk.size());
    const std::size_t ahead = said == ZSTD_CONTENTSIZE_UNKNOWN || said == ZSTD_CONTENTSIZE_ERROR
                                  ? kFaultAheadPerByte * chunk.size()
                                  : static_cast<std::size_t>(std::min<unsigned long long>(said, kFaultAheadPerByte * chunk.size()));
    std::jthread faulting = out->fault_ahead(ahead);
    const std::size_t made = ZSTD_decompressDCtx(ctx.get(), out->data(), cap, chunk.data(), chunk.size());
    faulting = {};
    if (ZSTD_isError(made) || made >= cap) return std::nullopt;
    out->set_size(made);
    return out;
  }
  // The same inflater as the pieced reader's, so that a chunk fails or
  // not alike (libdeflate, a few percent faster over these streams, reads
  // some that zlib refuses), raw deflate first and then zlib.
  auto out = FigMappedChunk::reserve(cap);
  if (!out) return std::nullopt;
  // A stream says nothing of its size: pages for twice its bytes come in
  // ahead, and any after them as they are written.
  std::jthread faulting = out->fault_ahead(kFaultAheadPerByte * chunk.size());
  const bool raw = inflate_into(chunk, -15, cap, *out);
  faulting = {};
  if (raw || inflate_into(chunk, 15, cap, *out)) return out;
  return std::nullopt;
}

// The stream of one form, as the one-piece readers above run it.
struct FigChunkPieces::State {
  std::span<const std::uint8_t> chunk;
  Form form;
  // As above, one byte past the limit.
  std::uint64_t cap = 0;
  std::uint64_t produced = 0;
  bool ended = false;
  bool failed = false;
  ZstdContext zstd{nullptr, &ZSTD_freeDCtx};
  ZSTD_inBuffer zstd_in{};
  z_stream z{};
  bool z_live = false;

  State(std::span<const std::uint8_t> c, Form f, std::uint64_t limit) : chunk(c), form(f), cap(limit + 1) {
    if (form == Form::Zstd) {
      zstd = zstd_context();
      zstd_in = ZSTD_inBuffer{chunk.data(), chunk.size(), 0};
      failed = !zstd;
      return;
    }
    z_live = inflateInit2(&z, form == Form::Deflate ? -15 : 15) == Z_OK;
    failed = !z_live;
    z.next_in = const_cast<Bytef*>(chunk.data());
    z.avail_in = static_cast<uInt>(chunk.size());
  }
  ~State() {
    if (z_live) inflateEnd(&z);
  }

  // Output into `out`, whose size the cap already bounds: how much, and
  // whether the stream ended; none when it fails.
  std::optional<std::pair<std::size_t, bool>> step(std::span<std::uint8_t> out) {
    if (form == Form::Zstd) {
      ZSTD_outBuffer o{out.data(), out.size(), 0};
      const std::size_t r = ZSTD_decompressStream(zstd.get(), &o, &zstd_in);
      if (ZSTD_isError(r)) return std::nullopt;
      if (r == 0) return std::pair{o.pos, true};  // the frame is complete
      if (zstd_in.pos == zstd_in.size && o.pos < o.size) return std::nullopt;  // the data ended inside the frame
      return std::pair{o.pos, false};
    }
    const auto room = static_cast<uInt>(std::min<std::size_t>(out.size(), UINT_MAX));
    z.next_out = out.data();
    z.avail_out = room;
    const int r = inflate(&z, Z_NO_FLUSH);
    const std::size_t made = room - z.avail_out;
    if (r == Z_STREAM_END) return std::pair{made, true};
    if (r != Z_OK && r != Z_BUF_ERROR) return std::nullopt;
    // Nothing more in, room left and no end: the stream stops short.
    if (r == Z_BUF_ERROR && z.avail_in == 0 && z.avail_out != 0) return std::nullopt;
    return std::pair{made, false};
  }

  bool input_left() const { return form == Form::Zstd ? zstd_in.pos != zstd_in.size : z.avail_in != 0; }
};

FigChunkPieces::Form FigChunkPieces::first_form(std::span<const std::uint8_t> chunk) {
  constexpr std::uint8_t kZstdMagic[4] = {0x28, 0xB5, 0x2F, 0xFD};
  if (chunk.size() >= 4 && std::equal(chunk.begin(), chunk.begin() + 4, kZstdMagic)) return Form::Zstd;
  return Form::Deflate;
}

FigChunkPieces::FigChunkPieces(std::span<const std::uint8_t> chunk, Form form, std::uint64_t limit)
    : state_(std::make_unique<State>(chunk, form, limit)) {}
FigChunkPieces::~FigChunkPieces() = default;

std::expected<void, FileError> FigChunkPieces::check_header() const {
  if (state_->form != Form::Zstd) return {};
  return check_zstd_header(state_->chunk);
}

FileError FigChunkPieces::damaged() const {
  return fig_error(state_->form == Form::Zstd ? kDamagedZstd : kDamagedDeflate);
}

std::optional<std::size_t> FigChunkPieces::read(std::span<std::uint8_t> out) {
  State& s = *state_;
  if (s.failed) return std::nullopt;
  if (s.ended) return 0;
  // Output that reaches the cap fails the chunk whether or not its stream
  // would end there.
  for (;;) {
    if (s.produced >= s.cap) break;
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), s.cap - s.produced));
    auto made = s.step(out.first(room));
    if (!made) break;
    s.produced += made->first;
    if (made->second) {
      // Like the whole-chunk readers: the stream ends with the chunk's last
      // byte, within the limit.
      if (s.input_left() || s.produced >= s.cap) break;
      s.ended = true;
      return made->first;
    }
    if (made->first > 0) return made->first;
  }
  s.failed = true;
  return std::nullopt;
}

}  // namespace sketvane::format
