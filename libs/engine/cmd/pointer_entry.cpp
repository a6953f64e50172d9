// The pointer entry: the repeat filter, the dispatch by event kind and
// tool, the releases of every drag, the double click, the end of a drag,
// the reset of the tool state and "tool.place"'s press and release.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "doc/tree/geometry.hpp"
#include "doc/tree/hit_testing.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/drawn_layers.hpp"
#include "engine/canvas/hit_testing.hpp"
#include "engine/canvas/layer_boxes.hpp"
#include "engine/canvas/rotation_origin.hpp"
#include "engine/canvas/selection.hpp"
#include "engine/canvas/transform_box.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/cmd/pointer_tools_p.hpp"
#include "engine/canvas/tool_overlay.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/core/compare.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/tool_kinds.hpp"
#include "engine/core/undo.hpp"
#include "engine/shapebuilder/shape_builder.hpp"
#include "engine/support/labels.hpp"
#include "engine/vectoredit/pointer/pointer.hpp"
#include "engine/vectoredit/session.hpp"
#include "pathops/commit.hpp"
#include "text/caret.hpp"
#include "text/layout_text.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

// A tool with no canvas press of its own (every tool has one today) says so
// instead of doing nothing.
std::expected<void, CommandError> tool_not_built(Tool tool) {
  return std::unexpected(CommandError::not_available(
      "tool." + std::string(tool_name(tool)),
      "drawing on the canvas with the " + std::string(tool_label(tool)) + " tool isn't in this build yet"));
}

void clear_release_overlay(ToolOverlay& o) {
  o.marquee.reset();
  o.guides.clear();
  o.scale.reset();
  o.arc.reset();
  o.shape.reset();
  o.measure_box.reset();
  o.insert_line.reset();
  o.drop_cell.reset();
  o.drop_target.reset();
}

bool has_auto_layout_parent(const doc::Document& d, NodeId id) {
  const doc::Node* n = d.node(id);
  const doc::Node* p = n && n->parent ? d.node(*n->parent) : nullptr;
  return p && p->layout.has_value();
}

// The plugin widget's click target under the point, from the layer a click
// there picks.
std::optional<WidgetTarget> widget_target_at_point(const Engine& engine, const OpenDoc& tab, geom::Point at,
                                                   double tolerance) {
  const std::optional<NodeId> hit = layer_at_point(engine, at, tolerance);
  if (!hit) return std::nullopt;
  return widget_target_under(*tab.document, at, *hit);
}

// A click on a plugin widget's click target runs the widget's click. What
// the plugin answers with an error is the user's to read, not the click's
// failure, so it becomes the notice.
std::expected<void, CommandError> widget_click(Engine& engine, geom::Point at, double tolerance) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const std::optional<WidgetTarget> target = widget_target_at_point(engine, *tab, at, tolerance);
  if (!target) return {};
  json::Object args;
  args.insert("id", json::Value(target->widget));
  args.insert("target", json::Value(target->target));
  if (auto r = execute_command(engine, "widget.click", json::Value(std::move(args))); !r)
    engine.notice = r.error().to_string();
  return {};
}

}  // namespace

bool press_clicks_widget(const Engine& engine, const PointerEvent& event) {
  if ((engine.tool != Tool::Move && engine.tool != Tool::Scale) || event.shift || event.cmd || event.alt) return false;
  const OpenDoc* tab = engine.active_tab();
  return tab && widget_target_at_point(engine, *tab, {event.x, event.y}, 2 * page_per_screen(event.zoom));
}

