#pragma once

// Opening a ".fig" file: a zip archive holding "canvas.fig" (with an
// optional "meta.json" and "images/<hash>" entries), or a bare canvas.fig.
// The container is split and decompressed, its schema and message decoded,
// the message mapped to a REST-form tree and that built into a document by
// the REST importer. Every step bounds what it takes from the file; every
// failure is a NotValid FileError and leaves no document behind.

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/archive.hpp"
#include "format/file_error.hpp"
#include "format/fig/fig_codec.hpp"
#include "format/fig/fig_value.hpp"
#include "format/fig/map/fig_blobs.hpp"
#include "format/rest/rest_import.hpp"

namespace sketvane::format {

inline constexpr std::uint64_t kFigCanvasLimit = 268'435'456;
inline constexpr std::uint64_t kFigImageLimit = 268'435'456;
inline constexpr std::uint64_t kFigMetaLimit = 1'048'576;
// All the images one import reads from the archive, together, as for the
// own file: each entry alone is held to kFigImageLimit, but a small archive
// can hold many large entries that compress to almost nothing, and every
// image read is kept in the document. Past it an image shows the grey
// placeholder.
inline constexpr std::uint64_t kFigImagesBudget = 2'147'483'648;

using ImportedDocument = RestImport;

// The mapper holds the path commands of the whole file to
// kFigPathCommandBudget (their text follows from them), so one layer's
// geometry may take all of it: a layer may list many paths.
inline constexpr RestGeometryLimits kFigGeometryLimits{.path_text = std::numeric_limits<std::size_t>::max(),
                                                       .elements = kFigPathCommandBudget};

// Whether the bytes are ".fig" content: "fig-" at the start, or a zip
// archive whose directory lists "canvas.fig". Nothing is decompressed.
bool is_fig_data(std::span<const std::uint8_t> bytes);

// The document and its warnings: the .fig mapping's first, then the REST
// importer's as rewrite_rest_warning leaves them.
[[nodiscard]] std::expected<ImportedDocument, FileError> import_fig(std::span<const std::uint8_t> bytes,
                                                                    std::string_view fallback_name,
                                                                    std::uint64_t images_budget = kFigImagesBudget);

// What import_fig reads before it maps: the archive (none for a bare
// canvas.fig), the name its meta.json gives, and the decoded message
// beside the schema whose names its values view (a move keeps them where
// they are).
struct FigDecodedFile {
  std::optional<ArchiveReader> archive;
  std::optional<std::string> meta_name;
  FigSchema schema;
  FigValue message;
};

// The front of import_fig: the container split, its schema and message
// decompressed and decoded, with import_fig's errors. The archive reads
// from `bytes`, which must outlive it.
[[nodiscard]] std::expected<FigDecodedFile, FileError> decode_fig_file(std::span<const std::uint8_t> bytes);

// The message mapped and the document built, the message freed beside
// the build: what import_fig gives, which maps the node changes while the
// rest of the message still decodes. `archive`
// holds the images (none for a bare canvas.fig) and `name` is the
// document's.
[[nodiscard]] std::expected<ImportedDocument, FileError> import_fig_message(FigValue message, std::string_view name,
                                                                          const ArchiveReader* archive,
                                                                          std::uint64_t images_budget);

// The warning of an import whose images passed the budget.
std::string fig_images_budget_warning(std::uint64_t budget);

// What is left of an import's images budget, and whether an image was
// left out for the budget alone.
struct FigImagesLeft {
  std::uint64_t left = kFigImagesBudget;
  bool passed = false;
};

// The bytes of "images/<hash>" for a hash of 1 to 128 hexadecimal digits,
// read within the image limit and what is left of `images`, which the read
// takes; none without an archive, for any other hash, or when the entry
// cannot be read within those limits.
std::optional<std::vector<std::uint8_t>> fig_image_loader(const ArchiveReader* archive, std::string_view hash,
                                                          FigImagesLeft& images);

// A REST importer warning as a .fig import shows it, or none when it does
// not apply to a .fig file.
std::optional<std::string> rewrite_rest_warning(std::string_view text);

}  // namespace sketvane::format
