/*
 * Draws the prototype connections of the active page as curves over the canvas, and lets the
 * pointer pick one or drag a new one out of a handle. Curves, handles and hit tests are worked out
 * again on each call, mostly in screen pixels; only the list of layers with interactions is
 * cached, in WidgetMemory. proto_canvas_overlay gathers the scene and hands it to
 * paint_proto_overlay, while proto_canvas_connections reads the pointer and turns a finished drag
 * into a command. The two sides share the ConnectionDrag stored under kDragId, which the input
 * side writes and removes and the painting side reads.
 */
#include "ui/prototype/proto_canvas.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/engine.hpp"
#include "ui/canvas/view_state.hpp"
#include "ui/control/ui_settings.hpp"
#include "ui/editor_app.hpp"
#include "ui/overlays/canvas_context.hpp"
#include "ui/prototype/proto_panel.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

const WidgetId kSourcesId = widget_id("proto_canvas_sources");
const WidgetId kDragId = widget_id("proto_canvas_drag");

// The cut is made by position in the selection, so pages and missing ids among the first 32 still
// use up a place.
constexpr std::size_t kMaxHandles = 32;
// Screen pixels, and inclusive. It exceeds the drawn radius of 7 or 8, so a press just outside the
// disc still grabs the handle.
constexpr float kHandleReach = 10.0f;
// Shared by the hover highlight and the click, both with a strict comparison, so a curve lights up
// exactly where a press could pick it.
constexpr float kPickReach = 5.0f;

// Holding the shared_ptr keeps the document alive, so its address can't be reused by another
// document while the cache still compares against it.
struct SourceCache {
  std::shared_ptr<const doc::Document> document;
  doc::NodeId page = 0;
  std::shared_ptr<const std::vector<doc::NodeId>> sources;
};

// Dereferences m.view unchecked; the functions that lead here return early when it is null.
Vec2 to_screen(const CanvasMapping& m, double x, double y) {
  const ScreenPoint s = page_to_screen(*m.view, {m.canvas.x, m.canvas.y}, {x, y});
  return {static_cast<float>(s.x), static_cast<float>(s.y)};
}

struct ScreenBox {
  Vec2 min, max;
};

// Maps just two opposite corners, so min stays below max only while the view scales and shifts
// without turning or mirroring. Empty when the node has no bounds.
std::optional<ScreenBox> screen_box(const doc::Document& document, doc::NodeId id, const CanvasMapping& m) {
  const std::optional<geom::Bounds> b = doc::world_bounds(document, id);
  if (!b) return std::nullopt;
  return ScreenBox{to_screen(m, b->x0, b->y0), to_screen(m, b->x1, b->y1)};
}

bool is_page(const doc::Document& document, doc::NodeId id) {
  const doc::Node* node = document.node(id);
  return node && node->type() == doc::NodeType::Page;
}

// Projects p onto the segment and clamps to its ends. With a = (0,0), b = (10,0), p = (13,4), t is
// 1.3, clamped to 1, and the distance is 5. A segment of zero length keeps t at 0, which avoids
// dividing by zero and measures to a.
float chord_distance(Vec2 a, Vec2 b, Vec2 p) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  float t = 0;
  if (len2 > 0) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f);
  const float qx = a.x + t * dx - p.x, qy = a.y + t * dy - p.y;
  return std::sqrt(qx * qx + qy * qy);
}

// Samples the same 33 points as curve_distance, so what is drawn and what is hit-tested are one
// polyline. Change the step count in both places.
void add_curve(ShapeList& out, const std::array<Vec2, 4>& p, Stroke stroke) {
  PathShape path;
  path.stroke = stroke;
  path.points.reserve(33);
  for (int i = 0; i <= 32; ++i) path.points.push_back(curve_point(p, static_cast<float>(i) / 32.0f));
  out.add(std::move(path));
}

void add_arrowhead(ShapeList& out, const std::array<Vec2, 4>& p, Rgba colour) {
  const std::array<Vec2, 3> head = arrowhead(p);
  out.add(PathShape{{head[0], head[1], head[2]}, true, colour, {0, 0}});
}

void add_outline(ShapeList& out, const ScreenBox& box, Stroke stroke) {
  out.add(RectShape{{box.min.x, box.min.y, box.max.x, box.max.y}, 0, 0, stroke});
}

// The plus sign spans 7 px whatever r is, so the hover growth from 7 to 8 widens only the disc and
// its ring.
void add_handle(ShapeList& out, Vec2 c, float r) {
  out.add(CircleShape{c, r, kAccent, {0, 0}});
  out.add(CircleShape{c, r, 0, {1.5f, kWhite}});
  out.add(LineShape{{c.x - 3.5f, c.y}, {c.x + 3.5f, c.y}, {1.5f, kWhite}});
  out.add(LineShape{{c.x, c.y - 3.5f}, {c.x, c.y + 3.5f}, {1.5f, kWhite}});
}

