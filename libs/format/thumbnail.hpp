#pragma once

// The picture of a design file for the list of recent files: the stored
// "thumbnail.png" and the design's background colour for own document files
// and ".fig" archives, the image itself for raster image files, nothing for
// anything else. Never fails: what cannot be read is absent from the result.
// Holds no state; safe to call from any thread, one file at a time.
//
// Archives are opened from the file itself (only the directory and the
// entries asked for are read), not from bytes in memory as ArchiveReader
// does, so a large design costs a few small reads.
//
// Bounds: "thumbnail.png" 8 MiB, "document.json" 64 MiB, "meta.json" 1 MiB,
// a raster file 32 MiB, an archive 2 GiB; decoded images as thumbnail_decode.hpp says; the
// requested side is taken in 1..8192.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/paint/color.hpp"
#include "format/thumbnail_decode.hpp"

namespace sketvane::format {

inline constexpr std::uint64_t kThumbnailEntryLimit = 8'388'608;
inline constexpr std::uint64_t kThumbnailDocumentLimit = 67'108'864;
inline constexpr std::uint64_t kThumbnailMetaLimit = 1'048'576;
inline constexpr std::uint64_t kRasterFileLimit = 33'554'432;
// The largest archive looked into: the largest design file that opens.
inline constexpr std::uint64_t kThumbnailArchiveLimit = 2'147'483'648;

struct FileThumbnail {
  // Already scaled to fit the requested side.
  std::optional<ThumbnailImage> image;
  std::optional<doc::Color> background;
};

FileThumbnail read_thumbnail(const std::string& path, std::uint32_t side);

// The picture alone: a raster image file's, or the stored "thumbnail.png" of
// an own document file or ".fig" archive.
std::optional<ThumbnailImage> read_thumbnail_image(const std::string& path, std::uint32_t side);

// Decodes any supported raster format and fits it into a square of `side`
// (0 taken as 1, above 8192 as 8192).
std::optional<ThumbnailImage> decode_thumbnail(std::span<const std::uint8_t> bytes, std::uint32_t side);

// The "background" of the first page of a document text; only "pages" and
// the nodes' "background" are looked at.
std::optional<doc::Color> page_background_from_document(std::string_view text);

// client_meta.background_color of a ".fig" archive's "meta.json".
std::optional<doc::Color> background_from_meta(std::string_view text);

// {"r", "g", "b"[, "a"]}: each a number, clamped to 0..1; "a" defaults to 1.
std::optional<doc::Color> color_from_json(const base::json::Value& value);

}  // namespace sketvane::format
