/*
 * Works out which pixels a clipping container or a mask can affect, and draws a clipping
 * container's children. draw_clipped_children asks clip_region for the part of the box to copy,
 * lets draw_children paint into that copy under a shifted transform, and copies it back, through a
 * coverage mask where the shape is not a plain upright box. mask_area finds the box that a mask
 * and its masked siblings are drawn in, with pixels_within turning bounds into whole pixels.
 * masked_context takes that area and narrows the needed pixels for one sibling.
 */
#include "render/draw_p.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "geom/bounds.hpp"
#include "geom/segment.hpp"
#include "render/canvas_modes.hpp"
#include "render/effects.hpp"
#include "render/geometry.hpp"
#include "render/geometry_cache.hpp"
#include "render/offscreen_pool_p.hpp"
#include "render/scene_index.hpp"

namespace sketvane::render {

using doc::Node;
using doc::NodeType;

// Children of a clipping container: drawn into a copy of the pixels under
// its box, then written back through its shape. Only the part of the box
// that the needed pixels and what the children read behind themselves
// cover is copied.
std::optional<PixelRect> clip_region(const RenderContext& context, std::uint32_t width, std::uint32_t height,
                                     const Node& node, const geom::Transform& transform, std::uint32_t depth) {
  const geom::Bounds box = geom::transformed_rect_bounds(transform, {0, 0, node.width, node.height});
  double left = std::max(snap_low(box.x0), 0.0);
  double top = std::max(snap_low(box.y0), 0.0);
  double right = std::min(snap_high(box.x1), static_cast<double>(width));
  double bottom = std::min(snap_high(box.y1), static_cast<double>(height));
  if (context.needed) {
    const PixelRect reach = grown(*context.needed, children_need(context, node, depth));
    left = std::max(left, static_cast<double>(reach.x0));
    top = std::max(top, static_cast<double>(reach.y0));
    right = std::min(right, static_cast<double>(reach.x1));
    bottom = std::min(bottom, static_cast<double>(reach.y1));
  }
  // Written as negated comparisons so that a NaN edge, which passes through the max and min above,
  // also ends here and never reaches the integer casts.
  if (!(right > left) || !(bottom > top)) return std::nullopt;
  return PixelRect{static_cast<std::int64_t>(left), static_cast<std::int64_t>(top), static_cast<std::int64_t>(right),
                   static_cast<std::int64_t>(bottom)};
}

void draw_clipped_children(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                           const geom::Transform& transform, std::uint32_t depth,
                           const std::optional<RenderPath>& shape) {
  const auto part = clip_region(context, buffer.width, buffer.height, node, transform, depth);
  if (!part) return;
  const auto ix = static_cast<std::int32_t>(part->x0);
  const auto iy = static_cast<std::int32_t>(part->y0);
  const auto w = static_cast<std::uint32_t>(part->x1 - part->x0);
  const auto h = static_cast<std::uint32_t>(part->y1 - part->y0);
  auto region = crop_pixels(buffer, ix, iy, w, h);
  if (!region) return;
  const geom::Transform child_transform = translated(-ix, -iy, transform);
  std::optional<CoverageMask> mask;
  // Only an unturned box with square corners fills its pixel rectangle by itself. A quarter turn
  // has b and c of size 1, so it takes the mask although its box is upright too.
  const bool axis_aligned = std::abs(transform.b) < 1e-9 && std::abs(transform.c) < 1e-9;
  if (!has_square_corners(node) || !axis_aligned) {
    if (!shape) return;
    auto path = to_raster_path(shape->path);
    if (!path) return;
    mask = path_mask(w, h, *path, FillRule::NonZero, child_transform);
    if (!mask) return;
  }
  // The link and the mask it points to are locals: they hold for the draw_children call below and
  // must not be kept by anything that outlives it.
  const LayerLink link{ix,      iy, mask ? &*mask : nullptr, context.layer_link,
                       &buffer, 1,  doc::BlendMode::Normal,  true};
  RenderContext inner = context;
  inner.layer_link = &link;
  // The children draw in the copy's coordinates, so the needed pixels move with them.
  if (context.needed) inner.needed = shifted(*context.needed, ix, iy);
  draw_children(inner, *region, node, child_transform, depth);
  copy_pixels_masked(buffer, ix, iy, *region, mask ? &*mask : nullptr);
  keep_offscreen(std::move(*region));
}

std::optional<PixelBox> pixels_within(const geom::Bounds& box, const PixelBuffer& buffer) {
  // A NaN edge counts as unbounded on its side, so the result errs towards too many pixels. A box
  // from 2.3 to 7.1 in a buffer 5 wide gives x0 = 2, x1 = min(8, 5) = 5 and so a width of 3.
  const double x0 = std::isnan(box.x0) ? 0.0 : std::max(std::floor(box.x0), 0.0);
  const double y0 = std::isnan(box.y0) ? 0.0 : std::max(std::floor(box.y0), 0.0);
  const double width = buffer.width;
  const double height = buffer.height;
  const double x1 = std::isnan(box.x1) ? width : std::min(std::ceil(box.x1), width);
  const double y1 = std::isnan(box.y1) ? height : std::min(std::ceil(box.y1), height);
  if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
  return PixelBox{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                  static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)};
}

