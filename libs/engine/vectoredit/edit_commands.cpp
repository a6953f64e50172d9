// The vector edit commands that change the edited networks. Each handler
// checks vector edit mode, reads its arguments, edits the networks of its
// target layers on the dispatcher's copy of the document and refits every
// layer it touched; the dispatcher commits and records one undo step under
// the command's label.

#include "engine/vectoredit/edit_commands_p.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "doc/values/value_text.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/vector_refit.hpp"
#include "engine/core/vector_session.hpp"
#include "engine/json/searches.hpp"
#include "engine/props/value_readers.hpp"
#include "engine/vectoredit/network_commands.hpp"
#include "engine/vectoredit/network_ops_p.hpp"
#include "engine/vectoredit/point_edits.hpp"
#include "engine/vectoredit/pointer/drag_edits.hpp"
#include "engine/vectoredit/pointer/session_updates.hpp"
#include "engine/vectoredit/session.hpp"

namespace sketvane::engine::vectoredit {

namespace json = base::json;
using geom::Point;
using json::Object;
using json::Value;

namespace {

using Targets = std::vector<std::pair<NodeId, std::vector<std::uint64_t>>>;

// These command names go into the errors built below, so a caller can tell which command refused
// its arguments. Handlers that build no argument error under their own name, such as nudge and
// smooth, have no constant here.
constexpr std::string_view kSetHandle = "vector.edit.setHandle";
constexpr std::string_view kMoveHandles = "vector.edit.moveHandles";
constexpr std::string_view kMirroring = "vector.edit.mirroring";
constexpr std::string_view kBend = "vector.edit.bend";
constexpr std::string_view kAddVertex = "vector.edit.addVertex";
constexpr std::string_view kPosition = "vector.edit.position";
constexpr std::string_view kCornerRadius = "vector.edit.cornerRadius";
constexpr std::string_view kStrokeCap = "vector.edit.strokeCap";
constexpr std::string_view kStrokeJoin = "vector.edit.strokeJoin";
constexpr std::string_view kConnect = "vector.edit.connect";

// Upper end of the stored corner radius: corner_radius_command clamps into 0 to this value, so -5
// is stored as 0 and 2,000,000 as 1,000,000.
constexpr double kMaxRadius = 1'000'000;

// Runs `edit` on the network of each target in order and refits the layer;
// the first failing layer (or edit, for one that can fail) ends the run
// with its error.
template <class Edit>
std::expected<void, CommandError> edit_targets(doc::Document& d, const Targets& targets, Edit&& edit) {
  // Nothing here rolls back: when the third layer fails, the first two keep their edits in `d` and
  // the error is all the caller gets. An empty target list succeeds without touching the document.
  for (const auto& [id, vertices] : targets) {
    auto network = vector_network_mut(d, id);
    if (!network) return std::unexpected(network.error());
    // The callback may return nothing or an expected. The choice is made at compile time, because
    // a void result can't be stored and tested as in the other branch.
    if constexpr (std::is_void_v<decltype(edit(**network, vertices, id))>) {
      edit(**network, vertices, id);
    } else if (auto r = edit(**network, vertices, id); !r) {
      return std::unexpected(r.error());
    }
    // The refit follows the edit of the same layer and comes before the next layer is touched. It
    // also runs when the callback changed nothing, for example after it skipped a transform that
    // can't be inverted.
    if (auto r = refit_vector_layer(d, id); !r) return std::unexpected(r.error());
  }
  return {};
}

using EditResult = std::expected<void, CommandError>;

// Optional numbers never cause an error: a missing value and one that value_as_number can't read
// both give the fallback. A `dx` of the wrong kind therefore means no horizontal move, not a
// refusal.
double number_or(const Value& args, std::string_view name, double fallback) {
  const Value* v = arg_value(args, name);
  if (!v) return fallback;
  return value_as_number(*v).value_or(fallback);
}

// The required numbers `x` and `y`, in that order.
std::expected<Point, CommandError> required_point(std::string_view command, const Value& args) {
  // `x` is read first, so when both are missing the error is about `x`.
  auto x = arg_number_required(command, args, "x");
  if (!x) return std::unexpected(x.error());
  auto y = arg_number_required(command, args, "y");
  if (!y) return std::unexpected(y.error());
  return Point{*x, *y};
}

// Same leniency as number_or: an unreadable flag counts as its default, which is true for `start`
// and `smooth` and false for `independent`.
bool bool_or(const Value& args, std::string_view name, bool fallback) {
  const Value* v = arg_value(args, name);
  if (!v) return fallback;
  return value_as_bool(*v).value_or(fallback);
}

// The pointer is dereferenced without a test, so a handler may call this, or document_for_edit,
// only once it knows that a tab is open.
OpenDoc& active(Engine& engine) { return *engine.active_tab(); }

doc::Document& document_for_edit(Engine& engine) { return active(engine).document.make_mut(); }

// Reads a per-point setting that must be given: absent is the required
// detail, null clears the points' own setting, and any other value must
// name one of the enumeration's values.
template <class E>
std::expected<std::optional<E>, CommandError> required_setting(std::string_view command, const Value& args,
                                                                std::string_view name) {
  // Unlike the other arguments, null is a value here.
  const Value* v = args.find(name);
  if (!v)
    return std::unexpected(
        CommandError::invalid_params_with(command, "`" + std::string(name) + "` required (null for the layer's)"));
  // Success with an empty optional inside: the expected says whether the argument was valid, the
  // optional says whether the point gets a setting of its own. Callers must test only the outer
  // one, or clearing a setting would look like a failure.
  if (v->is_null()) return std::optional<E>{};
  const std::optional<E> parsed = props::parse_prop_enum<E>(*v);
  if (!parsed) return std::unexpected(CommandError::invalid_params_with(command, "unknown " + std::string(name)));
  return parsed;
}

}  // namespace

// The transform maps x to a*x + c*y and y to b*x + d*y, and this solves for the input. With a = 2,
// d = 4 and b = c = 0, the offset (6, 8) has det 8 and gives (4*6/8, 2*8/8) = (3, 2). The
// translation e, f plays no part, since an offset has no position.
std::optional<Point> local_offset(const geom::Transform& t, Point offset) {
  const double det = t.a * t.d - t.b * t.c;
  // Written as a negated "greater than" so that a NaN determinant is rejected too; a plain "<="
  // test would be false for NaN and let it through. A layer scaled by 1e-7 both ways has det 1e-14
  // and counts as not invertible.
  if (!(std::abs(det) > 1e-12)) return std::nullopt;
  const Point out{(t.d * offset.x - t.c * offset.y) / det, (-t.b * offset.x + t.a * offset.y) / det};
  // The division can overflow even with an accepted determinant: an offset of 1e305 on a layer
  // scaled by 1e-5 would become 1e310, which a double can't hold.
  if (!geom::is_finite(out)) return std::nullopt;
  return out;
}

// Taking off the translation first turns the point into an offset from the layer's origin. With
// scale 2, e = 10 and f = 20, the page point (16, 28) becomes the offset (6, 8) and then the local
// point (3, 4).
std::optional<Point> local_point(const geom::Transform& t, Point page) {
  return local_offset(t, {page.x - t.e, page.y - t.f});
}

// Works in the network's own coordinates; callers that hold an offset in another space convert it
// with local_offset first. An empty list, or one with only indices past the end, succeeds without
// a change.
std::expected<void, CommandError> move_points(doc::VectorNetwork& network,
                                              std::span<const std::uint64_t> vertices, Point offset) {
  std::vector<std::uint64_t> once;
  for (std::uint64_t v : vertices)
    if (v < network.vertices.size()) once.push_back(v);
  // Sorting brings repeats together so that unique can drop them; a vertex listed twice would
  // otherwise move by twice the offset. With 6 vertices, the list 4, 1, 4, 9 ends up as 1, 4.
  std::sort(once.begin(), once.end());
  once.erase(std::unique(once.begin(), once.end()), once.end());
  // The check is a full pass of its own before the first write. Joined with the loop below, it
  // could fail halfway and leave some points moved. An infinite or NaN offset is caught here as
  // well.
  for (std::uint64_t v : once)
    if (!geom::is_finite(Point{network.vertices[v].x + offset.x, network.vertices[v].y + offset.y}))
      return std::unexpected(CommandError::failed(std::string(kPointsOutOfRange)));
  for (std::uint64_t v : once) {
    network.vertices[v].x += offset.x;
    network.vertices[v].y += offset.y;
  }
  return {};
}

// ---- moving points

CommandResult move_vertices_command(Engine& engine, const Value& args) {
  // `dx` and `dy` are added as given, in each layer's own coordinates, with no transform applied.
  // On a layer scaled by 2, a dx of 5 therefore shows as 10, unlike in nudge_command, which
  // converts the offset.
  auto targets = point_targets(engine, args, true);
  if (!targets) return std::unexpected(targets.error());
  const Point offset{number_or(args, "dx", 0), number_or(args, "dy", 0)};
  doc::Document& d = document_for_edit(engine);
  auto r = edit_targets(d, *targets, [&](doc::VectorNetwork& n, const auto& vertices, NodeId) {
    return move_points(n, vertices, offset);
  });
  if (!r) return std::unexpected(r.error());
  return ok_result();
}

// Passes an empty object to point_targets, so points listed in `args` have no effect and the
// targets come from the session alone. Only `dx` and `dy` are read from the arguments.
CommandResult nudge_command(Engine& engine, const Value& args) {
  auto targets = point_targets(engine, Value(Object{}), true);
  if (!targets) return std::unexpected(targets.error());
  const Point offset{number_or(args, "dx", 0), number_or(args, "dy", 0)};
  doc::Document& d = document_for_edit(engine);
  auto r =
      edit_targets(d, *targets, [&](doc::VectorNetwork& n, const auto& vertices, NodeId id) -> EditResult {
        // The offset is converted separately for each layer, because the same page offset is a
        // different local one under another scale or rotation. Under a quarter turn with b = 1 and
        // c = -1, the offset (5, 0) becomes (0, -5).
        if (auto local = local_offset(doc::world_transform(d, id), offset))
          return move_points(n, vertices, *local);
        // A layer whose transform can't be inverted keeps its points and still counts as a
        // success, so the other targets are moved all the same.
        return {};
      });
  if (!r) return std::unexpected(r.error());
  return ok_result();
}

// Moves the points of the session's own layer as a block, so that their common top left lands on
// the given place. Other layers being edited are left alone.
CommandResult position_command(Engine& engine, const Value& args) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  doc::Document& d = document_for_edit(engine);
  const std::optional<Point> top_left = points_top_left(d, *session);
  const doc::VectorNetwork* network = vector_network_of(d, session->id);
  if (!top_left || !network) return std::unexpected(CommandError::invalid_params(kPosition, "select points"));
  // A coordinate that is left out keeps its present value. With the top left at (10, 20) and only
  // x = 15 given, the target is (15, 20) and the offset (5, 0), so the points move sideways only.
  const Point to{number_or(args, "x", top_left->x), number_or(args, "y", top_left->y)};
  // Selected segments count through their vertices. A vertex may be reached both directly and
  // through a segment, and move_points still moves it once.
  const std::vector<std::uint64_t> touched =
      collect_touched_vertices(*network, session->vertices, session->segments);
  // The node is dereferenced without a test, relying on vector_network_of having found a network
  // under this id just above. The transform is copied, so later changes to the node don't affect
  // the conversion.
  const geom::Transform own = d.node(session->id)->transform;
  auto r = edit_targets(d, Targets{{session->id, touched}},
                        [&](doc::VectorNetwork& n, const auto& vertices, NodeId) -> EditResult {
                          if (auto local = local_offset(own, to - *top_left))
                            return move_points(n, vertices, *local);
                          return {};
                        });
  if (!r) return std::unexpected(r.error());
  return ok_result();
}

