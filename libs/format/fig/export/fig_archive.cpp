#include "format/fig/export/fig_archive.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <tbb/parallel_for.h>
#include <tbb/task_group.h>
#include <zlib.h>

#include "base/json/writer.hpp"
#include "doc/tree/node.hpp"
#include "format/archive.hpp"
#include "format/fig/export/builtin_schema.hpp"
#include "format/fig/export/fig_encoder.hpp"
#include "format/fig/export/fig_schema.hpp"
#include "format/fig/export/fig_walk.hpp"

namespace sketvane::format {

namespace {

constexpr std::uint32_t kCanvasVersion = 101;

void put_u32(FigBytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t be_u32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

// The first page's background; white when the first page id is no page.
doc::Color first_background(const doc::Document& document) {
  if (document.pages.empty()) return {1, 1, 1, 1};
  const doc::Node* page = document.node(document.pages.front());
  const auto* data = page ? page->as<doc::kinds::Page>() : nullptr;
  return data ? data->background : doc::Color{1, 1, 1, 1};
}

void channel(base::json::TextWriter& w, std::string_view key, float v) {
  w.key(key);
  if (std::isfinite(v)) w.f64(static_cast<double>(v));
  else w.null();
}

FileError too_large() { return FileError::other(std::string(kFigTooLarge)); }

}  // namespace

namespace {

// The message is compressed in pieces of this size, each primed with the
// window of input before it.
constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr std::size_t kWindow = std::size_t{32} << 10;

// One piece of a raw deflate stream at level 6, primed with the input that
// precedes it so that matches reach back across the cut as they would in
// one pass. A piece that is not the last ends on a byte boundary with an
// empty stored block and without the final bit, so the pieces concatenate
// into one valid stream.
std::expected<FigBytes, FileError> deflate_piece(std::span<const std::uint8_t> bytes,
                                                 std::span<const std::uint8_t> dictionary, bool last) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::unexpected(FileError::other("deflate: cannot start the compressor"));
  if (!dictionary.empty() &&
      deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK) {
    deflateEnd(&z);
    return std::unexpected(FileError::other("deflate: cannot start the compressor"));
  }
  // The bound covers a finished stream; a sync flush adds at most an empty
  // stored block and the bits that complete the last byte. The room is not
  // cleared, and what is kept is copied out at its size: a message has
  // hundreds of pieces that each shrink to a fraction of the bound.
  const std::size_t room = deflateBound(&z, static_cast<uLong>(bytes.size())) + 16;
  const auto out = std::make_unique_for_overwrite<std::uint8_t[]>(room);
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.get();
  z.avail_out = static_cast<uInt>(room);
  const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool done = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
  const std::size_t written = z.total_out;
  deflateEnd(&z);
  if (!done) return std::unexpected(FileError::other("deflate: the compressor failed"));
  return FigBytes(out.get(), out.get() + written);
}

// Pieces [first, end) of a stream whose bytes from offset `base` on are
// `held` (the window before `first` included), compressed side by side and
// appended to `out` in order. The piece that reaches the end of `held` ends
// the stream when `finished`.
std::expected<void, FileError> deflate_pieces(std::span<const std::uint8_t> held, std::size_t base,
                                              std::size_t first, std::size_t end, bool finished,
                                              std::vector<FigBytes>& out) {
  const std::size_t stream_end = base + held.size();
  std::vector<std::expected<FigBytes, FileError>> pieces(end - first);
  tbb::parallel_for(first, end, [&](std::size_t i) {
    const std::size_t begin = i * kPiece;
    const std::size_t stop = std::min(stream_end, begin + kPiece);
    const std::size_t primed = std::min(begin, kWindow);
    pieces[i - first] = deflate_piece(held.subspan(begin - base, stop - begin),
                                      held.subspan(begin - primed - base, primed), finished && stop == stream_end);
  });
  for (auto& piece : pieces) {
    if (!piece) return std::unexpected(std::move(piece.error()));
    out.push_back(std::move(*piece));
  }
  return {};
}

// The whole of `bytes` as compressed pieces, the last ending the stream
// when `last`. Up to two pieces' worth is compressed as one.
std::expected<std::vector<FigBytes>, FileError> deflate_all(std::span<const std::uint8_t> bytes, bool last = true) {
  std::vector<FigBytes> out;
  if (bytes.size() <= 2 * kPiece) {
    auto one = deflate_piece(bytes, {}, last);
    if (!one) return std::unexpected(std::move(one.error()));
    out.push_back(std::move(*one));
    return out;
  }
  if (auto ok = deflate_pieces(bytes, 0, 0, (bytes.size() + kPiece - 1) / kPiece, last, out); !ok)
    return std::unexpected(std::move(ok.error()));
  return out;
}

std::uint64_t total_size(const std::vector<FigBytes>& chunks) {
  std::uint64_t n = 0;
  for (const FigBytes& c : chunks) n += c.size();
  return n;
}

std::size_t varuint_size(std::uint32_t v) {
  std::size_t n = 1;
  while (v >= 0x80) v >>= 7, ++n;
  return n;
}

// Takes a run's compressed pieces in order.
using PieceSink = std::function<std::expected<void, FileError>(std::span<const std::uint8_t>)>;

// One run of the message compressed as it grows: its bytes from `base` on
// (counted from the run's start), the pieces before `next` compressed or
// being compressed. Pieces are cut at fixed offsets of the run and each is
// primed with the window of the run before it, so the bytes do not depend
// on when or where they were compressed.
class DeflateRun {
 public:
  DeflateRun() = default;
  DeflateRun(const DeflateRun&) = delete;
  DeflateRun& operator=(const DeflateRun&) = delete;
  ~DeflateRun() { pool_.wait(); }

