#include "format/fig/fig_message_stream.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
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

// A raw deflate or zlib chunk inflated by a thread of its own into room
// reserved for the cap, a step at a time, while the decoding reads what
// has come: the bytes stay where they are written, so the parts of a long
// list are decoded side by side as soon as they are there.
class StreamedMessage final : public FigSource {
 public:
  // `step`: the output made between two looks of the decoding.
  StreamedMessage(std::span<const std::uint8_t> chunk, FigChunkPieces::Form form, FigMappedChunk& out,
                  std::size_t cap, std::size_t step)
      : chunk_(chunk),
        form_(form),
        out_(out),
        cap_(std::min(cap, out.capacity())),
        step_(std::max<std::size_t>(step, 1)) {}
  ~StreamedMessage() override = default;
  StreamedMessage(const StreamedMessage&) = delete;
  StreamedMessage& operator=(const StreamedMessage&) = delete;

  // False when no thread could be started.
  bool start() {
    try {
      inflating_ = base::start_named_thread("fig inflate", [this](std::stop_token stop) { run(stop); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  void more(FigReader& reader, std::size_t n) override {
    const std::size_t want = reader.pos > SIZE_MAX - n ? SIZE_MAX : reader.pos + n;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return produced_ >= want || ended_; });
    reader.bytes = std::span<const std::uint8_t>(out_.data(), produced_);
  }

  // Only bytes already inflated are passed, which the inflating thread no
  // longer writes.
  void passed(std::size_t pos) override { out_.let_go_before(pos); }

  // Waits for the end of the chunk: whether it is one stream of its form
  // within the cap, as the pieced reader judges it.
  bool finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_; });
    out_.set_size(produced_);
    return sound_;
  }

 private:
  void run(const std::stop_token& stop) {
    // The pieced reader's checks, into the reserved room a step at a time.
    FigChunkPieces pieces(chunk_, form_, cap_ - 1);
    bool sound = false;
    std::size_t produced = 0;
    while (!stop.stop_requested()) {
      const std::size_t room = std::min(step_, cap_ - produced);
      const auto got = room == 0 ? std::nullopt : pieces.read(std::span(out_.data() + produced, room));
      if (!got) break;
      if (*got == 0) {
        sound = true;
        break;
      }
      produced += *got;
      {
        std::lock_guard lock(mutex_);
        produced_ = produced;
      }
      changed_.notify_all();
    }
    {
      std::lock_guard lock(mutex_);
      produced_ = produced;
      sound_ = sound;
      ended_ = true;
    }
    changed_.notify_all();
  }

  std::span<const std::uint8_t> chunk_;
  FigChunkPieces::Form form_;
  FigMappedChunk& out_;
  std::size_t cap_;
  std::size_t step_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t produced_ = 0;
  bool ended_ = false;
  bool sound_ = false;
  // Last: it stops before what it fills goes.
  std::jthread inflating_;
};

// What a sound chunk gives: a schema without a root, then the decoder's
// own error, before the message.
std::expected<FigValue, FileError> decoded_message(std::optional<std::size_t> root,
                                                   std::expected<FigValue, std::string> message) {
  if (!root) return std::unexpected(fig_error("the schema has no Message definition"));
  if (!message) return std::unexpected(fig_error(message.error()));
  return std::move(*message);
}

// The message of a chunk decoded while it inflates in the form given, as
// read_fig_message gives it; none when the chunk is no sound stream of
// that form within the limit, or no thread could inflate it.
std::optional<std::expected<FigValue, FileError>> read_streamed_message(std::span<const std::uint8_t> chunk,
                                                                        FigChunkPieces::Form form,
                                                                        const FigSchema& schema,
                                                                        std::optional<std::size_t> root,
                                                                        std::uint64_t limit, std::size_t step,
                                                                        std::size_t part_bytes, FigRootWatch* watch,
                                                                        std::optional<FigMappedChunk>* room) {
  const std::size_t cap = static_cast<std::size_t>(std::min<std::uint64_t>(limit, SIZE_MAX - 1)) + 1;
  auto out = FigMappedChunk::reserve(cap);
  if (!out) return std::nullopt;
  std::jthread faulting = out->fault_ahead(2 * chunk.size());
  std::expected<FigValue, std::string> message = std::unexpected(std::string());
  bool sound = false;
  FigWatchGuard kept(watch);
  {
    StreamedMessage source(chunk, form, *out, cap, step);
    if (!source.start()) return std::nullopt;
    if (root) {
      FigReader reader{.schema = &schema, .budget = kFigValueBudget, .source = &source, .watch = watch};
      // Declared after the reader, whose fields hold what was decoded
      // when the decoding fails: the watch lets go of it first.
      FigWatchGuard decoding(watch);
      message = decode_fig_message_in_parts(reader, *root, part_bytes);
      if (message) decoding.keep();
    }
    sound = source.finish();
  }
  faulting = {};
  if (!sound) return std::nullopt;
  kept.keep();
  if (room != nullptr) *room = std::move(out);
  return decoded_message(root, std::move(message));
}

}  // namespace

std::expected<FigValue, FileError> read_fig_message(std::span<const std::uint8_t> chunk, const FigSchema& schema,
                                                    std::optional<std::size_t> root, std::uint64_t limit,
                                                    std::size_t piece, std::size_t part_bytes,
                                                    FigRootWatch* watch, std::optional<FigMappedChunk>* room) {
  // A deflate chunk is decoded in parts side by side while it inflates,
  // raw deflate first and then zlib as the pieced reader tries them, a
  // zstd one once it is decompressed whole; a chunk that is none of these
  // sound, in pieces as it decompresses, which gives its error.
  if (FigChunkPieces::first_form(chunk) == FigChunkPieces::Form::Deflate) {
    for (const FigChunkPieces::Form form : {FigChunkPieces::Form::Deflate, FigChunkPieces::Form::Zlib})
      if (auto message = read_streamed_message(chunk, form, schema, root, limit, piece, part_bytes, watch, room))
        return std::move(*message);
  } else if (auto whole = read_fig_chunk_at_once(chunk, limit)) {
    if (!root) return decoded_message(root, std::unexpected(std::string()));
    FigReader reader{.bytes = whole->bytes(), .schema = &schema, .budget = kFigValueBudget, .watch = watch};
    FigWatchGuard decoding(watch);
    auto message = decode_fig_message_in_parts(reader, *root, part_bytes);
    if (message) decoding.keep();
    return decoded_message(root, std::move(message));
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
    return decoded_message(root, std::move(message));
  }
}

}  // namespace sketvane::format
