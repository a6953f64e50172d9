#include "engine/canvas/layout_queries.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"

namespace sketvane::engine {

namespace {

// The gap between a value and an extent; 0 inside it.
double distance_to(double v, double lo, double hi) {
  if (v < lo) return lo - v;
  if (v > hi) return v - hi;
  return 0;
}

bool in_flow(const doc::Node* n) { return n && n->visible && !n->child_layout->absolute; }

}  // namespace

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
  std::vector<NodeId> remaining;
  for (NodeId c : f->children)
    if (std::find(excluded.begin(), excluded.end(), c) == excluded.end()) remaining.push_back(c);
  // Flow children as positions in `remaining`.
  std::vector<NodeId> flow;
  std::vector<std::size_t> flow_at;
  for (std::size_t i = 0; i < remaining.size(); ++i) {
    if (!in_flow(document.node(remaining[i]))) continue;
    flow.push_back(remaining[i]);
    flow_at.push_back(i);
  }
  const double main_point = vertical ? y : x;
  const double cross_point = vertical ? x : y;
  Insertion out{.index = remaining.size()};

  if (f->layout->wrap && f->layout->mode != doc::LayoutMode::Grid) {
    const std::vector<Row> rows = group_rows(document, flow, vertical);
    if (rows.empty()) return out;
    const Row* best = nullptr;
    double best_distance = 0;
    double best_lo = 0;
    double best_hi = 0;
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
    if (centre > main_point) {
      out.index = flow_at[k];
      out.line = vertical ? std::array<double, 4>{b->x0, b->y0 - 2, b->x1, b->y0 - 2}
                          : std::array<double, 4>{b->x0 - 2, b->y0, b->x0 - 2, b->y1};
      return out;
    }
  }
  if (!flow.empty()) {
    if (const std::optional<geom::Bounds> b = doc::world_bounds(document, flow.back())) {
      out.line = vertical ? std::array<double, 4>{b->x0, b->y1 + 2, b->x1, b->y1 + 2}
                          : std::array<double, 4>{b->x1 + 2, b->y0, b->x1 + 2, b->y1};
    }
  }
  return out;
}

}  // namespace sketvane::engine