// ---- handles and curves

CommandResult set_handle_command(Engine& engine, const Value& args) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  auto segment = arg_index_required(kSetHandle, args, "segment");
  if (!segment) return std::unexpected(segment.error());
  const bool start = bool_or(args, "start", true);
  auto at = required_point(kSetHandle, args);
  if (!at) return std::unexpected(at.error());
  const bool independent = bool_or(args, "independent", false);
  // The one edit here that bypasses edit_targets: apply_set_handle receives the whole document and
  // the layer's id, and `x` and `y` are handed over as they came, with no conversion in this
  // handler.
  auto r = apply_set_handle(document_for_edit(engine), session->id, *segment, start, at->x, at->y, independent);
  if (!r) return std::unexpected(r.error());
  return ok_result();
}

CommandResult move_handles_command(Engine& engine, const Value& args) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  const Value* given = arg_value(args, "handles");
  // An array in `handles` replaces the selection, even an empty one, which then ends in the
  // "select handles" error. Any other value, or none, falls back to the session's selected
  // handles.
  const std::vector<HandleRef> handles = given && given->is_array() ? handle_list(given) : session->handles;
  if (handles.empty()) return std::unexpected(CommandError::invalid_params(kMoveHandles, "select handles"));
  const Point offset{number_or(args, "dx", 0), number_or(args, "dy", 0)};
  const bool independent = bool_or(args, "independent", false);
  std::vector<SegmentEnd> ends;
  ends.reserve(handles.size());
  for (const auto& [segment, start] : handles) ends.push_back({segment, start});
  doc::Document& d = document_for_edit(engine);
  // The target has an empty vertex list because the handles are addressed by segment and end,
  // captured in `ends`. edit_targets is used for its network lookup and refit.
  auto r = edit_targets(d, Targets{{session->id, {}}}, [&](doc::VectorNetwork& n, const auto&, NodeId id) -> EditResult {
    const std::optional<Point> local = local_offset(doc::world_transform(d, id), offset);
    // Two cases differ: without an inverse transform nothing moves and the command succeeds, while
    // a false result from move_handles fails the command.
    if (local && !move_handles(n, ends, *local, independent))
      return std::unexpected(CommandError::failed(std::string(kPointsOutOfRange)));
    return {};
  });
  if (!r) return std::unexpected(r.error());
  return ok_result();
}

