// The box of selected points and the commands that scale, turn and map the
// selected points of the active edited layer as one group. Matrices act in
// page space; each layer's points go through W⁻¹·M·W, W its page transform.

#include "engine/vectoredit/transform.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/transform_handle.hpp"
#include "engine/core/vector_session.hpp"
#include "engine/json/point_json.hpp"
#include "engine/vectoredit/session.hpp"
#include "engine/vectoredit/vector_hits.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine::vectoredit {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;

namespace {

// Used in the error messages. The ids are written out again where the commands are registered, so
// renaming one means changing both places.
constexpr std::string_view kBounds = "vector.edit.bounds";
constexpr std::string_view kResize = "vector.edit.resize";
constexpr std::string_view kRotate = "vector.edit.rotate";
constexpr std::string_view kTransform = "vector.edit.transform";

// A side of this length or less counts as flat. It is never used as a divisor, which keeps the
// scales in `resize_command` finite.
constexpr double kFlat = 1e-9;
// The largest width or height a resize accepts; larger requests are cut down to it, not refused.
constexpr double kMaxSize = 10'000'000;
// π / 180.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// A box side the edge `index` moves: edges 1 and 3 move the width, 0 and 2
// the height.
bool edge_has_extent(const TouchedVertices& box, std::uint8_t index) {
  // Points on one horizontal line of the box give height 0: edges 0 and 2 then have nothing to
  // scale, while 1 and 3 still work.
  return (index % 2 == 1 ? box.width : box.height) > kFlat;
}

// Kinds without a counterpart become `Nothing` with index 0, the same pair that the hit test
// returns for a miss.
std::pair<BoxHit, std::uint8_t> reported(TransformHandle handle) {
  switch (handle.kind) {
    case TransformHandle::kCorner: return {BoxHit::Corner, handle.index};
    case TransformHandle::kEdge: return {BoxHit::Edge, handle.index};
    case TransformHandle::kRotation: return {BoxHit::Rotation, handle.index};
    default: return {BoxHit::Nothing, 0};
  }
}

// The shared last step of the three editing commands. `page_matrix` is in page space and
// `vertices` index the network of layer `id`; a failure from the transform is passed on unchanged
// as the command's error.
CommandResult run_transform(Engine& engine, NodeId id, std::span<const std::uint64_t> vertices,
                            const geom::Transform& page_matrix) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  doc::Document& d = tab->document.make_mut();
  if (auto r = transform_touched_vertices(d, id, vertices, page_matrix); !r) return std::unexpected(r.error());
  return Value(Object{{"ok", Value(true)}});
}

// The optional number `name`, ignored when it cannot be read.
std::optional<double> optional_number(const Value& args, std::string_view name) {
  return arg_number_opt(args, name);
}

// The answer mixes three coordinate systems: `corners` are on the page, `x` and `y` are in the
// parent's coordinates, and `width` and `height` run along the vector's own axes. In a turned
// layer they therefore do not add up to one another.
CommandResult bounds_command(Engine& engine, const Value&) {
  auto group = require_vertex_selection(engine, kBounds);
  if (!group) return std::unexpected(group.error());
  const auto& [session, box] = *group;
  // The tab can be dereferenced here because `require_vertex_selection` has already refused an
  // engine without one.
  const std::optional<geom::Point> top_left = points_top_left(*engine.active_tab()->document, session);
  Array points;
  points.reserve(box.vertices.size());
  for (std::uint64_t v : box.vertices) points.emplace_back(v);
  Object out;
  out.insert("corners", four_points_to_value(box_corners(box)));
  out.insert("height", Value::f64_or_null(box.height));
  out.insert("points", Value(std::move(points)));
  out.insert("width", Value::f64_or_null(box.width));
  // Null when there is no top-left point, so the key is present either way.
  out.insert("x", top_left ? Value::f64_or_null(top_left->x) : Value());
  out.insert("y", top_left ? Value::f64_or_null(top_left->y) : Value());
  return Value(std::move(out));
}

