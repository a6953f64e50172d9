#include "engine/core/layer_outlines.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "doc/tree/geometry_outline.hpp"
#include "doc/tree/hit_testing.hpp"
#include "engine/core/engine.hpp"
#include "geom/segment.hpp"
#include "geom/transform.hpp"
#include "render/geometry.hpp"
#include "render/text_layout_adapter.hpp"

namespace sketvane::engine {
namespace {

// The layer and this many parents above it are looked at.
constexpr std::size_t kParentSteps = 10'001;

// Whether the layer is one of the ids or lies inside one.
bool within_any(std::span<const NodeId> ids, const doc::Document& document, NodeId id) {
  if (ids.empty()) return false;
  std::optional<NodeId> at = id;
  for (std::size_t step = 0; at && step <= kParentSteps; ++step) {
    if (std::find(ids.begin(), ids.end(), *at) != ids.end()) return true;
    const doc::Node* n = document.node(*at);
    if (n == nullptr) return false;
    at = n->parent;
  }
  return false;
}

std::optional<geom::BezierPath> layer_outline_path(const doc::Document& document, const doc::Node& layer) {
  // A vector's open strokes are part of its outline, not only its regions.
  if (layer.is(doc::NodeType::Vector)) return doc::node_path(layer);
  // The renderer's text services are built once and only read.
  static const render::TextServices text = render::text_layout_services();
  std::optional<render::RenderPath> path = render::render_path(document, layer, 0, &text);
  if (!path) return std::nullopt;
  return std::move(path->path);
}

// Whether the page point lies inside the outline or on its stroke.
bool outline_holds(const doc::Document& document, const doc::Node& layer, const geom::BezierPath& outline,
                   geom::Point point) {
  const geom::Transform world = doc::world_transform(document, layer.id);
  if (!geom::is_invertible(world)) return false;
  const geom::Point local = geom::affine_inverse(world).apply(point);
  const auto* vector = layer.as<doc::NodeKind::Vector>();
  const bool fillable = !(vector && vector->network.regions.empty());
  if (fillable && geom::winding_number(outline, local) != 0) return true;
  return doc::path_hit(layer, outline, local, 0, false);
}

}  // namespace

std::optional<geom::BezierPath> layer_outline_unless(std::span<const NodeId> excluded,
                                                     const doc::Document& document, NodeId candidate) {
  if (within_any(excluded, document, candidate)) return std::nullopt;
  const doc::Node* n = document.node(candidate);
  if (n == nullptr) return std::nullopt;
  return layer_outline_path(document, *n);
}

doc::BooleanOutline hit_outline_hook(const OpenDoc& tab) {
  return [document = tab.document, selection = tab.selection](const doc::Node& layer) {
    return layer_outline_unless(selection, *document, layer.id);
  };
}

std::optional<NodeId> pick_unless(std::span<const NodeId> excluded, const doc::Document& document, NodeId page,
                                  geom::Point point) {
  // Every layer under the point, each container before its descendants and
  // siblings from the topmost down: the answer is the first one whose
  // outline holds the point with no such layer inside it.
  const std::vector<std::pair<NodeId, std::size_t>> under = doc::nodes_at_point(document, page, point, 0);
  std::vector<bool> holds(under.size(), false);
  for (std::size_t i = 0; i < under.size(); ++i) {
    const doc::Node* n = document.node(under[i].first);
    const std::optional<geom::BezierPath> outline = layer_outline_unless(excluded, document, under[i].first);
    holds[i] = n != nullptr && outline && outline_holds(document, *n, *outline, point);
  }
  for (std::size_t i = 0; i < under.size(); ++i) {
    if (!holds[i]) continue;
    bool inner = false;
    for (std::size_t j = i + 1; !inner && j < under.size() && under[j].second > under[i].second; ++j)
      inner = holds[j];
    if (!inner) return under[i].first;
  }
  return std::nullopt;
}

}  // namespace sketvane::engine
