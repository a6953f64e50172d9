/*
 * Turns each frame's pointer state into guide picking, dragging and dropping. guides_panel is the
 * entry point: it first continues a drag held in WidgetMemory, then tests the ruler bands, then
 * hit-tests the guides already on the canvas. A press stores a GuideDrag, and later calls rebuild
 * the preview from the pointer alone, so between frames nothing else carries over. The geometry
 * helpers convert between screen, page and owner coordinates, and a guide's offset is kept in its
 * owner's coordinates throughout. Document edits go through commands, and finish_drag sends at
 * most one of them on release.
 */
#include "ui/guides/guides_panel.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "doc/tree/geometry.hpp"
#include "engine/canvas/canvas_ops.hpp"
#include "engine/canvas/measure_lines.hpp"
#include "engine/canvas/selection.hpp"
#include "geom/transform.hpp"
#include "ui/editor_app.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// Bounds the walks up the parent links, so a cycle among them ends the loop instead of hanging it.
// The count includes the starting node and the page.
constexpr std::size_t kMaxAncestorSteps = 10001;

WidgetId drag_key() { return widget_id("guide_drag"); }
WidgetId preview_key() { return widget_id("guide_preview"); }
WidgetId list_key() { return widget_id("guide_list"); }

// The one remembered guide list, with the document handle and page it was built from. Both must
// match before the list is reused.
struct GuideListCache {
  engine::DocHandle document;
  doc::NodeId page = 0;
  std::shared_ptr<const std::vector<GuideRef>> guides;
};

// The floor keeps the divisions by zoom finite. Both conversions take their zoom from here, so
// they stay each other's inverse.
double zoom_of(const engine::ViewState& v) { return std::max(v.zoom, 1e-9); }

double hundredths(double v) { return std::round(v * 100.0) / 100.0; }

// The owner's transform onto the page, following at most 10,001 parents.
std::optional<geom::Transform> page_transform(const doc::Document& document, doc::NodeId owner) {
  geom::Transform t;
  std::optional<doc::NodeId> at = owner;
  for (std::size_t steps = 0; at && steps < kMaxAncestorSteps; ++steps) {
    const doc::Node* node = document.node(*at);
    if (!node) return std::nullopt;
    if (node->is(doc::NodeType::Page)) return t;
    // The parent's transform goes on the left, so a point passes through the owner's own transform
    // first and the outermost layer's last. The page's transform is not multiplied in.
    t = geom::affine_mul(node->transform, t);
    at = node->parent;
  }
  return std::nullopt;
}

bool finite(double v) { return std::isfinite(v); }

bool is_page(const doc::Document& document, doc::NodeId id) {
  const doc::Node* node = document.node(id);
  return node && node->is(doc::NodeType::Page);
}

// Projects the point onto the segment and clamps to its ends, so a frame guide cannot be hit
// beyond its frame's edge. For the segment (300, 0) to (300, 800) and the point (302, 400), t is
// 0.5 and the distance 2.
float distance_to_segment(const std::array<float, 4>& s, float x, float y) {
  const float dx = s[2] - s[0], dy = s[3] - s[1];
  const float len2 = dx * dx + dy * dy;
  float t = 0;
  // A segment of almost no length keeps t at 0 and is measured as its start point, which avoids
  // dividing by zero.
  if (len2 >= 1e-6f) t = std::clamp(((x - s[0]) * dx + (y - s[1]) * dy) / len2, 0.0f, 1.0f);
  return std::hypot(x - (s[0] + dx * t), y - (s[1] + dy * t));
}

// With pixel snapping, or without a tab, 250.6 becomes 251; otherwise 410.604 becomes 410.6. For a
// frame guide the value rounded is the offset in the frame, not the position on the page.
double rounded_offset(const engine::OpenDoc* tab, double v) {
  if (!tab || tab->view.snap_pixel) return std::round(v);
  return hundredths(v);
}

