// The drag steps: one per pointer move while a button is held. The
// editing steps rebuild their whole edit from the gesture's start document
// for the current pointer position (`live_edit`), so rounding never adds
// up and a pointer held still changes nothing.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "doc/tree/geometry.hpp"
#include "doc/tree/hit_testing.hpp"
#include "doc/tree/search.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/arc_handles.hpp"
#include "engine/canvas/canvas_ops.hpp"
#include "engine/canvas/corner_handles.hpp"
#include "engine/canvas/drawn_layers.hpp"
#include "engine/canvas/layer_boxes.hpp"
#include "engine/canvas/layer_transform.hpp"
#include "engine/canvas/layout_queries.hpp"
#include "engine/canvas/measure_lines.hpp"
#include "engine/canvas/selection.hpp"
#include "engine/canvas/spacing_snap.hpp"
#include "engine/canvas/tool_overlay.hpp"
#include "engine/canvas/transform_box.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/cmd/pointer_tools_p.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/engine.hpp"
#include "engine/props/node_props.hpp"
#include "engine/props/sizing.hpp"
#include "engine/support/labels.hpp"

namespace sketvane::engine {

namespace {

using doc::NodeType;
using geom::Point;
using geom::Transform;

constexpr double kDegrees = 180.0 / std::numbers::pi;

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
double round_half_away(double v) { return std::round(v); }

// Looks at the off-diagonal terms, so a frame that is mirrored or turned by exactly 180 degrees
// counts as not rotated: its sides still run along the page axes.
bool is_rotated(const Transform& t) { return std::abs(t.b) >= 0.0000001 || std::abs(t.c) >= 0.0000001; }

// The linear part of `t` undone on a vector.
Point unapply_linear(const Transform& t, Point v) {
  // Inverse of the 2x2 part; the translation plays no role for a vector. With a = d = 2 and b = c
  // = 0, (4, 6) becomes (2, 3). A flattened transform has a zero determinant and gives values that
  // aren't finite, which the caller has to check for.
  const double det = t.a * t.d - t.b * t.c;
  return {(t.d * v.x - t.c * v.y) / det, (-t.b * v.x + t.a * v.y) / det};
}

// Lets the editing steps pass on a document error in the error type that the pointer tools return.
std::expected<void, CommandError> from_doc(std::expected<void, doc::DocError> r) {
  if (!r) return std::unexpected(doc::command_error_from(r.error()));
  return {};
}

bool has_layout(const doc::Document& d, NodeId id) {
  const doc::Node* n = d.node(id);
  return n && n->layout.has_value();
}

// ---- marquee, pan

std::expected<void, CommandError> marquee_step(Engine& engine, MarqueeDrag m, const PointerEvent& e) {
  // A NaN coordinate falls back to the press, so the marquee has no extent on that axis instead of
  // spreading NaN into the box.
  const double x = std::isnan(e.x) ? m.start.x : e.x;
  const double y = std::isnan(e.y) ? m.start.y : e.y;
  // Sorting the corners lets the marquee be dragged in any direction from the press.
  const geom::Bounds box{std::min(m.start.x, x), std::min(m.start.y, y), std::max(m.start.x, x),
                         std::max(m.start.y, y)};
  engine.overlay.marquee = Quad{box.x0, box.y0, box.x1, box.y1};
  // The container searched first: the scope, or the page for a deep
  // marquee (Cmd, which may change from step to step) or one on the page.
  const LayerBoxIndex* index = e.cmd || !m.scope ? m.page_index.get() : m.scope_index.get();
  // With Shift at the press, the selection from before the drag goes in as the base on each step.
  // It isn't the current selection, so layers the marquee has left again can drop out.
  auto picked =
      marquee_select(engine, box, m.scope, e.cmd, m.additive ? m.previous : std::vector<NodeId>{}, index);
  if (!picked) return std::unexpected(picked.error());
  // The selection is set just when the result differs, so moving the pointer over the same layers
  // causes no selection change.
  if (*picked != current_selection(engine)) set_selection(engine, std::move(*picked));
  pointer_state(engine).drag = std::move(m);
  return {};
}

// Works from screen positions, because the page position under the pointer shifts as the view
// itself moves. The centre is computed from the one at the press: with 0.5 page units per screen
// point, a pointer 100 points to the right puts the centre 50 units to the left of where it
// started.
std::expected<void, CommandError> pan_step(Engine& engine, PanDrag p, const PointerEvent& e) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const double unit = page_per_screen(e.zoom);
  tab->view.center_x = p.centre_start.x - (e.sx - p.screen_start.x) * unit;
  tab->view.center_y = p.centre_start.y - (e.sy - p.screen_start.y) * unit;
  ++tab->change_counter;
  pointer_state(engine).drag = p;
  return {};
}

// ---- moving layers

// Moves `moved` into the auto-layout frame and puts them at `index` among
// the children that stay.
std::expected<void, CommandError> reorder_into(doc::Document& d, NodeId target, std::span<const NodeId> moved,
                                               std::uint64_t index) {
  // Layers with another parent are moved in first. Afterwards the frame's child list holds them
  // all, and the new order below can be built from that list alone.
  for (NodeId id : moved) {
    const doc::Node* n = d.node(id);
    if (n && n->parent != target) {
      if (auto r = from_doc(doc::move_node(d, id, target)); !r) return r;
    }
  }
  const doc::Node* frame = d.node(target);
  // The index counts just the children that stay. With children A, B, C, D, moving B to index 2
  // leaves A, C, D and gives A, C, B, D.
  if (!frame) return std::unexpected(CommandError::no_such_node(target));
  std::vector<NodeId> children;
  for (NodeId c : frame->children)
    if (std::find(moved.begin(), moved.end(), c) == moved.end()) children.push_back(c);
  // An index past the end appends. The position goes up with each insertion, so the moved layers
  // keep their order among themselves.
  std::size_t at = std::min<std::uint64_t>(index, children.size());
  for (NodeId id : moved) children.insert(children.begin() + static_cast<std::ptrdiff_t>(at++), id);
  // An unchanged order doesn't ask for write access to the frame at all.
  if (children != frame->children) d.get_node_mut(target)->children = std::move(children);
  return {};
}

// Works out the offset from the press, then lets one edit decide between three outcomes: into a
// grid cell, into an auto-layout flow, or a free move by the offset. The variables filled in by
// the edit then drive the overlay, so the overlay has to be set after live_edit has run.
std::expected<void, CommandError> move_step(Engine& engine, MoveDrag m, const PointerEvent& e) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const double unit = page_per_screen(e.zoom);
  Point delta{e.x - m.start.x, e.y - m.start.y};
  // A pointer off the number line moves nothing: the document holds only
  // finite numbers.
  const bool finite = std::isfinite(delta.x) && std::isfinite(delta.y);
  // Up to 3 screen points of travel count as a click, not a drag. The test applies until the first
  // real move; later the layers follow the pointer even back to within that distance.
  if (!finite || (!m.moved && std::hypot(delta.x, delta.y) / unit < 3)) {
    pointer_state(engine).drag = std::move(m);
    return {};
  }
  // Shift keeps the axis with the larger travel. On a tie the vertical movement stays, since the
  // comparison is strict.
  if (e.shift) {
    if (std::abs(delta.x) > std::abs(delta.y)) {
      delta.y = 0;
    } else {
      delta.x = 0;
    }
  }
  std::vector<GuideLine> guides;
  // The reach is 5 screen points turned into page units, so it feels the same at any zoom. Cmd or
  // Ctrl suspends the snapping for this step.
  if (tab->view.snap_objects && !e.cmd && !e.ctrl && m.snap) {
    SnapResult snapped = snap_moved_box(*m.snap, delta.x, delta.y, 5 * unit);
    delta = delta + Point{snapped.dx, snapped.dy};
    guides = std::move(snapped.guides);
  }
  // Comes after the snap to objects, so whole units have the last word on the offset.
  if (tab->view.snap_pixel && m.snap && m.snap->moving_box) {
    // The box's origin lands on whole units of its frame.
    const Transform& s = m.snap->space;
    const Point local = unapply_linear(s, delta);
    const Point origin{m.snap->moving_box->x0, m.snap->moving_box->y0};
    // Rounds where the box lands, not the distance moved. With the origin at 10.3 and a move of
    // 5.4, the sum 15.7 rounds to 16 and the move becomes 5.7.
    const Point rounded{round_half_away(origin.x + local.x) - origin.x, round_half_away(origin.y + local.y) - origin.y};
    // A space that can't be inverted gives infinite or NaN values here; the unrounded offset is
    // then kept.
    if (std::isfinite(rounded.x) && std::isfinite(rounded.y))
      delta = transform_vector(s, rounded.x, rounded.y);
  }

