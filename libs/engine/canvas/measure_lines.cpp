/*
 * Turns page boxes, ruler guides and auto-layout frames into lines to draw, without changing the
 * document or keeping state between calls. distance_lines picks a builder by the kind of target,
 * while drag_spacing_lines and guide_distance_lines scan a container's children themselves. The
 * builders append through measure_line or dashed_line, which drop lines of no length, so touching
 * edges need no special case. Boxes come from doc::world_bounds, so a rotated layer is measured by
 * its page box; padding_lines instead works in the frame's own coordinates and maps its lines to
 * the page last.
 */
#include "engine/canvas/measure_lines.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <optional>

#include "doc/tree/geometry.hpp"
#include "engine/canvas/spacing_snap.hpp"

namespace sketvane::engine {

namespace {

// Serves as the shortest length worth a line, as the slack when one box is tested for holding
// another, and as the overlap up to which two boxes still count as touching.
constexpr double kEps = 1e-6;
// Counts the neighbours collected, not the children visited: hidden and dragged layers use up none
// of it, and children after the limit are ignored.
constexpr std::size_t kMaxNeighbours = 512;

// Run on boxes before they are compared: a NaN makes every ordering test false, so overlap_centre
// could miss its `lo > hi` exit and return a NaN centre.
bool finite(const geom::Bounds& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

// The overlap of [a0, a1] and [b0, b1], when there is one.
std::optional<double> overlap_centre(double a0, double a1, double b0, double b1) {
  const double lo = std::max(a0, b0);
  const double hi = std::min(a1, b1);
  // Intervals that only touch still overlap: [0, 10] and [10, 20] give 10, while [0, 10] and [4,
  // 20] give 7.
  if (lo > hi) return std::nullopt;
  return (lo + hi) / 2;
}

enum class Side { Left, Right, Top, Bottom };

}  // namespace

void measure_line(std::vector<MeasureLine>& lines, double x0, double y0, double x1, double y1) {
  const double length = std::hypot(x1 - x0, y1 - y0);
  // A NaN or infinite coordinate makes the length non-finite, so this one test covers all four
  // arguments.
  if (!std::isfinite(length) || !(length > kEps)) return;
  lines.push_back({.x0 = x0, .y0 = y0, .x1 = x1, .y1 = y1, .label = gap_label(length), .dashed = false});
}

std::vector<MeasureLine> drag_spacing_lines(const doc::Document& document, NodeId page, std::span<const NodeId> ids,
                                            const geom::Bounds& box) {
  std::vector<MeasureLine> lines;
  if (!finite(box)) return lines;
  NodeId container = page;
  if (!ids.empty()) {
    // The first dragged layer alone decides the container. Layers dragged along from other parents
    // are still left out as neighbours, but their siblings are not measured.
    if (const doc::Node* first = document.node(ids.front()); first && first->parent) container = *first->parent;
  }
  const doc::Node* c = document.node(container);
  if (!c) return lines;
  std::vector<geom::Bounds> neighbours;
  for (NodeId child : c->children) {
    if (neighbours.size() >= kMaxNeighbours) break;
    // `box` is passed in separately from the document, so a dragged layer's stored bounds may lie
    // elsewhere and would otherwise be taken for a neighbour.
    if (std::find(ids.begin(), ids.end(), child) != ids.end()) continue;
    const doc::Node* n = document.node(child);
    if (!n || !n->visible) continue;
    const std::optional<geom::Bounds> b = doc::world_bounds(document, child);
    if (b && finite(*b)) neighbours.push_back(*b);
  }
  std::optional<geom::Bounds> outer;
  // `outer` stays empty for the page, which turns off the fallback to the container's edges below.
  if (container != page) {
    if (auto b = doc::world_bounds(document, container); b && finite(*b)) outer = *b;
  }
  // The slack keeps a box flush with its container held. A box that sticks out on one side loses
  // the fallback on all four.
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
      // A gap below the slack means that the neighbour overlaps the box or lies on its other side.
      // With the box's left edge at 100 and neighbours ending at 20 and 60, the gaps are 80 and 40
      // and the second wins; an equal gap keeps the earlier child.
      if (gap < -kEps || (best_gap && !(gap < *best_gap))) continue;
      best_gap = gap;
      at = *centre;
      edge = facing;
    }
    // A touching neighbour has set best_gap to about 0, so the container is not tried and
    // measure_line drops the empty line: that side shows nothing.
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

namespace sketvane::engine {

namespace {

// Also the size of the index arrays in padding_lines, whose entries are 16-bit; above 65536 the
// indexes would wrap.
constexpr std::size_t kMaxMeasuredChildren = 512;
// Transform terms computed from sines and cosines seldom come out as exactly 0; the cosine of a
// quarter turn is about 6e-17 in a double.
constexpr double kAxisZero = 1e-7;

// Layers without bounds are passed over; the result is empty when no layer has any, as with an
// empty list.
std::optional<geom::Bounds> union_bounds(const doc::Document& d, std::span<const NodeId> ids) {
  std::optional<geom::Bounds> out;
  for (NodeId id : ids) {
    const std::optional<geom::Bounds> b = doc::world_bounds(d, id);
    if (!b) continue;
    out = out ? geom::Bounds{std::min(out->x0, b->x0), std::min(out->y0, b->y0), std::max(out->x1, b->x1),
                             std::max(out->y1, b->y1)}
              : *b;
  }
  return out;
}

bool holds(const geom::Bounds& outer, const geom::Bounds& inner) {
  return outer.x0 <= inner.x0 + kEps && outer.y0 <= inner.y0 + kEps && outer.x1 >= inner.x1 - kEps &&
         outer.y1 >= inner.y1 - kEps;
}

// The box of a layer's size under its own transform, in its parent's frame.
geom::Bounds box_in_parent(const doc::Node& n) {
  const geom::Point corners[] = {n.transform.apply({0, 0}), n.transform.apply({n.width, 0}),
                                 n.transform.apply({n.width, n.height}), n.transform.apply({0, n.height})};
  // Starts from a corner, not from zeros, which would stretch the box to the parent's origin. A
  // 100 × 50 layer turned a quarter comes out 50 × 100.
  geom::Bounds b{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const geom::Point& c : corners) b = {std::min(b.x0, c.x), std::min(b.y0, c.y), std::max(b.x1, c.x), std::max(b.y1, c.y)};
  return b;
}

// The layer or its outermost ancestor below the page, looking through
// sections; only frames, components, component sets and instances count.
std::optional<NodeId> top_level_frame(const doc::Document& d, NodeId id) {
  std::optional<NodeId> top;
  std::optional<NodeId> at = id;
  // The step limit ends the walk even if the parent links form a loop.
  for (int i = 0; at && i <= 10'000; ++i) {
    const doc::Node* n = d.node(*at);
    if (!n || n->is(doc::NodeType::Page)) break;
    // Each ancestor that is not a section replaces the one before, so the outermost stays. The
    // type is tested only on that one: a frame inside a group gives nothing, a frame inside a
    // section gives itself.
    if (!n->is(doc::NodeType::Section)) top = *at;
    at = n->parent;
  }
  if (!top) return std::nullopt;
  const doc::Node* n = d.node(*top);
  using doc::NodeType;
  if (n->is(NodeType::Frame) || n->is(NodeType::Component) || n->is(NodeType::ComponentSet) ||
      n->is(NodeType::Instance))
    return top;
  return std::nullopt;
}

}  // namespace

void dashed_line(std::vector<MeasureLine>& lines, double x0, double y0, double x1, double y1) {
  // A NaN length fails the comparison and is dropped, but an infinite one is not, so
  // box_distance_lines checks its boxes before calling.
  if (!(std::hypot(x1 - x0, y1 - y0) > kEps)) return;
  lines.push_back({.x0 = x0, .y0 = y0, .x1 = x1, .y1 = y1, .label = std::nullopt, .dashed = true});
}

std::vector<MeasureLine> inset_lines(const geom::Bounds& inner, const geom::Bounds& outer) {
  std::vector<MeasureLine> lines;
  const double cx = (inner.x0 + inner.x1) / 2;
  const double cy = (inner.y0 + inner.y1) / 2;
  measure_line(lines, outer.x0, cy, inner.x0, cy);
  measure_line(lines, inner.x1, cy, outer.x1, cy);
  measure_line(lines, cx, outer.y0, cx, inner.y0);
  measure_line(lines, cx, inner.y1, cx, outer.y1);
  return lines;
}

std::vector<MeasureLine> box_distance_lines(const geom::Bounds& a, const geom::Bounds& b) {
  if (!finite(a) || !finite(b)) return {};
  // Equal boxes hold each other and end here, with four empty lines that are dropped.
  if (holds(b, a)) return inset_lines(a, b);
  // The target is the inner box now, so the lines stand at its centre instead of the selection's.
  if (holds(a, b)) return inset_lines(b, a);
  std::vector<MeasureLine> lines;
  const std::optional<double> t = overlap_centre(a.x0, a.x1, b.x0, b.x1);
  const std::optional<double> u = overlap_centre(a.y0, a.y1, b.y0, b.y1);
  // overlap_centre accepts boxes that merely touch, so the strict comparisons send those on to the
  // gap code, where the gap of 0 draws nothing.
  if (t && u && a.y1 > b.y0 && a.x1 > b.x0 && b.x1 > a.x0 && b.y1 > a.y0) {
    measure_line(lines, a.x0, *u, b.x0, *u);
    measure_line(lines, a.x1, *u, b.x1, *u);
    measure_line(lines, *t, a.y0, *t, b.y0);
    measure_line(lines, *t, a.y1, *t, b.y1);
    return lines;
  }
  const double acx = (a.x0 + a.x1) / 2;
  const double acy = (a.y0 + a.y1) / 2;
  std::optional<std::pair<double, double>> across;
  if (b.x0 >= a.x1) across = {{a.x1, b.x0}};
  else if (a.x0 >= b.x1) across = {{a.x0, b.x1}};
  if (across) {
    // Without a shared height the line runs at the selection's centre and misses the target, so a
    // dashed line leads on from its end. From (0, 0)–(10, 10) to (30, 40)–(50, 60), the solid line
    // runs from x = 10 to 30 at y = 5, and the dashed one down x = 30 from y = 5 to 40.
    const double y = u.value_or(acy);
    measure_line(lines, across->first, y, across->second, y);
    const double edge = b.x0 >= a.x1 ? b.x0 : b.x1;
    if (!u) dashed_line(lines, edge, acy, edge, acy < b.y0 ? b.y0 : b.y1);
  }
  // Tested apart from `across`, since boxes set diagonally have a gap on both axes and get both
  // pairs of lines.
  std::optional<std::pair<double, double>> down;
  if (b.y0 >= a.y1) down = {{a.y1, b.y0}};
  else if (a.y0 >= b.y1) down = {{a.y0, b.y1}};
  if (down) {
    const double x = t.value_or(acx);
    measure_line(lines, x, down->first, x, down->second);
    const double edge = b.y0 >= a.y1 ? b.y0 : b.y1;
    if (!t) dashed_line(lines, acx, edge, acx < b.x0 ? b.x0 : b.x1, edge);
  }
  return lines;
}

std::vector<MeasureLine> guide_lines(const geom::Bounds& box, bool vertical, double position) {
  std::vector<MeasureLine> lines;
  if (!finite(box) || !std::isfinite(position)) return lines;
  // lo and hi are the box's edges along the measured axis and mid its centre on the other: a
  // vertical guide is measured by horizontal lines.
  const double lo = vertical ? box.x0 : box.y0;
  const double hi = vertical ? box.x1 : box.y1;
  const double mid = vertical ? (box.y0 + box.y1) / 2 : (box.x0 + box.x1) / 2;
  auto line = [&](double from, double to) {
    if (vertical) measure_line(lines, from, mid, to, mid);
    else measure_line(lines, mid, from, mid, to);
  };
  // A guide on an edge falls in one of the outer cases and gives an empty line, so nothing shows.
  // One strictly inside gives two: at 30 in a box from 0 to 100, they measure 30 and 70.
  if (position >= hi) {
    line(hi, position);
  } else if (position <= lo) {
    line(position, lo);
  } else {
    line(lo, position);
    line(position, hi);
  }
  return lines;
}

std::vector<MeasureLine> padding_lines(const doc::Document& document, NodeId frame) {
  std::vector<MeasureLine> lines;
  const doc::Node* f = document.node(frame);
  if (!f || !f->layout) return lines;
  const geom::Transform page = doc::world_transform(document, frame);
  std::vector<geom::Bounds> boxes;
  for (NodeId id : f->children) {
    // Also keeps every index within by_x and by_y.
    if (boxes.size() >= kMaxMeasuredChildren) break;
    const doc::Node* c = document.node(id);
    if (!c || !c->visible || c->child_layout->absolute || c->is(doc::NodeType::Slice)) continue;
    const geom::Bounds b = box_in_parent(*c);
    if (finite(b)) boxes.push_back(b);
  }
  // The padding lines cross the middle of the children's joint box, or of the frame when no child
  // counts.
  double cx = f->width / 2;
  double cy = f->height / 2;
  if (!boxes.empty()) {
    geom::Bounds all = boxes[0];
    for (const geom::Bounds& b : boxes)
      all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1), std::max(all.y1, b.y1)};
    cx = (all.x0 + all.x1) / 2;
    cy = (all.y0 + all.y1) / 2;
  }
  auto pad = [&](std::size_t i) {
    const double v = f->layout->padding[i];
    // Negative and non-finite paddings become 0, whose line measure_line then drops.
    return std::isfinite(v) ? std::max(v, 0.0) : 0.0;
  };
  // Labels are made here, before the mapping to the page, so they give lengths in the frame's own
  // units: under a scale of 2, a padding of 16 is drawn 32 long and still reads 16.
  std::vector<MeasureLine> local;
  const double top = pad(0), right = pad(1), bottom = pad(2), left = pad(3);
  measure_line(local, 0, cy, left, cy);
  measure_line(local, f->width - right, cy, f->width, cy);
  measure_line(local, cx, 0, cx, top);
  measure_line(local, cx, f->height - bottom, cx, f->height);
  // Each box's neighbour to the right (below) is the first, in order of
  // left (top) edge and then of the children, whose edge lies past the
  // box's and which overlaps it across: the boxes sorted once by each edge
  // let every search start where that edge passes the box's, instead of
  // looking at every other box.
  std::array<std::uint16_t, kMaxMeasuredChildren> by_x{}, by_y{};
  const std::size_t n = boxes.size();
  for (std::size_t i = 0; i < n; ++i) by_x[i] = by_y[i] = static_cast<std::uint16_t>(i);
  const auto order = [&](double geom::Bounds::*edge) {
    return [&, edge](std::uint16_t a, std::uint16_t b) {
      // std::sort is not stable, so equal edges are ordered by index to let the earlier child win
      // a tie.
      return boxes[a].*edge < boxes[b].*edge || (boxes[a].*edge == boxes[b].*edge && a < b);
    };
  };
  std::sort(by_x.begin(), by_x.begin() + n, order(&geom::Bounds::x0));
  std::sort(by_y.begin(), by_y.begin() + n, order(&geom::Bounds::y0));
  const auto nearest = [&](const std::array<std::uint16_t, kMaxMeasuredChildren>& sorted, double geom::Bounds::*edge,
                           double from, std::size_t self, auto&& overlaps) -> std::optional<std::size_t> {
    // Needs `sorted` to be ordered by the same `edge`. Callers pass `from` lowered by kEps, so a
    // box that touches or barely overlaps is still found as the neighbour.
    const auto first = std::partition_point(sorted.begin(), sorted.begin() + n,
                                            [&](std::uint16_t k) { return boxes[k].*edge < from; });
    // Edges only grow along the scan, so the first overlapping box is the nearest. The box itself
    // must be skipped, because one no wider than kEps meets its own search.
    for (auto it = first; it != sorted.begin() + n; ++it)
      if (*it != self && overlaps(boxes[*it])) return *it;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const geom::Bounds& r = boxes[i];
    const auto across_y = [&](const geom::Bounds& o) { return overlap_centre(r.y0, r.y1, o.y0, o.y1).has_value(); };
    const auto across_x = [&](const geom::Bounds& o) { return overlap_centre(r.x0, r.x1, o.x0, o.x1).has_value(); };
    const std::optional<std::size_t> right_of = nearest(by_x, &geom::Bounds::x0, r.x1 - kEps, i, across_y);
    const std::optional<std::size_t> below = nearest(by_y, &geom::Bounds::y0, r.y1 - kEps, i, across_x);
    if (right_of) {
      const geom::Bounds& o = boxes[*right_of];
      // Has a value, because `nearest` accepted this box by the same overlap test.
      const double m = *overlap_centre(r.y0, r.y1, o.y0, o.y1);
      measure_line(local, r.x1, m, o.x0, m);
    }
    if (below) {
      const geom::Bounds& o = boxes[*below];
      const double m = *overlap_centre(r.x0, r.x1, o.x0, o.x1);
      measure_line(local, m, r.y1, m, o.y0);
    }
  }
  for (MeasureLine l : local) {
    const geom::Point a = page.apply({l.x0, l.y0});
    const geom::Point b = page.apply({l.x1, l.y1});
    // Both ends are mapped as points, so the lines turn with a rotated frame.
    l.x0 = a.x, l.y0 = a.y, l.x1 = b.x, l.y1 = b.y;
    lines.push_back(std::move(l));
  }
  return lines;
}

std::optional<NodeId> auto_layout_frame_of(const doc::Document& document, NodeId layer) {
  const doc::Node* n = document.node(layer);
  if (!n) return std::nullopt;
  if (n->layout) return layer;
  const doc::Node* p = n->parent ? document.node(*n->parent) : nullptr;
  if (p && p->layout) return *n->parent;
  return std::nullopt;
}

std::optional<PageGuide> frame_guide_in_page(const doc::Guide& g, const geom::Transform& t) {
  auto zero = [](double v) { return std::abs(v) < kAxisZero; };
  std::optional<PageGuide> out;
  if (g.vertical) {
    // Points (offset, s) of a vertical guide have page x = a·offset + c·s + e, constant only when
    // c is zero. When d is zero instead, y is constant and the guide turns horizontal: with b = 1,
    // f = 50 and offset 10 it lies at y = 60.
    if (zero(t.c)) out = PageGuide{true, t.a * g.offset + t.e};
    else if (zero(t.d)) out = PageGuide{false, t.b * g.offset + t.f};
  } else {
    if (zero(t.b)) out = PageGuide{false, t.d * g.offset + t.f};
    else if (zero(t.a)) out = PageGuide{true, t.c * g.offset + t.e};
  }
  // The product can overflow: an offset of 1e308 under a scale of 10 is infinite.
  if (out && !std::isfinite(out->position)) return std::nullopt;
  return out;
}

std::vector<MeasureLine> guide_distance_lines(const doc::Document& document, NodeId frame, bool vertical,
                                              double position) {
  std::vector<MeasureLine> lines;
  const doc::Node* f = document.node(frame);
  const std::optional<geom::Bounds> box = f ? doc::world_bounds(document, frame) : std::nullopt;
  if (!box || !finite(*box) || !std::isfinite(position)) return lines;
  const double lo = vertical ? box->x0 : box->y0;
  const double hi = vertical ? box->x1 : box->y1;
  if (!(lo < position && position < hi)) return lines;
  // Each edge carries the centre, across the guide, of the box it belongs to.
  struct Edge {
    double at;
    double mid;
  };
  auto mid_of = [&](const geom::Bounds& b) { return vertical ? (b.y0 + b.y1) / 2 : (b.x0 + b.x1) / 2; };
  // The search starts from the frame's own edges and only narrows, so edges of children that stick
  // out of the frame never count.
  Edge near{lo, mid_of(*box)};
  Edge far{hi, mid_of(*box)};
  std::size_t counted = 0;
  for (NodeId id : f->children) {
    if (counted >= kMaxMeasuredChildren) break;
    const doc::Node* c = document.node(id);
    if (!c || !c->visible) continue;
    const std::optional<geom::Bounds> b = doc::world_bounds(document, id);
    if (!b || !finite(*b)) continue;
    ++counted;
    const double mid = mid_of(*b);
    for (double edge : {vertical ? b->x0 : b->y0, vertical ? b->x1 : b->y1}) {
      // Both edges of a child are tried on both sides, so a guide inside a child gets that child's
      // two edges. An edge exactly at the guide becomes near and far at once, and both lines come
      // out empty.
      if (edge <= position && edge > near.at) near = {edge, mid};
      if (edge >= position && edge < far.at) far = {edge, mid};
    }
  }
  if (vertical) {
    measure_line(lines, near.at, near.mid, position, near.mid);
    measure_line(lines, position, far.mid, far.at, far.mid);
  } else {
    measure_line(lines, near.mid, near.at, near.mid, position);
    measure_line(lines, far.mid, position, far.mid, far.at);
  }
  return lines;
}

std::optional<PageGuide> nearest_guide(const doc::Document& document, NodeId page, std::span<const NodeId> ids,
                                       double x, double y, double tolerance) {
  std::vector<PageGuide> candidates;
  if (const doc::Node* p = document.node(page)) {
    if (const auto* k = std::get_if<doc::NodeKind::Page>(&p->kind.get().value))
      for (const doc::Guide& g : k->guides) candidates.push_back({g.vertical, g.offset});
  }
  std::vector<NodeId> frames;
  for (NodeId id : ids) {
    const std::optional<NodeId> top = top_level_frame(document, id);
    // Several selected layers can share a top-level frame; its guides are added once.
    if (!top || std::find(frames.begin(), frames.end(), *top) != frames.end()) continue;
    frames.push_back(*top);
    const geom::Transform t = doc::world_transform(document, *top);
    for (const doc::Guide& g : document.node(*top)->rare().guides)
      if (auto pg = frame_guide_in_page(g, t)) candidates.push_back(*pg);
  }
  std::optional<PageGuide> best;
  double best_distance = 0;
  for (const PageGuide& g : candidates) {
    // The page's guides arrive unchecked, while frame_guide_in_page has already dropped non-finite
    // positions.
    if (!std::isfinite(g.position)) continue;
    const double d = std::abs((g.vertical ? x : y) - g.position);
    // The strict comparison keeps the earlier candidate, so on a tie a page guide wins over a
    // frame's.
    if (d <= tolerance && (!best || d < best_distance)) best = g, best_distance = d;
  }
  return best;
}

MeasureResult distance_lines(const doc::Document& document, NodeId page, std::span<const NodeId> ids,
                             const MeasureTarget& target) {
  // Comes before the selection's box is needed, so padding is measured even with nothing selected.
  if (const auto* pad = std::get_if<MeasurePadding>(&target))
    return {padding_lines(document, pad->frame), doc::world_bounds(document, pad->frame)};
  const std::optional<geom::Bounds> box = union_bounds(document, ids);
  if (!box) return {};
  if (const auto* guide = std::get_if<PageGuide>(&target)) return {guide_lines(*box, guide->vertical, guide->position), {}};
  // The other two alternatives have returned above, so std::get cannot throw here.
  NodeId layer = std::get<MeasureLayer>(target).id;
  const auto listed = [&](NodeId id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  // A target inside the selection would be measured against itself, so the first selected layer's
  // parent takes its place, unless that is the page.
  if (listed(layer) && !ids.empty()) {
    const doc::Node* first = document.node(ids.front());
    if (first && first->parent && *first->parent != page) layer = *first->parent;
  }
  const std::optional<geom::Bounds> to = doc::world_bounds(document, layer);
  // The target is still listed when no parent replaced it, or when that parent is selected too;
  // then there is nothing to measure.
  if (listed(layer) || !to) return {};
  return {box_distance_lines(*box, *to), to};
}

}  // namespace sketvane::engine
