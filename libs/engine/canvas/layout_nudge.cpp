/*
 * Shifts the selected children of an auto-layout parent one step in a direction. nudge_selection
 * narrows the ids to children in the flow, then chooses by layout mode: grids change cells, an
 * arrow along the flow swaps neighbours, and an arrow across a wrapped flow goes to the adjacent
 * row. These steps report false when they changed nothing, and that sends the layers on to
 * escape_move, which tries the parent's neighbouring frame. Order changes go through
 * reorder_children_in_place, so children outside the flow keep their slots.
 */
#include "engine/canvas/layout_nudge.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/layout_queries.hpp"
#include "engine/components/instance_rules.hpp"
#include "pathops/auto_layout.hpp"
#include "pathops/grid_layout.hpp"

namespace sketvane::engine {

namespace {

using doc::NodeType;

bool contains(std::span<const NodeId> ids, NodeId id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// In escape_move both the parent being left and the neighbour being entered have to pass this.
bool is_frame_kind(const doc::Node& n) {
  return n.is(NodeType::Frame) || n.is(NodeType::Component) || n.is(NodeType::ComponentSet) ||
         n.is(NodeType::Instance);
}

// The moved layers: the flow children among the ids, in child order.
std::vector<NodeId> moved_in(std::span<const NodeId> flow, std::span<const NodeId> ids) {
  std::vector<NodeId> out;
  // Walking the flow instead of the ids gives child order, drops ids outside the flow and counts a
  // repeated id once.
  for (NodeId c : flow)
    if (contains(ids, c)) out.push_back(c);
  return out;
}

// Clamps to the largest 32-bit value, where a plain cast would wrap a huge index round to a low
// cell.
std::uint32_t cell_index(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// One given coordinate is enough to count as explicit.
bool has_explicit_cell(const doc::Node& n) {
  return n.child_layout->grid_column.has_value() || n.child_layout->grid_row.has_value();
}

// Writes both coordinates, so a layer that was placed automatically has an explicit cell
// afterwards.
[[nodiscard]] std::expected<void, CommandError> set_cell(doc::Document& d, NodeId id, std::uint64_t column,
                                                         std::uint64_t row) {
  doc::Node* n = d.get_node_mut(id);
  if (!n) return std::unexpected(CommandError::no_such_node(id));
  doc::ChildLayout& cl = n->child_layout.mut();
  cl.grid_column = cell_index(column);
  cl.grid_row = cell_index(row);
  return {};
}

// The flow order without the moved layers, with them put back just after
// (forward) or before the anchor.
std::vector<NodeId> reinserted(std::span<const NodeId> flow, std::span<const NodeId> moved, NodeId anchor,
                               bool forward) {
  std::vector<NodeId> order;
  for (NodeId c : flow)
    if (!contains(moved, c)) order.push_back(c);
  auto at = std::find(order.begin(), order.end(), anchor);
  // An anchor that is itself moved, or is not in the flow, leaves the order unchanged.
  if (at == order.end()) return {flow.begin(), flow.end()};
  // With flow A B C D, B moved and C as anchor, stepping past the anchor gives A C B D.
  if (forward) ++at;
  order.insert(at, moved.begin(), moved.end());
  return order;
}

// Moves the layers one at a time, each by one cell; one that would leave the grid is skipped while
// the others still go. The parent must exist and have a layout, which nudge_selection has checked.
[[nodiscard]] std::expected<bool, CommandError> grid_move(doc::Document& d, NodeId parent,
                                                          std::span<const NodeId> ids, bool horizontal,
                                                          bool forward) {
  const doc::Node* p = d.node(parent);
  // A copy, so the loop doesn't read through p once the document has been edited.
  const doc::AutoLayout layout = *p->layout;
  const std::uint64_t columns = std::max<std::uint64_t>(layout.grid_columns, 1);
  std::vector<NodeId> moved = moved_in(pathops::layout_children(d, parent), ids);
  // Going forward, the last layer goes first and clears the way. With A B C in one row and A and B
  // moved right, B passes C, then A passes C, giving C A B; in the other order A and B would first
  // trade places with each other.
  if (forward) std::reverse(moved.begin(), moved.end());
  bool changed = false;
  for (NodeId t : moved) {
    // Worked out afresh for each layer, because the previous move may have changed the order or
    // the cells.
    const std::vector<NodeId> flow = pathops::layout_children(d, parent);
    const pathops::GridCells cells = pathops::grid_cells(d, layout, flow);
    auto own = std::find_if(cells.placements.begin(), cells.placements.end(),
                            [&](const pathops::GridPlacement& g) { return g.node == t; });
    if (own == cells.placements.end()) continue;
    const pathops::GridPlacement old = *own;
    const std::int64_t step = forward ? 1 : -1;
    const std::int64_t nc = static_cast<std::int64_t>(old.column) + (horizontal ? step : 0);
    const std::int64_t nr = static_cast<std::int64_t>(old.row) + (horizontal ? 0 : step);
    if (nc < 0 || nr < 0) continue;
    const auto col = static_cast<std::uint64_t>(nc);
    const auto row = static_cast<std::uint64_t>(nr);
    // Spans count towards the edge, and rows stop at the present row count, so a move never adds a
    // row.
    if (col + old.column_span > columns || row + old.row_span > cells.row_count) continue;
    // Probes the cell being newly entered. A layer two columns wide at column 1 going right gets
    // col 2 and probes column 3, as column 2 is already its own.
    const std::uint64_t probe_col = horizontal && forward ? col + old.column_span - 1 : col;
    const std::uint64_t probe_row = !horizontal && forward ? row + old.row_span - 1 : row;
    auto other = std::find_if(cells.placements.begin(), cells.placements.end(), [&](const pathops::GridPlacement& g) {
      return g.node != t && g.column <= probe_col && probe_col < g.column + g.column_span && g.row <= probe_row &&
             probe_row < g.row + g.row_span;
    });
    changed = true;
    if (other == cells.placements.end()) {
      if (auto r = set_cell(d, t, col, row); !r) return std::unexpected(r.error());
      continue;
    }
    const doc::Node* tn = d.node(t);
    const doc::Node* wn = d.node(other->node);
    const bool explicit_w = wn && has_explicit_cell(*wn);
    // If either layer has an explicit cell, changing the child order alone would not exchange
    // them, so cells are written. A neighbour without one is not pinned.
    if ((tn && has_explicit_cell(*tn)) || explicit_w) {
      if (explicit_w) {
        if (auto r = set_cell(d, other->node, old.column, old.row); !r) return std::unexpected(r.error());
      }
      if (auto r = set_cell(d, t, col, row); !r) return std::unexpected(r.error());
      continue;
    }
    // Both layers are placed automatically, so changing the order keeps them that way.
    const NodeId single[] = {t};
    const std::vector<NodeId> order = reinserted(flow, single, other->node, forward);
    if (auto r = reorder_children_in_place(d, parent, order); !r) return std::unexpected(r.error());
  }
  return changed;
}

// Moves the selected layers one place along the flow, keeping their relative order. The scan
// starts at the end they move towards: for A B C D with B and C going forward, C passes D, then B
// passes D, giving A D B C. Layers already packed against that end stay put.
[[nodiscard]] std::expected<bool, CommandError> stack_swap(doc::Document& d, NodeId parent,
                                                           std::span<const NodeId> flow,
                                                           std::span<const NodeId> moved, bool forward) {
  std::vector<NodeId> order(flow.begin(), flow.end());
  const std::size_t n = order.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = forward ? n - 1 - k : k;
    if (forward ? i + 1 >= n : i == 0) continue;
    const std::size_t j = forward ? i + 1 : i - 1;
    if (contains(moved, order[i]) && !contains(moved, order[j])) std::swap(order[i], order[j]);
  }
  if (std::equal(order.begin(), order.end(), flow.begin(), flow.end())) return false;
  if (auto r = reorder_children_in_place(d, parent, order); !r) return std::unexpected(r.error());
  return true;
}

std::optional<geom::Bounds> union_bounds(const doc::Document& d, std::span<const NodeId> ids) {
  std::optional<geom::Bounds> u;
  for (NodeId id : ids) u = geom::unite(u, doc::world_bounds(d, id));
  return u;
}

// Takes the whole selection to the row before or after, beside the child nearest to it along the
// flow. The moved list must not be empty, as its first or last entry is read.
[[nodiscard]] std::expected<bool, CommandError> row_move(doc::Document& d, NodeId parent,
                                                         std::span<const NodeId> flow,
                                                         std::span<const NodeId> moved, bool vertical_flow,
                                                         bool forward) {
  const std::vector<Row> rows = group_rows(d, flow, vertical_flow);
  // The foremost layer decides which row the step starts from, even when the selection covers
  // several rows.
  const NodeId leading = forward ? moved.back() : moved.front();
  const auto lead_pos = static_cast<std::uint64_t>(std::find(flow.begin(), flow.end(), leading) - flow.begin());
  std::optional<std::size_t> row_of;
  for (std::size_t r = 0; r < rows.size() && !row_of; ++r)
    for (const RowEntry& e : rows[r])
      if (e.position == lead_pos) row_of = r;
  if (!row_of) return false;
  if (forward ? *row_of + 1 >= rows.size() : *row_of == 0) return false;
  const Row& target = rows[forward ? *row_of + 1 : *row_of - 1];
  const std::optional<geom::Bounds> u = union_bounds(d, moved);
  if (!u) return false;
  // A selection from 100 to 140 has its centre at 120; between children centred at 50 and 130, the
  // second wins with a distance of 10 against 70.
  const double centre = vertical_flow ? (u->y0 + u->y1) / 2 : (u->x0 + u->x1) / 2;
  const RowEntry* pick = nullptr;
  double best = 0;
  for (const RowEntry& e : target) {
    // A moved layer can't be the anchor, since reinserted takes it out of the order before looking
    // for the anchor.
    if (contains(moved, flow[e.position])) continue;
    const double dist = std::abs((e.main0 + e.main1) / 2 - centre);
    // The strict comparison keeps the earlier child on a tie.
    if (!pick || dist < best) {
      pick = &e;
      best = dist;
    }
  }
  if (!pick) return false;
  const std::vector<NodeId> order = reinserted(flow, moved, flow[pick->position], forward);
  if (auto r = reorder_children_in_place(d, parent, order); !r) return std::unexpected(r.error());
  return true;
}

// Carries the moved layers into the parent's neighbour in the grandparent's
// flow.
[[nodiscard]] std::expected<bool, CommandError> escape_move(doc::Document& d, NodeId parent,
                                                            std::span<const NodeId> moved, bool horizontal,
                                                            bool forward) {
  const doc::Node* p = d.node(parent);
  if (!p || !p->parent) return false;
  const doc::Node* gp = d.node(*p->parent);
  if (!gp || !gp->layout) return false;
  if (!is_frame_kind(*p) || !p->visible || p->child_layout->absolute) return false;
  const doc::LayoutMode want = horizontal ? doc::LayoutMode::Horizontal : doc::LayoutMode::Vertical;
  // The neighbour lies in the arrow's direction only if the grandparent's flow runs along that
  // axis.
  if (gp->layout->mode != want) return false;
  const std::vector<NodeId> siblings = pathops::layout_children(d, *p->parent);
  auto at = std::find(siblings.begin(), siblings.end(), parent);
  if (at == siblings.end()) return false;
  if (forward ? at + 1 == siblings.end() : at == siblings.begin()) return false;
  const NodeId neighbour = forward ? *(at + 1) : *(at - 1);
  const doc::Node* nb = d.node(neighbour);
  if (!nb || !is_frame_kind(*nb) || nb->locked || !nb->layout || nb->layout->mode == doc::LayoutMode::Grid ||
      is_instance_locked(d, neighbour))
    return false;
  const std::optional<geom::Bounds> nbb = doc::world_bounds(d, neighbour);
  const std::optional<geom::Bounds> s = union_bounds(d, moved);
  if (!nbb || !s) return false;
  double x = 0;
  double y = 0;
  if (horizontal) {
    // The point sits just inside the edge facing the layers: a neighbour from 200 to 300 gives
    // 200.5 going forward and 299.5 going back. Taking the smaller of width and 0.5 keeps it from
    // passing the far edge of a very narrow one.
    const double inset = std::min(nbb->width(), 0.5);
    x = forward ? nbb->x0 + inset : nbb->x1 - inset;
    // Keeps the layers' height on the page as far as the neighbour reaches: layers from 40 to 80
    // give 59.5, which becomes 50 for a neighbour from 0 to 50. The inner max keeps the upper
    // limit from falling below the lower one, which std::clamp requires.
    y = std::clamp((s->y0 + s->y1) / 2 - 0.5, nbb->y0, std::max(nbb->y0, nbb->y1));
  } else {
    const double inset = std::min(nbb->height(), 0.5);
    y = forward ? nbb->y0 + inset : nbb->y1 - inset;
    x = std::clamp((s->x0 + s->x1) / 2 - 0.5, nbb->x0, std::max(nbb->x0, nbb->x1));
  }
  const std::optional<Insertion> ins = auto_layout_insert_index(d, neighbour, x, y, moved);
  if (!ins) return false;
  for (std::size_t k = 0; k < moved.size(); ++k) {
    // Adding k puts the layers in one after another, in their flow order.
    if (auto r = doc::move_node(d, moved[k], neighbour, ins->index + k); !r)
      return std::unexpected(doc::command_error_from(r.error()));
  }
  return true;
}

}  // namespace

// Refills only the slots held by listed children, so the others keep their index: children A X B C
// with order C A B become C X A B. The order must name present children of the parent, each once,
// because ids are written in unchecked.
std::expected<void, CommandError> reorder_children_in_place(doc::Document& document, NodeId parent,
                                                            std::span<const NodeId> order) {
  doc::Node* p = document.get_node_mut(parent);
  if (!p) return std::unexpected(CommandError::no_such_node(parent));
  const std::set<NodeId> listed(order.begin(), order.end());
  std::size_t next = 0;
  for (std::size_t i = 0; i < p->children.size() && next < order.size(); ++i) {
    if (listed.contains(p->children[i])) p->children.set(i, order[next++]);
  }
  return {};
}

// Returns true if something moved, false if there was nothing to do, or the error of the step that
// failed.
std::expected<bool, CommandError> nudge_selection(doc::Document& document, NodeId parent,
                                                  std::span<const NodeId> ids, bool horizontal, bool forward) {
  const doc::Node* p = document.node(parent);
  if (!p || !p->layout) return false;
  const std::vector<NodeId> flow = pathops::layout_children(document, parent);
  const std::vector<NodeId> moved = moved_in(flow, ids);
  // row_move relies on this, as it reads the first or last moved layer.
  if (moved.empty()) return false;
  const doc::LayoutMode mode = p->layout->mode;
  const bool wrap = p->layout->wrap;
  std::expected<bool, CommandError> changed = false;
  if (mode == doc::LayoutMode::Grid) {
    changed = grid_move(document, parent, ids, horizontal, forward);
  } else if ((mode == doc::LayoutMode::Horizontal) == horizontal) {
    changed = stack_swap(document, parent, flow, moved, forward);
  } else if (wrap) {
    changed = row_move(document, parent, flow, moved, mode == doc::LayoutMode::Vertical, forward);
  }
  // Errors and successes are passed on as they are. A false means no edit was made, so the moved
  // list still fits the document when escape_move uses it.
  if (!changed || *changed) return changed;
  return escape_move(document, parent, moved, horizontal, forward);
}

}  // namespace sketvane::engine