  const NodeId page = tab->page.value_or(0);
  const Point at{e.x, e.y};
  // Starts as the dragged layers; when duplicating, the edit replaces it by the copies, and the
  // selection and the overlay below read the result.
  std::vector<NodeId> moved = m.ids;
  NodeId target = page;
  bool into_layout = false;
  bool may_change = true;
  std::optional<Insertion> insertion;
  std::optional<GridCell> cell;
  std::optional<NodeId> first_parent_at_start;
  // The parent is read from the gesture's start document, because in the current one an earlier
  // step may already have moved the layer elsewhere.
  if (const doc::Node* first = tab->gesture ? tab->gesture->document->node(m.ids.front()) : nullptr)
    first_parent_at_start = first->parent;

  // Runs against the start document, so nothing an earlier step did is present: copies are made
  // afresh and layers are back under their first parents. It writes its findings to the variables
  // above by reference.
  auto edit = [&](doc::Document& d) -> std::expected<void, CommandError> {
    if (m.duplicate) {
      std::vector<NodeId> copies;
      for (NodeId id : m.ids) {
        const doc::Node* n = d.node(id);
        if (!n) return std::unexpected(CommandError::no_such_node(id));
        const NodeId parent = n->parent.value_or(page);
        // The copy goes directly after its original among the siblings: an original at index 2
        // gets its copy at index 3. If the original isn't in the parent's list, no position is
        // passed.
        std::optional<std::size_t> position;
        if (const doc::Node* p = d.node(parent)) {
          auto it = std::find(p->children.begin(), p->children.end(), id);
          if (it != p->children.end()) position = static_cast<std::size_t>(it - p->children.begin()) + 1;
        }
        auto copy = doc::duplicate_subtree(d, id, parent, position);
        if (!copy) return std::unexpected(doc::command_error_from(copy.error()));
        copies.push_back(*copy);
      }
      // From here on the copies are what is moved, and the originals stay where they are.
      moved = std::move(copies);
    }
    // One absolutely placed layer, or one that isn't in the document, is enough to keep the whole
    // group under its present parents.
    may_change = true;
    for (NodeId id : moved) {
      const doc::Node* n = d.node(id);
      if (!n || n->child_layout->absolute) may_change = false;
    }
    const doc::Node* first = d.node(moved.front());
    if (may_change && first && first->parent && refuses_dropped_layers(d, *first->parent)) may_change = false;
    if (may_change) {
      // A copy never goes into the layer it was copied from: released over
      // its original it stays the original's sibling, where a frame would
      // otherwise take it in, half clipped.
      std::vector<NodeId> left_out = moved;
      if (m.duplicate) left_out.insert(left_out.end(), m.ids.begin(), m.ids.end());
      // The moved layers are left out of the search, as they lie under the pointer themselves and
      // would otherwise be found as their own container.
      target = drop_parent_at(d, page, at.x, at.y, left_out, m.drop_index.get());
    } else {
      // Without a change of parent, the first layer's parent stands in as the target. The overlay
      // needs it just for the tests that follow.
      target = first && first->parent ? *first->parent : page;
    }
    // The page is excluded, so a drop on it is a free move even where the page has a layout.
    into_layout = may_change && target != page && has_layout(d, target);
    if (into_layout && d.node(target)->layout->mode == doc::LayoutMode::Grid) {
      // A grid takes the layers in as they come; the first one goes to the
      // cell under the pointer.
      cell = grid_cell_at(d, target, at.x, at.y);
      // Layers already in this grid are not moved again, so they keep their place among its
      // children.
      for (NodeId id : moved) {
        const doc::Node* n = d.node(id);
        if (n && n->parent != target) {
          if (auto r = from_doc(doc::move_node(d, id, target)); !r) return r;
        }
      }
      // Just the lead layer gets a column and row. The others keep the grid placement they have.
      if (cell) {
        doc::Node* lead = d.get_node_mut(moved.front());
        if (!lead) return std::unexpected(CommandError::no_such_node(moved.front()));
        doc::ChildLayout& place = lead->child_layout.mut();
        place.grid_column = cell->column;
        place.grid_row = cell->row;
      }
      return {};
    }
    if (into_layout) {
      // The moved layers are passed along because the index has to count the remaining children,
      // as reorder_into expects. Without an insertion point they go to the front.
      insertion = auto_layout_insert_index(d, target, at.x, at.y, moved);
      return reorder_into(d, target, moved, insertion ? insertion->index : 0);
    }
    // A free move. A layer leaving an auto-layout parent goes to the page first, since a flow
    // would decide its position and the offset would have no effect. A target frame without a
    // layout isn't entered here; it is just highlighted as the drop target.
    for (NodeId id : moved) {
      const doc::Node* n = d.node(id);
      if (may_change && n && n->parent && has_layout(d, *n->parent)) {
        if (auto r = from_doc(doc::move_node(d, id, page)); !r) return r;
      }
      if (auto r = move_by_page_offset(d, id, delta.x, delta.y); !r) return r;
    }
    return {};
  };
  // The selection shows the moved layers, the copies when duplicating.
  if (auto r = live_edit(engine, edit, &moved); !r) return r;