CommandResult mirroring_command(Engine& engine, const Value& args) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  const std::optional<std::string> name = arg_str(args, "mode");
  // A missing name and an unknown one both end as an empty mode and share one error. The mode is
  // settled before the targets are looked up, so a bad mode is reported first.
  const std::optional<doc::HandleMirror> mode = name ? doc::parse_handle_mirror(*name) : std::nullopt;
  if (!mode) return std::unexpected(CommandError::invalid_params(kMirroring, "mode: none, angle or angleAndLength"));
  auto targets = point_targets(engine, args, true);
  if (!targets) return std::unexpected(targets.error());
  doc::Document& d = document_for_edit(engine);
  auto r = edit_targets(d, *targets, [&](doc::VectorNetwork& n, const auto& vertices, NodeId) {
    set_vertex_mirroring(n, vertices, *mode);
  });
  if (!r) return std::unexpected(r.error());
  return ok_result();
}

CommandResult smooth_command(Engine& engine, const Value& args) {
  const bool smooth = bool_or(args, "smooth", true);
  auto targets = point_targets(engine, args, false);
  if (!targets) return std::unexpected(targets.error());
  doc::Document& d = document_for_edit(engine);
  auto r = edit_targets(d, *targets, [&](doc::VectorNetwork& n, const auto& vertices, NodeId) {
    // The indices go to the helpers unfiltered; unlike the radius, cap and join handlers, this
    // loop makes no range check of its own.
    for (std::uint64_t v : vertices) {
      if (smooth) {
        smooth_vertex(n, v);
        continue;
      }
      sharpen_vertex(n, v);
    }
  });
  if (!r) return std::unexpected(r.error());
  return ok_result();
}

