/*
 * Flips, rotates and joins the points touched by the vector edit selection, meaning the selected
 * points plus both ends of the selected segments. Flip and rotate measure a box around those
 * points in the layer's own axes, build a matrix in page coordinates from it, and pass that on to
 * be converted into layer coordinates and applied. Join takes the same set of points but needs no
 * box. Each of these edits finishes by refitting the layer. An empty optional from the three
 * commands means there was nothing here for them to act on, which is distinct from a result
 * holding an error.
 */
#include "engine/vectoredit/point_edits.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "doc/tree/geometry.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/vector_session.hpp"
#include "engine/vectoredit/network_ops_p.hpp"
#include "engine/vectoredit/pointer/session_updates.hpp"
#include "engine/core/vector_refit.hpp"

namespace sketvane::engine::vectoredit {

using base::json::Object;
using base::json::Value;

namespace {

// A null value counts as absent, but an empty list counts as naming layers.
bool names_layers(const Value& args) {
  const Value* ids = arg_value(args, "ids");
  const Value* id = arg_value(args, "id");
  return (ids && !ids->is_null()) || (id && !id->is_null());
}

// The active tab's session and the box of its touched points, when both
// exist and some point is touched.
struct PointGroup {
  // Borrowed from the engine, while the session beside it is a copy taken when the group was
  // built.
  OpenDoc* tab = nullptr;
  VectorEditSession session;
  TouchedVertices box;
};

// Explicit layer arguments win over the point selection, so they give an empty result even in
// vector edit mode.
std::optional<PointGroup> point_group(Engine& engine, const Value& args) {
  if (names_layers(args)) return std::nullopt;
  OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->edit.vector_edit) return std::nullopt;
  auto box = touched_vertices(*tab->document, *tab->edit.vector_edit);
  if (!box || box->vertices.empty()) return std::nullopt;
  return PointGroup{tab, *tab->edit.vector_edit, std::move(*box)};
}

// The matrix maps page to page. The group's point indices must still match the document, so
// nothing may edit the network between building the group and this call.
CommandResult move_group(PointGroup& group, const geom::Transform& page_matrix) {
  doc::Document& d = group.tab->document.make_mut();
  if (auto r = transform_touched_vertices(d, group.session.id, group.box.vertices, page_matrix); !r)
    return std::unexpected(r.error());
  return ok_result();
}

}  // namespace

std::vector<std::uint64_t> collect_touched_vertices(const doc::VectorNetwork& network,
                                                    std::span<const std::uint64_t> vertices,
                                                    std::span<const std::uint64_t> segments) {
  std::vector<std::uint64_t> out(vertices.begin(), vertices.end());
  for (std::uint64_t s : segments) {
    // Segment indices past the end are skipped here, but the given point indices are copied
    // unchecked, so users of the list must check them.
    if (s >= network.segments.size()) continue;
    out.push_back(network.segments[s].a);
    out.push_back(network.segments[s].b);
  }
  // unique drops only neighbouring repeats, so the sort has to come first. Point 2 with segments
  // 0-1 and 1-2 gathers 2, 0, 1, 1, 2 and returns 0, 1, 2.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<TouchedVertices> touched_vertices(const doc::Document& document, const VectorEditSession& session) {
  const doc::VectorNetwork* network = vector_network_of(document, session.id);
  if (!network) return std::nullopt;
  TouchedVertices out;
  out.vertices = collect_touched_vertices(*network, session.vertices, session.segments);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The bounds start inside out so that the first number sets both sides. With no usable point
  // they stay infinite, and the finite check below returns nothing.
  double x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
  for (std::uint64_t v : out.vertices) {
    // Such an index does not affect the box but stays in the returned list.
    if (v >= network->vertices.size()) continue;
    const doc::Vertex& p = network->vertices[v];
    // A NaN coordinate leaves the running values as they are.
    if (!std::isnan(p.x)) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    if (!std::isnan(p.y)) y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  out.width = x1 - x0;
  out.height = y1 - y0;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(out.width) || !std::isfinite(out.height))
    return std::nullopt;
  const geom::Transform w = doc::world_transform(document, session.id);
  const geom::Point corner = w.apply({x0, y0});
  // Keeps the layer's scale and rotation but puts the origin at the box corner, so (0, 0) to
  // (width, height) spans the box on the page. With scale 2, offset (0, 200) and a local corner of
  // (10, 20), the origin is (20, 240).
  out.frame = {w.a, w.b, w.c, w.d, corner.x, corner.y};
  return out;
}