  ToolOverlay& o = engine.overlay;
  if (into_layout) {
    // In a flow the layout decides the position, so guides computed for a free offset would point
    // at places where the layers aren't.
    o.guides.clear();
  } else if (e.alt) {
    // Alt shows the spacing to the neighbours instead of the snap guides.
    const doc::Document& now = *engine.active_tab()->document;
    const std::optional<geom::Bounds> box = doc::nodes_bounds(now, moved);
    o.guides = box ? drag_spacing_lines(now, page, moved, *box) : std::vector<GuideLine>{};
  } else {
    o.guides = std::move(guides);
  }
  o.drop_target.reset();
  // For a layout the highlight shows when the layers would change frames, not while they are
  // reordered inside the frame they came from. Otherwise any container but the page is
  // highlighted, provided the layers may change parents.
  if (into_layout ? target != first_parent_at_start.value_or(0) : (may_change && target != page))
    o.drop_target = target;
  o.insert_line.reset();
  // A grid has its own mark, the cell set further down, so the line is left to flows.
  if (into_layout && !cell) {
    // The moved layers already sit in the flow at their new place: the line
    // goes just before them.
    const doc::Node* flow = engine.active_tab()->document->node(target);
    // Halfway into the gap before the layers: upright at the left edge of
    // a horizontal flow, level at the top edge of a vertical one.
    if (flow && flow->layout && flow->layout->mode != doc::LayoutMode::Grid) {
      const bool upright = flow->layout->mode != doc::LayoutMode::Vertical;
      if (auto line = side_marker_segment(engine, moved, upright, flow->layout->gap))
        o.insert_line = Quad{line->first.x, line->first.y, line->second.x, line->second.y};
    }
  }
  o.drop_cell.reset();
  if (into_layout && cell) o.drop_cell = Quad{cell->bounds.x0, cell->bounds.y0, cell->bounds.x1, cell->bounds.y1};
  // Checked on the edited document, so it comes after the edit. The edit itself stays in place;
  // this is just the sign to the user.
  if (instance_rules_broken(engine)) {
    o.cursor = Cursor{Cursor::NotAllowed{}};
  } else {
    o.cursor = m.duplicate ? Cursor{Cursor::Copy{}} : Cursor{Cursor::Default{}};
  }
  // Set after a successful edit and kept in the drag, this switches off the 3-point threshold for
  // the steps that follow.
  m.moved = true;
  pointer_state(engine).drag = std::move(m);
  return {};
}

// ---- resizing

// The page transform of a box-frame rectangle from (x0, y0) to (x1, y1):
// the frame's axes, each turned over when the rectangle is mirrored on it.
Transform mirrored_placement(const Transform& frame, const ResizedBox& r, double w, double h) {
  // The rectangle isn't sorted: an end before its start means the handle was pulled past the
  // opposite side.
  const bool mx = r.x1 < r.x0;
  const bool my = r.y1 < r.y0;
  // On a mirrored axis the layer grows backwards from its origin, so the origin sits at the far
  // end. From x0 = 0 to x1 = -50 with w = 50, the origin is -50 + 50 = 0 and the axis is turned
  // over, so the layer covers 0 down to -50.
  const Point origin_local{std::min(r.x0, r.x1) + (mx ? w : 0), std::min(r.y0, r.y1) + (my ? h : 0)};
  const Point origin = frame.apply(origin_local);
  const double sx = mx ? -1 : 1;
  const double sy = my ? -1 : 1;
  return {frame.a * sx, frame.b * sx, frame.c * sy, frame.d * sy, origin.x, origin.y};
}

// Resizes a layer, keeping its children where they are on the page when
// `keep_children`.
std::expected<void, CommandError> size_layer(doc::Document& d, NodeId id, const Transform& page, double w, double h,
                                             bool keep_children) {
  // The children's page transforms have to be taken before the parent changes, because they are
  // computed through it.
  std::vector<std::pair<NodeId, Transform>> noted;
  if (keep_children) {
    if (const doc::Node* n = d.node(id))
      for (NodeId c : n->children) noted.emplace_back(c, doc::world_transform(d, c));
  }
  if (auto r = from_doc(doc::set_world_transform(d, id, page)); !r) return r;
  if (keep_children) {
    // The size is written directly rather than through resize_node, and the children are put back
    // at their noted page transforms. This comes after the parent's new transform is set, since
    // theirs are stored relative to it.
    doc::Node* w_node = d.get_node_mut(id);
    if (!w_node) return std::unexpected(CommandError::no_such_node(id));
    w_node->width = w;
    w_node->height = h;
    for (const auto& [child, t] : noted)
      if (auto r = from_doc(doc::set_world_transform(d, child, t)); !r) return r;
    return {};
  }
  return props::resize_node(d, id, w, h);
}

