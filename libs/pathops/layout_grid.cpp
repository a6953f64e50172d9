/*
 * Turns layout grids into lines or bands in the frame's own coordinates, and those into x and y
 * positions to snap to. layout_grid_snap_lines gathers the transforms from the frame upwards for
 * grid_snap_lines, which gives nothing when they add up to a rotation and otherwise maps what
 * layout_grid_lines returns through the page transform. Unusable sizes, gutters and offsets are
 * replaced and counts are capped before anything is laid out.
 */
#include "pathops/layout_grid.hpp"

#include <algorithm>
#include <cmath>

namespace sketvane::pathops {
namespace {

double positive_or_zero(double v) { return std::isfinite(v) && v > 0 ? v : 0.0; }

}  // namespace

std::vector<GridRect> layout_grid_lines(const doc::LayoutGrid& grid, double w, double h) {
  std::vector<GridRect> out;
  if (grid.kind == doc::GridKind::Grid) {
    const double size = std::isfinite(grid.size) && grid.size >= 1 ? grid.size : 10.0;
    for (int i = 0; i < kMaxSquareGridLines; ++i) {
      const double x = i * size;
      // Written so that a NaN width ends the loop too. A line on the far edge is kept: width 20 at
      // size 10 gives 0, 10 and 20.
      if (!(x <= w)) break;
      out.push_back({x, 0, x, h});
    }
    for (int i = 0; i < kMaxSquareGridLines; ++i) {
      const double y = i * size;
      if (!(y <= h)) break;
      out.push_back({0, y, w, y});
    }
    return out;
  }

  const bool columns = grid.kind == doc::GridKind::Columns;
  const double e = columns ? w : h;
  const double gutter = positive_or_zero(grid.gutter);
  const double offset = positive_or_zero(grid.offset);
  const double fixed_size = std::isfinite(grid.size) && grid.size > 0 ? grid.size : 60.0;

  unsigned n = 1;
  double size = fixed_size;
  double first = offset;
  // n is at least 1, so n - 1 cannot wrap. With e 100, three bands of 20 and gutter 10, total is
  // 80: Center starts at 10, Max with offset 5 at 15.
  auto place = [&] {
    const double total = (n - 1) * gutter + n * size;
    switch (grid.align) {
      case doc::GridAlign::Center: first = (e - total) / 2; break;
      case doc::GridAlign::Max: first = e - offset - total; break;
      default: first = offset; break;
    }
  };
  // The grid's own size is not used: e 100, offset 10, gutter 10 and three bands give (100 - 20 -
  // 20) / 3 = 20 each.
  auto stretch = [&] {
    size = std::max((e - 2 * offset - (n - 1) * gutter) / n, 0.0);
    first = offset;
  };

  if (grid.count > 0) {
    n = std::min(grid.count, kMaxGridBands);
    if (grid.align == doc::GridAlign::Stretch) {
      stretch();
    } else {
      place();
    }
  } else if (grid.align == doc::GridAlign::Stretch) {
    stretch();
  } else {
    const double room = grid.align == doc::GridAlign::Center ? e : e - offset;
    // n bands need only n - 1 gutters, hence the gutter added to the room: 100 with size 20 and
    // gutter 10 gives 110 / 30, so 3. The clamp comes before the cast, which is undefined for
    // values out of range, and keeps one band even where none fits.
    const double fit = std::floor((room + gutter) / (gutter + size));
    n = std::isfinite(fit) ? static_cast<unsigned>(std::clamp(fit, 1.0, double(kMaxGridBands))) : 1;
    place();
  }

  out.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    const double s = first + i * (size + gutter);
    out.push_back(columns ? GridRect{s, 0, s + size, h} : GridRect{0, s, w, s + size});
  }
  return out;
}

double page_rotation_degrees(std::span<const geom::Transform> chain) {
  double vx = 1;
  double vy = 0;
  const std::size_t n = std::min<std::size_t>(chain.size(), kMaxAncestorWalk);
  for (std::size_t i = 0; i < n; ++i) {
    const geom::Transform& t = chain[i];
    const double x = t.a * vx + t.c * vy;
    const double y = t.b * vx + t.d * vy;
    vx = x;
    vy = y;
  }
  double deg = -std::atan2(vy, vx) * 180.0 / M_PI;
  // The result stays in (-180, 180]: a half turn comes out of atan2 as -180 here and becomes 180.
  if (deg <= -180) deg += 360;
  if (deg > 180) deg -= 360;
  if (std::fabs(deg) < 1e-9) deg = 0;
  return deg;
}

GridSnapLines grid_snap_lines(std::span<const doc::LayoutGrid> grids, double w, double h,
                              std::span<const geom::Transform> chain, const geom::Transform& page) {
  GridSnapLines out;
  // A NaN rotation (a degenerate transform) is not "unrotated" either.
  if (!(std::fabs(page_rotation_degrees(chain)) < 1e-6)) return out;
  for (const doc::LayoutGrid& grid : grids) {
    if (!grid.visible) continue;
    for (const GridRect& r : layout_grid_lines(grid, w, h)) {
      const geom::Point p0 = page.apply({r.x0, r.y0});
      const geom::Point p1 = page.apply({r.x1, r.y1});
      switch (grid.kind) {
        case doc::GridKind::Columns:
          out.xs.push_back(p0.x);
          out.xs.push_back(p1.x);
          break;
        case doc::GridKind::Rows:
          out.ys.push_back(p0.y);
          out.ys.push_back(p1.y);
          break;
        case doc::GridKind::Grid:
          if (std::fabs(r.x0 - r.x1) < 1e-9) {
            out.xs.push_back(p0.x);
          } else {
            out.ys.push_back(p0.y);
          }
          break;
      }
    }
  }
  return out;
}

GridSnapLines layout_grid_snap_lines(const doc::Document& document, doc::NodeId frame,
                                     const geom::Transform& page_transform) {
  const doc::Node* node = document.node(frame);
  if (!node) return {};
  std::vector<geom::Transform> chain;
  // Innermost first, the order in which page_rotation_degrees applies them; the page's own
  // transform is left out, and the cap ends the walk however long the parent chain is.
  for (const doc::Node* n = node; n && !n->is(doc::NodeType::Page) && chain.size() < kMaxAncestorWalk;
       n = n->parent ? document.node(*n->parent) : nullptr) {
    chain.push_back(n->transform);
  }
  return grid_snap_lines(node->rare().grids, node->width, node->height, chain, page_transform);
}

}  // namespace sketvane::pathops