  FigBytes& bytes() { return buf_; }
  std::size_t size() const { return base_ + buf_.size(); }
  // Each compressed piece goes to `sink` in order as soon as it is taken
  // from the pool, rather than being kept to the end.
  void send_to(PieceSink sink) { sink_ = std::move(sink); }
  std::size_t next() const { return next_; }
  void start_at(std::size_t piece) { next_ = piece; }

  // Hands batches of complete pieces to the pool while more bytes follow
  // them (so that none of them ends the stream) and the run is past two
  // pieces (up to which it is compressed as one). The buffer itself goes to
  // the pool, and the run goes on in another from the window the next
  // piece is primed with: copying the batch out for the pool, and the rest
  // down to the front, held the batch twice and moved every byte once more,
  // and buffers made afresh for each batch left the heap in pieces. Up to
  // kBatchesInPool batches are in the pool at once, and their pieces are
  // taken in order as they are done: waiting for each batch before handing
  // the next one over, the walk stood still for over a quarter of a large
  // export while a blob of megabytes went through a few cores. `before` runs
  // ahead of each batch.
  template <class Before>
  std::expected<void, FileError> compress_ready(std::size_t batch, Before before) {
    while (size() > std::max((next_ + batch) * kPiece, 2 * kPiece)) {
      before();
      if (auto ok = collect(in_pool_.size() < kBatchesInPool ? 0 : in_pool_.size() - kBatchesInPool + 1); !ok)
        return ok;
      const std::size_t to = (next_ + batch) * kPiece;
      const std::size_t keep_from = to - kWindow;
      auto job = std::make_unique<Batch>();
      if (!spare_.empty()) {
        job->input = std::move(spare_.back());
        spare_.pop_back();
      }
      job->input.assign(buf_.begin() + static_cast<std::ptrdiff_t>(keep_from - base_), buf_.end());
      buf_.swap(job->input);
      pool_.run([this, job = job.get(), held_from = base_, to, first = next_, end = next_ + batch] {
        try {
          const std::span<const std::uint8_t> held(job->input.data(), to - held_from);
          job->result = deflate_pieces(held, held_from, first, end, false, job->out);
        } catch (...) {
          // Thrown again where the pieces are taken, as the pool would.
          job->thrown = std::current_exception();
        }
        const std::lock_guard lock(mutex_);
        job->done = true;
        done_cv_.notify_all();
      });
      in_pool_.push_back(std::move(job));
      next_ += batch;
      base_ = keep_from;
    }
    // Batches done meanwhile give their pieces up without waiting.
    return collect(0);
  }