// A size set by hand replaces automatic sizing on the dragged axis. Edges 1 and 3 are the right
// and left sides and fix the width; edges 0 and 2 fix the height; a corner fixes both.
void mark_fixed_sizing(doc::Document& d, NodeId id, std::uint8_t kind, std::uint8_t index) {
  doc::Node* n = d.get_node_mut(id);
  if (!n) return;
  const bool edge = kind == TransformHandle::kEdge;
  const bool vertical_edge = edge && (index == 1 || index == 3);
  doc::ChildLayout layout = n->child_layout.get();
  if (!edge || !vertical_edge) layout.sizing_v = doc::Sizing::Fixed;
  if (!edge || vertical_edge) layout.sizing_h = doc::Sizing::Fixed;
  // Compared first, so a layer that is already fixed isn't written to.
  if (!(layout == n->child_layout.get())) n->child_layout = layout;
  // Pulling a side of a text sets its width and leaves the height to follow the wrapped lines. Any
  // other handle sets the height as well, so automatic sizing ends.
  if (auto* text = n->as<doc::NodeKind::Text>())
    text->auto_resize = vertical_edge ? doc::TextAutoResize::Height : doc::TextAutoResize::None;
}

// A line whose start (top-left handle) or end follows the pointer.
std::expected<void, CommandError> line_step(doc::Document& d, NodeId id, const SelectionBox& box, Point pointer,
                                            bool shift) {
  // A line runs along the top of its box, from the frame's origin to the point at its width, and
  // has no height.
  const Point start = box.frame.apply({0, 0});
  const Point end = box.frame.apply({box.width, 0});
  // The top-left corner moves the start; any other handle moves the end. The opposite end stays at
  // its position from the press.
  const bool moves_start = box.handle_kind == TransformHandle::kCorner && box.handle_index == 0;
  const Point from = moves_start ? pointer : start;
  const Point to = moves_start ? end : pointer;
  Point dir = to - from;
  double angle = std::atan2(dir.y, dir.x);
  const double length = std::hypot(dir.x, dir.y);
  // Shift turns the line to the nearest multiple of 45 degrees but keeps the pointer's distance as
  // its length. A pointer at (100, 30) from the fixed end gives about 17 degrees, so 0, and a
  // length of about 104.4.
  if (shift) angle = std::round(angle / (std::numbers::pi / 4)) * (std::numbers::pi / 4);
  // Direction and position go into the transform and the length into the width, so the line itself
  // stays a horizontal segment in its own space.
  const Transform placed{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), from.x, from.y};
  if (auto r = from_doc(doc::set_world_transform(d, id, placed)); !r) return r;
  return props::resize_node(d, id, length, 0);
}

// The Scale tool: the selection scaled about the anchor (the box centre
// with Alt) so that the dragged handle follows the pointer.
std::expected<void, CommandError> scale_step(Engine& engine, const SelectionBox& box, Point local, bool alt) {
  const double w = box.width;
  const double h = box.height;
  // A position or size that isn't finite leaves the document as the last step made it and still
  // counts as success.
  if (!std::isfinite(local.x) || !std::isfinite(local.y) || !std::isfinite(w) || !std::isfinite(h)) return {};
  const bool corner = box.handle_kind == TransformHandle::kCorner;
  // Keeps the index inside the two four-entry tables below, which list the handles clockwise as
  // fractions of the box: corners from the top left, edges from the top.
  const std::uint8_t i = box.handle_index & 3;
  static constexpr Point kCorners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  static constexpr Point kEdges[] = {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};
  const Point unit_handle = corner ? kCorners[i] : kEdges[i];
  const Point handle{unit_handle.x * w, unit_handle.y * h};
  const Point opposite{(1 - unit_handle.x) * w, (1 - unit_handle.y) * h};
  Point pivot{w / 2, h / 2};
  if (!alt) {
    const ToolSettings& t = engine.tool_settings;
    // The anchor's column and row, 0 to 2, pick the start, middle or end of the box. With a width
    // of 200 they give 0, 100 and 200; larger values are held at 2.
    pivot = {std::min<std::uint8_t>(t.anchor_column, 2) * w / 2, std::min<std::uint8_t>(t.anchor_row, 2) * h / 2};
    // An anchor level with the handle leaves no distance to measure the factor from. For an edge
    // just its own axis matters; for a corner a match on either axis counts. The opposite handle
    // then takes over: pulling the right edge of a 200 wide box with the anchor at 200 scales
    // about 0.
    const bool same_x = std::abs(pivot.x - handle.x) <= 0.000000001;
    const bool same_y = std::abs(pivot.y - handle.y) <= 0.000000001;
    const bool on_line = corner ? (same_x || same_y) : (i == 0 || i == 2) ? same_y : same_x;
    if (on_line) pivot = opposite;
  }
  // The factor that brings the handle from its place to the pointer, measured from the pivot. With
  // the pivot at 0, the handle at 200 and the pointer at 300, it is 1.5. A negative result means
  // the pointer has crossed the pivot. No distance between pivot and handle gives no factor.
  auto ratio = [](double value, double from, double to) -> std::optional<double> {
    const double den = to - from;
    if (std::abs(den) <= 0.000000001) return std::nullopt;
    return (value - from) / den;
  };
  std::optional<double> factor;
  if (!corner) {
    factor = (i == 0 || i == 2) ? ratio(local.y, pivot.y, handle.y) : ratio(local.x, pivot.x, handle.x);
  } else {
    // A corner has two candidate factors but the scaling is uniform, so the larger one in size
    // wins. If the box is flat on one axis, the other axis decides alone.
    const std::optional<double> fx = ratio(local.x, pivot.x, handle.x);
    const std::optional<double> fy = ratio(local.y, pivot.y, handle.y);
    if (fx && fy) {
      factor = std::abs(*fx) > std::abs(*fy) ? fx : fy;
    } else {
      factor = fx ? fx : fy;
    }
  }
  if (!factor || !std::isfinite(*factor)) return {};
  // Limits the size of the factor and keeps its sign. A factor of -0.004 becomes -0.01, so the
  // selection can be turned over but not shrunk to nothing.
  const double s = std::copysign(std::clamp(std::abs(*factor), 0.01, 1000.0), *factor);
  const Transform to_box = geom::affine_inverse(box.frame);
  auto edit = [&](doc::Document& d) -> std::expected<void, CommandError> {
    for (const BoxItem& item : box.items) {
      // Taken from the transforms noted at the press and not from the document, which makes the
      // factor relative to the original size on each step.
      const Transform in_box = geom::affine_mul(to_box, item.transform);
      const double sign = s < 0 ? -1 : 1;
      // Just the origin takes the whole factor, about the pivot: with the pivot at 0 and s = 1.5,
      // an origin at 40 goes to 60. The axes take the sign alone, because the size change is left
      // to scale_layer; scaling them too would count it twice.
      const Point origin = pivot + (Point{in_box.e, in_box.f} - pivot) * s;
      const Transform placed{in_box.a * sign, in_box.b * sign, in_box.c * sign, in_box.d * sign, origin.x, origin.y};
      if (auto r = from_doc(doc::set_world_transform(d, item.id, geom::affine_mul(box.frame, placed))); !r) return r;
      if (auto r = scale_layer(d, item.id, std::abs(s)); !r) return r;
    }
    return {};
  };
  if (auto r = live_edit(engine, edit); !r) return r;
  engine.overlay.scale = ScaleHint{s, box.frame.apply(pivot)};
  return {};
}

