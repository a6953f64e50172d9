// The paint bucket, cutting and erasing in vector edit mode. Each command
// runs on the dispatcher's copy of the document as one undo step; points
// come in page coordinates and go into the active layer's own through the
// inverse of its page transform.

#include "engine/vectoredit/network_commands.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "doc/vector/vector_faces.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/vector_refit.hpp"
#include "engine/vectoredit/network_ops_p.hpp"
#include "engine/vectoredit/session.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine::vectoredit {

namespace json = base::json;
using geom::Point;
using json::Array;
using json::Object;
using json::Value;

namespace {

// These names go into the error messages, so they must match the ids under which the commands are
// called.
constexpr std::string_view kPaint = "vector.edit.paint";
constexpr std::string_view kCut = "vector.edit.cut";
constexpr doc::Color kDefaultFill{217.0f / 255.0f, 217.0f / 255.0f, 217.0f / 255.0f, 1.0f};
// A radius in page units, used when the erase command gets none.
constexpr double kDefaultBrush = 8;
constexpr std::size_t kErasePointCap = 10'000;

// A JSON [x, y] (further items ignored); none for anything else.
std::optional<Point> point_value(const Value* v) {
  // [3, 4, 9] gives (3, 4), while [3] or a list whose first two items are not both numbers gives
  // none.
  if (!v || !v->is_array() || v->as_array().size() < 2) return std::nullopt;
  const std::optional<double> x = value_as_number(v->as_array()[0]);
  const std::optional<double> y = value_as_number(v->as_array()[1]);
  if (!x || !y) return std::nullopt;
  return Point{*x, *y};
}

// The page points in the layer's own coordinates; a layer transform that
// cannot be inverted gives points that are not finite, which touch nothing.
std::vector<Point> to_local(const geom::Transform& page, std::span<const Point> points) {
  const geom::Transform inverse = geom::affine_inverse(page);
  std::vector<Point> out;
  out.reserve(points.size());
  for (Point p : points) out.push_back(inverse.apply(p));
  return out;
}

// Keeps the given order, and serves both vertex indexes and layer ids.
Value ids_value(std::span<const std::uint64_t> ids) {
  Array out;
  out.reserve(ids.size());
  for (std::uint64_t id : ids) out.emplace_back(id);
  return Value(std::move(out));
}

// The point cuts select what they made, and no segment.
void select_points(OpenDoc& tab, std::vector<std::uint64_t> vertices) {
  // The counter goes up even without a session, as the document has changed in either case.
  if (tab.edit.vector_edit) {
    tab.edit.vector_edit->vertices = std::move(vertices);
    tab.edit.vector_edit->segments.clear();
  }
  ++tab.change_counter;
}

// The point and segment forms of the cut: `cut` edits the network and gives
// the points it made (empty when there was nothing to cut).
template <class Cut>
CommandResult cut_points(Engine& engine, const VectorEditSession& session, Cut&& cut) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  doc::Document& d = tab->document.make_mut();
  auto network = vector_network_mut(d, session.id);
  if (!network) return std::unexpected(network.error());
  std::vector<std::uint64_t> made = cut(**network);
  if (auto r = refit_vector_layer(d, session.id); !r) return std::unexpected(r.error());
  if (made.empty()) return std::unexpected(CommandError::invalid_params(kCut, "nothing to cut there"));
  // Built before the next line moves the indexes into the session.
  Value answer = Value(Object{{"vertices", ids_value(made)}});
  select_points(*tab, std::move(made));
  return answer;
}

}  // namespace

// A missing node and a node of another kind give the same error. The pointer belongs to the
// document, so fetch it again after nodes are added, as vector_cut does after each copy.
std::expected<doc::VectorNetwork*, CommandError> vector_network_mut(doc::Document& document, NodeId id) {
  doc::Node* n = document.get_node_mut(id);
  auto* vector = n ? n->as<doc::NodeKind::Vector>() : nullptr;
  if (!vector) return std::unexpected(CommandError::failed("not a vector"));
  return &vector->network;
}