// The topmost layer directly on the page under whose content the canvas
// finds a container at the point, when that layer is frame-like. A shape
// or hidden or locked layer above a frame does not hide the frame; a
// section or a group on top (a frame in it included) gives the page.
std::optional<doc::NodeId> drop_frame(const doc::Document& document, doc::NodeId page, double x, double y) {
  const std::optional<std::pair<doc::NodeId, doc::NodeId>> under =
      engine::container_under_top(document, page, geom::Point{x, y});
  if (!under) return std::nullopt;
  const doc::Node* top = document.node(under->first);
  // Only the layer directly on the page is tested and returned, so a guide dropped over a frame
  // nested in another goes to the outer one.
  if (!top || !doc::is_frame_like(top->type())) return std::nullopt;
  return under->first;
}

// Works out the guide the drag would leave at page point (px, py). A new guide chooses its owner
// afresh on each call, so it can pass from page to frame and back; an existing one keeps its owner
// and axis. The result is empty when the owner cannot be mapped, and finish_drag then adds or
// moves nothing.
std::optional<GuideRef> preview_for(const doc::Document& document, const engine::OpenDoc& tab, const GuideDrag& drag,
                                    double px, double py) {
  const doc::NodeId page = tab.page.value_or(0);
  if (drag.is_new) {
    const std::optional<doc::NodeId> frame = drop_frame(document, page, px, py);
    if (!frame) {
      return GuideRef{GuideKind::Page, {}, page, -1, rounded_offset(&tab, drag.vertical ? px : py), drag.vertical};
    }
    // For a new guide drag.vertical is the direction on the page, so it is translated to the
    // frame's axes here. An existing guide's flag is already in its owner's axes.
    const bool vertical = frame_guide_axis(document, *frame, drag.vertical);
    const std::optional<double> offset = frame_guide_offset(document, *frame, vertical, px, py);
    if (!offset) return std::nullopt;
    const double rounded = rounded_offset(&tab, *offset);
    // The line is built from the rounded offset, so the preview shows where the guide will land
    // rather than where the pointer is.
    const auto line = frame_guide_line(document, *frame, vertical, rounded);
    if (!line) return std::nullopt;
    return GuideRef{GuideKind::Frame, *line, *frame, -1, rounded, vertical};
  }
  const std::optional<double> offset = frame_guide_offset(document, drag.owner, drag.vertical, px, py);
  if (!offset) return std::nullopt;
  const double rounded = rounded_offset(&tab, *offset);
  // A page guide carries no line, and frame_guide_line gives none for a page, so this case has to
  // return first.
  if (drag.owner == page) return GuideRef{GuideKind::Page, {}, page, drag.index, rounded, drag.vertical};
  const auto line = frame_guide_line(document, drag.owner, drag.vertical, rounded);
  if (!line) return std::nullopt;
  return GuideRef{GuideKind::Frame, *line, drag.owner, drag.index, rounded, drag.vertical};
}

// The offset of an existing guide, when it still exists.
std::optional<double> current_offset(const doc::Document& document, doc::NodeId owner, std::int64_t index) {
  const doc::Node* node = document.node(owner);
  if (!node || index < 0) return std::nullopt;
  // A page keeps its guides in its own kind data, and other nodes keep them in rare(). The index
  // is checked against the list because it was taken at the press and the document may have
  // changed since.
  const std::vector<doc::Guide>* list = nullptr;
  if (const auto* page = node->as<doc::NodeKind::Page>()) {
    list = &page->guides;
  } else {
    list = &node->rare().guides;
  }
  if (static_cast<std::size_t>(index) >= list->size()) return std::nullopt;
  return (*list)[static_cast<std::size_t>(index)].offset;
}

bool no_edit_session(const engine::OpenDoc& tab) { return !tab.edit.vector_edit && !tab.edit.text_edit; }

// The command's result is dropped, so the gesture ends the same way whether or not the command
// succeeds.
void run(EditorApp& app, std::string_view command, json::Value args) { (void)app.run_command(command, args); }

