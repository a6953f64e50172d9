/*
 * Converts shapes to vector layers and holds the state of vector editing, which lives in the
 * active tab's `edit.vector_edit`. Entering converts on a working copy of the document, then
 * installs that copy, a new session and the layer selection together. After that, readers get a
 * copy of the session from `vector_edit_session`, while functions that take the engine change the
 * tab's session in place and raise `change_counter`. One layer is active, its selection stored in
 * the session itself; the rest wait in `others` with only their points and segments. The pen path
 * is carried by `anchor`, the index of its open end in the active layer's network, and
 * `pen_handle`.
 */
#include "engine/vectoredit/session.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "doc/vector/vector_path.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/undo.hpp"
#include "engine/vectoredit/point_edits.hpp"
#include "engine/core/vector_refit.hpp"
#include "pathops/fill_path.hpp"

namespace sketvane::engine::vectoredit {

namespace {

namespace json = base::json;
using doc::NodeType;

constexpr std::string_view kBegin = "vector.edit.begin";
// Entering looks at no more entries of the id list than this.
constexpr std::size_t kMostIdsEntered = 500;
// Indices at or above this are not read.
constexpr double kIndexLimit = 1e9;

// The kinds that `convert_to_vector_layer` takes through an outline. Vector is not among them
// because it needs no conversion, so callers test for it separately.
bool convertible(NodeType type) {
  switch (type) {
    case NodeType::Rectangle:
    case NodeType::Ellipse:
    case NodeType::Polygon:
    case NodeType::Star:
    case NodeType::Line:
    case NodeType::BooleanOp: return true;
    default: return false;
  }
}

// The label of a kind that can't be edited as a vector.
std::string_view kind_label(NodeType type) {
  // Asked only after `convertible` has said no and Vector has been ruled out, so the convertible
  // kinds have no label here and would fall to the default.
  switch (type) {
    case NodeType::Page: return "Page";
    case NodeType::Frame: return "Frame";
    case NodeType::Group: return "Group";
    case NodeType::Section: return "Section";
    case NodeType::Text: return "Text";
    case NodeType::Component: return "Component";
    case NodeType::ComponentSet: return "Component set";
    case NodeType::Instance: return "Instance";
    case NodeType::Slice: return "Slice";
    default: return "Vector";
  }
}

// Both comparisons are negated so that NaN, for which each is false, is refused as well. The upper
// bound also keeps the cast to an integer defined. For example, 2.9 gives 2, while -0.5 and 1e9
// give nothing.
std::optional<std::uint64_t> index_value(const json::Value& v) {
  const std::optional<double> n = value_as_number(v);
  if (!n || !(*n >= 0) || !(*n < kIndexLimit)) return std::nullopt;
  return static_cast<std::uint64_t>(*n);
}

}  // namespace

CommandError not_in_vector_edit_mode() {
  return CommandError::not_available("vector", std::string(kNotInVectorEditMode));
}

// The result is a copy, so changing it does not reach the tab. Code that edits the session has to
// go through `tab->edit.vector_edit`, as `escape_vector_edit` does after using this only as a
// check.
std::expected<VectorEditSession, CommandError> vector_edit_session(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->edit.vector_edit) return std::unexpected(not_in_vector_edit_mode());
  return *tab->edit.vector_edit;
}

