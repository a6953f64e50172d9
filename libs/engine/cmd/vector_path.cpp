// Vector path commands: reversing, simplifying and offsetting paths, and
// joining layers outside vector edit mode.

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/vector/vector_path.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/vectoredit/point_edits.hpp"
#include "geom/segment.hpp"
#include "pathops/fill_path.hpp"
#include "pathops/curve_fit.hpp"
#include "text/outlines.hpp"

namespace sketvane::engine::structure_cmd {

namespace {

using base::json::Object;
using doc::NodeType;

constexpr std::string_view kReverse = "vector.reverse";
constexpr std::string_view kSimplify = "vector.simplify";
constexpr std::string_view kOffset = "vector.offset";
constexpr std::string_view kJoin = "vector.join";

// Used when "tolerance" is missing, null, not readable as a number or not finite.
constexpr double kDefaultTolerance = 0.5;
// Lower bound for a given tolerance: 0 and -3 both become 0.01.
constexpr double kSmallestTolerance = 0.01;
// Only joins that turn by more than this stay corners of the refitted path.
constexpr double kSimplifyCornerAngle = 0.001;

// The network of a vector path with every region filled even-odd.
doc::VectorNetwork even_odd_network(const geom::BezierPath& path) {
  // Even-odd filling counts crossings and ignores direction, so a contour inside another leaves a
  // hole whichever way it runs.
  doc::VectorNetwork network = doc::VectorNetwork::from_path(path);
  for (doc::Region& r : network.regions) r.winding = doc::Winding::EvenOdd;
  return network;
}

// The layer join of one target: closes a single open chain of segments.
// Several chains would need a choice of which ends to join, which only
// vector edit mode can make.
CommandResult close_single_vector(Engine& engine, NodeId id) {
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Node* n = (*dm)->get_node_mut(id);
  if (!n) return std::unexpected(CommandError::no_such_node(id));
  const auto* vector = n->as<doc::NodeKind::Vector>();
  // Layers with nothing to close are left alone and count as success: other kinds, networks that
  // already have a region, and those with fewer than three points.
  if (!vector || !vector->network.regions.empty() || vector->network.vertices.size() < 3) return ok_result();
  const std::vector<doc::SegmentChain> chains =
      doc::chains(vector->network, [](std::uint64_t) { return false; });
  std::size_t open = 0;
  for (const doc::SegmentChain& c : chains) open += c.closed ? 0 : 1;
  if (open == 0) return ok_result();
  // At least one chain is open here. Closed chains count too, because the region built below puts
  // all segments of the network into one loop, which fits a single chain only.
  if (chains.size() != 1)
    return std::unexpected(CommandError::invalid_params_with(
        kJoin, "\"" + n->name + "\" has more than one open path; join its points in vector edit mode"));
  doc::VectorNetwork& net = n->as<doc::NodeKind::Vector>()->network;
  // Runs from the chain's end back to its start: for points 1, 2, 3 it adds the segment from 3 to
  // 1.
  net.segments.push_back(doc::Segment{.a = chains.front().end, .b = chains.front().start});
  doc::Region region;
  region.loops.emplace_back();
  // Has to follow the push_back above, so that the closing segment is part of the loop: two
  // segments plus the new one give the indices 0, 1, 2.
  for (std::uint64_t i = 0; i < net.segments.size(); ++i) region.loops.back().push_back(i);
  region.winding = doc::Winding::NonZero;
  net.regions.push_back(std::move(region));
  return ok_result();
}

// In vector edit mode the selected points are joined; otherwise the layers.
CommandResult join_layers(Engine& engine, const Value& args, bool smooth) {
  // An empty result means the point join did not take the command, and the layers are handled
  // instead. A result with a value is final, even if it is an error.
  if (auto points = vectoredit::join_vertices(engine, smooth)) return std::move(*points);
  auto targets = target_ids(kJoin, engine, args);
  if (!targets) return std::unexpected(targets.error());
  // Two or more layers are joined by flattening them. The smooth flag plays no part from here on;
  // it matters to the point join above.
  if (targets->size() >= 2) return flatten_command(engine, Value(Object{{"ids", id_list_value(*targets)}}));
  // Calling front() relies on target_ids giving at least one id when it succeeds.
  return close_single_vector(engine, targets->front());
}

}  // namespace

// Turns each segment around in place. The order of the segment list and the indices in the region
// loops stay as they are. Targets that are not vectors, or have no segments, are skipped without
// an error.
CommandResult reverse_paths(Engine& engine, const Value& args) {
  auto targets = target_ids(kReverse, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  for (NodeId id : *targets) {
    doc::Node* n = (*dm)->get_node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    if (!n->is(NodeType::Vector) || n->as<doc::NodeKind::Vector>()->network.segments.empty()) continue;
    for (doc::Segment& s : n->as<doc::NodeKind::Vector>()->network.segments) {
      std::swap(s.a, s.b);
      // The tangents have to change places with their points; otherwise each handle would end up
      // at the opposite end and the curve would change shape.
      std::swap(s.ta, s.tb);
    }
  }
  return ok_result();
}

// Refits the outline of each vector target within the tolerance and replaces its network. Other
// layers, and paths for which no fit is found, stay unchanged.
CommandResult simplify_paths(Engine& engine, const Value& args) {
  double tolerance = kDefaultTolerance;
  if (const Value* v = arg_value(args, "tolerance"); v && !v->is_null()) {
    if (std::optional<double> t = value_as_number(*v); t && std::isfinite(*t))
      tolerance = std::max(*t, kSmallestTolerance);
  }
  auto targets = target_ids(kSimplify, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  for (NodeId id : *targets) {
    doc::Node* n = (*dm)->get_node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    const auto* vector = n->as<doc::NodeKind::Vector>();
    if (!vector) continue;
    geom::BezierPath path = doc::to_path(vector->network);
    // If the network gives no path of its own, the path of its filled area is fitted instead.
    if (path.empty()) path = doc::fill_path(vector->network);
    std::optional<geom::BezierPath> fitted = pathops::fit_path(path, tolerance, kSimplifyCornerAngle);
    if (!fitted) continue;
    doc::VectorNetwork network = doc::VectorNetwork::from_path(*fitted);
    // Building a network from a path can create regions, so they are removed again when the vector
    // had none; otherwise an unfilled line would gain a fill.
    if (vector->network.regions.empty()) network.regions.clear();
    n->as<doc::NodeKind::Vector>()->network = std::move(network);
  }
  return ok_result();
}

// Grows or shrinks a layer by stroking its fill outline and then adding the stroke area or cutting
// it away. The layer becomes a vector, and its transform and size are adjusted so that the new
// shape lies around the old one.
CommandResult offset_paths(Engine& engine, const Value& args) {
  auto offset = arg_number_required(kOffset, args, "offset");
  if (!offset) return std::unexpected(offset.error());
  auto targets = target_ids(kOffset, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  // A centred stroke reaches half its width to each side, so it must be twice the offset: both 10
  // and -10 give a width of 20. The sign is used later, to choose the operation.
  const double width = 2 * std::abs(*offset);
  doc::StrokeProps round;
  round.align = doc::StrokeAlign::Center;
  round.join = doc::StrokeJoin::Round;
  round.miter_limit = 4;
  for (NodeId id : *targets) {
    const doc::Node* n = d.node(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    // Only containers have children; turning one into a vector would orphan
    // them, so such a target is refused.
    if (!n->children.empty())
      return std::unexpected(CommandError::invalid_params_with(
          kOffset, "\"" + n->name + "\" holds layers; offset its layers instead"));
    std::optional<pathops::FillPath> geometry = pathops::node_fill_path(d, *n, text::text_node_outline);
    // A layer that gives no fill path is skipped and keeps its kind.
    if (!geometry) continue;
    const geom::BezierPath area = pathops::path_stroke_area(geometry->path, width, round);
    const geom::BezierPath operands[] = {geometry->path, area};
    // Union keeps the outer half of the stroke and Subtract removes the inner half. A 100 by 100
    // square becomes 120 by 120 with rounded corners at 10, and 80 by 80 at -10.
    std::optional<geom::BezierPath> result =
        pathops::path_boolean_fold(operands, *offset >= 0 ? doc::BoolOp::Union : doc::BoolOp::Subtract);
    if (!result) continue;
    const std::optional<geom::Bounds> box = geom::path_bounding_box(*result);
    if (!box) continue;
    // Moves the result so that its bounding box starts at 0, 0 in the layer's own coordinates. The
    // transform below takes up the same shift.
    const geom::BezierPath moved =
        geom::map_points(*result, [&](geom::Point p) { return geom::Point{p.x - box->x0, p.y - box->y0}; });
    // Mutable access is taken after the geometry is known, so the layers skipped above are not
    // touched.
    doc::Node* m = d.get_node_mut(id);
    if (!m) return std::unexpected(CommandError::no_such_node(id));
    m->kind = doc::NodeKind{doc::NodeKind::Vector{even_odd_network(moved)}};
    geom::Transform& t = m->transform;
    // Sends the removed shift through the layer's own matrix, so rotation and scale are respected
    // and the shape stays in place. With an unrotated, unscaled square at 50, 50 and an offset of
    // 10, the box starts at -10, -10 and the layer moves to 40, 40.
    const double e = t.a * box->x0 + t.c * box->y0 + t.e;
    const double f = t.b * box->x0 + t.d * box->y0 + t.f;
    t.e = e;
    t.f = f;
    m->width = box->width();
    m->height = box->height();
  }
  return ok_result();
}

CommandResult join_command(Engine& engine, const Value& args) { return join_layers(engine, args, false); }
CommandResult smooth_join_command(Engine& engine, const Value& args) { return join_layers(engine, args, true); }

}  // namespace sketvane::engine::structure_cmd