// The frame's release: the one command the drag makes, if any. The
// document is read before the command runs; nothing of the tab after.
void finish_drag(EditorApp& app, const engine::OpenDoc& tab, const Rect& canvas, const GuideDrag& drag,
                 const std::optional<GuideRef>& preview, const GuidePointer& in) {
  // The ruler to test depends on how the guide looks on screen, not on its flag. A guide that is
  // horizontal in a frame turned a quarter shows as vertical, so it is the left ruler that removes
  // it. Without a preview the drag's flag has to do.
  bool horizontal = !drag.vertical;
  if (preview) {
    const auto s = guide_screen_segment(tab.view, canvas, *preview);
    horizontal = std::abs(s[3] - s[1]) < std::abs(s[2] - s[0]);
  }
  // Only the outer side is open: with the canvas at y = 0, a horizontal guide released at 15 or
  // above the canvas counts as on the ruler, and one released at 20 does not.
  const bool on_ruler = horizontal ? in.y < canvas.min_y + kRulerThickness : in.x < canvas.min_x + kRulerThickness;
  if (on_ruler) {
    // A new guide or a duplicate is not in the document yet, so dropping it on the ruler needs no
    // command.
    if (!drag.is_new && !drag.duplicate) {
      run(app, "guide.remove",
          engine::guide_args_with_frame(
              json::Value(json::Object{{"index", json::Value(static_cast<std::uint64_t>(drag.index))}}),
              drag.owner, tab.page.value_or(0)));
    }
    return;
  }
  if (!preview) return;
  const doc::Document& document = *tab.document;
  if (drag.is_new || drag.duplicate) {
    if (drag.duplicate) {
      const std::optional<double> at = current_offset(document, drag.owner, drag.index);
      // A duplicate dropped at the original's offset would lie exactly on top of it, so none is
      // added. The comparison is exact, against the rounded offset.
      if (at && *at == preview->offset) return;
    }
    run(app, "guide.add",
        engine::guide_args_with_frame(
            json::Value(json::Object{{"vertical", json::Value(preview->vertical)},
                                     {"offset", json::Value::f64_or_null(preview->offset)}}),
            preview->owner, tab.page.value_or(0)));
    return;
  }
  const std::optional<double> at = current_offset(document, drag.owner, drag.index);
  if (at && *at == preview->offset) return;
  run(app, "guide.move",
      engine::guide_args_with_frame(
          json::Value(json::Object{{"index", json::Value(static_cast<std::uint64_t>(drag.index))},
                                   {"offset", json::Value::f64_or_null(preview->offset)}}),
          drag.owner, tab.page.value_or(0)));
}

}  // namespace

std::vector<engine::MeasureLine> drag_distance_lines(const doc::Document& document, const GuideDrag& drag,
                                                     const std::optional<GuideRef>& preview) {
  if (!preview) return {};
  // The frame fixed at the press comes first; the preview's own frame is only the fallback. With a
  // frame spanning x 100 to 400, a child ending at 160 and a vertical guide at 200, the lines
  // measure 40 and 200.
  std::optional<doc::NodeId> frame = drag.measuring_frame;
  if (!frame && preview->kind == GuideKind::Frame) frame = preview->owner;
  if (!frame) return {};
  std::optional<engine::PageGuide> on_page = engine::PageGuide{preview->vertical, preview->offset};
  // A frame guide's offset is in the frame's coordinates and must be taken onto the page first. In
  // a frame turned 30° it is parallel to neither page axis, so there is nothing to measure.
  if (preview->kind == GuideKind::Frame) {
    on_page = engine::frame_guide_in_page(doc::Guide{preview->vertical, preview->offset},
                                          doc::world_transform(document, preview->owner));
  }
  if (!on_page || !finite(on_page->position)) return {};
  return engine::guide_distance_lines(document, *frame, on_page->vertical, on_page->position);
}

namespace {

// Both entries go together, so the canvas cannot go on drawing a preview whose drag has ended.
void end_drag(WidgetMemory& memory) {
  memory.remove<GuideDrag>(drag_key());
  memory.remove<GuideRef>(preview_key());
}

}  // namespace

// The order of the list decides picking: guide_at_point searches from the back, so a frame's guide
// wins over a page guide at the same place.
std::vector<GuideRef> collect_guides_uncached(const doc::Document& document, doc::NodeId page) {
  std::vector<GuideRef> out;
  const doc::Node* p = document.node(page);
  if (!p) return out;
  if (const auto* kind = p->as<doc::NodeKind::Page>()) {
    for (std::size_t i = 0; i < kind->guides.size(); ++i) {
      out.push_back({GuideKind::Page, {}, page, static_cast<std::int64_t>(i), kind->guides[i].offset,
                     kind->guides[i].vertical});
    }
  }
  for (const doc::NodeId frame : doc::frames_in_order(document, page)) {
    const doc::Node* node = document.node(frame);
    if (!node || !node->visible || !doc::is_frame_like(node->type())) continue;
    const std::vector<doc::Guide>& guides = node->rare().guides;
    for (std::size_t i = 0; i < guides.size(); ++i) {
      const auto line = frame_guide_line(document, frame, guides[i].vertical, guides[i].offset);
      // A guide without a usable line is skipped, but i still counts it, so the stored indexes
      // keep matching the owner's list, which the commands address.
      if (!line) continue;
      out.push_back({GuideKind::Frame, *line, frame, static_cast<std::int64_t>(i), guides[i].offset,
                     guides[i].vertical});
    }
  }
  return out;
}

