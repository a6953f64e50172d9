/*
 * Picks the nodes whose fills, strokes or patterns are worth working out before drawing, and
 * builds the coverage and shaders for them. The yes-or-no functions come first: they establish
 * that a node has the paints which the preparing functions then dereference. Coverage is appended
 * to a vector the caller owns, and strokes are found again by their index in it. Pattern shaders
 * are made separately as PreparedFill records, which prepare_paints later matches to a coverage by
 * paint, transform, bounds and size.
 */
#include "render/draw_p.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "geom/bounds.hpp"
#include "render/canvas_modes.hpp"
#include "render/geometry.hpp"
#include "render/geometry_cache.hpp"
#include "render/paint_shader.hpp"
#include "render/raster_p.hpp"
#include "render/scene_index.hpp"
#include "render/stroke.hpp"

namespace sketvane::render {

using doc::Node;
using doc::NodeType;

namespace {

// The least box area, width times height, for which coverage is prepared ahead: a 128 × 128 box
// just reaches it, 127 × 129 does not.
constexpr double kMinAheadCoverPixels = 16 * 1024;

}  // namespace

bool fills_shape(const RenderContext& context, const Node& node, const Route& route) {
  if (route.kind != Route::Kind::Content || context.approximate) return false;
  return !node.is(NodeType::Page) && !node.is(NodeType::Group) && !node.is(NodeType::Text) && node_has_fill(node);
}

bool fills_own_shape(const RenderContext& context, const Node& node, const Route& route) {
  const geom::Bounds& box = route.box;
  // Written as a negated >= so that a NaN area is turned down too.
  if (!(box.width() * box.height() >= kMinAheadCoverPixels)) return false;
  // fills_shape has to come first, since node.fills is dereferenced right after it. The paint test
  // is the one prepare_paints applies, so coverage is not made for a node whose fills would all be
  // skipped there.
  return fills_shape(context, node, route) &&
         std::any_of(node.fills->begin(), node.fills->end(), [](const doc::Paint& paint) {
           return paint.visible && paint.opacity > 0 && paint.blend != doc::BlendMode::PlusDarker;
         });
}

bool strokes_own_shape(const RenderContext& context, const Node& node, const Route& route) {
  const geom::Bounds& box = route.box;
  if (!(box.width() * box.height() >= kMinAheadCoverPixels)) return false;
  if (route.kind != Route::Kind::Content || context.approximate || !strokes_drawn(node)) return false;
  return !node.is(NodeType::Page) && !node.is(NodeType::Group) && !node.is(NodeType::Text) &&
         std::any_of(node.strokes->begin(), node.strokes->end(), [](const doc::Paint& paint) {
           return paint.visible && paint.opacity > 0 && paint.blend != doc::BlendMode::PlusDarker;
         });
}

// Returns the index of the new entry, or -1 when there is no stroke to draw. An index stays right
// when the vector grows and moves its elements, which a pointer would not.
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
  // Both tests below refuse any other kind. The copied box is left as it was, so the area limit is
  // still measured on the route's own box.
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
  // Only carries the layer's size: prepare_stroke_coverage reads nothing but width and height, so
  // no pixels are allocated.
  PixelBuffer size;
  size.width = route.width;
  size.height = route.height;
  return prepare_stroke_coverage(context, node, content, size, coverage);
}

bool fills_with_pattern(const RenderContext& context, const Node& node, const Route& route) {
  // Has no area limit, so a small shape with a visible pattern counts as well.
  return fills_shape(context, node, route) && std::any_of(node.fills->begin(), node.fills->end(), visible_pattern);
}

std::vector<PreparedFill> prepare_pattern_fills(const RenderContext& context, const Node& node, const Route& route,
                                                const PixelBuffer& buffer,
                                                std::vector<PreparedCoverage>* coverage) {
  std::vector<PreparedFill> out;
  const auto shape = render_path(*context.document, node, 0, context.text);
  auto path = shape ? to_raster_path(shape->path) : std::nullopt;
  if (!path) return out;
  const geom::Transform& t = route.device;
  // The square root of the area scale, one factor for both axes: scaling by 2 and 8 gives k = 4.
  // The absolute value keeps mirrored transforms from giving NaN.
  const double k = std::sqrt(std::abs(t.a * t.d - t.b * t.c));
  for (const doc::Paint& paint : *node.fills) {
    if (!visible_pattern(paint)) continue;
    // Keeps the paint's address, so node.fills must stay in place as long as the record is used.
    out.push_back({&paint, t, path->bounds, buffer.width, buffer.height,
                   paint_shader_for_fill(paint, node.width, node.height, k, *context.document, context.time,
                                         context.text, *path, t, buffer, context.tiles)});
  }
  if (coverage) {
    const FillRule rule = shape->even_odd ? FillRule::EvenOdd : FillRule::NonZero;
    // Moves the path away, so it has to follow the loop, which reads the path for every pattern.
    coverage->push_back(prepare_coverage(std::move(*path), rule, t, buffer.width, buffer.height));
  }
  return out;
}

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
      // The paint is matched by address, so `paints` must be the node's own list and not a copy. A
      // pattern without an exact match is skipped, not worked out here.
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

}  // namespace sketvane::render
