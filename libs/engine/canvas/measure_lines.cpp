#include "engine/canvas/measure_lines.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "doc/tree/geometry.hpp"
#include "engine/canvas/spacing_snap.hpp"

namespace sketvane::engine {

namespace {

constexpr double kEps = 1e-6;
constexpr std::size_t kMaxNeighbours = 512;

bool finite(const geom::Bounds& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

// The overlap of [a0, a1] and [b0, b1], when there is one.
std::optional<double> overlap_centre(double a0, double a1, double b0, double b1) {
  const double lo = std::max(a0, b0);
  const double hi = std::min(a1, b1);
  if (lo > hi) return std::nullopt;
  return (lo + hi) / 2;
}

enum class Side { Left, Right, Top, Bottom };

}  // namespace

void measure_line(std::vector<MeasureLine>& lines, double x0, double y0, double x1, double y1) {
  const double length = std::hypot(x1 - x0, y1 - y0);
  if (!std::isfinite(length) || !(length > kEps)) return;
  lines.push_back({.x0 = x0, .y0 = y0, .x1 = x1, .y1 = y1, .label = gap_label(length), .dashed = false});
}

std::vector<MeasureLine> drag_spacing_lines(const doc::Document& document, NodeId page, std::span<const NodeId> ids,
                                            const geom::Bounds& box) {
  std::vector<MeasureLine> lines;
  if (!finite(box)) return lines;
  NodeId container = page;
  if (!ids.empty()) {
    if (const doc::Node* first = document.node(ids.front()); first && first->parent) container = *first->parent;
  }
  const doc::Node* c = document.node(container);
  if (!c) return lines;
  std::vector<geom::Bounds> neighbours;
  for (NodeId child : c->children) {
    if (neighbours.size() >= kMaxNeighbours) break;
    if (std::find(ids.begin(), ids.end(), child) != ids.end()) continue;
    const doc::Node* n = document.node(child);
    if (!n || !n->visible) continue;
    const std::optional<geom::Bounds> b = doc::world_bounds(document, child);
    if (b && finite(*b)) neighbours.push_back(*b);
  }
  std::optional<geom::Bounds> outer;
  if (container != page) {
    if (auto b = doc::world_bounds(document, container); b && finite(*b)) outer = *b;
  }
  const bool held = outer && outer->x0 <= box.x0 + kEps && outer->y0 <= box.y0 + kEps && outer->x1 >= box.x1 - kEps &&
                    outer->y1 >= box.y1 - kEps;
  const double cx = (box.x0 + box.x1) / 2;
  const double cy = (box.y0 + box.y1) / 2;
  for (Side side : {Side::Left, Side::Right, Side::Top, Side::Bottom}) {
    const bool across_x = side == Side::Left || side == Side::Right;
    std::optional<double> best_gap;
    double at = 0;
    double edge = 0;
    for (const geom::Bounds& n : neighbours) {
      const std::optional<double> centre =
          across_x ? overlap_centre(box.y0, box.y1, n.y0, n.y1) : overlap_centre(box.x0, box.x1, n.x0, n.x1);
      if (!centre) continue;
      double gap = 0;
      double facing = 0;
      switch (side) {
        case Side::Left: gap = box.x0 - n.x1, facing = n.x1; break;
        case Side::Right: gap = n.x0 - box.x1, facing = n.x0; break;
        case Side::Top: gap = box.y0 - n.y1, facing = n.y1; break;
        case Side::Bottom: gap = n.y0 - box.y1, facing = n.y0; break;
      }
      if (gap < -kEps || (best_gap && !(gap < *best_gap))) continue;
      best_gap = gap;
      at = *centre;
      edge = facing;
    }
    if (!best_gap) {
      if (!held) continue;
      at = across_x ? cy : cx;
      switch (side) {
        case Side::Left: edge = outer->x0; break;
        case Side::Right: edge = outer->x1; break;
        case Side::Top: edge = outer->y0; break;
        case Side::Bottom: edge = outer->y1; break;
      }
    }
    // From the neighbour's (or the container's) edge to the box's.
    switch (side) {
      case Side::Left: measure_line(lines, edge, at, box.x0, at); break;
      case Side::Right: measure_line(lines, edge, at, box.x1, at); break;
      case Side::Top: measure_line(lines, at, edge, at, box.y0); break;
      case Side::Bottom: measure_line(lines, at, edge, at, box.y1); break;
    }
  }
  return lines;
}

}  // namespace sketvane::engine
