#include "format/fig/export/fig_archive.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tbb/parallel_for.h>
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

// The whole of `bytes` as compressed pieces.
std::expected<std::vector<FigBytes>, FileError> deflate_all(std::span<const std::uint8_t> bytes) {
  std::vector<FigBytes> out;
  if (bytes.size() <= 2 * kPiece) {
    auto one = deflate_piece(bytes, {}, true);
    if (!one) return std::unexpected(std::move(one.error()));
    out.push_back(std::move(*one));
    return out;
  }
  if (auto ok = deflate_pieces(bytes, 0, 0, (bytes.size() + kPiece - 1) / kPiece, true, out); !ok)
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

// The message's compressed bytes in order, and whether they were cut for a
// record count of another length than the one the message ended with (then
// they are no use, and the message has to be written again whole).
struct PackedMessage {
  std::vector<FigBytes> chunks;
  std::uint64_t size = 0;
  bool miscounted = false;
};

// The NODE_CHANGES message written a record at a time and compressed while
// it grows, so that neither the records as values nor the whole encoded
// message are ever held at once. Gives the same bytes as encoding the
// message value whole and compressing it with fig_deflate: the pieces are
// cut at the same offsets of the message. Their offsets depend on the
// length of the record count near the start, which is only known at the
// end; the writer assumes the count the numbering expects, keeps the first
// piece back until the count is patched in, and reports when the count
// came out of another length.
class MessageWriter {
 public:
  // `batch`: pieces compressed together once they are complete; none while
  // the message is written when `stream` is false.
  MessageWriter(const FigSchema& schema, const SchemaDef& message, std::size_t batch, bool stream)
      : schema_(schema), message_(message), batch_(std::max<std::size_t>(batch, 1)), stream_(stream) {}

  // The fields before the records, with room for `expected` records' count.
  void begin(std::size_t expected) {
    if (begun_) return;
    begun_ = true;
    field("type", FigValue::enumeration("NODE_CHANGES"));
    field("sessionID", FigValue::unsigned_integer(0));
    records_ = number("nodeChanges");
    if (!records_) return;
    count_at_ = buf_.size();
    assumed_ = static_cast<std::uint32_t>(std::min<std::size_t>(expected, 0xFFFFFFFFu));
    write_varuint(buf_, assumed_);
  }

  void record(FigValue value) {
    if (error_) return;
    if (count_ == 0xFFFFFFFFu) {
      error_ = "encode: nodeChanges is too long";
      return;
    }
    ++count_;
    if (auto ok = encode_scalar(schema_, *records_->type, value, buf_, 0); !ok) {
      error_ = std::move(ok.error());
      return;
    }
    if (auto ok = compress_ready(); !ok) failure_ = std::move(ok.error());
  }

  // The blobs after the records, each dropped once it is written.
  void blobs(std::vector<FigBytes> blobs) {
    if (error_) return;
    const SchemaField* field = number("blobs");
    if (!field) return;
    if (blobs.size() > 0xFFFFFFFFu) {
      error_ = "encode: blobs is too long";
      return;
    }
    write_varuint(buf_, static_cast<std::uint32_t>(blobs.size()));
    for (FigBytes& bytes : blobs) {
      if (auto ok = encode_scalar(schema_, *field->type, fig_blob_record(std::move(bytes)), buf_, 0); !ok) {
        error_ = std::move(ok.error());
        return;
      }
      if (auto ok = compress_ready(); !ok) {
        failure_ = std::move(ok.error());
        return;
      }
    }
    buf_.push_back(0);
  }

  std::expected<PackedMessage, FileError> finish() {
    if (error_) return std::unexpected(FileError::other(".fig export: " + *error_));
    if (failure_) return std::unexpected(std::move(*failure_));
    PackedMessage packed;
    // Patch the count in where the message still starts.
    FigBytes& head = next_ > 1 ? first_ : buf_;
    FigBytes count;
    write_varuint(count, count_);
    const std::size_t old_size = varuint_size(assumed_);
    if (old_size != count.size()) {
      if (next_ > 1) {
        packed.miscounted = true;
        return packed;
      }
      buf_.erase(buf_.begin() + static_cast<std::ptrdiff_t>(count_at_),
                 buf_.begin() + static_cast<std::ptrdiff_t>(count_at_ + old_size));
      buf_.insert(buf_.begin() + static_cast<std::ptrdiff_t>(count_at_), count.begin(), count.end());
    } else {
      std::copy(count.begin(), count.end(), head.begin() + static_cast<std::ptrdiff_t>(count_at_));
    }
    const std::uint64_t size = base_ + buf_.size();
    // zlib counts its input in 32 bits: a larger message cannot fit anyway.
    if (size > std::numeric_limits<uInt>::max()) return std::unexpected(too_large());
    if (next_ == 1) {
      auto all = deflate_all(buf_);
      if (!all) return std::unexpected(std::move(all.error()));
      packed.chunks = std::move(*all);
    } else {
      auto first = deflate_piece(first_, {}, false);
      if (!first) return std::unexpected(std::move(first.error()));
      packed.chunks.reserve(done_.size() + 1 + (size - next_ * kPiece + kPiece - 1) / kPiece);
      packed.chunks.push_back(std::move(*first));
      for (FigBytes& c : done_) packed.chunks.push_back(std::move(c));
      if (auto ok = deflate_pieces(buf_, base_, next_, (size + kPiece - 1) / kPiece, true, packed.chunks); !ok)
        return std::unexpected(std::move(ok.error()));
    }
    FigBytes().swap(buf_);
    FigBytes().swap(first_);
    done_.clear();
    packed.size = total_size(packed.chunks);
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
        write_varuint(buf_, f.number);
        return &f;
      }
    error_ = "encode: " + message_.name + " has no list " + std::string(name);
    return nullptr;
  }

  void field(std::string_view name, const FigValue& value) {
    if (error_) return;
    for (const SchemaField& f : message_.fields)
      if (f.name == name) {
        write_varuint(buf_, f.number);
        if (auto ok = encode_field(schema_, f, value, buf_, 0); !ok) error_ = std::move(ok.error());
        return;
      }
    error_ = "encode: " + message_.name + " has no field " + std::string(name);
  }

  // Compresses the next batch of pieces once they are complete and more
  // bytes follow them (so that none of them ends the stream), then drops
  // their bytes but for the window the next piece is primed with.
  std::expected<void, FileError> compress_ready() {
    if (!stream_) return {};
    while (base_ + buf_.size() > (next_ + batch_) * kPiece) {
      if (next_ == 1) first_.assign(buf_.begin(), buf_.begin() + kPiece);
      if (auto ok = deflate_pieces(buf_, base_, next_, next_ + batch_, false, done_); !ok) return ok;
      next_ += batch_;
      const std::size_t keep_from = next_ * kPiece - kWindow;
      buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(keep_from - base_));
      base_ = keep_from;
    }
    return {};
  }

  const FigSchema& schema_;
  const SchemaDef& message_;
  const std::size_t batch_;
  const bool stream_;
  bool begun_ = false;
  const SchemaField* records_ = nullptr;
  std::size_t count_at_ = 0;
  std::uint32_t assumed_ = 0;
  std::uint32_t count_ = 0;
  // The message's bytes from offset base_ on.
  FigBytes buf_;
  std::size_t base_ = 0;
  // The first piece, kept back for the count; the pieces from 1 to next_
  // (not included) are compressed in done_.
  FigBytes first_;
  std::size_t next_ = 1;
  std::vector<FigBytes> done_;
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

