// Boolean groups and flattening: setting the operation of boolean groups and
// their operands, wrapping layers in a new boolean group, and merging layers
// into one vector that keeps the look of the bottom-most one.

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/support/boolean_ops.hpp"
#include "engine/support/structure_helpers.hpp"
#include "geom/bezier_path.hpp"
#include "geom/segment.hpp"
#include "geom/transform.hpp"
#include "pathops/fill_path.hpp"
#include "text/outlines.hpp"

namespace sketvane::engine::structure_cmd {

namespace {

using base::json::Array;
using base::json::Object;
using doc::NodeType;

constexpr std::string_view kFlatten = "vector.flatten";
constexpr doc::Color kDefaultFill{217.0f / 255.0f, 217.0f / 255.0f, 217.0f / 255.0f, 1.0f};

std::string_view op_text(doc::BoolOp op) {
  switch (op) {
    case doc::BoolOp::Union: return "union";
    case doc::BoolOp::Subtract: return "subtract";
    case doc::BoolOp::Intersect: return "intersect";
    case doc::BoolOp::Exclude: return "exclude";
  }
  return "union";
}

WrapKind wrap_of(doc::BoolOp op) {
  switch (op) {
    case doc::BoolOp::Union: return WrapKind::Union;
    case doc::BoolOp::Subtract: return WrapKind::Subtract;
    case doc::BoolOp::Intersect: return WrapKind::Intersect;
    case doc::BoolOp::Exclude: return WrapKind::Exclude;
  }
  return WrapKind::Union;
}

std::expected<void, CommandError> clear_child_ops(doc::Document& d, NodeId group) {
  const doc::Node* g = d.node(group);
  if (!g) return std::unexpected(CommandError::no_such_node(group));
  const std::vector<NodeId> children = g->children;
  for (NodeId c : children) {
    doc::Node* child = d.get_node_mut(c);
    if (!child) return std::unexpected(CommandError::no_such_node(c));
    child->bool_op.reset();
  }
  return {};
}

bool is_content_kind(const doc::Node& n) {
  return n.is(NodeType::Frame) || n.is(NodeType::Group) || n.is(NodeType::Component) || n.is(NodeType::Instance);
}

}  // namespace

Value id_list_value(const std::vector<NodeId>& ids) {
  Array out;
  for (NodeId id : ids) out.push_back(Value(id));
  return Value(std::move(out));
}

CommandResult boolean_command(Engine& engine, std::string_view command, const Value& args, doc::BoolOp op) {
  auto targets = target_ids(command, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;

  if (targets->size() == 1) {
    const doc::Node* only = d.node(targets->front());
    if (only && only->is(NodeType::BooleanOp)) {
      doc::Node* g = d.get_node_mut(only->id);
      g->as<doc::NodeKind::BooleanOp>()->op = op;
      g->name = boolean_group_name(g->name, op);
      if (auto cleared = clear_child_ops(d, g->id); !cleared) return std::unexpected(cleared.error());
      return Value(Object{{"id", Value(targets->front())}, {"operation", Value(std::string(op_text(op)))}});
    }
  }
  bool all_in_groups = true;
  for (NodeId id : *targets) {
    const doc::Node* n = d.node(id);
    const doc::Node* p = n && n->parent ? d.node(*n->parent) : nullptr;
    if (!p || !p->is(NodeType::BooleanOp)) all_in_groups = false;
  }
  if (all_in_groups) {
    for (NodeId id : *targets) {
      doc::Node* n = d.get_node_mut(id);
      if (!n) return std::unexpected(CommandError::no_such_node(id));
      const doc::Node* p = d.node(*n->parent);
      const doc::BoolOp group_op = p->as<doc::NodeKind::BooleanOp>()->op;
      if (op == group_op) n->bool_op.reset();
      else n->bool_op = op;
    }
    return Value(Object{{"ids", id_list_value(*targets)}, {"operation", Value(std::string(op_text(op)))}});
  }

  Object wrap_args{{"ids", id_list_value(*targets)}};
  if (std::optional<std::string> name = arg_str(args, "name")) wrap_args.insert("name", Value(*name));
  CommandResult wrapped = wrap_layers(engine, Value(std::move(wrap_args)), wrap_of(op));
  if (!wrapped) return wrapped;
  const base::json::Value* id_value = wrapped->is_object() ? wrapped->find("id") : nullptr;
  const std::optional<NodeId> group = id_value ? value_as_node_id(*id_value) : std::nullopt;
  if (!group) return std::unexpected(wrap_failed_error());
  auto dm2 = active_doc_mut(engine);
  if (!dm2) return std::unexpected(dm2.error());
  if (auto cleared = clear_child_ops(**dm2, *group); !cleared) return std::unexpected(cleared.error());
  return wrapped;
}

CommandResult bool_union(Engine& e, const Value& a) { return boolean_command(e, "bool.union", a, doc::BoolOp::Union); }
CommandResult bool_subtract(Engine& e, const Value& a) {
  return boolean_command(e, "bool.subtract", a, doc::BoolOp::Subtract);
}
CommandResult bool_intersect(Engine& e, const Value& a) {
  return boolean_command(e, "bool.intersect", a, doc::BoolOp::Intersect);
}
CommandResult bool_exclude(Engine& e, const Value& a) {
  return boolean_command(e, "bool.exclude", a, doc::BoolOp::Exclude);
}

CommandResult flatten_command(Engine& engine, const Value& args) {
  auto targets = target_ids(kFlatten, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;

  // A layer inside another target is already part of that target's
  // geometry: counting it twice doubles its area, and removing it after its
  // ancestor fails, so only the topmost targets are merged.
  const std::set<NodeId> set = sorted_ids(*targets);
  const std::vector<NodeId> unique(set.begin(), set.end());
  const std::vector<NodeId> layers = in_layer_order(d, topmost_ids(d, unique));
  const NodeId top = layers.back();
  const doc::Node* top_node = d.node(top);
  if (!top_node) return std::unexpected(CommandError::no_such_node(top));
  if (!top_node->parent) return std::unexpected(CommandError::invalid_params(kFlatten, "can't flatten a page"));
  const NodeId dest = *top_node->parent;
  std::optional<std::size_t> position;
  if (auto index = doc::child_index(d, top)) position = *index + 1;

  // A parent squashed flat has no inverse: the merged outline could not be
  // placed in it, and its points would not be numbers.
  const geom::Transform dest_to_page = doc::world_transform(d, dest);
  if (!geom::is_invertible(dest_to_page))
    return std::unexpected(CommandError::failed("\"" + top_node->name +
                                                "\" lies in a layer squashed flat; it can't be flattened there"));
  const geom::Transform to_dest = geom::affine_inverse(dest_to_page);
  geom::BezierPath combined;
  bool even_odd = false;
  for (NodeId id : layers) {
    const doc::Node* n = d.node(id);
    if (!n) continue;
    std::optional<pathops::FillPath> geometry = is_content_kind(*n)
                                                    ? pathops::content_fill_path(d, *n, 0, text::text_node_outline)
                                                    : pathops::node_fill_path(d, *n, text::text_node_outline);
    if (!geometry) continue;
    const geom::Transform t = geom::affine_mul(to_dest, doc::world_transform(d, id));
    geom::BezierPath mapped = geom::map_points(geometry->path, [&](geom::Point p) { return t.apply(p); });
    combined.elements.insert(combined.elements.end(), mapped.elements.begin(), mapped.elements.end());
    even_odd = even_odd || geometry->even_odd;
  }
  const std::optional<geom::Bounds> box = geom::path_bounding_box(combined);
  if (combined.empty() || !box)
    return std::unexpected(CommandError::not_available(std::string(kFlatten), "nothing to flatten"));
  if (!geom::all_finite(combined) || !std::isfinite(box->width()) || !std::isfinite(box->height()))
    return std::unexpected(CommandError::failed("the flattened layer would lie out of range"));

  const doc::Node source = *d.node(layers.front());
  const geom::BezierPath moved =
      geom::map_points(combined, [&](geom::Point p) { return geom::Point{p.x - box->x0, p.y - box->y0}; });
  doc::VectorNetwork network = doc::VectorNetwork::from_path(moved);
  for (doc::Region& r : network.regions) r.winding = even_odd ? doc::Winding::EvenOdd : doc::Winding::NonZero;

  const NodeId id = d.take_node_id();
  doc::Node vector = new_node(id, doc::NodeKind{doc::NodeKind::Vector{std::move(network)}}, source.name,
                              box->width(), box->height());
  vector.transform = geom::Transform{1, 0, 0, 1, box->x0, box->y0};
  const bool grey = (source.is(NodeType::Group) || source.is(NodeType::Line)) && source.fills.empty();
  vector.fills = grey ? doc::SharedList<doc::Paint>{doc::solid_paint(kDefaultFill)} : source.fills;
  vector.strokes = source.strokes;
  doc::StrokeProps stroke = source.stroke.get();
  stroke.align = doc::StrokeAlign::Center;
  vector.stroke = stroke;
  vector.cold_mut().effects = source.cold().effects;
  vector.opacity = source.opacity;
  vector.blend = source.blend == doc::BlendMode::PassThrough ? doc::BlendMode::Normal : source.blend;

  if (auto inserted = doc::insert_node(d, std::move(vector), dest, position); !inserted)
    return std::unexpected(doc::command_error_from(inserted.error()));
  for (NodeId target : layers) {
    if (auto removed = doc::remove_node(d, target); !removed)
      return std::unexpected(doc::command_error_from(removed.error()));
  }
  set_selection(engine, {id});
  return Value(Object{{"id", Value(id)}});
}

}  // namespace sketvane::engine::structure_cmd