// Shared by the Move tool's resize and the Scale tool. The pointer is snapped on the page, turned
// into the coordinates of the box as it was at the press, and then handed to scale_step or to a
// resize edit for a line, a single layer or several layers.
std::expected<void, CommandError> resize_step(Engine& engine, ResizeDrag r, const PointerEvent& e) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const double unit = page_per_screen(e.zoom);
  PointerState& ps = pointer_state(engine);
  // The same 3-point threshold as for moving, with `started` switching it off after the first real
  // step.
  if (!std::isfinite(e.x) || !std::isfinite(e.y) || (!r.started && std::hypot(e.x - r.start.x, e.y - r.start.y) / unit < 3)) {
    ps.drag = std::move(r);
    return {};
  }
  const SelectionBox& box = r.box;
  Point p{e.x, e.y};
  std::vector<GuideLine> guides;
  if (tab->view.snap_objects && !e.cmd && !e.ctrl && tab->gesture) {
    // The gesture's document stays the same, so its targets are built once;
    // a large parent's neighbours come from its box index.
    const NodeId page = tab->page.value_or(0);
    // Another active page makes the kept targets useless, as they are built from that page's
    // layers.
    if (!r.snap || r.snap_page != page) {
      std::vector<NodeId> ids;
      for (const BoxItem& item : box.items) ids.push_back(item.id);
      // Taken from the start document, so the neighbours don't shift with the edit in progress.
      // The resized layers are passed along by id.
      const DocHandle& start = tab->gesture->document;
      const doc::Node* first = ids.empty() ? nullptr : start->node(ids.front());
      std::shared_ptr<const LayerBoxIndex> parent_index;
      if (first && first->parent) {
        if (!ps.box_indexes.cache) ps.box_indexes.cache = std::make_shared<LayerBoxCache>();
        parent_index = ps.box_indexes.cache->get(start, *first->parent);
      }
      r.snap = std::make_shared<const SnapTargets>(layer_snap_targets(*start, page, ids, parent_index));
      r.snap_page = page;
    }
    const SnapTargets& targets = *r.snap;
    // Snapping works in the space of the targets, so the pointer goes in through the inverse and
    // the snapped point comes back through the space itself.
    const Point local = geom::affine_inverse(targets.space).apply(p);
    const AxisTarget mx{local.x, local.y, local.y};
    const AxisTarget my{local.y, local.x, local.x};
    const SnapOffsets offsets = snap_offsets(targets, {&mx, 1}, {&my, 1}, 5 * unit);
    const Point snapped_local{local.x + offsets.dx.value_or(0), local.y + offsets.dy.value_or(0)};
    p = targets.space.apply(snapped_local);
    // The guide lines are computed for the snapped point, so they run through where the handle
    // ends up and not through the raw pointer.
    const AxisTarget sx{snapped_local.x, snapped_local.y, snapped_local.y};
    const AxisTarget sy{snapped_local.y, snapped_local.x, snapped_local.x};
    if (offsets.dx || offsets.dy) guides = guides_to_page(targets, snap_guide_lines(targets, {&sx, 1}, {&sy, 1}));
  }
  // The rounding is on page units, which match the box's sides just while the box isn't rotated.
  // The Scale tool is left out, as its pointer yields a factor and not an edge position.
  if (!r.scale_tool && tab->view.snap_pixel && !is_rotated(box.frame)) p = {round_half_away(p.x), round_half_away(p.y)};
  const Point local = geom::affine_inverse(box.frame).apply(p);

  std::expected<void, CommandError> done;
  if (r.scale_tool) {
    done = scale_step(engine, box, local, e.alt);
  } else {
    const doc::Node* first = box.items.empty() ? nullptr : tab->document->node(box.items.front().id);
    const bool line = box.single && first && first->is(NodeType::Line);
    // Shift keeps the proportions of any selection. The layer's own setting counts just when it is
    // selected alone.
    const bool keep = e.shift || (box.single && first && first->constrain_proportions);
    // The rectangle is in the box's frame and may be mirrored, with x1 < x0 or y1 < y0. Both
    // branches of the edit below have to cope with that.
    const ResizedBox rb =
        resize_axis(box.handle_kind, box.handle_index, local.x, local.y, box.width, box.height, keep, e.alt);
    auto edit = [&](doc::Document& d) -> std::expected<void, CommandError> {
      if (box.items.empty()) return {};
      if (line) return line_step(d, box.items.front().id, box, p, e.shift);
      if (box.single) {
        const NodeId id = box.items.front().id;
        // The size is the unsigned extent, held at 0.01 or more so that a layer pulled flat
        // doesn't get a zero width or height. The mirroring is carried by the transform instead.
        const double w = std::max(std::abs(rb.x1 - rb.x0), 0.01);
        const double h = std::max(std::abs(rb.y1 - rb.y0), 0.01);
        const doc::Node* n = d.node(id);
        if (!n) return std::unexpected(CommandError::no_such_node(id));
        // A section keeps its contents in place in any case. The frame-like types do so while Cmd
        // is held, and otherwise resize_node deals with the children.
        const bool keep_children =
            n->is(NodeType::Section) ||
            (e.cmd && (n->is(NodeType::Frame) || n->is(NodeType::Component) || n->is(NodeType::ComponentSet) ||
                       n->is(NodeType::Instance)));
        if (auto s = size_layer(d, id, mirrored_placement(box.frame, rb, w, h), w, h, keep_children); !s) return s;
        // Comes after the resize and applies to a single layer; a resize of several layers leaves
        // their sizing modes alone.
        mark_fixed_sizing(d, id, box.handle_kind, box.handle_index);
        return {};
      }
      // A box without extent on an axis, such as several level lines in a row, can't give a ratio,
      // so that axis keeps its scale of 1.
      const double sx = box.width <= 0.000000001 ? 1 : (rb.x1 - rb.x0) / box.width;
      const double sy = box.height <= 0.000000001 ? 1 : (rb.y1 - rb.y0) / box.height;
      const Transform to_box = geom::affine_inverse(box.frame);
      for (const BoxItem& item : box.items) {
        const Transform in_box = geom::affine_mul(to_box, item.transform);
        // The box's factors act along the box's axes, so a rotated item has to translate them to
        // its own. With sx = 2 and sy = 1, an item turned by 90 degrees has the axis (0, 1) for
        // its width and (-1, 0) for its height: fx is 1 and fy is 2, so its height doubles.
        const Point ax{in_box.a, in_box.b};
        const Point ay{in_box.c, in_box.d};
        // How much the item's own axes stretch under the box's factors.
        const double fx = std::hypot(ax.x * std::abs(sx), ax.y * std::abs(sy)) / std::max(std::hypot(ax.x, ax.y), 1e-12);
        const double fy = std::hypot(ay.x * std::abs(sx), ay.y * std::abs(sy)) / std::max(std::hypot(ay.x, ay.y), 1e-12);
        const double w = fx * item.width;
        const double h = fy * item.height;
        const double signx = sx < 0 ? -1 : 1;
        const double signy = sy < 0 ? -1 : 1;
        // Only signs change here, so the axes keep their lengths; the stretch went into w and h.
        const Point nax{ax.x * signx, ax.y * signy};
        const Point nay{ay.x * signx, ay.y * signy};
        // The centre is what follows the box's factors. In a box stretched from 100 to 200 with x0
        // = 0, an item centred at 30 ends up centred at 60.
        const Point old_centre = in_box.apply({item.width / 2, item.height / 2});
        const Point centre{rb.x0 + sx * old_centre.x, rb.y0 + sy * old_centre.y};
        // Steps back from the centre by half the new size along the new axes. This works for
        // rotated and mirrored items too, where the origin isn't the top-left corner on the page.
        const Point origin = centre - nax * (w / 2) - nay * (h / 2);
        const Transform placed_box{nax.x, nax.y, nay.x, nay.y, origin.x, origin.y};
        const Transform placed = geom::affine_mul(box.frame, placed_box);
        const doc::Node* n = d.node(item.id);
        if (!n) return std::unexpected(CommandError::no_such_node(item.id));
        if (auto s = size_layer(d, item.id, placed, w, h, n->is(NodeType::Section)); !s) return s;
      }
      return {};
    };
    done = live_edit(engine, edit);
    // Guides appear just with a successful edit; a failed one leaves the overlay's guides as they
    // were.
    if (done) engine.overlay.guides = std::move(guides);
  }
  // The drag is stored even when the edit failed, and the error is returned after that, so the
  // next pointer move can try again.
  r.started = true;
  ps.drag = std::move(r);
  if (instance_rules_broken(engine)) engine.overlay.cursor = Cursor{Cursor::NotAllowed{}};
  return done;
}

