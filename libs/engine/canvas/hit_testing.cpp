/*
 * Answers what lies under a page point or inside a marquee by reading the document; the only
 * things changed are the id lists handed to the two filters. An id the document does not hold is
 * passed over by the searches and removed by retain_descendants, but kept by
 * drop_unenclosed_frames. Page and ancestor tests go through strictly_below. Widget targets and
 * the marquee share the half-open edge rule, while labels use a test of their own that takes in
 * their edges.
 */
#include "engine/canvas/hit_testing.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "doc/tree/hit_testing.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/json/searches.hpp"

namespace sketvane::engine {

namespace {

// Bounds the climb in strictly_below, so that it ends even if parent links form a loop; an
// ancestor further up counts as not reached.
constexpr std::size_t kParentSteps = 10'000;

// With lo 0 and hi 10, 0 is inside and 10 is not, so of two boxes that touch at 10 only the second
// holds it. NaN in any place gives false.
bool half_open(double lo, double v, double hi) { return lo <= v && v < hi; }

// Exactly one segment meets the vertex (a loop on it counts once).
bool is_open_end(const doc::VectorNetwork& network, std::uint64_t vertex) {
  std::size_t meeting = 0;
  for (const doc::Segment& s : network.segments) {
    if (s.a == vertex || s.b == vertex) ++meeting;
    if (meeting > 1) return false;
  }
  // A vertex that no segment meets counts 0, so a stray point is no open end.
  return meeting == 1;
}

// Tests on which side of each edge the point lies; the same side throughout means inside,
// whichever way the corners wind. For corners (0,0), (60,0), (60,16), (0,16), the point (10,8)
// gives 480, 800, 480 and 160, while (70,8) gives -160 at the second edge and is outside. A point
// on an edge gives 0 there, which sets neither flag, so it is held.
bool label_holds(const std::array<geom::Point, 4>& c, geom::Point p) {
  bool positive = false, negative = false;
  for (std::size_t i = 0; i < 4; ++i) {
    const geom::Point a = c[i], b = c[(i + 1) % 4];
    const double cross = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
    // NaN would set neither flag and so pass for a point on the edge.
    if (!std::isfinite(cross)) return false;
    positive = positive || cross > 0;
    negative = negative || cross < 0;
  }
  return (positive && !negative) || (negative && !positive);
}

// Whether the walk up from the layer's parent reaches the ancestor.
bool strictly_below(const doc::Document& d, NodeId id, NodeId ancestor) {
  const doc::Node* n = d.node(id);
  // The climb starts at the parent, so a layer is not below itself.
  std::optional<NodeId> up = n ? n->parent : std::nullopt;
  for (std::size_t step = 0; up && step < kParentSteps; ++step) {
    if (*up == ancestor) return true;
    const doc::Node* p = d.node(*up);
    if (!p) return false;
    up = p->parent;
  }
  return false;
}

}  // namespace

bool content_is_closed(const doc::Document& d, NodeId id, bool inside_instance) {
  const doc::Node* n = d.node(id);
  if (n && n->is(doc::NodeType::Instance)) return true;
  if (!inside_instance) return false;
  return !containing_slot(d, id).has_value();
}

bool is_frame_like(const doc::Node& n) {
  switch (n.type()) {
    case doc::NodeType::Frame:
    case doc::NodeType::Section:
    case doc::NodeType::Component:
    case doc::NodeType::ComponentSet:
    case doc::NodeType::Instance: return true;
    default: return false;
  }
}

std::optional<std::pair<NodeId, std::uint64_t>> open_end_at(const doc::Document& d, std::span<const NodeId> ids,
                                                            double x, double y, double radius) {
  for (NodeId id : ids) {
    const doc::Node* n = d.node(id);
    const auto* vector = n ? n->as<doc::NodeKind::Vector>() : nullptr;
    if (!vector) continue;
    // Vertices are taken to page space before measuring, so the radius is in page units whatever
    // the layer's scale.
    const geom::Transform w = doc::world_transform(d, id);
    const doc::VectorNetwork& network = vector->network;
    for (std::uint64_t i = 0; i < network.vertices.size(); ++i) {
      const geom::Point p = w.apply({network.vertices[i].x, network.vertices[i].y});
      // The distance is tested first because is_open_end scans the segments. The first match in
      // list and vertex order wins, even if a later one is nearer.
      if (std::hypot(p.x - x, p.y - y) <= radius && is_open_end(network, i)) return std::pair{id, i};
    }
  }
  return std::nullopt;
}

std::optional<NodeId> frame_label_at(const doc::Document& d, NodeId page, std::span<const NameLabel> labels, double x,
                                     double y) {
  // The index is tested before it is decremented, so the unsigned count does not wrap in the loop
  // body and an empty list runs no step.
  for (std::size_t i = labels.size(); i-- > 0;) {
    const NameLabel& label = labels[i];
    if (!label_holds(label.corners, {x, y})) continue;
    const doc::Node* n = d.node(label.id);
    // A layer that fails here does not end the search: the label beneath it gets its turn.
    if (!n || !n->visible || n->locked || !strictly_below(d, label.id, page)) continue;
    return label.id;
  }
  return std::nullopt;
}

std::optional<NodeId> find_widget_node(const doc::Document& d, NodeId layer) {
  // The layer goes ahead of its ancestors, so that its own widget frame is preferred to one around
  // it.
  std::vector<NodeId> chain{layer};
  const std::vector<NodeId> ancestors = doc::ancestor_ids(d, layer);
  chain.insert(chain.end(), ancestors.begin(), ancestors.end());
  return first_widget_frame(d, chain);
}

std::optional<std::string> widget_target_at(const doc::Document& d, std::span<const NodeId> layers,
                                            geom::Point point) {
  // The callers list a widget before its layers, in document order, so the
  // last target holding the point is the innermost and topmost one.
  std::optional<std::string> answer;
  for (NodeId id : layers) {
    const std::optional<geom::Bounds> b = doc::world_bounds(d, id);
    if (!b || !half_open(b->x0, point.x, b->x1) || !half_open(b->y0, point.y, b->y1)) continue;
    const doc::Node* n = d.node(id);
    if (!n || !n->visible) continue;
    const auto& data = n->rare().plugin_data;
    // A layer without the key leaves the earlier answer standing, so a plain child drawn over a
    // button still yields the button's target.
    if (const auto target = data.find(kWidgetTargetKey); target != data.end()) answer = target->second;
  }
  return answer;
}

std::optional<WidgetTarget> widget_target_under(const doc::Document& d, geom::Point point, NodeId layer) {
  const std::optional<NodeId> widget = find_widget_node(d, layer);
  if (!widget) return std::nullopt;
  // The whole widget is searched, not just the chain above the picked layer, so a sibling of that
  // layer can supply the target.
  std::optional<std::string> target = widget_target_at(d, doc::subtree_ids(d, *widget), point);
  if (!target) return std::nullopt;
  return WidgetTarget{*widget, std::move(*target)};
}

void retain_descendants(std::vector<NodeId>& ids, NodeId ancestor, const doc::Document& d) {
  std::erase_if(ids, [&](NodeId id) { return !strictly_below(d, id, ancestor); });
}

void drop_unenclosed_frames(std::vector<NodeId>& ids, const doc::Document& d, const geom::Bounds& r) {
  std::erase_if(ids, [&](NodeId id) {
    const doc::Node* n = d.node(id);
    if (!n || !is_frame_like(*n)) return false;
    const std::optional<geom::Bounds> b = doc::world_bounds(d, id);
    // A frame without bounds cannot be shown to lie inside the rectangle, so it goes.
    if (!b) return true;
    // Both edges on each axis must pass, so a frame from 0 to 100 is dropped by a rectangle from 0
    // to 100, as 100 < 100 fails.
    return !(half_open(r.x0, b->x0, r.x1) && half_open(r.x0, b->x1, r.x1) && half_open(r.y0, b->y0, r.y1) &&
             half_open(r.y0, b->y1, r.y1));
  });
}

}  // namespace sketvane::engine