// The tab, its page and the canvas mapping, while the connections act.
struct ActiveScene {
  // Borrowed from the engine, and mapping.view points into this same tab, so a scene is meant to
  // be used within one call and not stored.
  const engine::OpenDoc* tab = nullptr;
  doc::NodeId page = 0;
  CanvasMapping mapping;
};

std::optional<ActiveScene> active_scene(EditorApp& app) {
  if (app.ui.right_tab != control::kRightTabPrototype || app.ui.presenting) return std::nullopt;
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab || !tab->page) return std::nullopt;
  return ActiveScene{tab, *tab->page, {&tab->view, {app.canvas_rect.min_x, app.canvas_rect.min_y}}};
}

}  // namespace

// Walks the page's subtree only when the document or page differs from the cached one. A page
// without interactions is cached as an empty list, so it isn't walked again either.
std::shared_ptr<const std::vector<doc::NodeId>> connection_sources(WidgetMemory& memory,
                                                                    const std::shared_ptr<const doc::Document>& document,
                                                                    doc::NodeId page) {
  // Compares document pointers, not contents: an edit is noticed only if it yields a new Document
  // object.
  if (const std::optional<SourceCache> cached = memory.get<SourceCache>(kSourcesId);
      cached && cached->document == document && cached->page == page && cached->sources) {
    return cached->sources;
  }
  auto sources = std::make_shared<std::vector<doc::NodeId>>();
  for (const doc::NodeId id : doc::subtree_ids(*document, page)) {
    const doc::Node* node = document->node(id);
    if (node && !node->rare().interactions.empty()) sources->push_back(id);
  }
  memory.store(kSourcesId, SourceCache{document, page, sources});
  return sources;
}

std::optional<doc::NodeId> first_destination(const std::vector<doc::Action>& actions) {
  std::optional<doc::NodeId> found;
  // The callback can't stop the visit, so once something is found the remaining actions are passed
  // over by the early return.
  doc::visit_entries(actions, [&](const doc::Action& action) {
    if (found) return;
    found = std::visit(
        [](const auto& a) -> std::optional<doc::NodeId> {
          // Chosen at compile time: any action type with a dest member takes part, and the rest
          // yield nothing, so the search moves on to the next action.
          if constexpr (requires { a.dest; }) {
            return a.dest;
          } else {
            return std::nullopt;
          }
        },
        action.value);
  });
  return found;
}

std::vector<ConnectionCurve> connection_curves(WidgetMemory& memory,
                                               const std::shared_ptr<const doc::Document>& document,
                                               doc::NodeId page, const CanvasMapping& mapping) {
  std::vector<ConnectionCurve> curves;
  if (!mapping.view) return curves;
  const std::shared_ptr<const std::vector<doc::NodeId>> sources = connection_sources(memory, document, page);
  const doc::Document& doc = *document;
  for (const doc::NodeId source : *sources) {
    const doc::Node* node = doc.node(source);
    if (!node) continue;
    const std::optional<ScreenBox> s = screen_box(doc, source, mapping);
    if (!s) continue;
    const std::vector<doc::Interaction>& interactions = node->rare().interactions;
    // k is the position in the node's full list. Interactions that get no curve still count, so
    // the stored index can be used to look the interaction up later.
    for (std::size_t k = 0; k < interactions.size(); ++k) {
      const std::optional<doc::NodeId> dest = first_destination(interactions[k].actions);
      if (!dest || !doc.node(*dest)) continue;
      const std::optional<ScreenBox> d = screen_box(doc, *dest, mapping);
      if (!d || doc::page_of(doc, *dest) != page) continue;
      // The curve leaves the side of the source that faces the destination and enters the facing
      // side there; equal centres count as rightwards.
      const float scx = (s->min.x + s->max.x) / 2, dcx = (d->min.x + d->max.x) / 2;
      const bool rightwards = scx <= dcx;
      const Vec2 start{rightwards ? s->max.x : s->min.x, (s->min.y + s->max.y) / 2};
      const Vec2 end{rightwards ? d->min.x : d->max.x, (d->min.y + d->max.y) / 2};
      // For a source spanning x 0 to 100 and a destination 300 to 400, h is 100 and both control
      // points sit at x = 200. With a gap of 20, the minimum of 40 applies and keeps a visible
      // bend between close or overlapping boxes.
      float h = std::max(std::abs(end.x - start.x) / 2, 40.0f);
      if (!rightwards) h = -h;
      curves.push_back({{start, {start.x + h, start.y}, {end.x - h, end.y}, end}, source, k});
    }
  }
  return curves;
}