CommandResult resize_command(Engine& engine, const Value& args) {
  auto group = require_vertex_selection(engine, kResize);
  if (!group) return std::unexpected(group.error());
  const auto& [session, box] = *group;
  const double w0 = box.width;
  const double h0 = box.height;
  // Only a size that was given is clamped: the other axis keeps its extent
  // whatever it is, and so its scale of 1.
  auto new_size = [&](std::string_view key, double old) {
    const std::optional<double> given = optional_number(args, key);
    // A request of -5 becomes 0 and folds the points onto a line. That axis is flat from then on,
    // so a later resize leaves it alone.
    return given ? std::clamp(*given, 0.0, kMaxSize) : old;
  };
  const double w = new_size("width", w0);
  const double h = new_size("height", h0);
  const Value* centre_value = arg_value(args, "center");
  // A missing or unreadable `center` counts as false, which keeps the top-left corner in place.
  const bool centre = centre_value && value_as_bool(*centre_value).value_or(false);
  // A flat axis is never stretched: its scale stays 1 and it does not move.
  geom::Transform s;
  // From width 40 to 80 about the centre, the scale is 2 and the shift (40 - 80) / 2 = -20: the
  // sides go from 0 and 40 to -20 and 60, and the middle stays at 20.
  if (w0 > kFlat) {
    s.a = w / w0;
    s.e = centre ? (w0 - w) / 2 : 0;
  }
  if (h0 > kFlat) {
    s.d = h / h0;
    s.f = centre ? (h0 - h) / 2 : 0;
  }
  // Read from right to left: from the page into the box's own axes, where its top-left corner is
  // the origin, then the scaling, then back to the page. This makes a turned box grow along its
  // own sides and not along those of the page.
  const geom::Transform m = geom::affine_mul(box.frame, geom::affine_mul(s, geom::affine_inverse(box.frame)));
  return run_transform(engine, session.id, box.vertices, m);
}

CommandResult rotate_command(Engine& engine, const Value& args) {
  auto group = require_vertex_selection(engine, kRotate);
  if (!group) return std::unexpected(group.error());
  const auto& [session, box] = *group;
  // Read after the selection check, so with nothing selected that error is the one reported, even
  // if the angle is missing too.
  auto angle = arg_number_required(kRotate, args, "angle");
  if (!angle) return std::unexpected(angle.error());
  // The middle is taken in the box's axes and then carried to the page, because the pivot has to
  // be a page point.
  const geom::Point centre = box.frame.apply({box.width / 2, box.height / 2});
  // Each coordinate falls back on its own: with only `cx` given, the pivot keeps the centre's y.
  const double cx = optional_number(args, "cx").value_or(centre.x);
  const double cy = optional_number(args, "cy").value_or(centre.y);
  // Page y grows downwards: a positive angle turns counter-clockwise on
  // screen.
  const double theta = -*angle * kRadiansPerDegree;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  // The last two terms make the pivot map onto itself. With an angle of 90 and the pivot at (0,
  // 0), c is 0 and s is -1, so (10, 0) goes to (0, -10), which is straight up on screen.
  const geom::Transform m{c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy};
  return run_transform(engine, session.id, box.vertices, m);
}

// Needs only an open session, not a selection, since the points may be listed in the arguments.
CommandResult transform_command(Engine& engine, const Value& args) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  const Value* matrix = args.find("matrix");
  std::vector<double> numbers;
  if (matrix && matrix->is_array()) {
    for (const Value& entry : matrix->as_array()) {
      const std::optional<double> n = value_as_number(entry);
      // Entries that are not finite numbers are skipped, so it is the count of usable ones that
      // decides below.
      if (n && std::isfinite(*n)) numbers.push_back(*n);
      // A seventh number already settles the refusal, so a long array is not read to its end.
      if (numbers.size() > 6) break;
    }
  }
  if (numbers.size() != 6)
    return std::unexpected(CommandError::invalid_params(kTransform, "`matrix` must be [a, b, c, d, e, f]"));
  const geom::Transform m{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
  const Value* listed = args.find("vertices");
  std::vector<std::uint64_t> vertices;
  if (listed && listed->is_array()) {
    // A list that is present wins over the selection, even when it is empty.
    vertices = index_list(listed);
  } else if (const OpenDoc* tab = engine.active_tab()) {
    // By default the ends of selected segments move along with the selected points, as they do for
    // the other commands' box.
    if (const doc::VectorNetwork* network = vector_network_of(*tab->document, session->id))
      vertices = collect_touched_vertices(*network, session->vertices, session->segments);
  }
  return run_transform(engine, session->id, vertices, m);
}

}  // namespace