CommandResult bend_command(Engine& engine, const Value& args) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  auto segment = arg_index_required(kBend, args, "segment");
  if (!segment) return std::unexpected(segment.error());
  // `t` says where along the segment the curve should pass through the point, 0.5 when not given.
  // It is passed on without clamping here.
  const double t = number_or(args, "t", 0.5);
  auto through = required_point(kBend, args);
  if (!through) return std::unexpected(through.error());
  doc::Document& d = document_for_edit(engine);
  auto r = edit_targets(d, Targets{{session->id, {}}}, [&](doc::VectorNetwork& n, const auto&, NodeId id) -> EditResult {
    // The point arrives in page coordinates, while the network is stored in the layer's own, so it
    // has to be converted before the curve is bent through it.
    const std::optional<Point> local = local_point(doc::world_transform(d, id), *through);
    if (local && !bend_segment(n, *segment, t, *local))
      return std::unexpected(CommandError::failed(std::string(kPointsOutOfRange)));
    return {};
  });
  if (!r) return std::unexpected(r.error());
  return ok_result();
}

CommandResult add_vertex_command(Engine& engine, const Value& args) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  auto segment = arg_index_required(kAddVertex, args, "segment");
  if (!segment) return std::unexpected(segment.error());
  const double t = number_or(args, "t", 0.5);
  doc::Document& d = document_for_edit(engine);
  // The callback returns nothing, so the new index leaves through this captured variable. An empty
  // value after the run means that no vertex was added, which is tested only after the layer's own
  // errors.
  std::optional<std::uint64_t> added;
  auto r = edit_targets(d, Targets{{session->id, {}}}, [&](doc::VectorNetwork& n, const auto&, NodeId) {
    added = split_segment(n, *segment, t);
  });
  if (!r) return std::unexpected(r.error());
  if (!added) return std::unexpected(CommandError::invalid_params(kAddVertex, "no such segment"));
  // Selection has to wait until the split is done, since the index doesn't exist before. If
  // selecting fails, the command fails too, although the network in the document already has the
  // new vertex.
  if (auto selected = select_added_vertex(engine, *added); !selected) return std::unexpected(selected.error());
  return Value(Object{{"vertex", Value(*added)}});
}