  // The rest compressed, the last piece ending the stream when `last`; the
  // run's compressed pieces in order (none when they went to a sink).
  std::expected<std::vector<FigBytes>, FileError> finish(bool last) {
    if (auto ok = collect(in_pool_.size()); !ok) return std::unexpected(std::move(ok.error()));
    std::vector<FigBytes> rest;
    if (next_ == 0) {
      auto all = deflate_all(buf_, last);
      if (!all) return std::unexpected(std::move(all.error()));
      rest = std::move(*all);
    } else if (auto ok = deflate_pieces(buf_, base_, next_, (size() + kPiece - 1) / kPiece, last, rest);
               !ok) {
      return std::unexpected(std::move(ok.error()));
    }
    FigBytes().swap(buf_);
    spare_.clear();
    if (auto ok = keep(rest); !ok) return std::unexpected(std::move(ok.error()));
    return std::move(done_);
  }

 private:
  static constexpr std::size_t kBatchesInPool = 4;

  // A batch in the pool: its input (the window before its first piece
  // included), its pieces and whether they were made.
  struct Batch {
    FigBytes input;
    std::vector<FigBytes> out;
    std::expected<void, FileError> result;
    std::exception_ptr thrown;
    bool done = false;
  };

  // Keeps the pieces of the batches in the pool in order: of the first
  // `at_least` waiting for them, then of those after that are done.
  std::expected<void, FileError> collect(std::size_t at_least) {
    while (!in_pool_.empty()) {
      Batch& job = *in_pool_.front();
      {
        std::unique_lock lock(mutex_);
        if (at_least == 0 && !job.done) break;
        done_cv_.wait(lock, [&] { return job.done; });
      }
      if (at_least > 0) --at_least;
      std::unique_ptr<Batch> taken = std::move(in_pool_.front());
      in_pool_.pop_front();
      if (taken->thrown) std::rethrow_exception(taken->thrown);
      if (!taken->result) return std::unexpected(std::move(taken->result.error()));
      if (auto kept = keep(taken->out); !kept) return kept;
      // Its room is where a later batch goes on.
      taken->input.clear();
      spare_.push_back(std::move(taken->input));
    }
    return {};
  }

  // Compressed pieces in order: to the sink, or kept.
  std::expected<void, FileError> keep(std::vector<FigBytes>& pieces) {
    for (FigBytes& piece : pieces) {
      if (!sink_) {
        done_.push_back(std::move(piece));
        continue;
      }
      if (auto ok = sink_(piece); !ok) return ok;
      FigBytes().swap(piece);
    }
    return {};
  }

  FigBytes buf_;
  std::size_t base_ = 0;
  std::size_t next_ = 0;
  std::vector<FigBytes> done_;
  PieceSink sink_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  std::deque<std::unique_ptr<Batch>> in_pool_;
  std::vector<FigBytes> spare_;
  tbb::task_group pool_;
};

// The message's compressed bytes in order up to its blobs (all of them when
// the blobs' pieces were kept), the size of the whole, and whether they
// were cut for a record count of another length than the one the message
// ended with (then they are no use, and the message has to be written
// again whole).
struct PackedMessage {
  std::vector<FigBytes> chunks;
  std::uint64_t size = 0;
  bool miscounted = false;
};

// The NODE_CHANGES message written a record at a time and compressed while
// it grows, so that neither the records as values, nor the whole encoded
// message, nor the blobs are ever held at once. The message is compressed
// as two runs that read as one stream: up to the blobs' count, and the
// blobs from their first to the end, each blob written as it is made while
// the records still grow. Gives the same bytes as compressing the message
// whole as those two runs (write_canvas_fig). The first run's offsets
// depend on the length of the record count near the start, which is only
// known at the end; the writer assumes the count the numbering expects,
// keeps the first piece back until the count is patched in, and reports
// when the count came out of another length.
class MessageWriter {
 public:
  // `batch`: pieces of the blobs compressed together once they are
  // complete; none while the message is written when `stream` is false.
  MessageWriter(const FigSchema& schema, const SchemaDef& message, std::size_t batch, bool stream)
      : schema_(schema), message_(message), batch_(std::max<std::size_t>(batch, 1)), stream_(stream) {
    records_run_.start_at(1);
  }

