// The press of the move tool in vector edit mode. In this order it weighs
// the box of the selected points (turn, scale, or move the boxed points),
// the filled region under the pointer, and the point, tangent handle or
// segment under it; on empty canvas near the edited layers it starts a
// marquee, farther away it leaves vector edit mode. It changes the
// selection as a click would and begins the gesture a drag from there
// makes; a release without movement is settled from the drag's flags.

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "doc/tree/geometry.hpp"
#include "doc/vector/vector_path.hpp"
#include "engine/canvas/snapping.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/transform_handle.hpp"
#include "engine/core/undo.hpp"
#include "engine/core/vector_session.hpp"
#include "engine/vectoredit/point_edits.hpp"
#include "engine/vectoredit/pointer/drag_edits.hpp"
#include "engine/vectoredit/pointer/pointer_p.hpp"
#include "engine/vectoredit/pointer/session_updates.hpp"
#include "engine/vectoredit/region_hatching.hpp"
#include "engine/vectoredit/session.hpp"
#include "engine/vectoredit/vector_hits.hpp"
#include "geom/segment.hpp"

namespace sketvane::engine::vectoredit {

namespace {

using geom::Point;

template <class T>
bool contains(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The square root is left out because callers only compare two distances: 3 and 4 apart on the
// axes gives 25, which still ranks above the 2 of a point 1 and 1 apart.
double distance_sq(Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Some edited layer's painted extent, grown by the margin, holds the
// pointer (min − margin ≤ p < max + margin on both axes).
bool near_edited_layers(const doc::Document& document, const VectorEditSession& session, double margin, Point at) {
  for (const EditedLayer& layer : edited_layers(session)) {
    const std::optional<geom::Bounds> b = doc::render_bounds(document, layer.id);
    // A layer with no render bounds can't make the pointer near. The range is half open: with x0 =
    // 10, x1 = 50 and a margin of 5, x = 5 is near and x = 55 is not.
    if (b && b->x0 - margin <= at.x && at.x < b->x1 + margin && b->y0 - margin <= at.y && at.y < b->y1 + margin)
      return true;
  }
  return false;
}

// The drag arrives already built, or as the error of building it, so a failed build returns before
// a gesture is opened. The drag is stored last, once the gesture it will edit under exists.
std::expected<bool, CommandError> begin_points_drag(Engine& engine, std::expected<MovePointsDrag, CommandError> drag,
                                                    std::string title) {
  if (!drag) return std::unexpected(drag.error());
  if (auto r = begin_gesture(engine, std::move(title)); !r) return std::unexpected(r.error());
  start_vector_drag(engine, std::move(*drag));
  return true;
}

// Moves what is selected now: the touched points of the active layer and,
// with `with_others`, those of the other edited layers.
std::expected<bool, CommandError> move_selection(Engine& engine, Point at, bool with_others) {
  // The session is read from the engine rather than from the press, because region_path has just
  // changed the live selection and the press still holds the old one.
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  const doc::Document& d = *engine.active_tab()->document;
  std::vector<std::uint64_t> touched;
  if (const doc::VectorNetwork* network = vector_network_of(d, session->id))
    touched = snapshot_touched_vertices(*network, *session);
  std::vector<LayerPoints> others = with_others ? other_layers_points(d, *session) : std::vector<LayerPoints>{};
  return begin_points_drag(
      engine, move_points_drag(engine, session->id, at, std::move(touched), std::move(others), std::nullopt, false),
      "Move points");
}

// Reached for a corner, an edge, the rotation zone or the inside of the box. With no box the press
// counts as handled and neither a gesture nor a drag begins.
std::expected<bool, CommandError> box_press(Engine& engine, const PressContext& press, BoxHit hit,
                                            std::uint8_t index, const PointerEvent& event) {
  const std::optional<TouchedVertices> box = vertex_selection_box(engine);
  if (!box) return true;
  const NodeId layer = press.session.id;
  const Point at{event.x, event.y};
  // Only the boxed points of the active layer go along; the list for the other layers is empty.
  // The last argument sets from_box, which makes a release without movement clear the point
  // selection.
  if (hit == BoxHit::Inside)
    return begin_points_drag(engine, move_points_drag(engine, layer, at, box->vertices, {}, std::nullopt, true),
                             "Move points");
  if (hit == BoxHit::Rotation) {
    // The drag step computes this same centre from the frame and size and turns by the difference
    // to start_angle. A press straight to the right of the centre stores 0; a pointer later at
    // equal x and larger y reads π/2, so the step gets 90 degrees.
    const Point centre = box->frame.apply({box->width / 2, box->height / 2});
    if (auto r = begin_gesture(engine, "Rotate points"); !r) return std::unexpected(r.error());
    start_vector_drag(engine, RotatePointsDrag{.vertices = box->vertices,
                                               .frame = box->frame,
                                               .width = box->width,
                                               .height = box->height,
                                               .start_angle = std::atan2(at.y - centre.y, at.x - centre.x),
                                               .angle = 0});
    return true;
  }
  // A box handle wins over a point lying under it, so a shift press meant for that point lands
  // here. The point is remembered, and the release toggles it if the document is still the one the
  // gesture started from. Index 0 is a filler that is read only when toggle_on_click is set.
  const auto* vertex = press.hit ? std::get_if<VectorHover::Vertex>(&press.hit->value) : nullptr;
  // The targets are gathered once at the press and held by shared pointer. Every move copies the
  // whole drag before working on it, and this keeps that copy from duplicating them.
  auto targets = std::make_shared<const SnapTargets>(
      snap_targets(*press.document, engine.active_tab()->page.value_or(0), true, layer, box->vertices, {}, {}));
  if (auto r = begin_gesture(engine, "Scale points"); !r) return std::unexpected(r.error());
  start_vector_drag(engine, ScalePointsDrag{.toggle_on_click = vertex && event.shift,
                                            .vertex = vertex ? vertex->index : 0,
                                            .vertices = box->vertices,
                                            .frame = box->frame,
                                            .width = box->width,
                                            .height = box->height,
                                            .snap = std::move(targets),
                                            .handle_kind = box_handle_kind(hit),
                                            .handle_index = index});
  return true;
}

// A plain press on a selected region drags the whole selection, a shift press on it deselects it,
// and a press on an unselected region selects it first and then starts the drag.
std::expected<bool, CommandError> region_path(Engine& engine, const PressContext& press, std::uint64_t region,
                                              const PointerEvent& event) {
  OpenDoc& tab = *engine.active_tab();
  const Point at{event.x, event.y};
  const doc::VectorNetwork* network = vector_network_of(*press.document, press.session.id);
  const std::vector<std::uint64_t> loops =
      network ? doc::region_vertices(*network, region) : std::vector<std::uint64_t>{};
  if (contains(press.session.regions, region)) {
    if (!event.shift) return move_selection(engine, at, true);
    // Deselecting takes the region's vertices out of both lists, so region_vertices names no point
    // that has just left the selection. It returns without a gesture because the document has not
    // changed.
    if (tab.edit.vector_edit) {
      VectorEditSession& live = *tab.edit.vector_edit;
      std::erase(live.regions, region);
      std::erase_if(live.vertices, [&](std::uint64_t v) { return contains(loops, v); });
      std::erase_if(live.region_vertices, [&](std::uint64_t v) { return contains(loops, v); });
    }
    ++tab.change_counter;
    return true;
  }
  if (tab.edit.vector_edit) {
    VectorEditSession& live = *tab.edit.vector_edit;
    if (!event.shift) clear_vector_selection(live, false);
    live.regions.push_back(region);
    // Only vertices this press adds are recorded as region vertices. With vertex 2 already picked
    // and a loop of 1, 2, 3, vertices becomes 2, 1, 3 and region_vertices gains 1 and 3. Vertex 2
    // thus still counts as picked by itself in region_press.
    for (std::uint64_t v : loops) {
      if (contains(live.vertices, v)) continue;
      live.vertices.push_back(v);
      live.region_vertices.push_back(v);
    }
    if (network) live.region_hash = network->hash();
  }
  ++tab.change_counter;
  // This must come after the selection update, since move_selection takes its points from the live
  // session. Points on the other edited layers move along only when shift kept the earlier
  // selection.
  return move_selection(engine, at, event.shift);
}

std::expected<bool, CommandError> empty_press(Engine& engine, const PressContext& press, const PointerEvent& event) {
  const Point at{event.x, event.y};
  const bool near = near_edited_layers(*press.document, press.session, kNearLayerTolerances * press.tolerance, at);
  // Shift keeps the mode open even far from the layers, so a marquee that extends the selection
  // may start anywhere.
  if (!near && !event.shift) {
    if (auto r = exit_vector_edit(engine); !r) return std::unexpected(r.error());
    // False reports that the press left vector edit mode. The other successful paths of a move
    // tool press return true, including those that start no drag.
    return false;
  }
  if (near && !event.shift) {
    if (auto r = clear_vector_selection(engine); !r) return std::unexpected(r.error());
  }
  // The base selections come from the session as it was at the press, and every marquee step
  // selects again from them. No gesture is opened, because a marquee changes the selection and not
  // the document; its release likewise finishes none.
  start_vector_drag(engine, PointMarqueeDrag{marquee_base_selections(press.session, event.shift), at});
  return true;
}

std::expected<bool, CommandError> vertex_press(Engine& engine, const PressContext& press, std::uint64_t v,
                                               const PointerEvent& event) {
  const VectorEditSession& s = press.session;
  std::vector<std::uint64_t> vertices = s.vertices;
  // Stays true when the earlier selection survives: on a shift press, or a plain press on a point
  // that is already selected, so that the drag moves all of them. It also decides whether points
  // on other layers come along.
  bool keep = true;
  if (event.shift) {
    // A point selected through its region is left as it is by shift. Any other point is toggled:
    // with 4 and 7 selected, a shift press on 7 leaves 4, and one on 9 gives 4, 7, 9.
    if (!contains(s.region_vertices, v)) {
      if (auto it = std::find(vertices.begin(), vertices.end(), v); it != vertices.end())
        vertices.erase(it);
      else
        vertices.push_back(v);
    }
  } else if (!contains(vertices, v)) {
    vertices = {v};
    keep = false;
  }
  if (auto r = set_point_selection(engine, keep, vertices, v, event.shift); !r) return std::unexpected(r.error());
  // The moving points come from the updated list, not from the press's session. Selected segments
  // contribute only under shift; a plain press passes an empty span for them. A shift press that
  // removed the point still starts a drag with whatever remains.
  std::vector<std::uint64_t> points;
  if (const doc::VectorNetwork* network = vector_network_of(*press.document, s.id))
    points = collect_touched_vertices(*network, vertices,
                                      event.shift ? std::span<const std::uint64_t>(s.segments)
                                                  : std::span<const std::uint64_t>());
  std::vector<LayerPoints> others = keep ? other_layers_points(*press.document, s) : std::vector<LayerPoints>{};
  return begin_points_drag(engine,
                           move_points_drag(engine, s.id, {event.x, event.y}, std::move(points), std::move(others),
                                            std::nullopt, false),
                           "Move points");
}

std::expected<bool, CommandError> handle_press(Engine& engine, const PressContext& press,
                                               const VectorHover::Handle& handle, const PointerEvent& event) {
  const HandleRef pressed{handle.seg, handle.start};
  std::vector<HandleRef> handles = press.session.handles;
  if (event.shift) {
    if (auto it = std::find(handles.begin(), handles.end(), pressed); it != handles.end())
      handles.erase(it);
    else
      handles.push_back(pressed);
  } else if (!contains(handles, pressed)) {
    handles = {pressed};
  }
  // Both this test and the drag below read the list, so they must run before it is moved into the
  // selection. Building the drag first also means that a failure there leaves the selection
  // untouched.
  const bool removed = !contains(handles, pressed);
  auto drag = edit_handle_drag(engine, press.session.id, handle.seg, handle.start, event.alt, handles);
  if (!drag) return std::unexpected(drag.error());
  if (auto r = set_handle_selection(engine, std::move(handles)); !r) return std::unexpected(r.error());
  // A shift press that deselected the handle has nothing to drag, so it ends before a gesture
  // opens.
  if (removed) return true;
  if (auto r = begin_gesture(engine, "Edit handle"); !r) return std::unexpected(r.error());
  start_vector_drag(engine, std::move(*drag));
  return true;
}

std::expected<bool, CommandError> segment_press(Engine& engine, const PressContext& press,
                                                const VectorHover::Segment& segment, const PointerEvent& event) {
  const NodeId layer = press.session.id;
  const Point at{event.x, event.y};
  if (event.alt) {
    // The gesture opens before the insertion so that the new point belongs to the same undo step
    // as the drag that follows.
    if (auto r = begin_gesture(engine, "Add point"); !r) return std::unexpected(r.error());
    auto added = apply_add_point(engine, layer, segment.seg, segment.t);
    // Two outcomes end here: the insertion failed, or it succeeded without making a point. Both
    // drop the gesture; the first returns its error, the second counts as a handled press.
    if (!added || !*added) {
      // Nothing was inserted: the gesture has nothing to keep.
      (void)cancel_gesture(engine);
      if (!added) return std::unexpected(std::move(added.error()));
      return true;
    }
    if (auto r = select_only_vertex(engine, **added); !r) return std::unexpected(r.error());
    // Built after the insertion, because move_points_drag looks up positions in the current
    // document and skips indices it does not have. The segment and its parameter travel along as
    // the split: each move starts again from the document before the insertion, and the release
    // keeps the point even without movement.
    auto drag = move_points_drag(engine, layer, at, {**added}, {}, std::pair{segment.seg, segment.t}, false);
    if (!drag) return std::unexpected(drag.error());
    start_vector_drag(engine, std::move(*drag));
    return true;
  }
  if (event.shift) {
    if (auto r = toggle_segment_selection(engine, segment.seg); !r) return std::unexpected(r.error());
    return true;
  }
  // The end points are what the drag moves. A segment index past the end of the network leaves the
  // list empty instead of reading outside it.
  std::vector<std::uint64_t> ends;
  const doc::VectorNetwork* network = vector_network_of(*press.document, layer);
  if (network && segment.seg < network->segments.size())
    ends = {network->segments[segment.seg].a, network->segments[segment.seg].b};
  if (auto r = select_only_segment(engine, segment.seg); !r) return std::unexpected(r.error());
  return begin_points_drag(engine, move_points_drag(engine, layer, at, std::move(ends), {}, std::nullopt, false),
                           "Move segment");
}

}  // namespace

// Hover and press both ask through here, so the cursor shown matches the part of the box a press
// would take.
std::pair<BoxHit, std::uint8_t> points_box_hit(const doc::Document& document, const VectorEditSession& session,
                                               const std::optional<VectorHover>& hit, const PointerEvent& event) {
  return vertex_selection_box_hit(document, session, hit, event.x, event.y, event.zoom);
}

// Everything but a corner or an edge maps to rotation, including the inside of the box, so callers
// check the hit first.
std::uint8_t box_handle_kind(BoxHit hit) {
  switch (hit) {
    case BoxHit::Corner: return TransformHandle::kCorner;
    case BoxHit::Edge: return TransformHandle::kEdge;
    default: return TransformHandle::kRotation;
  }
}

bool is_box_handle(BoxHit hit) { return hit == BoxHit::Corner || hit == BoxHit::Edge || hit == BoxHit::Rotation; }

RegionPress region_press(const doc::Document& document, const VectorEditSession& session,
                         const std::optional<VectorHover>& hit, const PointerEvent& event) {
  const std::optional<std::uint64_t> region = hovered_region(document, session, event.x, event.y, event.zoom);
  if (!region) return {};
  // True also for an empty selection, since all_of holds on an empty list. With vertices 1, 2, 5
  // and region vertices 1, 2 it is false, because 5 was picked by itself.
  const bool regions_only =
      session.segments.empty() && std::all_of(session.vertices.begin(), session.vertices.end(), [&](std::uint64_t v) {
        return contains(session.region_vertices, v);
      });
  if (regions_only || event.shift) return {true, region};
  // With separately picked points and no shift, the inside of their box belongs to the box unless
  // the region is already selected. The region is still returned there with region_hit false:
  // hover can show it while the press moves the boxed points.
  if (points_box_hit(document, session, hit, event).first != BoxHit::Inside) return {true, region};
  return {contains(session.regions, *region), region};
}

// Layers without a network or without touched points are left out, so no entry in the result has
// an empty point list.
std::vector<LayerPoints> other_layers_points(const doc::Document& document, const VectorEditSession& session) {
  std::vector<LayerPoints> out;
  for (const EditedLayer& other : session.others) {
    const doc::VectorNetwork* network = vector_network_of(document, other.id);
    if (!network) continue;
    std::vector<std::uint64_t> touched = snapshot_touched_vertices(*network, other);
    if (!touched.empty()) out.push_back({other.id, std::move(touched)});
  }
  return out;
}

// Collects what the steps need from the document as it is now: page positions, snap targets and
// the pointer's start. Steps measure their offset from that start, not from the previous move.
std::expected<MovePointsDrag, CommandError> move_points_drag(Engine& engine, NodeId layer, Point pointer,
                                                             std::vector<std::uint64_t> vertices,
                                                             std::vector<LayerPoints> others,
                                                             std::optional<std::pair<std::uint64_t, double>> split,
                                                             bool from_box) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  auto snap = std::make_shared<PointSnapData>();
  auto add_positions = [&](NodeId id, std::span<const std::uint64_t> points) {
    const doc::VectorNetwork* network = vector_network_of(d, id);
    if (!network) return;
    const geom::Transform w = doc::world_transform(d, id);
    for (std::uint64_t v : points)
      if (v < network->vertices.size()) snap->positions.push_back(w.apply({network->vertices[v].x, network->vertices[v].y}));
  };
  add_positions(layer, vertices);
  std::vector<ExcludedVertices> excluded;
  for (const LayerPoints& other : others) {
    add_positions(other.layer, other.points);
    excluded.push_back({other.layer, other.points});
  }
  // The reference is the moving point nearest the pointer, over all layers. The strict comparison
  // keeps the first of equally near points, and with no positions the reference stays empty.
  for (const Point& p : snap->positions)
    if (!snap->reference || distance_sq(p, pointer) < distance_sq(*snap->reference, pointer)) snap->reference = p;
  snap->targets = std::make_shared<const SnapTargets>(
      snap_targets(d, tab->page.value_or(0), true, layer, vertices, {}, excluded));
  return MovePointsDrag{.split = split,
                        .points = std::move(vertices),
                        .others = std::make_shared<const std::vector<LayerPoints>>(std::move(others)),
                        .snap = std::move(snap),
                        .start = pointer,
                        .moved = false,
                        .from_box = from_box};
}

// With alt held at the press, independent holds for the whole drag; otherwise a step treats the
// handle as independent only while alt is down.
std::expected<EditHandleDrag, CommandError> edit_handle_drag(Engine& engine, NodeId layer, std::uint64_t segment,
                                                             bool start, bool break_mirroring,
                                                             std::span<const HandleRef> selected) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  const doc::VectorNetwork* network = vector_network_of(d, layer);
  std::vector<std::uint64_t> skip;
  Point tangent;
  if (network && segment < network->segments.size()) {
    const doc::Segment& s = network->segments[segment];
    skip = {start ? s.a : s.b};
    tangent = start ? s.ta : s.tb;
  }
  auto others = std::make_shared<std::vector<HandleAtPress>>();
  for (const auto& [seg, at_start] : selected) {
    // The pressed handle is left out because it is stored separately as the one that follows the
    // pointer. The others keep their tangents from the press, so a step can work from those rather
    // than from already moved ones.
    if ((seg == segment && at_start == start) || !network || seg >= network->segments.size()) continue;
    const doc::Segment& s = network->segments[seg];
    others->push_back({seg, at_start, at_start ? s.ta : s.tb});
  }
  return EditHandleDrag{
      .grab_offset = tangent,
      .segment = segment,
      .others = std::move(others),
      .snap = std::make_shared<const SnapTargets>(snap_targets(d, tab->page.value_or(0), true, layer, skip, {}, {})),
      .at_start = start,
      .independent = break_mirroring};
}

// Expects press.hit and press.region to be filled in already. The order decides what wins: box
// handles beat points beneath them, and the box's inside yields to shift and to a region that
// region_press claimed.
std::expected<bool, CommandError> move_tool_press(Engine& engine, PressContext& press, const PointerEvent& event) {
  const auto [box, index] = points_box_hit(*press.document, press.session, press.hit, event);
  if (is_box_handle(box) || (box == BoxHit::Inside && !event.shift && !press.region.region_hit))
    return box_press(engine, press, box, index, event);
  if (press.region.region_hit && press.region.region) return region_path(engine, press, *press.region.region, event);
  if (!press.hit) return empty_press(engine, press, event);
  if (const auto* vertex = std::get_if<VectorHover::Vertex>(&press.hit->value))
    return vertex_press(engine, press, vertex->index, event);
  if (const auto* handle = std::get_if<VectorHover::Handle>(&press.hit->value))
    return handle_press(engine, press, *handle, event);
  return segment_press(engine, press, std::get<VectorHover::Segment>(press.hit->value), event);
}

}  // namespace sketvane::engine::vectoredit
