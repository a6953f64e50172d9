/*
 * Turns the active tab's view, selection and tool overlay into a flat list of shapes laid over the
 * drawn document. canvas_view appends to the list in numbered steps, and that order is the
 * stacking order: later shapes cover earlier ones, so the rulers end on top. Document positions
 * are kept in page units and taken to the screen through the context just before a shape is added.
 * The boxes of the page's top-level layers come from a small per-thread cache keyed by document
 * version and page, which is pruned at the start of each frame, before anything refers into it.
 * Besides the shapes, the caller gets the page corners of each frame title drawn, for hit testing.
 */
#include "ui/overlays/canvas_painter.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/components/slot_queries.hpp"
#include "engine/props/node_props.hpp"
#include "pathops/layout_grid.hpp"
#include "ui/overlays/frame_label.hpp"
#include "ui/overlays/layer_outlines.hpp"
#include "ui/overlays/measure_overlay.hpp"
#include "ui/overlays/selection_box.hpp"
#include "ui/overlays/selection_facts.hpp"
#include "ui/overlays/text_overlay.hpp"
#include "ui/overlays/vector_overlay.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

// In these tints no colour channel exceeds the last one, alpha: they are premultiplied. A new tint
// must be scaled the same way, or it comes out too bright.
constexpr Rgba kMarqueeFill = rgba(1, 15, 26, 26);
constexpr Rgba kDropCellFill = rgba(2, 18, 31, 31);
constexpr Rgba kRulerBand = rgba(2, 23, 38, 38);
constexpr Rgba kSwapFill = rgba(18, 9, 31, 31);
constexpr Rgba kPixelGrid = rgba(0, 0, 0, 18);
// Bounds the walk up the parents, so a damaged document whose parents form a loop still ends it.
constexpr int kMaxAncestors = 10'001;

// Sections carry a title but are left out of frame_outlined below; otherwise the two lists are the
// same.
bool has_title(doc::NodeType t) {
  using T = doc::NodeType;
  return t == T::Frame || t == T::Section || t == T::Component || t == T::ComponentSet || t == T::Instance;
}

bool frame_outlined(doc::NodeType t) {
  using T = doc::NodeType;
  return t == T::Frame || t == T::Component || t == T::ComponentSet || t == T::Instance;
}

// The layer's rotation on the page in degrees: (1, 0) carried through the
// linear parts of its transform and its ancestors'.
double world_rotation_degrees(const doc::Document& document, NodeId id) {
  // Starts with the layer's own transform and works outwards, so the rotations add up: 30 degrees
  // inside a parent turned by 30 gives 60. Offsets are left out because a direction has no
  // position.
  double x = 1, y = 0;
  std::optional<NodeId> at = id;
  for (int i = 0; at && i < kMaxAncestors; ++i) {
    const doc::Node* n = document.node(*at);
    if (!n || n->is(doc::NodeType::Page)) break;
    const geom::Transform& t = n->transform;
    // Both products need the old x and y, so neither may be stored before the two are worked out.
    const double nx = t.a * x + t.c * y, ny = t.b * x + t.d * y;
    x = nx;
    y = ny;
    at = n->parent;
  }
  // A vertical flip alone leaves (1, 0) as it is and counts as 0 degrees, while a horizontal flip
  // gives 180.
  return std::atan2(y, x) * 180.0 / 3.14159265358979323846;
}

// The page counts as being on itself. A missing layer, a chain that ends without meeting the page,
// or one longer than the bound gives false.
bool on_page(const doc::Document& document, NodeId id, NodeId page) {
  std::optional<NodeId> at = id;
  for (int i = 0; at && i < 10'000; ++i) {
    if (*at == page) return true;
    const doc::Node* n = document.node(*at);
    if (!n) return false;
    at = n->parent;
  }
  return false;
}

// A 60% version of an opaque colour, premultiplied: a byte of 200 becomes 120. The upper two bytes
// are set to 153, which is 0.6 of 255, whatever the base holds there, so this suits only bases
// where both are 255.
Rgba operand_colour(Rgba base) {
  auto scaled = [&](int shift) {
    const double v = std::floor(double(base >> shift & 0xff) * 0.6 + 0.5);
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0));
  };
  return scaled(0) | scaled(8) << 8 | 153u << 16 | 153u << 24;
}