namespace {

std::expected<void, CommandError> release_move(Engine& engine, const MoveDrag& drag,
                                               std::optional<NodeId> drop_target, const PointerEvent& event) {
  if (!drag.moved) {
    if (auto r = cancel_gesture(engine); !r) return r;
    if (event.shift || event.cmd || drag.duplicate) return {};
    return widget_click(engine, drag.start, 2 * page_per_screen(event.zoom));
  }
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  OpenDoc& t = **tab;
  const std::vector<NodeId> layers = drag.duplicate ? t.selection : drag.ids;
  const NodeId target = drop_target.value_or(t.page.value_or(0));
  const doc::Document& now = *t.document;
  bool reparent = !layers.empty() && target != 0;
  for (NodeId id : layers)
    if (has_auto_layout_parent(now, id)) reparent = false;
  if (reparent) {
    const doc::Node* first = now.node(layers.front());
    if (first && first->parent == target) reparent = false;
  }
  if (reparent && !is_instance_locked(now, target)) {
    const DocHandle before = t.document;
    doc::Document& d = t.document.make_mut();
    bool changed = false;
    for (NodeId id : layers) {
      const doc::Node* n = d.node(id);
      if (!n || !n->parent || refuses_dropped_layers(d, *n->parent)) continue;
      // A refused single move leaves that layer where it was.
      if (doc::move_node(d, id, target)) changed = true;
    }
    if (changed) (void)pathops::commit_document(d, *before, engine.services().commit);
  }
  if (instance_rules_broken(engine)) return cancel_gesture(engine);
  return finish_gesture(engine);
}

std::expected<void, CommandError> release_draw(Engine& engine, DrawShapeDrag drag, const PointerEvent& event) {
  const Tool tool = engine.tool;
  const double distance = std::hypot(event.x - drag.start.x, event.y - drag.start.y);
  if (!drag.layer || !(distance * event.zoom >= 3)) {
    if (auto r = cancel_gesture(engine); !r) return r;
    if (auto r = begin_gesture(engine, std::string(tool_label(tool))); !r) return r;
    const geom::Point size = default_shape_size(tool);
    PointerEvent end = event;
    end.x = drag.start.x + size.x;
    end.y = drag.start.y + size.y;
    end.shift = false;
    end.alt = false;
    DrawShapeDrag fresh{.snap = nullptr, .layer = std::nullopt, .start = drag.start, .parent = drag.parent};
    if (auto r = draw_shape_to(engine, end, fresh); !r) return r;
  }
  if (tool == Tool::Frame || tool == Tool::Section) {
    auto tab = active_tab_mut(engine);
    if (!tab) return std::unexpected(tab.error());
    OpenDoc& t = **tab;
    if (!t.selection.empty()) {
      const DocHandle before = t.document;
      doc::Document& d = t.document.make_mut();
      if (auto r = adopt_enclosed_layers(d, t.selection.front()); !r) return r;
      (void)pathops::commit_document(d, *before, engine.services().commit);
    }
  }
  if (auto r = finish_gesture(engine); !r) return r;
  if (!engine.prefs.keep_tool) reset_tool_state(engine, Tool::Move);
  return {};
}

std::expected<void, CommandError> release(Engine& engine, const PointerEvent& event) {
  PointerState& ps = pointer_state(engine);
  DragState drag = std::exchange(ps.drag, std::monostate{});
  const std::optional<NodeId> drop_target = engine.overlay.drop_target;
  clear_release_overlay(engine.overlay);
  std::expected<void, CommandError> result;
  if (auto* pencil = std::get_if<PencilDrag>(&drag)) {
    auto made = release_pencil(engine, *pencil);
    if (!made) return std::unexpected(std::move(made.error()));
    // The new layer's command already told the canvas to redraw.
    if (*made) return {};
  } else if (auto* move = std::get_if<MoveDrag>(&drag)) {
    result = release_move(engine, *move, drop_target, event);
  } else if (auto* draw = std::get_if<DrawShapeDrag>(&drag)) {
    result = release_draw(engine, std::move(*draw), event);
  } else if (std::holds_alternative<ResizeDrag>(drag) || std::holds_alternative<RotateDrag>(drag) ||
             std::holds_alternative<ArcHandleDrag>(drag) || std::holds_alternative<CornerRadiusDrag>(drag)) {
    result = instance_rules_broken(engine) ? cancel_gesture(engine) : finish_gesture(engine);
  } else if (std::holds_alternative<VectorEditDrag>(drag)) {
    result = finish_gesture(engine);
  } else if (std::holds_alternative<PanDrag>(drag)) {
    engine.overlay.cursor = Cursor{Cursor::Grab{}};
  }
  if (!result) {
    // A release that failed keeps no half-made edit open.
    if (const OpenDoc* tab = engine.active_tab(); tab && tab->gesture) (void)cancel_gesture(engine);
    return result;
  }
  if (OpenDoc* tab = engine.active_tab()) ++tab->change_counter;
  return {};
}

std::expected<void, CommandError> double_click(Engine& engine, const PointerEvent& event) {
  if (engine.tool == Tool::Pen) return end_pointer_drag(engine);
  PointerState& ps = pointer_state(engine);
  const geom::Point at{event.x, event.y};
  const double tolerance = 2 * page_per_screen(event.zoom);
  // On a widget's click target the double click is the widget's second
  // click, not a step into its layers: what the second press started is
  // undone first.
  if (press_clicks_widget(engine, event)) {
    ps.drag = std::monostate{};
    if (auto r = cancel_gesture(engine); !r) return r;
    return widget_click(engine, at, tolerance);
  }
  // The second press of a double click started a drag of its own.
  if (std::holds_alternative<MoveDrag>(ps.drag) || std::holds_alternative<ResizeDrag>(ps.drag)) {
    ps.drag = std::monostate{};
    if (auto r = cancel_gesture(engine); !r) return r;
  }
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return {};
  const std::optional<NodeId> hit = layer_at_point(engine, at, tolerance);
  if (!hit) return {};
  const doc::Document& d = *tab->document;
  const NodeId target = doc::selectable_ancestor(d, *hit, tab->selection, true);
  const doc::Node* n = d.node(target);
  const bool selected = std::find(tab->selection.begin(), tab->selection.end(), target) != tab->selection.end();
  if (n && n->is(doc::NodeType::Text) &&
      (selected || doc::selectable_ancestor(d, *hit, tab->selection, false) == target)) {
    const bool editing = tab->edit.text_edit && tab->edit.text_edit->node == target;
    auto index = text_index_at_point(engine, target, {event.x, event.y});
    if (!index) return std::unexpected(index.error());
    if (auto r = begin_text_edit(engine, target, *index, false); !r) return r;
    if (editing) return select_text_word(engine, *index);
    return text_edit_key(engine, "SelectAll", false, false, false);
  }
  if (n && selected &&
      (n->is(doc::NodeType::Rectangle) || n->is(doc::NodeType::Ellipse) || n->is(doc::NodeType::Polygon) ||
       n->is(doc::NodeType::Star) || n->is(doc::NodeType::Line) || n->is(doc::NodeType::Vector))) {
    // The double-clicked shape is edited first, with the rest of the
    // selection when all of it can be edited as vectors.
    std::vector<NodeId> ids{target};
    for (NodeId id : vectoredit::vector_editable_ids(d, tab->selection).value_or(std::vector<NodeId>{}))
      if (id != target) ids.push_back(id);
    return vectoredit::enter_vector_edit(engine, ids);
  }
  // One level further in than the selection.
  const NodeId step = doc::click_step_into(d, *hit, tab->selection);
  if (step == target && selected) return {};
  set_selection(engine, {step});
  return {};
}

// The custom rotation origin under the Move and Scale tools: a press on its
// marker (within 8 screen points) drags it, snapping within 5 screen points
// to the selection box's corners and edge midpoints (its centre brings the
// origin back there), and a double click puts it back. None: the event goes
// on to the tools.
std::optional<std::expected<void, CommandError>> rotation_origin_event(Engine& engine, const PointerEvent& event) {
  PointerState& ps = pointer_state(engine);
  const bool dragging = std::holds_alternative<RotationOriginDrag>(ps.drag);
  const Cursor move{Cursor::Move{}};
  switch (event.kind) {
    case PointerKind::Down:
      if (dragging) return std::nullopt;
      ps.drag = RotationOriginDrag{};
      engine.overlay.cursor = move;
      return std::expected<void, CommandError>{};
    case PointerKind::Move: {
      if (!dragging) return std::nullopt;
      auto tab = active_tab_mut(engine);
      if (!tab) return std::unexpected(tab.error());
      OpenDoc& t = **tab;
      const double reach = 5 * page_per_screen(event.zoom);
      std::optional<geom::Point> at = geom::Point{event.x, event.y};
      if (auto points = selection_box_points(*t.document, t.selection)) {
        std::optional<std::size_t> best;
        double best_distance = 0;
        for (std::size_t i = 0; i < points->size(); ++i) {
          const double d = std::hypot((*points)[i].x - event.x, (*points)[i].y - event.y);
          if (d <= reach && (!best || d < best_distance)) best = i, best_distance = d;
        }
        if (best) at = *best == 8 ? std::nullopt : std::optional((*points)[*best]);
      }
      if (auto r = place_rotation_origin(t, at); !r) return r;
      engine.overlay.cursor = move;
      return std::expected<void, CommandError>{};
    }
    case PointerKind::Up:
      if (!dragging) return std::nullopt;
      ps.drag = std::monostate{};
      engine.overlay.cursor = move;
      return std::expected<void, CommandError>{};
    case PointerKind::Hover:
      engine.overlay.cursor = move;
      return std::expected<void, CommandError>{};
    case PointerKind::Double: {
      auto tab = active_tab_mut(engine);
      if (!tab) return std::unexpected(tab.error());
      if (auto r = place_rotation_origin(**tab, std::nullopt); !r) return r;
      engine.overlay.cursor = move;
      return std::expected<void, CommandError>{};
    }
  }
  return std::nullopt;
}

std::expected<void, CommandError> press(Engine& engine, const PointerEvent& event) {
  switch (engine.tool) {
    case Tool::Move:
    case Tool::Scale: {
      auto tab = active_tab_mut(engine);
      if (!tab) return std::unexpected(tab.error());
      (*tab)->edit.selected_guide.reset();
      return select_tool_press(engine, event);
    }
    case Tool::Hand: {
      auto tab = active_tab_mut(engine);
      if (!tab) return std::unexpected(tab.error());
      pointer_state(engine).drag =
          PanDrag{{event.sx, event.sy}, {(*tab)->view.center_x, (*tab)->view.center_y}};
      engine.overlay.cursor = Cursor{Cursor::Grabbing{}};
      return {};
    }
    case Tool::Comment: {
      request_ui(engine, "comment.new",
                 json::Value(json::Object{{"x", json::Value::f64_or_null(event.x)},
                                          {"y", json::Value::f64_or_null(event.y)}}));
      return {};
    }
    case Tool::Pen: return pen_tool_press(engine, event);
    case Tool::Pencil: {
      PointerState& ps = pointer_state(engine);
      ps.drag = std::monostate{};
      if (!std::isfinite(event.x) || !std::isfinite(event.y)) return {};
      ps.drag = PencilDrag{{{event.x, event.y}}, {event.pressure}};
      engine.overlay.pen = {{event.x, event.y}};
      return {};
    }
    case Tool::Text: return text_tool_press(engine, event);
    case Tool::Eyedropper: return pick_color(engine, event);
    default:
      if (is_placing_tool(engine.tool)) return shape_tool_press(engine, event);
      return tool_not_built(engine.tool);
  }
}

}  // namespace