// Edits the document it is given and records no undo step; `enter_vector_edit` supplies the
// working copy and the step. The type is saved at the start because the node's kind is overwritten
// before the last checks for a line.
std::expected<void, CommandError> convert_to_vector_layer(doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  if (!n) return std::unexpected(CommandError::no_such_node(id));
  const NodeType type = n->type();
  if (type == NodeType::Vector) return {};
  if (!convertible(type))
    return std::unexpected(CommandError::failed(std::string(kind_label(type)) + " layers can't be edited as vectors"));
  // The outline has to be taken while the children are still in the tree, since a boolean group's
  // shape comes from its operands.
  std::optional<pathops::FillPath> outline = pathops::node_fill_path(document, *n);
  if (!outline) return std::unexpected(CommandError::failed("no outline"));
  doc::VectorNetwork network = doc::VectorNetwork::from_path(outline->path);
  if (type == NodeType::Line) network.regions.clear();
  // The fill rule has to move to the regions along with the path. A ring whose two loops run the
  // same way has a hole under even-odd but is solid under non-zero.
  if (outline->even_odd)
    for (doc::Region& r : network.regions) r.winding = doc::Winding::EvenOdd;
  // A boolean group's operands leave the tree with it, in the same edit, so
  // that no record is left unreachable; the undo step brings them back.
  const std::vector<NodeId> children = n->children;
  // Walks the copy made above, as removing a child changes the tree, and with it the parent's own
  // list may change during the loop.
  for (NodeId child : children) {
    if (auto removed = doc::remove_node(document, child); !removed)
      return std::unexpected(doc::command_error_from(removed.error()));
  }
  // The node is looked up again for writing, after the removals; the pointer `n` from before them
  // is not used past this point.
  doc::Node* m = document.get_node_mut(id);
  if (!m) return std::unexpected(CommandError::no_such_node(id));
  m->kind = doc::NodeKind{doc::NodeKind::Vector{std::move(network)}};
  m->children.clear();
  if (type == NodeType::Line) m->stroke.mut().align = doc::StrokeAlign::Center;
  m->cold_mut().corners = doc::Corners{};
  return refit_vector_layer(document, id);
}

// All or nothing, unlike `enter_vector_edit`, which drops the layers that fail. It looks at kinds
// only, so a listed shape can still fail to convert when it has no outline. Order and repeats are
// kept.
std::optional<std::vector<NodeId>> vector_editable_ids(const doc::Document& document, std::span<const NodeId> ids) {
  if (ids.empty()) return std::nullopt;
  for (NodeId id : ids) {
    const doc::Node* n = document.node(id);
    if (!n || !(n->is(NodeType::Vector) || convertible(n->type()))) return std::nullopt;
  }
  return std::vector<NodeId>(ids.begin(), ids.end());
}

std::expected<void, CommandError> enter_vector_edit(Engine& engine, std::span<const NodeId> ids) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The document and selection are kept from before any change because the undo step at the end
  // needs both as they were.
  const DocHandle before = tab->document;
  const std::vector<NodeId> before_selection = tab->selection;
  // Converting works on a copy, installed only when some layer was entered,
  // so a failed entry leaves the tab exactly as it was.
  DocHandle working = tab->document;
  doc::Document& d = working.make_mut();
  std::vector<NodeId> entered;
  std::optional<CommandError> first_failure;
  // The limit counts list entries, not layers entered: after 500 repeats of one id, a different id
  // in the next place is not reached.
  for (std::size_t i = 0; i < ids.size() && i < kMostIdsEntered; ++i) {
    const NodeId id = ids[i];
    if (std::find(entered.begin(), entered.end(), id) != entered.end()) continue;
    if (auto r = convert_to_vector_layer(d, id); !r) {
      if (!first_failure) first_failure = std::move(r.error());
      continue;
    }
    entered.push_back(id);
  }
  // Any id that is looked at is either entered or leaves a failure, so having neither means the
  // list was empty.
  if (entered.empty()) {
    if (first_failure) return std::unexpected(std::move(*first_failure));
    return std::unexpected(CommandError::invalid_params(kBegin, "select a shape"));
  }
  tab->document = std::move(working);
  // Built from scratch, so entering again while in the mode drops the earlier selection, tool and
  // pen path.
  VectorEditSession session;
  session.id = entered.front();
  for (std::size_t i = 1; i < entered.size(); ++i) session.others.push_back(EditedLayer{.id = entered[i]});
  tab->edit.vector_edit = std::move(session);
  tab->selection = entered;
  tab->edit.text_edit.reset();
  ++tab->change_counter;
  record_undo_step(engine, tab->id, "Edit vector", before, before_selection, tab->page);
  return {};
}

