/*
 * Turns layers of a document into the bytes of a picture, an SVG, a PDF or a .fig file.
 * export_nodes chooses the layers to draw and the area they cover, then sends SVG and PDF through
 * a depth check to their writers, and the raster formats through a size check to the renderer and
 * the encoder. It does not read the size in the setting: scale_for_size works out a scale from it,
 * which the caller passes in, and which only raster formats use. Failures come back as a
 * CommandError, and the document is never changed.
 */
#include "engine/export/export_nodes.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "doc/tree/export_depth.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/support/command_helpers.hpp"
#include "format/fig/export/fig_archive.hpp"
#include "engine/support/structure_helpers.hpp"
#include "pdf/pdf_export.hpp"
#include "render/encode/image_encode.hpp"
#include "render/render.hpp"
#include "render/text_layout_adapter.hpp"
#include "svg/export/svg_export.hpp"

namespace sketvane::engine {

namespace {

using doc::CommandError;
using doc::ExportFormat;

// Caps what scale_for_size returns. The picture_scale functions and check_picture_size go by the
// renderer's own limit instead.
constexpr double kMaxScale = 64;

// SVG and PDF carry sRGB colours: a Display P3 document is converted on a
// copy, the open document is never touched.
const doc::Document& in_srgb(const doc::Document& document, std::optional<doc::Document>& copy) {
  // An sRGB document is returned as it is, without the cost of a copy. Otherwise the result refers
  // into `copy`, so the caller must keep that optional alive until the writer is done.
  if (document.color_profile == doc::ColorProfile::Srgb) return document;
  copy.emplace(document);
  copy->set_color_profile(doc::ColorProfile::Srgb, true);
  return *copy;
}

const render::TextServices& text_services() {
  // Built on the first call and kept for the rest of the program, so the pointer handed to the
  // renderer stays valid.
  static const render::TextServices text = render::text_layout_services();
  return text;
}

bool is_vector_format(ExportFormat f) { return f == ExportFormat::Svg || f == ExportFormat::Pdf; }

bool any_slice(const doc::Document& document, std::span<const NodeId> ids) {
  return std::ranges::any_of(ids, [&](NodeId id) {
    const doc::Node* n = document.node(id);
    return n && n->is(doc::NodeType::Slice);
  });
}

// The page the first id lies on, walking at most 9999 parents.
const doc::Node* page_of_first(const doc::Document& document, std::span<const NodeId> ids) {
  // Only the first id decides. If it is missing or there are no ids, the result is null and
  // render_list falls back to the layers themselves.
  const doc::Node* n = ids.empty() ? nullptr : document.node(ids.front());
  // The bound on steps ends the walk even if the parent links formed a loop.
  for (std::size_t steps = 0; n && steps < doc::kMaxLayerDepth; ++steps) {
    if (n->is(doc::NodeType::Page)) return n;
    n = n->parent ? document.node(*n->parent) : nullptr;
  }
  // The loop can stop just after stepping to a parent, so that last node is tested here.
  return n && n->is(doc::NodeType::Page) ? n : nullptr;
}

// The layers drawn: the whole page inside the area when a slice is exported
// or the setting draws more than the layers, else the layers themselves.
std::vector<NodeId> render_list(const doc::Document& document, std::span<const NodeId> ids,
                                const doc::ExportSetting& setting) {
  const doc::Node* page = page_of_first(document, ids);
  if (page && (any_slice(document, ids) || !setting.contents_only)) return page->children;
  // Layer order, not the order of the ids, decides what is painted on top where layers overlap.
  return in_layer_order(document, ids);
}

CommandError depth_error(NodeId root, NodeId deep) {
  return CommandError::failed(layer_export_error_message({LayerExportError::TooDeep{root, deep}}));
}

// The PDF writer's front: the pages, an optional area for a single page,
// the print options, the document's name as the title, pixels at density 2
// and fonts embedded (the writer retries with outlines itself).
std::expected<std::vector<std::uint8_t>, CommandError> write_pdf(const doc::Document& document,
                                                                 std::span<const std::vector<NodeId>> pages,
                                                                 std::optional<geom::Bounds> region,
                                                                 const doc::PrintSettings& print) {
  pdf::PdfExportOptions options;
  options.region = region;
  options.title = document.name;
  options.bleed = print.bleed;
  options.crop_marks = print.crop_marks;
  options.bleed_marks = print.bleed_marks;
  options.cmyk = print.cmyk;
  options.raster_scale = 2;
  options.outline_text = false;
  std::optional<doc::Document> copy;
  auto bytes = pdf::export_pdf(in_srgb(document, copy), pages, options);
  if (!bytes) return std::unexpected(CommandError::failed(bytes.error().fmt()));
  return std::move(*bytes);
}

std::expected<std::vector<std::uint8_t>, CommandError> export_svg_bytes(const doc::Document& document,
                                                                        std::span<const NodeId> list,
                                                                        const geom::Bounds& area,
                                                                        const doc::ExportSetting& setting) {
  svg::SvgExportOptions options;
  options.region = area;
  options.id_attribute = setting.svg_id_attribute;
  options.outline_text = setting.svg_outline_text;
  options.simplify_stroke = setting.svg_simplify_stroke;
  std::optional<doc::Document> copy;
  auto text = svg::export_svg(in_srgb(document, copy), list, options);
  if (!text) {
    // A tree that is too deep gets a message naming the root and the layer; other failures of the
    // writer are reported as nothing to export.
    if (const auto* deep = std::get_if<svg::svg_export_error::TooDeep>(&text.error().value))
      return std::unexpected(depth_error(deep->root, deep->layer));
    return std::unexpected(nothing_to_export());
  }
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

std::expected<std::vector<std::uint8_t>, CommandError> export_pdf_bytes(const doc::Document& document,
                                                                        std::span<const NodeId> ids,
                                                                        std::vector<NodeId> list,
                                                                        const geom::Bounds& area,
                                                                        const doc::ExportSetting& setting) {
  // True when the file should hold just the layers, with no set area: a bounding box, a slice or
  // the surroundings of the layers each call for the area.
  const bool contents = setting.contents_only && !setting.include_bounding_box && !any_slice(document, ids);
  // When every id is a frame, component, component set or instance, each gets a page of its own in
  // the order of the ids. Two frames make two pages; a frame and a rectangle fall through to the
  // single page below. A missing id is not frame-like, so it leads there too.
  if (contents && std::ranges::all_of(ids, [&](NodeId id) { return is_frame_like(document, id); })) {
    std::vector<std::vector<NodeId>> pages;
    for (NodeId id : ids) pages.push_back({id});
    return write_pdf(document, pages, std::nullopt, setting.print);
  }
  const std::vector<NodeId> pages[] = {std::move(list)};
  // Without a region the writer is left to settle the page's extent; otherwise the page is cut to
  // the area.
  return write_pdf(document, pages, contents ? std::nullopt : std::optional(area), setting.print);
}

// Stops at the first root that nests too deep, so the error names one root and one layer.
std::expected<void, CommandError> check_depth(const doc::Document& document, std::span<const NodeId> roots) {
  for (NodeId root : roots)
    if (auto deep = too_deep_layer(document, root)) return std::unexpected(depth_error(root, *deep));
  return {};
}

// A side in whole pixels; one past any real picture in a few digits, not
// in the hundreds a far-out layer's side would take.
std::string pixel_count(double side) {
  constexpr double kWritten = 1e12;
  // 2048.4 is written as "2048", while 3e15 gives "3e+15". Infinity and NaN fail this comparison
  // and take the short form as well.
  if (side < kWritten) return fmt::format("{:.0f}", side);
  return fmt::format("{:.3g}", side);
}

bool has_area(const geom::Bounds& b) {
  // The finite checks are needed because an infinite side would pass the comparisons that follow.
  // A NaN would fail those anyway.
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1) &&
         b.x1 > b.x0 && b.y1 > b.y0;
}

}  // namespace

// A NaN fails the first comparison, so it is out of range too. The range must match the one
// written in the message below.
bool picture_scale_in_range(double scale) { return scale > 0 && scale <= render::kMaxPixmapScale; }

std::string picture_scale_out_of_range() {
  return fmt::format("`scale` must be a number in (0, {}]", render::kMaxPixmapScale);
}

std::expected<void, CommandError> check_picture_size(const geom::Bounds& area, double scale) {
  const render::PixmapSize size = render::pixmap_size(area, scale);
  constexpr double kLimit = render::kMaxSide;
  // A side exactly at the limit fits. A NaN side fails both comparisons and goes on to the error.
  if (size.width <= kLimit && size.height <= kLimit) return {};
  // The message names the scale capped at the renderer's limit, or 1 when the given scale is zero,
  // negative or not finite.
  const double shown = std::isfinite(scale) && scale > 0 ? std::min(scale, render::kMaxPixmapScale) : 1.0;
  const double longest = std::max(area.x1 - area.x0, area.y1 - area.y0);
  // Rounded down to two decimals, since rounding up could suggest a scale that fails again. With a
  // limit of 10000, a longest side of 30000 gives 0.333, shown as 0.33, which makes 9900 pixels.
  const double fit = std::floor(kLimit / longest * 100) / 100;
  const std::string head = fmt::format(
      "render failed (empty or too large): at scale {} the picture would be {} \u00d7 {} pixels, more "
      "than the {} pixels a side the renderer makes",
      shown, pixel_count(size.width), pixel_count(size.height), render::kMaxSide);
  // Written as a negation so that a NaN lands here as well, along with scales that were rounded
  // down to 0.
  if (!(fit >= 0.01)) return std::unexpected(CommandError::failed(head + "; it does not fit even at scale 0.01"));
  return std::unexpected(CommandError::failed(fmt::format("{}; the largest scale that fits is {}", head, fit)));
}

// Groups and pages are not frame-like, and neither is a missing layer. export_pdf_bytes relies on
// this to decide between one page per layer and one page for all.
bool is_frame_like(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  if (!n) return false;
  switch (n->type()) {
    case doc::NodeType::Frame:
    case doc::NodeType::Component:
    case doc::NodeType::ComponentSet:
    case doc::NodeType::Instance:
      return true;
    default:
      return false;
  }
}

// Sets every member that the export functions here read, so the result does not hang on the
// defaults of ExportSetting. copy_as_png measures its area with these values too.
doc::ExportSetting default_export_setting(ExportFormat format) {
  doc::ExportSetting s;
  s.size = doc::ExportByScale{1};
  s.format = format;
  s.print = {};
  s.contents_only = true;
  s.include_bounding_box = false;
  s.svg_outline_text = true;
  s.svg_id_attribute = false;
  s.svg_simplify_stroke = true;
  return s;
}

// The smallest box around all the layers, in world coordinates. Missing layers and layers without
// bounds are passed over; the result is empty only when none of them has any. Boxes (0, 0)-(10,
// 10) and (20, 5)-(30, 15) give (0, 0)-(30, 15).
std::optional<geom::Bounds> export_targets(const doc::Document& document, std::span<const NodeId> ids,
                                           const doc::ExportSetting& setting) {
  std::optional<geom::Bounds> area;
  for (NodeId id : ids) {
    const doc::Node* n = document.node(id);
    if (!n) continue;
    // World bounds are the layer's geometry, render bounds what it paints. A slice is measured by
    // its geometry whatever the setting says.
    const bool geometric = setting.include_bounding_box || n->is(doc::NodeType::Slice);
    const auto b = geometric ? doc::world_bounds(document, id) : doc::render_bounds(document, id);
    if (!b) continue;
    area = area ? area->united(*b) : *b;
  }
  return area;
}

std::optional<NodeId> too_deep_layer(const doc::Document& document, NodeId root) {
  auto deep = doc::first_too_deep_layer(document, std::span<const NodeId>(&root, 1));
  if (!deep) return std::nullopt;
  return deep->layer;
}

double scale_for_size(const doc::Document& document, std::span<const NodeId> ids,
                      const doc::ExportSetting& setting) {
  double scale = 1;
  // A plain scale needs no area. For a width or height the area is measured first: 512 wide for
  // layers 200 wide gives 2.56. With no area the scale stays 1.
  if (const auto* by_scale = std::get_if<doc::ExportByScale>(&setting.size)) {
    scale = by_scale->value;
  } else if (const auto area = export_targets(document, ids, setting)) {
    const bool by_width = std::holds_alternative<doc::ExportByWidth>(setting.size);
    const double extent = by_width ? area->x1 - area->x0 : area->y1 - area->y0;
    // The scale alternative is ruled out above, so a size that is not a width must be a height;
    // std::get would throw on anything else.
    const double wanted = by_width ? std::get<doc::ExportByWidth>(setting.size).value
                                   : std::get<doc::ExportByHeight>(setting.size).value;
    scale = extent > 0 ? wanted / extent : 1;
  }
  // Zero, negative and non-finite scales become 1. A width of 512 for a layer 4 wide would need
  // 128 and is cut to 64, so that picture comes out 256 wide.
  if (scale > 0 && std::isfinite(scale)) return std::min(scale, kMaxScale);
  return 1;
}

std::expected<std::vector<std::uint8_t>, CommandError> export_nodes(const doc::Document& document,
                                                                    std::span<const NodeId> ids,
                                                                    const doc::ExportSetting& setting,
                                                                    double scale) {
  if (ids.empty()) return std::unexpected(nothing_to_export());
  const std::vector<NodeId> list = render_list(document, ids, setting);
  if (is_vector_format(setting.format)) {
    // Only the two vector formats have a limit on nesting here. The check covers the list that is
    // drawn, which may be the whole page and not just the ids.
    if (auto deep = check_depth(document, list); !deep) return std::unexpected(std::move(deep.error()));
  }
  // Measured from the ids and not from the list: when the whole page is drawn, the picture is
  // still cut to the layers asked for.
  const auto area = export_targets(document, ids, setting);
  if (!area) return std::unexpected(nothing_to_export());

  switch (setting.format) {
    case ExportFormat::Svg:
      return export_svg_bytes(document, list, *area, setting);
    case ExportFormat::Pdf:
      return export_pdf_bytes(document, ids, list, *area, setting);
    case ExportFormat::Png:
    case ExportFormat::Jpg:
    case ExportFormat::Webp:
      break;
  }
  // The renderer would give a transparent pixel for an empty area; an
  // export of it is a failure, not a picture of nothing.
  if (!has_area(*area))
    return std::unexpected(
        CommandError::failed("render failed (empty or too large): the layers to export have no area to draw"));
  // Has to follow the test for an area, because the suggested scale is a division by the longest
  // side.
  if (auto fits = check_picture_size(*area, scale); !fits) return std::unexpected(std::move(fits.error()));
  std::optional<render::PixelBuffer> pixels = render::render_pixmap(document, list, *area, scale, 0, &text_services());
  if (!pixels)
    return std::unexpected(CommandError::failed("render failed (empty or too large): the picture could not be made"));
  // Raster pictures are not converted to sRGB as the vector formats are; the encoder is given the
  // document's profile instead.
  auto bytes = render::encode_image(*pixels, setting.format, document.color_profile);
  if (!bytes) return std::unexpected(CommandError::failed(std::move(bytes.error())));
  return std::move(*bytes);
}

std::expected<FramesPdf, CommandError> export_frames_pdf(const doc::Document& document, NodeId page,
                                                         const doc::PrintSettings& print) {
  std::vector<NodeId> frames = doc::frames_in_order(document, page);
  // Hidden frames are removed before the test for an empty list, so a page whose frames are all
  // hidden gives the error and not a PDF without pages.
  std::erase_if(frames, [&](NodeId id) {
    const doc::Node* n = document.node(id);
    return !n || !n->visible;
  });
  if (frames.empty())
    return std::unexpected(
        CommandError::not_available("file.exportFramesPdf", "the page has no visible frames"));
  std::vector<std::vector<NodeId>> pages;
  for (NodeId id : frames) pages.push_back({id});
  auto bytes = write_pdf(document, pages, std::nullopt, print);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // Each remaining frame became one page, so the number of frames is also the page count.
  return FramesPdf{std::move(*bytes), frames.size()};
}

std::expected<FigExport, CommandError> export_fig_file(const doc::Document& document,
                                                       const std::optional<std::vector<std::uint8_t>>& thumbnail) {
  std::optional<std::span<const std::uint8_t>> thumb;
  // Only a view of the caller's bytes, which must live until the export returns. Without a
  // thumbnail the optional stays empty.
  if (thumbnail) thumb = *thumbnail;
  auto archive = format::export_fig(document, thumb);
  if (!archive) return std::unexpected(CommandError::failed(archive.error().text()));
  return FigExport{std::move(archive->bytes), std::move(archive->notes)};
}

// Returns pixels, not an encoded file. They are drawn at scale 2, so a layer of 200 by 100 gives
// 400 by 200 pixels. The result is empty when the layers have no bounds or the renderer makes no
// picture. Only the given layers are drawn, never the rest of the page.
std::optional<render::PixelBuffer> copy_as_png(const doc::Document& document, std::span<const NodeId> ids) {
  const doc::ExportSetting setting = default_export_setting();
  const auto area = export_targets(document, ids, setting);
  if (!area) return std::nullopt;
  const std::vector<NodeId> ordered = in_layer_order(document, ids);
  return render::render_pixmap(document, ordered, *area, 2, 0, &text_services());
}

}  // namespace sketvane::engine