// Checks in a fixed order: the mode, the open document, then the points. On success the box has at
// least one vertex, and the caller owns both parts of the pair, so they stay valid while the
// document is being changed.
std::expected<std::pair<VectorEditSession, TouchedVertices>, CommandError> require_vertex_selection(
    const Engine& engine, std::string_view command) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  std::optional<TouchedVertices> box = touched_vertices(*tab->document, *session);
  if (!box || box->vertices.empty()) return std::unexpected(CommandError::invalid_params(command, "select points"));
  return std::pair{std::move(*session), std::move(*box)};
}

// Decides whether the pointer takes hold of the selection box or of the network under it. `hit` is
// what the network itself reports at that place, and `x` and `y` are page coordinates.
std::pair<BoxHit, std::uint8_t> vertex_selection_box_hit(const doc::Document& document,
                                                         const VectorEditSession& session,
                                                         const std::optional<VectorHover>& hit, double x, double y,
                                                         double zoom) {
  constexpr std::pair<BoxHit, std::uint8_t> kNothing{BoxHit::Nothing, 0};
  const std::optional<TouchedVertices> box = vertex_selection_box(document, session);
  if (!box) return kNothing;

  const TransformHandle handle = transform_handle_hit(box_corners(*box), x, y, zoom, false);
  if (handle.kind == TransformHandle::kNone) {
    // Inside the box but off its handles, anything of the network under the pointer comes first.
    // Otherwise points within the box could not be picked.
    if (hit) return kNothing;
    // In the box's own axes a turned box is a plain rectangle from (0, 0) to its width and height,
    // with the border counted as inside.
    const geom::Point p = geom::affine_inverse(box->frame).apply({x, y});
    const bool inside = 0 <= p.x && p.x <= box->width && 0 <= p.y && p.y <= box->height;
    return inside ? std::pair{BoxHit::Inside, std::uint8_t{0}} : kNothing;
  }
  const bool edge = handle.kind == TransformHandle::kEdge;
  if (!hit) {
    // Dragging the edge of a flat side could not change anything, because a resize leaves flat
    // axes alone.
    if (edge && !edge_has_extent(*box, handle.index)) return kNothing;
    return reported(handle);
  }
  // The network's own handle wins over the box.
  if (std::holds_alternative<VectorHover::Handle>(hit->value)) return kNothing;
  // The box's corners often lie exactly on selected points, so a corner wins over a point or
  // segment there; otherwise it could hardly be grabbed.
  if (handle.kind == TransformHandle::kCorner) return reported(handle);
  // An edge wins over a segment, which often runs along it, but not over a point.
  if (edge && std::holds_alternative<VectorHover::Segment>(hit->value) && edge_has_extent(*box, handle.index))
    return reported(handle);
  // What is left goes to the network, including a rotation handle that has a point or segment
  // under it.
  return kNothing;
}

}  // namespace sketvane::engine::vectoredit

namespace sketvane::engine {

// Stands outside `vectoredit` and reaches the handlers in its unnamed namespace through the using
// directive, so it has to stay in this source file.
void register_point_transform_commands(CommandRegistry& r) {
  using namespace vectoredit;
  // The only one of the four without `edits_document`, as it just reads the session and the
  // document.
  r.add({.id = "vector.edit.bounds",
         .label = "Selected points' bounds",
         .params_help = "{} → {x, y (top-left in the parent's coordinates), width, height (in the vector's axes), "
                        "corners (page), points}",
         .handler = bounds_command});
  r.add({.id = "vector.edit.resize",
         .label = "Resize points",
         .params_help = "{width?, height?, center? (about the centre; default keeps the top-left)} — scales the "
                        "selected points' box in the vector's axes",
         .handler = resize_command,
         .edits_document = true});
  r.add({.id = "vector.edit.rotate",
         .label = "Rotate points",
         .params_help = "{angle (degrees, counter-clockwise), cx?, cy? (page pivot; default the box centre)}",
         .handler = rotate_command,
         .edits_document = true});
  r.add({.id = "vector.edit.transform",
         .label = "Transform points",
         .params_help = "{matrix: [a, b, c, d, e, f] (page space), vertices? (default the selected points)}",
         .handler = transform_command,
         .edits_document = true});
}

}  // namespace sketvane::engine
