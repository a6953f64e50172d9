/*
 * Draws a document's nodes into a pixel buffer, recursing through their children. draw_record asks
 * route_record how a node is to be drawn: not at all, as an outline, approximately, straight into
 * the buffer, or through a layer of its own. A layer goes through draw_own_layer, which leaves the
 * buffer untouched, and then compose_layer, which writes it; the other routes go to draw_straight.
 * When only some pixels are needed, backdrop_need and children_need tell how far around them the
 * content reads, and layers are cut to that. The context carries the needed pixels and the chain
 * of enclosing layers down the recursion.
 */
#include "render/draw.hpp"

#include "render/draw_p.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "doc/tree/geometry_outline.hpp"
#include "geom/bounds.hpp"
#include "render/backdrop.hpp"
#include "render/canvas_modes.hpp"
#include "render/child_records_p.hpp"
#include "render/effects.hpp"
#include "render/geometry.hpp"
#include "render/geometry_cache.hpp"
#include "render/grain.hpp"
#include "render/offscreen_pool_p.hpp"
#include "render/raster_p.hpp"
#include "render/scene_index.hpp"
#include "render/stroke.hpp"
#include "render/text_draw.hpp"

namespace sketvane::render {

using doc::Node;
using doc::NodeType;

namespace {

// How far a blur of sigma moves a value: the three box passes' radii, and
// for the levels of a progressive blur the margin of about three sigmas
// each level is blurred with.
double blur_support(double sigma) {
  // A sigma of 0.3 or less counts as no blur, and so does NaN or infinity.
  if (!std::isfinite(sigma) || sigma <= 0.3) return 0;
  sigma = std::min(sigma, kMaxBlurSigma);
  const auto radii = blur_box_radii(sigma);
  const double passes = static_cast<double>(radii[0]) + radii[1] + radii[2];
  // Takes the larger of the two reaches, since either kind of blur may be the one that runs. For
  // sigma 10 the second is 30 + 4 = 34.
  return std::max(passes, std::ceil(3 * sigma) + 4);
}

// How far one shadow made from a layer's pixels carries them: its offset,
// its spread and its blur.
double shadow_carry(const doc::Shadow& shadow, double zoom) {
  const double ex = shadow.offset.x * zoom;
  const double ey = shadow.offset.y * zoom;
  if (!std::isfinite(ex) || !std::isfinite(ey)) return 0;  // such a shadow draws nothing
  const double spread = std::isfinite(shadow.spread * zoom) ? std::abs(shadow.spread * zoom) : 0.0;
  // An offset of (3, -5) at zoom 2 moves by at most 10 pixels and counts as 11. A spread of 4 then
  // adds 8 + 1 = 9 unless kMaxSpread is lower, and a radius of 0 adds nothing: 20 in all.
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
  // NaN is caught first because std::clamp would hand it on.
  g = std::isnan(g) ? 1 : std::clamp(g, 1.0, 1024.0);
  const double t = std::floor(std::clamp(g * 0.1, 1.0, 8.0));
  const double rim_width = std::max(g * (glass.splay * 0.35 + 0.15), 1.0);
  // Past 28 rim widths the rim light is below 1e-12 and left out.
  return std::ceil(std::max(28 * rim_width, g)) + 8 * t + 8;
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
  // The backdrop is confined to the node's shape, so a node without one has no backdrop image.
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

// The extra width a node's own glass effects need of their distance field
// beyond the pixels the layer must get right.
double own_glass_margin(const RenderContext& context, const Node& node) {
  double margin = 0;
  // The margins of several glasses are added up here, while own_glass_read takes the largest of
  // its reaches.
  each_visible<doc::Glass>(node, [&](const doc::Glass& glass) { margin += glass_margin(glass, context.zoom); });
  return margin;
}

// While one lives, a reader's layer is filled and stroked through the
// coverage worked out with its shapes, if any.
class LayerCoverageGiven {
 public:
  // The pointers lead into ahead->coverage, which must neither be freed nor resized while this
  // object lives. A negative stroke_at means that no stroke was prepared; whatever was set before
  // then stays in force.
  LayerCoverageGiven(const ShapesOfReader* ahead, const Node& node, const geom::Transform& transform)
      : stroke_{&node, transform,
                ahead && ahead->stroke_at >= 0 ? &ahead->coverage[static_cast<std::size_t>(ahead->stroke_at)]
                                               : nullptr},
        outer_(std::exchange(prepared_stroke, stroke_.coverage ? &stroke_ : prepared_stroke)) {
    if (ahead && !ahead->coverage.empty()) coverage_.emplace(&ahead->coverage);
  }
  // Puts back what the constructor replaced, so these objects must end in the reverse order of
  // their making, on the same thread.
  ~LayerCoverageGiven() { prepared_stroke = outer_; }
  // prepared_stroke may point at this very object's member, and a copy would restore the outer
  // value a second time.
  LayerCoverageGiven(const LayerCoverageGiven&) = delete;
  LayerCoverageGiven& operator=(const LayerCoverageGiven&) = delete;

 private:
  // Must stay declared before outer_, whose initializer reads its coverage and publishes its
  // address.
  PreparedStroke stroke_;
  const PreparedStroke* outer_;
  std::optional<CoverageGiven> coverage_;
};

}  // namespace

// The extra width a node's own glass effects need of its layer beyond the
// pixels it must get right: as far as the farthest one reads the backdrop
// beyond the pad its layer's backdrop is cropped with. A pixel is then
// read from the same backdrop pixels, frosted the same, as in any larger
// layer.
double own_glass_read(const RenderContext& context, const Node& node) {
  double beyond = 0;
  const double pad = backdrop_pad(node, context.zoom);
  each_visible<doc::Glass>(node, [&](const doc::Glass& glass) {
    // Starting from 0 keeps the result from going negative when the pad already covers a glass.
    // With a pad of 20, reads of 26 and 32 give 12.
    beyond = std::max(beyond, glass_read(glass, context.zoom) - pad);
  });
  return beyond;
}

bool needs_layer(const Node& node) {
  if (node.opacity < 0.999f) return true;
  if (node.blend != doc::BlendMode::PassThrough && node.blend != doc::BlendMode::Normal) return true;
  if (std::any_of(node.cold().effects.begin(), node.cold().effects.end(),
                  [](const doc::Effect& e) { return e.visible; }))
    return true;
  // What is left is Normal or PassThrough without visible effects. A PassThrough container draws
  // straight, so its children blend with what lies behind it; a Normal one with children gets a
  // layer, so they blend among themselves first.
  if (node.blend != doc::BlendMode::Normal || node.children.empty()) return false;
  // A boolean operation's children are its geometry, not a group to composite.
  return doc::is_container(node.type()) && !node.is(NodeType::BooleanOp);
}

// Layer blurs and textures each work on the result of the one before, so their reaches add up.
// Drop shadows are all made from the same finished layer, so only the farthest counts, and the
// same holds for a group's inner shadows. Shadows carrying 6 and 10 with a texture carrying 4 give
// 14.
double layer_spread(const Node& node, double zoom) {
  double inner = 0;
  double in_turn = 0;
  double drop = 0;
  for (const doc::Effect& effect : node.cold().effects) {
    if (!effect.visible) continue;
    if (const auto* shadow = std::get_if<doc::DropShadow>(&effect.kind)) {
      drop = std::max(drop, shadow_carry(*shadow, zoom));
    } else if (const auto* inner_shadow = std::get_if<doc::InnerShadow>(&effect.kind)) {
      // Only a group's inner shadows are made from its layer's pixels; other nodes' come from
      // their shape and carry no pixels.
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
  // Without the table of needs nothing is worked out and every need reads as 0.
  if (!context.needs) return 0;
  if (depth > kMaxDrawDepth || !node.visible || node.opacity <= 0) return 0;
  auto own_need = [&] {
    if (!has_backdrop_effects(node)) return 0.0;
    return backdrop_pad(node, context.zoom) + own_glass_read(context, node);
  };
  auto total = [&](double children, double own) {
    // How far the node's effects spread its pixels matters only if something in it reads the
    // backdrop, so a plain blurred layer has a need of 0.
    if (!(children > 0) && !(own > 0)) return 0.0;
    const double need = (needs_layer(node) ? layer_spread(node, context.zoom) : 0) + children + own;
    // Written so that NaN, which fails the comparison, also becomes kUncut.
    return need < kUncut ? need : kUncut;
  };
  // Most layers have no children: nothing to keep for them.
  if (node.children.empty()) return total(0, own_need());
  // Entries are keyed by id alone, so one table serves one document at one zoom: the pads and
  // spreads that go into a need depend on the zoom.
  auto& known = context.needs->by_id;
  if (const auto it = known.find(node.id); it != known.end()) return it->second;
  const double need = total(children_need(context, node, depth), own_need());
  // Stored only once the children are done, since children_need adds their entries to the same
  // table in between.
  known.emplace(node.id, need);
  return need;
}

double children_need(const RenderContext& context, const Node& node, std::uint32_t depth) {
  // A boolean operation's children are never drawn on their own, and neither are a section's
  // hidden contents, so what they would read does not count.
  if (!context.needs || node.children.empty() || node.is(NodeType::BooleanOp)) return 0;
  const auto* section = node.as<doc::NodeKind::Section>();
  if (section && section->contents_hidden) return 0;
  double sum = 0;
  for (const Node* child : child_records(*context.document, node)) {
    // Added up rather than taken as the largest, because a child may read pixels that an earlier
    // child made from pixels farther out. Needs of 10 and 4 make 14.
    if (child) sum += backdrop_need(context, *child, depth + 1);
  }
  return std::min(sum, kUncut);
}

void draw_node(const RenderContext& context, PixelBuffer& buffer, doc::NodeId id,
               const geom::Transform& parent_transform, std::uint32_t depth) {
  // The record may be null for an unknown id; route_record then returns before reading it.
  draw_record(context, buffer, id, context.document->node(id), parent_transform, depth);
}

// Decides how a node is drawn without drawing it: of the buffer only the width and height are
// read. With `facts`, the answers worked out beforehand stand in for reading the record. The route
// keeps pointers to `facts` and `known` for an approximated leaf, so both must outlive it.
Route route_record(const RenderContext& context, const PixelBuffer& buffer, doc::NodeId id, const Node* node,
                   const geom::Transform& parent_transform, std::uint32_t depth,
                   const ChildFacts* facts, const KnownChildren* known, const geom::Bounds* zoomed_out) {
  Route route;
  if (depth > kMaxDrawDepth || listed(context.skip_ids, id)) return route;
  if (!node) return route;
  // With facts the record itself is read only if it is drawn some other
  // way than approximately.
  const RecordFields own = facts ? facts->fields : RecordFields::of(*node);
  // A mask is not drawn as a node in its own right; mask_area clears the flag on its copy for that
  // reason.
  if (own.is_mask) return route;
  const bool outlined = context.outline_all || listed(context.outline_ids, id);
  route.device = affine_mul(parent_transform, own.transform);
  const geom::Transform& device = route.device;
  // A hidden node can still be routed to an outline, but only when hidden outlines are asked for
  // and the node is among those outlined.
  if (!own.visible) {
    if (context.outline_hidden && outlined) route.kind = Route::Kind::Outline;
    return route;
  }
  if (own.opacity <= 0) return route;

  // Culling, before anything is allocated.
  const std::optional<double> zoom = context.approximate ? std::optional<double>(context.zoom) : std::nullopt;
  // A node 100 by 50 with an outset of 3 gets the local box from (-3, -3) to (103, 53).
  // `zoomed_out` is used only when drawing approximately, the case it was measured for.
  const geom::Bounds local =
      facts        ? geom::Bounds{-facts->outset, -facts->outset, own.width + facts->outset, own.height + facts->outset}
      : zoomed_out && zoom ? *zoomed_out
                           : local_drawn_bounds(*context.document, *node, 0, zoom, context.text);
  const geom::Bounds box = geom::transformed_rect_bounds(device, local);
  route.box = box;
  // The buffer is widened by how far effects carry, since a node just outside it can still throw a
  // shadow or a blur into it.
  const double reach = std::min((facts ? facts->effect_reach : node_effect_reach(*node)) * context.zoom, kMaxEffectReach);
  const double max_x = buffer.width + reach;
  const double max_y = buffer.height + reach;
  // A NaN edge falls to the outer limit of its side, so a box that cannot be measured is drawn
  // rather than culled.
  auto clamp_side = [](double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); };
  const geom::Bounds clipped{clamp_side(box.x0, -reach, max_x), clamp_side(box.y0, -reach, max_y),
                             std::isnan(box.x1) ? max_x : std::clamp(box.x1, -reach, max_x),
                             std::isnan(box.y1) ? max_y : std::clamp(box.y1, -reach, max_y)};
  // A box without width or height, such as that of a level line, would fail any test for a
  // positive area, so it is left out of both culls.
  const bool empty_box = box.width() == 0 || box.height() == 0;
  if (!empty_box && !(clipped.width() > 0 && clipped.height() > 0)) return route;
  // Everything a layer puts into its buffer lies in its drawn box.
  if (context.needed && !empty_box && !meets(box, *context.needed)) return route;
  // Counted after the culls, so skipped nodes do not show in the statistics.
  if (context.stats) ++context.stats->drawn;

  if (outlined) {
    route.kind = Route::Kind::Outline;
    return route;
  }
  // Both sides must be under 2 pixels: a long thin node is still drawn in full.
  if (context.approximate && std::max(box.width(), box.height()) < 2 &&
      (facts ? facts->approximable : can_approximate(*context.document, *node, 0))) {
    route.kind = Route::Kind::Approximate;
    // The shortcut for a leaf needs its stored colours as well as its facts; otherwise
    // draw_straight takes the general approximation.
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
    // If 0 to 100 is needed along one axis, a spread of 10 gives a carried range of -10 to 110.
    // Children reading 5 and a glass reading 3 beyond its pad widen the cut to -18 to 118, which
    // is then held within the clipped box.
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
      // Only marks that there is a field. Its coordinates are relative to the layer's corner and
      // are filled in once that is settled.
      route.field.emplace();
    }
  }
  // Refuses infinite and NaN corners before the casts below, and layers of less than one pixel.
  if (!std::isfinite(x0) || !std::isfinite(y0) || !(x1 - x0 >= 1) || !(y1 - y0 >= 1)) return route;
  route.kind = Route::Kind::Layer;
  route.ix = saturate_i32(x0);
  route.iy = saturate_i32(y0);
  route.width = static_cast<std::uint32_t>(std::min(x1 - x0, double{kMaxSide}));
  route.height = static_cast<std::uint32_t>(std::min(y1 - y0, double{kMaxSide}));
  // With the layer starting at 40 and the field running from 25 to 90, the stored range is -15 to
  // 50.
  if (route.field) {
    // The field holds the layer: the layer's cut is the field's, grown by
    // less, within the same drawn box; it is as large as a layer may be.
    const auto side = [](double v) { return static_cast<std::int64_t>(v); };
    *route.field = {side(fx0 - x0), side(fy0 - y0), side(std::min(fx1, fx0 + double{kMaxSide}) - x0),
                    side(std::min(fy1, fy0 + double{kMaxSide}) - y0)};
  }
  return route;
}

bool layer_allowed(const Route& route) {
  const std::optional<PixelRect>& field = route.field;
  // The field can be larger than the layer it belongs to, so it is held to the same limits on its
  // own.
  if (field && !within_offscreen_limits(static_cast<std::uint64_t>(field->x1 - field->x0),
                                        static_cast<std::uint64_t>(field->y1 - field->y0)))
    return false;
  return within_offscreen_limits(route.width, route.height);
}

// Each thread has its own, so layers drawn at the same time do not see one another's strokes. Null
// means that strokes are worked out when they are drawn.
constinit thread_local const PreparedStroke* prepared_stroke = nullptr;

// Draws a node with its effects into a layer of its own and makes its first drop shadows, while
// `buffer` is only read, for what lies behind. The result has no layer if the size is refused or
// no pixels are to be had, and compose_layer then does nothing.
DrawnLayer draw_own_layer(const RenderContext& context, const PixelBuffer& buffer, const Node& node,
                          const Route& route, std::uint32_t depth, ShapesOfReader* ahead) {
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
  // The image can come back in another size than was asked for, and then it has to be drawn onto a
  // layer of the right size.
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
  // Left empty when there are no inner shadows, and the hook with it, so that draw_inner_shadows
  // returns at once.
  if (has_visible<doc::InnerShadow>(node)) shape = render_path(document, node, 0, context.text);
  std::optional<InnerShadowHook> hook;
  if (shape)
    hook = InnerShadowHook{&*shape, layer.width, layer.height, layer_transform};
  // Backdrop readers inside this layer go through the link to the pixels behind it. It lives on
  // this stack frame, so `inner` must not outlast the function.
  const LayerLink link{ix, iy, nullptr, context.layer_link, &buffer, out.opacity, node.blend, false};
  RenderContext inner = context;
  inner.layer_link = &link;
  // The content must be right as far as the effects carry it into the needed pixels, hence the
  // carried rectangle and not context.needed, moved to the layer's coordinates.
  if (route.carried) inner.needed = shifted(*route.carried, ix, iy);
  {
    // Scoped to the content alone: the coverage it points to is freed right after the block.
    const LayerCoverageGiven given(ahead, node, layer_transform);
    draw_node_content(inner, layer, node, layer_transform, depth, hook ? &*hook : nullptr);
  }
  // Swapping with an empty vector gives the memory back now, where clear() would keep the
  // capacity.
  if (ahead) std::vector<PreparedCoverage>().swap(ahead->coverage);

  if (node.is(NodeType::Group) && has_visible<doc::InnerShadow>(node)) {
    // All the inner shadows are made from this copy. Taken from the layer itself, the second would
    // also be cast by the first one's pixels.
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
  // These effects change the layer in place and in list order, each working on what the one before
  // left.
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
    // Taken after the effects above, so that the shadows are cast by the blurred and textured
    // pixels.
    ShadowSource source = shadow_source(document, node, layer, layer_transform, scale, context.text);
    const std::vector<doc::Effect>& effects = node.cold().effects;
    std::size_t made = 0;
    for (std::size_t i = 0; i < effects.size(); ++i) {
      const auto* shadow = std::get_if<doc::DropShadow>(&effects[i].kind);
      if (!shadow || !effects[i].visible) continue;
      // Beyond this count the remaining shadows are left to compose_layer. If the count were 2,
      // the list shadow, blur, shadow, shadow would leave off at index 3. The record is kept by
      // pointer, so it must live until the layer is composed.
      if (made == kShadowsMadeAhead) {
        out.node = &node;
        out.shadows_later_from = i;
        out.shadow_source = std::move(source);
        break;
      }
      // Counts visible shadows, including those that yield no image.
      ++made;
      if (auto image = drop_shadow(source, *shadow)) out.shadows.emplace_back(std::move(*image), shadow->blend);
    }
  }
  return out;
}

// Shadows go down before the layer so that they lie beneath it, each with its own blend mode but
// with the layer's opacity. The pixels of the layer and the shadows are handed back to the pool,
// so `drawn` is used up.
void compose_layer(PixelBuffer& buffer, DrawnLayer&& drawn) {
  if (!drawn.layer) return;
  for (auto& [image, blend] : drawn.shadows) {
    composite_layer(buffer, drawn.ix, drawn.iy, image, drawn.opacity, blend);
    keep_offscreen(std::move(image));
  }
  if (drawn.shadow_source) {
    // The layer has moved with the DrawnLayer since the source was made.
    drawn.shadow_source->layer = &*drawn.layer;
    const std::vector<doc::Effect>& effects = drawn.node->cold().effects;
    // Goes on from the first shadow not made ahead, which keeps the list order across the two
    // loops.
    for (std::size_t i = drawn.shadows_later_from; i < effects.size(); ++i) {
      const auto* shadow = std::get_if<doc::DropShadow>(&effects[i].kind);
      if (!shadow || !effects[i].visible) continue;
      if (auto image = drop_shadow(*drawn.shadow_source, *shadow)) {
        composite_layer(buffer, drawn.ix, drawn.iy, *image, drawn.opacity, shadow->blend);
        keep_offscreen(std::move(*image));
      }
    }
  }
  composite_layer(buffer, drawn.ix, drawn.iy, *drawn.layer, drawn.opacity, drawn.blend);
  keep_offscreen(std::move(*drawn.layer));
}

void draw_straight(const RenderContext& context, PixelBuffer& buffer, const Node& node, const Route& route,
                   std::uint32_t depth, ContentPart part) {
  if (route.kind == Route::Kind::Outline) {
    RenderContext outline = context;
    // Set on the copied context so that the whole subtree is outlined, not just this node.
    outline.outline_all = true;
    draw_outline(outline, buffer, node, route.device, depth);
  } else if (route.kind == Route::Kind::Approximate) {
    if (route.leaf) {
      const ChildFacts& facts = *route.leaf;
      // route_record sets `known` whenever it sets `leaf`, so it needs no test of its own here.
      draw_approximate_leaf(context, buffer, facts.fields, facts.leaf, route.known->colors_of(facts),
                            route.known->stroke_of(facts), route.device, depth);
    } else {
      draw_approximate(context, buffer, node, route.device, std::nullopt, 1, depth);
    }
  } else if (route.kind == Route::Kind::Content) {
    // The part matters only on this route; outlines and approximations are drawn whole whatever
    // was asked.
    if (part == ContentPart::Fills)
      draw_own_fills(context, buffer, node, route.device);
    else if (part == ContentPart::Strokes)
      draw_own_strokes(context, buffer, node, route.device, std::nullopt);
    else
      draw_node_content(context, buffer, node, route.device, depth);
  }
}

void draw_record(const RenderContext& context, PixelBuffer& buffer, doc::NodeId id, const Node* node,
                 const geom::Transform& parent_transform, std::uint32_t depth) {
  const Route route = route_record(context, buffer, id, node, parent_transform, depth);
  if (route.kind == Route::Kind::Layer) {
    // The record is dereferenced without a test because route_record gives this kind only after it
    // has ruled out null.
    compose_layer(buffer, draw_own_layer(context, buffer, *node, route, depth));
    return;
  }
  if (route.kind != Route::Kind::Skip) draw_straight(context, buffer, *node, route, depth);
}

void draw_inner_shadows(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                        const InnerShadowHook* inner_shadows) {
  if (!inner_shadows || !inner_shadows->shape) return;
  each_visible<doc::InnerShadow>(node, [&](const doc::Shadow& shadow) {
    if (auto image = shape_inner_shadow(*inner_shadows->shape, inner_shadows->width, inner_shadows->height,
                                        inner_shadows->transform, context.zoom, shadow)) {
      // Drawn one by one in list order, so a later shadow lies over an earlier one.
      draw_pixmap(buffer, 0, 0, *image, 1, RasterOp::SourceOver);
      keep_offscreen(std::move(*image));
    }
  });
}

// Paints from the bottom up: fills, inner shadows, children, then the node's own strokes, which
// therefore cover its children's edges. Pages and groups have no paint of their own and go
// straight to their children; text is drawn by draw_text, which is also given the inner shadows.
void draw_node_content(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                       const geom::Transform& transform, std::uint32_t depth,
                       const InnerShadowHook* inner_shadows) {
  const doc::Document& document = *context.document;
  if (node.is(NodeType::Page) || node.is(NodeType::Group)) {
    draw_children(context, buffer, node, transform, depth);
    return;
  }
  if (node.is(NodeType::Text)) {
    draw_text(context, buffer, node, transform, depth, inner_shadows);
    return;
  }

  const bool has_fill = node_has_fill(node);
  // Tried only when drawing approximately. If it returns false, the fill is made from the shape's
  // path below.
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
  draw_inner_shadows(context, buffer, node, inner_shadows);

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

  // `shape` can be empty here after a fast fill; stroke_raster then works out what it needs by
  // itself.
  draw_own_strokes(context, buffer, node, transform, shape);
}

void draw_own_fills(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                    const geom::Transform& transform) {
  if (!node_has_fill(node)) return;
  // Works the shape out afresh, since no caller hands one in, and leaves inner shadows and
  // children alone.
  const auto shape = render_path(*context.document, node, 0, context.text);
  if (!shape) return;
  if (auto path = to_raster_path(shape->path)) {
    fill_with_paints(buffer, *path, *node.fills, node.width, node.height, transform, shape->even_odd, context.time,
                     *context.document, context.text, context.tiles);
  }
}

// Turns a node's stroke into the path and fill rule that paint it, without painting. `shape` is
// only a shortcut for a boolean operation, whose combined path is otherwise worked out again.
// Nothing comes back when the node has no geometry or the path cannot be converted.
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
  std::optional<RasterPath> path;
  if (stroke_streamed(node, has_fill)) {
    path = streamed_stroke_raster(node, *geometry, has_fill);
  } else {
    const SharedPath outline = stroke_path(node, *geometry, has_fill);
    path = to_raster_path(*outline);
  }
  if (!path) return std::nullopt;
  // Strokes with separate sides use even-odd, and so does an undashed stroke off the centre of a
  // filled node. An inside stroke on a filled node is even-odd; dash it, centre it or take the
  // fill away and it becomes non-zero.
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
  // The prepared stroke stays set while the node's children are drawn, so it is taken only for the
  // very same record, transform and buffer size. Anything else gets its stroke worked out here.
  if (const PreparedStroke* ready = prepared_stroke;
      ready && ready->node == &node && ready->transform == transform &&
      ready->coverage->width == buffer.width && ready->coverage->height == buffer.height) {
    fill(ready->coverage->path, ready->coverage->rule);
    return;
  }
  if (auto stroke = stroke_raster(context, node, shape)) fill(stroke->path, stroke->rule);
}

void draw_outline(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                  const geom::Transform& transform, std::uint32_t depth) {
  const ShaderColor color = context.light_outlines ? ShaderColor{1, 1, 1, 1} : ShaderColor{0, 0, 0, 1};
  // The width is in the node's units and comes to one pixel at the current zoom: 0.25 at zoom 4.
  // The lower limit avoids a division by zero.
  const double width = 1 / std::max(context.zoom, 0.000001);
  // A group has no shape of its own; only its children are outlined.
  if (!node.is(NodeType::Group)) {
    if (auto shape = render_path(*context.document, node, 0, context.text)) {
      if (auto path = to_raster_path(shape->path))
        stroke_path_solid(buffer, *path, color, width, 4, transform);
    }
  }
  const bool frame_like = doc::is_frame_like(node.type());
  const bool square_rect = node.is(NodeType::Rectangle) && has_square_corners(node);
  // A rectangle with square corners has just had this same box stroked as its shape, so it would
  // be drawn twice.
  if (context.outline_bounds && !frame_like && !square_rect) {
    const geom::BezierPath box = rect_path({0, 0, node.width, node.height});
    if (auto path = to_raster_path(box)) stroke_path_solid(buffer, *path, color, width, 4, transform);
  }
  const auto* section = node.as<doc::NodeKind::Section>();
  if (node.is(NodeType::BooleanOp) || (section && section->contents_hidden)) return;
  // Copied because the list may be reversed, and the record itself must stay as it is.
  std::vector<doc::NodeId> children = node.children;
  if (reversed_z(node)) std::reverse(children.begin(), children.end());
  // Goes back through draw_node, so the children are culled, and skipped when listed, like any
  // other node.
  for (doc::NodeId child : children) draw_node(context, buffer, child, transform, depth + 1);
}

}  // namespace sketvane::render