// ---- rotating, corner radius

std::expected<void, CommandError> rotate_step(Engine& engine, RotateDrag r, const PointerEvent& e) {
  // A position that isn't finite would give an angle that isn't, so the step just keeps the drag
  // alive.
  if (!std::isfinite(e.x) || !std::isfinite(e.y)) {
    pointer_state(engine).drag = std::move(r);
    return {};
  }
  // The turn since the press, as the difference of two directions seen from the centre. Where
  // atan2 jumps from 180 to -180 degrees the difference is off by a full turn, which gives the
  // same rotation.
  double angle = (std::atan2(e.y - r.centre.y, e.x - r.centre.x) - r.start_angle) * kDegrees;
  // Shift rounds the turn itself, not the layers' final angle: 37 degrees becomes 30 and 38
  // becomes 45. A layer that stood at 10 degrees therefore keeps its 10 degrees on top.
  if (e.shift) angle = std::round(angle / 15) * 15;
  auto edit = [&](doc::Document& d) -> std::expected<void, CommandError> {
    for (NodeId id : r.ids) {
      // The sign is turned around because rotate_layer_about is given its angle in the opposite
      // sense to atan2 on these coordinates.
      if (auto s = rotate_layer_about(d, id, r.centre.x, r.centre.y, -angle); !s) return s;
    }
    return {};
  };
  if (auto s = live_edit(engine, edit); !s) return s;
  if (instance_rules_broken(engine)) {
    engine.overlay.cursor = Cursor{Cursor::NotAllowed{}};
  } else {
    // The cursor shows the pointer's actual direction from the centre, without the rounding that
    // Shift applies to the layers.
    engine.overlay.cursor = Cursor{Cursor::Rotate{std::atan2(e.y - r.centre.y, e.x - r.centre.x) * kDegrees}};
  }
  pointer_state(engine).drag = std::move(r);
  return {};
}

std::expected<void, CommandError> corner_radius_step(Engine& engine, CornerRadiusDrag c, const PointerEvent& e) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->gesture) return std::unexpected(CommandError::failed("no gesture in progress"));
  // The new values come from the start document and the pointer position, so they don't build on
  // what an earlier step wrote.
  std::optional<base::json::Value> props =
      corner_handle_drag(*tab->gesture->document, c.node, c.handle, e.x, e.y, e.alt);
  // Without new values the document is left alone, but the overlay is still brought up to date and
  // the drag goes on.
  if (props) {
    auto edit = [&](doc::Document& d) { return props::apply_node_props("node.set", d, c.node, *props); };
    if (auto s = live_edit(engine, edit); !s) return s;
  }
  // Kind 1 is the ratio handle, which has no corner and uses index 0. Kind 0 is a radius handle,
  // found by its corner.
  const std::uint8_t kind = std::holds_alternative<ShapeHandle::Ratio>(c.handle.value) ? 1 : 0;
  const std::uint64_t index = kind == 1 ? 0 : std::get<ShapeHandle::Radius>(c.handle.value).corner;
  // Looked up again in the edited document, since the handle moves as the radius or ratio changes.
  engine.overlay.shape = find_handle(*engine.active_tab()->document, c.node, kind, index, e.zoom);
  engine.overlay.shape_hover = c.handle;
  pointer_state(engine).drag = std::move(c);
  return {};
}