// Sorts two opposite corners, so a box dragged up or to the left still has its minimum first.
Rect screen_box(Vec2 a, Vec2 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void paint_slot_marks(const CanvasContext& ctx, ShapeList& out, const doc::Document& document,
                      const std::vector<NodeId>& owners) {
  std::vector<std::pair<NodeId, std::string>> slots;
  for (NodeId owner : owners) {
    for (auto& s : engine::find_slots(document, owner)) slots.push_back(std::move(s));
  }
  // The drop target may lie in a slot whose owner is not among those given. It is added only when
  // not listed yet, otherwise its outline and name would be drawn twice.
  if (const auto& drop = ctx.overlay.drop_target) {
    const bool listed = std::any_of(slots.begin(), slots.end(), [&](const auto& s) { return s.first == *drop; });
    if (!listed) {
      if (auto slot = engine::containing_slot(document, *drop)) slots.emplace_back(*drop, slot->name);
    }
  }
  for (const auto& [layer, name] : slots) {
    if (!document.node(layer)) continue;
    const auto q = quad_to_screen(ctx, layer_page_corners(document, layer));
    if (!rects_meet(points_box(q), ctx.canvas)) continue;
    // The first corner is repeated at the end because the path is not closed by itself.
    add_dashed_path(out, {q[0], q[1], q[2], q[3], q[0]}, {1, kComponentPurple});
    const Vec2 size = ctx.measure ? ctx.measure(name, 10, FontFace::Proportional) : Vec2{0, 10};
    // At least 11 high so that the icon fits even beside smaller text. The 14 in the width is the
    // icon's 11 and a gap of 3.
    const float h = std::max(size.y, 11.0f), w = size.x + 14;
    // The name must fit along the slot's top edge, measured along its slope when rotated. A name
    // 40 wide needs an edge of 54; on a shorter one only the dashed outline remains.
    if (w > std::hypot(q[1].x - q[0].x, q[1].y - q[0].y)) continue;
    const float top = q[0].y - (h + 2);
    out.add(IconShape{{q[0].x, top + (h - 11) / 2, q[0].x + 11, top + (h - 11) / 2 + 11}, Icon::Slot,
                      kComponentPurple});
    if (!name.empty()) {
      out.add(TextShape{{q[0].x + 14, top + (h - size.y) / 2}, name, 10, FontFace::Proportional, kComponentPurple});
    }
  }
}

void paint_rulers(const CanvasContext& ctx, ShapeList& out, const doc::Document& document,
                  const std::vector<NodeId>& selection) {
  const float L = ctx.canvas.min_x, T = ctx.canvas.min_y, R = ctx.canvas.max_x, B = ctx.canvas.max_y;
  out.add(RectShape{{L, T, R, T + 20}, 0, ctx.tokens.bg_panel});
  out.add(RectShape{{L, T, L + 20, B}, 0, ctx.tokens.bg_panel});
  const double s = ruler_step(ctx.zoom());
  if (!selection.empty()) {
    // The selection's extent is laid on the rulers before the ticks, so that the numbers stay
    // readable over it.
    if (auto bounds = doc::nodes_bounds(document, selection)) {
      const Vec2 a = ctx.to_screen(bounds->x0, bounds->y0), b = ctx.to_screen(bounds->x1, bounds->y1);
      out.add(RectShape{{a.x, T, b.x, T + 20}, 0, kRulerBand});
      out.add(RectShape{{L, a.y, L + 20, b.y}, 0, kRulerBand});
    }
  }
  const geom::Point top_left = ctx.to_page({L, T}), bottom_right = ctx.to_page({R, B});
  // A bound on the ticks keeps a damaged view from looping for ever.
  constexpr int kMaxTicks = 4096;
  int ticks = 0;
  // Starts at the multiple of the step at or before the edge, so the ticks stay on round numbers
  // as the view moves: with a step of 100, a left edge at 130 starts at 100 and one at -30 starts
  // at -100.
  for (double x = std::floor(top_left.x / s) * s; x <= bottom_right.x && ticks < kMaxTicks; x += s, ++ticks) {
    const float sx = ctx.to_screen(x, 0).x;
    out.add(LineShape{{sx, T + 14}, {sx, T + 20}, {1, ctx.tokens.text_tertiary}});
    out.add(TextShape{{sx + 2, T + 3}, measure_text(x), 9, FontFace::Proportional, ctx.tokens.text_secondary});
  }
  // The vertical ruler gets the full bound for itself, however many ticks the horizontal one used.
  ticks = 0;
  for (double y = std::floor(top_left.y / s) * s; y <= bottom_right.y && ticks < kMaxTicks; y += s, ++ticks) {
    const float sy = ctx.to_screen(0, y).y;
    out.add(LineShape{{L + 14, sy}, {L + 20, sy}, {1, ctx.tokens.text_tertiary}});
    out.add(TextShape{{L + 3, sy + 2}, measure_text(y), 9, FontFace::Proportional, ctx.tokens.text_secondary});
  }
  out.add(LineShape{{L, T + 20}, {R, T + 20}, {1, ctx.tokens.border}});
  out.add(LineShape{{L + 20, T}, {L + 20, B}, {1, ctx.tokens.border}});
}

// The page's top-level layers (and those of its shown sections) with their
// page boxes, for one document version and page. Frames at rest and while
// the view moves only look through this flat list, instead of walking the
// document's records for every top-level layer in every frame. The entry
// holds its version, so that version cannot be changed in place while kept.
struct TopLayerBoxes {
  std::shared_ptr<const doc::Document> version;
  NodeId page = 0;
  std::vector<std::pair<NodeId, geom::Bounds>> layers;
};

// Two versions cover a window drawing its document while a second window or
// a preview shows another; more only cost a rebuild.
thread_local std::array<TopLayerBoxes, 2> kept_top_layers;
// The entry to overwrite next. It and the list are per thread, so no lock is needed.
thread_local std::size_t next_top_layers = 0;

// A version nobody but this list holds any more (its tab was closed or
// edited) is let go, so a closed document's memory is not kept.
void forget_unused_top_layers() {
  for (TopLayerBoxes& k : kept_top_layers) {
    // A count of 1 means that this entry is the sole holder. Clearing it destroys references
    // handed out by top_layer_boxes, so this must not run while one is in use.
    if (k.version && k.version.use_count() == 1) k = {};
  }
}

const TopLayerBoxes& top_layer_boxes(const std::shared_ptr<const doc::Document>& version, NodeId page) {
  auto& kept = kept_top_layers;
  std::size_t& next = next_top_layers;
  for (const TopLayerBoxes& k : kept) {
    // Versions are compared by address, not content, which is enough because a kept version cannot
    // change in place.
    if (k.version == version && k.page == page) return k;
  }
  TopLayerBoxes& k = kept[next];
  // The entries are replaced in turn, whichever was used last. The returned reference points into
  // the list, so a later call for another version or page may overwrite what it refers to.
  next = (next + 1) % kept.size();
  k.version = version;
  k.page = page;
  k.layers.clear();
  std::vector<NodeId> top;
  visible_top_layers(*version, page, 0, top);
  for (NodeId id : top) {
    // A layer without bounds is left out, and so gets neither layout grids nor a title.
    if (const auto bounds = doc::world_bounds(*version, id)) k.layers.emplace_back(id, *bounds);
  }
  return k;
}

}  // namespace