// Takes points in the layer's own coordinates. The first face hit is toggled and decides the
// direction for the rest of the stroke, so one drag either fills or clears and does not flip faces
// back and forth.
std::expected<bool, CommandError> paint_faces(doc::Document& document, NodeId id, std::span<const Point> points) {
  auto network = vector_network_mut(document, id);
  if (!network) return std::unexpected(network.error());
  std::optional<bool> filled;
  for (Point p : points) {
    // If the first face hit was filled, the toggle clears it and later faces are cleared too. A
    // point outside all faces leaves the direction as it was, so a stroke may start in empty space
    // or cross gaps.
    const doc::FaceFillMode mode = !filled ? doc::FaceFillMode::Toggle
                                   : *filled ? doc::FaceFillMode::Fill
                                             : doc::FaceFillMode::Clear;
    const doc::FaceFill now = doc::toggle_face_fill(**network, p.x, p.y, mode);
    if (now != doc::FaceFill::NoFace) filled = now == doc::FaceFill::Filled;
  }
  if (auto r = refit_vector_layer(document, id); !r) return std::unexpected(r.error());
  // Still unset only if no point fell inside a face. An empty point list ends here too.
  if (!filled) return std::unexpected(CommandError::invalid_params(kPaint, "click inside a closed area"));
  if (*filled) {
    doc::Node* n = document.get_node_mut(id);
    // False for an empty list as well, which covers a layer without fills. The whole list is then
    // replaced, hidden paints included.
    const bool shown = std::any_of(n->fills.begin(), n->fills.end(), [](const doc::Paint& p) { return p.visible; });
    // A new area shows even on a layer whose fills are hidden or missing.
    if (!shown) n->fills = {doc::solid_paint(kDefaultFill)};
  }
  return *filled;
}

// Cuts the active layer along a page line and returns the layers that hold the pieces, the
// original first. If the network stays in one piece it is edited in place; otherwise each further
// piece goes into a copy of the layer placed right after it.
std::expected<std::vector<NodeId>, CommandError> vector_cut(Engine& engine, Point from, Point to) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  doc::Document& d = tab->document.make_mut();
  const NodeId id = session->id;
  // Read before the cut, because the refit may change the layer's transform while the line has to
  // match the uncut coordinates.
  const geom::Transform page = doc::world_transform(d, id);
  auto network = vector_network_mut(d, id);
  if (!network) return std::unexpected(network.error());
  const std::vector<Point> line = to_local(page, std::vector<Point>{from, to});
  const auto cuts = cut_along_line(**network, line[0].x, line[0].y, line[1].x, line[1].y);
  if (auto r = refit_vector_layer(d, id); !r) return std::unexpected(r.error());
  if (cuts.empty()) return std::unexpected(CommandError::invalid_params(kCut, "drag across a path to cut it"));

  // A copy by value, since the layer's own network is overwritten below while the pieces are still
  // taken from this one. It is read after the refit, so its coordinates fit the transform that the
  // duplicates take over.
  const doc::VectorNetwork cut = *vector_network_of(d, id);
  const std::vector<std::vector<std::uint64_t>> parts = vertex_components(cut);
  std::vector<NodeId> layers{id};
  if (parts.size() >= 2) {
    const doc::Node* layer = d.node(id);
    if (!layer) return std::unexpected(CommandError::no_such_node(id));
    if (!layer->parent) return std::unexpected(CommandError::invalid_params(kCut, "no parent"));
    const NodeId parent = *layer->parent;
    const std::optional<std::size_t> at = doc::child_index(d, id);
    if (!at) return std::unexpected(CommandError::no_such_node(id));
    // From the last part down, each copy right after the cut layer: they
    // end up in part order.
    for (std::size_t i = parts.size() - 1; i >= 1; --i) {
      auto copy = doc::duplicate_subtree(d, id, parent, *at + 1);
      if (!copy) return std::unexpected(doc::command_error_from(copy.error()));
      auto own = vector_network_mut(d, *copy);
      if (!own) return std::unexpected(own.error());
      **own = sub_network(cut, parts[i]);
      // Each copy still has the size and origin of the whole network, so it is fitted to its own
      // piece.
      if (auto r = refit_vector_layer(d, *copy); !r) return std::unexpected(r.error());
      layers.insert(layers.begin() + 1, *copy);
    }
    // Fetched again because the duplicates were added to the document since the first pointer was
    // taken.
    auto first = vector_network_mut(d, id);
    if (!first) return std::unexpected(first.error());
    **first = sub_network(cut, parts[0]);
    if (auto r = refit_vector_layer(d, id); !r) return std::unexpected(r.error());
  }
  // The selection held indexes into the network before the cut, which may now name other points or
  // none.
  if (tab->edit.vector_edit) {
    tab->edit.vector_edit->vertices.clear();
    tab->edit.vector_edit->segments.clear();
  }
  ++tab->change_counter;
  return layers;
}