// The result is never null, even without a tab, so callers may dereference it at once. It is
// shared, so a list already handed out outlives its replacement in the cache.
std::shared_ptr<const std::vector<GuideRef>> collect_guides(const engine::Engine& engine, WidgetMemory& memory) {
  const engine::OpenDoc* tab = engine.active_tab();
  if (!tab) return std::make_shared<const std::vector<GuideRef>>();
  const doc::NodeId page = tab->page.value_or(0);
  if (const auto cache = memory.get<GuideListCache>(list_key())) {
    if (cache->page == page && cache->document.same_record(tab->document)) return cache->guides;
  }
  auto guides = std::make_shared<const std::vector<GuideRef>>(collect_guides_uncached(*tab->document, page));
  memory.store<GuideListCache>(list_key(), GuideListCache{tab->document, page, guides});
  return guides;
}

// Half the view's size divided by the zoom gives the page point at the canvas's top left corner.
// With centre 600, view width 1200 and zoom 2 that corner is at x = 300, so page x 400 lands 200
// points from the canvas's left edge.
std::array<float, 2> page_to_screen(const engine::ViewState& v, const Rect& canvas, double x, double y) {
  const double z = zoom_of(v);
  return {static_cast<float>((x - (v.center_x - v.view_width / (2 * z))) * z + canvas.min_x),
          static_cast<float>((y - (v.center_y - v.view_height / (2 * z))) * z + canvas.min_y)};
}

std::array<double, 2> screen_to_page(const engine::ViewState& v, const Rect& canvas, float x, float y) {
  const double z = zoom_of(v);
  return {(x - canvas.min_x) / z + v.center_x - v.view_width / (2 * z),
          (y - canvas.min_y) / z + v.center_y - v.view_height / (2 * z)};
}

std::array<float, 4> guide_screen_segment(const engine::ViewState& view, const Rect& canvas, const GuideRef& g) {
  if (g.kind == GuideKind::Frame) {
    const auto a = page_to_screen(view, canvas, g.line[0], g.line[1]);
    const auto b = page_to_screen(view, canvas, g.line[2], g.line[3]);
    return {a[0], a[1], b[0], b[1]};
  }
  if (g.vertical) {
    const float sx = page_to_screen(view, canvas, g.offset, 0)[0];
    return {sx, canvas.min_y, sx, canvas.max_y};
  }
  const float sy = page_to_screen(view, canvas, 0, g.offset)[1];
  return {canvas.min_x, sy, canvas.max_x, sy};
}

std::optional<GuideRef> guide_at_point(const engine::ViewState& view, const Rect& canvas,
                                       const std::vector<GuideRef>& guides, float x, float y) {
  for (auto it = guides.rbegin(); it != guides.rend(); ++it) {
    if (distance_to_segment(guide_screen_segment(view, canvas, *it), x, y) <= kGuideHitTolerance) return *it;
  }
  return std::nullopt;
}

// The order of the ends does not matter, since angles are folded to a half turn. A segment drawn
// straight upwards gives −90°, which becomes 90° and index 2, the horizontal resize cursor.
GuideCursor guide_hover_cursor(const std::array<float, 4>& s) {
  double angle = std::atan2(s[3] - s[1], s[2] - s[0]) * 180.0 / std::numbers::pi;
  angle = std::fmod(angle, 180.0);
  // fmod keeps the sign of its input, so negative angles are brought into range here.
  if (angle < 0) angle += 180.0;
  // Adding 22.5 centres each 45° sector on its direction. At 170° the index is 4, which the modulo
  // below folds to 0, the same cursor as at 0°.
  const double index = std::clamp(std::floor((angle + 22.5) / 45.0), 0.0, 255.0);
  // A segment along the x axis is a horizontal guide: it moves up and down.
  switch (static_cast<int>(index) % 4) {
    case 0:
      return GuideCursor::ResizeVertical;
    case 1:
      return GuideCursor::ResizeNeSw;
    case 2:
      return GuideCursor::ResizeHorizontal;
    default:
      return GuideCursor::ResizeNwSe;
  }
}

