// What SVG cannot express, rendered by the raster renderer and embedded as
// PNG images placed in page coordinates: whole layers whose effects are
// beyond SVG filters, the grain of noise effects, and what background blurs
// and glass show behind a layer.
#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "render/encode/image_encode.hpp"
#include "render/grain.hpp"
#include "render/node_render.hpp"
#include "render/vector_services.hpp"
#include "svg/export/svg_writer_p.hpp"

namespace sketvane::svg::export_detail {

namespace {

// Limit in pixels for the longer side of an embedded raster.
constexpr double kMaxRasterSide = 4096;

// Rounds up so that a partly covered last pixel is kept: 20.3 becomes 21. NaN and anything below 1
// give 1, and the upper bound keeps the conversion to 32 bits defined.
std::uint32_t pixel_side(double v) {
  const double px = std::ceil(v);
  if (!(px >= 1)) return 1;
  return static_cast<std::uint32_t>(std::min(px, 4294967295.0));
}

// Turns away infinite and NaN edges as well as empty boxes, before they reach a division or a
// buffer size.
bool valid_area(const geom::Bounds& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1) &&
         b.width() > 0 && b.height() > 0;
}

// Keeps the grain size in a range that can be divided by; a value that isn't finite counts as 0.5.
double noise_side(double v) { return std::isfinite(v) ? std::clamp(v, 0.01, 1000.0) : 0.5; }

}  // namespace

std::optional<RasterSize> svg_raster_size(double w, double h) {
  if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0)) return std::nullopt;
  const double longer = std::max(w, h);
  // Two pixels per unit until the longer side reaches 4096 pixels.
  const double s = 2 * longer <= kMaxRasterSide ? 2.0 : 2 * kMaxRasterSide / (2 * longer);
  // For 2000 by 500 the scale is 2 and the raster 4000 by 1000; for 8192 by 100 it is 0.5 and the
  // raster 4096 by 50.
  return RasterSize{s, pixel_side(w * s), pixel_side(h * s)};
}

// Returns nullopt for an empty or fully transparent buffer, so no invisible image is embedded. The
// origin and scale have to be those the pixels were rendered with, or the picture lands in the
// wrong place.
std::optional<std::string> svg_raster_image(SvgWriter& writer, const render::PixelBuffer& pixels, geom::Point origin,
                                            double scale, std::string_view fragment) {
  if (pixels.width == 0 || pixels.height == 0) return std::nullopt;
  bool any = false;
  // Starts at 3 and steps by 4 to read just the alpha bytes.
  for (std::size_t i = 3; i < pixels.pixels.size(); i += 4) {
    if (pixels.pixels[i] != 0) {
      any = true;
      break;
    }
  }
  if (!any) return std::nullopt;
  const auto png = render::encode_png(pixels);
  if (!png) return std::nullopt;
  const double s = std::max(scale, 1e-9);
  // Pixels are first divided by the scale, then moved to the origin, and last taken through the
  // base transform. At scale 2 and origin 10, 20, pixel 4, 6 lies at 12, 23 before that last step.
  const geom::Transform place =
      geom::affine_mul(writer.base_transform, geom::Transform{1 / s, 0, 0, 1 / s, origin.x, origin.y});
  return "<image" + attr("transform", svg_matrix(place)) + attr("width", std::to_string(pixels.width)) +
         attr("height", std::to_string(pixels.height)) + std::string(fragment) +
         attr("href", data_url("image/png", *png)) + "/>";
}

std::optional<std::string> svg_layer_raster(SvgWriter& writer, doc::NodeId id) {
  const auto bounds = render::node_render_bounds(writer.document, id);
  if (!bounds || !valid_area(*bounds)) return std::nullopt;
  const auto size = svg_raster_size(bounds->width(), bounds->height());
  if (!size) return std::nullopt;
  const render::CanvasViewport view{bounds->x0, bounds->y0, size->scale, size->width, size->height};
  const auto pixels = render::rasterize_node(writer.document, id, view, false, &svg_text_services());
  if (!pixels) return std::nullopt;
  return svg_raster_image(writer, *pixels, {bounds->x0, bounds->y0}, size->scale, "");
}