// The drag goes on whatever the step answers: each step continues from the
// arc the last one left.
std::expected<void, CommandError> arc_step(Engine& engine, const PointerEvent& e) {
  // A reference into the pointer state and not a copy, so the caller must have put the drag back
  // before this call; std::get throws if another kind of drag is stored there. The assignments
  // further down change the stored drag.
  ArcHandleDrag& arc = std::get<ArcHandleDrag>(pointer_state(engine).drag);
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const std::optional<ArcValues> next = arc_handle_drag(
      *tab->document, arc.node, arc.handle, {arc.start, arc.sweep, arc.ratio}, e.x, e.y, e.shift, e.zoom);
  if (!next) return {};
  const base::json::Value props = arc_node_set_args(*next);
  auto edit = [&](doc::Document& d) { return props::apply_node_props("node.set", d, arc.node, props); };
  if (auto s = live_edit(engine, edit); !s) return s;
  // The drag takes the new arc after the edit has succeeded. After a failed edit it still holds
  // the values of the last good step, and the next step continues from those.
  arc.start = next->start;
  arc.sweep = next->sweep;
  arc.ratio = next->ratio;
  engine.overlay.arc = arc_drag_hint(*engine.active_tab()->document, arc, e.zoom);
  engine.overlay.arc_hover = arc.handle;
  return {};
}

// ---- drawing shapes

doc::NodeKind drawn_kind(Tool tool) {
  // Tools without a case of their own give a rectangle. An arrow is a plain line here;
  // draw_shape_to adds its arrowhead.
  switch (tool) {
    case Tool::Frame: return doc::NodeKind::of_type(NodeType::Frame);
    case Tool::Section: return doc::NodeKind::of_type(NodeType::Section);
    case Tool::Slice: return doc::NodeKind::of_type(NodeType::Slice);
    case Tool::Line:
    case Tool::Arrow: return doc::NodeKind::of_type(NodeType::Line);
    case Tool::Ellipse: return doc::NodeKind::of_type(NodeType::Ellipse);
    case Tool::Polygon: {
      doc::NodeKind k = doc::NodeKind::of_type(NodeType::Polygon);
      std::get<doc::NodeKind::Polygon>(k.value).count = 3;
      return k;
    }
    case Tool::Star: {
      doc::NodeKind k = doc::NodeKind::of_type(NodeType::Star);
      auto& star = std::get<doc::NodeKind::Star>(k.value);
      star.count = 5;
      star.inner_ratio = 0.38;
      return k;
    }
    default: return doc::NodeKind::of_type(NodeType::Rectangle);
  }
}

std::string drawn_name(const doc::Document& d, Tool tool) {
  // Frames, sections and slices get a numbered name worked out from the document. The other shapes
  // share one fixed name per kind.
  switch (tool) {
    case Tool::Frame: return doc::next_numbered_name(d, "Frame");
    case Tool::Section: return doc::next_numbered_name(d, "Section");
    case Tool::Slice: return doc::next_numbered_name(d, "Slice");
    case Tool::Line: return "Line";
    case Tool::Arrow: return "Arrow";
    case Tool::Ellipse: return "Ellipse";
    case Tool::Polygon: return "Polygon";
    case Tool::Star: return "Star";
    default: return "Rectangle";
  }
}

}  // namespace

std::optional<ArcDragHint> arc_drag_hint(const doc::Document& d, const ArcHandleDrag& arc, double zoom) {
  // Works from the values in the drag, so the hint can be made at the press, before any edit has
  // been done. The result is empty when the handle has no position.
  const ArcValues values{arc.start, arc.sweep, arc.ratio};
  const std::optional<geom::Point> at = arc_handle_position(d, arc.node, arc.handle, values, zoom);
  if (!at) return std::nullopt;
  // A throwaway ellipse that carries the drag's values, because the label function reads them from
  // an ellipse.
  doc::NodeKind::Ellipse shown;
  shown.start = arc.start;
  shown.sweep = arc.sweep;
  shown.inner = arc.ratio;
  return ArcDragHint{arc.handle, arc_handle_label(shown, arc.handle), *at};
}