geom::Point default_shape_size(Tool tool) {
  switch (tool) {
    case Tool::Section: return {400, 300};
    case Tool::Line:
    case Tool::Arrow: return {100, 0};
    default: return {100, 100};
  }
}

std::expected<void, CommandError> handle_pointer(Engine& engine, const PointerEvent& event) {
  PointerState& ps = pointer_state(engine);
  if (event.kind != PointerKind::Move) {
    ps.last_pointer.reset();
  } else if (!std::holds_alternative<std::monostate>(ps.drag)) {
    if (ps.last_pointer && *ps.last_pointer == event) return {};
    ps.last_pointer = event;
  }
  if (engine.tool == Tool::ShapeBuilder) return shape_builder_pointer(engine, event);
  if (engine.tool == Tool::Move || engine.tool == Tool::Scale) {
    const OpenDoc* tab = engine.active_tab();
    const bool on_origin_drag = std::holds_alternative<RotationOriginDrag>(ps.drag);
    if (!on_origin_drag && !tab) return std::unexpected(CommandError::no_open_document());
    const std::optional<geom::Point> marker = tab ? rotation_origin_marker(*tab) : std::nullopt;
    if (on_origin_drag ||
        (marker && std::hypot(marker->x - event.x, marker->y - event.y) / page_per_screen(event.zoom) <= 8)) {
      if (auto handled = rotation_origin_event(engine, event)) return *handled;
    }
    if (!tab) return std::unexpected(CommandError::no_open_document());
    if (tab->edit.vector_edit) {
      auto consumed = vectoredit::pointer_drag(engine, event);
      if (!consumed) return std::unexpected(std::move(consumed.error()));
      if (*consumed) return {};
    }
  }
  switch (event.kind) {
    case PointerKind::Down: return press(engine, event);
    case PointerKind::Move: return drag_node_edit(engine, event);
    case PointerKind::Up: return release(engine, event);
    case PointerKind::Hover: return pointer_hover(engine, event);
    case PointerKind::Double: return double_click(engine, event);
  }
  return {};
}

