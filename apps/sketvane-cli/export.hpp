#pragma once

// `export` and `render`, and the operations they share with the output
// writer: drawing a page, exporting layers, a page as PDF and the whole
// document as ".fig". Paths print only once their file was written.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli_args.hpp"
#include "cli_main.hpp"
#include "doc/tree/document.hpp"
#include "doc/values/component_records.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::cli::files {

using Bytes = std::vector<std::uint8_t>;

// The longest side in pixels of a rendered page.
inline constexpr double kMaxRenderSide = 16384;

// The format a lower-case extension names: png; jpg or jpeg; svg; pdf; webp.
std::optional<doc::ExportFormat> format_from_extension(std::string_view extension);

// The base of a file name in folder mode: characters other than letters,
// numbers, space, "-", "." and "_" become "_", then white space and dots are
// trimmed from both ends; the first 100 characters; "layer" when empty.
std::string file_name_base(std::string_view layer_name);

// The page's content drawn with its top-left corner at pixel (0, 0); the
// scale is lowered so that the longer side has at most 16384 pixels.
[[nodiscard]] std::expected<render::PixelBuffer, Failed> render_page(const doc::Document& document,
                                                                     doc::NodeId page, double scale);

// One file of the layers, exported with the console's setting.
[[nodiscard]] std::expected<Bytes, Failed> export_layers(const doc::Document& document,
                                                         std::span<const doc::NodeId> ids,
                                                         doc::ExportFormat format,
                                                         const CliPrintOptions& print, double scale);

// The page as PDF: one page per visible top-level frame, else its layers on
// one page.
[[nodiscard]] std::expected<Bytes, Failed> export_page_pdf(const doc::Document& document, doc::NodeId page,
                                                           const CliPrintOptions& print);

// The whole document as ".fig"; each note on what it left out goes to `err`
// as "note: {}".
[[nodiscard]] std::expected<Bytes, Failed> export_fig(const doc::Document& document, std::FILE* err);

CliOutcome export_file(const ExportArgs& args, std::FILE* out, std::FILE* err);
CliOutcome render_file(const RenderArgs& args, std::FILE* out);

}  // namespace sketvane::cli::files
