// Which layers the shape builder works on and the outlines each gives: the
// fill area and, apart, the outlined area of a visible stroke.

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "doc/tree/geometry_outline.hpp"
#include "doc/tree/tree.hpp"
#include "doc/vector/vector_path.hpp"
#include "engine/shapebuilder/builder_p.hpp"
#include "engine/support/structure_helpers.hpp"
#include "geom/bezier_path.hpp"
#include "pathops/fill_path.hpp"
#include "text/outlines.hpp"

namespace sketvane::engine {

namespace {

bool has_visible_stroke(const doc::Node& n) {
  return std::any_of(n.strokes.begin(), n.strokes.end(), [](const doc::Paint& p) { return p.visible; });
}

// False for a layer that is not a vector, so callers treat only vectors as possibly open.
bool network_without_regions(const doc::Node& n) {
  const auto* v = n.as<doc::NodeKind::Vector>();
  return v && v->network.regions.empty();
}

std::optional<geom::ArrangeInput> fill_outline(const doc::Document& d, const doc::Node& n) {
  // A line and a vector network without regions enclose no area, so they give no fill outline,
  // though they can still give a stroke outline.
  if (n.is(doc::NodeType::Line) || network_without_regions(n)) return std::nullopt;
  std::optional<pathops::FillPath> fill = pathops::node_fill_path(d, n, text::text_node_outline);
  if (!fill) return std::nullopt;
  return geom::ArrangeInput{std::move(fill->path), fill->even_odd ? geom::FillRule::EvenOdd : geom::FillRule::NonZero};
}

std::optional<geom::ArrangeInput> stroke_outline(const doc::Document& d, const doc::Node& n) {
  auto area = node_stroke_area(d, n);
  if (!area) return std::nullopt;
  return geom::ArrangeInput{std::move(area->first), area->second ? geom::FillRule::EvenOdd : geom::FillRule::NonZero};
}

}  // namespace

std::vector<NodeId> shape_builder_sources(const doc::Document& document, std::span<const NodeId> requested) {
  std::vector<NodeId> present;
  // Ids the document doesn't hold are dropped first, so the later steps work only on layers that
  // exist.
  for (NodeId id : requested) {
    if (document.node(id)) present.push_back(id);
  }
  std::vector<NodeId> found;
  for (NodeId id : topmost_ids(document, present)) collect_builder_shapes(document, id, 0, found);
  std::vector<NodeId> out = in_layer_order(document, found);
  // std::unique removes only neighbouring repeats, so it has to follow the ordering step. The cap
  // comes last, so repeats take up no places and the layers kept are the first in layer order.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  if (out.size() > kMaxBuilderSources) out.resize(kMaxBuilderSources);
  return out;
}

std::optional<std::pair<geom::BezierPath, bool>> node_stroke_area(const doc::Document& document,
                                                                  const doc::Node& layer) {
  const doc::StrokeProps& stroke = layer.stroke.get();
  // Written as a negated comparison so that a NaN weight is refused along with zero and negative
  // ones.
  if (!has_visible_stroke(layer) || !(stroke.weight > 0)) return std::nullopt;
  if (layer.is(doc::NodeType::Page) || layer.is(doc::NodeType::Group) || layer.is(doc::NodeType::Text))
    return std::nullopt;
  std::optional<geom::BezierPath> path;
  if (layer.is(doc::NodeType::BooleanOp)) {
    // A boolean layer is stroked along the path of its computed result, not along a shape of its
    // own. The fill rule of that result is not carried over.
    if (auto fill = pathops::node_fill_path(document, layer, text::text_node_outline)) path = std::move(fill->path);
  } else if (const auto* v = layer.as<doc::NodeKind::Vector>()) {
    path = doc::to_path(v->network);
  } else {
    path = doc::shape_path(layer);
  }
  if (!path || path->empty()) return std::nullopt;
  const bool closed = !layer.is(doc::NodeType::Line) && !network_without_regions(layer);
  pathops::FillPath area = pathops::stroke_path(layer, *path, closed);
  if (area.path.empty()) return std::nullopt;
  // The flag is the second half of the result: true means even-odd, false non-zero. An undashed
  // inside stroke on a closed shape gives even-odd; the same stroke with dashes, or on a line,
  // gives non-zero. Per-side weights give even-odd whatever the alignment or dashes.
  const bool even_odd =
      stroke.sides.has_value() || (closed && stroke.dashes.empty() && stroke.align != doc::StrokeAlign::Center);
  return std::pair(std::move(area.path), even_odd);
}

BuilderOutlines gather_builder_outlines(const doc::Document& document, std::span<const NodeId> candidates) {
  BuilderOutlines out;
  for (NodeId id : candidates) {
    const doc::Node* n = document.node(id);
    if (!n) continue;
    const geom::Transform to_page = doc::world_transform(document, id);
    bool took = false;
    // The fill goes before the stroke, so a layer with both gives two neighbouring outlines. With
    // one place left under the cap, the fill is kept and the stroke dropped.
    for (const bool stroke : {false, true}) {
      if (out.outlines.size() >= kMaxBuilderOutlines) break;
      std::optional<geom::ArrangeInput> outline = stroke ? stroke_outline(document, *n) : fill_outline(document, *n);
      if (!outline) continue;
      outline->path = geom::map_points(outline->path, [&](geom::Point p) { return to_page.apply(p); });
      // Tested after the mapping, because the transform itself can turn finite points into
      // infinite or NaN ones.
      if (!geom::all_finite(outline->path)) continue;
      // Parts and outlines grow together, so the part at an index names the layer and the kind of
      // the outline at that index.
      out.parts.push_back(BuilderPart{id, stroke});
      out.outlines.push_back(std::move(*outline));
      took = true;
    }
    if (took) out.sources.push_back(id);
  }
  return out;
}

}  // namespace sketvane::engine
