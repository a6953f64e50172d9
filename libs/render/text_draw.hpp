#pragma once
// Text layers drawn from their layout: the glyphs and decoration lines of
// each character style filled with that style's fills (or the node's), in
// ascending style order, then stroked centred with the node's stroke paints.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "doc/text/text.hpp"
#include "doc/tree/node.hpp"
#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "geom/transform.hpp"
#include "render/draw.hpp"
#include "render/pixel_buffer.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

// The largest font size of the text: its style's and every run's (NaN
// sizes are passed over).
double largest_font_size(const doc::TextData& text);

// The node's text laid out in its box, or unwrapped when it runs along a
// path; null without text services, for other kinds, or when layout fails.
std::shared_ptr<const TextLayoutView> node_text_layout(const TextServices* services, const doc::Node& node);

// How far the laid-out text moves down in its box: only a box that does
// not follow the text (auto-resize none or truncate) aligns it to the
// middle or the bottom.
double text_vertical_offset(const doc::TextData& text, double box_height, double laid_out_height);

// The glyphs that can mark `area` (layout coordinates), in layout order;
// every glyph without an area. What is left out has no ink in the area, so
// a drawing or an export that shows only the area is the same without it.
std::vector<std::size_t> glyphs_in(const TextLayoutView& layout, const std::optional<geom::Bounds>& area);

// Whether an outline (a decoration line) can mark `area`: its box meets
// the area. Every outline can without an area, and one without points is
// kept.
bool path_reaches(const geom::BezierPath& path, const std::optional<geom::Bounds>& area);

// How far the centred stroke of an outline can reach past it; none when
// that is not bounded by the weight and the miter limit (a width profile
// or a brush).
std::optional<double> stroke_reach(const doc::StrokeProps& stroke);

// Where in layout coordinates a text layer's glyphs can be seen, from the
// part of its box that can (`local_area`, node coordinates; see
// node_visible_area): moved by its vertical offset and grown by the reach
// of its centred stroke, so that its fills and its strokes both keep every
// glyph that shows. None (every glyph) without an area or when the
// stroke's reach is not bounded.
std::optional<geom::Bounds> text_layout_area(const doc::Node& node, double offset,
                                             const std::optional<geom::Bounds>& local_area);

// Every glyph outline, then every decoration line, in layout coordinates;
// with an area only those that can mark it (glyphs_in, path_reaches).
geom::BezierPath layout_outline_path(const TextLayoutView& layout,
                                     const std::optional<geom::Bounds>& area = std::nullopt);

// The text branch of draw_node_content. The inner shadows of the hook lie
// over the fills (and colour glyphs) and under the strokes, as for shapes.
void draw_text(const RenderContext& context, PixelBuffer& buffer, const doc::Node& node,
               const geom::Transform& device_transform, std::uint32_t depth,
               const InnerShadowHook* inner_shadows = nullptr);

}  // namespace sketvane::render