// Rebuilds the drawn layer from the press to the pointer. The drag is changed in place: it takes
// in the snap targets and the id of the layer, so the caller has to pass the stored drag and not a
// copy.
std::expected<void, CommandError> draw_shape_to(Engine& engine, const PointerEvent& e, DrawShapeDrag& drag) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const double unit = page_per_screen(e.zoom);
  Point p{e.x, e.y};
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
  engine.overlay.guides.clear();
  const bool snapping = tab->view.snap_objects && !e.cmd && !e.ctrl;
  // Built on the first step that snaps, so a press without a drag, or one drawn with Cmd held,
  // doesn't pay for it. The source document and the box index are let go afterwards, since the
  // targets are all that is still needed.
  if (snapping && !drag.snap && drag.snap_from) {
    // The page's layers as they were at the press, which the drawn layer is
    // not one of.
    drag.snap = std::make_shared<const SnapTargets>(
        build_snap_targets(**drag.snap_from, drag.page, {}, geom::Transform::identity(), drag.page_index));
    drag.snap_from.reset();
    drag.page_index.reset();
  }
  if (snapping && drag.snap) {
    const Point local = geom::affine_inverse(drag.snap->space).apply(p);
    const AxisTarget mx{local.x, local.y, local.y};
    const AxisTarget my{local.y, local.x, local.x};
    SnapOffsets offsets = snap_offsets(*drag.snap, {&mx, 1}, {&my, 1}, 5 * unit);
    p = drag.snap->space.apply({local.x + offsets.dx.value_or(0), local.y + offsets.dy.value_or(0)});
    // The guides are turned into page coordinates, as the targets are kept in their own space.
    engine.overlay.guides = guides_to_page(*drag.snap, std::move(offsets.guides));
  }
  if (!tab->gesture) return std::unexpected(CommandError::failed("no gesture in progress"));
  Point start = drag.start;
  if (tab->view.snap_pixel) {
    // Rounds a copy of the press point, after the snapping to objects. With both ends on whole
    // units the width and height are whole as well.
    start = {round_half_away(start.x), round_half_away(start.y)};
    p = {round_half_away(p.x), round_half_away(p.y)};
  }
  const Tool tool = engine.tool;
  Transform placed;
  double width = 0;
  double height = 0;
  Point d = p - start;
  // Lines and arrows store their direction in the transform and their length in the width, with a
  // height of 0. This is the same form that line_step writes when an end is dragged later.
  if (tool == Tool::Line || tool == Tool::Arrow) {
    double angle = std::atan2(d.y, d.x);
    const double length = std::hypot(d.x, d.y);
    if (e.shift) angle = std::round(angle / (std::numbers::pi / 4)) * (std::numbers::pi / 4);
    d = Point{std::cos(angle), std::sin(angle)} * length;
    Point from = start;
    if (e.alt) {
      // With Alt the press is the middle: the line starts as far behind it as the pointer is
      // ahead, and its length doubles. From (50, 50) with d = (20, 0), it runs from (30, 50) for
      // 40 units.
      from = start - d;
      d = d * 2;
    }
    width = std::hypot(d.x, d.y);
    // Taken from d and not from the angle above, so that Shift and Alt are both included.
    const double a = std::atan2(d.y, d.x);
    placed = {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), from.x, from.y};
  } else {
    if (e.shift) {
      // The larger side makes the square, and each sign is kept so that it grows towards the
      // pointer: (30, -50) becomes (50, -50).
      const double side = std::max(std::abs(d.x), std::abs(d.y));
      d = {std::copysign(side, d.x), std::copysign(side, d.y)};
    }
    const Point far = start + d;
    // With Alt the press is the centre. From (100, 100) to (130, 120), the near corner is (70, 80)
    // and the shape measures 60 by 40.
    const Point near = e.alt ? start - d : start;
    width = std::abs(far.x - near.x);
    height = std::abs(far.y - near.y);
    // The smaller coordinates give the origin, so drawing up or to the left gives a layer that
    // isn't mirrored, unlike a resize past the opposite side.
    placed = {1, 0, 0, 1, std::min(near.x, far.x), std::min(near.y, far.y)};
  }
  // A finite pointer doesn't guarantee finite results: differences and doublings of very large
  // coordinates can overflow. This stops them before they reach the document.
  if (!placed.is_finite() || !std::isfinite(width) || !std::isfinite(height))
    return std::unexpected(CommandError::invalid_params("tool.place", "position and size must be finite numbers"));
  // Declared outside the edit, which fills it in, so that live_edit can read the new id for the
  // selection.
  std::vector<NodeId> made;
  auto edit = [&](doc::Document& work) -> std::expected<void, CommandError> {
    auto id = work.new_node_id();
    if (!id) return std::unexpected(doc::command_error_from(id.error()));
    made = {*id};
    const std::string name = drawn_name(work, tool);
    doc::Node layer = tool == Tool::Section ? new_section_node(*id, name, width, height)
                                            : new_named_node(*id, drawn_kind(tool), name, width, height);
    if (tool == Tool::Arrow) {
      // The stroke is copied, changed and assigned back, so its other properties keep their
      // values.
      doc::StrokeProps stroke = layer.stroke.get();
      stroke.cap_end = doc::StrokeCap::LineArrow;
      layer.stroke = std::move(stroke);
    }
    // The placement is in page coordinates; the inverse of the parent's world transform turns it
    // into the parent's space, so the shape stays under the pointer in a moved or rotated
    // container.
    layer.transform = geom::affine_mul(geom::affine_inverse(doc::world_transform(work, drag.parent)), placed);
    if (auto r = doc::insert_node(work, std::move(layer), drag.parent, std::nullopt); !r)
      return std::unexpected(doc::command_error_from(r.error()));
    return {};
  };
  // The new layer takes the start document's next id, the same on every
  // step, and is the selection.
  if (auto r = live_edit(engine, edit, &made); !r) return r;
  // Records the layer in the drag. It stays unset as long as no step has made one, which tells a
  // plain click from a drawn shape.
  if (!made.empty()) drag.layer = made.front();
  return {};
}

// Hands a pointer move to the step for the drag in progress. The drag is taken out of the pointer
// state first, so a step that returns without putting it back ends the drag.
std::expected<void, CommandError> drag_node_edit(Engine& engine, const PointerEvent& e) {
  PointerState& ps = pointer_state(engine);
  // Moving the drag out lets a step own it and store it again without the visited variant being
  // overwritten under it.
  DragState drag = std::exchange(ps.drag, std::monostate{});
  return std::visit(
      [&](auto&& state) -> std::expected<void, CommandError> {
        using T = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          // With no button drag in progress, the move is a hover.
          return pointer_hover(engine, e);
        } else if constexpr (std::is_same_v<T, MarqueeDrag>) {
          return marquee_step(engine, std::move(state), e);
        } else if constexpr (std::is_same_v<T, MoveDrag>) {
          return move_step(engine, std::move(state), e);
        } else if constexpr (std::is_same_v<T, ResizeDrag>) {
          return resize_step(engine, std::move(state), e);
        } else if constexpr (std::is_same_v<T, RotateDrag>) {
          return rotate_step(engine, std::move(state), e);
        } else if constexpr (std::is_same_v<T, DrawShapeDrag>) {
          // The drag goes on whatever the step answers.
          ps.drag = std::move(state);
          // The step gets a reference to the stored drag, so the snap targets and the layer id it
          // sets are still there on the next move.
          return draw_shape_to(engine, e, std::get<DrawShapeDrag>(ps.drag));
        } else if constexpr (std::is_same_v<T, PanDrag>) {
          return pan_step(engine, state, e);
        } else if constexpr (std::is_same_v<T, TextSelectDrag>) {
          // The drag is stored after both calls have succeeded, so a failure to find the position
          // or to set the caret ends the text selection drag.
          auto index = text_index_at_point(engine, state.node, {e.x, e.y});
          if (!index) return std::unexpected(index.error());
          if (auto r = set_text_caret(engine, *index, true); !r) return r;
          ps.drag = state;
          return {};
        } else if constexpr (std::is_same_v<T, ArcHandleDrag>) {
          // Stored before the call, because arc_step reads and updates the drag in the pointer
          // state.
          ps.drag = state;
          return arc_step(engine, e);
        } else if constexpr (std::is_same_v<T, CornerRadiusDrag>) {
          return corner_radius_step(engine, std::move(state), e);
        } else if constexpr (std::is_same_v<T, PencilDrag>) {
          // The pencil step edits no document and has no error to report; the layer is made on
          // release.
          pencil_step(engine, std::move(state), e);
          return {};
        } else if constexpr (std::is_same_v<T, PenHandleDrag>) {
          return pen_handle_step(engine, state, e);
        } else {
          // The pointer entry moves the rotation origin itself.
          ps.drag = state;
          return {};
        }
      },
      drag);
}

}  // namespace sketvane::engine