// Touches only the session and the overlay. The converted layers stay vector layers, and no undo
// step is recorded here.
std::expected<void, CommandError> exit_vector_edit(Engine& engine) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  tab->edit.vector_edit.reset();
  ++tab->change_counter;
  engine.overlay = ToolOverlay{};
  return {};
}

// The anchor decides between the two outcomes, so with a path open it takes two calls to leave:
// the first ends the path, the second finds no anchor and exits. The point selection survives the
// first.
std::expected<void, CommandError> escape_vector_edit(Engine& engine) {
  if (auto s = vector_edit_session(engine); !s) return std::unexpected(s.error());
  OpenDoc* tab = engine.active_tab();
  VectorEditSession& session = *tab->edit.vector_edit;
  if (!session.anchor) return exit_vector_edit(engine);
  engine.overlay.rubber.reset();
  session.anchor.reset();
  session.pen_handle.reset();
  ++tab->change_counter;
  return {};
}

std::expected<void, CommandError> set_vector_tool(Engine& engine, VectorTool tool) {
  // The overlay belongs to the engine rather than to a tab, so it is emptied even when no document
  // is open.
  engine.overlay = ToolOverlay{};
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (tab->edit.vector_edit) {
    VectorEditSession& session = *tab->edit.vector_edit;
    session.tool = tool;
    session.region_hover.reset();
    if (tool != VectorTool::Pen) {
      session.anchor.reset();
      session.pen_handle.reset();
    }
  }
  ++tab->change_counter;
  return {};
}

// Does nothing for the layer that is already active or one that is not being edited. The old
// active layer takes over the slot of the new one, so the list keeps its length: with 5 active and
// others 7 and 9, switching to 9 leaves 7 and 5.
void switch_active_layer(VectorEditSession& session, NodeId layer) {
  if (session.id == layer) return;
  auto entry = std::find_if(session.others.begin(), session.others.end(),
                            [&](const EditedLayer& other) { return other.id == layer; });
  if (entry == session.others.end()) return;
  std::swap(entry->vertices, session.vertices);
  std::swap(entry->segments, session.segments);
  entry->id = session.id;
  session.id = layer;
  // `EditedLayer` has no place for these in the swap, and their indices refer to the network of
  // the layer just left, so they would point at unrelated parts of the new one.
  session.handles.clear();
  session.anchor.reset();
  session.pen_handle.reset();
  session.width_point.reset();
  session.regions.clear();
  session.region_vertices.clear();
  session.region_hover.reset();
}

std::vector<EditedLayer> edited_layers(const VectorEditSession& session) {
  std::vector<EditedLayer> out;
  out.reserve(session.others.size() + 1);
  out.push_back(EditedLayer{.vertices = session.vertices, .segments = session.segments, .id = session.id});
  out.insert(out.end(), session.others.begin(), session.others.end());
  return out;
}

VectorEditSession layer_session(const VectorEditSession& session, const EditedLayer& layer) {
  VectorEditSession out;
  out.id = layer.id;
  out.vertices = layer.vertices;
  out.segments = layer.segments;
  out.tool = session.tool;
  return out;
}

