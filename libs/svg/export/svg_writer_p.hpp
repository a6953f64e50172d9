#pragma once
// What the parts of the SVG export share: the state of one export and the
// writing conventions (numbers, colours, matrices, path data, escaping,
// generated ids, data URLs), and the routines that write layers, paints,
// shadows, strokes, text and raster images.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/paint/blend.hpp"
#include "doc/paint/color.hpp"
#include "doc/paint/effect.hpp"
#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "geom/transform.hpp"
#include "render/geometry.hpp"
#include "render/pixel_buffer.hpp"
#include "render/text_services.hpp"
#include "svg/export/svg_export.hpp"

namespace sketvane::svg::export_detail {

struct SvgWriter {
  const doc::Document& document;
  std::vector<doc::NodeId> roots;
  SvgExportOptions options;
  // The mask layer being written into its mask definition; a mask layer is
  // written only while it is this.
  std::optional<doc::NodeId> mask_source{};
  std::string defs{};
  std::string body{};
  // The clip path that applies to what is written now.
  std::optional<std::string> clip{};
  // Page coordinates to output coordinates.
  geom::Transform base_transform{};
  // The rectangle the output shows, in page coordinates: its viewport
  // clips everything else away.
  std::optional<geom::Bounds> area{};
  std::set<std::string, std::less<>> used_ids{};
  std::uint32_t counter = 0;
};

// The text layout the renderer's services read text layers with.
const render::TextServices& svg_text_services();

// ---- writing conventions -------------------------------------------------

std::string svg_number(double x);
std::string svg_matrix(const geom::Transform& t);
std::string svg_path_data(const geom::BezierPath& path);
std::string xml_escape(std::string_view text);
std::string svg_color(const doc::Color& c);
std::string clip_path_attr(const std::optional<std::string>& id);
std::string fill_none_attr();
std::string next_def_id(SvgWriter& writer, std::string_view prefix);
// The id attribute (with its leading blank) for a layer name, unique in the
// export.
std::string id_attribute(SvgWriter& writer, std::string_view name);
std::string data_url(std::string_view media_type, std::span<const std::uint8_t> bytes);
// One attribute: a blank, the name, "=" and the quoted value.
std::string attr(std::string_view name, std::string_view value);

// ---- layers ---------------------------------------------------------------

std::optional<std::string_view> svg_blend_name(doc::BlendMode mode);
// The style attribute with the blend mode, or empty for passThrough/normal.
std::string blend_fragment(doc::BlendMode mode);
void write_svg_node(SvgWriter& writer, doc::NodeId id, const geom::Transform& parent_matrix, std::uint32_t depth);
// The layer's own transform and those of its ancestors up to the page.
geom::Transform layer_world_transform(const doc::Document& document, doc::NodeId id);
bool layer_is_fillable(const doc::Node& node);

// ---- paints ---------------------------------------------------------------

std::optional<std::string> svg_paint_attr(SvgWriter& writer, const doc::Paint& paint, double width, double height);
std::string svg_gradient_stop(const doc::Paint& paint, const doc::ColorStop& stop);

// ---- shadows and blurs ------------------------------------------------------

using Silhouette = std::vector<render::RenderPath>;

// Writes the layer's spread drop shadows as shapes; true when the layer's
// silhouette was available for them.
bool svg_spread_shadows(SvgWriter& writer, const doc::Node& node, const geom::Transform& m);
std::optional<std::string> svg_effects_filter(SvgWriter& writer, const doc::Node& node, bool spread_drawn_as_shapes,
                                              const geom::Transform& m);
void svg_inner_shadow(SvgWriter& writer, const geom::BezierPath& fill, bool even_odd, const doc::Shadow& shadow,
                      const geom::Transform& m);
std::optional<std::string> svg_blur_filter(SvgWriter& writer, double radius, const geom::Bounds& box,
                                           const std::optional<std::string>& cover);
std::optional<std::string> svg_cover_image(const doc::Document& document, const doc::Node& node,
                                           const geom::Transform& m);
std::string svg_spread_shape(SvgWriter& writer, const Silhouette& silhouette, double spread,
                             const geom::Transform& matrix, std::string_view colour);
struct ShapeStroke {
  std::string colour;
  double width = 0;
};
std::string svg_shape_paths(const Silhouette& silhouette, const geom::Transform& matrix, std::string_view fill,
                            const std::optional<ShapeStroke>& stroke);
std::string svg_rect(const geom::Bounds& box, std::string_view colour);
// The bounds of the paths under the matrix; none when they have no points.
std::optional<geom::Bounds> mapped_bounds(std::span<const render::RenderPath> paths, const geom::Transform& m);

// ---- strokes and text -------------------------------------------------------

void svg_strokes(SvgWriter& writer, const doc::Node& node, const geom::Transform& m,
                 const std::optional<render::RenderPath>& fill, std::string_view clip);
std::optional<std::string> svg_simple_stroke(SvgWriter& writer, const doc::Node& node, const geom::Transform& m,
                                             std::string_view clip);
// Text layers write only the glyphs that can show in `visible`, the part of
// their box that can be seen (node coordinates; none: all of it), as the
// canvas draws only those.
void svg_text(SvgWriter& writer, const doc::Node& node, const geom::Transform& m,
              const std::optional<geom::Bounds>& visible);
// The colour glyph pictures (emoji) of a text drawn as outlines, which
// have none.
void svg_text_pictures(SvgWriter& writer, const doc::Node& node, const geom::Transform& m,
                       const std::optional<geom::Bounds>& visible);

// ---- raster fallbacks -------------------------------------------------------

struct RasterSize {
  double scale = 2;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};
// The whole-layer and backdrop scale rule for a w × h area; none unless both
// are positive and finite.
std::optional<RasterSize> svg_raster_size(double w, double h);
std::optional<std::string> svg_layer_raster(SvgWriter& writer, doc::NodeId id);
std::string svg_noise_images(SvgWriter& writer, const doc::Node& node);
std::optional<std::string> svg_backdrop_image(SvgWriter& writer, doc::NodeId id, std::optional<double> opacity);
std::optional<std::string> svg_raster_image(SvgWriter& writer, const render::PixelBuffer& pixels, geom::Point origin,
                                            double scale, std::string_view fragment);

}  // namespace sketvane::svg::export_detail