std::optional<doc::NodeId> connection_target_at(const doc::Document& document, doc::NodeId page,
                                                const CanvasMapping& mapping, Vec2 point) {
  if (!mapping.view) return std::nullopt;
  const PagePoint p = screen_to_page(*mapping.view, {mapping.canvas.x, mapping.canvas.y}, {point.x, point.y});
  // Half-open, so neighbours don't both claim a shared edge: with frames at 0 to 100 and 100 to
  // 200, x = 100 belongs to the second alone.
  const auto contains = [&](doc::NodeId id) {
    const std::optional<geom::Bounds> b = doc::world_bounds(document, id);
    return b && p.x >= b->x0 && p.x < b->x1 && p.y >= b->y0 && p.y < b->y1;
  };
  // Searched from the back, so the last frame in order wins where several overlap. Sections are
  // tried only when no frame contains the point, which lets a frame inside a section take the
  // drop.
  const std::vector<doc::NodeId> frames = doc::frames_in_order(document, page);
  for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    if (contains(*it)) return *it;
  std::vector<doc::NodeId> sections;
  doc::sections_in(document, page, 0, sections);
  for (auto it = sections.rbegin(); it != sections.rend(); ++it)
    if (contains(*it)) return *it;
  return std::nullopt;
}

// Cubic Bézier in Bernstein form, for t from 0 to 1. At t = 0.5 the weights are 0.125, 0.375,
// 0.375 and 0.125.
Vec2 curve_point(const std::array<Vec2, 4>& p, float t) {
  const float u = 1 - t;
  const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

// Takes the smallest distance to 32 chords. If NaN coordinates spoil all of them the result stays
// infinite, which fails the reach tests.
float curve_distance(const std::array<Vec2, 4>& p, Vec2 point) {
  float best = std::numeric_limits<float>::infinity();
  Vec2 prev = curve_point(p, 0);
  for (int i = 1; i <= 32; ++i) {
    const Vec2 next = curve_point(p, static_cast<float>(i) / 32.0f);
    const float d = chord_distance(prev, next, point);
    if (!std::isnan(d)) best = std::min(best, d);
    prev = next;
  }
  return best;
}

std::array<Vec2, 3> arrowhead(const std::array<Vec2, 4>& p) {
  // The curve's point at t = 0.9, with the weights written out; the head points from there to the
  // end, following the last stretch of the bend.
  const Vec2 b{0.001f * p[0].x + 0.027f * p[1].x + 0.243f * p[2].x + 0.729f * p[3].x,
               0.001f * p[0].y + 0.027f * p[1].y + 0.243f * p[2].y + 0.729f * p[3].y};
  Vec2 d{p[3].x - b.x, p[3].y - b.y};
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  if (len > 0) d = {d.x / len, d.y / len};
  // After normalising, the length is about 1, or 0 when both points coincide, or not finite for
  // bad input. The last two fall back to pointing right.
  const float dl = std::sqrt(d.x * d.x + d.y * d.y);
  if (!std::isfinite(dl) || dl <= 0.5f) d = {1, 0};
  // The head is 8 long and 9 wide. For a tip at (100,50) pointing right, the other corners are
  // (92,54.5) and (92,45.5).
  const Vec2 base{p[3].x - 8 * d.x, p[3].y - 8 * d.y};
  const Vec2 side{-d.y * 4.5f, d.x * 4.5f};
  return {p[3], Vec2{base.x + side.x, base.y + side.y}, Vec2{base.x - side.x, base.y - side.y}};
}

// Starting best_d at the reach makes one comparison serve as both limit and minimum. On a tie the
// earlier curve wins.
std::optional<ConnectionCurve> nearest_connection(std::span<const ConnectionCurve> curves, Vec2 point) {
  std::optional<ConnectionCurve> best;
  float best_d = kPickReach;
  for (const ConnectionCurve& c : curves) {
    const float d = curve_distance(c.points, point);
    if (d < best_d) {
      best_d = d;
      best = c;
    }
  }
  return best;
}

// For o = (0,0) and c = (100,50), dx is 50 and the control points are (50,0) and (50,50). Moving
// left of the origin flips the sign, so the curve sets off towards the pointer.
std::array<Vec2, 4> drag_curve(Vec2 o, Vec2 c) {
  float dx = std::max(std::abs(c.x - o.x) / 2, 30.0f);
  if (c.x < o.x) dx = -dx;
  return {o, Vec2{o.x + dx, o.y}, Vec2{c.x - dx, c.y}, c};
}

std::vector<ConnectionHandle> connection_handles(const doc::Document& document, std::span<const doc::NodeId> selection,
                                                 const CanvasMapping& mapping) {
  std::vector<ConnectionHandle> handles;
  if (!mapping.view) return handles;
  for (const doc::NodeId id : selection.first(std::min(selection.size(), kMaxHandles))) {
    if (!document.node(id) || is_page(document, id)) continue;
    const std::optional<ScreenBox> box = screen_box(document, id, mapping);
    if (!box) continue;
    // The 11 px gap is added after mapping to the screen, so it stays the same at any zoom.
    handles.push_back({id, {box->max.x + 11.0f, (box->min.y + box->max.y) / 2}});
  }
  return handles;
}

// Returns the first handle within reach, not the nearest, so where handles overlap the order of
// the selection decides.
std::optional<ConnectionHandle> handle_at(std::span<const ConnectionHandle> handles, Vec2 point) {
  for (const ConnectionHandle& h : handles) {
    const float dx = point.x - h.centre.x, dy = point.y - h.centre.y;
    if (std::sqrt(dx * dx + dy * dy) <= kHandleReach) return h;
  }
  return std::nullopt;
}

std::optional<ConnectionDrag> connection_drag(const WidgetMemory& memory) {
  return memory.get<ConnectionDrag>(kDragId);
}

void paint_proto_overlay(const ProtoOverlayInput& in, ShapeList& out) {
  if (!in.document || !in.mapping.view) return;
  const doc::Document& document = *in.document;
  const Rgba faint = with_alpha(kAccent, 140);
  const Rgba outline = with_alpha(kAccent, 179);
  for (const ConnectionCurve& c : in.curves) {
    const bool selected = std::find(in.selection.begin(), in.selection.end(), c.source) != in.selection.end();
    const bool open = in.open && in.open->first == c.source && in.open->second == c.interaction;
    const bool hovered = in.pointer && curve_distance(c.points, *in.pointer) < kPickReach;
    const bool highlighted = open || hovered;
    // Open or hovered gives 2.5 px in full accent, selected alone 2 px, and anything else 1.5 px
    // faint.
    Stroke line{2.0f, kAccent};
    if (highlighted) {
      line.width = 2.5f;
    } else if (!selected) {
      line = {1.5f, faint};
    }
    if (selected || open) {
      const doc::Node* node = document.node(c.source);
      const std::vector<doc::Interaction>* list = node ? &node->rare().interactions : nullptr;
      // The curves are supplied by the caller, so the index is checked against the document's own
      // list before use.
      const std::optional<doc::NodeId> dest = list && c.interaction < list->size()
                                                  ? first_destination((*list)[c.interaction].actions)
                                                  : std::nullopt;
      if (const std::optional<ScreenBox> box = dest ? screen_box(document, *dest, in.mapping) : std::nullopt)
        add_outline(out, *box, {1.0f, outline});
    }
    add_curve(out, c.points, line);
    out.add(CircleShape{c.points[0], 3.5f, line.colour, {0, 0}});
    out.add(CircleShape{c.points[0], 3.5f, 0, {1.0f, kWhite}});
    add_arrowhead(out, c.points, line.colour);
  }
  if (in.drag) {
    const std::optional<doc::NodeId> target = connection_target_at(document, in.page, in.mapping, in.drag->current);
    // The same test as on release in proto_canvas_connections, so the outline shows only where
    // dropping would ask for a connection. Keep the two in step.
    if (target && target != doc::top_level_frame(document, in.drag->source)) {
      if (const std::optional<ScreenBox> box = screen_box(document, *target, in.mapping))
        add_outline(out, *box, {2.0f, kAccent});
    }
    const std::array<Vec2, 4> curve = drag_curve(in.drag->origin, in.drag->current);
    add_curve(out, curve, {2.0f, kAccent});
    add_arrowhead(out, curve, kAccent);
    add_handle(out, in.drag->origin, 8.0f);
    return;
  }
  // Matches proto_canvas_connections, which starts no drag during text editing. It comes after the
  // drag branch, so a drag already under way is still drawn.
  if (in.text_editing) return;
  for (const ConnectionHandle& h : connection_handles(document, in.selection, in.mapping)) {
    const bool pointer_near = in.pointer && handle_at(std::span(&h, 1), *in.pointer).has_value();
    add_handle(out, h.centre, pointer_near ? 8.0f : 7.0f);
  }
}

void proto_canvas_overlay(EditorApp& app, ShapeList& out) {
  const std::optional<ActiveScene> scene = active_scene(app);
  if (!scene) return;
  // The drag shows up only if proto_canvas_connections was given this same memory.
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const std::vector<ConnectionCurve> curves =
      connection_curves(memory, scene->tab->document.shared(), scene->page, scene->mapping);
  ProtoOverlayInput in{.document = &scene->tab->document.get(),
                       .page = scene->page,
                       .mapping = scene->mapping,
                       .selection = scene->tab->selection,
                       .curves = curves,
                       .pointer = {},
                       .drag = connection_drag(memory),
                       .open = {},
                       .text_editing = scene->tab->edit.text_edit.has_value()};
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  if (ImGui::IsMousePosValid(&mouse)) in.pointer = Vec2{mouse.x, mouse.y};
  if (const std::optional<InteractionEditorTarget> target = interaction_editor_target(memory))
    in.open = std::pair{target->layer, target->interaction};
  paint_proto_overlay(in, out);
}

// Runs as a small state machine across calls: a press on a handle stores a drag, calls with the
// button held update it, and the first call without it held finishes it. Hovering a handle asks
// for the crosshair without taking the input.
ConnectionOutcome proto_canvas_connections(EditorApp& app, WidgetMemory& memory, const ConnectionPointer& input) {
  constexpr ConnectionOutcome kTaken{.taken = true}, kFree{};
  const std::optional<ActiveScene> scene = active_scene(app);
  if (!scene) {
    // Leaving the tab (or presenting) mid-drag drops it without a command.
    memory.remove<ConnectionDrag>(kDragId);
    return kFree;
  }
  const engine::OpenDoc& tab = *scene->tab;
  // Handled before the canvas and text-editing checks, so a drag carries on when the pointer
  // leaves the canvas. If no pointer is given, the last position stands.
  if (std::optional<ConnectionDrag> drag = connection_drag(memory)) {
    if (input.pointer) drag->current = *input.pointer;
    if (input.primary_down && !input.primary_released) {
      memory.store(kDragId, *drag);
      return {.taken = true, .crosshair = true};
    }
    // Removed before the outcome is known, so a drop on nothing or a failed command also ends the
    // drag.
    memory.remove<ConnectionDrag>(kDragId);
    const doc::Document& document = tab.document.get();
    const std::optional<doc::NodeId> target =
        connection_target_at(document, scene->page, scene->mapping, drag->current);
    if (!target || target == doc::top_level_frame(document, drag->source)) return kTaken;
    const std::optional<json::Value> result = app.run_command(
        "proto.interaction.add",
        json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(drag->source)})},
                                 {"dest", json::Value(*target)}}));
    // From here on only drag, a local copy, and the result are read, so it doesn't matter that the
    // command may have changed the document.
    if (!result) return kTaken;
    const json::Value* given = result->find("index");
    // A missing index, or one of another kind, falls back to the first interaction.
    const std::size_t index = given && given->kind() == json::Kind::U64 ? static_cast<std::size_t>(given->as_u64()) : 0;
    set_interaction_editor(memory, InteractionEditorTarget{drag->source, index});
    return kTaken;
  }
  if (!input.pointer || !input.over_canvas || tab.edit.text_edit) return kFree;
  const Rect& canvas = app.canvas_rect;
  const Vec2 p = *input.pointer;
  if (p.x < canvas.min_x || p.x > canvas.max_x || p.y < canvas.min_y || p.y > canvas.max_y) return kFree;
  const doc::Document& document = tab.document.get();
  // Handles are tested before curves, so a press where both are in reach starts a drag instead of
  // picking.
  const std::vector<ConnectionHandle> handles = connection_handles(document, tab.selection, scene->mapping);
  if (const std::optional<ConnectionHandle> handle = handle_at(handles, p)) {
    if (!input.primary_pressed) return {.taken = false, .crosshair = true};
    // The origin is the handle's centre, not the pressed point, so the new curve starts at the
    // middle of the handle.
    memory.store(kDragId, ConnectionDrag{handle->layer, handle->centre, p});
    return {.taken = true, .crosshair = true};
  }
  // Curves are built here only for a press; hovering them is left to the painter.
  if (!input.primary_pressed) return kFree;
  const std::vector<ConnectionCurve> curves =
      connection_curves(memory, tab.document.shared(), scene->page, scene->mapping);
  const std::optional<ConnectionCurve> picked = nearest_connection(curves, p);
  if (!picked) return kFree;
  engine::set_selection(app.engine, {picked->source});
  set_interaction_editor(memory, InteractionEditorTarget{picked->source, picked->interaction});
  return kTaken;
}

}  // namespace sketvane::ui