bool frame_guide_axis(const doc::Document& document, doc::NodeId frame, bool vertical) {
  const std::optional<geom::Transform> t = page_transform(document, frame);
  if (!t) return vertical;
  // The local y axis (0, 1) on the page.
  const double x = t->c, y = t->d;
  return std::abs(y) >= std::abs(x) ? vertical : !vertical;
}

std::optional<std::array<double, 4>> frame_guide_line(const doc::Document& document, doc::NodeId owner, bool vertical,
                                                      double offset) {
  const doc::Node* node = document.node(owner);
  if (!node || node->is(doc::NodeType::Page)) return std::nullopt;
  const std::optional<geom::Transform> t = page_transform(document, owner);
  if (!t) return std::nullopt;
  // The ends lie on the edges of the owner's box. For a frame 300 high at (100, 100), a vertical
  // guide at 20 runs from (120, 100) to (120, 400).
  const geom::Point a = t->apply(vertical ? geom::Point{offset, 0} : geom::Point{0, offset});
  const geom::Point b = t->apply(vertical ? geom::Point{offset, node->height} : geom::Point{node->width, offset});
  if (!finite(a.x) || !finite(a.y) || !finite(b.x) || !finite(b.y)) return std::nullopt;
  return std::array<double, 4>{a.x, a.y, b.x, b.y};
}

