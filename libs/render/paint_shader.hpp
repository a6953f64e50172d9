#pragma once
// Paints turned into shaders in the node's box coordinates (0, 0)–(width,
// height).
#include <optional>

#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "geom/transform.hpp"
#include "render/shader.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

// The shader of one paint; none for a hidden or fully transparent paint and
// for one that cannot be shown. `pixel_scale` (device pixels per box unit)
// sets the resolution of pattern tiles; `time` picks the frame of an
// animated image.
std::optional<Shader> paint_shader(const doc::Paint& paint, double width, double height, double pixel_scale,
                                   const doc::Document& document, double time,
                                   const TextServices* text = nullptr);

// The stops of a gradient prepared for drawing: sorted by position, alpha
// multiplied by the opacity and clamped, colours outside 0..1 as opaque
// black, positions clamped.
std::vector<ShaderStop> prepared_stops(const doc::Gradient& gradient, float opacity);

// The transform from gradient space to the box: first axis to − from,
// second axis width − from, origin from, each scaled by the box size.
geom::Transform gradient_transform(const doc::Gradient& gradient, double width, double height);

// From image pixels to box coordinates: the image turned by quarter turns,
// then placed by the paint's scale mode.
geom::Transform image_paint_transform(const doc::ImagePaint& paint, double image_width, double image_height,
                                      double width, double height);

// The shader of an image paint over an already decoded picture: tile
// repeats; fill pads; fit (and a crop that leaves part of the box
// uncovered) pads with transparency through a one-pixel transparent border.
std::optional<Shader> image_shader(const doc::ImagePaint& paint, std::shared_ptr<const PixelBuffer> pixmap,
                                   double width, double height, float opacity);

}  // namespace sketvane::render