// canvas.fig up to the message chunk's bytes: the header, the schema chunk
// and the message chunk's length.
std::expected<FigBytes, FileError> canvas_head(std::span<const std::uint8_t> schema, std::uint64_t message_packed,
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
  if (message_packed > limits.max_chunk_bytes) return std::unexpected(too_large());
  put_u32(out, static_cast<std::uint32_t>(message_packed));
  if (out.size() + message_packed > limits.max_canvas_bytes) return std::unexpected(too_large());
  return out;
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
                                                    std::span<const std::uint8_t> message,
                                                    const FigLimits& limits) {
  if (message.size() > std::numeric_limits<uInt>::max()) return std::unexpected(too_large());
  auto packed = fig_deflate(message);
  if (!packed) return std::unexpected(std::move(packed.error()));
  auto out = canvas_head(schema, packed->size(), limits);
  if (!out) return out;
  out->insert(out->end(), packed->begin(), packed->end());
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
  MessageWriter writer(*schema, (*schema)[static_cast<std::size_t>(root)], limits.stream_pieces, stream);
  // Each record is encoded as it is made and dropped: the records of a
  // large document as values weigh several times the document.
  state.record_sink = [&](FigValue record) {
    writer.begin(expected_records(state));
    writer.record(std::move(record));
  };
  fig_export_records(state);
  state.record_sink = nullptr;
  writer.begin(expected_records(state));
  writer.blobs(fig_take_blobs(state));
  auto message = writer.finish();
  if (!message) return std::unexpected(std::move(message.error()));
  if (message->miscounted) return std::nullopt;
  auto head = canvas_head(encode_schema(*schema), message->size, limits);
  if (!head) return std::unexpected(std::move(head.error()));
  const std::uint64_t canvas_size = head->size() + message->size;

  // The images are counted before anything is zipped, so that a document
  // too large fails without building half an archive.
  std::uint64_t total = canvas_size;
  for (const auto& [hash, bytes] : state.images) {
    total += bytes->size();
    if (total > limits.max_archive_bytes) return std::unexpected(too_large());
  }

  const std::string meta = fig_meta_json(document, thumbnail);
  ArchiveWriter zip;
  // Local and central headers of a few entries, and meta.json, which is
  // smaller deflated.
  zip.reserve(static_cast<std::size_t>(total) + (thumbnail ? thumbnail->size() : 0) + meta.size() + 4096 +
              256 * state.images.size());
  if (auto ok = zip.begin_entry("canvas.fig", Compression::Stored); !ok) return std::unexpected(ok.error());
  if (auto ok = zip.write_entry(*head); !ok) return std::unexpected(ok.error());
  for (FigBytes& chunk : message->chunks) {
    if (auto ok = zip.write_entry(chunk); !ok) return std::unexpected(ok.error());
    FigBytes().swap(chunk);
  }
  if (auto ok = zip.end_entry(); !ok) return std::unexpected(ok.error());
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
