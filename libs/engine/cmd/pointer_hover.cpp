// Hover feedback: between presses the pointer shows what a press would do.
// The cursor over handles, text, layers and plugin widgets, the arc and
// corner handles under the pointer, the layer a click would pick (which the
// canvas outlines), the distances measured while Alt is held or the Inspect
// tab is shown, and the Pen tool's close mark, snap lines and rubber line.
// Read only: the document is never changed, and the tab's change counter
// moves only when the hovered layer does, so a pointer wandering over one
// layer costs no repaint.

#include <algorithm>
#include <cmath>
#include <span>

#include "doc/tree/geometry.hpp"
#include "doc/tree/hit_testing.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/corner_handles.hpp"
#include "engine/canvas/hit_testing.hpp"
#include "engine/canvas/measure_lines.hpp"
#include "engine/canvas/tool_overlay.hpp"
#include "engine/canvas/transform_box.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/cmd/pointer_tools_p.hpp"
#include "engine/core/engine.hpp"
#include "engine/canvas/arc_handles.hpp"

namespace sketvane::engine {

namespace {

using geom::Point;

// Screen points: the text margin, the arc-handle reach, the pen's close
// reach and the guide reach.
constexpr double kTextMargin = 4;
constexpr double kArcReach = 7;
constexpr double kPenReach = 8;
constexpr double kGuideReach = 4;

bool is_selection_tool(Tool t) { return t == Tool::Move || t == Tool::Scale; }

std::optional<ArcHandle> arc_handle_under(const doc::Document& d, std::span<const NodeId> selection,
                                          const PointerEvent& e) {
  const std::optional<ArcHandles> handles = arc_handles(d, selection, e.zoom);
  if (!handles) return std::nullopt;
  const std::pair<ArcHandle, std::optional<Point>> points[] = {
      {ArcHandle::Sweep, handles->sweep}, {ArcHandle::Start, handles->start}, {ArcHandle::Ratio, handles->ratio}};
  const double reach = kArcReach / e.zoom;
  std::optional<ArcHandle> best;
  double best_distance = 0;
  for (const auto& [handle, at] : points) {
    if (!at) continue;
    const double dist = geom::distance(*at, {e.x, e.y});
    if (dist <= reach && (!best || dist < best_distance)) best = handle, best_distance = dist;
  }
  return best;
}

// What Alt (or Alt and Shift) measures against from the hovered layer.
std::optional<MeasureTarget> measure_target(const doc::Document& d, const OpenDoc& tab, std::optional<NodeId> hovered,
                                            const PointerEvent& e) {
  if (e.alt && e.shift && hovered) {
    if (auto frame = auto_layout_frame_of(d, *hovered)) return MeasurePadding{*frame};
  }
  if (tab.selection.empty()) return std::nullopt;
  std::vector<NodeId> layers = tab.selection;
  if (hovered) layers.push_back(*hovered);
  if (auto guide = nearest_guide(d, tab.page.value_or(0), layers, e.x, e.y, kGuideReach * page_per_screen(e.zoom)))
    return *guide;
  if (hovered) return MeasureLayer{*hovered};
  const doc::Node* first = d.node(tab.selection.front());
  const doc::Node* parent = first && first->parent ? d.node(*first->parent) : nullptr;
  if (parent && !parent->is(doc::NodeType::Page)) return MeasureLayer{*first->parent};
  return std::nullopt;
}

}  // namespace

std::expected<void, CommandError> pointer_hover(Engine& engine, const PointerEvent& e) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  const double unit = page_per_screen(e.zoom);
  const Point at{e.x, e.y};
  ToolOverlay& overlay = engine.overlay;
  Cursor cursor = default_cursor(engine.tool);

  bool over_text = false;
  if (tab->edit.text_edit) {
    if (auto b = doc::world_bounds(d, tab->edit.text_edit->node)) {
      const double m = kTextMargin * unit;
      over_text = b->x0 - m <= at.x && at.x < b->x1 + m && b->y0 - m <= at.y && at.y < b->y1 + m;
    }
  }
  if (engine.tool == Tool::Text) {
    if (over_text) {
      cursor = Cursor{Cursor::Text{}};
    } else if (auto hit = layer_at_point(engine, at, 2 * unit); hit && d.node(*hit)->is(doc::NodeType::Text)) {
      cursor = Cursor{Cursor::Text{}};
    }
  }

  const DragState& drag = pointer_state(engine).drag;
  const bool handles_live = engine.tool == Tool::Move && !tab->edit.vector_edit && !tab->edit.text_edit &&
                            (std::holds_alternative<std::monostate>(drag) ||
                             std::holds_alternative<ArcHandleDrag>(drag) ||
                             std::holds_alternative<CornerRadiusDrag>(drag));
  // Over a plugin widget's click target a press clicks the widget, not a
  // handle that lies there; looked up only when a handle is there.
  std::optional<bool> widget_press;
  const auto handles_give_way = [&] {
    if (!widget_press) widget_press = press_clicks_widget(engine, e);
    return *widget_press;
  };
  overlay.arc_hover.reset();
  overlay.shape_hover.reset();
  if (handles_live) {
    overlay.arc_hover = arc_handle_under(d, tab->selection, e);
    if (auto corner = corner_handle_at(d, tab->selection, e.x, e.y, e.zoom)) overlay.shape_hover = corner->second;
    if ((overlay.arc_hover || overlay.shape_hover) && handles_give_way()) {
      overlay.arc_hover.reset();
      overlay.shape_hover.reset();
    }
  }

