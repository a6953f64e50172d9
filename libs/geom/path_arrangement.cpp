#include "geom/path_arrangement.hpp"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "geom/clipper_grid_p.hpp"

namespace sketvane::geom {
namespace {

using ClipperLib::cInt;
using ClipperLib::Paths;

constexpr const char* kInvalid = "path contains invalid coordinates";

struct GridBox {
  cInt x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool meets(const GridBox& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

GridBox box_of(const Paths& paths) {
  const ClipperLib::IntRect r = [&] {
    ClipperLib::Clipper c;
    c.AddPaths(paths, ClipperLib::ptSubject, true);
    return c.GetBounds();
  }();
  return {r.left, r.top, r.right, r.bottom};
}

// One refinement cell: the area covered by exactly `covering` (ascending)
// among the inputs seen so far, kept in the non-zero orientation.
struct Cell {
  Paths paths;
  GridBox box;
  std::vector<std::uint32_t> covering;
};

Paths clip(const Paths& a, const Paths& b, ClipperLib::ClipType op,
           ClipperLib::PolyFillType rule = ClipperLib::pftNonZero) {
  ClipperLib::Clipper c;
  const bool any_a = c.AddPaths(a, ClipperLib::ptSubject, true);
  const bool any_b = c.AddPaths(b, ClipperLib::ptClip, true);
  Paths out;
  // Polygons without area are dropped as they are added; with nothing left
  // the clipper would report a failure instead of an empty result.
  if (!any_a && !any_b) return out;
  if (!c.Execute(op, out, rule, ClipperLib::pftNonZero)) throw std::runtime_error("clip");
  return out;
}

void add_polygon(BezierPath& out, const ClipperLib::Path& poly, double inv) {
  out.move_to({static_cast<double>(poly[0].X) * inv, static_cast<double>(poly[0].Y) * inv});
  for (std::size_t i = 1; i < poly.size(); ++i)
    out.line_to({static_cast<double>(poly[i].X) * inv, static_cast<double>(poly[i].Y) * inv});
  out.close_path();
}

// Splits a cell into its connected pieces, each with its holes.
void cell_faces(const Cell& cell, double inv, std::vector<ArrangedFace>& out) {
  ClipperLib::Clipper c;
  if (!c.AddPaths(cell.paths, ClipperLib::ptSubject, true)) return;
  ClipperLib::PolyTree tree;
  if (!c.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
    throw std::runtime_error("faces");
  // Outer contours in tree order; a hole's islands are outer contours of
  // their own further down.
  std::vector<const ClipperLib::PolyNode*> stack(tree.Childs.rbegin(), tree.Childs.rend());
  while (!stack.empty() && out.size() < kMaxArrangeFaces) {
    const ClipperLib::PolyNode* node = stack.back();
    stack.pop_back();
    if (node->IsHole() || node->IsOpen() || node->Contour.size() < 3) {
      for (auto it = node->Childs.rbegin(); it != node->Childs.rend(); ++it) stack.push_back(*it);
      continue;
    }
    ArrangedFace face;
    face.covering = cell.covering;
    add_polygon(face.path, node->Contour, inv);
    for (const ClipperLib::PolyNode* hole : node->Childs) {
      if (hole->Contour.size() >= 3) add_polygon(face.path, hole->Contour, inv);
      for (auto it = hole->Childs.rbegin(); it != hole->Childs.rend(); ++it) stack.push_back(*it);
    }
    out.push_back(std::move(face));
  }
}

}  // namespace

std::expected<std::vector<ArrangedFace>, BooleanError> arrange_outlines(std::span<const ArrangeInput> inputs,
                                                                       double tolerance) {
  if (inputs.size() > kMaxArrangeInputs) return std::unexpected(BooleanError{kInvalid});
  for (const ArrangeInput& in : inputs) {
    if (!all_finite(in.path)) return std::unexpected(BooleanError{kInvalid});
  }
  if (!(tolerance > 0) || !std::isfinite(tolerance)) tolerance = kBooleanTolerance;
  std::vector<std::vector<detail::Polygon>> flat(inputs.size());
  std::size_t budget = kBooleanPointBudget;
  double m = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (!detail::flatten_polygons(inputs[i].path, tolerance, budget, flat[i]))
      return std::unexpected(BooleanError{detail::kTooComplex});
    m = detail::max_abs(flat[i], m);
  }
  const double scale = detail::grid_scale(m);

  try {
    // Refinement: each input splits every cell it meets into the part
    // inside it and the part outside, and what it covers beyond all earlier
    // inputs becomes a cell of its own. A cell stands for one covering set,
    // so equal sets never need merging afterwards.
    std::vector<Cell> cells;
    Paths covered;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const Paths own = clip(detail::to_clipper(flat[i], scale), {}, ClipperLib::ctUnion,
                             detail::fill_type(inputs[i].rule));
      if (own.empty()) continue;
      const GridBox box = box_of(own);
      const auto index = static_cast<std::uint32_t>(i);
      std::vector<Cell> next;
      next.reserve(cells.size() * 2 + 1);
      for (Cell& cell : cells) {
        if (!cell.box.meets(box)) {
          next.push_back(std::move(cell));
          continue;
        }
        Paths inside = clip(cell.paths, own, ClipperLib::ctIntersection);
        if (inside.empty()) {
          next.push_back(std::move(cell));
          continue;
        }
        Paths outside = clip(cell.paths, own, ClipperLib::ctDifference);
        std::vector<std::uint32_t> with = cell.covering;
        with.push_back(index);
        if (!outside.empty()) {
          const GridBox outside_box = box_of(outside);
          next.push_back(Cell{std::move(outside), outside_box, std::move(cell.covering)});
        }
        const GridBox inside_box = box_of(inside);
        next.push_back(Cell{std::move(inside), inside_box, std::move(with)});
      }
      Paths rest = covered.empty() ? own : clip(own, covered, ClipperLib::ctDifference);
      if (!rest.empty()) {
        const GridBox rest_box = box_of(rest);
        next.push_back(Cell{std::move(rest), rest_box, {index}});
      }
      covered = covered.empty() ? own : clip(covered, own, ClipperLib::ctUnion);
      cells = std::move(next);
    }
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.covering < b.covering; });
    std::vector<ArrangedFace> faces;
    const double inv = 1.0 / scale;
    for (const Cell& cell : cells) {
      if (faces.size() >= kMaxArrangeFaces) break;
      cell_faces(cell, inv, faces);
    }
    return faces;
  } catch (const std::exception&) {
    return std::unexpected(BooleanError{detail::kFailed});
  }
}

}  // namespace sketvane::geom