CommandResult paint_command(Engine& engine, const Value& args) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  std::vector<Point> points;
  // A list of points wins over x and y. If "points" is present but not an array, both coordinates
  // are required as if it were absent.
  if (const Value* listed = args.find("points"); listed && listed->is_array()) {
    points = point_list(listed, kPaintPointCap);
  } else {
    auto x = arg_number_required(kPaint, args, "x");
    if (!x) return std::unexpected(x.error());
    auto y = arg_number_required(kPaint, args, "y");
    if (!y) return std::unexpected(y.error());
    points.push_back({*x, *y});
  }
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const std::vector<Point> local = to_local(doc::world_transform(*tab->document, session->id), points);
  auto filled = paint_faces(tab->document.make_mut(), session->id, local);
  if (!filled) return std::unexpected(filled.error());
  return Value(Object{{"filled", Value(*filled)}});
}

// Tries three forms in order: a line when both ends are valid points, then a vertex, then a
// segment with a position along it. A line with one bad end is not an error by itself but falls
// through to the other forms.
CommandResult cut_command(Engine& engine, const Value& args) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  const std::optional<Point> from = point_value(args.find("from"));
  const std::optional<Point> to = point_value(args.find("to"));
  if (from && to) {
    auto layers = vector_cut(engine, *from, *to);
    if (!layers) return std::unexpected(layers.error());
    return Value(Object{{"layers", ids_value(*layers)}});
  }
  if (const Value* vertex = arg_value(args, "vertex")) {
    if (const std::optional<double> n = value_as_number(*vertex)) {
      // A negative index names no point.
      const double whole = std::trunc(*n);
      // 2.7 gives index 2, and -1 or NaN gives UINT64_MAX. The upper bound lies just under 2^64,
      // about 1.845e19, because converting a larger double to uint64_t is undefined.
      const std::uint64_t index = whole >= 0 && whole < 1.8e19 ? static_cast<std::uint64_t>(whole) : UINT64_MAX;
      return cut_points(engine, *session, [&](doc::VectorNetwork& n) { return detach_vertex(n, index); });
    }
  }
  auto segment = arg_index_required(kCut, args, "segment");
  if (!segment) return std::unexpected(segment.error());
  // Without a position the segment is cut at 0.5, its middle.
  const double t = arg_number_or(args, "t", 0.5);
  return cut_points(engine, *session, [&](doc::VectorNetwork& n) {
    const auto pair = cut_segment_at(n, *segment, t);
    // An empty list makes cut_points answer that there was nothing to cut.
    return pair ? std::vector<std::uint64_t>{pair->first, pair->second} : std::vector<std::uint64_t>{};
  });
}

// Unlike the cut, a stroke that touches nothing is no error: the answer then says that nothing
// changed, though the selection is cleared all the same.
CommandResult erase_vector_command(Engine& engine, const Value& args) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const double radius = arg_number_or(args, "radius", kDefaultBrush);
  const std::vector<Point> points = point_list(args.find("points"), kErasePointCap);
  doc::Document& d = tab->document.make_mut();
  const geom::Transform page = doc::world_transform(d, session->id);
  auto network = vector_network_mut(d, session->id);
  if (!network) return std::unexpected(network.error());
  // The brush in the layer's units: the page radius over the layer's scale.
  const double scale = std::max(std::sqrt(std::abs(page.a * page.d - page.b * page.c)), 1e-9);
  // The radius is limited in page units, before the division, so the limits do not depend on the
  // layer's scale.
  const double local_radius = std::clamp(radius, 0.01, 100'000.0) / scale;
  const bool changed = erase_segments(**network, to_local(page, points), local_radius);
  if (auto r = refit_vector_layer(d, session->id); !r) return std::unexpected(r.error());
  if (tab->edit.vector_edit) {
    tab->edit.vector_edit->vertices.clear();
    tab->edit.vector_edit->segments.clear();
  }
  ++tab->change_counter;
  return Value(Object{{"changed", Value(changed)}});
}

}  // namespace sketvane::engine::vectoredit
