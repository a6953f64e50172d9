/*
 * Draws or measures one layer at a time by preparing its inputs and leaving the painting to
 * render_pixmap and draw_nodes. Both raster entries pass a one-element id list, but rasterize_node
 * first edits a copy of the document, so the caller's layer keeps its mask flag, effects and
 * compositing. node_silhouette paints nothing: silhouette_area first settles whether there is an
 * outline and whether it encloses an area, and that answer then steers the fill piece, the stroke
 * path and the stroke's fill rule.
 */
#include "render/node_render.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "render/geometry.hpp"
#include "render/node_render_p.hpp"
#include "render/render.hpp"
#include "render/stroke.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;

// Looks at direct children only; an id the document does not hold counts as not visible.
bool has_visible_child(const doc::Document& document, const doc::Node& node) {
  return std::any_of(node.children.begin(), node.children.end(), [&](doc::NodeId id) {
    const doc::Node* child = document.node(id);
    return child && child->visible;
  });
}

bool clips_as_frame(const doc::Node& node) {
  switch (node.type()) {
    case NodeType::Frame:
    case NodeType::Component:
    case NodeType::ComponentSet:
    case NodeType::Instance:
      return node.clip;
    default:
      return false;
  }
}

bool has_stroke(const doc::Node& node) { return has_visible_stroke_paint(node) && node.stroke->weight > 0; }

// Whether the layer fills an area (the fill piece is drawn and the stroke
// is placed around a closed shape); none when it has no silhouette.
std::optional<bool> silhouette_area(const doc::Document& document, const doc::Node& node, bool has_fill) {
  switch (node.type()) {
    case NodeType::Page:
    case NodeType::Group:
      return std::nullopt;
    case NodeType::BooleanOp:
      return true;
    default:
      break;
  }
  // Visible children rule out a silhouette unless the frame clips and has a counted fill. A
  // container whose children are all hidden falls through and is treated like a leaf.
  if (has_visible_child(document, node)) {
    if (clips_as_frame(node) && has_fill) return true;
    return std::nullopt;
  }
  switch (node.type()) {
    case NodeType::Text:
      if (has_stroke(node)) return std::nullopt;
      return true;
    case NodeType::Line:
      return false;
    case NodeType::Vector:
      // A network without regions is open line work: it gets no fill piece, and its stroke is
      // built as for an open shape.
      return !node.as<doc::NodeKind::Vector>()->network.regions.empty();
    default:
      return true;
  }
}

}  // namespace

void node_render_detail::prepare_for_raster(doc::Node& node, bool content_only) {
  node.is_mask = false;
  if (content_only) {
    // Mutable access is requested only when there is something to remove.
    if (!node.cold().effects.empty()) node.cold_mut().effects.clear();
    node.opacity = 1;
    node.blend = doc::BlendMode::Normal;
    return;
  }
  if (node.cold().effects.empty()) return;
  std::erase_if(node.cold_mut().effects, [](const doc::Effect& e) {
    return std::holds_alternative<doc::BackgroundBlur>(e.kind) || std::holds_alternative<doc::Glass>(e.kind);
  });
}

std::optional<PixelBuffer> render_node_pixmap(const doc::Document& document, doc::NodeId id, double zoom,
                                              const TextServices* text) {
  const auto bounds = doc::render_bounds(document, id);
  if (!bounds) return std::nullopt;
  const doc::NodeId ids[] = {id};
  return render_pixmap(document, ids, *bounds, zoom, 0, text);
}

std::optional<PixelBuffer> rasterize_node(const doc::Document& document, doc::NodeId id,
                                          const CanvasViewport& viewport, bool content_only,
                                          const TextServices* text) {
  // Edits go to a private copy, which shares every other layer record.
  doc::Document copy = document;
  doc::Node* node = copy.get_node_mut(id);
  if (!node) return std::nullopt;
  node_render_detail::prepare_for_raster(*node, content_only);
  // A viewport side of 0 still gives a 1-pixel side. Only the buffer is clamped; draw_nodes
  // receives the viewport as given.
  auto buffer = PixelBuffer::make(std::clamp<std::uint32_t>(viewport.width, 1, kMaxSide),
                                  std::clamp<std::uint32_t>(viewport.height, 1, kMaxSide));
  if (!buffer) return std::nullopt;
  const doc::NodeId ids[] = {id};
  draw_nodes(copy, ids, viewport, *buffer, 0, text);
  return buffer;
}

std::optional<geom::Bounds> node_render_bounds(const doc::Document& document, doc::NodeId id) {
  const doc::Node* node = document.node(id);
  if (!node) return std::nullopt;
  const geom::Transform world = doc::world_transform(document, id);
  const double det = std::abs(world.a * world.d - world.b * world.c);
  // A scale of 2 on both axes has determinant 4, so s is 2. The absolute value lets mirrored
  // layers scale alike; a zero or non-finite determinant falls back to 1.
  const double s = det > 0 && std::isfinite(det) ? std::sqrt(det) : 1.0;
  const auto bounds = doc::render_bounds(document, id);
  if (!bounds) return std::nullopt;
  double grow = std::abs(node_effect_reach(*node)) * s;
  // An infinite or NaN reach would spoil all four edges, so the plain bounds are returned instead.
  if (!std::isfinite(grow)) grow = 0;
  return geom::Bounds{bounds->x0 - grow, bounds->y0 - grow, bounds->x1 + grow, bounds->y1 + grow};
}

std::optional<std::vector<SilhouettePiece>> node_silhouette(const doc::Document& document, const doc::Node& node,
                                                            const FillCounts& counts, const TextServices* text) {
  const auto& fills = node.fills.get();
  const bool has_fill = std::any_of(fills.begin(), fills.end(), [&](const doc::Paint& p) { return counts(p); });
  // Two levels of answer: an empty optional means no silhouette at all, while false means a
  // stroke-only one, as for a line.
  const auto area = silhouette_area(document, node, has_fill);
  if (!area) return std::nullopt;

  std::vector<SilhouettePiece> pieces;
  const auto fill = render_path(document, node, 0, text);
  if (has_fill && *area && fill) pieces.push_back({fill->path, fill->even_odd});

  if (has_stroke(node)) {
    std::optional<geom::BezierPath> source;
    // A boolean layer's stroke follows the same combined outline as its fill; other types get
    // their stroke source from stroke_geometry.
    if (node.is(NodeType::BooleanOp)) {
      if (fill) source = fill->path;
    } else {
      source = stroke_geometry(document, node, text);
    }
    if (source) {
      const doc::StrokeProps& stroke = node.stroke.get();
      const bool aligned = stroke.align == doc::StrokeAlign::Inside || stroke.align == doc::StrokeAlign::Outside;
      // Per-side weights always select even-odd. Otherwise it takes a solid inside or outside
      // stroke on an area: a solid inside stroke on a rectangle gives true, a dashed or centred
      // one false.
      const bool even_odd = stroke.sides.has_value() || (*area && stroke.dashes.empty() && aligned);
      pieces.push_back({*stroke_path(node, *source, *area), even_odd});
    }
  }
  if (pieces.empty()) return std::nullopt;
  return pieces;
}

}  // namespace sketvane::render