// ---- deleting points

namespace {

// Both lists hold indices into the layer's network as it is before the deletion starts; they go
// stale as soon as the first segments are removed.
struct DeleteTarget {
  NodeId id = 0;
  std::vector<std::uint64_t> vertices;
  std::vector<std::uint64_t> segments;
};

// For each layer, first removes the listed segments that touch no listed point, then the points
// themselves. In a chain 0-1-2-3 with point 1 and the segments 1-2 and 2-3 listed, only 2-3 goes
// in the first step; 1-2 is left for delete_vertices, which gets `heal`.
CommandResult delete_vector_points(Engine& engine, const std::vector<DeleteTarget>& targets, bool heal) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  doc::Document& d = tab->document.make_mut();
  for (const DeleteTarget& target : targets) {
    auto network = vector_network_mut(d, target.id);
    if (!network) return std::unexpected(network.error());
    doc::VectorNetwork& n = **network;
    // A segment that touches a listed point goes with the point, so that
    // healing can bridge it.
    const std::vector<std::uint64_t> segments = segments_clear_of(target.segments, n.segments, target.vertices);
    // The coordinates are copied out before delete_segments runs, because afterwards the old
    // indices may name other points. Indices past the end are dropped here.
    std::vector<Point> positions;
    for (std::uint64_t v : target.vertices)
      if (v < n.vertices.size()) positions.push_back({n.vertices[v].x, n.vertices[v].y});
    delete_segments(n, segments);
    // Deleting segments renumbers points: find each listed point again by
    // its exact position.
    std::vector<std::uint64_t> vertices;
    // Exact comparison works only as long as delete_segments leaves the coordinates of the
    // remaining points untouched. A listed point that went away with its segments finds no match
    // and simply drops out.
    for (Point p : positions) {
      for (std::uint64_t v = 0; v < n.vertices.size(); ++v) {
        if (n.vertices[v].x == p.x && n.vertices[v].y == p.y) {
          vertices.push_back(v);
          break;
        }
      }
    }
    delete_vertices(n, vertices, heal);
    if (auto r = refit_vector_layer(d, target.id); !r) return std::unexpected(r.error());
  }
  // The stored selection refers to indices from before the deletion, so it can't be kept. This
  // runs once all layers have succeeded; an error above returns with the selection as it was.
  if (tab->edit.vector_edit) clear_vector_selection(*tab->edit.vector_edit, true);
  ++tab->change_counter;
  return ok_result();
}

}  // namespace

CommandResult delete_heal_command(Engine& engine, const Value& args) {
  auto targets = point_targets(engine, args, false);
  if (!targets) return std::unexpected(targets.error());
  std::vector<DeleteTarget> list;
  // No segments are listed, so the first deletion step has nothing to remove and the work falls to
  // delete_vertices with healing on. The vertex lists are moved out, so `targets` must not be read
  // after this.
  for (auto& [id, vertices] : *targets) list.push_back({id, std::move(vertices), {}});
  return delete_vector_points(engine, list, true);
}