std::expected<void, CommandError> transform_touched_vertices(doc::Document& document, NodeId id,
                                                             std::span<const std::uint64_t> vertices,
                                                             const geom::Transform& page_matrix) {
  const geom::Transform w = doc::world_transform(document, id);
  doc::Node* n = document.get_node_mut(id);
  auto* vector = n ? n->as<doc::NodeKind::Vector>() : nullptr;
  if (!vector) return std::unexpected(CommandError::failed("not a vector"));
  // Into the layer's own coordinates: apply W, then the matrix, then undo W.
  const geom::Transform local = geom::affine_mul(geom::affine_inverse(w), geom::affine_mul(page_matrix, w));
  // A failed transform is an error only when the matrix is finite. With a non-finite one the call
  // goes on to the refit, whose result is returned.
  if (!transform_vertices(vector->network, vertices, local) && local.is_finite())
    return std::unexpected(CommandError::failed(std::string(kPointsOutOfRange)));
  return refit_vector_layer(document, id);
}

std::optional<CommandResult> flip_touched_points(Engine& engine, const Value& args, bool horizontal) {
  auto group = point_group(engine, args);
  if (!group) return std::nullopt;
  const TouchedVertices& box = group->box;
  geom::Transform mirror;
  // In box coordinates x becomes width - x, so the box lands on itself: at width 100, a point at
  // 30 goes to 70. A box no wider than 1e-9 skips this.
  if (horizontal && box.width > 1e-9) mirror = {-1, 0, 0, 1, box.width, 0};
  if (!horizontal && box.height > 1e-9) mirror = {1, 0, 0, -1, 0, box.height};
  // Page to box, mirror, then back to the page. The flip thus follows the layer's axes, even when
  // the layer is rotated.
  const geom::Transform page =
      geom::affine_mul(box.frame, geom::affine_mul(mirror, geom::affine_inverse(box.frame)));
  return move_group(*group, page);
}

std::optional<CommandResult> rotate_touched_points(Engine& engine, const Value& args, double degrees) {
  auto group = point_group(engine, args);
  if (!group) return std::nullopt;
  // The pivot is the middle of the box, not the average of the points, and is mapped to the page
  // because the rotation is applied there.
  const geom::Point centre = group->box.frame.apply({group->box.width / 2, group->box.height / 2});
  return move_group(*group, geom::rotate_about(geom::Transform::identity(), centre.x, centre.y, degrees));
}

std::optional<CommandResult> join_vertices(Engine& engine, bool smooth) {
  constexpr std::string_view kJoin = "vector.join";
  OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->edit.vector_edit) return std::nullopt;
  const VectorEditSession session = *tab->edit.vector_edit;
  const doc::VectorNetwork* network = vector_network_of(*tab->document, session.id);
  if (!network)
    return CommandResult(std::unexpected(CommandError::invalid_params_with(kJoin, "not a vector")));
  // Gathered before mutable access is taken. From here on only these indices are used, not the
  // pointer to the network that was read.
  const std::vector<std::uint64_t> points =
      collect_touched_vertices(*network, session.vertices, session.segments);
  doc::Document& d = tab->document.make_mut();
  doc::Node* n = d.get_node_mut(session.id);
  auto* vector = n ? n->as<doc::NodeKind::Vector>() : nullptr;
  if (!vector) return CommandResult(std::unexpected(CommandError::failed("not a vector")));
  // An empty selection is not refused: the list is simply empty, and the refit and the clearing of
  // the segment selection still follow.
  const std::uint64_t joins = join_end_points(vector->network, points, smooth);
  if (auto r = refit_vector_layer(d, session.id); !r) return CommandResult(std::unexpected(r.error()));
  if (auto r = clear_segment_selection(engine); !r) return CommandResult(std::unexpected(r.error()));
  return CommandResult(Value(Object{{"joins", joins}}));
}

}  // namespace sketvane::engine::vectoredit