// The reverse of frame_guide_line: a page point at x = 150 over an unrotated frame at x = 100
// gives 50. The offset is not limited to the frame's box, so it may be negative or larger than its
// size.
std::optional<double> frame_guide_offset(const doc::Document& document, doc::NodeId owner, bool vertical, double x,
                                         double y) {
  if (is_page(document, owner)) {
    const double v = vertical ? x : y;
    return finite(v) ? std::optional<double>(v) : std::nullopt;
  }
  const std::optional<geom::Transform> t = page_transform(document, owner);
  // A transform flattened to zero width or height has no inverse, so no offset can be found.
  if (!t || !geom::is_invertible(*t)) return std::nullopt;
  const geom::Point local = geom::affine_inverse(*t).apply({x, y});
  const double v = vertical ? local.x : local.y;
  return finite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<doc::NodeId> selection_top_frame(const engine::OpenDoc& tab) {
  if (tab.selection.empty()) return std::nullopt;
  const doc::Document& document = *tab.document;
  // The chain from the layer up to the page's child.
  std::vector<const doc::Node*> chain;
  std::optional<doc::NodeId> at = tab.selection.front();
  for (std::size_t steps = 0; at && steps < kMaxAncestorSteps; ++steps) {
    const doc::Node* node = document.node(*at);
    if (!node) return std::nullopt;
    if (node->is(doc::NodeType::Page)) break;
    chain.push_back(node);
    at = node->parent;
  }
  // Walks from the page's child inwards, and the first layer that is not a section decides. A
  // frame inside a section is found, while a frame inside a group gives nothing.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->is(doc::NodeType::Section)) continue;
    if (doc::is_frame_like((*it)->type())) return (*it)->id;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<GuideDrag> guide_drag(const WidgetMemory& memory) { return memory.get<GuideDrag>(drag_key()); }
std::optional<GuideRef> guide_preview(const WidgetMemory& memory) { return memory.get<GuideRef>(preview_key()); }

GuidePanelResult guides_panel(EditorApp& app, WidgetMemory& memory, const Rect& canvas, const GuidePointer& in) {
  GuidePanelResult out;
  const engine::OpenDoc* tab = app.engine.active_tab();
  // Turning the rulers off during a drag also drops it, with no command.
  if (!tab || !tab->view.rulers) {
    end_drag(memory);
    app.guide_distances.clear();
    return out;
  }
  const engine::ViewState& view = tab->view;

  // The drag is a copy, so it stays usable after end_drag removes the stored one.
  if (const std::optional<GuideDrag> drag = guide_drag(memory)) {
    // Escape cancels; a button that is up without a release this frame
    // means the release went elsewhere: the drag ends with no command.
    if (in.escape || (!in.down && !in.released)) {
      end_drag(memory);
      app.guide_distances.clear();
      out.taken = true;
      out.repaint = true;
      return out;
    }
    const auto page_point = screen_to_page(view, canvas, in.x, in.y);
    // The guide goes to the pointer itself, not by the distance moved: one at 300 grabbed at 301
    // and dragged to 350 ends at 350.
    const std::optional<GuideRef> preview = preview_for(*tab->document, *tab, *drag, page_point[0], page_point[1]);
    if (preview) {
      memory.store<GuideRef>(preview_key(), *preview);
      out.cursor = guide_hover_cursor(guide_screen_segment(view, canvas, *preview));
    } else {
      memory.remove<GuideRef>(preview_key());
      out.cursor = drag->vertical ? GuideCursor::ResizeHorizontal : GuideCursor::ResizeVertical;
    }
    // Assigned on every frame of the drag, so the lines disappear as soon as Alt is let go and on
    // the release itself.
    app.guide_distances = in.alt && !in.released ? drag_distance_lines(*tab->document, *drag, preview)
                                                 : std::vector<engine::MeasureLine>{};
    out.taken = true;
    out.repaint = true;
    if (in.released) {
      // The stored drag is cleared before the command runs, so anything the command sets off finds
      // no drag under way.
      end_drag(memory);
      finish_drag(app, *tab, canvas, *drag, preview, in);
    }
    return out;
  }

  const float top_edge = canvas.min_y + kRulerThickness, left_edge = canvas.min_x + kRulerThickness;
  const bool in_top = in.y >= canvas.min_y && in.y <= top_edge;
  const bool in_left = in.x >= canvas.min_x && in.x <= left_edge;
  // The bands are tested before the tool and the guides, so rulers work with any tool and cover
  // the guides beneath them.
  if (in_top || in_left) {
    out.taken = true;
    // The corner, and the bands' inner edges, do nothing.
    if ((in_top && in_left) || in.y == top_edge || in.x == left_edge) return out;
    const bool vertical = in_left;
    out.cursor = vertical ? GuideCursor::ResizeHorizontal : GuideCursor::ResizeVertical;
    if (!in.pressed) return out;
    // The owner and index are placeholders, since preview_for picks the owner from the pointer on
    // the following calls. Alt makes no duplicate here.
    memory.store<GuideDrag>(drag_key(), GuideDrag{true, selection_top_frame(*tab), 0, -1, vertical, false});
    out.repaint = true;
    return out;
  }

  // Other tools, and an open vector or text edit, leave the pointer untaken.
  if (app.engine.tool != engine::Tool::Move || !no_edit_session(*tab)) return out;
  const std::shared_ptr<const std::vector<GuideRef>> guides = collect_guides(app.engine, memory);
  const std::optional<GuideRef> hit = guide_at_point(view, canvas, *guides, in.x, in.y);
  if (!hit) return out;
  out.taken = true;
  out.cursor = guide_hover_cursor(guide_screen_segment(view, canvas, *hit));
  if (!in.pressed && !in.secondary_click) return out;
  // Read before "guide.select" runs; nothing below reads the tab once that command has returned.
  std::optional<doc::NodeId> measuring = selection_top_frame(*tab);
  if (!measuring && hit->kind == GuideKind::Frame) measuring = hit->owner;
  run(app, "guide.select",
      engine::guide_args_with_frame(
          json::Value(json::Object{{"index", json::Value(static_cast<std::uint64_t>(hit->index))}}),
          hit->owner, tab->page.value_or(0)));
  // A right click selects the guide but starts no drag, even if the primary button went down in
  // the same frame.
  if (in.secondary_click) {
    out.context_menu = true;
    return out;
  }
  // Alt at the moment of the press settles whether this is a duplicate. Pressing or releasing it
  // later only switches the distance lines.
  memory.store<GuideDrag>(drag_key(),
                          GuideDrag{false, measuring, hit->owner, hit->index, hit->vertical, in.alt});
  out.repaint = true;
  return out;
}

}  // namespace sketvane::ui