void reset_tool_state(Engine& engine, Tool tool) {
  // A pen path is kept as drawn when the tool changes; the pen chosen again
  // goes on drawing it.
  if (engine.tool == Tool::Pen && tool != Tool::Pen) (void)end_pointer_drag(engine);
  OpenDoc* tab = engine.active_tab();
  if (tab && tool != Tool::Move && tool != Tool::Scale && tool != Tool::Hand) tab->edit.vector_edit.reset();
  engine.tool = tool;
  PointerState& ps = pointer_state(engine);
  // A drag cut short by the switch leaves the document as its press found
  // it; a pen path that goes on keeps its gesture, its one undo step.
  if (!std::holds_alternative<std::monostate>(ps.drag) && !ps.pen && tab && tab->gesture)
    (void)cancel_gesture(engine);
  ps.drag = std::monostate{};
  ps.last_pointer.reset();
  reset_tool_overlay(engine);
  // The regions are worked out for the selection now, so the first hover
  // finds them ready; a failure only leaves the cache empty.
  engine.shape_builder_cache.reset();
  if (tool == Tool::ShapeBuilder && tab) (void)shape_builder_state(engine, tab->selection);
  if (tab) {
    if (tool != Tool::Move && tool != Tool::Text) tab->edit.text_edit.reset();
    ++tab->change_counter;
  }
}

