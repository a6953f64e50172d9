// The presses of the Move and Scale tools and of the shape tools: what a
// press is aimed at, the selection it leaves, and the drag and gesture it
// starts.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "doc/tree/geometry.hpp"
#include "doc/tree/hit_testing.hpp"
#include "engine/canvas/corner_handles.hpp"
#include "engine/canvas/hit_testing.hpp"
#include "engine/canvas/layer_boxes.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/cmd/pointer_tools_p.hpp"
#include "engine/canvas/rotation_origin.hpp"
#include "engine/canvas/selection.hpp"
#include "engine/canvas/snapping.hpp"
#include "engine/canvas/transform_box.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/engine.hpp"
#include "engine/json/searches.hpp"
#include "engine/core/undo.hpp"
#include "engine/support/labels.hpp"
#include "engine/canvas/arc_handles.hpp"

namespace sketvane::engine {

namespace {

bool contains(std::span<const NodeId> ids, NodeId id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

std::vector<NodeId> sorted_unique(std::vector<NodeId> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

geom::Transform box_frame(const TransformBox& box) {
  return {box.x_axis.x, box.x_axis.y, box.y_axis.x, box.y_axis.y, box.origin.x, box.origin.y};
}

// The layer or one of its ancestors (at most 10,000 levels up) is `ancestor`.
bool is_or_below(const doc::Document& d, NodeId id, NodeId ancestor) {
  std::optional<NodeId> at = id;
  for (int i = 0; at && i <= 10'000; ++i) {
    if (*at == ancestor) return true;
    const doc::Node* n = d.node(*at);
    at = n ? n->parent : std::nullopt;
  }
  return false;
}

bool inside(const std::optional<geom::Bounds>& b, geom::Point p) {
  return b && b->x0 <= p.x && p.x <= b->x1 && b->y0 <= p.y && p.y <= b->y1;
}

void start_marquee(Engine& engine, OpenDoc& tab, const PointerEvent& event,
                   std::shared_ptr<const LayerBoxIndex> page_index) {
  const geom::Point start{event.x, event.y};
  std::optional<NodeId> scope = marquee_scope_at(engine, start, page_index.get()).value_or(std::nullopt);
  std::shared_ptr<const LayerBoxIndex> scope_index;
  if (scope) scope_index = pointer_state(engine).box_indexes.cache->get(tab.document, *scope);
  std::vector<NodeId> previous;
  if (event.shift) {
    previous = tab.selection;
  } else if (!tab.selection.empty()) {
    set_selection(engine, {});
  }
  pointer_state(engine).drag =
      MarqueeDrag{scope, std::move(previous), start, event.shift, std::move(page_index), std::move(scope_index)};
}

// A press on a transform handle: rotate by the rotation zone, else resize
// (Move tool) or scale (Scale tool).
std::expected<void, CommandError> press_handle(Engine& engine, OpenDoc& tab, const PointerEvent& event,
                                               std::span<const NodeId> ids, TransformHandle handle) {
  const doc::Document& d = *tab.document;
  const std::optional<TransformBox> box = oriented_selection_box(d, ids);
  if (!box) return {};
  if (handle.kind == TransformHandle::kRotation) {
    geom::Point centre{0, 0};
    for (const geom::Point& c : box->corners()) centre = centre + c * 0.25;
    if (auto custom = rotation_origin(tab)) centre = *custom;
    if (auto r = begin_gesture(engine, "Rotate"); !r) return r;
    pointer_state(engine).drag =
        RotateDrag{{ids.begin(), ids.end()}, centre, std::atan2(event.y - centre.y, event.x - centre.x)};
    return {};
  }
  SelectionBox record;
  record.frame = box_frame(*box);
  record.width = box->width;
  record.height = box->height;
  record.handle_kind = handle.kind;
  record.handle_index = handle.index;
  record.single = ids.size() == 1;
  for (NodeId id : ids) {
    const doc::Node* n = d.node(id);
    if (!n) continue;
    record.items.push_back({id, doc::world_transform(d, id), n->width, n->height});
  }
  const bool scale = engine.tool == Tool::Scale;
  if (auto r = begin_gesture(engine, scale ? "Scale" : "Resize"); !r) return r;
  pointer_state(engine).drag = ResizeDrag{{event.x, event.y}, std::move(record), scale, false};
  return {};
}

// The layer a press on `hit` aims at; none when the press goes to the
// marquee (the background of an unselected top-level frame with content).
std::optional<NodeId> pressed_layer(const doc::Document& d, const OpenDoc& tab, NodeId hit, bool cmd) {
  if (cmd) return doc::selectable_ancestor(d, hit, tab.selection, true);
  if (!contains(tab.selection, hit)) {
    const doc::Node* n = d.node(hit);
    const bool top_level = n && n->parent && tab.page && *n->parent == *tab.page;
    if (n && top_level && is_frame_like(*n) && !n->is(doc::NodeType::Section) && !n->children.empty() &&
        !first_widget_frame(d, std::span(&hit, 1)))
      return std::nullopt;
  }
  return doc::selectable_ancestor(d, hit, tab.selection, false);
}

// The arc handle of the selected ellipse nearest the pointer within 7 screen
// points (sweep, start, ratio; a later one only when strictly nearer), as
// the drag it starts with the arc at the press.
std::optional<ArcHandleDrag> arc_handle_at(const doc::Document& d, std::span<const NodeId> selection,
                                           geom::Point at, double zoom) {
  const std::optional<ArcHandles> handles = arc_handles(d, selection, zoom);
  if (!handles) return std::nullopt;
  const double reach = 7 * page_per_screen(zoom);
  std::optional<ArcHandle> best;
  double best_distance = 0;
  const auto consider = [&](ArcHandle handle, const std::optional<geom::Point>& p) {
    if (!p) return;
    const double distance = std::hypot(p->x - at.x, p->y - at.y);
    if (distance <= reach && (!best || distance < best_distance)) best = handle, best_distance = distance;
  };
  consider(ArcHandle::Sweep, handles->sweep);
  consider(ArcHandle::Start, handles->start);
  consider(ArcHandle::Ratio, handles->ratio);
  if (!best) return std::nullopt;
  const std::optional<EllipseArcFrame> frame = ellipse_arc_frame(d, handles->id);
  if (!frame) return std::nullopt;
  return ArcHandleDrag{handles->id, frame->start, frame->sweep, frame->ratio, *best};
}

}  // namespace

std::expected<void, CommandError> select_tool_press(Engine& engine, const PointerEvent& event) {
  auto got = active_tab_mut(engine);
  if (!got) return std::unexpected(got.error());
  OpenDoc& tab = **got;
  const double unit = page_per_screen(event.zoom);
  const geom::Point at{event.x, event.y};

  // 1. The text being edited: a press on it (or within 4 screen points)
  // places the caret and starts selecting; a press elsewhere ends the edit.
  if (auto handled = press_in_edited_text(engine, event, 4)) return *handled;
  const doc::Document& d = *tab.document;
  const std::vector<NodeId> selection = tab.selection;
  // A plain press on a plugin widget's click target goes past the handles
  // to the layer under it, and its release clicks the widget. Looked up
  // only when a handle is there.
  std::optional<bool> widget_press;
  const auto handles_give_way = [&] {
    if (!widget_press) widget_press = press_clicks_widget(engine, event);
    return *widget_press;
  };

  // 2. The arc handles of a selected ellipse, then 3. its corner-radius
  // handles (the Move tool only).
  if (engine.tool == Tool::Move && !tab.edit.vector_edit) {
    std::optional<ArcHandleDrag> arc = arc_handle_at(d, selection, at, event.zoom);
    if (arc && handles_give_way()) arc.reset();
    std::optional<std::pair<NodeId, ShapeHandle>> corner;
    if (!arc) corner = corner_handle_at(d, selection, at.x, at.y, event.zoom);
    if (corner && handles_give_way()) corner.reset();
    if (arc) {
      if (auto r = begin_gesture(engine, "Arc"); !r) return r;
      engine.overlay.arc = arc_drag_hint(*tab.document, *arc, event.zoom);
      pointer_state(engine).drag = *arc;
      return {};
    }
    if (corner) {
      if (auto r = begin_gesture(engine, "Corner radius"); !r) return r;
      const std::uint8_t kind = std::holds_alternative<ShapeHandle::Ratio>(corner->second.value) ? 1 : 0;
      const std::uint64_t index =
          kind == 1 ? 0 : std::get<ShapeHandle::Radius>(corner->second.value).corner;
      engine.overlay.shape = find_handle(*tab.document, corner->first, kind, index, event.zoom);
      pointer_state(engine).drag = CornerRadiusDrag{corner->second, corner->first};
      return {};
    }
  }

  // 4. The transform handles.
  const std::vector<NodeId> boxed = sorted_unique(selection);
  if (TransformHandle h = transform_handle_at(d, boxed, at.x, at.y, event.zoom);
      h.kind != TransformHandle::kNone && !handles_give_way())
    return press_handle(engine, tab, event, boxed, h);

  // The neighbours, the drop containers, the layer under the pointer and
  // what a marquee meets on a large page or frame come from its box index,
  // made ahead or from the last gesture's.
  KeptBoxIndexes& kept = pointer_state(engine).box_indexes;
  const NodeId page = tab.page.value_or(0);
  std::shared_ptr<const LayerBoxIndex> page_index = page_box_index(engine, tab);

  // 5. A frame's name label, drawn above the frame and so outside it,
  // picks the frame itself; 6. otherwise the layer under the pointer.
  std::optional<NodeId> pressed =
      frame_label_at(d, tab.page.value_or(0), pointer_state(engine).name_labels, at.x, at.y);
  if (!pressed) {
    const std::optional<NodeId> hit = layer_at_point(engine, at, 2 * unit);
    if (hit) pressed = pressed_layer(d, tab, *hit, event.cmd);
  }
  if (!pressed) {
    start_marquee(engine, tab, event, std::move(page_index));
    return {};
  }

  // 7. The new selection.
  std::vector<NodeId> next = selection;
  bool keep_whole = false;
  if (selection.size() > 1 && !event.shift && inside(doc::nodes_bounds(d, selection), at)) {
    for (NodeId s : selection)
      if (is_or_below(d, *pressed, s)) keep_whole = true;
  }
  if (!keep_whole) {
    const auto found = std::find(next.begin(), next.end(), *pressed);
    if (event.shift) {
      if (found != next.end()) {
        next.erase(found);
      } else {
        next.push_back(*pressed);
      }
    } else if (found == next.end()) {
      next = {*pressed};
    }
  }
  set_selection(engine, next);

  // 8. Move or duplicate what is left unlocked.
  if (next.empty() || node_is_locked(d, *pressed)) return {};
  std::vector<NodeId> ids = sorted_unique(next);
  std::erase_if(ids, [&](NodeId id) { return node_is_locked(d, id); });
  if (ids.empty()) return {};
  const doc::Node* first = d.node(ids.front());
  const NodeId parent = first && first->parent ? *first->parent : page;
  std::shared_ptr<const LayerBoxIndex> parent_index =
      parent == page ? page_index : kept.cache->get(tab.document, parent);
  auto snap = std::make_shared<const SnapTargets>(layer_snap_targets(d, page, ids, parent_index));
  if (auto r = begin_gesture(engine, event.alt ? "Duplicate" : "Move"); !r) return r;
  engine.overlay.cursor = event.alt ? Cursor{Cursor::Copy{}} : Cursor{Cursor::Default{}};
  pointer_state(engine).drag = MoveDrag{std::move(snap), std::move(ids), at, event.alt, false, std::move(page_index)};
  return {};
}

std::expected<void, CommandError> shape_tool_press(Engine& engine, const PointerEvent& event) {
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  if (engine.active_tab()->edit.text_edit) {
    if (auto r = end_text_edit(engine); !r) return r;
  }
  OpenDoc& tab = *engine.active_tab();
  const doc::Document& d = *tab.document;
  const NodeId page = tab.page.value_or(0);
  const geom::Point at{event.x, event.y};
  // The container under the press and the neighbours to snap to come from
  // the page's box index on a large page.
  const std::shared_ptr<const LayerBoxIndex> page_index = page_box_index(engine, tab);
  NodeId parent = page;
  if (const auto under = container_under_top(d, page, at, page_index.get())) {
    const doc::Node* h = d.node(under->second);
    // A section goes only into a section.
    if (engine.tool != Tool::Section || (h && h->is(doc::NodeType::Section))) parent = under->second;
  }
  if (auto r = begin_gesture(engine, std::string(tool_label(engine.tool))); !r) return r;
  pointer_state(engine).drag = DrawShapeDrag{.snap = nullptr,
                                             .layer = std::nullopt,
                                             .start = at,
                                             .parent = parent,
                                             .snap_from = tab.document,
                                             .page = page,
                                             .page_index = page_index};
  return {};
}

std::shared_ptr<const LayerBoxIndex> page_box_index(Engine& engine, const OpenDoc& tab) {
  KeptBoxIndexes& kept = pointer_state(engine).box_indexes;
  if (!kept.cache) kept.cache = std::make_shared<LayerBoxCache>();
  return kept.cache->get(tab.document, tab.page.value_or(0));
}

void prepare_box_indexes(Engine& engine) {
  OpenDoc* tab = engine.active_tab();
  PointerState& ps = pointer_state(engine);
  if ((tab && tab->gesture) || !std::holds_alternative<std::monostate>(ps.drag)) return;
  if (tab && tab->page) {
    if (!ps.box_indexes.cache) ps.box_indexes.cache = std::make_shared<LayerBoxCache>();
    LayerBoxCache& cache = *ps.box_indexes.cache;
    cache.prepare(tab->document, *tab->page);
    const doc::Node* first = tab->selection.empty() ? nullptr : tab->document->node(tab->selection.front());
    if (first && first->parent && *first->parent != *tab->page) cache.prepare(tab->document, *first->parent);
  }
  // After the jobs are queued, which hold the indexes they are patched
  // from: a closed document's indexes go even when no tab is left.
  if (ps.box_indexes.cache) ps.box_indexes.cache->let_go_unheld();
}

}  // namespace sketvane::engine