std::optional<MaskArea> mask_area(const RenderContext& context, std::uint32_t width, std::uint32_t height,
                                  const Node& node, const doc::PaintRun& run, const Node& mask_node,
                                  const geom::Transform& transform, std::uint32_t depth) {
  if (width >= kMaxRasterWidth) return std::nullopt;
  if (run.end <= run.start + 1 || run.end > node.children.size()) return std::nullopt;  // nothing is masked
  MaskArea out{mask_node, affine_mul(transform, mask_node.transform), std::nullopt, {}, false, {}};
  Node& copy = out.copy;
  // route_record skips a record whose is_mask is set, so the copy must have it cleared to be drawn
  // at all.
  copy.is_mask = false;
  const doc::Document& document = *context.document;
  geom::Bounds drawn;
  if (copy.mask_type == doc::MaskType::Vector) {
    out.outline = mask_outline(document, copy, depth + 1, context.text);
    const auto box = out.outline ? geom::path_bounding_box(out.outline->path) : std::nullopt;
    if (!box) return std::nullopt;
    drawn = geom::transformed_rect_bounds(out.device, *box);
  } else {
    drawn = geom::transformed_rect_bounds(out.device,
                                          local_drawn_bounds(document, copy, 0, std::nullopt, context.text));
  }
  // Only carries the dimensions: pixels_within reads nothing else of a buffer.
  PixelBuffer size;
  size.width = width;
  size.height = height;
  auto area = pixels_within(drawn, size);
  if (!area) return std::nullopt;
  // The masked siblings' needs, summed from the last one back: each one's
  // pixels must be right as far as the ones after it read.
  out.after.assign(run.end - run.start, 0.0);
  // A mask that itself reads what lies behind it is not cut, and masked_context then asks for no
  // particular pixels.
  out.cut = context.needed && backdrop_need(context, copy, depth + 1) == 0;
  if (out.cut) {
    std::vector<double>& after = out.after;
    // With start 2, end 5 and needs of 10 and 4 for children 3 and 4, after[2] stays 0, after[1]
    // becomes 4 and after[0] becomes 14. A missing sibling adds nothing.
    for (std::size_t k = run.end - 1; k > run.start; --k) {
      const Node* sibling = document.node(node.children[k]);
      after[k - 1 - run.start] = after[k - run.start] + (sibling ? backdrop_need(context, *sibling, depth + 1) : 0);
    }
    // Outside the needed pixels and what the masked siblings read, neither
    // the mask nor the content is looked at.
    const PixelRect reach = grown(*context.needed, after[0]);
    const std::int64_t x0 = std::max<std::int64_t>(area->x, reach.x0);
    const std::int64_t y0 = std::max<std::int64_t>(area->y, reach.y0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{area->x} + area->width, reach.x1);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{area->y} + area->height, reach.y1);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    area = PixelBox{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                    static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)};
  }
  out.box = *area;
  return out;
}

RenderContext masked_context(RenderContext inner, const RenderContext& context, const MaskArea& area,
                             std::size_t k) {
  // `k` counts from the mask at run.start, as `after` does. When area.cut is set, context.needed
  // must hold a value, as it did in the context that mask_area was given.
  inner.needed = area.cut ? std::optional(shifted(grown(*context.needed, area.after[k]), area.box.x, area.box.y))
                          : std::nullopt;
  return inner;
}

}  // namespace sketvane::render