double ruler_step(double zoom) {
  if (zoom >= 50) return 1;
  for (double s : {2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0}) {
    if (s * zoom >= 50) return s;
  }
  return 10000;
}

std::vector<FrameTitleHit> canvas_view(const CanvasContext& ctx, ShapeList& out) {
  std::vector<FrameTitleHit> hits;
  forget_unused_top_layers();
  const engine::OpenDoc* tab = ctx.tab();
  if (!tab) return hits;
  const doc::Document& document = *tab->document;
  const NodeId page = tab->page.value_or(0);
  const engine::ViewState& view = tab->view;
  const std::vector<NodeId>& selection = tab->selection;
  const engine::ToolOverlay& overlay = ctx.overlay;
  const engine::Tool tool = ctx.engine->tool;
  const Rect& canvas = ctx.canvas;
  // What the selection's outlines, marks and titles need, kept by the caller
  // for the snapshot and selection, or worked out here.
  std::shared_ptr<const SelectionFacts> facts = ctx.selection_facts;
  // The facts must belong to this document version and selection: the outlines, slot marks and
  // titles below rely on them without checking again.
  if (!facts) facts = std::make_shared<const SelectionFacts>(selection_facts(document, selection));
  auto selected = [&](NodeId id) { return facts->selected(id); };

  // 1. Pixel grid, from zoom 4.
  if (view.pixel_grid && view.zoom >= 3.999999999) {
    const geom::Point tl = ctx.to_page({canvas.min_x, canvas.min_y});
    const geom::Point br = ctx.to_page({canvas.max_x, canvas.max_y});
    // Far out on the page (past 2 to the 53rd) whole units are no longer
    // distinct numbers: adding one changes nothing, and the lines would
    // never end. There is no grid to show there; the count bounds the rest.
    constexpr int kMaxLines = 16384;
    const double x0 = std::floor(tl.x), y0 = std::floor(tl.y);
    for (int i = 0; x0 + 1 > x0 && x0 + i <= br.x && i < kMaxLines; ++i) {
      const float sx = ctx.to_screen(x0 + i, 0).x;
      out.add(LineShape{{sx, canvas.min_y}, {sx, canvas.max_y}, {1, kPixelGrid}});
    }
    for (int i = 0; y0 + 1 > y0 && y0 + i <= br.y && i < kMaxLines; ++i) {
      const float sy = ctx.to_screen(0, y0 + i).y;
      out.add(LineShape{{canvas.min_x, sy}, {canvas.max_x, sy}, {1, kPixelGrid}});
    }
  }

  // 2. Layout grids and frame names of the top-level layers.
  std::optional<NodeId> focus = tab->edit.dev_focus;
  // A focused layer on another page is ignored; otherwise the loop below would skip every layer of
  // this page.
  if (focus && !on_page(document, *focus, page)) focus.reset();
  // The margin of 20 screen points keeps layers just off the canvas in the loop, since a title can
  // reach further than its frame.
  const Rect grown{canvas.min_x - 20, canvas.min_y - 20, canvas.max_x + 20, canvas.max_y + 20};
  // The view only moves and scales, so the test can be made on the page
  // with the grown canvas taken there once.
  const geom::Point seen_a = ctx.to_page({grown.min_x, grown.min_y});
  const geom::Point seen_b = ctx.to_page({grown.max_x, grown.max_y});
  const double seen_x0 = std::min(seen_a.x, seen_b.x), seen_x1 = std::max(seen_a.x, seen_b.x);
  const double seen_y0 = std::min(seen_a.y, seen_b.y), seen_y1 = std::max(seen_a.y, seen_b.y);
  for (const auto& [id, bounds] : top_layer_boxes(tab->document.shared(), page).layers) {
    if (focus && id != *focus) continue;
    // Written as a negated "overlaps" so that a box with a coordinate that is not a number is
    // skipped too.
    if (!(bounds.x0 <= seen_x1 && bounds.x1 >= seen_x0 && bounds.y0 <= seen_y1 && bounds.y1 >= seen_y0)) continue;
    const doc::Node* n = document.node(id);
    // Grid bands are drawn as upright rectangles from two opposite corners, which would be wrong
    // for a rotated layer, so those show no grid.
    if (view.layout_grids && !n->rare().grids.empty() && std::abs(world_rotation_degrees(document, id)) < 1e-6) {
      const geom::Transform t = doc::world_transform(document, id);
      for (const doc::LayoutGrid& grid : n->rare().grids) {
        if (!grid.visible) continue;
        const Rgba colour = document_colour(grid.color);
        for (const pathops::GridRect& r : pathops::layout_grid_lines(grid, n->width, n->height)) {
          const Vec2 a = ctx.to_screen(t.apply({r.x0, r.y0})), b = ctx.to_screen(t.apply({r.x1, r.y1}));
          if (grid.kind == doc::GridKind::Grid) {
            out.add(LineShape{a, b, {1, colour}});
          } else {
            out.add(RectShape{screen_box(a, b), 0, colour});
          }
        }
      }
    }
    // With a layer in focus no titles are drawn, not even its own, and the returned list stays
    // empty.
    if (!focus && has_title(n->type())) {
      const LabelQuad q = frame_label(ctx, out, document, id, selected(id), ctx.hovered_layer == id);
      if (q.drawn) {
        FrameTitleHit hit{id, {}};
        // Corners are stored in page units, so a pointer has to be taken to the page before it is
        // tested against them.
        for (std::size_t i = 0; i < 4; ++i) hit.corners[i] = ctx.to_page(q.corners[i]);
        hits.push_back(hit);
      }
    }
  }

  // 3. Prototype connections belong to the prototype editor, drawn there.

  // 4. Hover outline.
  if (ctx.hovered_layer && !selected(*ctx.hovered_layer) && (tool == engine::Tool::Move || tool == engine::Tool::Scale) &&
      ctx.engine->prefs.highlight_on_hover && !overlay.measure_box) {
    paint_layer_outline(ctx, out, document, *ctx.hovered_layer,
                        {1.5f, hover_outline_color(document, *ctx.hovered_layer)});
  }

  // 5. The other operands of the boolean group a selected or hovered layer
  // is in.
  std::vector<NodeId> also;
  if (tab->edit.vector_edit) also.push_back(tab->edit.vector_edit->id);
  if (ctx.hovered_layer) also.push_back(*ctx.hovered_layer);
  // The layers being vector-edited or hovered change apart from the selection, so their groups are
  // added here to the operands already known from the facts.
  const std::vector<NodeId> operands = operands_with(*facts, document, also);
  for (NodeId id : operands) {
    // Selected operands are left to the selection's own drawing in step 13.
    if (selected(id)) continue;
    paint_layer_outline(ctx, out, document, id, {1, operand_colour(is_component_related(document, id) ? kComponentPurple : kAccent)});
  }

  // 6. View-option outlines.
  if (view.mask_outlines || view.frame_outlines || view.show_slices) {
    for (NodeId id : doc::subtree_ids(document, page)) {
      const doc::Node* n = document.node(id);
      if (!n || !n->visible) continue;
      // A layer gets at most one of these outlines, and the mask's comes first: a frame used as a
      // mask shows the frame outline only while mask outlines are off.
      if (view.mask_outlines && n->is_mask) {
        paint_layer_outline(ctx, out, document, id, {1, kAccent});
      } else if (view.frame_outlines && frame_outlined(n->type())) {
        paint_layer_outline(ctx, out, document, id, {1, ctx.tokens.text_secondary});
      } else if (view.show_slices && n->is(doc::NodeType::Slice)) {
        const auto q = quad_to_screen(ctx, layer_page_corners(document, id));
        add_dashed_path(out, {q[0], q[1], q[2], q[3], q[0]}, {1, ctx.tokens.text_secondary});
      }
    }
  }

  // 7. Drop target.
  if (overlay.drop_target && document.node(*overlay.drop_target)) {
    const bool slot = engine::containing_slot(document, *overlay.drop_target).has_value();
    add_closed_quad(out, quad_to_screen(ctx, layer_page_corners(document, *overlay.drop_target)),
                    {1, slot ? kComponentPurple : kAccent});
  }

  // 8. Slot marks.
  paint_slot_marks(ctx, out, document, facts->slot_owners);

  // 9. Swap target.
  if (overlay.swap_target && document.node(*overlay.swap_target)) {
    const auto q = quad_to_screen(ctx, layer_page_corners(document, *overlay.swap_target));
    out.add(PathShape{{q[0], q[1], q[2], q[3]}, true, kSwapFill, {0, 0}});
    add_closed_quad(out, q, {2, kComponentPurple});
    const std::string_view text = tr("Swap instance");
    const Vec2 size = ctx.measure ? ctx.measure(text, 10, FontFace::Semibold) : Vec2{0, 10};
    // The label hangs from the top left of the box around all four corners, so it stays above a
    // rotated layer instead of following its first corner.
    float x = q[0].x, y = q[0].y;
    for (const Vec2& p : q) {
      x = std::min(x, p.x);
      y = std::min(y, p.y);
    }
    // The label is 18 high, from y - 22 to y - 4, and its icon and text are centred on the same y
    // - 13. The extra width of 26 is 20 before the text and 6 after it.
    out.add(RectShape{{x, y - 22, x + size.x + 26, y - 4}, 4, kComponentPurple});
    out.add(IconShape{{x + 6, y - 18, x + 16, y - 8}, Icon::Instance, kWhite});
    out.add(TextShape{{x + 20, y - 13 - size.y / 2}, std::string(text), 10, FontFace::Semibold, kWhite});
  }

  // 10. Insert line.
  if (const auto& l = overlay.insert_line) {
    out.add(LineShape{ctx.to_screen((*l)[0], (*l)[1]), ctx.to_screen((*l)[2], (*l)[3]), {2, kAccent}});
  }

  // 11. Drop cell.
  if (const auto& c = overlay.drop_cell) {
    const Vec2 a = ctx.to_screen((*c)[0], (*c)[1]), b = ctx.to_screen((*c)[2], (*c)[3]);
    const Rect r = screen_box(a, b);
    out.add(RectShape{r, 2, kDropCellFill});
    add_dashed_path(out, {{r.min_x, r.min_y}, {r.max_x, r.min_y}, {r.max_x, r.max_y}, {r.min_x, r.max_y}, {r.min_x, r.min_y}},
                    {1.5f, kAccent});
  }

  // 12. Vector edit mode; 13. the selection.
  std::optional<Rect> size_label;
  if (tab->edit.vector_edit) size_label = paint_vector_edit_step(ctx, out);
  // The selection box gives way to both kinds of editing, so at most one of these two steps sets
  // the size label.
  if (!tab->edit.text_edit && !selection.empty() && !tab->edit.vector_edit) size_label = paint_selection(ctx, out);

  // 14. Shape builder.
  if (tool == engine::Tool::ShapeBuilder) paint_shape_builder(ctx, out);
  // 15. Text editing.
  if (tab->edit.text_edit) text_edit_overlay(ctx, out);

  // 16. Measure overlay, clear of the size label.
  std::vector<Rect> taken;
  // The label's place is known only after steps 12 and 13, so measuring has to come after them.
  if (size_label) taken.push_back(*size_label);
  measure_overlay(ctx, out, taken);

  // 17. Marquee, or the keyboard's selection box.
  const std::optional<engine::Quad> marquee = overlay.marquee ? overlay.marquee : ctx.a11y_selection_box;
  if (marquee) {
    // The corners come in the order of the drag, so they are sorted on the screen before the box
    // is drawn.
    const Rect r = screen_box(ctx.to_screen((*marquee)[0], (*marquee)[1]), ctx.to_screen((*marquee)[2], (*marquee)[3]));
    out.add(RectShape{r, 0, kMarqueeFill});
    out.add(RectShape{r, 0, 0, {1, kAccent}, true});
  }

  // 18. Pen.
  if (!overlay.pen.empty()) {
    if (tool == engine::Tool::Pencil) {
      std::vector<Vec2> pts;
      // The pencil's points form one open line, while other tools show each point as a dot, with
      // the rubber line as the segment still following.
      for (const geom::Point& p : overlay.pen) pts.push_back(ctx.to_screen(p));
      out.add(PathShape{std::move(pts), false, 0, {2, ctx.tokens.text}});
    } else {
      for (const geom::Point& p : overlay.pen) out.add(CircleShape{ctx.to_screen(p), 3.5f, kWhite, {1, kAccent}});
      if (const auto& r = overlay.rubber) {
        out.add(LineShape{ctx.to_screen((*r)[0], (*r)[1]), ctx.to_screen((*r)[2], (*r)[3]), {1, kAccent}});
      }
    }
  }

  // 19. Brush.
  if (const auto& b = overlay.brush) {
    const Vec2 c = ctx.to_screen((*b)[0], (*b)[1]);
    // The radius is in page units, so the circle grows with the view: 12 at zoom 2 is drawn as 24.
    const float r = static_cast<float>((*b)[2] * view.zoom);
    // The wider white ring goes first and leaves a rim of 0.75 on either side of the accent ring,
    // so the brush shows on any background.
    out.add(CircleShape{c, r, 0, {3, kWhite}});
    out.add(CircleShape{c, r, 0, {1.5f, kAccent}});
  }

  // 20. Lasso.
  if (overlay.lasso.size() >= 2) {
    std::vector<Vec2> pts;
    for (const geom::Point& p : overlay.lasso) pts.push_back(ctx.to_screen(p));
    // Joins the last point back to the first, so the outline shows the closed area. The check
    // above ensures that there is a first point.
    pts.push_back(pts.front());
    add_dashed_path(out, pts, {1, kAccent});
  }

  // 21. Ruler guides; 22. rulers.
  guide_overlay(ctx, out);
  // Drawn after the guides, so the ruler strips cover the ends of the guide lines and anything
  // else that runs under them.
  if (view.rulers) paint_rulers(ctx, out, document, selection);
  return hits;
}

}  // namespace sketvane::ui
