#include "render/draw.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "doc/tree/geometry.hpp"
#include "doc/tree/geometry_outline.hpp"
#include "geom/bounds.hpp"
#include "geom/segment.hpp"
#include "render/backdrop.hpp"
#include "render/canvas_modes.hpp"
#include "render/child_records_p.hpp"
#include "render/effects.hpp"
#include "render/geometry.hpp"
#include "render/geometry_cache.hpp"
#include "render/grain.hpp"
#include "render/offscreen_pool_p.hpp"
#include "render/paint_shader.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/raster_p.hpp"
#include "render/scene_index.hpp"
#include "render/stroke.hpp"
#include "render/text_draw.hpp"

namespace sketvane::render {
namespace {

using doc::Node;
using doc::NodeType;

bool listed(std::span<const doc::NodeId> ids, doc::NodeId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

geom::Transform translated(double dx, double dy, const geom::Transform& t) {
  return affine_mul(geom::Transform{1, 0, 0, 1, dx, dy}, t);
}

std::int32_t saturate_i32(double v) {
  if (v <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (v >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// A side within 0.000001 of a whole number takes it; otherwise the side is
// rounded outwards.
double snap_low(double v) {
  const double r = std::round(v);
  return std::abs(v - r) < 1e-6 ? r : std::floor(v);
}
double snap_high(double v) {
  const double r = std::round(v);
  return std::abs(v - r) < 1e-6 ? r : std::ceil(v);
}

bool clips_children(const Node& node) {
  return node.clip && doc::is_frame_like(node.type()) && !node.children.empty();
}

bool reversed_z(const Node& node) { return node.layout.has_value() && node.layout->reverse_z; }

float layer_opacity(float opacity) { return std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f); }

// Margins beyond this many pixels leave every layer as its buffer allows.
constexpr double kUncut = 1e9;

// A margin in whole pixels: rounded up, at least 0, at most kUncut (also
// when it is not a number).
std::int64_t whole_margin(double m) {
  if (!(m > 0)) return std::isnan(m) ? static_cast<std::int64_t>(kUncut) : 0;
  return static_cast<std::int64_t>(std::ceil(std::min(m, kUncut)));
}

PixelRect grown(const PixelRect& r, double margin) {
  const std::int64_t m = whole_margin(margin);
  return {r.x0 - m, r.y0 - m, r.x1 + m, r.y1 + m};
}

PixelRect shifted(const PixelRect& r, std::int64_t dx, std::int64_t dy) {
  return {r.x0 - dx, r.y0 - dy, r.x1 - dx, r.y1 - dy};
}

// Whether a device box meets the rectangle; a side that is not a number
// reaches as far as it can.
bool meets(const geom::Bounds& box, const PixelRect& r) {
  return !(box.x1 <= static_cast<double>(r.x0)) && !(box.x0 >= static_cast<double>(r.x1)) &&
         !(box.y1 <= static_cast<double>(r.y0)) && !(box.y0 >= static_cast<double>(r.y1));
}

// The context for drawing into the same buffer with another needed
// rectangle.
RenderContext needing(const RenderContext& context, const std::optional<PixelRect>& needed) {
  RenderContext inner = context;
  inner.needed = needed;
  return inner;
}

// How far a blur of sigma moves a value: the three box passes' radii, and
// for the levels of a progressive blur the margin of about three sigmas
// each level is blurred with.
double blur_support(double sigma) {
  if (!std::isfinite(sigma) || sigma <= 0.3) return 0;
  sigma = std::min(sigma, kMaxBlurSigma);
  const auto radii = blur_box_radii(sigma);
  const double passes = static_cast<double>(radii[0]) + radii[1] + radii[2];
  return std::max(passes, std::ceil(3 * sigma) + 4);
}

// How far one shadow made from a layer's pixels carries them: its offset,
// its spread and its blur.
double shadow_carry(const doc::Shadow& shadow, double zoom) {
  const double ex = shadow.offset.x * zoom;
  const double ey = shadow.offset.y * zoom;
  if (!std::isfinite(ex) || !std::isfinite(ey)) return 0;  // such a shadow draws nothing
  const double spread = std::isfinite(shadow.spread * zoom) ? std::abs(shadow.spread * zoom) : 0.0;
  const double moved_by = std::ceil(std::max(std::abs(ex), std::abs(ey))) + 1;
  return moved_by + std::min(std::ceil(spread) + 1, double{kMaxSpread} + 1) +
         blur_support(shadow.radius / 2 * zoom);
}

// How far beyond a pixel a glass effect's distance field must see for that
// pixel's result to be the one a larger layer gives: as far as the rim
// light shows and the edge displaces, plus the smoothing of the normals.
// Only the shape is read that far; the backdrop is read glass_read far.
double glass_margin(const doc::Glass& settings, double zoom) {
  const doc::Glass glass = settings.sanitized();
  double g = glass.depth * zoom;
  g = std::isnan(g) ? 1 : std::clamp(g, 1.0, 1024.0);
  const double t = std::floor(std::clamp(g * 0.1, 1.0, 8.0));
  const double rim_width = std::max(g * (glass.splay * 0.35 + 0.15), 1.0);
  // Past 28 rim widths the rim light is below 1e-12 and left out.
  return std::ceil(std::max(28 * rim_width, g)) + 8 * t + 8;
}

double children_need(const RenderContext& context, const Node& node, std::uint32_t depth);

// Children of a clipping container: drawn into a copy of the pixels under
// its box, then written back through its shape. Only the part of the box
// that the needed pixels and what the children read behind themselves
// cover is copied.
// The part of a buffer of width × height that the children of a clipping
// container are drawn in: [x0, x1) × [y0, y1) in whole pixels; none when
// empty.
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
  const bool axis_aligned = std::abs(transform.b) < 1e-9 && std::abs(transform.c) < 1e-9;
  if (!has_square_corners(node) || !axis_aligned) {
    if (!shape) return;
    auto path = to_raster_path(shape->path);
    if (!path) return;
    mask = path_mask(w, h, *path, FillRule::NonZero, child_transform);
    if (!mask) return;
  }
  const LayerLink link{ix,      iy, mask ? &*mask : nullptr, context.layer_link,
                       &buffer, 1,  doc::BlendMode::Normal,  true};
  RenderContext inner = context;
  inner.layer_link = &link;
  if (context.needed) inner.needed = shifted(*context.needed, ix, iy);
  draw_children(inner, *region, node, child_transform, depth);
  copy_pixels_masked(buffer, ix, iy, *region, mask ? &*mask : nullptr);
  keep_offscreen(std::move(*region));
}

// The whole pixels a device box touches, within the buffer; a side that is
// not a number takes the buffer's edge.
struct PixelBox {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
std::optional<PixelBox> pixels_within(const geom::Bounds& box, const PixelBuffer& buffer) {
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

// Where a visible mask's group is drawn in a buffer of width × height: the
// box of it that the mask's picture and its siblings' content cover. With
// `cut`, the needed pixels cut the box, and `after[k]` is how far the
// masked siblings after the run's k-th record read behind themselves. The
// outline is a vector mask's; `copy` is the mask as drawn, not a mask.
struct MaskArea {
  Node copy;
  geom::Transform device;
  std::optional<RenderPath> outline;
  PixelBox box;
  bool cut = false;
  std::vector<double> after;
};
std::optional<MaskArea> mask_area(const RenderContext& context, std::uint32_t width, std::uint32_t height,
                                  const Node& node, const doc::PaintRun& run, const Node& mask_node,
                                  const geom::Transform& transform, std::uint32_t depth) {
  if (width >= kMaxRasterWidth) return std::nullopt;
  if (run.end <= run.start + 1 || run.end > node.children.size()) return std::nullopt;  // nothing is masked
  MaskArea out{mask_node, affine_mul(transform, mask_node.transform), std::nullopt, {}, false, {}};
  Node& copy = out.copy;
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
  PixelBuffer size;
  size.width = width;
  size.height = height;
  auto area = pixels_within(drawn, size);
  if (!area) return std::nullopt;
  // The masked siblings' needs, summed from the last one back: each one's
  // pixels must be right as far as the ones after it read.
  out.after.assign(run.end - run.start, 0.0);
  out.cut = context.needed && backdrop_need(context, copy, depth + 1) == 0;
  if (out.cut) {
    std::vector<double>& after = out.after;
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

// The context the run's k-th record (from the mask on) of a mask's group is
// drawn with: the needed pixels in the group's box as far as the ones after
// it read, or none when the needed pixels do not cut the box.
RenderContext masked_context(RenderContext inner, const RenderContext& context, const MaskArea& area,
                             std::size_t k) {
  inner.needed = area.cut ? std::optional(shifted(grown(*context.needed, area.after[k]), area.box.x, area.box.y))
                          : std::nullopt;
  return inner;
}

// A visible mask with the siblings it masks: the mask's picture (or
// outline) becomes coverage for the siblings drawn together. Outside what
// the mask draws its coverage is 0, so the mask and the content images need
// only cover that box of the buffer; the picture is the same as with
// buffer-sized images.
void draw_mask_group(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                     const doc::PaintRun& run, const Node& mask_node, const geom::Transform& transform,
                     std::uint32_t depth);

// Runs fn on the settings of every visible effect of the kind, in list
// order.
template <class Kind, class Fn>
void each_visible(const Node& node, Fn&& fn) {
  for (const doc::Effect& effect : node.cold().effects) {
    if (const auto* settings = std::get_if<Kind>(&effect.kind); settings && effect.visible) fn(*settings);
  }
}

template <class Kind>
bool has_visible(const Node& node) {
  return std::any_of(node.cold().effects.begin(), node.cold().effects.end(),
                     [](const doc::Effect& e) { return e.visible && std::holds_alternative<Kind>(e.kind); });
}

// The extra width a node's own glass effects need of its layer beyond the
// pixels it must get right: as far as the farthest one reads the backdrop
// beyond the pad its layer's backdrop is cropped with. A pixel is then
// read from the same backdrop pixels, frosted the same, as in any larger
// layer.
double own_glass_read(const RenderContext& context, const Node& node) {
  double beyond = 0;
  const double pad = backdrop_pad(node, context.zoom);
  each_visible<doc::Glass>(node, [&](const doc::Glass& glass) {
    beyond = std::max(beyond, glass_read(glass, context.zoom) - pad);
  });
  return beyond;
}

// The node's background blurs and glass over what lies behind its layer
// of width × height at (ix, iy), composed through the enclosing layers: the
// bottom of its layer. None when it has none. `field` is the glass's, as
// glass_layer takes it.
std::optional<PixelBuffer> backdrop_image(const RenderContext& context, const PixelBuffer& buffer, const Node& node,
                                          std::uint32_t width, std::uint32_t height, std::int32_t ix,
                                          std::int32_t iy, const geom::Transform& layer_transform,
                                          const std::optional<PixelRect>& field, BackdropShapes* made) {
  if (!has_backdrop_effects(node)) return std::nullopt;
  const auto shape = effect_shape_path(*context.document, node, context.text);
  if (!shape) return std::nullopt;
  const std::uint32_t pad = backdrop_pad(node, context.zoom);
  // The corner saturates at the 32-bit limits (and the smallest value is
  // then refused).
  auto corner = [&](std::int32_t v) {
    return std::max<std::int64_t>(std::int64_t{v} - pad, std::numeric_limits<std::int32_t>::min());
  };
  return backdrop_effects(buffer, context.layer_link, corner(ix), corner(iy), node, *shape, pad, width, height,
                          layer_transform, context.zoom, field, made);
}

}  // namespace

bool needs_layer(const Node& node) {
  if (node.opacity < 0.999f) return true;
  if (node.blend != doc::BlendMode::PassThrough && node.blend != doc::BlendMode::Normal) return true;
  if (std::any_of(node.cold().effects.begin(), node.cold().effects.end(),
                  [](const doc::Effect& e) { return e.visible; }))
    return true;
  if (node.blend != doc::BlendMode::Normal || node.children.empty()) return false;
  // A boolean operation's children are its geometry, not a group to composite.
  return doc::is_container(node.type()) && !node.is(NodeType::BooleanOp);
}

double layer_spread(const Node& node, double zoom) {
  double inner = 0;
  double in_turn = 0;
  double drop = 0;
  for (const doc::Effect& effect : node.cold().effects) {
    if (!effect.visible) continue;
    if (const auto* shadow = std::get_if<doc::DropShadow>(&effect.kind)) {
      drop = std::max(drop, shadow_carry(*shadow, zoom));
    } else if (const auto* inner_shadow = std::get_if<doc::InnerShadow>(&effect.kind)) {
      if (node.is(NodeType::Group)) inner = std::max(inner, shadow_carry(*inner_shadow, zoom));
    } else if (const auto* blur = std::get_if<doc::LayerBlur>(&effect.kind)) {
      in_turn += blur_support(blur_sigma(blur_reach(*blur), zoom));
    } else if (const auto* texture = std::get_if<doc::Texture>(&effect.kind)) {
      const double radius = texture->radius * zoom;
      if (std::isfinite(radius) && radius >= 0.5) in_turn += std::ceil(std::min(radius, kMaxEffectReach)) + 1;
    }
  }
  return inner + in_turn + drop;
}

double backdrop_need(const RenderContext& context, const Node& node, std::uint32_t depth) {
  if (!context.needs) return 0;
  if (depth > kMaxDrawDepth || !node.visible || node.opacity <= 0) return 0;
  auto own_need = [&] {
    if (!has_backdrop_effects(node)) return 0.0;
    return backdrop_pad(node, context.zoom) + own_glass_read(context, node);
  };
  auto total = [&](double children, double own) {
    if (!(children > 0) && !(own > 0)) return 0.0;
    const double need = (needs_layer(node) ? layer_spread(node, context.zoom) : 0) + children + own;
    return need < kUncut ? need : kUncut;
  };
  // Most layers have no children: nothing to keep for them.
  if (node.children.empty()) return total(0, own_need());
  auto& known = context.needs->by_id;
  if (const auto it = known.find(node.id); it != known.end()) return it->second;
  const double need = total(children_need(context, node, depth), own_need());
  known.emplace(node.id, need);
  return need;
}

namespace {

// The sum of the children's backdrop needs, for the children that are
// drawn as layers of their own.
double children_need(const RenderContext& context, const Node& node, std::uint32_t depth) {
  if (!context.needs || node.children.empty() || node.is(NodeType::BooleanOp)) return 0;
  const auto* section = node.as<doc::NodeKind::Section>();
  if (section && section->contents_hidden) return 0;
  double sum = 0;
  for (const Node* child : child_records(*context.document, node)) {
    if (child) sum += backdrop_need(context, *child, depth + 1);
  }
  return std::min(sum, kUncut);
}

// The extra width a node's own glass effects need of their distance field
// beyond the pixels the layer must get right.
double own_glass_margin(const RenderContext& context, const Node& node) {
  double margin = 0;
  each_visible<doc::Glass>(node, [&](const doc::Glass& glass) { margin += glass_margin(glass, context.zoom); });
  return margin;
}

// The parts of the cover check that read the record alone, after the
// cheapest ones: a normal blend, a rectangle, frame or section with square
// corners and an opaque solid fill.
bool plain_opaque_box(const Node& node) {
  if (node.blend != doc::BlendMode::Normal && node.blend != doc::BlendMode::PassThrough) return false;
  if (!node.is(NodeType::Rectangle) && !doc::is_frame_like(node.type()) && !node.is(NodeType::Section))
    return false;
  if (!has_square_corners(node)) return false;
  auto unit = [](float c) { return c >= 0 && c <= 1; };
  return std::any_of(node.fills->begin(), node.fills->end(), [&](const doc::Paint& p) {
    const auto* solid = std::get_if<doc::SolidPaint>(&p.kind);
    return solid && p.visible && p.opacity >= 1 && solid->color.a >= 1 &&
           (p.blend == doc::BlendMode::Normal || p.blend == doc::BlendMode::PassThrough) &&
           unit(solid->color.r) && unit(solid->color.g) && unit(solid->color.b);
  });
}

// Whether the record's box is at least as large as the rectangle on the
// device: a box smaller than the rectangle cannot hold it.
bool holds_area(const RecordFields& f, const geom::Transform& parent_transform, const PixelRect& rect) {
  const geom::Transform device = affine_mul(parent_transform, f.transform);
  const double det = device.a * device.d - device.b * device.c;
  const double area = static_cast<double>(rect.x1 - rect.x0) * static_cast<double>(rect.y1 - rect.y0);
  return std::abs(det) * f.width * f.height >= area;
}

// Whether drawing the node leaves every pixel of `rect` the same whatever
// lay under it: a plain box (no effects, full opacity, a normal blend,
// square corners) with an opaque solid fill whose box holds the whole
// rectangle. What it draws above its fill (children, strokes) does not
// depend on what lies below it as long as nothing of it reads behind
// itself, which the caller checks.
bool covers(const RenderContext& context, const Node& node, const geom::Transform& parent_transform,
            const PixelRect& rect) {
  if (!node.visible || node.is_mask || !(node.opacity >= 1) || !node.cold().effects.empty()) return false;
  if (!(node.width > 0) || !(node.height > 0)) return false;
  const geom::Transform device = affine_mul(parent_transform, node.transform);
  // Most layers are told apart by their area alone, before their paints
  // are looked at or any inverse is taken.
  if (!holds_area(RecordFields::of(node), parent_transform, rect)) return false;
  if (!plain_opaque_box(node) || context.outline_all || listed(context.outline_ids, node.id) ||
      listed(context.skip_ids, node.id))
    return false;
  const double k = std::sqrt(std::abs(device.a * device.d - device.b * device.c));
  if (!(k > 0) || !std::isfinite(k) || !geom::is_invertible(device)) return false;
  const geom::Transform back = geom::affine_inverse(device);
  // Every corner of the rectangle lies inside the box by a hundredth of a
  // pixel, so every pixel of it is wholly covered.
  const double inset = 0.01 / k;
  const auto x0 = static_cast<double>(rect.x0);
  const auto y0 = static_cast<double>(rect.y0);
  const auto x1 = static_cast<double>(rect.x1);
  const auto y1 = static_cast<double>(rect.y1);
  for (const geom::Point corner : {geom::Point{x0, y0}, geom::Point{x1, y0}, geom::Point{x0, y1}, geom::Point{x1, y1}}) {
    const geom::Point local = back.apply(corner);
    if (!(local.x >= inset && local.x <= node.width - inset && local.y >= inset && local.y <= node.height - inset))
      return false;
  }
  return true;
}

// The pixels each child (in paint order) must get right: the needed ones,
// grown by what each later child whose drawn box meets them reads behind
// itself (a child whose box misses them is not drawn, and reads nothing).
// `at` maps a place in paint order to the child's index; `depth` is the
// children's.
template <class At>
std::vector<PixelRect> areas_for_children(const RenderContext& context, std::span<const Node* const> kids,
                                          const geom::Transform& transform, std::uint32_t depth, const At& at) {
  std::vector<PixelRect> areas(kids.size());
  PixelRect area = *context.needed;
  const std::optional<double> zoom = context.approximate ? std::optional<double>(context.zoom) : std::nullopt;
  for (std::size_t k = kids.size(); k-- > 0;) {
    areas[k] = area;
    const Node* kid = kids[at(k)];
    const double need = kid ? backdrop_need(context, *kid, depth) : 0;
    if (!(need > 0)) continue;
    const geom::Bounds box = geom::transformed_rect_bounds(
        affine_mul(transform, kid->transform), local_drawn_bounds(*context.document, *kid, 0, zoom, context.text));
    // An empty box is never culled.
    if (box.width() == 0 || box.height() == 0 || meets(box, area)) area = grown(area, need);
  }
  return areas;
}

// The first child (in paint order) worth drawing: the last one that covers
// what must come out right over it and reads nothing behind itself, or the
// first. `at` maps a place in paint order to the child's index; `areas`
// are what each must get right (none: the needed pixels).
template <class At>
std::size_t first_shown(const RenderContext& context, std::span<const Node* const> kids,
                        std::span<const PixelRect> areas, const geom::Transform& transform, std::uint32_t depth,
                        const At& at, const KnownChildren* known = nullptr) {
  if (!context.needed) return 0;
  for (std::size_t k = kids.size(); k-- > 0;) {
    const std::size_t i = at(k);
    const PixelRect& area = areas.empty() ? *context.needed : areas[k];
    // What rules covering out by the known facts alone is passed over with
    // the record unread.
    if (known) {
      const ChildFacts* facts = known->facts_at(i);
      if (facts && (!facts->may_cover || !holds_area(facts->fields, transform, area))) continue;
    }
    const Node* kid = kids[i];
    if (kid && covers(context, *kid, transform, area) && backdrop_need(context, *kid, depth) == 0) return k;
  }
  return 0;
}

void draw_record(const RenderContext& context, PixelBuffer& buffer, doc::NodeId id, const Node* node,
                 const geom::Transform& parent_transform, std::uint32_t depth);
}  // namespace

bool may_cover(const Node& node) {
  // The record's own conditions of covers, all of them.
  if (!node.visible || node.is_mask || !(node.opacity >= 1) || !node.cold().effects.empty()) return false;
  if (!(node.width > 0) || !(node.height > 0)) return false;
  return plain_opaque_box(node);
}

void draw_node(const RenderContext& context, PixelBuffer& buffer, doc::NodeId id,
               const geom::Transform& parent_transform, std::uint32_t depth) {
  draw_record(context, buffer, id, context.document->node(id), parent_transform, depth);
}

namespace {

// Where a layer met by walk_reaching is drawn: its device transform, and
// the device area (view pixels) that every buffer it is drawn into lies
// in: its layers are cut to the buffers they are drawn in, grown by how far
// their effects carry, and to what the frames they lie in clip.
struct Reached {
  geom::Transform device;
  geom::Bounds area;
};

geom::Bounds meet_of(const geom::Bounds& a, const geom::Bounds& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Walks the layers under `root` that may reach the view's pixels, in paint
// order, calling `visit(node, reached)` on each until `more()` turns
// false. A boolean operation is visited but not its children: they are
// its geometry, combined with it.
template <class Visit, class More>
void walk_reaching(const doc::Document& document, doc::NodeId root, const geom::Transform& view_transform,
                   const PixelRect& view, const Visit& visit, const More& more) {
  const Node* top = document.node(root);
  if (!top) return;
  // `reach` is how far, in device pixels, the effects of a layer and of
  // those it lies in may carry what it draws; `area` is where the buffer
  // the layer is drawn into lies, before its own effects.
  struct Step {
    const Node* node;
    std::uint32_t depth;
    geom::Transform parent;
    double reach;
    geom::Bounds area;
  };
  const double zoom = std::sqrt(std::abs(view_transform.a * view_transform.d - view_transform.b * view_transform.c));
  std::vector<Step> stack;
  stack.push_back({top, 0, top->parent ? affine_mul(view_transform, doc::world_transform(document, *top->parent))
                                       : view_transform,
                   0,
                   {static_cast<double>(view.x0), static_cast<double>(view.y0), static_cast<double>(view.x1),
                    static_cast<double>(view.y1)}});
  while (!stack.empty() && more()) {
    const Step step = stack.back();
    stack.pop_back();
    const Node& node = *step.node;
    if (step.depth > kMaxDrawDepth || !node.visible) continue;
    const geom::Transform device = affine_mul(step.parent, node.transform);
    const double k = std::sqrt(std::abs(device.a * device.d - device.b * device.c));
    const double effects = node_effect_reach(node) * k;
    const double reach = step.reach + (effects < kUncut ? effects : kUncut);
    // As route_record cuts the node's layer to the buffer it is drawn in.
    const double own = std::min(node_effect_reach(node) * zoom, kMaxEffectReach);
    const double spread = std::isnan(own) ? kMaxEffectReach : own;
    const geom::Bounds area{step.area.x0 - spread, step.area.y0 - spread, step.area.x1 + spread,
                            step.area.y1 + spread};
    if (!node.is(NodeType::Page)) {
      const double g = doc::paint_outset(node);
      const geom::Bounds box = geom::transformed_rect_bounds(device, {-g, -g, node.width + g, node.height + g});
      if (meets(box, grown(view, reach))) visit(node, Reached{device, area});
    }
    if (node.is(NodeType::BooleanOp)) continue;
    const auto* section = node.as<doc::NodeKind::Section>();
    if (section && section->contents_hidden) continue;
    const std::vector<const Node*> kids = child_records(document, node);
    // What a frame clips its children to lies in its box; a pixel more for
    // the rounding of its clip region.
    geom::Bounds inner = area;
    if (clips_children(node)) {
      const geom::Bounds box = geom::transformed_rect_bounds(device, {0, 0, node.width, node.height});
      if (std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) && std::isfinite(box.y1))
        inner = meet_of(inner, {box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1});
    }
    // The first child drawn is visited first.
    const bool reversed = reversed_z(node);
    for (std::size_t i = 0; i < kids.size(); ++i) {
      const Node* child = kids[reversed ? i : kids.size() - 1 - i];
      if (child) stack.push_back({child, step.depth + 1, device, reach, inner});
    }
  }
}

// At most half a cache's entries are worked out ahead, so that what is
// made does not push itself out before it is drawn.
constexpr std::size_t kMostAhead = GeometryCache::kCapacity / 2;

}  // namespace

ShapesAhead::ShapesAhead(const doc::Document& document, std::span<const doc::NodeId> roots,
                         const geom::Transform& view_transform, const PixelRect& view, const TextServices* text) {
  const int concurrency = tbb::this_task_arena::max_concurrency();
  if (concurrency <= 1) return;
  std::vector<doc::NodeId> ids(roots.begin(), roots.end());
  strokes_ = std::jthread([&document, ids, view_transform, view](const std::stop_token& stop) {
    std::size_t budget = kMostAhead;
    for (doc::NodeId id : ids) {
      walk_reaching(
          document, id, view_transform, view,
          [&](const Node& node, const Reached&) {
            if (!node.is(NodeType::Group) && !node.is(NodeType::Text) && !node.is(NodeType::BooleanOp) &&
                has_visible_stroke_paint(node) && node.stroke->weight > 0 &&
                stroke_outlined(node, node_has_fill(node))) {
              (void)node_stroke_path(document, node);
              --budget;
            }
          },
          [&] { return budget > 0 && !stop.stop_requested(); });
    }
  });
  // Boolean operations cost the most one by one (a single one can take as
  // long as the rest of the picture): they are combined a few at once, on
  // an arena of their own so that the drawing thread, waiting for its own
  // pieces, never takes one of them up.
  shapes_ = std::jthread([&document, ids, view_transform, view, text, concurrency](const std::stop_token& stop) {
    std::vector<const Node*> booleans;
    for (doc::NodeId id : ids) {
      walk_reaching(
          document, id, view_transform, view,
          [&](const Node& node, const Reached&) {
            if (node.is(NodeType::BooleanOp)) booleans.push_back(&node);
          },
          [&] { return booleans.size() < kMostAhead && !stop.stop_requested(); });
    }
    if (booleans.empty()) return;
    tbb::task_arena arena(std::max(2, concurrency / 2));
    arena.execute([&] {
      tbb::parallel_for(
          tbb::blocked_range<std::size_t>(0, booleans.size(), 1),
          [&](const tbb::blocked_range<std::size_t>& range) {
            for (std::size_t i = range.begin(); i != range.end() && !stop.stop_requested(); ++i)
              (void)render_path(document, *booleans[i], 0, text);
          },
          tbb::simple_partitioner());
    });
  });
}

// The threads are asked to stop and joined as they go.
ShapesAhead::~ShapesAhead() = default;

void ShapesAhead::wait() {
  if (strokes_.joinable()) strokes_.join();
  if (shapes_.joinable()) shapes_.join();
}

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// How a record is drawn once it has passed culling: not at all, straight
// into the buffer (outlined, approximated, or its content alone), or
// through an offscreen layer of its own.
struct Route {
  enum class Kind { Skip, Outline, Approximate, Content, Layer };
  Kind kind = Kind::Skip;
  geom::Transform device;
  // The device box everything drawn lies in; not a number when unknown.
  geom::Bounds box{kNan, kNan, kNan, kNan};
  // Layer: where the layer lies in the buffer, its size, and the needed
  // pixels its content must get right (buffer pixels).
  std::int32_t ix = 0;
  std::int32_t iy = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<PixelRect> carried;
  // Layer: with glass cut to the needed pixels, the rectangle (layer
  // pixels) its distance field is worked out over.
  std::optional<PixelRect> field;
  // Approximate: what is known of a layer without children (its facts
  // hold a leaf) and its average colours.
  const ChildFacts* leaf = nullptr;
  const KnownChildren* known = nullptr;
};

// `facts`, when given, are what is known of the record from its index:
// the same values as asking the record.
Route route_record(const RenderContext& context, const PixelBuffer& buffer, doc::NodeId id, const Node* node,
                   const geom::Transform& parent_transform, std::uint32_t depth,
                   const ChildFacts* facts = nullptr, const KnownChildren* known = nullptr) {
  Route route;
  if (depth > kMaxDrawDepth || listed(context.skip_ids, id)) return route;
  if (!node) return route;
  // With facts the record itself is read only if it is drawn some other
  // way than approximately.
  const RecordFields own = facts ? facts->fields : RecordFields::of(*node);
  if (own.is_mask) return route;
  const bool outlined = context.outline_all || listed(context.outline_ids, id);
  route.device = affine_mul(parent_transform, own.transform);
  const geom::Transform& device = route.device;
  if (!own.visible) {
    if (context.outline_hidden && outlined) route.kind = Route::Kind::Outline;
    return route;
  }
  if (own.opacity <= 0) return route;

  // Culling, before anything is allocated.
  const std::optional<double> zoom = context.approximate ? std::optional<double>(context.zoom) : std::nullopt;
  const geom::Bounds local =
      facts ? geom::Bounds{-facts->outset, -facts->outset, own.width + facts->outset, own.height + facts->outset}
            : local_drawn_bounds(*context.document, *node, 0, zoom, context.text);
  const geom::Bounds box = geom::transformed_rect_bounds(device, local);
  route.box = box;
  const double reach = std::min((facts ? facts->effect_reach : node_effect_reach(*node)) * context.zoom, kMaxEffectReach);
  const double max_x = buffer.width + reach;
  const double max_y = buffer.height + reach;
  auto clamp_side = [](double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); };
  const geom::Bounds clipped{clamp_side(box.x0, -reach, max_x), clamp_side(box.y0, -reach, max_y),
                             std::isnan(box.x1) ? max_x : std::clamp(box.x1, -reach, max_x),
                             std::isnan(box.y1) ? max_y : std::clamp(box.y1, -reach, max_y)};
  const bool empty_box = box.width() == 0 || box.height() == 0;
  if (!empty_box && !(clipped.width() > 0 && clipped.height() > 0)) return route;
  // Everything a layer puts into its buffer lies in its drawn box.
  if (context.needed && !empty_box && !meets(box, *context.needed)) return route;
  if (context.stats) ++context.stats->drawn;

  if (outlined) {
    route.kind = Route::Kind::Outline;
    return route;
  }
  if (context.approximate && std::max(box.width(), box.height()) < 2 &&
      (facts ? facts->approximable : can_approximate(*context.document, *node, 0))) {
    route.kind = Route::Kind::Approximate;
    if (facts && facts->has_leaf && known) {
      route.leaf = facts;
      route.known = known;
    }
    return route;
  }
  if (!(facts ? facts->layer : needs_layer(*node))) {
    route.kind = Route::Kind::Content;
    return route;
  }

  // The node's own layer, only as large as its visible part. With needed
  // pixels, only as large as the part of them that its effects carry into
  // them, and what its content reads around that.
  double x0 = std::floor(clipped.x0);
  double y0 = std::floor(clipped.y0);
  double x1 = std::ceil(clipped.x1);
  double y1 = std::ceil(clipped.y1);
  // The glass's field: the layer as large as its distance field must see.
  double fx0 = x0;
  double fy0 = y0;
  double fx1 = x1;
  double fy1 = y1;
  if (context.needed) {
    route.carried = grown(*context.needed, layer_spread(*node, context.zoom));
    const double inner = children_need(context, *node, depth);
    const PixelRect cut = grown(*route.carried, inner + own_glass_read(context, *node));
    x0 = std::max(x0, static_cast<double>(cut.x0));
    y0 = std::max(y0, static_cast<double>(cut.y0));
    x1 = std::min(x1, static_cast<double>(cut.x1));
    y1 = std::min(y1, static_cast<double>(cut.y1));
    if (const double margin = own_glass_margin(context, *node); margin > 0) {
      const PixelRect seen = grown(*route.carried, inner + margin);
      fx0 = std::max(fx0, static_cast<double>(seen.x0));
      fy0 = std::max(fy0, static_cast<double>(seen.y0));
      fx1 = std::min(fx1, static_cast<double>(seen.x1));
      fy1 = std::min(fy1, static_cast<double>(seen.y1));
      route.field.emplace();
    }
  }
  if (!std::isfinite(x0) || !std::isfinite(y0) || !(x1 - x0 >= 1) || !(y1 - y0 >= 1)) return route;
  route.kind = Route::Kind::Layer;
  route.ix = saturate_i32(x0);
  route.iy = saturate_i32(y0);
  route.width = static_cast<std::uint32_t>(std::min(x1 - x0, double{kMaxSide}));
  route.height = static_cast<std::uint32_t>(std::min(y1 - y0, double{kMaxSide}));
  if (route.field) {
    // The field holds the layer: the layer's cut is the field's, grown by
    // less, within the same drawn box; it is as large as a layer may be.
    const auto side = [](double v) { return static_cast<std::int64_t>(v); };
    *route.field = {side(fx0 - x0), side(fy0 - y0), side(std::min(fx1, fx0 + double{kMaxSide}) - x0),
                    side(std::min(fy1, fy0 + double{kMaxSide}) - y0)};
  }
  return route;
}

// A record's own layer, drawn: the layer and the drop shadows made from
// it, each composed into the buffer at (ix, iy) in turn.
struct DrawnLayer {
  std::int32_t ix = 0;
  std::int32_t iy = 0;
  std::optional<PixelBuffer> layer;
  std::vector<std::pair<PixelBuffer, doc::BlendMode>> shadows;
  float opacity = 1;
  doc::BlendMode blend = doc::BlendMode::Normal;
};

// Whether a layer of the route may be made: it is refused as the field it
// is cut from would be.
bool layer_allowed(const Route& route) {
  const std::optional<PixelRect>& field = route.field;
  if (field && !within_offscreen_limits(static_cast<std::uint64_t>(field->x1 - field->x0),
                                        static_cast<std::uint64_t>(field->y1 - field->y0)))
    return false;
  return within_offscreen_limits(route.width, route.height);
}

// A record's stroke outline worked out ahead, as the rasteriser takes it,
// with its coverage: draw_own_strokes fills the record's strokes through
// it instead of working the outline out again while it is set on its
// thread for that record under that transform.
struct PreparedStroke {
  const Node* node = nullptr;
  geom::Transform transform;
  const PreparedCoverage* coverage = nullptr;
};
thread_local const PreparedStroke* prepared_stroke = nullptr;

// A record's stroke outline as the rasteriser takes it, and its fill rule.
struct StrokeRaster {
  RasterPath path;
  FillRule rule = FillRule::NonZero;
};
std::optional<StrokeRaster> stroke_raster(const RenderContext& context, const Node& node,
                                          const std::optional<RenderPath>& shape);

std::ptrdiff_t prepare_layer_coverage(const RenderContext& context, const Node& node, const Route& route,
                                      const geom::Transform& layer_transform,
                                      std::vector<PreparedCoverage>& coverage);

// What the backdrop effects of a layer that reads behind itself work out
// from its shape alone, worked out on the pool as soon as the layer is
// met, while it waits for what lies behind it; or by the layer's drawing
// itself if no thread has begun it by then; and the coverage its layer's
// own fills and strokes are drawn through.
struct ShapesOfReader {
  enum : int { kWaiting = 0, kWorking = 1, kDone = 2 };
  std::atomic<int> state{kWaiting};
  std::optional<BackdropShapes> shapes;
  // The coverage of the layer's own fills and strokes (prepare_layer_coverage),
  // and where in it the strokes' is (-1: none).
  std::vector<PreparedCoverage> coverage;
  std::ptrdiff_t stroke_at = -1;
  std::exception_ptr error;

  // While it waits for its pieces on the pool its thread takes up nothing
  // else, which might be the very layer that then waits for it.
  // A failure is kept for the layer's drawing and the state still ends
  // done: a layer waiting for shapes that never come would wait for ever.
  void work_out(const RenderContext& context, const Node& node, const Route& route) {
    try {
      tbb::this_task_arena::isolate([&] {
        const auto shape = effect_shape_path(*context.document, node, context.text);
        if (!shape) return;
        const geom::Transform layer_transform =
            translated(-static_cast<double>(route.ix), -static_cast<double>(route.iy), route.device);
        shapes = backdrop_shapes(node, *shape, route.width, route.height, layer_transform, context.zoom, route.field);
        stroke_at = prepare_layer_coverage(context, node, route, layer_transform, coverage);
      });
    } catch (...) {
      error = std::current_exception();
    }
    state.store(kDone, std::memory_order_release);
    state.notify_all();
  }
  bool claim() {
    int expected = kWaiting;
    return state.compare_exchange_strong(expected, kWorking, std::memory_order_acq_rel);
  }
  void wait_done() const {
    for (int s = state.load(std::memory_order_acquire); s != kDone; s = state.load(std::memory_order_acquire))
      state.wait(s, std::memory_order_acquire);
  }
  // The shapes, once worked out here or elsewhere.
  BackdropShapes* get(const RenderContext& context, const Node& node, const Route& route) {
    if (claim()) work_out(context, node, route);
    wait_done();
    if (error) std::rethrow_exception(error);
    return shapes ? &*shapes : nullptr;
  }
};

// While one lives, a reader's layer is filled and stroked through the
// coverage worked out with its shapes, if any.
class LayerCoverageGiven {
 public:
  LayerCoverageGiven(const ShapesOfReader* ahead, const Node& node, const geom::Transform& transform)
      : stroke_{&node, transform,
                ahead && ahead->stroke_at >= 0 ? &ahead->coverage[static_cast<std::size_t>(ahead->stroke_at)]
                                               : nullptr},
        outer_(std::exchange(prepared_stroke, stroke_.coverage ? &stroke_ : prepared_stroke)) {
    if (ahead && !ahead->coverage.empty()) coverage_.emplace(&ahead->coverage);
  }
  ~LayerCoverageGiven() { prepared_stroke = outer_; }
  LayerCoverageGiven(const LayerCoverageGiven&) = delete;
  LayerCoverageGiven& operator=(const LayerCoverageGiven&) = delete;

 private:
  PreparedStroke stroke_;
  const PreparedStroke* outer_;
  std::optional<CoverageGiven> coverage_;
};

// The layer of a record routed to one: `buffer` is only read, and only by
// the record's own backdrop effects and those of what it holds. `ahead`,
// when given, holds what its backdrop effects work out from its shape.
DrawnLayer draw_own_layer(const RenderContext& context, const PixelBuffer& buffer, const Node& node,
                          const Route& route, std::uint32_t depth, ShapesOfReader* ahead = nullptr) {
  DrawnLayer out;
  out.ix = route.ix;
  out.iy = route.iy;
  out.opacity = layer_opacity(node.opacity);
  out.blend = node.blend;
  const std::int32_t ix = route.ix;
  const std::int32_t iy = route.iy;
  const geom::Transform layer_transform =
      translated(-static_cast<double>(ix), -static_cast<double>(iy), route.device);
  // The backdrop effects' image is the layer's bottom: drawn over the
  // empty layer it gives its own bytes, so the layer's size of it becomes
  // the layer without a layer cleared first.
  if (!layer_allowed(route)) return out;
  BackdropShapes* made = ahead ? ahead->get(context, node, route) : nullptr;
  std::optional<PixelBuffer> under =
      backdrop_image(context, buffer, node, route.width, route.height, ix, iy, layer_transform, route.field, made);
  if (under && under->width == route.width && under->height == route.height) {
    out.layer = std::move(under);
  } else {
    out.layer = take_offscreen(route.width, route.height);
    if (out.layer && under) draw_pixmap(*out.layer, 0, 0, *under, 1, RasterOp::SourceOver);
    if (under) keep_offscreen(std::move(*under));
  }
  if (!out.layer) return out;
  PixelBuffer& layer = *out.layer;
  if (context.stats) {
    ++context.stats->layers;
    context.stats->layer_pixels += std::uint64_t{layer.width} * layer.height;
  }
  const doc::Document& document = *context.document;
  const double scale = context.zoom;

  // The shape is kept for inner shadows drawn right after the fills.
  std::optional<RenderPath> shape;
  if (has_visible<doc::InnerShadow>(node)) shape = render_path(document, node, 0, context.text);
  std::optional<InnerShadowHook> hook;
  if (shape)
    hook = InnerShadowHook{&*shape, layer.width, layer.height, layer_transform};
  const LayerLink link{ix, iy, nullptr, context.layer_link, &buffer, out.opacity, node.blend, false};
  RenderContext inner = context;
  inner.layer_link = &link;
  if (route.carried) inner.needed = shifted(*route.carried, ix, iy);
  {
    const LayerCoverageGiven given(ahead, node, layer_transform);
    draw_node_content(inner, layer, node, layer_transform, depth, hook ? &*hook : nullptr);
  }
  if (ahead) std::vector<PreparedCoverage>().swap(ahead->coverage);

  if (node.is(NodeType::Group) && has_visible<doc::InnerShadow>(node)) {
    PixelBuffer drawn = copy_offscreen(layer);
    each_visible<doc::InnerShadow>(node, [&](const doc::Shadow& shadow) {
      if (auto image = group_inner_shadow(drawn, scale, shadow)) {
        draw_pixmap(layer, 0, 0, *image, 1, RasterOp::SourceOver);
        keep_offscreen(std::move(*image));
      }
    });
    keep_offscreen(std::move(drawn));
  }
  // The seed of the grain is the id's low 32 bits.
  const auto seed = static_cast<std::uint32_t>(node.id);
  for (const doc::Effect& effect : node.cold().effects) {
    if (!effect.visible) continue;
    if (const auto* blur = std::get_if<doc::LayerBlur>(&effect.kind)) {
      layer_blur(layer, *blur, node.width, node.height, layer_transform, scale);
    } else if (const auto* noise = std::get_if<doc::Noise>(&effect.kind)) {
      apply_noise(layer, *noise, layer_transform, seed);
    } else if (const auto* texture = std::get_if<doc::Texture>(&effect.kind)) {
      apply_texture(layer, *texture, layer_transform, scale, seed);
    }
  }
  if (has_visible<doc::DropShadow>(node)) {
    const ShadowSource source = shadow_source(document, node, layer, layer_transform, scale, context.text);
    each_visible<doc::DropShadow>(node, [&](const doc::Shadow& shadow) {
      if (auto image = drop_shadow(source, shadow)) out.shadows.emplace_back(std::move(*image), shadow.blend);
    });
  }
  return out;
}

// Composes the layer and its shadows, then keeps their stores for later
// layers.
void compose_layer(PixelBuffer& buffer, DrawnLayer&& drawn) {
  if (!drawn.layer) return;
  for (auto& [image, blend] : drawn.shadows) {
    composite_layer(buffer, drawn.ix, drawn.iy, image, drawn.opacity, blend);
    keep_offscreen(std::move(image));
  }
  composite_layer(buffer, drawn.ix, drawn.iy, *drawn.layer, drawn.opacity, drawn.blend);
  keep_offscreen(std::move(*drawn.layer));
}

// The parts of draw_node_content for a container drawn straight that does
// not clip its children: its fills, below them, and its strokes, above.
bool strokes_drawn(const Node& node) { return has_visible_stroke_paint(node) && node.stroke->weight > 0; }
void draw_own_fills(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                    const geom::Transform& transform);
void draw_own_strokes(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                      const geom::Transform& transform, const std::optional<RenderPath>& shape);

// What draw_straight draws of a record's content: all of it, or only its
// fills or its strokes, its children being drawn apart between the two.
enum class ContentPart { All, Fills, Strokes };

// A record routed to be drawn straight into the buffer.
void draw_straight(const RenderContext& context, PixelBuffer& buffer, const Node& node, const Route& route,
                   std::uint32_t depth, ContentPart part = ContentPart::All) {
  if (route.kind == Route::Kind::Outline) {
    RenderContext outline = context;
    outline.outline_all = true;
    draw_outline(outline, buffer, node, route.device, depth);
  } else if (route.kind == Route::Kind::Approximate) {
    if (route.leaf) {
      const ChildFacts& facts = *route.leaf;
      draw_approximate_leaf(context, buffer, facts.fields, facts.leaf, route.known->colors_of(facts),
                            route.known->stroke_of(facts), route.device, depth);
    } else {
      draw_approximate(context, buffer, node, route.device, std::nullopt, 1, depth);
    }
  } else if (route.kind == Route::Kind::Content) {
    if (part == ContentPart::Fills)
      draw_own_fills(context, buffer, node, route.device);
    else if (part == ContentPart::Strokes)
      draw_own_strokes(context, buffer, node, route.device, std::nullopt);
    else
      draw_node_content(context, buffer, node, route.device, depth);
  }
}

// draw_node for a record already looked up (none for a missing layer).
void draw_record(const RenderContext& context, PixelBuffer& buffer, doc::NodeId id, const Node* node,
                 const geom::Transform& parent_transform, std::uint32_t depth) {
  const Route route = route_record(context, buffer, id, node, parent_transform, depth);
  if (route.kind == Route::Kind::Layer) {
    compose_layer(buffer, draw_own_layer(context, buffer, *node, route, depth));
    return;
  }
  if (route.kind != Route::Kind::Skip) draw_straight(context, buffer, *node, route, depth);
}

// Pattern tiles being drawn on this thread: a pattern inside a pattern
// inside a pattern is not drawn. A layer drawn for a drawer on another
// thread counts the tiles its drawer was in.
thread_local int pattern_nesting = 0;
struct NestingGuard {
  NestingGuard() { ++pattern_nesting; }
  ~NestingGuard() { --pattern_nesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

// The shader of a pattern fill worked out ahead for a record drawn
// straight into a buffer: the paint, the transform, the fill path's bounds
// and the buffer's size it was worked out for, which fill_with_paints
// takes instead of working it out again while these are set on its thread.
struct PreparedFill {
  const doc::Paint* paint = nullptr;
  geom::Transform transform;
  geom::Bounds bounds;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<Shader> shader;
};
thread_local const std::vector<PreparedFill>* prepared_fills = nullptr;

std::optional<Shader> paint_shader_for_fill(const doc::Paint& paint, double width, double height, double k,
                                            const doc::Document& document, double time,
                                            const TextServices* text, const RasterPath& path,
                                            const geom::Transform& transform, const PixelBuffer& buffer,
                                            TilesAhead* tiles);

bool visible_pattern(const doc::Paint& paint) {
  return std::holds_alternative<doc::PatternPaint>(paint.kind) && paint.visible && paint.opacity > 0;
}

// Whether draw_straight fills the record's own shape.
bool fills_shape(const RenderContext& context, const Node& node, const Route& route) {
  if (route.kind != Route::Kind::Content || context.approximate) return false;
  return !node.is(NodeType::Page) && !node.is(NodeType::Group) && !node.is(NodeType::Text) && node_has_fill(node);
}

// Whether draw_straight fills the record's own shape through paints of
// the buffer's, whose coverage (and paints' rows, see prepare_paints) are
// worth working out ahead: a plus-darker paint is filled into a buffer of
// its own, and a small shape's coverage costs less than handing it to the
// pool. With the paints' rows worked out ahead, the generated page's view
// took about 3 % less time from 16384 pixels on than from 65536 on.
constexpr double kMinAheadCoverPixels = 16 * 1024;
bool fills_own_shape(const RenderContext& context, const Node& node, const Route& route) {
  const geom::Bounds& box = route.box;
  if (!(box.width() * box.height() >= kMinAheadCoverPixels)) return false;
  return fills_shape(context, node, route) &&
         std::any_of(node.fills->begin(), node.fills->end(), [](const doc::Paint& paint) {
           return paint.visible && paint.opacity > 0 && paint.blend != doc::BlendMode::PlusDarker;
         });
}

// Whether draw_straight strokes the record through paints of the
// buffer's, whose outline and coverage are worth working out ahead: a
// large outline costs more to work out and to scan convert than its
// paints cost to blend, once per paint.
bool strokes_own_shape(const RenderContext& context, const Node& node, const Route& route) {
  const geom::Bounds& box = route.box;
  if (!(box.width() * box.height() >= kMinAheadCoverPixels)) return false;
  if (route.kind != Route::Kind::Content || context.approximate || !strokes_drawn(node)) return false;
  return !node.is(NodeType::Page) && !node.is(NodeType::Group) && !node.is(NodeType::Text) &&
         std::any_of(node.strokes->begin(), node.strokes->end(), [](const doc::Paint& paint) {
           return paint.visible && paint.opacity > 0 && paint.blend != doc::BlendMode::PlusDarker;
         });
}

// The coverage of a record's stroke outline under the route's transform
// in `buffer`, worked out ahead into `coverage`; where in it, or -1 when
// there is no outline to fill.
std::ptrdiff_t prepare_stroke_coverage(const RenderContext& context, const Node& node, const Route& route,
                                       const PixelBuffer& buffer, std::vector<PreparedCoverage>& coverage) {
  auto stroke = stroke_raster(context, node, std::nullopt);
  if (!stroke) return -1;
  coverage.push_back(
      prepare_coverage(std::move(stroke->path), stroke->rule, route.device, buffer.width, buffer.height));
  return static_cast<std::ptrdiff_t>(coverage.size()) - 1;
}

// What a reader's layer fills and strokes its own shape through, worked
// out with its shapes into `coverage`: the coverage of its fills and of its
// strokes in the layer, each when a record drawn straight there would get
// it worked out ahead; where in it the strokes' is, or -1.
std::ptrdiff_t prepare_layer_coverage(const RenderContext& context, const Node& node, const Route& route,
                                      const geom::Transform& layer_transform,
                                      std::vector<PreparedCoverage>& coverage) {
  // Its content is drawn into the layer as a record's drawn straight is.
  Route content = route;
  content.kind = Route::Kind::Content;
  content.device = layer_transform;
  if (fills_own_shape(context, node, content)) {
    const auto shape = render_path(*context.document, node, 0, context.text);
    if (auto path = shape ? to_raster_path(shape->path) : std::nullopt) {
      coverage.push_back(prepare_coverage(std::move(*path),
                                          shape->even_odd ? FillRule::EvenOdd : FillRule::NonZero,
                                          layer_transform, route.width, route.height));
    }
  }
  if (!strokes_own_shape(context, node, content)) return -1;
  PixelBuffer size;
  size.width = route.width;
  size.height = route.height;
  return prepare_stroke_coverage(context, node, content, size, coverage);
}

// Whether draw_straight fills the record's own shape with a pattern, whose
// tile is worth drawing ahead.
bool fills_with_pattern(const RenderContext& context, const Node& node, const Route& route) {
  return fills_shape(context, node, route) && std::any_of(node.fills->begin(), node.fills->end(), visible_pattern);
}

// What draw_node_content fills the record's shape through, in `buffer`
// under the route's transform: the shaders of its pattern fills, and into
// `coverage`, when given, the shape's coverage.
std::vector<PreparedFill> prepare_pattern_fills(const RenderContext& context, const Node& node, const Route& route,
                                                const PixelBuffer& buffer,
                                                std::vector<PreparedCoverage>* coverage = nullptr) {
  std::vector<PreparedFill> out;
  const auto shape = render_path(*context.document, node, 0, context.text);
  auto path = shape ? to_raster_path(shape->path) : std::nullopt;
  if (!path) return out;
  const geom::Transform& t = route.device;
  const double k = std::sqrt(std::abs(t.a * t.d - t.b * t.c));
  for (const doc::Paint& paint : *node.fills) {
    if (!visible_pattern(paint)) continue;
    out.push_back({&paint, t, path->bounds, buffer.width, buffer.height,
                   paint_shader_for_fill(paint, node.width, node.height, k, *context.document, context.time,
                                         context.text, *path, t, buffer, context.tiles)});
  }
  if (coverage) {
    const FillRule rule = shape->even_odd ? FillRule::EvenOdd : FillRule::NonZero;
    coverage->push_back(prepare_coverage(std::move(*path), rule, t, buffer.width, buffer.height));
  }
  return out;
}

// The rows of `paints` (a record's fills or its strokes) worked out ahead
// over `coverage`, the coverage prepared for them, each as fill_with_paints
// would fill it there: a pattern through the shader worked out ahead for it
// in `fills`, if any.
void prepare_paints(const RenderContext& context, const Node& node, std::span<const doc::Paint> paints,
                    const std::vector<PreparedFill>& fills, PreparedCoverage& coverage) {
  const geom::Transform& t = coverage.transform;
  const double k = std::sqrt(std::abs(t.a * t.d - t.b * t.c));
  for (const doc::Paint& paint : paints) {
    if (!paint.visible || !(paint.opacity > 0) || paint.blend == doc::BlendMode::PlusDarker) continue;
    std::optional<Shader> shader;
    if (visible_pattern(paint)) {
      // A pattern's tile is only taken as worked out ahead for it.
      if (!geom::is_invertible(t)) continue;
      const auto fill = std::find_if(fills.begin(), fills.end(), [&](const PreparedFill& f) {
        return f.paint == &paint && f.transform == t && f.bounds == coverage.path.bounds &&
               f.width == coverage.width && f.height == coverage.height;
      });
      if (fill == fills.end()) continue;
      shader = fill->shader;
    } else {
      shader = paint_shader(paint, node.width, node.height, k, *context.document, context.time, context.text);
    }
    if (shader) prepare_paint(coverage, *shader, raster_op(paint.blend), {&paint, node.width, node.height});
  }
}

// At most this many children of a layer that reads behind itself or of a
// record drawn apart, and layers of this many pixels, are drawn ahead of
// it, its children's children drawn apart included.
constexpr std::size_t kMaxAheadLayers = 16;
constexpr std::uint64_t kMaxAheadPixels = std::uint64_t{8} << 20;
// And at most this many of its children drawn straight get their shape's
// coverage worked out ahead besides.
constexpr std::size_t kMaxAheadCovers = 32;
// How many levels of records drawn apart (and of layers that read behind
// themselves) below its children the walk ahead of a record looks into. A
// frame whose children were walked ahead by the frame it lies in walks
// none of its own, so at one level the children of a frame within a frame
// met early were walked only once their frame was drawn: the shapes of a
// reader among them were then worked out by the very thread that drew it.
constexpr int kAheadLevels = 2;
// The shapes of at most this many readers, of at most kMaxAheadPixels in
// all, are started as a picture starts, among at most this many records
// met in paint order.
constexpr std::size_t kFirstReaders = 4;
constexpr std::size_t kFirstReaderVisits = 1024;

// Where the shapes of the picture's first readers are queued: an arena the
// pool's threads serve before the others, so that with the pool full, as
// it is in a picture's first milliseconds, the first thread free takes
// them up, and their pieces with them, ahead of the work of records drawn
// later.
tbb::task_arena& first_readers_arena() {
  static tbb::task_arena arena(tbb::task_arena::automatic, 1, tbb::task_arena::priority::high);
  return arena;
}

// The readers' shapes queued on an arena and not yet run. A queued task
// outlives the picture that queued it (it usually finds its shapes claimed
// and only lets go of them), so a process ending right after a picture
// would drop what the task holds unreleased. The process waits at exit,
// a bounded while, until every queued one has run.
class QueuedReaders {
 public:
  static QueuedReaders& get() {
    static QueuedReaders* const queued = [] {
      // The workers and the arena first, so that both are still there
      // while the exit waits for the tasks queued on them.
      end_workers_before_exit();
      (void)first_readers_arena();
      auto* q = new QueuedReaders;
      std::atexit([] { QueuedReaders::get().wait_all(std::chrono::seconds(5)); });
      return q;
    }();
    return *queued;
  }
  // One queued task counted from when it is made until it is let go of.
  class Count {
   public:
    explicit Count(QueuedReaders* queued) : queued_(queued) { queued_->add(); }
    Count(Count&& other) noexcept : queued_(std::exchange(other.queued_, nullptr)) {}
    Count(const Count&) = delete;
    Count& operator=(const Count&) = delete;
    Count& operator=(Count&&) = delete;
    ~Count() {
      if (queued_) queued_->done();
    }

   private:
    QueuedReaders* queued_;
  };
  void wait_all(std::chrono::milliseconds at_most) {
    std::unique_lock guard(lock_);
    all_done_.wait_for(guard, at_most, [&] { return pending_ == 0; });
  }

 private:
  std::mutex lock_;
  std::condition_variable all_done_;
  std::int64_t pending_ = 0;

  void add() {
    const std::lock_guard guard(lock_);
    ++pending_;
  }
  void done() {
    const std::lock_guard guard(lock_);
    if (--pending_ == 0) all_done_.notify_all();
  }
};

// A queued task counted until what it holds is let go of: members are
// destroyed last declared first, so the count ends after the work's state.
template <class Work>
struct QueuedReader {
  QueuedReaders::Count count;
  Work work;
  void operator()() const { work(); }
};

// The children of `node` as the request's index knows them; none without
// an index of the request's document.
const KnownChildren* known_children(const RenderContext& context, const Node& node) {
  if (!context.index || &context.index->document() != context.document) return nullptr;
  return &context.index->children(node);
}

// How draw_children draws the children of a node without masks among
// them: the records, where each lies in paint order, what each must get
// right, and the first worth drawing. `depth` is the node's.
struct ChildPlan {
  const KnownChildren* known = nullptr;
  std::vector<const Node*> looked_up;
  bool any_mask = false;
  bool reversed = false;
  std::vector<PixelRect> areas;
  std::size_t first = 0;

  std::span<const Node* const> kids() const {
    return known ? std::span<const Node* const>(known->kids) : std::span<const Node* const>(looked_up);
  }
  std::size_t at(std::size_t k) const { return reversed ? kids().size() - 1 - k : k; }
  // The context the k-th (in paint order) is drawn with.
  RenderContext context_at(const RenderContext& context, std::size_t k) const {
    return !areas.empty() && areas[k] != *context.needed ? needing(context, areas[k]) : context;
  }
};

ChildPlan plan_children(const RenderContext& context, const Node& node, const geom::Transform& transform,
                        std::uint32_t depth) {
  ChildPlan plan;
  plan.known = known_children(context, node);
  if (!plan.known) plan.looked_up = child_records(*context.document, node);
  const std::span<const Node* const> kids = plan.kids();
  plan.any_mask = plan.known ? plan.known->any_mask
                             : std::any_of(kids.begin(), kids.end(), [](const Node* kid) { return kid && kid->is_mask; });
  if (plan.any_mask) return plan;
  plan.reversed = reversed_z(node);
  const auto at = [&](std::size_t k) { return plan.at(k); };
  // With needed pixels, each child must get right as far around them as
  // the children after it read behind themselves.
  if (context.needed && context.needs) plan.areas = areas_for_children(context, kids, transform, depth + 1, at);
  // What lies under a child that covers the needed pixels is not seen.
  plan.first = first_shown(context, kids, plan.areas, transform, depth + 1, at, plan.known);
  return plan;
}

// The pixels each run of children with masks among them (in paint order)
// must get right: the needed ones, grown by what the runs after it read
// behind themselves; none without needed pixels or needs kept. `depth` is
// the node's.
std::vector<PixelRect> areas_for_runs(const RenderContext& context, std::span<const Node* const> kids,
                                      std::span<const doc::PaintRun> runs, std::uint32_t depth) {
  std::vector<PixelRect> areas;
  if (!context.needed || !context.needs) return areas;
  std::vector<double> later(runs.size(), 0.0);
  for (std::size_t k = runs.size(); k-- > 1;) {
    double need = 0;
    for (std::size_t i = runs[k].start; i < std::min(runs[k].end, kids.size()); ++i) {
      if (kids[i]) need += backdrop_need(context, *kids[i], depth + 1);
    }
    later[k - 1] = std::min(later[k] + need, kUncut);
  }
  for (const double need : later) areas.push_back(grown(*context.needed, need));
  return areas;
}

// Whether a mask is among the node's children.
bool masks_among(const RenderContext& context, const Node& node) {
  if (const KnownChildren* known = known_children(context, node)) return known->any_mask;
  const std::vector<const Node*> kids = child_records(*context.document, node);
  return std::any_of(kids.begin(), kids.end(), [](const Node* kid) { return kid && kid->is_mask; });
}

// How draw_node_content draws the node's children: not at all, with
// draw_children into the buffer it draws the node into, or into a part of
// that buffer cut out first (draw_clipped_children).
enum class ChildrenWay { None, Straight, Clipped };
ChildrenWay children_way(const Node& node) {
  if (node.is(NodeType::Page) || node.is(NodeType::Group)) return ChildrenWay::Straight;
  if (node.is(NodeType::Text) || node.is(NodeType::BooleanOp) || node.children.empty()) return ChildrenWay::None;
  const auto* section = node.as<doc::NodeKind::Section>();
  if (section && section->contents_hidden) return ChildrenWay::None;
  return clips_children(node) ? ChildrenWay::Clipped : ChildrenWay::Straight;
}

bool same_transform(const geom::Transform& a, const geom::Transform& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.e == b.e && a.f == b.f;
}

// Whether two routes draw a record the same way at the same place.
bool same_route(const Route& a, const Route& b) {
  return a.kind == b.kind && same_transform(a.device, b.device) && a.box.x0 == b.box.x0 && a.box.y0 == b.box.y0 &&
         a.box.x1 == b.box.x1 && a.box.y1 == b.box.y1 && a.ix == b.ix && a.iy == b.iy && a.width == b.width &&
         a.height == b.height && a.carried == b.carried && a.field == b.field && a.leaf == b.leaf &&
         a.known == b.known;
}

// At most this many layers, and layers of this many pixels, wait to be
// composed at once; past that the first ones are composed.
constexpr std::size_t kMaxBatchLayers = 64;
constexpr std::uint64_t kMaxBatchPixels = std::uint64_t{24} << 20;

// A device area; one with a side that is not a number is everywhere.
struct Area {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
};

Area around(const geom::Bounds& box, double margin) {
  if (!(std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) && std::isfinite(box.y1)) ||
      !(margin < kUncut)) {
    constexpr double kAll = std::numeric_limits<double>::infinity();
    return {-kAll, -kAll, kAll, kAll};
  }
  return {box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin};
}

bool overlap(const Area& a, const Area& b) { return a.x1 > b.x0 && a.x0 < b.x1 && a.y1 > b.y0 && a.y0 < b.y1; }

// A record a RecordDrawer draws ahead of composing it, or composes when
// its turn comes.
struct DrawJob {
  // Made where LayersAhead is complete, since a throwing constructor
  // destroys the members made before it.
  DrawJob(const RenderContext& c, const Node* n, const Route& r, std::uint32_t d, const PixelBuffer& b);
  RenderContext context;
  const Node* node;
  Route route;
  std::uint32_t depth;
  // The buffer it is drawn for: only its size is read unless the record
  // reads behind itself.
  const PixelBuffer* buffer;
  DrawnLayer drawn;
  DrawStats stats;
  BackdropNeeds needs;
  std::exception_ptr error;
  int nesting = pattern_nesting;
  // A record drawn straight is drawn when composed, with its pattern
  // fills worked out ahead; a layer is drawn ahead.
  bool straight = route.kind != Route::Kind::Layer;
  std::vector<PreparedFill> fills;
  // A record drawn straight whose shape's coverage is worked out ahead,
  // so that its compose only blends its paints through it.
  bool covered = false;
  std::vector<PreparedCoverage> coverage;
  // Likewise for its strokes: whether their outline and coverage are
  // worked out ahead, and where in `coverage` they are (-1: no outline).
  bool stroked = false;
  std::ptrdiff_t stroke_at = -1;
  // What it writes and (when `reading`) reads of the buffer.
  Area writes;
  Area reads;
  bool reading = false;
  // Whether anything is drawn ahead of composing, and whether that has
  // been handed to the pool.
  bool ahead = true;
  bool launched = false;
  // Waiting to be drawn, being drawn, drawn.
  std::atomic<int> state{0};
  // The count of the drawer that took it from those drawn ahead, told
  // when it is drawn as well as its own drawer's.
  std::atomic<std::atomic<std::uint64_t>*> taker{nullptr};
  // Set once its drawing has told its drawers, the taker too: the taker
  // may end only then, its count being told after the record is seen
  // drawn.
  std::atomic<bool> told{false};
  // A layer that reads behind itself, or a record drawn apart: its
  // children drawn ahead, and what a layer's backdrop effects work out
  // from its shape. A record drawn apart, or a layer that reads, inside
  // another may be given children drawn ahead by the drawer of the
  // other's children instead (`given`, kept by the record it was given
  // for).
  std::unique_ptr<LayersAhead> inside;
  LayersAhead* given = nullptr;
  std::shared_ptr<ShapesOfReader> shapes;
  LayersAhead* children_ahead() const { return given ? given : inside.get(); }
  // Drawn ahead for the drawer of a layer's children, which may wait for
  // it without having started it: while its drawing waits for its pieces
  // on the pool, its thread takes up nothing else, which might be that
  // very layer (and then wait below itself for ever).
  bool alone = false;
  // A record drawn straight that holds children is drawn into the buffer
  // on the pool when its turn comes (`apart`), while the drawer goes on:
  // nothing drawn at once with it touches its pixels. `composing` once it
  // is handed over (the drawer's alone), `put` once one thread has taken
  // it up, `composed` once it is in the buffer.
  bool apart = false;
  bool composing = false;
  // What of the record's content is drawn straight.
  ContentPart part = ContentPart::All;
  std::atomic<bool> put{false};
  std::atomic<bool> composed{false};
};

}  // namespace

// The children of one layer that reads behind itself, drawn ahead for the
// drawer of its children: the layer's size (no pixels), and the records.
struct LayersAhead {
  PixelBuffer size;
  std::vector<std::unique_ptr<DrawJob>> jobs;
  std::vector<bool> taken;
  // Where a child is drawn: worked out ahead for that very place.
  struct Place {
    const doc::Node* node = nullptr;
    std::uint32_t depth = 0;
    Route route;
    std::optional<PixelRect> needed;
    bool is(const doc::Node* n, std::uint32_t d, const Route& r, const std::optional<PixelRect>& at) const {
      return node == n && depth == d && same_route(route, r) && needed == at;
    }
  };
  // The shapes of children that read behind themselves, and their
  // children drawn ahead, worked out for the very place each is drawn in;
  // taken by its drawing (the children kept here).
  struct Reader {
    Place place;
    std::shared_ptr<ShapesOfReader> shapes;
    std::unique_ptr<LayersAhead> inside;
    bool taken = false;
    // Among a mask's group's siblings: what its shapes are worked out with
    // once the group's turn comes (start_group_shapes), until then.
    std::optional<RenderContext> later;
  };
  std::vector<Reader> readers;
  // The children drawn ahead of children drawn apart, for the very place
  // each is drawn in; given to its record by the drawer that meets it.
  struct Frame {
    Place place;
    std::unique_ptr<LayersAhead> inside;
    bool taken = false;
  };
  std::vector<Frame> frames;
  // The masked siblings drawn ahead of a mask's group, for the very place
  // the group is drawn in (the mask, its depth, the needed pixels and the
  // group's box); taken by the group's drawer.
  struct Masked {
    const doc::Node* mask = nullptr;
    std::uint32_t depth = 0;
    std::optional<PixelRect> needed;
    PixelBox box;
    std::unique_ptr<LayersAhead> inside;
    bool taken = false;
  };
  std::vector<Masked> masks;
  bool empty() const { return jobs.empty() && readers.empty() && frames.empty() && masks.empty(); }
};

// The shapes started by the page's drawer for the picture's first readers,
// each for the place it is drawn in, until a layer drawn there takes them.
struct FirstReaders::State {
  struct Started {
    const Node* node;
    Route route;
    std::shared_ptr<ShapesOfReader> shapes;
  };
  std::mutex lock;
  std::vector<Started> waiting;
  bool walked = false;
  std::atomic<std::uint64_t> started{0};
  std::atomic<std::uint64_t> taken{0};

  void keep(const Node& node, const Route& route, std::shared_ptr<ShapesOfReader> shapes) {
    const std::lock_guard guard(lock);
    waiting.push_back({&node, route, std::move(shapes)});
    started.fetch_add(1, std::memory_order_relaxed);
  }
  // The shapes started for the node drawn this very way, if any, taken:
  // what they are worked out from is the node, its route and the picture.
  std::shared_ptr<ShapesOfReader> take(const Node& node, const Route& route) {
    const std::lock_guard guard(lock);
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
      if (it->node != &node || !same_route(it->route, route)) continue;
      std::shared_ptr<ShapesOfReader> shapes = std::move(it->shapes);
      waiting.erase(it);
      taken.fetch_add(1, std::memory_order_relaxed);
      return shapes;
    }
    return nullptr;
  }
};

FirstReaders::FirstReaders() : state_(std::make_unique<State>()) {}
FirstReaders::~FirstReaders() = default;
std::uint64_t FirstReaders::started() const { return state_->started.load(std::memory_order_relaxed); }
std::uint64_t FirstReaders::taken() const { return state_->taken.load(std::memory_order_relaxed); }

namespace {

std::atomic<bool> first_readers_wanted{true};

}  // namespace

void set_first_readers(bool on) { first_readers_wanted.store(on, std::memory_order_relaxed); }
bool first_readers_on() { return first_readers_wanted.load(std::memory_order_relaxed); }

namespace {

DrawJob::DrawJob(const RenderContext& c, const Node* n, const Route& r, std::uint32_t d, const PixelBuffer& b)
    : context(c), node(n), route(r), depth(d), buffer(&b) {
  // What is drawn ahead inside a layer is for that layer's drawer alone.
  context.ahead = nullptr;
}

// While one lives, what was worked out ahead for a record drawn straight
// is what its drawing on this thread takes: the shaders of its pattern
// fills, the coverage of its shape and of its strokes, and their outline.
class PreparedGiven {
 public:
  explicit PreparedGiven(const DrawJob& job)
      : fills_(std::exchange(prepared_fills, &job.fills)),
        coverage_(&job.coverage),
        stroke_{job.node, job.route.device,
                job.stroke_at >= 0 ? &job.coverage[static_cast<std::size_t>(job.stroke_at)] : nullptr},
        stroke_outer_(std::exchange(prepared_stroke, stroke_.coverage ? &stroke_ : nullptr)) {}
  ~PreparedGiven() {
    prepared_fills = fills_;
    prepared_stroke = stroke_outer_;
  }
  PreparedGiven(const PreparedGiven&) = delete;
  PreparedGiven& operator=(const PreparedGiven&) = delete;

 private:
  const std::vector<PreparedFill>* fills_;
  CoverageGiven coverage_;
  PreparedStroke stroke_;
  const PreparedStroke* stroke_outer_;
};

// Draws records into one buffer with the picture of drawing them in paint
// order. Each record waiting to be composed has the area it writes and the
// area it reads of the buffer (a layer that reads nothing behind itself,
// nor does anything it holds, reads none). A record is composed once every
// earlier one waiting that writes or reads where it writes is composed, and
// the layer of a record that reads behind itself is drawn once every
// earlier one waiting that writes where it reads is composed: two draws
// that share no pixel give the same pixels in either order. Layers that
// read nothing are started on the thread pool as soon as they are met, and
// so are those that read once what they read is composed, so that two
// readers apart from each other are drawn at once. Records drawn straight
// into the buffer are drawn by the calling thread when their turn comes,
// but for those that hold children, which are handed to the pool then and
// count as composed once drawn: composes that share no pixel run at once,
// into pixels of the buffer no other touches. The calling thread composes
// every layer. The caller flushes the drawer when the last record is
// given.
class RecordDrawer {
 public:
  RecordDrawer(const RenderContext& context, PixelBuffer& buffer)
      : buffer_(buffer),
        stats_(context.stats),
        needs_(context.needs),
        batching_(context.parallel && tbb::this_task_arena::max_concurrency() > 1) {}
  RecordDrawer(const RecordDrawer&) = delete;
  RecordDrawer& operator=(const RecordDrawer&) = delete;
  // The layers started read the records and contexts they were given:
  // none may outlive the drawer.
  ~RecordDrawer() {
    if (group_) group_->wait();
    wait_told();
  }

  // `known`, when given, are the children `node` is among, as its index
  // knows them, and `i` its place there.
  void draw(const RenderContext& context, doc::NodeId id, const Node* node, const geom::Transform& parent_transform,
            std::uint32_t depth, const KnownChildren* known = nullptr, std::size_t i = 0) {
    const ChildFacts* facts = known ? known->facts_at(i) : nullptr;
    const Route route = route_record(context, buffer_, id, node, parent_transform, depth, facts, known);
    if (route.kind == Route::Kind::Skip) return;
    if (context.ahead && batching_) {
      if (Job* job = take_ahead(*context.ahead, context, node, route, depth)) {
        if (stats_) ++stats_->taken_ahead;
        job->taker.store(&finished_, std::memory_order_seq_cst);
        taken_.push_back(job);
        // Drawn before it was taken, it is seen drawn here; else its drawer
        // tells this one too.
        (void)job->state.load(std::memory_order_seq_cst);
        pending_.push_back(job);
        pixels_ += job->straight ? 0 : std::uint64_t{job->route.width} * job->route.height;
        advance();
        settle([this] { return pending_.size() <= kMaxBatchLayers && pixels_ <= kMaxBatchPixels; });
        return;
      }
    }
    // A container drawn straight that does not clip its children is drawn
    // as its fills, its children as records of this drawer, and its
    // strokes, in that order: children of containers that overlap are
    // drawn at once where they do not.
    if (batching_ && route.kind == Route::Kind::Content && !context.approximate && !node->children.empty() &&
        children_way(*node) == ChildrenWay::Straight) {
      const ChildPlan plan = plan_children(context, *node, route.device, depth);
      if (!plan.any_mask) {
        const bool frame = !node->is(NodeType::Group) && !node->is(NodeType::Page);
        if (frame && node_has_fill(*node)) submit(context, node, route, depth, ContentPart::Fills);
        const std::span<const Node* const> kids = plan.kids();
        for (std::size_t k = plan.first; k < kids.size(); ++k) {
          const std::size_t at = plan.at(k);
          draw(plan.context_at(context, k), plan.known ? plan.known->ids[at] : node->children[at], kids[at],
               route.device, depth + 1, plan.known, at);
        }
        if (frame && strokes_drawn(*node)) submit(context, node, route, depth, ContentPart::Strokes);
        return;
      }
    }
    submit(context, node, route, depth, ContentPart::All);
  }

  // The masked siblings drawn ahead for the group of `mask` at `depth`
  // with `needed`, in the box `box`, if any, taken.
  static LayersAhead* take_masked(LayersAhead& inside, const Node& mask, std::uint32_t depth,
                                  const std::optional<PixelRect>& needed, const PixelBox& box) {
    for (LayersAhead::Masked& group : inside.masks) {
      if (group.taken || group.mask != &mask || group.depth != depth || group.needed != needed) continue;
      if (group.box.x != box.x || group.box.y != box.y || group.box.width != box.width ||
          group.box.height != box.height)
        continue;
      group.taken = true;
      return group.inside.get();
    }
    return nullptr;
  }

  // What was drawn ahead and not taken is not drawn, or its stores are
  // kept for later layers.
  static void drop_untaken(LayersAhead& inside) {
    for (LayersAhead::Frame& frame : inside.frames) {
      if (frame.taken) continue;
      frame.taken = true;
      drop_untaken(*frame.inside);
    }
    for (LayersAhead::Reader& reader : inside.readers) {
      if (reader.taken) continue;
      reader.taken = true;
      if (reader.inside) drop_untaken(*reader.inside);
    }
    for (LayersAhead::Masked& group : inside.masks) {
      if (group.taken) continue;
      group.taken = true;
      drop_untaken(*group.inside);
    }
    for (std::size_t k = 0; k < inside.jobs.size(); ++k) {
      if (inside.taken[k]) continue;
      Job& job = *inside.jobs[k];
      if (claim(job)) {
        job.state.store(kDrawn, std::memory_order_release);
        continue;
      }
      inside.taken[k] = true;
      // Being drawn elsewhere: its stores go with it when the drawer ends.
    }
  }

  // Composes every record waiting, drawing the ones not yet drawn.
  void flush() {
    settle([this] { return pending_.empty(); });
    if (group_) group_->wait();
    wait_told();
    started_.clear();
  }

 private:
  using Job = DrawJob;
  enum : int { kWaiting = 0, kDrawing = 1, kDrawn = 2 };

  // Draws a routed record, or the part of its content, or has it wait for
  // its turn.
  void submit(const RenderContext& context, const Node* node, const Route& route, std::uint32_t depth,
              ContentPart part) {
    const bool whole = part == ContentPart::All;
    const bool patterned = batching_ && part != ContentPart::Strokes && fills_with_pattern(context, *node, route);
    // With no record waiting, what is drawn straight needs no check; what
    // holds children is drawn on the pool while later records are met.
    const bool apart = batching_ && whole && drawn_apart(*node, route);
    if (route.kind != Route::Kind::Layer && pending_.empty() && !apart && !patterned) {
      draw_straight(context, buffer_, *node, route, depth, part);
      return;
    }
    if (!batching_) {
      compose_layer(buffer_, draw_own_layer(context, buffer_, *node, route, depth));
      return;
    }
    // A container's fills or strokes read nothing; what it holds may.
    const bool reads = whole && !reads_nothing_behind(context, *node, depth);
    Job& job = *started_.emplace_back(std::make_unique<Job>(context, node, route, depth, buffer_));
    job.writes = touches(job);
    job.apart = apart;
    job.part = part;
    if (reads) {
      // What this record touches, with two pixels to spare for
      // anti-aliasing, and what it and what it holds read behind
      // themselves.
      const double margin = 2 + backdrop_need(context, *node, depth);
      Area touched = around(route.box, margin);
      if (route.kind == Route::Kind::Layer) {
        const Area own = around({static_cast<double>(route.ix), static_cast<double>(route.iy),
                                 static_cast<double>(route.ix) + route.width,
                                 static_cast<double>(route.iy) + route.height},
                                margin);
        touched = {std::min(touched.x0, own.x0), std::min(touched.y0, own.y0), std::max(touched.x1, own.x1),
                   std::max(touched.y1, own.y1)};
      }
      job.reads = touched;
      job.reading = true;
      // Drawn straight, it writes wherever it reads.
      if (job.straight) job.writes = touched;
    }
    // A record drawn straight has nothing to draw ahead but the tiles of
    // its pattern fills and its shape's coverage, and only when it reads
    // nothing.
    job.covered = !reads && part != ContentPart::Strokes && fills_own_shape(context, *node, route);
    job.stroked = !reads && part != ContentPart::Fills && strokes_own_shape(context, *node, route);
    job.ahead = !job.straight || (!reads && patterned) || job.covered || job.stroked;
    if (!job.ahead) job.state.store(kDrawn, std::memory_order_relaxed);
    pending_.push_back(&job);
    pixels_ += job.straight ? 0 : std::uint64_t{route.width} * route.height;
    if (job.ahead && !job.reading) launch(job);
    if (job.reading && !job.straight) launch_reader(job, context);
    if (apart) {
      job.given = given_frame(context, job);
      if (!job.given) launch_inside(job);
    }
    advance(seen_ == finished_.load(std::memory_order_acquire) ? pending_.size() - 1 : 0);
    settle([this] { return pending_.size() <= kMaxBatchLayers && pixels_ <= kMaxBatchPixels; });
  }

  // Without backdrop needs kept, the request has no background blur or
  // glass at all.
  static bool reads_nothing_behind(const RenderContext& context, const Node& node, std::uint32_t depth) {
    return !has_backdrop_effects(node) && backdrop_need(context, node, depth) == 0;
  }

  static bool claim(Job& job) {
    int expected = kWaiting;
    return job.state.compare_exchange_strong(expected, kDrawing, std::memory_order_acq_rel);
  }

  // Whether a record is drawn apart when composed: drawn straight, with
  // children of its own to draw.
  static bool drawn_apart(const Node& node, const Route& route) {
    return route.kind == Route::Kind::Content && !node.children.empty() &&
           children_way(node) != ChildrenWay::None;
  }

  // Hands a record drawn apart to the pool; the drawer takes it up itself
  // if no thread has when it has nothing else to do.
  void start_compose(Job& job) {
    job.composing = true;
    if (!group_) group_.emplace();
    // Composing is the drawer's own work, on the chain where the drawer is.
    group_->run([this, &job, chain = on_chain] {
      const ChainScope scope(chain);
      if (!job.put.exchange(true, std::memory_order_acq_rel)) compose_apart(job);
    });
  }

  // Draws a record handed over into the buffer, counting and keeping
  // needs of its own as a layer drawn away from the others does.
  void compose_apart(Job& job) {
    RenderContext own = job.context;
    own.stats = stats_ ? &job.stats : nullptr;
    if (own.needs) own.needs = &job.needs;
    own.ahead = job.children_ahead();
    const int outer = std::exchange(pattern_nesting, job.nesting);
    try {
      const PreparedGiven given(job);
      if (!job.error) draw_straight(own, buffer_, *job.node, job.route, job.depth, job.part);
    } catch (...) {
      job.error = std::current_exception();
    }
    std::vector<PreparedCoverage>().swap(job.coverage);
    pattern_nesting = outer;
    if (own.ahead) drop_untaken(*own.ahead);
    std::vector<PreparedFill>().swap(job.fills);
    job.composed.store(true, std::memory_order_seq_cst);
    finished_.fetch_add(1, std::memory_order_acq_rel);
    finished_.notify_all();
  }

  // Draws a claimed layer. Each layer counts and keeps backdrop needs of
  // its own while drawn away from the others.
  void run(Job& job) {
    RenderContext own = job.context;
    own.stats = stats_ ? &job.stats : nullptr;
    if (own.needs) own.needs = &job.needs;
    // What is drawn ahead of a record drawn straight is for its compose.
    LayersAhead* inside = job.straight ? nullptr : job.children_ahead();
    if (inside) own.ahead = inside;
    const int outer = std::exchange(pattern_nesting, job.nesting);
    const auto draw = [&] {
      if (job.straight) {
        // A record whose strokes alone are worked out ahead has no fills
        // to work out.
        if (job.covered || !job.stroked || fills_with_pattern(own, *job.node, job.route)) {
          const std::size_t before = job.coverage.size();
          job.fills = prepare_pattern_fills(own, *job.node, job.route, *job.buffer,
                                            job.covered ? &job.coverage : nullptr);
          // Worked out on the chain (by the drawer, whose record's turn
          // has come) the rows would only be written and read back on it.
          if (job.coverage.size() > before && !on_chain)
            prepare_paints(own, *job.node, *job.node->fills, job.fills, job.coverage[before]);
        }
        if (job.stroked) {
          job.stroke_at = prepare_stroke_coverage(own, *job.node, job.route, *job.buffer, job.coverage);
          if (job.stroke_at >= 0 && !on_chain)
            prepare_paints(own, *job.node, *job.node->strokes, job.fills,
                           job.coverage[static_cast<std::size_t>(job.stroke_at)]);
        }
      } else
        job.drawn = draw_own_layer(own, *job.buffer, *job.node, job.route, job.depth, job.shapes.get());
    };
    try {
      if (job.alone)
        tbb::this_task_arena::isolate(draw);
      else
        draw();
    } catch (...) {
      job.error = std::current_exception();
    }
    pattern_nesting = outer;
    if (inside) drop_untaken(*inside);
    job.state.store(kDrawn, std::memory_order_seq_cst);
    finished_.fetch_add(1, std::memory_order_acq_rel);
    finished_.notify_all();
    if (auto* taker = job.taker.load(std::memory_order_seq_cst)) {
      taker->fetch_add(1, std::memory_order_acq_rel);
      taker->notify_all();
    }
    job.told.store(true, std::memory_order_release);
    job.told.notify_all();
  }

  // Waits until the records taken from those drawn ahead are done telling
  // this drawer: seen drawn, one may still be about to tell its count. One
  // not begun (the drawer ending on an error) is not drawn.
  void wait_told() {
    for (Job* job : taken_) {
      if (claim(*job)) {
        job->state.store(kDrawn, std::memory_order_release);
        continue;
      }
      while (!job->told.load(std::memory_order_acquire)) job->told.wait(false, std::memory_order_acquire);
    }
    taken_.clear();
  }

  // Starts working out what the backdrop effects of a layer that reads
  // behind itself work out from its shape, for a layer of at most as many
  // pixels as are drawn ahead of one.
  // The layer's shapes, and its children drawn ahead, are taken from
  // those worked out ahead for this very place in the layer it lies in, if
  // any; what is not started yet is.
  void launch_reader(Job& job, const RenderContext& context) {
    LayersAhead::Reader* known = context.ahead ? take_reader(*context.ahead, job.node, job.depth, job.route,
                                                             context.needed)
                                               : nullptr;
    job.shapes = known && known->shapes ? std::move(known->shapes) : start_shapes(job.context, *job.node, job.route);
    job.given = known ? known->inside.get() : nullptr;
    if (!job.given) launch_inside(job);
  }

  // The entry for the reader at this very place, if any, taken.
  static LayersAhead::Reader* take_reader(LayersAhead& inside, const Node* node, std::uint32_t depth,
                                          const Route& route, const std::optional<PixelRect>& needed) {
    for (LayersAhead::Reader& r : inside.readers) {
      if (r.taken || !r.place.is(node, depth, route, needed)) continue;
      r.taken = true;
      return &r;
    }
    return nullptr;
  }

  std::shared_ptr<ShapesOfReader> start_shapes(const RenderContext& context, const Node& node, const Route& r) {
    if (!shapes_ahead(node, r)) return nullptr;
    if (context.first_readers) {
      if (auto started = context.first_readers->state().take(node, r)) return started;
    }
    if (!group_) group_.emplace();
    return start_shapes_on(*group_, context, node, r);
  }

  // Whether the shapes of a layer that reads behind itself are worked out
  // ahead of its drawing: they hold at most as many pixels as are drawn
  // ahead of one layer.
  static bool shapes_ahead(const Node& node, const Route& r) {
    if (!has_backdrop_effects(node) || !layer_allowed(r)) return false;
    const PixelRect field = r.field ? *r.field : PixelRect{0, 0, r.width, r.height};
    return static_cast<std::uint64_t>(field.x1 - field.x0) * static_cast<std::uint64_t>(field.y1 - field.y0) <=
           kMaxAheadPixels;
  }

  // `first`: the shapes of one of the picture's first readers, queued on
  // first_readers_arena.
  static std::shared_ptr<ShapesOfReader> start_shapes_on(tbb::task_group& tasks, const RenderContext& context,
                                                         const Node& node, const Route& r, bool first = false) {
    auto shapes = std::make_shared<ShapesOfReader>();
    const auto work = [shapes, context, &node, r] {
      const ChainScope ahead(false);
      if (shapes->claim()) shapes->work_out(context, node, r);
    };
    // Started while the pool is full, a task on this thread's own stack
    // waits there until this thread reaches it, by when the reader is next
    // and works its shapes out itself: a second one is queued first come
    // first served for the next thread free. The one on the stack keeps
    // what the tasks' waiters need: a waiter below the outermost takes up
    // no queued task, and the tasks end only once the shapes are worked
    // out. The queued one, run later, finds them claimed and reads only
    // the state it holds.
    tasks.run([shapes, work] {
      work();
      shapes->wait_done();
    });
    QueuedReader<decltype(work)> counted{QueuedReaders::Count{&QueuedReaders::get()}, work};
    if (first) {
      first_readers_arena().enqueue(std::move(counted));
    } else {
      tbb::this_task_arena::enqueue(std::move(counted));
    }
    return shapes;
  }

 public:
  // Starts the shapes of the first readers among the children of `node`
  // (the page), drawn by this drawer with `context` under `transform`, in
  // paint order: as the walk ahead of a record meets them, through every
  // level of records drawn apart, of readers' layers and of masks' groups
  // (whose readers' shapes the walk ahead otherwise leaves to the group's
  // turn, for their memory: these few live a few milliseconds). Only the
  // first time for a picture; before this drawer meets a record.
  void start_first_readers(const RenderContext& context, const Node& node, const geom::Transform& transform,
                           std::uint32_t depth) {
    if (!batching_ || !context.first_readers) return;
    FirstReaders::State& state = context.first_readers->state();
    {
      const std::lock_guard guard(state.lock);
      if (std::exchange(state.walked, true)) return;
    }
    RenderContext inner = context;
    inner.stats = nullptr;
    Job record(inner, &node, Route{}, depth, buffer_);
    LayersAhead inside;
    inside.size.width = buffer_.width;
    inside.size.height = buffer_.height;
    FirstWalk walk{&state};
    AheadBudget budget;
    first_ = &walk;
    try {
      ahead_among(record, inside, inner, node, transform, depth, 0, budget);
    } catch (...) {
      first_ = nullptr;
      throw;
    }
    first_ = nullptr;
  }

  // Starts working out, on `tasks`, the shapes of the readers among the
  // siblings of the group of `mask` at `depth` with `needed` that were
  // walked ahead in `inside`: the drawer of the group's siblings would
  // start them only as it meets them, after every record before the group
  // is composed.
  static void start_group_shapes(LayersAhead& inside, const Node& mask, std::uint32_t depth,
                                 const std::optional<PixelRect>& needed, tbb::task_group& tasks) {
    for (LayersAhead::Masked& group : inside.masks) {
      if (group.taken || group.mask != &mask || group.depth != depth || group.needed != needed) continue;
      for (LayersAhead::Reader& reader : group.inside->readers) {
        if (!reader.later) continue;
        if (reader.later->first_readers)
          reader.shapes = reader.later->first_readers->state().take(*reader.place.node, reader.place.route);
        if (!reader.shapes)
          reader.shapes = start_shapes_on(tasks, *reader.later, *reader.place.node, reader.place.route);
        reader.later.reset();
      }
    }
  }

 private:

  // Starts drawing the children of a layer that reads behind itself, or
  // of a record drawn apart, which read nothing behind themselves, as the
  // drawer of its children will meet them, while the record waits for its
  // turn: layers of their own and the pattern fills of records drawn
  // straight; and the same for the children of its children drawn apart,
  // kAheadLevels levels down. Only children drawn straight into the record
  // or into its clip region (no mask) are started, and only a few.
  void launch_inside(Job& record) {
    const Route& r = record.route;
    // The children's context as draw_own_layer, or draw_straight into the
    // buffer, gives it; the link to the layer is read only by what reads
    // behind itself, which is not started. Routing here counts nothing;
    // what is drawn counts and keeps needs as the record's drawing does.
    RenderContext inner = record.context;
    inner.layer_link = nullptr;
    inner.stats = nullptr;
    AheadBudget budget;
    if (!record.straight) {
      record.inside = inside_layer(record, inner, *record.node, r, record.depth, kAheadLevels, budget);
      return;
    }
    auto inside = ahead_of(record, inner, *record.node, record.buffer->width, record.buffer->height, r.device,
                           record.depth, kAheadLevels, budget);
    if (inside && !inside->empty()) record.inside = std::move(inside);
  }

  // How much is drawn ahead for one record, its children's children drawn
  // apart included.
  struct AheadBudget {
    std::size_t jobs = 0;
    std::size_t covers = 0;
    std::uint64_t pixels = 0;
    bool full() const { return jobs >= kMaxAheadLayers || pixels > kMaxAheadPixels; }
  };

  // What is drawn ahead of the children of `node`, drawn into a buffer of
  // width × height under `transform` with `inner`, for `record`; `levels`
  // more levels of children drawn apart, and of the children of layers
  // that read behind themselves, are looked into.
  std::unique_ptr<LayersAhead> ahead_of(Job& record, RenderContext inner, const Node& node, std::uint32_t width,
                                        std::uint32_t height, geom::Transform transform, std::uint32_t depth,
                                        int levels, AheadBudget& budget) {
    const ChildrenWay way = children_way(node);
    if (way == ChildrenWay::None) return nullptr;
    auto inside = std::make_unique<LayersAhead>();
    inside->size.width = width;
    inside->size.height = height;
    inside->size.pixels.clear();
    if (way == ChildrenWay::Clipped) {
      const auto part = clip_region(inner, width, height, node, transform, depth);
      if (!part) return nullptr;
      inside->size.width = static_cast<std::uint32_t>(part->x1 - part->x0);
      inside->size.height = static_cast<std::uint32_t>(part->y1 - part->y0);
      const auto ix = static_cast<std::int32_t>(part->x0);
      const auto iy = static_cast<std::int32_t>(part->y0);
      if (inner.needed) inner.needed = shifted(*inner.needed, ix, iy);
      transform = translated(-ix, -iy, transform);
    }
    ahead_among(record, *inside, inner, node, transform, depth, levels, budget);
    inside->taken.assign(inside->jobs.size(), false);
    return inside;
  }

  // Starts what is drawn ahead of the children of `node`, drawn into a
  // buffer of `inside`'s size under `transform` with `inner`. A child that
  // the drawer splits into its fills, its children as records of its own
  // and its strokes (a container drawn straight without clipping) is
  // looked into in turn: its children are met by the same drawer, which
  // would otherwise launch their layers only as it meets them.
  void ahead_among(Job& record, LayersAhead& inside, const RenderContext& inner, const Node& node,
                   const geom::Transform& transform, std::uint32_t depth, int levels, AheadBudget& budget) {
    const ChildPlan plan = plan_children(inner, node, transform, depth);
    const std::span<const Node* const> kids = plan.kids();
    if (plan.any_mask) {
      // As draw_children meets them: each child outside a mask's group is
      // a record of its own, routed without the index's facts; a mask's
      // group's siblings are records of the group's drawer.
      const std::vector<doc::PaintRun> runs = doc::mask_groups(*inner.document, node);
      const std::vector<PixelRect> areas = areas_for_runs(inner, kids, runs, depth);
      for (std::size_t k = 0; k < runs.size(); ++k) {
        const std::size_t i = runs[k].start;
        if (i >= node.children.size() || !kids[i]) continue;
        const RenderContext context = !areas.empty() && areas[k] != *inner.needed ? needing(inner, areas[k]) : inner;
        if (kids[i]->is_mask && kids[i]->visible) {
          ahead_masked(record, inside, context, node, runs[k], *kids[i], transform, depth, budget);
          continue;
        }
        ahead_child(record, inside, context, node.children[i], *kids[i], transform, depth + 1, levels, budget);
      }
      return;
    }
    for (std::size_t k = plan.first; k < kids.size(); ++k) {
      const std::size_t i = plan.at(k);
      if (!kids[i]) continue;
      ahead_child(record, inside, plan.context_at(inner, k), plan.known ? plan.known->ids[i] : node.children[i],
                  *kids[i], transform, depth + 1, levels, budget, plan.known ? plan.known->facts_at(i) : nullptr,
                  plan.known);
    }
  }

  // What ahead_among starts for one child at `depth`, met by the drawer
  // with `context` under `transform`.
  void ahead_child(Job& record, LayersAhead& inside, const RenderContext& context, doc::NodeId id, const Node& kid,
                   const geom::Transform& transform, std::uint32_t depth, int levels, AheadBudget& budget,
                   const ChildFacts* facts = nullptr, const KnownChildren* among = nullptr) {
    if (first_ && first_->done()) return;
    if (first_) ++first_->visits;
    const Route route = route_record(context, inside.size, id, &kid, transform, depth, facts, among);
    const bool layer = route.kind == Route::Kind::Layer;
    const LayersAhead::Place place{&kid, depth, route, context.needed};
    if (!layer && !context.approximate && route.kind == Route::Kind::Content && !kid.children.empty() &&
        children_way(kid) == ChildrenWay::Straight && !masks_among(context, kid)) {
      // As the drawer's draw splits it.
      ahead_among(record, inside, context, kid, route.device, depth, levels, budget);
      return;
    }
    if (!layer && !context.approximate && drawn_apart(kid, route)) {
      if (levels <= 0 && !first_) return;
      auto below = ahead_of(record, context, kid, inside.size.width, inside.size.height, route.device, depth,
                            levels - 1, budget);
      if (below && !below->empty()) inside.frames.push_back({place, std::move(below)});
      return;
    }
    if (!reads_nothing_behind(context, kid, depth)) {
      // A child that reads is not drawn ahead, but its shapes are worked
      // out, and what it holds is started as its own drawing would start
      // it. Among a mask's group's siblings its shapes are started only
      // when the group's turn comes.
      if (!layer) return;
      if (first_) {
        start_first_reader(record, context, kid, route, depth, budget);
        return;
      }
      if (in_mask_group_) {
        if (shapes_ahead(kid, route)) inside.readers.push_back({place, nullptr, nullptr, false, context});
        return;
      }
      auto shapes = start_shapes(context, kid, route);
      auto held = levels > 0 ? inside_layer(record, context, kid, route, depth, levels - 1, budget) : nullptr;
      if (shapes || held) inside.readers.push_back({place, std::move(shapes), std::move(held), false, std::nullopt});
      return;
    }
    if (first_ || budget.full()) return;
    const bool patterned = !layer && fills_with_pattern(context, kid, route);
    const bool covered = !layer && fills_own_shape(context, kid, route);
    const bool stroked = !layer && strokes_own_shape(context, kid, route);
    if (!layer && !patterned && !covered && !stroked) return;
    // Coverage alone is worked out for a few more.
    if (!layer && !patterned && ++budget.covers > kMaxAheadCovers) return;
    if (layer && (budget.pixels += std::uint64_t{route.width} * route.height) > kMaxAheadPixels) return;
    RenderContext drawn = context;
    drawn.stats = stats_ ? &record.stats : nullptr;
    if (drawn.needs) drawn.needs = &record.needs;
    Job& job = *inside.jobs.emplace_back(std::make_unique<Job>(drawn, &kid, route, depth, inside.size));
    job.writes = touches(job);
    job.alone = true;
    job.covered = covered;
    job.stroked = stroked;
    if (layer || patterned) ++budget.jobs;
    if (stats_) ++stats_->ahead;
    launch(job);
  }

  // What start_first_readers walks through: the readers started, their
  // pixels and the records met, each within its limit.
  struct FirstWalk {
    FirstReaders::State* state;
    std::size_t readers = 0;
    std::uint64_t pixels = 0;
    std::size_t visits = 0;
    bool done() const { return readers >= kFirstReaders || visits >= kFirstReaderVisits; }
  };

  // Starts the shapes of a reader met by start_first_readers and walks the
  // records its layer holds for more.
  void start_first_reader(Job& record, const RenderContext& context, const Node& kid, const Route& route,
                          std::uint32_t depth, AheadBudget& budget) {
    if (shapes_ahead(kid, route)) {
      const PixelRect field = route.field ? *route.field : PixelRect{0, 0, route.width, route.height};
      const auto pixels =
          static_cast<std::uint64_t>(field.x1 - field.x0) * static_cast<std::uint64_t>(field.y1 - field.y0);
      if (first_->pixels + pixels <= kMaxAheadPixels) {
        first_->pixels += pixels;
        ++first_->readers;
        if (!group_) group_.emplace();
        first_->state->keep(kid, route, start_shapes_on(*group_, context, kid, route, true));
      }
    }
    (void)inside_layer(record, context, kid, route, depth, 0, budget);
  }

  // What ahead_among starts for the group of a visible mask among the
  // children of `node` at `depth`, met with `context`: its masked siblings
  // as draw_mask_group's drawer meets them, in the group's box. Only the
  // siblings themselves and the places of readers among them: what frames
  // drawn apart among them hold is left to the group's drawer, and the
  // readers' shapes are started when the group's turn comes among the
  // records it is drawn with (start_group_shapes). Started ahead, a
  // reader's shapes (its glass fields at 16 bytes a pixel) would live from
  // the start of the record to the group, which took the picture's peak of
  // memory in use a tenth higher.
  void ahead_masked(Job& record, LayersAhead& inside, const RenderContext& context, const Node& node,
                    const doc::PaintRun& run, const Node& mask, const geom::Transform& transform,
                    std::uint32_t depth, AheadBudget& budget) {
    const std::optional<MaskArea> area =
        mask_area(context, inside.size.width, inside.size.height, node, run, mask, transform, depth);
    if (!area) return;
    auto group = std::make_unique<LayersAhead>();
    group->size.width = area->box.width;
    group->size.height = area->box.height;
    const geom::Transform shift{1, 0, 0, 1, -static_cast<double>(area->box.x), -static_cast<double>(area->box.y)};
    const geom::Transform content_transform = affine_mul(shift, transform);
    const doc::Document& document = *context.document;
    const bool outer = std::exchange(in_mask_group_, true);
    for (std::size_t k = run.start + 1; k < run.end; ++k) {
      const Node* kid = document.node(node.children[k]);
      if (!kid) continue;
      ahead_child(record, *group, masked_context(context, context, *area, k - run.start), node.children[k], *kid,
                  content_transform, depth + 1, 0, budget);
    }
    in_mask_group_ = outer;
    group->taken.assign(group->jobs.size(), false);
    if (group->empty()) return;
    inside.masks.push_back({&mask, depth, context.needed, area->box, std::move(group)});
  }

  // What is drawn ahead of the children of a record routed to a layer of
  // its own, drawn with `context` among its siblings: its children as its
  // layer's drawing draws them. None when nothing is.
  std::unique_ptr<LayersAhead> inside_layer(Job& record, RenderContext context, const Node& node, const Route& r,
                                            std::uint32_t depth, int levels, AheadBudget& budget) {
    if (r.carried) context.needed = shifted(*r.carried, r.ix, r.iy);
    const geom::Transform transform = translated(-static_cast<double>(r.ix), -static_cast<double>(r.iy), r.device);
    auto inside = ahead_of(record, context, node, r.width, r.height, transform, depth, levels, budget);
    if (!inside || inside->empty()) return nullptr;
    return inside;
  }

  // The children drawn ahead for a record drawn apart at this very place
  // by the drawer of the children it is among, if any, taken.
  static LayersAhead* given_frame(const RenderContext& context, const Job& record) {
    if (!context.ahead) return nullptr;
    for (LayersAhead::Frame& frame : context.ahead->frames) {
      if (frame.taken || !frame.place.is(record.node, record.depth, record.route, context.needed)) continue;
      frame.taken = true;
      return frame.inside.get();
    }
    return nullptr;
  }

  // The record drawn ahead for this very place, if any, taken.
  static Job* take_ahead(LayersAhead& inside, const RenderContext& context, const Node* node, const Route& route,
                         std::uint32_t depth) {
    for (std::size_t k = 0; k < inside.jobs.size(); ++k) {
      Job& job = *inside.jobs[k];
      if (inside.taken[k] || job.node != node || job.depth != depth) continue;
      if (!same_route(job.route, route) || job.context.needed != context.needed) return nullptr;
      inside.taken[k] = true;
      return &job;
    }
    return nullptr;
  }

  void launch(Job& job) {
    job.launched = true;
    if (!group_) group_.emplace();
    // A layer that reads behind itself is started once what it reads is
    // composed, and is composed next: on the chain where the drawer is.
    // What is drawn ahead is not.
    group_->run([this, &job, chain = on_chain && job.reading] {
      const ChainScope scope(chain);
      if (claim(job)) run(job);
    });
  }

  // What a waiting record puts into the buffer: a layer its rectangle, a
  // record drawn straight its box with two pixels to spare.
  static Area touches(const Job& job) {
    const Route& r = job.route;
    if (job.straight) return around(r.box, 2);
    return {static_cast<double>(r.ix), static_cast<double>(r.iy), static_cast<double>(r.ix) + r.width,
            static_cast<double>(r.iy) + r.height};
  }

  // Whether the k-th waiting record may be drawn: no earlier one waiting
  // writes where it reads.
  bool may_draw(std::size_t k) const {
    const Job& job = *pending_[k];
    if (!job.reading) return true;
    for (std::size_t s = 0; s < k; ++s) {
      if (overlap(pending_[s]->writes, job.reads)) return false;
    }
    return true;
  }

  // Whether the k-th waiting record, drawn, may be composed: no earlier
  // one waiting writes or reads where it writes.
  bool may_compose(std::size_t k) const {
    const Job& job = *pending_[k];
    if (job.state.load(std::memory_order_acquire) != kDrawn) return false;
    for (std::size_t s = 0; s < k; ++s) {
      const Job& before = *pending_[s];
      if (overlap(before.writes, job.writes) || (before.reading && overlap(before.reads, job.writes))) return false;
    }
    return true;
  }

  // Starts the readers that may be drawn and composes what may be
  // composed, from the `from`-th waiting record on (earlier ones are known
  // to wait still); true when anything was composed.
  bool advance(std::size_t from = 0) {
    if (from == 0) seen_ = finished_.load(std::memory_order_acquire);
    bool composed = false;
    for (std::size_t k = from; k < pending_.size();) {
      Job& job = *pending_[k];
      if (job.composing) {
        if (job.composed.load(std::memory_order_acquire)) {
          pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(k));
          take_counts(job);
          composed = true;
          continue;
        }
        ++k;
        continue;
      }
      if (job.ahead && !job.launched && may_draw(k)) launch(job);
      if (may_compose(k)) {
        if (job.apart) {
          start_compose(job);
          ++k;
          continue;
        }
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(k));
        compose(job);
        composed = true;
        continue;
      }
      ++k;
    }
    return composed;
  }

  // Composes and draws until `done()`. While nothing can be composed, this
  // thread draws the first record started that no thread has taken up, or
  // waits for one to be drawn: a thread that waits idle is one fewer for
  // the pool.
  template <class Done>
  void settle(const Done& done) {
    while (!done()) {
      const std::uint64_t seen = finished_.load(std::memory_order_acquire);
      if (advance()) continue;
      if (done()) return;
      const bool helped = std::any_of(pending_.begin(), pending_.end(), [this](Job* job) { return help(*job); });
      if (!helped) finished_.wait(seen, std::memory_order_acquire);
    }
  }

  // Draws the record, or composes it apart, if no thread has taken it up;
  // true if this thread did.
  bool help(Job& job) {
    if (job.composing) {
      if (job.put.exchange(true, std::memory_order_acq_rel)) return false;
      compose_apart(job);
      return true;
    }
    if (!job.launched || !claim(job)) return false;
    run(job);
    return true;
  }

  void compose(Job& job) {
    if (job.error) std::rethrow_exception(job.error);
    if (job.straight) {
      // One drawn ahead for another drawer's children counts and keeps
      // needs here, on this drawer's thread, as the drawer's own do.
      RenderContext own = job.context;
      own.stats = stats_;
      if (own.needs) own.needs = needs_;
      {
        const PreparedGiven given(job);
        draw_straight(own, buffer_, *job.node, job.route, job.depth, job.part);
      }
      std::vector<PreparedFill>().swap(job.fills);
      std::vector<PreparedCoverage>().swap(job.coverage);
      return;
    }
    pixels_ -= std::uint64_t{job.route.width} * job.route.height;
    compose_layer(buffer_, std::move(job.drawn));
    take_counts(job);
  }

  // A record drawn away from the drawer: its error, then its counts.
  void take_counts(const Job& job) {
    if (job.error) std::rethrow_exception(job.error);
    if (!stats_) return;
    stats_->drawn += job.stats.drawn;
    stats_->layers += job.stats.layers;
    stats_->layer_pixels += job.stats.layer_pixels;
    stats_->ahead += job.stats.ahead;
    stats_->taken_ahead += job.stats.taken_ahead;
  }

  PixelBuffer& buffer_;
  DrawStats* stats_;
  BackdropNeeds* needs_;
  bool batching_;
  // Every record started since the last flush, and those not yet composed
  // in paint order.
  std::vector<std::unique_ptr<Job>> started_;
  std::vector<Job*> pending_;
  // The records taken from those drawn ahead for this drawer.
  std::vector<Job*> taken_;
  std::uint64_t pixels_ = 0;
  // How many records have been drawn on any thread, and how many had been
  // when the drawer last looked at every waiting one.
  std::atomic<std::uint64_t> finished_{0};
  std::uint64_t seen_ = 0;
  std::optional<tbb::task_group> group_;
  // Whether the walk ahead is among a mask's siblings (ahead_masked).
  bool in_mask_group_ = false;
  // While start_first_readers walks: what it has met. The walk then
  // starts nothing but the readers' shapes.
  FirstWalk* first_ = nullptr;
};

// Tasks waited for when they go out of scope, as on an error.
struct TasksWaited {
  tbb::task_group tasks;
  TasksWaited() = default;
  TasksWaited(const TasksWaited&) = delete;
  TasksWaited& operator=(const TasksWaited&) = delete;
  ~TasksWaited() { tasks.wait(); }
};

void draw_mask_group(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                     const doc::PaintRun& run, const Node& mask_node, const geom::Transform& transform,
                     std::uint32_t depth) {
  const std::optional<MaskArea> found =
      mask_area(context, buffer.width, buffer.height, node, run, mask_node, transform, depth);
  if (!found) return;
  const MaskArea& group = *found;
  const Node& copy = group.copy;
  const PixelBox& area = group.box;
  const bool cut = group.cut;
  const doc::Document& document = *context.document;
  // A mask whose own content reads behind itself is drawn as large as the
  // buffer allows: it reads its picture as if it were the buffer.
  const RenderContext mask_context = masked_context(context, context, group, 0);
  const geom::Transform shift{1, 0, 0, 1, -static_cast<double>(area.x), -static_cast<double>(area.y)};
  const geom::Transform mask_device = affine_mul(shift, group.device);
  auto picture = PixelBuffer::make(area.width, area.height);
  if (!picture) return;
  if (group.outline) {
    if (auto path = to_raster_path(group.outline->path)) {
      fill_path(*picture, *path, SolidShader{{1, 1, 1, 1}}, RasterOp::SourceOver,
                group.outline->even_odd ? FillRule::EvenOdd : FillRule::NonZero, mask_device);
    }
  } else if (!needs_layer(copy)) {
    draw_node_content(mask_context, *picture, copy, mask_device, depth + 1);
  } else if (auto content = PixelBuffer::make(area.width, area.height)) {
    draw_node_content(mask_context, *content, copy, mask_device, depth + 1);
    draw_pixmap(*picture, 0, 0, *content, layer_opacity(copy.opacity), RasterOp::SourceOver);
  }
  const CoverageMask mask =
      copy.mask_type == doc::MaskType::Luminance ? luminance_mask(*picture) : alpha_mask(*picture);
  auto content = PixelBuffer::make(area.width, area.height);
  if (!content) return;
  const LayerLink link{area.x, area.y, &mask, context.layer_link, &buffer, 1, doc::BlendMode::Normal,
                       false};
  RenderContext inner = context;
  inner.layer_link = &link;
  // What was drawn ahead for the drawer of the node's other children holds
  // the masked siblings drawn ahead for this very group, if any.
  inner.ahead = context.ahead ? RecordDrawer::take_masked(*context.ahead, mask_node, depth, context.needed, area)
                              : nullptr;
  if (!cut) inner.needed = std::nullopt;
  const geom::Transform content_transform = affine_mul(shift, transform);
  // The masked siblings are records of one drawer, as other children are.
  {
    RecordDrawer drawer(inner, *content);
    for (std::size_t k = run.start + 1; k < run.end; ++k) {
      const RenderContext sibling = masked_context(inner, context, group, k - run.start);
      drawer.draw(sibling, node.children[k], document.node(node.children[k]), content_transform, depth + 1);
    }
    drawer.flush();
  }
  if (inner.ahead) RecordDrawer::drop_untaken(*inner.ahead);
  draw_pixmap(buffer, area.x, area.y, *content, 1, RasterOp::SourceOver, &mask);
}

}  // namespace

void draw_node_content(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                       const geom::Transform& transform, std::uint32_t depth,
                       const InnerShadowHook* inner_shadows) {
  const doc::Document& document = *context.document;
  if (node.is(NodeType::Page) || node.is(NodeType::Group)) {
    draw_children(context, buffer, node, transform, depth);
    return;
  }
  if (node.is(NodeType::Text)) {
    draw_text(context, buffer, node, transform, depth);
    return;
  }

  const bool has_fill = node_has_fill(node);
  const bool fast = has_fill && context.approximate && fill_small_rect_fast(buffer, node, transform);
  // After a fast fill the shape is needed only to clip children by rounded
  // corners.
  std::optional<RenderPath> shape;
  if (!fast || (clips_children(node) && !has_square_corners(node)))
    shape = render_path(document, node, 0, context.text);
  if (has_fill && shape && !fast) {
    if (auto path = to_raster_path(shape->path)) {
      fill_with_paints(buffer, *path, *node.fills, node.width, node.height, transform, shape->even_odd,
                       context.time, document, context.text, context.tiles);
    }
  }
  if (inner_shadows && inner_shadows->shape) {
    each_visible<doc::InnerShadow>(node, [&](const doc::Shadow& shadow) {
      if (auto image = shape_inner_shadow(*inner_shadows->shape, inner_shadows->width, inner_shadows->height,
                                          inner_shadows->transform, context.zoom, shadow)) {
        draw_pixmap(buffer, 0, 0, *image, 1, RasterOp::SourceOver);
        keep_offscreen(std::move(*image));
      }
    });
  }

  const auto* section = node.as<doc::NodeKind::Section>();
  const bool children_hidden =
      node.is(NodeType::BooleanOp) || node.children.empty() || (section && section->contents_hidden);
  if (!children_hidden) {
    if (clips_children(node)) {
      draw_clipped_children(context, buffer, node, transform, depth, shape);
    } else {
      draw_children(context, buffer, node, transform, depth);
    }
  }

  draw_own_strokes(context, buffer, node, transform, shape);
}

namespace {

void draw_own_fills(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                    const geom::Transform& transform) {
  if (!node_has_fill(node)) return;
  const auto shape = render_path(*context.document, node, 0, context.text);
  if (!shape) return;
  if (auto path = to_raster_path(shape->path)) {
    fill_with_paints(buffer, *path, *node.fills, node.width, node.height, transform, shape->even_odd, context.time,
                     *context.document, context.text, context.tiles);
  }
}

std::optional<StrokeRaster> stroke_raster(const RenderContext& context, const Node& node,
                                          const std::optional<RenderPath>& shape) {
  const bool has_fill = node_has_fill(node);
  const doc::StrokeProps& stroke = node.stroke;
  std::optional<geom::BezierPath> geometry;
  if (node.is(NodeType::Vector)) {
    geometry = doc::node_path(node);
  } else if (node.is(NodeType::BooleanOp)) {
    if (shape)
      geometry = shape->path;
    else if (auto combined = render_path(*context.document, node, 0, context.text))
      geometry = std::move(combined->path);
  } else {
    geometry = doc::shape_path(node);
  }
  if (!geometry) return std::nullopt;
  const SharedPath outline = stroke_path(node, *geometry, has_fill);
  auto path = to_raster_path(*outline);
  if (!path) return std::nullopt;
  const bool even_odd = stroke.sides.has_value() ||
                        (stroke.dashes.empty() && has_fill && stroke.align != doc::StrokeAlign::Center);
  return StrokeRaster{std::move(*path), even_odd ? FillRule::EvenOdd : FillRule::NonZero};
}

void draw_own_strokes(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                      const geom::Transform& transform, const std::optional<RenderPath>& shape) {
  if (!strokes_drawn(node)) return;
  const auto fill = [&](const RasterPath& path, FillRule rule) {
    fill_with_paints(buffer, path, *node.strokes, node.width, node.height, transform,
                     rule == FillRule::EvenOdd, context.time, *context.document, context.text, context.tiles);
  };
  if (const PreparedStroke* ready = prepared_stroke;
      ready && ready->node == &node && ready->transform == transform &&
      ready->coverage->width == buffer.width && ready->coverage->height == buffer.height) {
    fill(ready->coverage->path, ready->coverage->rule);
    return;
  }
  if (auto stroke = stroke_raster(context, node, shape)) fill(stroke->path, stroke->rule);
}

}  // namespace

void draw_each_child(const RenderContext& context, PixelBuffer& buffer, const Node& parent,
                     const geom::Transform& transform, std::uint32_t depth,
                     std::span<const Node* const> given) {
  const doc::Document& document = *context.document;
  const bool reads = context.needed && context.needs;
  const KnownChildren* known = known_children(context, parent);
  std::vector<const Node*> looked_up;
  if (known) {
    given = known->kids;
  } else if (given.size() != parent.children.size()) {
    looked_up = child_records(document, parent);
    given = looked_up;
  }
  const std::span<const Node* const> kids = given;
  const auto same = [](std::size_t k) { return k; };
  std::vector<PixelRect> areas;
  if (reads) areas = areas_for_children(context, kids, transform, depth, same);
  RecordDrawer drawer(context, buffer);
  for (std::size_t k = first_shown(context, kids, areas, transform, depth, same, known); k < kids.size(); ++k) {
    const bool grow = reads && areas[k] != *context.needed;
    drawer.draw(grow ? needing(context, areas[k]) : context, known ? known->ids[k] : parent.children[k], kids[k],
                transform, depth, known, k);
  }
  drawer.flush();
}

void draw_children(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                   const geom::Transform& transform, std::uint32_t depth) {
  const doc::Document& document = *context.document;
  // Each child's record is looked up once. Without a mask among them every
  // child is a run of its own, in paint order.
  const ChildPlan plan = plan_children(context, node, transform, depth);
  const KnownChildren* known = plan.known;
  const std::span<const Node* const> kids = plan.kids();
  if (!plan.any_mask) {
    RecordDrawer drawer(context, buffer);
    drawer.start_first_readers(context, node, transform, depth);
    for (std::size_t k = plan.first; k < kids.size(); ++k) {
      const std::size_t i = plan.at(k);
      drawer.draw(plan.context_at(context, k), known ? known->ids[i] : node.children[i], kids[i], transform,
                  depth + 1, known, i);
    }
    drawer.flush();
    return;
  }
  // With needed pixels, each child must get right as far around them as
  // the children after it read behind themselves: `areas` are what the
  // k-th (in paint order) must get right.
  // The runs come in paint order, already reversed for reverse_z.
  const std::vector<doc::PaintRun> runs = doc::mask_groups(document, node);
  const std::vector<PixelRect> areas = areas_for_runs(context, kids, runs, depth);
  auto context_at = [&](std::size_t k) {
    return !areas.empty() && areas[k] != *context.needed ? needing(context, areas[k]) : context;
  };
  RecordDrawer drawer(context, buffer);
  drawer.start_first_readers(context, node, transform, depth);
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const doc::PaintRun& run = runs[k];
    if (run.start >= node.children.size()) continue;
    const Node* first = kids[run.start];
    if (!first || !first->is_mask || !first->visible) {
      drawer.draw(context_at(k), node.children[run.start], first, transform, depth + 1);
      continue;
    }
    // The shapes of readers among the group's siblings are worked out
    // while the records before the group are composed.
    TasksWaited early;
    if (context.ahead)
      RecordDrawer::start_group_shapes(*context.ahead, *first, depth, context_at(k).needed, early.tasks);
    drawer.flush();
    draw_mask_group(context_at(k), buffer, node, run, *first, transform, depth);
  }
  drawer.flush();
}

namespace {

// paint_shader for one fill: a pattern draws only the part of its tile that
// the fill's pixels (with a pixel to spare) can read.
// What of the box (box units) a fill of a path with `bounds` under
// `transform` reads of its paint where it is drawn into `clip` (device
// pixels), with a pixel to spare; none when it draws nothing there.
std::optional<geom::Bounds> fill_read(const geom::Transform& transform, const geom::Bounds& bounds,
                                      const geom::Bounds& clip) {
  const geom::Bounds device = geom::transformed_rect_bounds(transform, bounds);
  const geom::Bounds reached{std::max(std::floor(device.x0), clip.x0) - 1, std::max(std::floor(device.y0), clip.y0) - 1,
                             std::min(std::ceil(device.x1), clip.x1) + 1, std::min(std::ceil(device.y1), clip.y1) + 1};
  if (!(reached.x1 > reached.x0) || !(reached.y1 > reached.y0)) return std::nullopt;
  return geom::transformed_rect_bounds(geom::affine_inverse(transform), reached);
}

std::optional<Shader> tile_taken(TilesAhead& tiles, const doc::Paint& paint, const doc::PatternPaint& pattern,
                                 double width, double height, double k, const doc::Document& document,
                                 double time, const geom::Bounds& needed);

std::optional<Shader> paint_shader_for_fill(const doc::Paint& paint, double width, double height, double k,
                                            const doc::Document& document, double time,
                                            const TextServices* text, const RasterPath& path,
                                            const geom::Transform& transform, const PixelBuffer& buffer,
                                            TilesAhead* tiles) {
  const auto* pattern = std::get_if<doc::PatternPaint>(&paint.kind);
  if (!pattern || !paint.visible || !(paint.opacity > 0) || !geom::is_invertible(transform)) {
    return paint_shader(paint, width, height, k, document, time, text);
  }
  if (prepared_fills) {
    for (const PreparedFill& fill : *prepared_fills) {
      if (fill.paint == &paint && fill.transform == transform && fill.bounds == path.bounds &&
          fill.width == buffer.width && fill.height == buffer.height)
        return fill.shader;
    }
  }
  const std::optional<geom::Bounds> needed =
      fill_read(transform, path.bounds, {0, 0, double{1} * buffer.width, double{1} * buffer.height});
  if (!needed) return std::nullopt;
  // A fill inside a tile draws its own: a tile drawn ahead is one of the
  // picture's.
  if (tiles && pattern_nesting == 0) {
    if (auto taken = tile_taken(*tiles, paint, *pattern, width, height, k, document, time, *needed)) return taken;
  }
  return sampled_pattern_shader(document, *pattern, width, height, k, time, std::min(paint.opacity, 1.0f),
                                text, *needed);
}

}  // namespace

namespace {
std::atomic<bool> shared_paint_coverage{true};
}  // namespace

void set_shared_paint_coverage(bool on) { shared_paint_coverage.store(on, std::memory_order_relaxed); }

void fill_with_paints(PixelBuffer& buffer, const RasterPath& path, std::span<const doc::Paint> paints,
                      double width, double height, const geom::Transform& transform, bool even_odd,
                      double time, const doc::Document& document, const TextServices* text,
                      TilesAhead* tiles) {
  const double k = std::sqrt(std::abs(transform.a * transform.d - transform.b * transform.c));
  const FillRule rule = even_odd ? FillRule::EvenOdd : FillRule::NonZero;
  // Each paint blended into the buffer would work out the shape's coverage
  // anew, the same bytes every time: with two or more it is worked out once
  // here and given to each (a paint that changes it, as a picture's
  // opacity does, changes a copy), unless it is given already, as the
  // coverage worked out ahead of a record drawn straight is.
  std::vector<PreparedCoverage> once;
  std::optional<CoverageGiven> given;
  if (shared_paint_coverage.load(std::memory_order_relaxed) &&
      std::count_if(paints.begin(), paints.end(),
                    [](const doc::Paint& paint) {
                      return paint.visible && paint.opacity > 0 && paint.blend != doc::BlendMode::PlusDarker;
                    }) >= 2 &&
      !coverage_given_for(path, rule, transform, buffer.width, buffer.height)) {
    once.push_back(prepare_coverage(path, rule, transform, buffer.width, buffer.height));
    given.emplace(&once);
  }
  for (const doc::Paint& paint : paints) {
    // A paint worked out ahead over the coverage given is only blended.
    if (paint.blend != doc::BlendMode::PlusDarker &&
        fill_prepared_paint(buffer, path, rule, transform, raster_op(paint.blend), {&paint, width, height}))
      continue;
    const std::optional<Shader> shader =
        paint_shader_for_fill(paint, width, height, k, document, time, text, path, transform, buffer, tiles);
    if (!shader) continue;
    if (paint.blend != doc::BlendMode::PlusDarker) {
      fill_path(buffer, path, *shader, raster_op(paint.blend), rule, transform);
      continue;
    }
    const geom::Bounds box = geom::transformed_rect_bounds(transform, path.bounds);
    const double x0 = std::max(snap_low(box.x0), 0.0);
    const double y0 = std::max(snap_low(box.y0), 0.0);
    const double x1 = std::min(snap_high(box.x1), static_cast<double>(buffer.width));
    const double y1 = std::min(snap_high(box.y1), static_cast<double>(buffer.height));
    if (!(x1 > x0) || !(y1 > y0)) continue;
    auto temp = PixelBuffer::make(static_cast<std::uint64_t>(x1 - x0), static_cast<std::uint64_t>(y1 - y0));
    if (!temp) continue;
    fill_path(*temp, path, *shader, RasterOp::SourceOver, rule, translated(-x0, -y0, transform));
    blend_plus_darker(buffer, static_cast<std::int64_t>(x0), static_cast<std::int64_t>(y0), *temp, 1);
  }
}

namespace {

// Where a pattern's tile comes from: the source, the placement of its
// copies, the tile's pixels per unit and its size in pixels; and whether
// its layers are drawn a few at once.
struct TilePlan {
  const Node* source = nullptr;
  doc::PatternLayout layout;
  double r = 1;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  bool parallel = true;
};

std::optional<TilePlan> plan_tile(const doc::Document& document, const doc::PatternPaint& pattern,
                                  double width, double height, double pixel_scale) {
  const Node* source = document.node(pattern.source);
  if (!source || source->is(NodeType::Page) || !geom::is_invertible(source->transform)) return std::nullopt;
  auto layout = doc::pattern_transform(pattern, source->width, source->height, width, height);
  if (!layout) return std::nullopt;
  const double cell = std::max(layout->period.x, layout->period.y);
  double r = std::isfinite(pixel_scale) && pixel_scale > 0 ? pixel_scale : 1.0;
  r = std::min(2048 / cell, r);
  auto side = [&](double extent) { return std::clamp(std::ceil(extent * r), 1.0, 2048.0); };
  const double tw = side(layout->period.x);
  const double th = side(layout->period.y);
  if (!std::isfinite(tw) || !std::isfinite(th)) return std::nullopt;
  return TilePlan{source, std::move(*layout), r, static_cast<std::uint32_t>(tw),
                  static_cast<std::uint32_t>(th)};
}

bool draw_tile_isolated(const TilePlan& plan, const doc::Document& document, double time,
                        const TextServices* text, PixelBuffer& into, double x, double y,
                        const PixelRect* needed);

// Draws the copies of the source into `into`, whose pixel (0, 0) is the
// tile's pixel (x, y). With `needed`, only those pixels of `into` must come
// out right (see RenderContext::needed); without, all of them, with every
// layer as far beyond `into` as its effects may reach (the whole tile, the
// reference). False when patterns are nested too deep here.
bool draw_tile(const TilePlan& plan, const doc::Document& document, double time, const TextServices* text,
               PixelBuffer& into, double x, double y, const PixelRect* needed = nullptr) {
  if (pattern_nesting > 1) return false;
  // The count of tiles being drawn is this thread's: while a tile waits for
  // work on the pool, the thread takes only work of the tile.
  return tbb::this_task_arena::isolate(
      [&] { return draw_tile_isolated(plan, document, time, text, into, x, y, needed); });
}

// The context a tile's copies of the source are drawn in.
RenderContext tile_context(const TilePlan& plan, const doc::Document& document, double time,
                           const TextServices* text, BackdropNeeds& needs) {
  RenderContext context;
  context.document = &document;
  context.zoom = plan.r * plan.layout.scale;
  context.time = time;
  context.text = text;
  // The tile's layers that read nothing behind themselves are drawn a few
  // at once, as a page's are; the needs tell them apart.
  context.needs = &needs;
  context.parallel = plan.parallel;
  return context;
}

bool draw_tile_isolated(const TilePlan& plan, const doc::Document& document, double time,
                        const TextServices* text, PixelBuffer& into, double x, double y,
                        const PixelRect* needed) {
  const NestingGuard guard;
  BackdropNeeds needs;
  RenderContext context = tile_context(plan, document, time, text, needs);
  // A layer with effects is then as large as the needed pixels grown by
  // how far its effects carry pixels into them, instead of reaching as far
  // beyond a thin piece as they may. The pixels are the same.
  if (needed) context.needed = *needed;
  const geom::Transform undo = geom::affine_inverse(plan.source->transform);
  const double k = plan.r * plan.layout.scale;
  for (geom::Point offset : plan.layout.offsets) {
    const geom::Transform place{k, 0, 0, k, plan.r * offset.x - x, plan.r * offset.y - y};
    draw_node(context, into, plan.source->id, affine_mul(place, undo), 0);
  }
  return true;
}

// Tile pixels back to box units, cell by cell, from the alignment offset.
geom::Transform tile_to_box(const TilePlan& plan) {
  return {plan.layout.period.x / plan.width,
          0,
          0,
          plan.layout.period.y / plan.height,
          plan.layout.origin.x,
          plan.layout.origin.y};
}

// The whole tile pixels [first, end) that bilinear sampling reads for
// positions lo..hi along one axis of the tile, moved by whole tiles so that
// `first` lies in the first one; none when they span a whole tile or more.
std::optional<std::pair<double, double>> sampled_span(double lo, double hi, double side, double& shift) {
  const double first = std::floor(lo - 1);
  const double end = std::ceil(hi + 1);
  if (!std::isfinite(first) || !std::isfinite(end) || end - first >= side) return std::nullopt;
  shift = std::floor(first / side) * side;
  return std::pair{first - shift, end - shift};
}

// The pieces of [first, end) (less than one tile long, first in the first
// tile) that lie in the first and in the second tile: (tile position,
// position in the span, length).
std::vector<std::array<double, 3>> span_pieces(std::pair<double, double> span, double side) {
  std::vector<std::array<double, 3>> out;
  const double split = std::min(span.second, side);
  out.push_back({span.first, 0, split - span.first});
  if (span.second > side) out.push_back({0, split - span.first, span.second - side});
  return out;
}

// The tile pixels a fill reading `needed` (box units) samples: the spans
// along each axis, in the first tile, and the whole tiles they are moved
// by; none when they take in a whole tile on an axis.
struct TileSpans {
  std::pair<double, double> xs;
  std::pair<double, double> ys;
  double shift_x = 0;
  double shift_y = 0;
};

std::optional<TileSpans> tile_spans(const TilePlan& plan, const geom::Bounds& needed) {
  const geom::Transform to_box = tile_to_box(plan);
  const geom::Bounds in_tile{(needed.x0 - to_box.e) / to_box.a, (needed.y0 - to_box.f) / to_box.d,
                             (needed.x1 - to_box.e) / to_box.a, (needed.y1 - to_box.f) / to_box.d};
  TileSpans out;
  const auto xs = sampled_span(in_tile.x0, in_tile.x1, plan.width, out.shift_x);
  const auto ys = sampled_span(in_tile.y0, in_tile.y1, plan.height, out.shift_y);
  if (!xs || !ys) return std::nullopt;
  out.xs = *xs;
  out.ys = *ys;
  return out;
}

// The smallest rectangle holding both.
PixelRect bounding(const PixelRect& a, const PixelRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// A layer of the tile that reads what lies behind it (a background blur,
// glass): the tile pixels its drawing may change, through the layers it is
// drawn in, and how far from them what it draws depends on what lies
// behind it.
struct TileReader {
  geom::Bounds box;
  double read = 0;
};

// The tile's readers in every copy of the source, in the order they are
// drawn.
std::vector<TileReader> tile_readers(const RenderContext& context, const TilePlan& plan) {
  std::vector<TileReader> readers;
  const doc::Document& document = *context.document;
  // `around`: how far the layers the node is drawn in carry its pixels.
  auto walk = [&](auto&& self, const Node& node, const geom::Transform& parent, double around,
                  std::uint32_t depth) -> void {
    if (depth > kMaxDrawDepth || !node.visible || node.opacity <= 0) return;
    const geom::Transform device = affine_mul(parent, node.transform);
    const double spread = needs_layer(node) ? layer_spread(node, context.zoom) : 0;
    if (has_backdrop_effects(node)) {
      const geom::Bounds drawn = geom::transformed_rect_bounds(
          device, local_drawn_bounds(document, node, 0, std::nullopt, context.text));
      readers.push_back(
          {{drawn.x0 - around, drawn.y0 - around, drawn.x1 + around, drawn.y1 + around},
           backdrop_pad(node, context.zoom) + own_glass_read(context, node) + spread + around});
    }
    std::vector<const Node*> children = child_records(document, node);
    if (reversed_z(node)) std::reverse(children.begin(), children.end());
    for (const Node* child : children) {
      if (child) self(self, *child, device, around + spread, depth + 1);
    }
  };
  const geom::Transform undo = geom::affine_inverse(plan.source->transform);
  const double k = plan.r * plan.layout.scale;
  for (geom::Point offset : plan.layout.offsets) {
    const geom::Transform place{k, 0, 0, k, plan.r * offset.x, plan.r * offset.y};
    walk(walk, *plan.source, affine_mul(place, undo), 0, 0);
  }
  return readers;
}

// The tile pixels that must be drawn around the piece for its pixels to
// come out as in the whole tile: the pixels the readers that reach the
// piece read, and those that the readers drawn before them that reach
// those read, and so on. Going from the last reader drawn to the first,
// each reader's part of the rectangle read so far is the part of its
// pixels that must come out right, grown by its read.
PixelRect reader_reach(const std::vector<TileReader>& readers, const PixelRect& piece, const TilePlan& plan) {
  const double most = std::max(plan.width, plan.height);
  PixelRect reach = piece;
  for (std::size_t i = readers.size(); i-- > 0;) {
    const geom::Bounds& box = readers[i].box;
    if (!meets(box, reach)) continue;
    // The sides of the part, as far as the box goes; a side that is not a
    // number goes as far as the rectangle.
    auto low = [](double side, std::int64_t r) {
      return side > static_cast<double>(r) ? static_cast<std::int64_t>(std::floor(side)) : r;
    };
    auto high = [](double side, std::int64_t r) {
      return side < static_cast<double>(r) ? static_cast<std::int64_t>(std::ceil(side)) : r;
    };
    const PixelRect read = grown({low(box.x0, reach.x0), low(box.y0, reach.y0), high(box.x1, reach.x1),
                                  high(box.y1, reach.y1)},
                                 std::min(readers[i].read, most));
    reach = bounding(reach, read);
  }
  return {std::max<std::int64_t>(reach.x0, 0), std::max<std::int64_t>(reach.y0, 0),
          std::min<std::int64_t>(reach.x1, plan.width), std::min<std::int64_t>(reach.y1, plan.height)};
}

// The repeated tile's pixels over the spans: each piece that lies in one
// tile is drawn on its own, so that what the tile clips stays clipped. A
// piece that layers reading behind themselves (a background blur, glass)
// reach is drawn with as many of the tile's pixels around it as they read
// there, so that they read what they read in the whole tile, and then cut
// out of them.
std::optional<PixelBuffer> draw_tile_part(const TilePlan& plan, const doc::Document& document, double time,
                                          const TextServices* text, std::pair<double, double> xs,
                                          std::pair<double, double> ys) {
  struct Piece {
    std::array<double, 3> column;
    std::array<double, 3> row;
    // In tile pixels: the piece, and the pixels drawn for it.
    PixelRect piece;
    PixelRect drawn;
  };
  std::vector<Piece> pieces;
  for (const auto& column : span_pieces(xs, plan.width)) {
    for (const auto& row : span_pieces(ys, plan.height)) {
      const PixelRect piece{static_cast<std::int64_t>(column[0]), static_cast<std::int64_t>(row[0]),
                            static_cast<std::int64_t>(column[0] + column[2]),
                            static_cast<std::int64_t>(row[0] + row[2])};
      pieces.push_back({column, row, piece, piece});
    }
  }
  BackdropNeeds needs;
  const RenderContext context = tile_context(plan, document, time, text, needs);
  bool margins = false;
  // With pieces in more than one tile whose margins come to more than the
  // tile, one drawing of the tile pixels around all of them, with all of
  // them needed, serves them all: `shared` is that drawing's rectangle and
  // `shared_needed` the pieces', in tile pixels.
  std::optional<PixelRect> shared;
  PixelRect shared_needed;
  if (backdrop_need(context, *plan.source, 0) > 0) {
    const std::vector<TileReader> readers = tile_readers(context, plan);
    std::uint64_t drawn_area = 0;
    for (Piece& p : pieces) {
      p.drawn = reader_reach(readers, p.piece, plan);
      margins = margins || p.drawn != p.piece;
      drawn_area += static_cast<std::uint64_t>((p.drawn.x1 - p.drawn.x0) * (p.drawn.y1 - p.drawn.y0));
    }
    if (pieces.size() > 1 && drawn_area >= std::uint64_t{plan.width} * plan.height) {
      shared = pieces.front().drawn;
      shared_needed = pieces.front().piece;
      for (const Piece& p : pieces) {
        shared = bounding(*shared, p.drawn);
        shared_needed = bounding(shared_needed, p.piece);
      }
      for (Piece& p : pieces) p.drawn = *shared;
    }
  }
  if (!margins && pieces.size() == 1) {
    auto part = PixelBuffer::make(static_cast<std::uint64_t>(xs.second - xs.first),
                                  static_cast<std::uint64_t>(ys.second - ys.first));
    const PixelRect needed{0, 0, part ? part->width : 0, part ? part->height : 0};
    if (!part || !draw_tile(plan, document, time, text, *part, xs.first, ys.first, &needed))
      return std::nullopt;
    return part;
  }
  auto part = PixelBuffer::make(static_cast<std::uint64_t>(xs.second - xs.first),
                                static_cast<std::uint64_t>(ys.second - ys.first));
  if (!part) return std::nullopt;
  std::optional<PixelBuffer> whole;
  if (shared) {
    whole = PixelBuffer::make(static_cast<std::uint64_t>(shared->x1 - shared->x0),
                              static_cast<std::uint64_t>(shared->y1 - shared->y0));
    const PixelRect needed = shifted(shared_needed, shared->x0, shared->y0);
    if (!whole || !draw_tile(plan, document, time, text, *whole, static_cast<double>(shared->x0),
                             static_cast<double>(shared->y0), &needed))
      return std::nullopt;
  }
  for (const Piece& p : pieces) {
    const PixelRect& drawn = p.drawn;
    std::optional<PixelBuffer> own;
    if (!whole) {
      own = PixelBuffer::make(static_cast<std::uint64_t>(drawn.x1 - drawn.x0),
                              static_cast<std::uint64_t>(drawn.y1 - drawn.y0));
      const PixelRect needed = shifted(p.piece, drawn.x0, drawn.y0);
      if (!own || !draw_tile(plan, document, time, text, *own, static_cast<double>(drawn.x0),
                             static_cast<double>(drawn.y0), &needed))
        return std::nullopt;
    }
    const PixelBuffer& from = whole ? *whole : *own;
    std::optional<PixelBuffer> kept;
    if (drawn != p.piece) {
      kept = crop_pixels(from, p.piece.x0 - drawn.x0, p.piece.y0 - drawn.y0,
                         static_cast<std::uint32_t>(p.column[2]), static_cast<std::uint32_t>(p.row[2]));
      if (!kept) return std::nullopt;
    }
    copy_pixels_masked(*part, static_cast<std::int64_t>(p.column[1]), static_cast<std::int64_t>(p.row[1]),
                       kept ? *kept : from, nullptr);
  }
  return part;
}

}  // namespace

std::optional<PatternTileImage> pattern_tile(const doc::Document& document, const doc::PatternPaint& pattern,
                                             double width, double height, double pixel_scale, double time,
                                             const TextServices* text) {
  const auto plan = plan_tile(document, pattern, width, height, pixel_scale);
  if (!plan) return std::nullopt;
  auto tile = PixelBuffer::make(plan->width, plan->height);
  if (!tile || !draw_tile(*plan, document, time, text, *tile, 0, 0)) return std::nullopt;
  return PatternTileImage{std::move(*tile), plan->layout.period, plan->layout.origin, plan->r};
}

std::optional<Shader> pattern_shader(const doc::Document& document, const doc::PatternPaint& pattern,
                                     double width, double height, double pixel_scale, double time,
                                     float opacity, const TextServices* text) {
  const auto plan = plan_tile(document, pattern, width, height, pixel_scale);
  if (!plan) return std::nullopt;
  auto tile = PixelBuffer::make(plan->width, plan->height);
  if (!tile || !draw_tile(*plan, document, time, text, *tile, 0, 0)) return std::nullopt;
  return ImageShader{std::make_shared<const PixelBuffer>(std::move(*tile)), true, Sampling::Bilinear, opacity,
                     tile_to_box(*plan)};
}

std::optional<Shader> sampled_pattern_shader(const doc::Document& document, const doc::PatternPaint& pattern,
                                             double width, double height, double pixel_scale, double time,
                                             float opacity, const TextServices* text,
                                             const geom::Bounds& needed) {
  const auto plan = plan_tile(document, pattern, width, height, pixel_scale);
  if (!plan) return std::nullopt;
  const std::optional<TileSpans> spans = tile_spans(*plan, needed);
  if (!spans) return pattern_shader(document, pattern, width, height, pixel_scale, time, opacity, text);
  // Only the part of the repeated tile that the fill reads, placed where
  // it is read: the same pixels as the whole tile there.
  auto part = draw_tile_part(*plan, document, time, text, spans->xs, spans->ys);
  if (!part) return std::nullopt;
  return ImageShader{std::make_shared<const PixelBuffer>(std::move(*part)), false, Sampling::Bilinear,
                     opacity, tile_to_box(*plan), static_cast<std::int32_t>(spans->xs.first + spans->shift_x),
                     static_cast<std::int32_t>(spans->ys.first + spans->shift_y)};
}

// A tile drawn ahead for one pattern fill: what it is drawn for, and the
// whole tile or the part of the first tile it spans.
struct TilesAhead::Tile {
  enum : int { kWaiting = 0, kDrawing = 1, kDrawn = 2, kLeft = 3 };
  const doc::Paint* paint = nullptr;
  const Node* node = nullptr;
  double k = 1;
  Reached at;
  std::atomic<int> state{kWaiting};
  std::shared_ptr<const PixelBuffer> pixels;
  bool whole = false;
  std::pair<double, double> xs;
  std::pair<double, double> ys;
  std::atomic<bool> taken{false};
};

struct TilesAhead::Pool {
  tbb::task_arena* arena = nullptr;
  tbb::task_group group;
};

// How many tiles are drawn ahead at once: each holds the layers its
// drawing batches, and they add to the picture's peak of memory in use.
constexpr std::size_t kTilesAtOnce = 4;
// Past this many bytes of tiles drawn ahead and not yet taken, the tasks
// leave the tiles they meet to their fills: the last fills' tiles, drawn
// first, are held until the picture reaches them. The generated page's
// view holds about 90 MiB of them at its peak.
constexpr std::uint64_t kMaxHeldTileBytes = std::uint64_t{128} << 20;
// A source's layers are counted up to this many to order the tiles.
constexpr std::size_t kLayersWeighed = 1024;

TilesAhead::TilesAhead(const doc::Document& document, std::span<const doc::NodeId> roots,
                       const geom::Transform& view_transform, const PixelRect& view, double time,
                       const TextServices* text)
    : document_(document), text_(text), time_(time) {
  if (tbb::this_task_arena::max_concurrency() <= 1) return;
  for (doc::NodeId id : roots) {
    walk_reaching(
        document, id, view_transform, view,
        [&](const Node& node, const Reached& at) {
          // A mask is filled only where its group is drawn, and a vector
          // mask gives its outline alone: neither is drawn ahead.
          if (node.is(NodeType::Group) || node.is(NodeType::Text) || node.is(NodeType::BooleanOp) ||
              node.is_mask || !node_has_fill(node))
            return;
          const geom::Transform& d = at.device;
          const double k = std::sqrt(std::abs(d.a * d.d - d.b * d.c));
          // Whole pixels, and one more for the rounding of the places of
          // the layers it is drawn in.
          const geom::Bounds area{std::floor(at.area.x0) - 1, std::floor(at.area.y0) - 1, std::ceil(at.area.x1) + 1,
                                  std::ceil(at.area.y1) + 1};
          for (const doc::Paint& paint : *node.fills) {
            if (!visible_pattern(paint)) continue;
            auto& tile = *tiles_.emplace_back(std::make_unique<Tile>());
            tile.paint = &paint;
            tile.node = &node;
            tile.k = k;
            tile.at = {d, area};
          }
        },
        [] { return true; });
  }
  if (tiles_.empty()) return;
  // The last fills met are drawn ahead first: the first ones are met soon
  // and would find their tiles begun, or not begun, either way. Before
  // them all, the tiles of the sources that hold the most layers: a tile
  // costs what its source draws, and one of a source of dozens of layers
  // with effects and patterns of their own took over half a second, which
  // begun late kept its fill waiting.
  for (auto it = tiles_.rbegin(); it != tiles_.rend(); ++it) order_.push_back(it->get());
  std::unordered_map<doc::NodeId, std::size_t> layers_of;
  auto layers = [&](doc::NodeId source) {
    auto [at, fresh] = layers_of.try_emplace(source, 0);
    if (!fresh) return at->second;
    std::size_t count = 0;
    std::vector<doc::NodeId> stack{source};
    while (!stack.empty() && count < kLayersWeighed) {
      const Node* node = document.node(stack.back());
      stack.pop_back();
      if (!node) continue;
      ++count;
      stack.insert(stack.end(), node->children.begin(), node->children.end());
    }
    return at->second = count;
  };
  std::vector<std::pair<std::size_t, Tile*>> weighed;
  weighed.reserve(order_.size());
  for (Tile* tile : order_)
    weighed.emplace_back(layers(std::get<doc::PatternPaint>(tile->paint->kind).source), tile);
  std::stable_sort(weighed.begin(), weighed.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < weighed.size(); ++i) order_[i] = weighed[i].second;
  std::sort(tiles_.begin(), tiles_.end(), [](const auto& a, const auto& b) { return a->paint < b->paint; });
  // A few at once, so that the layers of the tiles (and the glass fields
  // among them) do not all live at the start of the picture; in the arena
  // the pool serves last, since their fills come late.
  pool_ = std::make_unique<Pool>();
  pool_->arena = &ahead_arena(tbb::this_task_arena::max_concurrency());
  pool_->arena->execute([this] {
    for (std::size_t k = 0; k < std::min(kTilesAtOnce, order_.size()); ++k) {
      pool_->group.run([this] {
        const ChainScope ahead(false);
        for (std::size_t i = next_.fetch_add(1, std::memory_order_acq_rel);
             i < order_.size() && !stop_.load(std::memory_order_acquire);
             i = next_.fetch_add(1, std::memory_order_acq_rel)) {
          Tile& tile = *order_[i];
          if (held_.load(std::memory_order_acquire) > kMaxHeldTileBytes) continue;
          int expected = Tile::kWaiting;
          if (tile.state.compare_exchange_strong(expected, Tile::kDrawing, std::memory_order_acq_rel))
            draw_ahead(tile);
        }
      });
    }
  });
}

TilesAhead::~TilesAhead() { stop(); }

void TilesAhead::wait() {
  if (pool_) pool_->arena->execute([this] { pool_->group.wait(); });
}

void TilesAhead::stop() {
  stop_.store(true, std::memory_order_release);
  wait();
}

// Draws the tile as far as a fill in the area it may be drawn into reads;
// a failure leaves it to its fill.
// While it waits for its pieces on the pool its thread takes up only work
// of the tile, none that might wait for this very tile.
void TilesAhead::draw_ahead(Tile& tile) {
  tbb::this_task_arena::isolate([&] {
    const int outer = std::exchange(pattern_nesting, 0);
    try {
      const Node& node = *tile.node;
      const auto& pattern = std::get<doc::PatternPaint>(tile.paint->kind);
      auto plan = plan_tile(document_, pattern, node.width, node.height, tile.k);
      // Drawn ahead, its layers are drawn one by one, each composed before
      // the next is drawn: layers batched while the picture's own are
      // would add to the picture's peak of memory in use, and the tile is
      // not waited for.
      if (plan) {
        plan->parallel = false;
        const auto shape = render_path(document_, node, 0, text_);
        const auto path = shape ? to_raster_path(shape->path) : std::nullopt;
        const auto needed = path ? fill_read(tile.at.device, path->bounds, tile.at.area) : std::nullopt;
        if (needed) {
          if (const std::optional<TileSpans> spans = tile_spans(*plan, *needed)) {
            if (auto part = draw_tile_part(*plan, document_, time_, text_, spans->xs, spans->ys)) {
              tile.pixels = std::make_shared<const PixelBuffer>(std::move(*part));
              tile.xs = spans->xs;
              tile.ys = spans->ys;
            }
          } else if (auto whole = PixelBuffer::make(plan->width, plan->height);
                     whole && draw_tile(*plan, document_, time_, text_, *whole, 0, 0)) {
            tile.pixels = std::make_shared<const PixelBuffer>(std::move(*whole));
            tile.whole = true;
          }
        }
      }
    } catch (...) {
      tile.pixels.reset();
    }
    pattern_nesting = outer;
  });
  if (tile.pixels) {
    held_.fetch_add(tile.pixels->pixels.size(), std::memory_order_acq_rel);
    drawn_.fetch_add(1, std::memory_order_acq_rel);
  }
  tile.state.store(tile.pixels ? Tile::kDrawn : Tile::kLeft, std::memory_order_release);
  tile.state.notify_all();
}

TilesAhead::Tile* TilesAhead::find(const doc::Paint& paint, double width, double height, double k, double time) {
  const auto at = std::lower_bound(tiles_.begin(), tiles_.end(), &paint,
                                   [](const auto& tile, const doc::Paint* p) { return tile->paint < p; });
  if (at == tiles_.end() || (*at)->paint != &paint) return nullptr;
  Tile& tile = **at;
  if (tile.k != k || tile.node->width != width || tile.node->height != height || time != time_) return nullptr;
  int state = Tile::kWaiting;
  // Not begun: the fill draws its own, sooner than the pool would.
  if (tile.state.compare_exchange_strong(state, Tile::kLeft, std::memory_order_acq_rel)) return nullptr;
  while (state == Tile::kDrawing) {
    tile.state.wait(state, std::memory_order_acquire);
    state = tile.state.load(std::memory_order_acquire);
  }
  if (state != Tile::kDrawn || tile.taken.load(std::memory_order_acquire)) return nullptr;
  return &tile;
}

std::shared_ptr<const PixelBuffer> TilesAhead::take(Tile& tile) {
  taken_.fetch_add(1, std::memory_order_acq_rel);
  if (tile.pixels) held_.fetch_sub(tile.pixels->pixels.size(), std::memory_order_acq_rel);
  return std::move(tile.pixels);
}

namespace {

// Where the span `have` of tile pixels, moved by whole tiles, holds the
// span `want` (each begins in the first tile, `side` long): the position
// of its first pixel in the tiles of `want`; none if it does not.
std::optional<double> held_at(std::pair<double, double> have, std::pair<double, double> want, double side) {
  const double first = have.first <= want.first ? have.first : have.first - side;
  if (want.second > first + (have.second - have.first)) return std::nullopt;
  return first;
}

// The shader of a pattern fill reading `needed` (box units) from the tile
// drawn ahead for it, when that holds every pixel it samples: the same
// pixels as the tile it would draw, since a part has the whole tile's
// pixels.
std::optional<Shader> tile_taken(TilesAhead& tiles, const doc::Paint& paint, const doc::PatternPaint& pattern,
                                 double width, double height, double k, const doc::Document& document,
                                 double time, const geom::Bounds& needed) {
  TilesAhead::Tile* tile = tiles.find(paint, width, height, k, time);
  if (!tile) return std::nullopt;
  const auto plan = plan_tile(document, pattern, width, height, k);
  if (!plan) return std::nullopt;
  std::optional<TileSpans> spans;
  std::optional<double> x;
  std::optional<double> y;
  if (!tile->whole) {
    spans = tile_spans(*plan, needed);
    if (spans) x = held_at(tile->xs, spans->xs, plan->width);
    if (spans) y = held_at(tile->ys, spans->ys, plan->height);
    if (!x || !y) return std::nullopt;
  }
  // Its one fill takes its pixels.
  if (tile->taken.exchange(true, std::memory_order_acq_rel)) return std::nullopt;
  std::shared_ptr<const PixelBuffer> pixels = tiles.take(*tile);
  const float opacity = std::min(paint.opacity, 1.0f);
  const geom::Transform to_box = tile_to_box(*plan);
  if (!spans) return ImageShader{std::move(pixels), true, Sampling::Bilinear, opacity, to_box};
  return ImageShader{std::move(pixels), false, Sampling::Bilinear, opacity, to_box,
                     static_cast<std::int32_t>(*x + spans->shift_x), static_cast<std::int32_t>(*y + spans->shift_y)};
}

}  // namespace

void draw_outline(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                  const geom::Transform& transform, std::uint32_t depth) {
  const ShaderColor color = context.light_outlines ? ShaderColor{1, 1, 1, 1} : ShaderColor{0, 0, 0, 1};
  const double width = 1 / std::max(context.zoom, 0.000001);
  if (!node.is(NodeType::Group)) {
    if (auto shape = render_path(*context.document, node, 0, context.text)) {
      if (auto path = to_raster_path(shape->path))
        stroke_path_solid(buffer, *path, color, width, 4, transform);
    }
  }
  const bool frame_like = doc::is_frame_like(node.type());
  const bool square_rect = node.is(NodeType::Rectangle) && has_square_corners(node);
  if (context.outline_bounds && !frame_like && !square_rect) {
    const geom::BezierPath box = rect_path({0, 0, node.width, node.height});
    if (auto path = to_raster_path(box)) stroke_path_solid(buffer, *path, color, width, 4, transform);
  }
  const auto* section = node.as<doc::NodeKind::Section>();
  if (node.is(NodeType::BooleanOp) || (section && section->contents_hidden)) return;
  std::vector<doc::NodeId> children = node.children;
  if (reversed_z(node)) std::reverse(children.begin(), children.end());
  for (doc::NodeId child : children) draw_node(context, buffer, child, transform, depth + 1);
}

}  // namespace sketvane::render
