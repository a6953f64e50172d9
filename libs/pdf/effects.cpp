// Drop shadows, inner shadows and backdrop effects rendered by the raster
// renderer and placed as pictures in the layer's drawing order.
#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "pdf/draw_p.hpp"
#include "render/effects.hpp"
#include "render/geometry.hpp"
#include "render/node_render.hpp"
#include "render/vector_services.hpp"

namespace sketvane::pdf {

namespace {

// A single margin wide enough for every side, in layer units: offset (3, -4), radius 10 and spread
// 2 give 3 + 4 + 20 + 8 = 35.
double shadow_reach(const doc::Shadow& s) {
  return std::fabs(s.offset.x) + std::fabs(s.offset.y) + 2 * std::fabs(s.radius) + 4 * std::fabs(s.spread);
}

// The result points into the effect and is valid only as long as the effect is.
const doc::Shadow* shadow_of(const doc::Effect& e) {
  if (const auto* d = std::get_if<doc::DropShadow>(&e.kind)) return d;
  if (const auto* i = std::get_if<doc::InnerShadow>(&e.kind)) return i;
  return nullptr;
}

}  // namespace

// Renders the layer once as a silhouette and derives every shadow from it, so the view, the pixel
// matrix and the final rectangle must all describe the same area and scale. With no result the
// caller draws the layer without shadows; a single shadow that fails is just left out.
std::optional<ShadowImages> shadow_images(PdfDrawContext& ctx, doc::NodeId id) {
  const doc::Node* node = ctx.document.node(id);
  if (!node) return std::nullopt;
  const geom::Transform world = doc::world_transform(ctx.document, id);
  // The root of the determinant is the mean scale of the matrix: scaling by 2 and 8 gives 4. A
  // collapsed or non-finite matrix counts as 1, so the reach stays usable.
  const double det = std::sqrt(std::fabs(world.a * world.d - world.b * world.c));
  const double scale = (det > 0 && std::isfinite(det)) ? det : 1.0;
  double reach = 0;
  for (const doc::Effect& e : node->cold().effects) {
    const doc::Shadow* s = e.visible ? shadow_of(e) : nullptr;
    if (s && std::isfinite(shadow_reach(*s))) reach = std::max(reach, shadow_reach(*s));
  }
  auto bounds = doc::render_bounds(ctx.document, id);
  if (!bounds) return std::nullopt;
  // The reach is in layer units and the bounds are in document units, hence the factor. Growing
  // comes before the cut to the bleed area, so a layer just outside the page can still cast its
  // shadow onto it.
  const double grow = scale * reach + 1;
  bounds = geom::Bounds{bounds->x0 - grow, bounds->y0 - grow, bounds->x1 + grow, bounds->y1 + grow};
  const auto area = clipped_area(ctx, bounds);
  if (!area) return std::nullopt;
  const RasterSize rs = raster_size(raster_base_scale(ctx.options.raster_scale), area->width(), area->height());
  const double s = rs.scale;
  const render::CanvasViewport view{area->x0, area->y0, s, rs.width, rs.height};
  const auto silhouette = render::rasterize_node(ctx.document, id, view, true, &pdf_text_services());
  if (!silhouette) return std::nullopt;
  // Maps layer coordinates to pixels of the raster area: with a scale of 2, an area starting at x
  // = 10 and a layer origin at x = 25, the origin lands on pixel 30.
  const geom::Transform pixel{s * world.a, s * world.b, s * world.c, s * world.d, s * (world.e - area->x0),
                              s * (world.f - area->y0)};
  const render::ShadowSource source =
      render::shadow_source(ctx.document, *node, *silhouette, pixel, s, &pdf_text_services());
  const auto fill = render::render_path(ctx.document, *node, 0, &pdf_text_services());
  const double ss = std::max(s, 1e-9);
  // Measured back from whole pixels, not copied from the area, so the picture is not stretched: 21
  // pixels at scale 2 cover 10.5 units. The lower limit on the scale prevents a division by zero.
  const geom::Bounds rect{area->x0, area->y0, area->x0 + rs.width / ss, area->y0 + rs.height / ss};
  const bool cmyk = ctx.cmyk_now();
  ShadowImages out;
  for (const doc::Effect& e : node->cold().effects) {
    if (!e.visible) continue;
    if (const auto* d = std::get_if<doc::DropShadow>(&e.kind)) {
      if (auto px = render::drop_shadow(source, *d)) {
        if (auto img = make_raster_image(ctx, cmyk, *px, rect)) out.drop.push_back({*img, d->blend});
      }
    } else if (const auto* i = std::get_if<doc::InnerShadow>(&e.kind)) {
      // Layers with a path get the inner shadow from that path, groups from the silhouette of
      // their content; other layers without a path get none.
      std::optional<render::PixelBuffer> px;
      if (fill) {
        px = render::shape_inner_shadow(*fill, rs.width, rs.height, pixel, s, *i);
      } else if (node->is(doc::NodeType::Group)) {
        px = render::group_inner_shadow(*silhouette, s, *i);
      }
      if (px) {
        if (auto img = make_raster_image(ctx, cmyk, *px, rect)) out.inner.push_back(*img);
      }
    }
  }
  return out;
}

// Takes the page layers and the bleed area from the context, as the effect depends on more than
// the layer itself. The picture is placed by the same pixel-to-unit rule as the shadows, and
// nothing is returned for a layer outside the bleed area.
std::optional<RasterImage> backdrop_image(PdfDrawContext& ctx, doc::NodeId id) {
  const auto area = clipped_area(ctx, render::export_bounds(ctx.document, id, &pdf_text_services()));
  if (!area) return std::nullopt;
  const RasterSize rs = raster_size(raster_base_scale(ctx.options.raster_scale), area->width(), area->height());
  const render::CanvasViewport view{area->x0, area->y0, rs.scale, rs.width, rs.height};
  const auto px = render::export_effects(ctx.document, ctx.page_layers, id, view, ctx.bleed_area, &pdf_text_services());
  if (!px) return std::nullopt;
  const double s = std::max(rs.scale, 1e-9);
  return make_raster_image(ctx, ctx.cmyk_now(), *px,
                           {area->x0, area->y0, area->x0 + rs.width / s, area->y0 + rs.height / s});
}

}  // namespace sketvane::pdf