  // The fields before the records, with room for `expected` records' count.
  void begin(std::size_t expected) {
    if (begun_) return;
    begun_ = true;
    field("type", FigValue::enumeration("NODE_CHANGES"));
    field("sessionID", FigValue::unsigned_integer(0));
    records_ = number("nodeChanges");
    if (!records_) return;
    count_at_ = records_run_.bytes().size();
    assumed_ = static_cast<std::uint32_t>(std::min<std::size_t>(expected, 0xFFFFFFFFu));
    write_varuint(records_run_.bytes(), assumed_);
  }

  // The blobs' compressed pieces go to `sink` as they are made, after
  // everything before them in the message, which finish gives.
  void send_blobs_to(PieceSink sink) {
    blobs_run_.send_to([this, sink = std::move(sink)](std::span<const std::uint8_t> piece) {
      sent_ += piece.size();
      return sink(piece);
    });
  }

  void record(FigValue value) {
    if (error_) return;
    if (count_ == 0xFFFFFFFFu) {
      error_ = "encode: nodeChanges is too long";
      return;
    }
    ++count_;
    if (auto ok = encode_scalar(schema_, *records_->type, value, records_run_.bytes(), 0); !ok) {
      error_ = std::move(ok.error());
      return;
    }
    if (!stream_) return;
    // The records grow by a few bytes a layer, slowly beside the blobs:
    // compressed a piece at a time, the whole of them is never held.
    auto ok = records_run_.compress_ready(1, [&] {
      FigBytes& bytes = records_run_.bytes();
      if (records_run_.next() == 1) first_.assign(bytes.begin(), bytes.begin() + kPiece);
    });
    if (!ok) failure_ = std::move(ok.error());
  }

  // One blob, written as it is made; its index is the number of blobs
  // before it. The bytes go from where they were made into the run.
  void blob(std::span<const std::uint8_t> bytes) {
    if (error_) return;
    if (!blob_field_) {
      for (const SchemaField& f : message_.fields)
        if (f.name == "blobs" && f.type && f.array) blob_field_ = &f;
      if (!blob_field_) {
        error_ = "encode: " + message_.name + " has no list blobs";
        return;
      }
    }
    if (blob_count_ == 0xFFFFFFFFu) {
      error_ = "encode: blobs is too long";
      return;
    }
    ++blob_count_;
    if (auto ok = encode_blob(bytes); !ok) error_ = std::move(ok.error());
  }

  std::expected<PackedMessage, FileError> finish() {
    if (error_) return std::unexpected(FileError::other(".fig export: " + *error_));
    if (failure_) return std::unexpected(std::move(*failure_));
    PackedMessage packed;
    // Patch the count in where the message still starts.
    FigBytes& run = records_run_.bytes();
    FigBytes& head = records_run_.next() > 1 ? first_ : run;
    FigBytes count;
    write_varuint(count, count_);
    const std::size_t old_size = varuint_size(assumed_);
    if (old_size != count.size()) {
      if (records_run_.next() > 1) {
        packed.miscounted = true;
        return packed;
      }
      run.erase(run.begin() + static_cast<std::ptrdiff_t>(count_at_),
                run.begin() + static_cast<std::ptrdiff_t>(count_at_ + old_size));
      run.insert(run.begin() + static_cast<std::ptrdiff_t>(count_at_), count.begin(), count.end());
    } else {
      std::copy(count.begin(), count.end(), head.begin() + static_cast<std::ptrdiff_t>(count_at_));
    }
    // The first run ends with the blobs' field number and their count; the
    // second with the message's end.
    if (!number("blobs")) return std::unexpected(FileError::other(".fig export: " + *error_));
    write_varuint(run, blob_count_);
    blobs_run_.bytes().push_back(0);
    const std::uint64_t size = std::uint64_t{records_run_.size()} + blobs_run_.size();
    // zlib counts its input in 32 bits: a larger message cannot fit anyway.
    if (size > std::numeric_limits<uInt>::max()) return std::unexpected(too_large());
    std::optional<FigBytes> first;
    if (records_run_.next() > 1) {
      auto made = deflate_piece(first_, {}, false);
      if (!made) return std::unexpected(std::move(made.error()));
      first = std::move(*made);
      FigBytes().swap(first_);
    }
    if (records_run_.next() == 1) records_run_.start_at(0);
    auto records = records_run_.finish(false);
    if (!records) return std::unexpected(std::move(records.error()));
    auto blobs = blobs_run_.finish(true);
    if (!blobs) return std::unexpected(std::move(blobs.error()));
    packed.chunks.reserve(1 + records->size() + blobs->size());
    if (first) packed.chunks.push_back(std::move(*first));
    for (auto* run : {&*records, &*blobs})
      for (FigBytes& c : *run) packed.chunks.push_back(std::move(c));
    packed.size = total_size(packed.chunks) + sent_;
    return packed;
  }