// The smallest x and the smallest y are found separately, so the result may be no actual point:
// (10, 40) and (30, 20) give (10, 20).
std::optional<geom::Point> points_top_left(const doc::Document& document, const VectorEditSession& session) {
  const doc::Node* n = document.node(session.id);
  const doc::VectorNetwork* network = vector_network_of(document, session.id);
  if (!n || !network) return std::nullopt;
  double x = std::numeric_limits<double>::infinity();
  double y = x;
  bool any = false;
  for (std::uint64_t v : collect_touched_vertices(*network, session.vertices, session.segments)) {
    // A selected index can be past the end of the network; it is skipped rather than read.
    if (v >= network->vertices.size()) continue;
    any = true;
    const geom::Point p = n->transform.apply({network->vertices[v].x, network->vertices[v].y});
    if (!std::isnan(p.x)) x = std::min(x, p.x);
    if (!std::isnan(p.y)) y = std::min(y, p.y);
  }
  // A coordinate that was NaN at every point leaves its starting infinity in place, which this
  // turns into no result.
  if (!any || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  return geom::Point{x, y};
}

std::expected<std::vector<std::pair<NodeId, std::vector<std::uint64_t>>>, CommandError> point_targets(
    const Engine& engine, const json::Value& params, bool with_segment_ends) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  std::vector<std::pair<NodeId, std::vector<std::uint64_t>>> out;
  if (const json::Value* given = params.find("vertices"); given && given->is_array()) {
    out.emplace_back(session->id, index_list(given));
    return out;
  }
  const doc::Document& d = *engine.active_tab()->document;
  // `edited_layers` returns copies, so moving the points out of a layer leaves the session's
  // selection intact. A network is needed only to find segment ends; without them, a layer's
  // points pass through without a lookup.
  for (EditedLayer& layer : edited_layers(*session)) {
    std::vector<std::uint64_t> points = std::move(layer.vertices);
    if (with_segment_ends) {
      const doc::VectorNetwork* network = vector_network_of(d, layer.id);
      if (!network) continue;
      points = collect_touched_vertices(*network, points, layer.segments);
    }
    if (!points.empty()) out.emplace_back(layer.id, std::move(points));
  }
  return out;
}

// The other layers remain in the edited list with empty selections. The tool, the width point and
// the region hover are left as they are.
void clear_vector_selection(VectorEditSession& session, bool pen_path) {
  session.vertices.clear();
  session.segments.clear();
  session.handles.clear();
  session.regions.clear();
  session.region_vertices.clear();
  for (EditedLayer& other : session.others) {
    other.vertices.clear();
    other.segments.clear();
  }
  if (!pen_path) return;
  session.anchor.reset();
  session.pen_handle.reset();
}

// The strict counterpart of `index_value`: the same range and truncation, but a bad value is an
// error the caller can report instead of a skipped entry.
std::expected<std::uint64_t, CommandError> arg_index_required(std::string_view command, const json::Value& params,
                                                              std::string_view name) {
  auto v = arg_number_required(command, params, name);
  if (!v) return std::unexpected(v.error());
  if (!(*v >= 0) || !(*v < kIndexLimit))
    return std::unexpected(CommandError::invalid_params_with(command, "`" + std::string(name) + "` out of range"));
  return static_cast<std::uint64_t>(*v);
}

std::vector<std::uint64_t> lasso_hits(const doc::Document& document, NodeId id, std::span<const geom::Point> polygon) {
  const doc::VectorNetwork* network = vector_network_of(document, id);
  if (!network || polygon.size() < 3) return {};
  const geom::Transform w = doc::world_transform(document, id);
  std::vector<std::uint64_t> out;
  for (std::uint64_t v = 0; v < network->vertices.size(); ++v) {
    const geom::Point p = w.apply({network->vertices[v].x, network->vertices[v].y});
    bool inside = false;
    // Starting `j` at the last point includes the closing edge, and each edge to the right of the
    // point flips `inside`. In the square (0, 0) to (10, 10), the point (5, 5) meets only the edge
    // at x = 10, so one flip leaves it inside.
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
      const geom::Point a = polygon[j];
      const geom::Point b = polygon[i];
      // Comparing the two ends with the same strict test skips horizontal edges, so the division
      // never has a zero divisor, and a corner level with the point is not counted twice.
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    if (inside) out.push_back(v);
  }
  return out;
}

// Only the active layer's points and segments are replaced; handles, regions and the other layers'
// selections stay. Passing no vertex on an unfinished path clears the anchor, so the next point
// starts without one.
std::expected<void, CommandError> set_vector_selection(Engine& engine, std::optional<std::uint64_t> vertex,
                                                       bool finished,
                                                       std::optional<std::pair<double, double>> pen_handle) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (tab->edit.vector_edit) {
    VectorEditSession& session = *tab->edit.vector_edit;
    session.segments.clear();
    session.vertices.clear();
    if (vertex) session.vertices.push_back(*vertex);
    if (finished) {
      session.anchor.reset();
      session.pen_handle.reset();
    } else {
      session.anchor = vertex;
      session.pen_handle = pen_handle;
    }
  }
  ++tab->change_counter;
  return {};
}

