// Outline stroke: each target's stroke becomes a filled vector. A layer that
// also shows a fill, or holds other layers, stays and is grouped with its
// outline; any other layer is replaced by its outline.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/geometry_outline.hpp"
#include "doc/tree/tree.hpp"
#include "doc/vector/vector_path.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/support/structure_helpers.hpp"
#include "geom/path_boolean.hpp"
#include "geom/segment.hpp"
#include "pathops/fill_path.hpp"
#include "text/outlines.hpp"

namespace sketvane::engine::structure_cmd {

namespace {

using base::json::Object;
using doc::NodeType;

// Runs one command over the topmost of the requested layers. For each, the helpers check that
// there is a stroke to convert and give the path it follows, pathops widens that path into an
// area, and the area becomes a vector network moved to its own origin. The new layer enters the
// tree beside its source; then either the two are wrapped in a group or the source is removed.
// Layers with nothing to convert are passed over without an error. The resulting group and outline
// ids become the selection and the answer.
constexpr std::string_view kOutline = "vector.outlineStroke";

// Both tests are needed: weight 4 with every paint hidden, or a visible paint at weight 0, leaves
// nothing to outline.
bool qualifies(const doc::Node& n) {
  const bool visible = std::any_of(n.strokes.begin(), n.strokes.end(), [](const doc::Paint& p) { return p.visible; });
  return visible && n.stroke->weight > 0;
}

// A vector counts as closed once its network has a region, the same test outline_of uses to pick
// its path, so the two must change together.
bool closed_flag(const doc::Node& n) {
  if (n.is(NodeType::Line)) return false;
  if (const auto* v = n.as<doc::NodeKind::Vector>()) return !v->network.regions.empty();
  return true;
}

std::optional<geom::BezierPath> outline_of(const doc::Document& d, const doc::Node& n) {
  if (n.is(NodeType::Text) || n.is(NodeType::BooleanOp)) {
    auto fill = pathops::node_fill_path(d, n, text::text_node_outline);
    if (!fill) return std::nullopt;
    return std::move(fill->path);
  }
  if (const auto* v = n.as<doc::NodeKind::Vector>()) {
    geom::BezierPath p = v->network.regions.empty() ? doc::to_path(v->network) : doc::fill_path(v->network);
    if (p.empty()) return std::nullopt;
    return p;
  }
  return doc::shape_path(n);
}

}  // namespace

CommandResult outline_stroke(Engine& engine, const Value& args) {
  auto targets = target_ids(kOutline, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  // An outlined or grouped ancestor already carries its descendants; a
  // descendant handled afterwards would be gone, so only topmost targets run.
  const std::vector<NodeId> layers = topmost_ids(**dm, *targets);
  std::vector<NodeId> result;
  for (NodeId id : layers) {
    auto dnow = active_doc_mut(engine);
    if (!dnow) return std::unexpected(dnow.error());
    doc::Document& d = **dnow;
    const doc::Node* found = d.node(id);
    if (!found) return std::unexpected(CommandError::no_such_node(id));
    // Copied rather than referenced, because fields of the target are still read after insert_node
    // and remove_node have changed the tree.
    const doc::Node target = *found;
    if (!qualifies(target)) continue;
    std::optional<geom::BezierPath> outline = outline_of(d, target);
    if (!outline || outline->empty()) continue;
    const bool closed = closed_flag(target);
    pathops::FillPath area = pathops::stroke_path(target, *outline, closed);
    const geom::FillRule rule = area.even_odd ? geom::FillRule::EvenOdd : geom::FillRule::NonZero;
    // The union reads the area by the rule the stroker reported. When it yields no result, the
    // stroker's own path goes on unchanged.
    if (auto merged = geom::path_boolean(area.path, {}, geom::BooleanOp::Union, rule)) area.path = std::move(*merged);
    const std::optional<geom::Bounds> box = geom::path_bounding_box(area.path);
    if (!box) continue;
    const geom::BezierPath moved =
        geom::map_points(area.path, [&](geom::Point p) { return geom::Point{p.x - box->x0, p.y - box->y0}; });
    doc::VectorNetwork network = doc::VectorNetwork::from_path(moved);
    for (doc::Region& r : network.regions) r.winding = doc::Winding::EvenOdd;

    std::optional<std::size_t> position;
    // One past the target, so the outline lands right after it among its siblings. With the target
    // at 3 the outline goes to 4, and drops to 3 if the target is then removed.
    if (auto index = doc::child_index(d, id)) position = *index + 1;
    const NodeId outline_id = d.take_node_id();
    doc::Node layer = new_node(outline_id, doc::NodeKind{doc::NodeKind::Vector{std::move(network)}}, target.name,
                               box->width(), box->height());
    const geom::Transform& t = target.transform;
    // The path was shifted to start at (0, 0), so the shift goes back in through the target's
    // axes. With no rotation or scale, e = 100 and box->x0 = -2 give a new e of 98, and the
    // outline stays where the stroke was drawn.
    layer.transform = geom::Transform{t.a, t.b, t.c, t.d, t.a * box->x0 + t.c * box->y0 + t.e,
                                      t.b * box->x0 + t.d * box->y0 + t.f};
    layer.fills = target.strokes;
    layer.strokes = {};
    if (target.rare().styles.stroke) layer.rare_mut().styles.fill = target.rare().styles.stroke;

    // A layer that holds other layers (a frame, a component, an instance)
    // keeps them: replacing it would delete its whole content with it. A
    // boolean group's operands are its shape, and go with it.
    const bool holds_layers = !target.children.empty() && !target.is(NodeType::BooleanOp);
    // Being closed is a condition for both reasons to stay, so a line or a region-less vector is
    // replaced even when it has a visible fill.
    const bool keep = closed && (holds_layers || std::any_of(target.fills.begin(), target.fills.end(),
                                                             [](const doc::Paint& p) { return p.visible; }));
    if (!target.parent) continue;
    const NodeId parent = *target.parent;
    if (keep) {
      if (auto inserted = doc::insert_node(d, std::move(layer), parent, position); !inserted)
        return std::unexpected(doc::command_error_from(inserted.error()));
      // The outline now paints the stroke, so the kept layer must drop its own or it would be
      // drawn twice.
      d.get_node_mut(id)->strokes = {};
      Object wrap_args{{"ids", id_list_value({id, outline_id})}, {"name", Value(target.name)}};
      CommandResult wrapped = wrap_layers(engine, Value(std::move(wrap_args)), WrapKind::Group);
      if (!wrapped) return wrapped;
      const Value* group = wrapped->find("id");
      const std::optional<NodeId> group_id = group ? value_as_node_id(*group) : std::nullopt;
      if (!group_id) return std::unexpected(wrap_failed_error());
      result.push_back(*group_id);
      continue;
    }
    // Only a replacement takes over these properties. A kept layer still carries its own, and
    // copying them to the outline as well would apply them twice.
    layer.cold_mut().effects = target.cold().effects;
    layer.opacity = target.opacity;
    layer.blend = target.blend;
    if (target.rare().styles.effect) layer.rare_mut().styles.effect = target.rare().styles.effect;
    layer.child_layout = target.child_layout;
    layer.constraints = target.constraints;
    layer.visible = target.visible;
    layer.locked = target.locked;
    if (auto inserted = doc::insert_node(d, std::move(layer), parent, position); !inserted)
      return std::unexpected(doc::command_error_from(inserted.error()));
    if (auto removed = doc::remove_node(d, id); !removed)
      return std::unexpected(doc::command_error_from(removed.error()));
    result.push_back(outline_id);
  }
  // Runs even when no layer qualified: the selection is then emptied and the command succeeds with
  // an empty list.
  set_selection(engine, result);
  return Value(Object{{"ids", id_list_value(result)}});
}

}  // namespace sketvane::engine::structure_cmd
