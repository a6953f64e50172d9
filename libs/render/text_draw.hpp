#pragma once
// Text layers drawn from their layout: the glyphs and decoration lines of
// each character style filled with that style's fills (or the node's), in
// ascending style order, then stroked centred with the node's stroke paints.
#include <cstdint>
#include <memory>
#include <optional>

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

// Every glyph outline, then every decoration line, in layout coordinates.
geom::BezierPath layout_outline_path(const TextLayoutView& layout);

// The text branch of draw_node_content. The inner shadows of the hook lie
// over the fills (and colour glyphs) and under the strokes, as for shapes.
void draw_text(const RenderContext& context, PixelBuffer& buffer, const doc::Node& node,
               const geom::Transform& device_transform, std::uint32_t depth,
               const InnerShadowHook* inner_shadows = nullptr);

}  // namespace sketvane::render