  std::optional<NodeId> hovered;
  std::vector<MeasureLine> guides;
  std::optional<Quad> measure_box;
  if (is_selection_tool(engine.tool)) {
    std::vector<NodeId> ids = tab->selection;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (over_text) {
      cursor = Cursor{Cursor::Text{}};
    } else if (overlay.arc_hover || overlay.shape_hover) {
      cursor = Cursor{Cursor::Default{}};
    } else if (const TransformHandle h = transform_handle_at(d, ids, e.x, e.y, e.zoom);
               h.kind != TransformHandle::kNone && !handles_give_way()) {
      const std::optional<TransformBox> box = oriented_selection_box(d, ids);
      cursor = box ? handle_angle(box->corners(), h.kind, h.index) : Cursor{Cursor::Default{}};
    } else {
      const PointerState& ps = pointer_state(engine);
      const std::optional<NodeId> hit = layer_at_point(engine, at, 2 * unit);
      // Over a plugin widget's click target a click runs the widget.
      if (hit && widget_target_under(d, at, *hit)) cursor = Cursor{Cursor::Pointer{}};
      hovered = frame_label_at(d, tab->page.value_or(0), ps.name_labels, at.x, at.y);
      if (!hovered && hit) hovered = doc::selectable_ancestor(d, *hit, tab->selection, e.cmd);
      // The Inspect tab measures without Alt.
      if (e.alt || ps.inspect_mode) {
        if (e.alt && engine.tool == Tool::Move && hovered &&
            std::find(ids.begin(), ids.end(), *hovered) != ids.end() && !node_is_locked(d, *hovered))
          cursor = Cursor{Cursor::Copy{}};
        if (auto target = measure_target(d, *tab, hovered, e)) {
          MeasureResult measured = distance_lines(d, tab->page.value_or(0), tab->selection, *target);
          guides = std::move(measured.lines);
          if (measured.box) measure_box = Quad{measured.box->x0, measured.box->y0, measured.box->x1, measured.box->y1};
        }
      }
    }
  }
  overlay.cursor = cursor;

  if (engine.tool == Tool::Pen) {
    Point to = at;
    if (!e.shift) {
      auto snapped = snap_pen_point(engine, e);
      if (!snapped) return std::unexpected(snapped.error());
      to = snapped->point;
      guides = std::move(snapped->lines);
    }
    const double reach = kPenReach * unit;
    bool joins = false;
    const std::optional<PenPath>& pen = pointer_state(engine).pen;
    if (!pen) {
      joins = open_end_at(d, tab->selection, e.x, e.y, reach).has_value();
    } else {
      const auto near = [&](const PenPoint& p) { return geom::distance(p.anchor, at) * e.zoom < kPenReach; };
      if (pen->points.size() > 2 && near(pen->points.front())) joins = true;
      for (std::size_t i = 1; i + 1 < pen->points.size(); ++i)
        if (near(pen->points[i])) joins = true;
    }
    overlay.cursor = Cursor{Cursor::Pen{joins ? PenCursor::Close : PenCursor::New}};
    if (pen && !pen->points.empty()) {
      const Point from = pen->points.back().anchor;
      overlay.rubber = Quad{from.x, from.y, to.x, to.y};
    }
  }
  overlay.guides = std::move(guides);
  overlay.measure_box = measure_box;
  PointerState& ps = pointer_state(engine);
  const std::optional<std::pair<TabId, NodeId>> now =
      hovered ? std::optional(std::pair{tab->id, *hovered}) : std::nullopt;
  if (ps.hovered != now) {
    ps.hovered = now;
    ++tab->change_counter;
  }
  return {};
}

void pointer_away(Engine& engine) {
  OpenDoc* tab = engine.active_tab();
  ToolOverlay& o = engine.overlay;
  bool changed = false;
  const auto drop = [&changed](auto& hovered) {
    if (!hovered) return;
    hovered.reset();
    changed = true;
  };
  drop(o.vector_hover);
  drop(o.vector_hover_on);
  drop(o.width_hover);
  drop(o.arc_hover);
  drop(o.shape_hover);
  drop(o.measure_box);
  drop(pointer_state(engine).hovered);
  if (tab && tab->edit.vector_edit) drop(tab->edit.vector_edit->region_hover);
  // Without a drag the lines are the hover's: Alt distances or the pen's
  // snapping to where it pointed.
  if (std::holds_alternative<std::monostate>(pointer_state(engine).drag) && !o.guides.empty()) {
    o.guides.clear();
    changed = true;
  }
  if (changed && tab) ++tab->change_counter;
}

}  // namespace sketvane::engine