 private:
  // The field's number, written; none with an error when the message has
  // no such list.
  const SchemaField* number(std::string_view name) {
    if (error_) return nullptr;
    for (const SchemaField& f : message_.fields)
      if (f.name == name) {
        if (!f.type || !f.array) break;
        write_varuint(records_run_.bytes(), f.number);
        return &f;
      }
    error_ = "encode: " + message_.name + " has no list " + std::string(name);
    return nullptr;
  }

  // A blob record as the schema's encoder writes it. A record made of its
  // bytes alone (a struct of them, or a message of no other field) is
  // written straight from them, a piece at a time with the pieces handed
  // to the pool between: a large outline's blob is megabytes, made into a
  // value first it was copied once more, and written whole it grew the
  // run's buffers, which are used again, to the largest blob.
  std::expected<void, std::string> encode_blob(std::span<const std::uint8_t> bytes) {
    FigBytes& out = blobs_run_.bytes();
    const FieldType& type = *blob_field_->type;
    const SchemaDef* def = type.primitive == FieldType::Primitive::Def && type.def < schema_.size()
                               ? &schema_[type.def]
                               : nullptr;
    const bool plain = def && def->fields.size() == 1 && def->fields[0].name == "bytes" && def->fields[0].type &&
                       def->fields[0].array && def->fields[0].type->primitive == FieldType::Primitive::Byte &&
                       (def->kind == DefKind::Struct || def->kind == DefKind::Message);
    if (!plain) {
      if (auto ok = encode_scalar(schema_, type, fig_blob_record(FigBytes(bytes.begin(), bytes.end())), out, 0); !ok)
        return ok;
      compress_blobs();
      return {};
    }
    if (bytes.size() > 0xFFFFFFFFu) return std::unexpected("encode: bytes is too long");
    if (def->kind == DefKind::Message) write_varuint(out, def->fields[0].number);
    write_varuint(out, static_cast<std::uint32_t>(bytes.size()));
    while (!bytes.empty()) {
      const std::span<const std::uint8_t> part = bytes.first(std::min(bytes.size(), kPiece));
      blobs_run_.bytes().insert(blobs_run_.bytes().end(), part.begin(), part.end());
      bytes = bytes.subspan(part.size());
      compress_blobs();
    }
    if (def->kind == DefKind::Message) blobs_run_.bytes().push_back(0);
    compress_blobs();
    return {};
  }

  // The blobs' complete batches handed to the pool, while the message is
  // compressed as it grows.
  void compress_blobs() {
    if (!stream_ || failure_) return;
    if (auto ok = blobs_run_.compress_ready(batch_, [] {}); !ok) failure_ = std::move(ok.error());
  }

  void field(std::string_view name, const FigValue& value) {
    if (error_) return;
    for (const SchemaField& f : message_.fields)
      if (f.name == name) {
        write_varuint(records_run_.bytes(), f.number);
        if (auto ok = encode_field(schema_, f, value, records_run_.bytes(), 0); !ok) error_ = std::move(ok.error());
        return;
      }
    error_ = "encode: " + message_.name + " has no field " + std::string(name);
  }

