/*
 * Corrects a drag so that the moved box lands on a target or makes equal gaps with its neighbours.
 * snap_moved_box brings the drag into snap space, weighs the object snap against the smallest
 * spacing offset on each axis, then looks for spacings again at the corrected place to draw their
 * lines. Both looks go through set_candidates, so a spacing reached by the first normally returns
 * in the second with an offset near zero. Boxes are read as AxisRect, which lets one set of
 * formulas serve x and y.
 */
#include "engine/canvas/spacing_snap.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "engine/canvas/layer_boxes.hpp"

namespace sketvane::engine {

namespace {

// Largest offset, in snap units, still taken as sitting at the spacing. Shifting the box by a
// computed offset can leave a tiny rounding remainder, which a comparison with exact zero would
// reject.
constexpr double kAtSpacing = 1e-6;

AxisRect along(const geom::Bounds& b, SpacingAxis axis) { return axis_rect(b, axis); }

// Middle of the cross range both boxes share: 0..50 and 30..80 share 30..50, giving 40. Two
// neighbours on one side may share none; 0..10 and 30..40 then give 20, halfway between them.
double mid(const AxisRect& p, const AxisRect& q) {
  return (geom::nan_max(p.c0, q.c0) + geom::nan_min(p.c1, q.c1)) / 2;
}

// Strict on both ends, so a box that merely touches the moved one's cross range is no neighbour.
bool overlaps_across(const AxisRect& r, const AxisRect& moved) { return r.c0 < moved.c1 && r.c1 > moved.c0; }
// Compares centres, so a box overlapping the moved one along the axis still gets a side; equal
// centres count as after.
bool lies_before(const AxisRect& r, const AxisRect& moved) { return (moved.m0 + moved.m1) / 2 > (r.m0 + r.m1) / 2; }

// The two best of a stream, the earlier one kept on equal keys: the first
// two of a stable sort, without sorting.
struct NearestTwo {
  std::optional<AxisRect> first, second;
  template <class Better>
  void offer(const AxisRect& r, Better&& better) {
    // better has to be a strict comparison, since an equal key must not displace the box that came
    // earlier.
    if (!first || better(r, *first)) {
      second = first;
      first = r;
    } else if (!second || better(r, *second)) {
      second = r;
    }
  }
};

std::vector<SpacingCandidate> candidates_from(const AxisRect& b, const NearestTwo& before, const NearestTwo& after) {
  const double size = b.m1 - b.m0;
  std::vector<SpacingCandidate> out;
  auto add = [&](double s, SpacingGap g1, SpacingGap g2) {
    // s is the main start the box would have at the spacing; candidates carry the distance to it
    // instead.
    const double offset = s - b.m0;
    if (std::isfinite(offset)) out.push_back({offset, g1, g2});
  };
  const auto &p0 = before.first, &p1 = before.second, &n0 = after.first, &n1 = after.second;
  // Centred: neighbours ending at 100 and starting at 200 with a size of 60 give s = (200 + 100 -
  // 60) / 2 = 120, so both gaps are 20. A box that fills the gap exactly yields nothing, as its
  // gaps would be zero.
  if (p0 && n0 && n0->m0 - p0->m1 > size) {
    const double s = (n0->m0 + p0->m1 - size) / 2;
    add(s, {p0->m1, s, mid(b, *p0)}, {s + size, n0->m0, mid(b, *n0)});
  }
  // Continuing after two boxes: 0..50 and 70..120 are 20 apart, so s = 120 + 20 = 140. Boxes that
  // touch or overlap have no spacing to continue. p0 is read unchecked because second is filled
  // only when first is.
  if (p1 && p0->m0 > p1->m1) {
    const double s = p0->m1 + (p0->m0 - p1->m1);
    add(s, {p1->m1, p0->m0, mid(*p0, *p1)}, {p0->m1, s, mid(b, *p0)});
  }
  // The mirror case: 200..250 and 270..320 with a size of 30 give s = 200 - 20 - 30 = 150, the box
  // ending 20 before 200.
  if (n1 && n0->m1 < n1->m0) {
    const double s = n0->m0 - (n1->m0 - n0->m1) - size;
    add(s, {s + size, n0->m0, mid(*n0, b)}, {n0->m1, n1->m0, mid(*n1, *n0)});
  }
  return out;
}

geom::Bounds shifted(const geom::Bounds& b, double dx, double dy) { return {b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy}; }

bool finite_box(const geom::Bounds& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

// The candidates among the set's boxes: the nearest neighbours found by the
// set's index while the set has no boxes beside it, else by the pass over
// them all.
std::vector<SpacingCandidate> set_candidates(const SnapTargets& t, const geom::Bounds& moved, SpacingAxis axis) {
  if (!t.box_index) return spacing_candidates(t.boxes, moved, axis);
  if (t.boxes.size() != t.indexed_boxes || !finite_box(moved))
    return spacing_candidates(listed_boxes(t), moved, axis);
  // These pairs must be ranked as spacing_candidates ranks them, by largest end before and
  // smallest start after, or the snap would depend on which path ran.
  const LayerBoxIndex::NearestPairs near = t.box_index->nearest_around(moved, axis, t.box_skip);
  NearestTwo before{near.before_first, near.before_second}, after{near.after_first, near.after_second};
  return candidates_from(along(moved, axis), before, after);
}

// The nearest spacing within the tolerance, the first on equal distances.
std::optional<double> spacing_snap(const SnapTargets& t, const geom::Bounds& moved, SpacingAxis axis,
                                   double tolerance) {
  std::optional<double> best;
  for (const SpacingCandidate& c : set_candidates(t, moved, axis)) {
    // The tolerance itself still snaps. On a tie the order of candidates_from decides: centred,
    // then continuing from before, then from after.
    if (std::abs(c.offset) <= tolerance && (!best || std::abs(c.offset) < std::abs(*best))) best = c.offset;
  }
  return best;
}

// A snap from the targets keeps priority unless a spacing is strictly nearer.
double with_spacing(std::optional<double> object, std::optional<double> spacing) {
  if (spacing && (!object || std::abs(*object) > std::abs(*spacing))) return *spacing;
  return object.value_or(0);
}

void box_edges(const geom::Bounds& b, std::vector<AxisTarget>& xs, std::vector<AxisTarget>& ys) {
  xs = {{b.x0, b.y0, b.y1}, {(b.x0 + b.x1) / 2, b.y0, b.y1}, {b.x1, b.y0, b.y1}};
  ys = {{b.y0, b.x0, b.x1}, {(b.y0 + b.y1) / 2, b.x0, b.x1}, {b.y1, b.x0, b.x1}};
}

}  // namespace

AxisRect axis_rect(const geom::Bounds& b, SpacingAxis axis) {
  return axis == SpacingAxis::X ? AxisRect{b.x0, b.y0, b.x1, b.y1} : AxisRect{b.y0, b.x0, b.y1, b.x1};
}

std::string gap_label(double length) {
  const double v = std::round(length * 100) / 100;
  // Whole values are printed without decimals, while larger magnitudes and fractions take the
  // default format: 12.125 becomes 1212.5, rounds to 1213 and prints as 12.13.
  if (v == std::trunc(v) && std::abs(v) < 1e15) return fmt::format("{:.0f}", v);
  return fmt::format("{}", v);
}

std::pair<std::vector<AxisRect>, std::vector<AxisRect>> split_rects_around(std::span<const geom::Bounds> boxes,
                                                                            const geom::Bounds& moved,
                                                                            SpacingAxis axis) {
  const AxisRect b = along(moved, axis);
  std::pair<std::vector<AxisRect>, std::vector<AxisRect>> out;
  for (const geom::Bounds& box : boxes) {
    const AxisRect r = along(box, axis);
    if (!overlaps_across(r, b)) continue;
    (lies_before(r, b) ? out.first : out.second).push_back(r);
  }
  return out;
}

std::vector<SpacingCandidate> spacing_candidates(std::span<const geom::Bounds> boxes, const geom::Bounds& moved,
                                                 SpacingAxis axis) {
  // Only the two nearest on each side count: the first two of a stable
  // sort, taken without sorting.
  const auto [before_list, after_list] = split_rects_around(boxes, moved, axis);
  NearestTwo before, after;
  for (const AxisRect& r : before_list)
    before.offer(r, [](const AxisRect& p, const AxisRect& q) { return p.m1 > q.m1; });
  for (const AxisRect& r : after_list)
    after.offer(r, [](const AxisRect& p, const AxisRect& q) { return p.m0 < q.m0; });
  return candidates_from(along(moved, axis), before, after);
}

std::vector<GuideLine> spacing_guide_lines(const SnapTargets& targets, const geom::Bounds& moved, SpacingAxis axis) {
  std::vector<GuideLine> out;
  auto add = [&](const SpacingGap& g) {
    const std::string label = gap_label(std::abs(g.end - g.start));
    const GuideLine line = axis == SpacingAxis::X ? GuideLine{g.start, g.cross, g.end, g.cross, label, false}
                                                  : GuideLine{g.cross, g.start, g.cross, g.end, label, false};
    // A box both centred and continuing a spacing has one gap in two candidates. With 0..50,
    // 70..120 and 190..240 around a box at 140..170, the gap 120..140 comes up twice but is drawn
    // once.
    if (std::find(out.begin(), out.end(), line) == out.end()) out.push_back(line);
  };
  for (const SpacingCandidate& c : set_candidates(targets, moved, axis)) {
    if (!(std::abs(c.offset) < kAtSpacing)) continue;
    add(c.first);
    add(c.second);
  }
  return out;
}


SnapResult snap_moved_box(const SnapTargets& t, double dx, double dy, double tolerance) {
  if (!t.moving_box) return {};
  const geom::Transform& s = t.space;
  const double det = s.a * s.d - s.b * s.c;
  // Applies the inverse of the space's linear part, which must therefore be invertible; the
  // translation plays no part in an offset. With a = d = 2 and b = c = 0, det is 4 and a page drag
  // of 10 becomes 2 * 10 / 4 = 5.
  const geom::Bounds moved = shifted(*t.moving_box, (s.d * dx - s.c * dy) / det, (-s.b * dx + s.a * dy) / det);
  std::vector<AxisTarget> xs, ys;
  box_edges(moved, xs, ys);
  const SnapOffsets object = snap_offsets(t, xs, ys, tolerance);
  const double sx = with_spacing(object.dx, spacing_snap(t, moved, SpacingAxis::X, tolerance));
  // Both axes are judged from the uncorrected box, so the x correction does not change which
  // neighbours count for y.
  const double sy = with_spacing(object.dy, spacing_snap(t, moved, SpacingAxis::Y, tolerance));
  const geom::Bounds placed = shifted(moved, sx, sy);
  // The edges are refilled from the corrected box, since the guides describe where it lands.
  box_edges(placed, xs, ys);
  std::vector<GuideLine> guides = snap_guide_lines(t, xs, ys);
  for (SpacingAxis axis : {SpacingAxis::X, SpacingAxis::Y}) {
    std::vector<GuideLine> spaced = spacing_guide_lines(t, placed, axis);
    guides.insert(guides.end(), spaced.begin(), spaced.end());
  }
  // The correction returns to page units through the same linear part, and the guides are
  // converted only once both axes have added theirs.
  return {s.a * sx + s.c * sy, s.b * sx + s.d * sy, guides_to_page(t, std::move(guides))};
}

}  // namespace sketvane::engine