std::string svg_noise_images(SvgWriter& writer, const doc::Node& node) {
  std::vector<const doc::Noise*> noises;
  for (const doc::Effect& e : node.cold().effects) {
    // The pointers refer into the node's own effect list, so the list must not change until the
    // last image is written.
    if (const auto* n = std::get_if<doc::Noise>(&e.kind); n && e.visible) noises.push_back(n);
  }
  if (noises.empty()) return {};
  const geom::Transform world = layer_world_transform(writer.document, node.id);
  double grain = INFINITY;
  for (const doc::Noise* n : noises) {
    const double sx = noise_side(n->size);
    const double sy = noise_side(n->size_y.value_or(n->size));
    // The finest noise decides, because all of them share one raster. A missing size_y takes the
    // value of size.
    grain = std::min(grain, 2 * std::min(sx, sy));
  }
  // The root of the determinant is the transform's mean scale, so rotation alone leaves it at 1.
  // Size 0.25 gives a grain of 0.5 and, unscaled, 2 / 0.5 = 4 pixels per unit.
  const double k = grain * std::sqrt(std::fabs(world.a * world.d - world.b * world.c));
  // Enough pixels per unit that a grain cell covers at least two pixels.
  double u = (std::isfinite(k) && k > 0) ? std::clamp(2 / k, 2.0, 4.0) : 2.0;
  const auto bounds = doc::render_bounds(writer.document, node.id);
  if (!bounds || !valid_area(*bounds)) return {};
  const double longer = std::max(bounds->width(), bounds->height());
  // The size limit wins over the grain: on a very large layer the density may fall below 2.
  if (u * longer > kMaxRasterSide) u = kMaxRasterSide / longer;
  const render::CanvasViewport view{bounds->x0, bounds->y0, u, pixel_side(bounds->width() * u),
                                    pixel_side(bounds->height() * u)};
  // The layer is rendered once and handed to each noise effect as its content.
  const auto content = render::rasterize_node(writer.document, node.id, view, true, &svg_text_services());
  if (!content) return {};
  const geom::Transform to_pixels = geom::affine_mul(view.view_transform(), world);
  // The grain's seed is the id's low 32 bits, as on the canvas.
  const auto seed = static_cast<std::uint32_t>(node.id);
  std::string out;
  for (const doc::Noise* n : noises) {
    // Without this, a viewer may smooth the image when zooming and blur the grain.
    std::string style = "image-rendering:pixelated";
    if (const auto name = svg_blend_name(n->blend)) style += ";mix-blend-mode:" + std::string(*name);
    const auto dots = render::noise_layer(*content, *n, to_pixels, seed);
    // A noise that can't be made is skipped; the others are still written, in effect order.
    if (!dots) continue;
    if (auto image = svg_raster_image(writer, *dots, {bounds->x0, bounds->y0}, u, attr("style", style))) out += *image;
  }
  return out;
}

std::optional<std::string> svg_backdrop_image(SvgWriter& writer, doc::NodeId id, std::optional<double> opacity) {
  const auto bounds = render::export_bounds(writer.document, id, &svg_text_services());
  if (!bounds || !valid_area(*bounds)) return std::nullopt;
  const auto size = svg_raster_size(bounds->width(), bounds->height());
  if (!size) return std::nullopt;
  const render::CanvasViewport view{bounds->x0, bounds->y0, size->scale, size->width, size->height};
  // The exported roots are passed along with the layer, at the same corner and scale that place
  // the image below.
  const auto pixels =
      render::export_effects(writer.document, writer.roots, id, view, std::nullopt, &svg_text_services());
  if (!pixels) return std::nullopt;
  std::string fragment;
  // The opacity is set on the image element and left out from 0.999 up, the same threshold the
  // fills use.
  if (opacity && *opacity < 0.999) fragment = attr("opacity", svg_number(*opacity));
  return svg_raster_image(writer, *pixels, {bounds->x0, bounds->y0}, size->scale, fragment);
}

}  // namespace sketvane::svg::export_detail
