#pragma once

// Making ".fig" files in the tests: canvas.fig containers around chunks
// compressed each way, messages encoded with the shared encoder, and zip
// archives around them.

#include <zlib.h>
#include <zstd.h>

#include <fmt/format.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/archive.hpp"
#include "format/fig/export/builtin_schema.hpp"
#include "format/fig/export/fig_archive.hpp"
#include "format/fig/export/fig_encoder.hpp"
#include "format/fig/export/fig_schema.hpp"
#include "format/fig/fig_codec.hpp"
#include "format/fig/fig_container.hpp"
#include "format/fig/fig_import.hpp"
#include "format/fig/fig_message_stream.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline Bytes raw_deflate(std::span<const std::uint8_t> in) {
  auto out = fig_deflate(in);
  return Bytes(out->begin(), out->end());
}

inline Bytes zlib_compress(std::span<const std::uint8_t> in) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  Bytes out(size);
  compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), 6);
  out.resize(size);
  return out;
}

inline Bytes zstd_compress(std::span<const std::uint8_t> in) {
  Bytes out(ZSTD_compressBound(in.size()));
  out.resize(ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3));
  return out;
}

// "fig-kiwi", version 101, then each chunk behind its length.
inline Bytes canvas_fig(const std::vector<Bytes>& chunks) {
  static constexpr std::uint8_t kHeader[] = {'f', 'i', 'g', '-', 'k', 'i', 'w', 'i', 101, 0, 0, 0};
  Bytes out(std::begin(kHeader), std::end(kHeader));
  for (const Bytes& c : chunks) {
    const auto n = static_cast<std::uint32_t>(c.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

inline const FigSchema& builtin_schema() {
  static const FigSchema schema = *parse_schema_text(kBuiltinFigSchema);
  return schema;
}

// A message of the schema (the built-in one by default), encoded; empty
// when the encoder refuses it.
inline Bytes encode_message(const FigValue& message, const FigSchema& schema = builtin_schema()) {
  FigBytes out;
  if (!encode_definition(schema, static_cast<std::size_t>(find_definition(schema, "Message")), message, out, 0))
    return {};
  return Bytes(out.begin(), out.end());
}

inline Bytes schema_bytes(const FigSchema& schema = builtin_schema()) {
  FigBytes out = encode_schema(schema);
  return Bytes(out.begin(), out.end());
}

// A bare canvas.fig of the message, both chunks raw-deflated.
inline Bytes canvas_of(const FigValue& message, const FigSchema& schema = builtin_schema()) {
  return canvas_fig({raw_deflate(schema_bytes(schema)), raw_deflate(encode_message(message, schema))});
}

inline Bytes zip_of(const std::vector<std::pair<std::string, Bytes>>& entries) {
  ArchiveWriter w;
  for (const auto& [name, bytes] : entries) (void)w.add_entry(name, bytes, Compression::Deflate);
  return *w.finish();
}

// A zip archive of one stored entry written byte by byte, for what our
// writer never writes: general-purpose flags (1: encrypted), another
// compression method, or a declared size other than the data's.
inline Bytes one_entry_zip(std::string_view name, const Bytes& data, std::uint16_t method, std::uint16_t flags,
                           std::optional<std::uint32_t> declared = std::nullopt) {
  Bytes out;
  const auto put16 = [&](std::uint16_t v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto crc = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  const auto size = static_cast<std::uint32_t>(data.size());
  const std::uint32_t declared_size = declared.value_or(size);
  put32(0x04034b50), put16(20), put16(flags), put16(method), put16(0), put16(0x21);
  put32(crc), put32(size), put32(declared_size), put16(static_cast<std::uint16_t>(name.size())), put16(0);
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), data.begin(), data.end());
  const auto directory = static_cast<std::uint32_t>(out.size());
  put32(0x02014b50), put16(20), put16(20), put16(flags), put16(method), put16(0), put16(0x21);
  put32(crc), put32(size), put32(declared_size), put16(static_cast<std::uint16_t>(name.size()));
  put16(0), put16(0), put16(0), put16(0), put32(0), put32(0);
  out.insert(out.end(), name.begin(), name.end());
  const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory;
  put32(0x06054b50), put16(0), put16(0), put16(1), put16(1), put32(directory_size), put32(directory), put16(0);
  return out;
}

// A NodeChange of the built-in schema.
inline FigValue guid(std::uint64_t session, std::uint64_t local) {
  return FigValue::object()
      .add("sessionID", FigValue::unsigned_integer(session))
      .add("localID", FigValue::unsigned_integer(local));
}

inline FigValue node_change(FigValue id, std::string_view type, std::string name) {
  return FigValue::object()
      .add("guid", std::move(id))
      .add("type", FigValue::enumeration(type))
      .add("name", FigValue::text(std::move(name)));
}

inline FigValue& child_of(FigValue& node, FigValue parent, std::string position) {
  return node.add("parentIndex",
                  FigValue::object().add("guid", std::move(parent)).add("position", FigValue::text(std::move(position))));
}

inline FigValue message_of(FigArray nodes) {
  return FigValue::object().add("nodeChanges", FigValue::array(std::move(nodes)));
}

// A PNG header for one pixel, all that the image store reads of an image.
inline Bytes one_pixel_png_header() {
  return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
          0,    0,   0,   1,   0,    0,    0,    1,    8, 6, 0, 0, 0,  0,   0,   0,   0};
}

// A document of one page holding `count` rectangles, each filled with an
// image of its own hash (20 bytes of 0xA0 + i), and the archive entry names
// of those images, in the rectangles' order.
struct ImageRectangles {
  FigValue message;
  std::vector<std::string> entries;
};
inline ImageRectangles image_rectangles(std::uint8_t count) {
  FigValue doc = node_change(guid(0, 0), "DOCUMENT", "Document");
  FigValue page = node_change(guid(0, 1), "CANVAS", "Page");
  child_of(page, guid(0, 0), "a");
  FigArray layers{doc, page};
  std::vector<std::string> entries;
  for (std::uint8_t i = 0; i < count; ++i) {
    const Bytes hash(20, static_cast<std::uint8_t>(0xA0 + i));
    FigValue rect = node_change(guid(1, 10 + i), "RECTANGLE", "Picture " + std::to_string(i));
    child_of(rect, guid(0, 1), std::string(1, static_cast<char>('a' + i)));
    rect.add("fillPaints", FigValue::array({FigValue::object()
                                                .add("type", FigValue::enumeration("IMAGE"))
                                                .add("image", FigValue::object().add("hash", FigValue::bytes(hash)))}));
    layers.push_back(std::move(rect));
    std::string name = "images/";
    for (std::uint8_t b : hash) name += fmt::format("{:02x}", b);
    entries.push_back(std::move(name));
  }
  return {message_of(std::move(layers)), std::move(entries)};
}

// The message of a .fig archive, decoded, beside the schema whose names
// its values view.
struct Decoded {
  FigSchema schema;
  FigValue message;
};

inline std::unique_ptr<Decoded> decoded_message(const std::vector<std::uint8_t>& archive_bytes) {
  auto archive = ArchiveReader::open(archive_bytes);
  if (!archive) return nullptr;
  auto canvas = archive->read_entry("canvas.fig", kFigCanvasLimit);
  if (!canvas) return nullptr;
  auto chunks = split_fig_chunks(*canvas);
  if (!chunks || chunks->size() < 2) return nullptr;
  auto schema_bytes = read_fig_chunk((*chunks)[0].in(*canvas));
  if (!schema_bytes) return nullptr;
  auto schema = decode_fig_schema(schema_bytes->bytes());
  if (!schema) return nullptr;
  auto out = std::make_unique<Decoded>(Decoded{.schema = std::move(*schema), .message = FigValue()});
  auto message =
      read_fig_message((*chunks)[1].in(*canvas), out->schema, find_fig_definition(out->schema, "Message"));
  if (!message) return nullptr;
  out->message = std::move(*message);
  return out;
}

}  // namespace sketvane::format::testing
