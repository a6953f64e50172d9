// What PDF vectors cannot show, rendered by the raster renderer and placed
// as images exactly over the area it covers: the resolution rule, images
// from pixels (RGB, or CMYK with a separate alpha), whole-layer pictures and
// rasterised paint fills.
#include <algorithm>
#include <cmath>

#include "base/hash.hpp"
#include "geom/segment.hpp"
#include "pdf/draw_p.hpp"
#include "render/encode/image_encode.hpp"
#include "render/node_render.hpp"
#include "render/paint_shader.hpp"
#include "render/raster.hpp"
#include "render/raster_path.hpp"
#include "render/geometry.hpp"

namespace sketvane::pdf {

namespace {
// Turns parts of a page into pixels and places them as images. Both drawing routes take a pixel
// size from raster_size, render into a buffer, undo the premultiplied alpha and pass the straight
// pixels to pdf_image_from_pixels, which chooses CMYK or RGB. raster_layer_fallback covers a
// node's clipped area; raster_paint_fill covers a path's box and lets the path clip it. The scale
// that raster_size returns may be lower than the one asked for, so placement has to use the
// returned one.
constexpr double kMaxRasterSide = 4096;
constexpr std::uint32_t kMaxPaintRasterWidth = 536'870'911;
}  // namespace

double raster_base_scale(double raster_scale) {
  return std::isfinite(raster_scale) ? std::clamp(raster_scale, 0.25, 8.0) : 2.0;
}

// Both sides share one scale. With s = 2 and a box of 8192 by 1000 the longer side would need
// 16384 pixels, so s drops to 0.5 and the result is 4096 by 500.
RasterSize raster_size(double s, double w, double h) {
  const double longer = std::max(w, h);
  // The longer side gets at most 4096 pixels.
  if (longer * s > kMaxRasterSide) s = kMaxRasterSide / longer;
  auto side = [&](double v) {
    // Rounding up keeps the last partial pixel. The negated test below also turns NaN into one
    // pixel, and the cap keeps the cast within 32 bits.
    const double px = std::ceil(v * s);
    if (!(px >= 1)) return std::uint32_t{1};
    return static_cast<std::uint32_t>(std::min(px, 4294967295.0));
  };
  return {s, side(w), side(h)};
}

// Takes straight RGBA. The CMYK route needs a non-empty image whose byte count matches its sides;
// when that fails, or the writer returns no CMYK image, the same pixels go in as RGBA.
std::optional<PdfImage> pdf_image_from_pixels(PdfWriter& writer, bool cmyk, std::span<const std::uint8_t> rgba,
                                              std::uint32_t width, std::uint32_t height) {
  const std::uint64_t count = std::uint64_t{width} * height;
  if (cmyk && count != 0 && count / width == height && rgba.size() == count * 4) {
    std::vector<std::uint8_t> out(count * 4);
    std::vector<std::uint8_t> alpha(count);
    bool opaque = true;
    for (std::uint64_t i = 0; i < count; ++i) {
      // The colour is converted as if opaque and its alpha kept apart, so a half-transparent red
      // gets the same ink values as a solid one.
      const PdfColor c =
          pdf_color({rgba[i * 4] / 255.0f, rgba[i * 4 + 1] / 255.0f, rgba[i * 4 + 2] / 255.0f, 1}, true);
      std::copy(c.c, c.c + 4, out.begin() + static_cast<std::ptrdiff_t>(i * 4));
      alpha[i] = rgba[i * 4 + 3];
      opaque = opaque && alpha[i] == 255;
    }
    base::SipHasher13 hasher;
    hasher.write_u64(rgba.size());
    hasher.write(std::string_view(reinterpret_cast<const char*>(rgba.data()), rgba.size()));
    if (opaque) alpha.clear();
    if (auto img = writer.image_from_cmyk(out, alpha, width, height, hasher.finish())) return img;
  }
  return writer.image_from_rgba(rgba, width, height);
}

std::optional<RasterImage> make_raster_image(PdfDrawContext& ctx, bool cmyk, const render::PixelBuffer& pixels,
                                             const geom::Bounds& rect) {
  const std::vector<std::uint8_t> straight = render::unpremultiply(pixels);
  auto img = pdf_image_from_pixels(ctx.writer, cmyk, straight, pixels.width, pixels.height);
  if (!img) return std::nullopt;
  return RasterImage{*img, rect, pixels.width, pixels.height};
}

void draw_raster_image(PdfDrawContext& ctx, PdfSurface& surface, const RasterImage& image, double opacity,
                       doc::BlendMode blend) {
  const float fw = static_cast<float>(image.width);
  const float fh = static_cast<float>(image.height);
  if (!(fw > 0 && std::isfinite(fw) && fh > 0 && std::isfinite(fh))) return;
  // Maps pixel units to the rectangle: 400 pixels over a width of 200 give 0.5 a pixel. The test
  // above has ruled out the zero sides that would be divided by here.
  const geom::Transform grid{image.rect.width() / image.width, 0, 0, image.rect.height() / image.height,
                             image.rect.x0, image.rect.y0};
  const geom::Transform place = geom::affine_mul(ctx.page_transform, grid);
  if (!drawable_transform(place)) return;
  // Blend mode and opacity are pushed only when needed, so the depth noted here, not a fixed
  // count, tells how much to pop.
  const std::size_t base = surface.depth();
  if (const auto mode = pdf_blend_mode(blend)) surface.push_blend(*mode);
  const double o = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
  if (o < 1) surface.push_opacity(o);
  surface.push_transform(place);
  surface.draw_image(image.image);
  while (surface.depth() > base) surface.pop();
}

namespace {

bool finite_area(const geom::Bounds& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

}  // namespace

std::optional<geom::Bounds> clipped_area(const PdfDrawContext& ctx, const std::optional<geom::Bounds>& bounds) {
  if (!bounds) return std::nullopt;
  auto area = bounds->intersected(ctx.bleed_area);
  if (!area || !finite_area(*area)) return std::nullopt;
  return area;
}

void raster_layer_fallback(PdfDrawContext& ctx, PdfSurface& surface, doc::NodeId id) {
  const auto area = clipped_area(ctx, render::node_render_bounds(ctx.document, id));
  if (!area) return;
  const RasterSize rs = raster_size(raster_base_scale(ctx.options.raster_scale), area->width(), area->height());
  const render::CanvasViewport view{area->x0, area->y0, rs.scale, rs.width, rs.height};
  auto pixels = render::rasterize_node(ctx.document, id, view, false, &pdf_text_services());
  if (!pixels) return;
  const double s = std::max(rs.scale, 1e-9);
  // Rebuilt from whole pixels, so it can reach a little past the area: 10.2 units at scale 2 take
  // 21 pixels, which cover 10.5 units. Using the area itself would squeeze the picture.
  const geom::Bounds rect{area->x0, area->y0, area->x0 + rs.width / s, area->y0 + rs.height / s};
  const doc::Node* node = ctx.document.node(id);
  if (auto img = make_raster_image(ctx, ctx.cmyk_now(), *pixels, rect)) {
    draw_raster_image(ctx, surface, *img, 1, node ? node->blend : doc::BlendMode::Normal);
  }
}

// The transform only sets the resolution. Nothing here pushes it, so the path has to be in the
// coordinates the surface uses on entry.
void raster_paint_fill(PdfDrawContext& ctx, PdfSurface& surface, const geom::BezierPath& path, bool even_odd,
                       const doc::Paint& paint, double box_w, double box_h, const geom::Transform& transform) {
  const auto bounds = geom::path_bounding_box(path);
  if (!bounds || !finite_area(*bounds) || !(bounds->width() > 0) || !(bounds->height() > 0)) return;
  // The mean enlargement of the transform: 4 across and 1 down give 2.
  const double det = std::sqrt(std::fabs(transform.a * transform.d - transform.b * transform.c));
  const double layer_scale = (det > 0 && std::isfinite(det)) ? det : 1.0;
  const RasterSize rs =
      raster_size(raster_base_scale(ctx.options.raster_scale) * layer_scale, bounds->width(), bounds->height());
  if (rs.width > kMaxPaintRasterWidth) return;
  auto buffer = render::PixelBuffer::make(rs.width, rs.height);
  if (!buffer) return;
  const auto shader = render::paint_shader(paint, box_w, box_h, rs.scale, ctx.document, 0, &pdf_text_services());
  if (!shader) return;
  // The whole bounding box is painted, not the path: the shape comes from the clip below, so its
  // edge stays a vector edge.
  const auto rect = render::to_raster_path(render::rect_path(*bounds));
  if (!rect) return;
  const geom::Transform to_pixels{rs.scale, 0, 0, rs.scale, -bounds->x0 * rs.scale, -bounds->y0 * rs.scale};
  render::fill_path(*buffer, *rect, *shader, render::RasterOp::SourceOver, render::FillRule::NonZero, to_pixels);
  const std::vector<std::uint8_t> straight = render::unpremultiply(*buffer);
  const auto img = pdf_image_from_pixels(ctx.writer, ctx.cmyk_now(), straight, buffer->width, buffer->height);
  if (!img) return;
  const std::size_t base = surface.depth();
  // The clip goes first because the path is in layer units; after the next transform one unit is
  // one pixel.
  surface.push_clip(path, even_odd);
  surface.push_transform({1 / rs.scale, 0, 0, 1 / rs.scale, bounds->x0, bounds->y0});
  surface.draw_image(*img);
  while (surface.depth() > base) surface.pop();
}

}  // namespace sketvane::pdf
