#include "format/fig/fig_message_stream.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/thread.hpp"

namespace sketvane::format {

namespace {

// Pieces decompressed and not yet taken, at most. The decoding takes far
// longer over the layers than over the blobs after them, whose bytes it
// only copies: the decompressing runs ahead while it is busy with the
// layers and is caught up with over the blobs.
constexpr std::size_t kPiecesAhead = 16;

// The reader's window over a chunk decompressing piece by piece on a
// thread of its own, a few pieces ahead of the decoding.
class PiecedMessage final : public FigSource {
 public:
  PiecedMessage(FigChunkPieces& pieces, std::size_t piece) : pieces_(pieces), piece_(std::max<std::size_t>(piece, 1)) {
    // Made here, so that they come from this thread's heap and are used
    // again by the allocations after the decoding once they go; only the
    // pages written are ever resident.
    for (std::size_t i = 0; i < kPiecesAhead; ++i) free_.emplace_back(piece_);
    // A process that may start no more threads decompresses each piece
    // when the decoding needs it.
    try {
      inflating_ = base::start_named_thread("fig inflate", [this](std::stop_token stop) { run(stop); });
    } catch (const std::system_error&) {
    }
  }
  ~PiecedMessage() override {
    if (inflating_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      changed_.notify_all();
      inflating_.join();
    }
  }
  PiecedMessage(const PiecedMessage&) = delete;
  PiecedMessage& operator=(const PiecedMessage&) = delete;

  void more(FigReader& reader, std::size_t n) override {
    // The bytes read so far are dropped once they are at least half the
    // window, so that no byte moves more than once on average however
    // far one value reaches.
    std::size_t held = window_.size();
    if (reader.pos > 0 && reader.pos >= held / 2) {
      std::memmove(window_.data(), window_.data() + reader.pos, held - reader.pos);
      held -= reader.pos;
      reader.pos = 0;
    }
    while (held - reader.pos < n && take(&held)) {
    }
    window_.set_size(held);
    reader.bytes = window_.bytes();
  }

  // Decompresses what the decoding left to the end: whether the whole
  // chunk is sound.
  bool finish() {
    while (take(nullptr)) {
    }
    return !failed_;
  }

 private:
  struct Piece {
    explicit Piece(std::size_t n) : size(n), bytes(n == 0 ? nullptr : new std::uint8_t[n]) {}
    std::size_t size;
    std::unique_ptr<std::uint8_t[]> bytes;
    // How many came, zero at the end, none on a failure.
    std::optional<std::size_t> got;
  };

  void run(const std::stop_token& stop) {
    for (;;) {
      Piece piece{0};
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || stop.stop_requested() || !free_.empty(); });
        if (stopping_ || stop.stop_requested()) return;
        piece = std::move(free_.back());
        free_.pop_back();
      }
      piece.got = pieces_.read(std::span(piece.bytes.get(), piece.size));
      const bool last = !piece.got || *piece.got == 0;
      {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(piece));
      }
      changed_.notify_all();
      if (last) return;
    }
  }

  // The next piece, waited for.
  Piece next() {
    if (!inflating_.joinable()) {
      Piece piece = std::move(free_.back());
      free_.pop_back();
      piece.got = pieces_.read(std::span(piece.bytes.get(), piece.size));
      return piece;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !ready_.empty(); });
    Piece piece = std::move(ready_.front());
    ready_.pop_front();
    return piece;
  }

  void give_back(Piece piece) {
    {
      std::lock_guard lock(mutex_);
      free_.push_back(std::move(piece));
    }
    changed_.notify_all();
  }

  // Appends the next piece to the window's `held` bytes (drops it without
  // a window): false at the end of the chunk or on its failure.
  bool take(std::size_t* held) {
    if (ended_) return false;
    Piece piece = next();
    if (!piece.got || *piece.got == 0) {
      ended_ = true;
      failed_ = !piece.got;
      return false;
    }
    const std::size_t got = *piece.got;
    if (held != nullptr) {
      if (window_.capacity() - *held < got &&
          !window_.reserve_up_to(std::max(*held + got, 2 * window_.capacity()), SIZE_MAX)) {
        ended_ = failed_ = true;
        return false;
      }
      std::memcpy(window_.data() + *held, piece.bytes.get(), got);
      *held += got;
    }
    give_back(std::move(piece));
    return true;
  }

  FigChunkPieces& pieces_;
  std::size_t piece_;
  FigChunkBytes window_;
  bool ended_ = false;
  bool failed_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Piece> free_;
  std::deque<Piece> ready_;
  bool stopping_ = false;
  // Last: it stops before the pieces it fills go.
  std::jthread inflating_;
};

}  // namespace

std::expected<FigValue, FileError> read_fig_message(std::span<const std::uint8_t> chunk, const FigSchema& schema,
                                                    std::optional<std::size_t> root, std::uint64_t limit,
                                                    std::size_t piece, std::size_t part_bytes) {
  // Decompressed whole where the fast decoders can, and then decoded in
  // parts side by side; otherwise, and for every damaged chunk, in pieces
  // as the chunk decompresses.
  if (auto whole = read_fig_chunk_at_once(chunk, limit)) {
    if (!root) return std::unexpected(fig_error("the schema has no Message definition"));
    FigReader reader{.bytes = whole->bytes(), .schema = &schema, .budget = kFigValueBudget};
    auto message = decode_fig_message_in_parts(reader, *root, part_bytes);
    if (!message) return std::unexpected(fig_error(message.error()));
    return std::move(*message);
  }
  FigChunkPieces::Form form = FigChunkPieces::first_form(chunk);
  for (;;) {
    FigChunkPieces pieces(chunk, form, limit);
    if (auto header = pieces.check_header(); !header) return std::unexpected(std::move(header.error()));
    std::expected<FigValue, std::string> message = std::unexpected(std::string());
    bool sound = false;
    {
      PiecedMessage source(pieces, piece);
      if (root) {
        FigReader reader{.schema = &schema, .budget = kFigValueBudget, .source = &source};
        message = decode_fig_message(reader, *root, 0);
      }
      sound = source.finish();
    }
    if (!sound) {
      // A chunk that is no raw deflate stream may be a zlib one: decoded
      // again from its start.
      if (form == FigChunkPieces::Form::Deflate) {
        form = FigChunkPieces::Form::Zlib;
        continue;
      }
      return std::unexpected(pieces.damaged());
    }
    if (!root) return std::unexpected(fig_error("the schema has no Message definition"));
    if (!message) return std::unexpected(fig_error(message.error()));
    return std::move(*message);
  }
}

}  // namespace sketvane::format