std::expected<void, CommandError> place_tool_shape(Engine& engine, std::optional<geom::Point> centre) {
  constexpr std::string_view kPlace = "tool.place";
  if (!is_placing_tool(engine.tool))
    return std::unexpected(CommandError::not_available(std::string(kPlace), "choose a shape or frame tool first"));
  if (pointer_drag_active(engine))
    return std::unexpected(CommandError::not_available(std::string(kPlace), "finish the drag first"));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const geom::Point c = centre.value_or(geom::Point{tab->view.center_x, tab->view.center_y});
  const double zoom = tab->view.zoom;
  const geom::Point half = default_shape_size(engine.tool) * 0.5;
  PointerEvent e;
  e.x = c.x - half.x;
  e.y = c.y - half.y;
  e.sx = e.x * zoom;
  e.sy = e.y * zoom;
  e.zoom = zoom;
  for (PointerKind kind : {PointerKind::Down, PointerKind::Up}) {
    e.kind = kind;
    if (auto r = handle_pointer(engine, e); !r) {
      pointer_state(engine).drag = std::monostate{};
      (void)cancel_gesture(engine);
      return r;
    }
  }
  return {};
}

std::optional<NodeId> layer_at_point(const Engine& engine, geom::Point point, double tolerance) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->page) return std::nullopt;
  const doc::Document& d = *tab->document;
  // Picking starts from the dev-mode focus when it lies on the page.
  const std::optional<NodeId> focus = focus_on_page(*tab);
  const NodeId start = focus.value_or(*tab->page);
  // The pointer picks once a frame while it hovers: a long vector's outline
  // is kept from one pick to the next.
  doc::KeptOutlines* kept = engine.pointer ? &engine.pointer->hit_outlines : nullptr;
  if (kept) kept->begin_round();
  if (tab->view.outlines) {
    // Outlines: only strokes, lines and boxes count, hidden layers only
    // when they are drawn, and box borders when the view draws them.
    const doc::HitMode mode = tab->view.outline_hidden ? doc::HitMode::OutlineHidden : doc::HitMode::Outline;
    const bool border = tab->view.outline_bounds;
    const doc::Node* n = d.node(start);
    if (n && n->is(doc::NodeType::Page)) {
      for (std::size_t i = n->children.size(); i-- > 0;)
        if (auto hit = doc::hit_node(d, n->children[i], point, tolerance, 0, {}, mode, border, kept))
          return hit;
      return std::nullopt;
    }
    return doc::hit_node(d, start, point, tolerance, 0, {}, mode, border, kept);
  }
  if (focus) return doc::hit_node(d, *focus, point, tolerance, 0, {}, doc::HitMode::Normal, false, kept);
  // A large page's index, when one is made for this document, passes over
  // the layers the point is far from.
  if (engine.pointer && engine.pointer->box_indexes.cache) {
    const auto index = engine.pointer->box_indexes.cache->find(tab->document, *tab->page);
    if (index && index->describes(d)) return indexed_hit_pick(d, *index, point, tolerance, kept);
  }
  return doc::hit_pick(d, *tab->page, point, tolerance, {}, kept);
}