  const FigSchema& schema_;
  const SchemaDef& message_;
  const std::size_t batch_;
  const bool stream_;
  bool begun_ = false;
  const SchemaField* records_ = nullptr;
  const SchemaField* blob_field_ = nullptr;
  std::size_t count_at_ = 0;
  std::uint32_t assumed_ = 0;
  std::uint32_t count_ = 0;
  std::uint32_t blob_count_ = 0;
  // The first run's pieces from 1 on are compressed as it grows; the first
  // piece is kept back here for the count.
  DeflateRun records_run_;
  FigBytes first_;
  DeflateRun blobs_run_;
  std::uint64_t sent_ = 0;
  std::optional<std::string> error_;
  std::optional<FileError> failure_;
};

// The records the numbering expects: the DOCUMENT, every numbered layer
// and the internal canvas with its styles, collections and variables.
// Layers nested too deeply, or listed twice, make the real count differ.
std::size_t expected_records(const FigExportState& state) {
  const bool canvas = !state.style_ids.empty() || !state.collection_ids.empty();
  return 1 + state.layer_ids.size() +
         (canvas ? 1 + state.style_ids.size() + state.collection_ids.size() + state.variable_ids.size() : 0);
}

// canvas.fig up to the message chunk's length: the header and the schema
// chunk.
std::expected<FigBytes, FileError> canvas_start(std::span<const std::uint8_t> schema,
                                                const FigLimits& limits) {
  FigBytes out{'f', 'i', 'g', '-', 'k', 'i', 'w', 'i'};
  put_u32(out, kCanvasVersion);
  if (schema.size() > std::numeric_limits<uInt>::max()) return std::unexpected(too_large());
  auto packed = fig_deflate(schema);
  if (!packed) return std::unexpected(std::move(packed.error()));
  if (packed->size() > limits.max_chunk_bytes) return std::unexpected(too_large());
  put_u32(out, static_cast<std::uint32_t>(packed->size()));
  out.insert(out.end(), packed->begin(), packed->end());
  if (out.size() > limits.max_canvas_bytes) return std::unexpected(too_large());
  return out;
}

// Whether a message chunk of `message_packed` bytes fits behind a start of
// `start` bytes and its length.
bool message_fits(std::size_t start, std::uint64_t message_packed, const FigLimits& limits) {
  return message_packed <= limits.max_chunk_bytes && start + 4 + message_packed <= limits.max_canvas_bytes;
}

}  // namespace

std::expected<FigBytes, FileError> fig_deflate(std::span<const std::uint8_t> bytes) {
  // A large document's message runs to hundreds of megabytes, and one
  // compressor pass over it took most of the export. It is cut into pieces
  // of a fixed size that are compressed side by side; the cut does not
  // depend on the number of cores, so the same input always gives the same
  // bytes.
  auto pieces = deflate_all(bytes);
  if (!pieces) return std::unexpected(std::move(pieces.error()));
  if (pieces->size() == 1) return std::move(pieces->front());
  FigBytes out;
  out.reserve(total_size(*pieces));
  for (const auto& piece : *pieces) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

std::expected<FigBytes, FileError> write_canvas_fig(std::span<const std::uint8_t> schema,
                                                    std::span<const std::uint8_t> message, std::size_t blobs_at,
                                                    const FigLimits& limits) {
  if (message.size() > std::numeric_limits<uInt>::max()) return std::unexpected(too_large());
  blobs_at = std::min(blobs_at, message.size());
  auto records = deflate_all(message.first(blobs_at), false);
  if (!records) return std::unexpected(std::move(records.error()));
  auto blobs = deflate_all(message.subspan(blobs_at), true);
  if (!blobs) return std::unexpected(std::move(blobs.error()));
  auto out = canvas_start(schema, limits);
  if (!out) return out;
  const std::uint64_t packed = total_size(*records) + total_size(*blobs);
  if (!message_fits(out->size(), packed, limits)) return std::unexpected(too_large());
  put_u32(*out, static_cast<std::uint32_t>(packed));
  for (const auto* run : {&*records, &*blobs})
    for (const FigBytes& piece : *run) out->insert(out->end(), piece.begin(), piece.end());
  return out;
}
std::string fig_meta_json(const doc::Document& document, std::optional<std::span<const std::uint8_t>> thumbnail) {
  const doc::Color bg = first_background(document);
  base::json::TextWriter w;
  w.buffer().reserve(128);
  w.begin_object();
  w.key("client_meta");
  w.begin_object();
  w.key("background_color");
  w.begin_object();
  channel(w, "a", bg.a);
  channel(w, "b", bg.b);
  channel(w, "g", bg.g);
  channel(w, "r", bg.r);
  w.end_object();
  if (thumbnail && thumbnail->size() >= 24) {
    w.key("thumbnail_size");
    w.begin_object();
    w.key("height");
    w.u64(be_u32(*thumbnail, 20));
    w.key("width");
    w.u64(be_u32(*thumbnail, 16));
    w.end_object();
  }
  w.end_object();
  w.key("file_name");
  w.string(document.name);
  w.end_object();
  // Nothing non-finite reaches the writer, so it cannot fail.
  return std::move(w).finish().value_or(std::string{});
}

namespace {

// The archive's room while canvas.fig is written into it piece by piece,
// and the limit of the canvas kept as it grows. Past its first megabyte the
// archive gets room at once for the largest canvas the limits allow: growing
// step by step, it moved to a buffer twice its size each time, held twice
// while it moved, and room it has not reached takes no memory.
class CanvasRoom {
 public:
  CanvasRoom(ArchiveWriter& zip, const FigLimits& limits) : zip_(zip), limits_(limits) {}

  std::expected<void, FileError> write(std::span<const std::uint8_t> piece) {
    written_ += piece.size();
    // The length word that goes in ahead of the message is counted.
    if (written_ + 4 > limits_.max_canvas_bytes) return std::unexpected(too_large());
    const std::size_t needed = zip_.size() + piece.size() + kHeadRoom;
    if (needed > reserved_) {
      // An entry stops short of 4 GiB whatever the limits say.
      const std::uint64_t most = std::min<std::uint64_t>(limits_.max_canvas_bytes, 0xFFFFFFFFu) + kHeadRoom;
      reserved_ = needed <= kFirstRoom ? kFirstRoom : std::max<std::size_t>(needed, most);
      zip_.reserve(reserved_);
    }
    return zip_.write_entry(piece);
  }

 private:
  static constexpr std::size_t kFirstRoom = std::size_t{1} << 20;
  // canvas.fig's local header, in front of the canvas.
  static constexpr std::size_t kHeadRoom = 4096;
  ArchiveWriter& zip_;
  const FigLimits& limits_;
  std::uint64_t written_ = 0;
  std::size_t reserved_ = 0;
};

// One export; none when the message has to be written again without
// compressing it as it grows (see MessageWriter).
std::expected<std::optional<FigArchive>, FileError> export_once(
    const doc::Document& document, std::optional<std::span<const std::uint8_t>> thumbnail, const FigLimits& limits,
    bool stream) {
  FigExportState state(document);
  state.max_layers = limits.max_layers;
  state.max_blob_bytes = limits.max_blob_bytes;
  auto schema = parse_schema_text(kBuiltinFigSchema);
  if (!schema) return std::unexpected(FileError::other(".fig export: " + schema.error()));
  const std::int64_t root = find_definition(*schema, "Message");
  if (root < 0) return std::unexpected(FileError::other(".fig export: the schema has no Message"));
  auto start = canvas_start(encode_schema(*schema), limits);
  if (!start) return std::unexpected(std::move(start.error()));

  // canvas.fig is written as the message is made: the blobs, nearly all of
  // it, go into the archive piece by piece as they are compressed, and the
  // message's length and the records before the blobs, known only at the
  // end, are put in ahead of them then. Held to the end instead, the
  // compressed message sat beside the archive it was copied into.
  ArchiveWriter zip;
  CanvasRoom room(zip, limits);
  if (auto ok = zip.begin_entry("canvas.fig", Compression::Stored); !ok) return std::unexpected(ok.error());
  if (auto ok = room.write(*start); !ok) return std::unexpected(ok.error());
  MessageWriter writer(*schema, (*schema)[static_cast<std::size_t>(root)], limits.stream_pieces, stream);
  writer.send_blobs_to([&](std::span<const std::uint8_t> piece) { return room.write(piece); });
  // Each record is encoded as it is made and dropped: the records of a
  // large document as values weigh several times the document.
  state.record_sink = [&](FigValue record) {
    writer.begin(expected_records(state));
    writer.record(std::move(record));
  };
  // Blobs come after the records in the message, but each goes to the
  // writer as it is made rather than waiting for the last record.
  state.blob_sink = [&](std::span<const std::uint8_t> bytes) { writer.blob(bytes); };
  // With both sinks set the message comes back without records or blobs:
  // they are in the writer already.
  (void)fig_export_nodes(state);
  state.record_sink = nullptr;
  state.blob_sink = nullptr;
  writer.begin(expected_records(state));
  auto message = writer.finish();
  if (!message) return std::unexpected(std::move(message.error()));
  if (message->miscounted) return std::nullopt;
  if (!message_fits(start->size(), message->size, limits)) return std::unexpected(too_large());
  FigBytes ahead;
  ahead.reserve(4 + static_cast<std::size_t>(total_size(message->chunks)));
  put_u32(ahead, static_cast<std::uint32_t>(message->size));
  for (FigBytes& chunk : message->chunks) {
    ahead.insert(ahead.end(), chunk.begin(), chunk.end());
    FigBytes().swap(chunk);
  }
  if (auto ok = zip.insert_entry(start->size(), ahead); !ok) return std::unexpected(ok.error());
  FigBytes().swap(ahead);
  if (auto ok = zip.end_entry(); !ok) return std::unexpected(ok.error());
  const std::uint64_t canvas_size = start->size() + 4 + message->size;

  // The images are counted before any of them is zipped, so that a document
  // too large fails without building the rest of the archive.
  std::uint64_t total = canvas_size;
  for (const auto& [hash, bytes] : state.images) {
    total += bytes->size();
    if (total > limits.max_archive_bytes) return std::unexpected(too_large());
  }

  const std::string meta = fig_meta_json(document, thumbnail);
  // Local and central headers of a few entries, and meta.json, which is
  // smaller deflated but is written into the deflater's step of room: short
  // of that, the whole archive moved to a buffer twice its size at its last
  // entries.
  zip.reserve(zip.size() + static_cast<std::size_t>(total - canvas_size) +
              (thumbnail ? thumbnail->size() : 0) + meta.size() + kArchiveDeflateStep + 4096 +
              256 * state.images.size());
  if (thumbnail)
    if (auto ok = zip.add_entry("thumbnail.png", *thumbnail, Compression::Stored); !ok)
      return std::unexpected(ok.error());
  if (auto ok = zip.add_entry("meta.json", meta, Compression::Deflate); !ok) return std::unexpected(ok.error());
  for (const auto& [hash, bytes] : state.images)
    if (auto ok = zip.add_entry("images/" + hash, *bytes, Compression::Stored); !ok)
      return std::unexpected(ok.error());
  auto bytes = zip.finish();
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return FigArchive{std::move(*bytes), std::move(state.notes)};
}

}  // namespace

std::expected<FigArchive, FileError> export_fig(const doc::Document& document,
                                                std::optional<std::span<const std::uint8_t>> thumbnail,
                                                const FigLimits& limits) {
  auto streamed = export_once(document, thumbnail, limits, true);
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  if (*streamed) return std::move(**streamed);
  auto whole = export_once(document, thumbnail, limits, false);
  if (!whole) return std::unexpected(std::move(whole.error()));
  if (!*whole) return std::unexpected(FileError::other(".fig export: the record count changed"));
  return std::move(**whole);
}

}  // namespace sketvane::format
