/*
 * Resolves a page point to the place where a dragged or new layer goes, without changing the
 * document. drop_frame_at and search_children call each other to walk the tree downwards, and
 * first_drop_frame starts that walk at a root's children, through the box index when it can serve.
 * drop_target_at narrows the result for dragged sections, and drop_parent_at weighs it against the
 * layer's current parent. In an auto-layout target, auto_layout_insert_index turns the point into
 * a child index and an insertion line, using group_rows for wrapped flows. grid_cell_at measures
 * against grid tracks in the frame's own coordinates instead.
 */
#include "engine/canvas/layout_queries.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/layer_boxes.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/components/slot_queries.hpp"
#include "pathops/grid_layout.hpp"

namespace sketvane::engine {

namespace {

// The gap between a value and an extent; 0 inside it.
double distance_to(double v, double lo, double hi) {
  if (v < lo) return lo - v;
  if (v > hi) return v - hi;
  return 0;
}

// Hidden and absolutely placed children take no part in the flow, so they anchor no insertion,
// though they still count in the child index.
bool in_flow(const doc::Node* n) { return n && n->visible && !n->child_layout->absolute; }

// Searches below this depth find nothing.
constexpr unsigned kMaxDropDepth = 128;
// How far outside its auto-layout parent a dragged layer is still held.
constexpr double kAutoLayoutHold = 8;

bool frame_like(doc::NodeType t) {
  return t == doc::NodeType::Frame || t == doc::NodeType::Component || t == doc::NodeType::ComponentSet ||
         t == doc::NodeType::Instance;
}

bool section_or_page(const doc::Node& n) { return n.is(doc::NodeType::Section) || n.is(doc::NodeType::Page); }

// The point lies in the layer's page bounds and in its own box.
bool holds_point(const doc::Document& d, const doc::Node& n, double x, double y) {
  const std::optional<geom::Bounds> b = doc::world_bounds(d, n.id);
  // Both tests are half-open, so a point on the right or bottom edge is outside. The second
  // matters for rotated layers: a square turned by 45 degrees leaves the corners of its page
  // bounds empty, and a point there passes this line but fails in local coordinates.
  if (!b || !(b->x0 <= x && x < b->x1 && b->y0 <= y && y < b->y1)) return false;
  const geom::Point local = geom::affine_inverse(doc::world_transform(d, n.id)).apply({x, y});
  return 0 <= local.x && local.x < n.width && 0 <= local.y && local.y < n.height;
}

std::optional<NodeId> search_children(const doc::Document& d, const doc::Node& n, double x, double y,
                                      std::span<const NodeId> excluded, bool in_auto_layout, bool closed,
                                      unsigned depth) {
  // Walks from the last child to the first, so that where siblings overlap the topmost one
  // answers.
  for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
    if (auto found = drop_frame_at(d, *it, x, y, excluded, in_auto_layout, closed, depth + 1)) return found;
  return std::nullopt;
}

std::optional<NodeId> first_drop_frame(const doc::Document& d, NodeId root, double x, double y,
                                       std::span<const NodeId> excluded, const LayerBoxIndex* index = nullptr) {
  const doc::Node* r = d.node(root);
  if (!r) return std::nullopt;
  // The layers left out may be new to the page (an Alt-drag's copies): the
  // index still serves it, trying the children whose records changed.
  if (const auto drift = index && index->container() == root ? index->drift(d, excluded) : std::nullopt) {
    std::optional<NodeId> found;
    // Returning true ends the visit at the first child that yields a container, just as the plain
    // loop below returns early.
    index->visit_reaching({x, y}, *drift, [&](NodeId child) {
      found = drop_frame_at(d, child, x, y, excluded, false, false, 0);
      return found.has_value();
    });
    return found;
  }
  for (auto it = r->children.rbegin(); it != r->children.rend(); ++it)
    if (auto found = drop_frame_at(d, *it, x, y, excluded, false, false, 0)) return found;
  return std::nullopt;
}

// The nearest track to the coordinate (0 inside one); the earlier on a tie.
std::optional<std::size_t> nearest_track(std::span<const pathops::TrackSpan> tracks, double v) {
  std::optional<std::size_t> best;
  double best_distance = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const double d = distance_to(v, tracks[i].start, tracks[i].end);
    // The strict comparison keeps the earlier track on a tie. With tracks 0..100 and 120..220, 110
    // is 10 from both and gives track 0, while 111 is 11 and 9 away and gives track 1.
    if (!best || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace

// A row is created together with its first entry, so no row is empty; auto_layout_insert_index
// relies on this when it calls front() and back().
std::vector<Row> group_rows(const doc::Document& document, std::span<const NodeId> ids, bool vertical) {
  std::vector<Row> rows;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::optional<geom::Bounds> b = doc::world_bounds(document, ids[i]);
    if (!b) continue;
    const RowEntry e = vertical ? RowEntry{i, b->y0, b->x0, b->y1, b->x1} : RowEntry{i, b->x0, b->y0, b->x1, b->y1};
    // Written so that a NaN start opens a new row.
    if (!rows.empty() && e.main0 >= rows.back().back().main0 - 0.5) {
      rows.back().push_back(e);
    } else {
      rows.push_back(Row{e});
    }
  }
  return rows;
}

std::optional<Insertion> auto_layout_insert_index(const doc::Document& document, NodeId frame, double x, double y,
                                                  std::span<const NodeId> excluded) {
  const doc::Node* f = document.node(frame);
  if (!f || !f->layout) return std::nullopt;
  const bool vertical = f->layout->mode == doc::LayoutMode::Vertical;
  // The result index counts these children, not the frame's full list, so a caller has to take the
  // excluded layers out before it inserts at that index.
  std::vector<NodeId> remaining;
  for (NodeId c : f->children)
    if (std::find(excluded.begin(), excluded.end(), c) == excluded.end()) remaining.push_back(c);
  // Flow children as positions in `remaining`.
  std::vector<NodeId> flow;
  // Maps a position in `flow` back to its index in `remaining`. With children A, hidden H and B,
  // `flow` is A, B and this is 0, 2, so an insertion before B gives 2.
  std::vector<std::size_t> flow_at;
  for (std::size_t i = 0; i < remaining.size(); ++i) {
    if (!in_flow(document.node(remaining[i]))) continue;
    flow.push_back(remaining[i]);
    flow_at.push_back(i);
  }
  const double main_point = vertical ? y : x;
  const double cross_point = vertical ? x : y;
  Insertion out{.index = remaining.size()};

  // A grid skips the row search even with `wrap` set and takes the single-line path below, with x
  // as its main axis.
  if (f->layout->wrap && f->layout->mode != doc::LayoutMode::Grid) {
    const std::vector<Row> rows = group_rows(document, flow, vertical);
    if (rows.empty()) return out;
    const Row* best = nullptr;
    double best_distance = 0;
    double best_lo = 0;
    double best_hi = 0;
    // Picks the row whose cross extent, the union over its members, is nearest to the point. For
    // rows at 0..50 and 60..110 a cross value of 55 is 5 from both, and the earlier row wins.
    for (const Row& row : rows) {
      double lo = row.front().cross0;
      double hi = row.front().cross1;
      for (const RowEntry& e : row) {
        lo = std::min(lo, e.cross0);
        hi = std::max(hi, e.cross1);
      }
      const double d = distance_to(cross_point, lo, hi);
      if (!best || d < best_distance) {
        best = &row;
        best_distance = d;
        best_lo = lo;
        best_hi = hi;
      }
    }
    // `best` is set here: `rows` is not empty and the first row is taken whatever its distance.
    // The line starts out 2 past the row's last member and moves if the point lies before some
    // member's centre.
    double line = best->back().main1 + 2;
    out.index = remaining.size();
    bool placed = false;
    for (const RowEntry& e : *best) {
      if ((e.main0 + e.main1) / 2 > main_point) {
        out.index = flow_at[e.position];
        line = e.main0 - 2;
        placed = true;
        break;
      }
    }
    if (!placed) {
      // After the row's last member: before the next flow child, if any.
      const std::size_t last = static_cast<std::size_t>(best->back().position);
      // The next flow child starts the following row, so the new layer goes in front of it, before
      // any hidden children that trail it but after those that lie between the two rows.
      out.index = last + 1 < flow.size() ? flow_at[last + 1] : remaining.size();
    }
    out.line = vertical ? std::array<double, 4>{best_lo, line, best_hi, line}
                        : std::array<double, 4>{line, best_lo, line, best_hi};
    return out;
  }

  for (std::size_t k = 0; k < flow.size(); ++k) {
    const std::optional<geom::Bounds> b = doc::world_bounds(document, flow[k]);
    if (!b) continue;
    const double centre = vertical ? (b->y0 + b->y1) / 2 : (b->x0 + b->x1) / 2;
    // The first child whose centre lies strictly past the point becomes the anchor; a point
    // exactly on a centre goes after that child.
    if (centre > main_point) {
      out.index = flow_at[k];
      out.line = vertical ? std::array<double, 4>{b->x0, b->y0 - 2, b->x1, b->y0 - 2}
                          : std::array<double, 4>{b->x0 - 2, b->y0, b->x0 - 2, b->y1};
      return out;
    }
  }
  // Past every centre the index stays at the end of `remaining`, behind trailing hidden children
  // too, while the line is drawn at the last flow child. An empty flow gives an index without a
  // line.
  if (!flow.empty()) {
    if (const std::optional<geom::Bounds> b = doc::world_bounds(document, flow.back())) {
      out.line = vertical ? std::array<double, 4>{b->x0, b->y1 + 2, b->x1, b->y1 + 2}
                          : std::array<double, 4>{b->x1 + 2, b->y0, b->x1 + 2, b->y1};
    }
  }
  return out;
}

std::optional<NodeId> drop_frame_at(const doc::Document& document, NodeId id, double x, double y,
                                    std::span<const NodeId> excluded, bool in_auto_layout, bool parent_closed,
                                    unsigned depth) {
  // Leaving out an excluded layer also leaves out everything below it, so a dragged frame cannot
  // land in its own descendant.
  if (depth > kMaxDropDepth || std::find(excluded.begin(), excluded.end(), id) != excluded.end()) return std::nullopt;
  const doc::Node* n = document.node(id);
  if (!n || !n->visible || n->locked) return std::nullopt;
  const bool closed = closed_to_drops(document, id, parent_closed);
  // Groups and other layers that are not containers are searched without a box test and do not
  // return themselves, so a frame inside a group can still be found.
  if (!frame_like(n->type()) && !n->is(doc::NodeType::Section))
    return search_children(document, *n, x, y, excluded, in_auto_layout, closed, depth);
  if (!holds_point(document, *n, x, y)) return std::nullopt;
  const bool auto_layout = n->layout.has_value();
  // Children are searched even when this layer is closed, because a slot frame deeper in an
  // instance may accept the drop. The auto-layout flag stays set for the whole subtree, so plain
  // frames nested at several levels are all passed over.
  if (auto found = search_children(document, *n, x, y, excluded, in_auto_layout || auto_layout, closed, depth))
    return found;
  if (!closed && (auto_layout || !in_auto_layout || containing_slot(document, id))) return id;
  return std::nullopt;
}

std::optional<NodeId> drop_target_at(const doc::Document& document, NodeId root, double x, double y,
                                     std::span<const NodeId> dragged, const LayerBoxIndex* root_index) {
  if (!document.node(root)) return std::nullopt;
  const std::optional<NodeId> target = first_drop_frame(document, root, x, y, dragged, root_index);
  // One section among the dragged layers is enough to restrict the whole drag to sections and
  // pages.
  const bool section = std::any_of(dragged.begin(), dragged.end(), [&](NodeId id) {
    const doc::Node* n = document.node(id);
    return n && n->is(doc::NodeType::Section);
  });
  if (!section) return target;
  if (!target) return std::nullopt;
  std::optional<NodeId> home;
  // The target can be dereferenced because drop_frame_at returns an id after it has found that
  // node.
  if (section_or_page(*document.node(*target))) {
    home = target;
  } else {
    for (NodeId a : doc::ancestor_ids(document, *target)) {
      const doc::Node* n = document.node(a);
      if (n && section_or_page(*n)) {
        home = a;
        break;
      }
    }
  }
  // The root itself is reported as no target; drop_parent_at then falls back to the root anyway.
  if (!home || *home == root) return std::nullopt;
  return home;
}

NodeId drop_parent_at(const doc::Document& document, NodeId root, double x, double y,
                      std::span<const NodeId> dragged, const LayerBoxIndex* root_index) {
  const std::optional<NodeId> target = drop_target_at(document, root, x, y, dragged, root_index);
  const NodeId fallback = target.value_or(root);
  const doc::Node* first = dragged.empty() ? nullptr : document.node(dragged.front());
  // The first dragged layer alone decides which parent may hold on; the parents of the others are
  // not looked at.
  if (!first || !first->parent || *first->parent == root) return fallback;
  const doc::Node* p = document.node(*first->parent);
  if (!p) return fallback;
  const doc::NodeType t = p->type();
  if (t != doc::NodeType::Frame && t != doc::NodeType::Component && t != doc::NodeType::ComponentSet &&
      t != doc::NodeType::Section)
    return fallback;
  // A target that is neither the current parent nor one of its ancestors wins at once, such as a
  // frame deeper inside the parent. An ancestor is what lies just outside the parent, so the hold
  // below is tested first.
  if (target && !doc::is_ancestor_or_self(document, *target, p->id)) return *target;
  const std::optional<geom::Bounds> b = doc::world_bounds(document, p->id);
  const double m = p->layout.has_value() ? kAutoLayoutHold : 0;
  if (b && b->x0 - m <= x && x < b->x1 + m && b->y0 - m <= y && y < b->y1 + m) return p->id;
  return fallback;
}

Placement place_at_point(const doc::Document& document, NodeId root, double x, double y) {
  // Nothing is excluded, since the new layer is not in the tree yet. The insertion is empty when
  // the target has no auto layout.
  const NodeId target = first_drop_frame(document, root, x, y, {}).value_or(root);
  return {target, auto_layout_insert_index(document, target, x, y, {})};
}

std::optional<GridCell> grid_cell_at(const doc::Document& document, NodeId frame, double x, double y) {
  const std::optional<pathops::GridLayout> grid = pathops::grid_tracks(document, frame);
  if (!grid) return std::nullopt;
  const geom::Transform to_page = doc::world_transform(document, frame);
  // Tracks are in the frame's own coordinates, so the point is brought there and the chosen cell
  // is carried back; for a rotated frame the result is the box around the turned cell.
  const geom::Point local = geom::affine_inverse(to_page).apply({x, y});
  const auto column = nearest_track(grid->columns, local.x);
  const auto row = nearest_track(grid->rows, local.y);
  if (!column || !row) return std::nullopt;
  const pathops::TrackSpan& c = grid->columns[*column];
  const pathops::TrackSpan& r = grid->rows[*row];
  return GridCell{static_cast<std::uint32_t>(*column), static_cast<std::uint32_t>(*row),
                  geom::transformed_rect_bounds(to_page, geom::Bounds{c.start, r.start, c.end, r.end})};
}

}  // namespace sketvane::engine
