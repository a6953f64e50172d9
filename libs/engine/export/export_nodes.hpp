#pragma once

// Turning layers into the bytes of an exported file: which layers are drawn,
// over which area, at which scale and in which colour profile. Every layer
// export goes through `export_nodes` (the export commands, exporting layers
// to a folder, the console program); none of these functions changes the
// document it is given.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/errors.hpp"
#include "doc/values/component_records.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/library_texts.hpp"
#include "geom/bounds.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::engine {

// Every error `export_nodes` makes names this command, whoever called it.
inline constexpr std::string_view kExportCommand = "file.export";

// The renderer makes no picture with a side above its limit: a refusal
// that says which size the scale asked for and the largest scale (in
// hundredths) that fits, for a raster picture of `area` at `scale`.
[[nodiscard]] std::expected<void, doc::CommandError> check_picture_size(const geom::Bounds& area, double scale);

// A picture's scale is above 0 and at most the renderer's largest scale;
// the refusal names that range: "`scale` must be a number in (0, 64]".
bool picture_scale_in_range(double scale);
std::string picture_scale_out_of_range();

// Frames, components, component sets and instances: the layers that
// become PDF pages of their own and the files of a folder export.
bool is_frame_like(const doc::Document& document, NodeId id);

// The setting an export starts from: scale 1, png, no suffix, print options
// off, contents only, visual bounds, SVG text outlined, no id attributes,
// simplified strokes.
doc::ExportSetting default_export_setting(doc::ExportFormat format = doc::ExportFormat::Png);

// The area the ids cover in page coordinates: geometric bounds with
// `include_bounding_box` (and always for slices), else the visual extent.
// None when no id names a layer with bounds.
std::optional<geom::Bounds> export_targets(const doc::Document& document, std::span<const NodeId> ids,
                                           const doc::ExportSetting& setting);

// The first visible layer more than 256 levels below `root` (hidden layers
// and what lies under them are not entered); none when the subtree is
// shallow enough.
std::optional<NodeId> too_deep_layer(const doc::Document& document, NodeId root);

// The scale a size asks for on the area of the ids: a scale as it is, a width
// or height divided by the area's; 1 without an area or with an extent that
// is not positive. A positive finite result is capped at 64, anything else
// becomes 1.
double scale_for_size(const doc::Document& document, std::span<const NodeId> ids,
                      const doc::ExportSetting& setting);

// The bytes of one exported file in the setting's format; `scale` is used by
// the raster formats only.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, doc::CommandError> export_nodes(
    const doc::Document& document, std::span<const NodeId> ids, const doc::ExportSetting& setting,
    double scale);

// One PDF page per visible top-level frame of the page in reading order.
struct FramesPdf {
  std::vector<std::uint8_t> bytes;
  std::size_t pages = 0;
};
[[nodiscard]] std::expected<FramesPdf, doc::CommandError> export_frames_pdf(const doc::Document& document,
                                                                            NodeId page,
                                                                            const doc::PrintSettings& print);

// The whole document as a ".fig" archive with notes on what it left out,
// carrying the PNG thumbnail when one is given (callers give the one a saved
// document file carries).
struct FigExport {
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> warnings;
};
[[nodiscard]] std::expected<FigExport, doc::CommandError> export_fig_file(
    const doc::Document& document, const std::optional<std::vector<std::uint8_t>>& thumbnail);

// The layers drawn together at scale 2 over their joint export area, for the
// clipboard; none when they have no area or the picture cannot be made.
std::optional<render::PixelBuffer> copy_as_png(const doc::Document& document, std::span<const NodeId> ids);

}  // namespace sketvane::engine