std::expected<std::uint64_t, CommandError> text_index_at_point(const Engine& engine, NodeId layer,
                                                               geom::Point point) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  const doc::Node* n = d.node(layer);
  if (!n) return std::unexpected(CommandError::no_such_node(layer));
  auto laid = text::layout_text_node(*n);
  if (!laid || !laid->first) return 0;
  const geom::Transform to_layer = geom::affine_inverse(doc::world_transform(d, layer));
  const geom::Point local = to_layer.apply(point);
  if (!std::isfinite(local.x) || !std::isfinite(local.y)) return 0;
  // The layout's top sits `second` below the box's top (middle or bottom
  // aligned text in a fixed box).
  return text::char_index_at(*laid->first, local.x, local.y - laid->second);
}

bool instance_rules_broken(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->gesture) return false;
  if (tab->document.same_record(tab->gesture->document)) return false;
  // Each step is committed, which leaves no changed layers for the edit
  // rules to walk: the dragged layers (the selection the steps show, the
  // copies when duplicating) are compared with the gesture's start one by
  // one instead.
  const doc::Document& start = *tab->gesture->document;
  const doc::Document& now = *tab->document;
  return std::ranges::any_of(tab->selection, [&](NodeId id) {
    return !reparent_allowed(start, now, id) || instance_locked_property(start, now, id).has_value();
  });
}

}  // namespace sketvane::engine
