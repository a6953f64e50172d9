#include "format/fig/export/fig_archive.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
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
  // stored block and the bits that complete the last byte.
  FigBytes out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 16);
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool done = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
  const std::size_t written = z.total_out;
  deflateEnd(&z);
  if (!done) return std::unexpected(FileError::other("deflate: the compressor failed"));
  out.resize(written);
  return out;
}

}  // namespace

std::expected<FigBytes, FileError> fig_deflate(std::span<const std::uint8_t> bytes) {
  // A large document's message runs to hundreds of megabytes, and one
  // compressor pass over it took most of the export. It is cut into pieces
  // of a fixed size that are compressed side by side; the cut does not
  // depend on the number of cores, so the same input always gives the same
  // bytes.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  constexpr std::size_t kWindow = std::size_t{32} << 10;
  if (bytes.size() <= 2 * kPiece) return deflate_piece(bytes, {}, true);
  const std::size_t count = (bytes.size() + kPiece - 1) / kPiece;
  std::vector<std::expected<FigBytes, FileError>> pieces(count);
  tbb::parallel_for(std::size_t{0}, count, [&](std::size_t i) {
    const std::size_t begin = i * kPiece;
    const std::size_t end = std::min(bytes.size(), begin + kPiece);
    const std::size_t primed = std::min(begin, kWindow);
    pieces[i] = deflate_piece(bytes.subspan(begin, end - begin), bytes.subspan(begin - primed, primed),
                              i + 1 == count);
  });
  std::size_t total = 0;
  for (const auto& piece : pieces) {
    if (!piece) return std::unexpected(piece.error());
    total += piece->size();
  }
  FigBytes out;
  out.reserve(total);
  for (const auto& piece : pieces) out.insert(out.end(), piece->begin(), piece->end());
  return out;
}

std::expected<FigBytes, FileError> write_canvas_fig(std::span<const std::uint8_t> schema,
                                                    std::span<const std::uint8_t> message,
                                                    const FigLimits& limits) {
  FigBytes out{'f', 'i', 'g', '-', 'k', 'i', 'w', 'i'};
  put_u32(out, kCanvasVersion);
  for (std::span<const std::uint8_t> chunk : {schema, message}) {
    // zlib counts its input in 32 bits: larger parts cannot fit anyway.
    if (chunk.size() > std::numeric_limits<uInt>::max()) return std::unexpected(too_large());
    auto packed = fig_deflate(chunk);
    if (!packed) return std::unexpected(std::move(packed.error()));
    if (packed->size() > limits.max_chunk_bytes) return std::unexpected(too_large());
    put_u32(out, static_cast<std::uint32_t>(packed->size()));
    out.insert(out.end(), packed->begin(), packed->end());
    if (out.size() > limits.max_canvas_bytes) return std::unexpected(too_large());
  }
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

std::expected<FigArchive, FileError> export_fig(const doc::Document& document,
                                                std::optional<std::span<const std::uint8_t>> thumbnail,
                                                const FigLimits& limits) {
  FigExportState state(document);
  state.max_layers = limits.max_layers;
  state.max_blob_bytes = limits.max_blob_bytes;
  auto schema = parse_schema_text(kBuiltinFigSchema);
  if (!schema) return std::unexpected(FileError::other(".fig export: " + schema.error()));
  const std::int64_t root = find_definition(*schema, "Message");
  if (root < 0) return std::unexpected(FileError::other(".fig export: the schema has no Message"));
  FigBytes encoded;
  {
    // The record tree, blobs included, is as large as its encoding; it is
    // dropped as soon as it is encoded rather than kept through the
    // compression and the zip.
    const FigValue message = fig_export_nodes(state);
    if (auto ok = encode_definition(*schema, static_cast<std::size_t>(root), message, encoded, 0); !ok)
      return std::unexpected(FileError::other(".fig export: " + ok.error()));
  }
  const FigBytes schema_bytes = encode_schema(*schema);
  auto canvas = write_canvas_fig(schema_bytes, encoded, limits);
  if (!canvas) return std::unexpected(std::move(canvas.error()));
  FigBytes().swap(encoded);

  // The images are counted before anything is zipped, so that a document
  // too large fails without building half an archive.
  std::uint64_t total = canvas->size();
  for (const auto& [hash, bytes] : state.images) {
    total += bytes->size();
    if (total > limits.max_archive_bytes) return std::unexpected(too_large());
  }

  ArchiveWriter zip;
  if (auto ok = zip.add_entry("canvas.fig", *canvas, Compression::Stored); !ok) return std::unexpected(ok.error());
  FigBytes().swap(*canvas);
  if (thumbnail)
    if (auto ok = zip.add_entry("thumbnail.png", *thumbnail, Compression::Stored); !ok)
      return std::unexpected(ok.error());
  if (auto ok = zip.add_entry("meta.json", fig_meta_json(document, thumbnail), Compression::Deflate); !ok)
    return std::unexpected(ok.error());
  for (const auto& [hash, bytes] : state.images)
    if (auto ok = zip.add_entry("images/" + hash, *bytes, Compression::Stored); !ok)
      return std::unexpected(ok.error());
  auto bytes = zip.finish();
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return FigArchive{std::move(*bytes), std::move(state.notes)};
}

}  // namespace sketvane::format
