#pragma once

// The .fig archive: a zip file whose "canvas.fig" holds the binary schema
// and the one encoded message, each raw-deflated, beside an optional
// "thumbnail.png", "meta.json" and the images paints refer to. The same
// document always gives the same bytes.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "format/fig/export/fig_export_state.hpp"
#include "format/file_error.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

inline constexpr std::string_view kFigTooLarge = "the document is too large for a .fig file";

// What a .fig file may hold; parameters so that tests reach them cheaply.
struct FigLimits {
  std::size_t max_layers = kFigMaxLayers;
  std::uint64_t max_blob_bytes = kFigMaxBlobBytes;
  // canvas.fig: header, both length words and both chunks.
  std::uint64_t max_canvas_bytes = 268'435'456;
  // canvas.fig and the images together.
  std::uint64_t max_archive_bytes = 2'147'483'648;
  // One compressed chunk.
  std::uint64_t max_chunk_bytes = 4'294'967'295;
  // How many 1 MiB pieces of the message's blobs are handed to the pool
  // together while it is still being written, a few such batches at a time:
  // the bytes held before they are compressed, and the cores they are spread
  // over (the records before them go a piece at a time). The output does
  // not depend on it.
  std::size_t stream_pieces = 4;
};

struct FigArchive {
  std::vector<std::uint8_t> bytes;
  // Each loss once, in order of first occurrence.
  std::vector<std::string> notes;
};

// The document as a .fig archive, with the caller's PNG thumbnail when
// given. Fails with FileError::Other and no bytes.
[[nodiscard]] std::expected<FigArchive, FileError> export_fig(
    const doc::Document& document, std::optional<std::span<const std::uint8_t>> thumbnail,
    const FigLimits& limits = {});

// "fig-kiwi", version 101, then each part raw-deflated at level 6 behind
// its little-endian 32-bit length. The message is compressed as two runs
// that read as one stream, cut where its blobs begin (`blobs_at`, the
// offset just past their count), as the export writes it.
[[nodiscard]] std::expected<FigBytes, FileError> write_canvas_fig(std::span<const std::uint8_t> schema,
                                                                 std::span<const std::uint8_t> message,
                                                                 std::size_t blobs_at, const FigLimits& limits = {});

// Raw deflate (no header, no checksum), level 6, 32 KiB window; large
// inputs are compressed in pieces side by side, with the same bytes on any
// machine.
[[nodiscard]] std::expected<FigBytes, FileError> fig_deflate(std::span<const std::uint8_t> bytes);

// meta.json: the first page's background, the thumbnail's size (when it
// has at least 24 bytes) and the file name, compact with keys in byte order.
std::string fig_meta_json(const doc::Document& document, std::optional<std::span<const std::uint8_t>> thumbnail);

}  // namespace sketvane::format