CommandResult delete_command(Engine& engine, const Value& args) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  const Value* vertices = arg_value(args, "vertices");
  const Value* segments = arg_value(args, "segments");
  const bool given_vertices = vertices && vertices->is_array();
  const bool given_segments = segments && segments->is_array();
  std::vector<DeleteTarget> list;
  // One array is enough to override the selection, and the kind that is not given then counts as
  // empty. An empty array also counts as given: `vertices` set to [] deletes nothing instead of
  // falling back to the selected points.
  if (given_vertices || given_segments) {
    list.push_back({session->id, given_vertices ? index_list(vertices) : std::vector<std::uint64_t>{},
                    given_segments ? index_list(segments) : std::vector<std::uint64_t>{}});
  } else {
    // Without explicit lists the deletion covers every layer that edited_layers returns, each with
    // its own points and segments, whereas explicit indices always refer to the session's own
    // layer.
    for (EditedLayer& layer : edited_layers(*session))
      list.push_back({layer.id, std::move(layer.vertices), std::move(layer.segments)});
  }
  return delete_vector_points(engine, list, false);
}

// ---- corner radius, caps and joins of points

CommandResult corner_radius_command(Engine& engine, const Value& args) {
  auto radius = arg_number_required(kCornerRadius, args, "radius");
  if (!radius) return std::unexpected(radius.error());
  // An infinite radius is brought to one of the limits, but NaN compares false against both and
  // passes through clamp unchanged, which is why the callback tests for it again.
  const double stored = std::clamp(*radius, 0.0, kMaxRadius);
  auto targets = point_targets(engine, args, true);
  if (!targets) return std::unexpected(targets.error());
  doc::Document& d = document_for_edit(engine);
  auto r = edit_targets(d, *targets, [&](doc::VectorNetwork& n, const auto& vertices, NodeId) {
    // Leaves the radii as they are when the value is NaN; the layer is still refitted and the
    // command succeeds.
    if (!std::isfinite(stored)) return;
    for (std::uint64_t v : vertices)
      if (v < n.vertices.size()) n.vertices[v].radius = stored;
  });
  if (!r) return std::unexpected(r.error());
  return ok_result();
}

// Shared body of the cap and join commands. The member pointer picks at compile time which field
// of the vertex is written, and E must match that field's enumeration.
template <class E, std::optional<E> doc::Vertex::*field>
CommandResult point_setting_command(Engine& engine, const Value& args, std::string_view command,
                                    std::string_view name) {
  auto setting = required_setting<E>(command, args, name);
  if (!setting) return std::unexpected(setting.error());
  auto targets = point_targets(engine, args, true);
  if (!targets) return std::unexpected(targets.error());
  doc::Document& d = document_for_edit(engine);
  auto r = edit_targets(d, *targets, [&](doc::VectorNetwork& n, const auto& vertices, NodeId) {
    // The whole optional is stored, so null from the caller empties the field and removes the
    // point's own setting, while a named value replaces it. Indices past the end are skipped.
    for (std::uint64_t v : vertices)
      if (v < n.vertices.size()) n.vertices[v].*field = *setting;
  });
  if (!r) return std::unexpected(r.error());
  return ok_result();
}

CommandResult stroke_cap_command(Engine& engine, const Value& args) {
  return point_setting_command<doc::StrokeCap, &doc::Vertex::cap>(engine, args, kStrokeCap, "cap");
}

CommandResult stroke_join_command(Engine& engine, const Value& args) {
  return point_setting_command<doc::StrokeJoin, &doc::Vertex::join>(engine, args, kStrokeJoin, "join");
}

// ---- connecting points

CommandResult connect_command(Engine& engine, const Value& args) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  auto a = arg_index_required(kConnect, args, "a");
  if (!a) return std::unexpected(a.error());
  auto b = arg_index_required(kConnect, args, "b");
  if (!b) return std::unexpected(b.error());
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  doc::Document& d = document_for_edit(engine);
  std::optional<std::uint64_t> added;
  auto r = edit_targets(d, Targets{{session->id, {}}}, [&](doc::VectorNetwork& n, const auto&, NodeId) {
    // The result is empty when the two points can't be connected. That becomes an error only after
    // edit_targets has returned, so the refit has run by then in either case.
    added = connect_vertices(n, *a, *b, Point{}, Point{});
  });
  if (!r) return std::unexpected(r.error());
  if (!added) return std::unexpected(CommandError::invalid_params(kConnect, "can't connect those points"));
  // The index of the new segment goes back to the caller. Unlike add_vertex_command, this handler
  // doesn't change the selection.
  return Value(Object{{"segment", Value(*added)}});
}

}  // namespace sketvane::engine::vectoredit