std::vector<std::uint64_t> index_list(const json::Value* value) {
  std::vector<std::uint64_t> out;
  if (!value || !value->is_array()) return out;
  for (const json::Value& entry : value->as_array()) {
    if (auto i = index_value(entry)) out.push_back(*i);
  }
  return out;
}

std::vector<HandleRef> handle_list(const json::Value* value) {
  std::vector<HandleRef> out;
  if (!value || !value->is_array()) return out;
  for (const json::Value& entry : value->as_array()) {
    // The cap counts accepted pairs, so skipped entries do not use it up. Elements after the
    // second are ignored.
    if (out.size() >= kListCap) break;
    if (!entry.is_array() || entry.as_array().size() < 2) continue;
    const auto pair = entry.as_array();
    const std::optional<std::uint64_t> segment = index_value(pair[0]);
    if (!segment || !pair[1].is_bool()) continue;
    out.emplace_back(*segment, pair[1].as_bool());
  }
  return out;
}

std::vector<geom::Point> point_list(const json::Value* value, std::size_t cap) {
  std::vector<geom::Point> out;
  if (!value || !value->is_array()) return out;
  for (const json::Value& entry : value->as_array()) {
    if (out.size() >= cap) break;
    if (!entry.is_array() || entry.as_array().size() < 2) continue;
    const auto pair = entry.as_array();
    const std::optional<double> x = value_as_number(pair[0]);
    const std::optional<double> y = value_as_number(pair[1]);
    // A point is kept only whole: if either coordinate is not a number, the entry is dropped.
    if (x && y) out.push_back({*x, *y});
  }
  return out;
}

// Decides what a click means but leaves the network alone; the returned target describes the edit.
// A vertex hit is tested first, then a segment, and any other hover counts as empty canvas.
std::optional<PenTarget> pen_target_node(Engine& engine, const VectorEditSession& session,
                                         const std::optional<VectorHover>& hit, double x, double y, bool snap) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::nullopt;
  const doc::VectorNetwork* network = vector_network_of(*tab->document, session.id);
  if (!network) return std::nullopt;
  if (const auto* vertex = hit ? std::get_if<VectorHover::Vertex>(&hit->value) : nullptr) {
    if (session.anchor && *session.anchor != vertex->index)
      return PenExistingPoint{*session.anchor, vertex->index};
    // The click is on the open end itself. `escape_vector_edit` ends the path and stays in the
    // mode because the tab's session still has its anchor; without one it would leave the mode.
    if (session.anchor) {
      (void)escape_vector_edit(engine);
      return std::nullopt;
    }
    // The next click continues the path from the point.
    if (tab->edit.vector_edit) {
      VectorEditSession& open = *tab->edit.vector_edit;
      open.anchor = vertex->index;
      open.pen_handle.reset();
      open.vertices = {vertex->index};
      open.segments.clear();
    }
    ++tab->change_counter;
    return std::nullopt;
  }
  if (const auto* segment = hit ? std::get_if<VectorHover::Segment>(&hit->value) : nullptr)
    return PenOnSegment{segment->seg, segment->t, session.anchor};
  // An anchor past the end of the network turns snapping off, since there is no position to turn
  // about.
  if (snap && session.anchor && *session.anchor < network->vertices.size()) {
    const doc::Vertex& a = network->vertices[*session.anchor];
    const double quarter = std::numbers::pi / 4;
    // Rounds the direction to whole eighths of a turn. From an open end at (0, 0), a click at (10,
    // 3) lies at about 16.7°, which rounds to 0°, and the distance of about 10.44 is kept, giving
    // (10.44, 0).
    const double angle = std::round(std::atan2(y - a.y, x - a.x) / quarter) * quarter;
    const double r = std::hypot(x - a.x, y - a.y);
    x = a.x + r * std::cos(angle);
    y = a.y + r * std::sin(angle);
  }
  return PenNewPoint{x, y, session.anchor};
}

}  // namespace sketvane::engine::vectoredit
