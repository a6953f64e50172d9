#include "engine/canvas/snapping.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <tbb/parallel_invoke.h>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/canvas_ops.hpp"
#include "engine/canvas/layer_boxes.hpp"
#include "pathops/layout_grid.hpp"

namespace sketvane::engine {

namespace {

constexpr double kParallel = 1e-7;
constexpr double kEndless = 10'000'000;
constexpr double kLineClamp = 1'000'000;
constexpr double kOnTarget = 1e-6;
constexpr double kMinZoom = 1e-6;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double zoom_floor(double zoom) { return zoom > kMinZoom ? zoom : kMinZoom; }

// The key targets are sorted by: NaN last, so that a scan stops at it.
double sort_key(double position) {
  return std::isnan(position) ? std::numeric_limits<double>::infinity() : position;
}

std::vector<std::uint32_t> order_by(std::size_t count, auto&& key) {
  std::vector<std::uint32_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  return order;
}

// Calls `visit(i)` for every target whose position lies within `reach` of
// `at` (and for a few just outside it: callers test the distance again).
template <class Visit>
void scan_window(std::span<const AxisTarget> targets, std::span<const std::uint32_t> order, double at, double reach,
                 Visit&& visit) {
  const double slack = (std::abs(at) + reach) * 1e-12;
  const double lo = at - reach - slack, hi = at + reach + slack;
  auto first = std::lower_bound(order.begin(), order.end(), lo,
                                [&](std::uint32_t i, double v) { return sort_key(targets[i].position) < v; });
  for (auto it = first; it != order.end() && sort_key(targets[*it].position) <= hi; ++it) visit(*it);
}

bool indexed(std::span<const AxisTarget> targets, std::span<const std::uint32_t> order, double reach) {
  return order.size() == targets.size() && std::isfinite(reach) && !targets.empty();
}

// Whether the runs summarise the order as it stands.
bool summarised(std::span<const std::uint32_t> order, std::span<const OrderRun> runs) {
  return runs.size() == (order.size() + kOrderRun - 1) / kOrderRun;
}

std::vector<OrderRun> runs_of(std::span<const AxisTarget> targets, std::span<const std::uint32_t> order) {
  std::vector<OrderRun> out;
  out.reserve((order.size() + kOrderRun - 1) / kOrderRun);
  for (std::size_t b = 0; b < order.size(); b += kOrderRun) {
    OrderRun r{order[b], targets[order[b]].from, targets[order[b]].to};
    for (std::size_t k = b + 1; k < std::min(b + kOrderRun, order.size()); ++k) {
      const AxisTarget& t = targets[order[k]];
      r.first = std::min(r.first, order[k]);
      r.from = geom::nan_min(r.from, t.from);
      r.to = geom::nan_max(r.to, t.to);
    }
    out.push_back(r);
  }
  return out;
}

// The first place in [lo, hi) of the order where `pred` fails, for a
// predicate that holds on a prefix.
template <class Pred>
std::size_t first_failing(std::size_t lo, std::size_t hi, Pred&& pred) {
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (pred(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Entries [a, b) of the order in turn: the ones at either end one by one
// (`each` with the target index), the whole runs between through their
// summaries (`run`).
template <class Each, class Run>
void over_range(std::span<const std::uint32_t> order, std::span<const OrderRun> runs, std::size_t a, std::size_t b,
                Each&& each, Run&& run) {
  while (a < b && a % kOrderRun != 0) each(order[a++]);
  for (; a + kOrderRun <= b; a += kOrderRun) run(runs[a / kOrderRun]);
  while (a < b) each(order[a++]);
}

// The stretch [begin, end) of the order with finite positions, between
// −∞ and the +∞ and NaN ones; target − edge grows along it.
struct OrderedPositions {
  std::span<const AxisTarget> targets;
  std::span<const std::uint32_t> order;
  std::size_t begin = 0, end = 0;
  OrderedPositions(std::span<const AxisTarget> t, std::span<const std::uint32_t> o) : targets(t), order(o) {
    begin = first_failing(0, order.size(), [&](std::size_t k) { return position(k) == -kInfinity; });
    end = first_failing(begin, order.size(), [&](std::size_t k) { return std::isfinite(position(k)); });
  }
  double position(std::size_t k) const { return targets[order[k]].position; }
};

// Where a target comes in list order: the set's own targets before the
// neighbours read from the index, those neighbours by their number in it,
// then the rest of the set's own.
using ListPlace = std::uint64_t;
ListPlace own_place(std::size_t i, std::size_t neighbours_at) {
  return (ListPlace{i < neighbours_at ? 0u : 2u} << 40) | i;
}
ListPlace neighbour_place(std::uint32_t k) { return (ListPlace{1} << 40) | k; }

// The nearest target found for one moving edge so far: the first in list
// order among the nearest.
struct Hit {
  double delta = 0;
  ListPlace place = 0;
};
void keep(std::optional<Hit>& best, Hit h) {
  if (!best || std::abs(h.delta) < std::abs(best->delta) ||
      (std::abs(h.delta) == std::abs(best->delta) && h.place < best->place))
    best = h;
}

// The nearest of the targets sorted in [begin, end) of an order to `m`
// within the tolerance, as its offset and the first target in list order
// among those at that distance, however many share it. `key(q)` is the
// position of entry q, `live(q)` whether it stands for a target; `over(a, b,
// each, run)` gives the targets of entries [a, b) that stand for one, by
// their number (`each`) or a summarised run at a time (`run`).
//
// Inlined into each caller: as a call of its own the search made a
// snapping step without the box index measurably slower.
template <class Key, class Live, class Over>
[[gnu::always_inline]] inline std::optional<std::pair<double, std::uint32_t>> nearest_in_order(
    std::size_t begin, std::size_t end, double m, double tolerance, Key&& key, Live&& live, Over&& over) {
  auto delta = [&](std::size_t q) { return key(q) - m; };
  const std::size_t k = first_failing(begin, end, [&](std::size_t q) { return delta(q) < 0; });
  std::optional<std::size_t> below, above;
  for (std::size_t q = k; q > begin;)
    if (live(--q)) {
      below = q;
      break;
    }
  for (std::size_t q = k; q < end; ++q)
    if (live(q)) {
      above = q;
      break;
    }
  double nearest = kInfinity;
  if (below && std::abs(delta(*below)) <= tolerance) nearest = std::abs(delta(*below));
  if (above && std::abs(delta(*above)) <= tolerance) nearest = std::min(nearest, std::abs(delta(*above)));
  if (!std::isfinite(nearest)) return std::nullopt;
  std::uint32_t first = std::numeric_limits<std::uint32_t>::max();
  double first_delta = 0;
  auto lowest = [&](std::size_t a, std::size_t b, double d) {
    over(
        a, b,
        [&](std::uint32_t i) {
          if (i < first) first = i, first_delta = d;
        },
        [&](const OrderRun& r) {
          if (r.first < first) first = r.first, first_delta = d;
        });
  };
  if (below && std::abs(delta(*below)) == nearest) {
    const double d = delta(*below);
    lowest(first_failing(begin, k, [&](std::size_t q) { return delta(q) < d; }), k, d);
  }
  if (above && std::abs(delta(*above)) == nearest) {
    const double d = delta(*above);
    lowest(k, first_failing(k, end, [&](std::size_t q) { return delta(q) <= d; }), d);
  }
  return std::pair{first_delta, first};
}

// The set's own targets of one axis with their order and runs.
struct OwnAxis {
  std::span<const AxisTarget> targets;
  std::span<const std::uint32_t> order;
  std::span<const OrderRun> runs;
  std::size_t neighbours_at = 0;
};

// The nearest of the set's own targets to one moving edge within the
// tolerance. With the runs, the edge looks at the nearest place on either
// side of it and the runs of equal distance there, however many targets
// share it.
void nearest_own(const OwnAxis& own, double m, double tolerance, std::optional<Hit>& best) {
  const std::span<const AxisTarget> targets = own.targets;
  const std::span<const std::uint32_t> order = own.order;
  auto offer = [&](double delta, std::size_t i) { keep(best, {delta, own_place(i, own.neighbours_at)}); };
  if (!indexed(targets, order, tolerance)) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const double delta = targets[i].position - m;
      if (std::abs(delta) <= tolerance) offer(delta, i);
    }
    return;
  }
  if (!std::isfinite(m)) return;
  if (!summarised(order, own.runs)) {
    scan_window(targets, order, m, tolerance, [&](std::uint32_t i) {
      const double delta = targets[i].position - m;
      if (std::abs(delta) <= tolerance) offer(delta, i);
    });
    return;
  }
  const OrderedPositions at(targets, order);
  const auto hit = nearest_in_order(
      at.begin, at.end, m, tolerance, [&](std::size_t q) { return at.position(q); },
      [](std::size_t) { return true; },
      [&](std::size_t a, std::size_t b, auto&& each, auto&& run) { over_range(order, own.runs, a, b, each, run); });
  if (hit) offer(hit->first, hit->second);
}

static_assert(kOrderRun == 64, "a run's entries passed over are the bits of one word");

// One axis of the neighbours read from the box index: its sorted targets,
// passing over the entries of children left out or changed since, and the
// changed children's targets as they are now.
struct NeighbourAxis {
  const LayerBoxIndex& index;
  bool x = true;
  const LayerBoxIndex::SortedTargets& sorted;
  const IndexedNeighbours& view;
  // The stretch of the order with finite positions.
  std::size_t begin = 0, end = 0;

  NeighbourAxis(const SnapTargets& t, bool along_x)
      : index(*t.box_index),
        x(along_x),
        sorted(t.box_index->sorted(along_x)),
        view(t.neighbours->along(*t.box_index, t.box_skip, along_x)),
        begin(view.begin),
        end(view.end) {}
  double key(std::size_t q) const { return sorted.keys[q]; }
  // The entries of the run passed over, a bit each.
  std::uint64_t passed(std::size_t run) const {
    const auto& runs = view.passed_runs;
    const auto it = std::lower_bound(runs.begin(), runs.end(), static_cast<std::uint32_t>(run));
    return it != runs.end() && *it == run ? view.passed_masks[static_cast<std::size_t>(it - runs.begin())] : 0;
  }
  // Whether the entry of the order stands for a neighbour as it is now.
  bool live(std::size_t q) const { return !(passed(q / kOrderRun) >> (q % kOrderRun) & 1); }
  AxisTarget changed(std::size_t c) const { return index.target(view.changed[c], x); }
  double changed_key(std::size_t c) const { return sort_key(changed(c).position); }
  // Entries [a, b) of the order that stand for neighbours: one by one
  // (`each` with the entry's place) at either end and in runs with an
  // entry passed over, the other runs through their summaries (`run`).
  template <class Each, class Run>
  void over_live(std::size_t a, std::size_t b, Each&& each, Run&& run) const {
    // Entries [from, to) within one run, checked one by one only in a run
    // with an entry passed over.
    auto part = [&](std::size_t from, std::size_t to) {
      if (from == to) return;
      const std::uint64_t out = passed(from / kOrderRun);
      for (std::size_t q = from; q < to; ++q)
        if (!(out >> (q % kOrderRun) & 1)) each(q);
    };
    const std::size_t head = std::min(b, (a + kOrderRun - 1) / kOrderRun * kOrderRun);
    part(a, head);
    a = head;
    for (; a + kOrderRun <= b; a += kOrderRun) {
      if (passed(a / kOrderRun) == 0) {
        run(sorted.runs[a / kOrderRun]);
        continue;
      }
      part(a, a + kOrderRun);
    }
    part(a, b);
  }
  // The cross extent of the entry's target, which lies on its position.
  std::pair<double, double> extent(std::size_t q) const {
    const geom::Bounds& box = index.children()[sorted.order[q] / 3].box;
    return x ? std::pair{box.y0, box.y1} : std::pair{box.x0, box.x1};
  }
};

// The nearest neighbour read from the index to one moving edge within the
// (finite) tolerance, the first in list order among the nearest.
void nearest_neighbour(const NeighbourAxis& n, double m, double tolerance, std::optional<Hit>& best) {
  if (!std::isfinite(m)) return;
  const auto hit = nearest_in_order(
      n.begin, n.end, m, tolerance, [&](std::size_t q) { return n.key(q); }, [&](std::size_t q) { return n.live(q); },
      [&](std::size_t a, std::size_t b, auto&& each, auto&& run) {
        n.over_live(a, b, [&](std::size_t q) { each(n.sorted.order[q]); }, run);
      });
  if (hit) keep(best, {hit->first, neighbour_place(hit->second)});
  // The changed neighbours, ordered by position then number: the first of
  // a stretch at one distance is the lowest unless rounding put nearby
  // positions at the same distance, so the stretch is read whole.
  const std::size_t count = n.view.changed.size();
  auto delta = [&](std::size_t c) { return n.changed_key(c) - m; };
  const std::size_t a = first_failing(0, count, [&](std::size_t c) { return delta(c) < -tolerance; });
  for (std::size_t c = a; c < count && delta(c) <= tolerance; ++c)
    keep(best, {delta(c), neighbour_place(n.view.changed[c])});
}

// The nearest target within the tolerance over the moving edges; on equal
// distances the pair first in list order (target, then moving edge), as
// the plain search.
std::optional<double> nearest_offset(const SnapTargets& t, bool x, std::span<const AxisTarget> moving,
                                     double tolerance) {
  const bool neighbours = t.box_index != nullptr;
  if (neighbours && !std::isfinite(tolerance)) return nearest_offset_plain(listed_targets(t, x), moving, tolerance);
  const OwnAxis own{x ? t.x_targets : t.y_targets, x ? t.x_order : t.y_order, x ? t.x_runs : t.y_runs,
                    !neighbours ? (x ? t.x_targets : t.y_targets).size()
                                : (x ? t.x_neighbours_at : t.y_neighbours_at)};
  std::optional<NeighbourAxis> from_index;
  if (neighbours) from_index.emplace(t, x);
  std::optional<Hit> best;
  for (const AxisTarget& edge : moving) {
    std::optional<Hit> hit;
    nearest_own(own, edge.position, tolerance, hit);
    if (from_index) nearest_neighbour(*from_index, edge.position, tolerance, hit);
    // Across edges the first target in list order wins a tie, as the
    // plain search's outer loop is over the targets.
    if (hit) keep(best, *hit);
  }
  if (!best) return std::nullopt;
  return best->delta;
}

// The line along a moving edge over the targets it lies on.
std::optional<std::pair<double, double>> guide_extent(const SnapTargets& t, bool x, const AxisTarget& edge) {
  const std::span<const AxisTarget> targets = x ? t.x_targets : t.y_targets;
  const std::span<const std::uint32_t> order = x ? t.x_order : t.y_order;
  const std::span<const OrderRun> runs = x ? t.x_runs : t.y_runs;
  bool any = false;
  double lo = edge.from, hi = edge.to;
  auto take_target = [&](const AxisTarget& target) {
    if (!(std::abs(target.position - edge.position) <= kOnTarget)) return;
    any = true;
    lo = geom::nan_min(lo, target.from);
    hi = geom::nan_max(hi, target.to);
  };
  auto take = [&](std::size_t i) { take_target(targets[i]); };
  auto take_run = [&](const OrderRun& r) {
    lo = geom::nan_min(lo, r.from);
    hi = geom::nan_max(hi, r.to);
  };
  if (indexed(targets, order, kOnTarget) && summarised(order, runs)) {
    // The targets on the edge are one stretch of the order, read a run at
    // a time where it is long.
    if (std::isfinite(edge.position)) {
      const OrderedPositions at(targets, order);
      auto delta = [&](std::size_t k) { return at.position(k) - edge.position; };
      const std::size_t a = first_failing(at.begin, at.end, [&](std::size_t q) { return delta(q) < -kOnTarget; });
      const std::size_t b = first_failing(a, at.end, [&](std::size_t q) { return delta(q) <= kOnTarget; });
      any = a < b;
      over_range(order, runs, a, b, take, take_run);
    }
  } else if (indexed(targets, order, kOnTarget)) {
    scan_window(targets, order, edge.position, kOnTarget, take);
  } else {
    for (std::size_t i = 0; i < targets.size(); ++i) take(i);
  }
  if (t.box_index && std::isfinite(edge.position)) {
    // Likewise the neighbours on the edge, and the changed ones.
    const NeighbourAxis n(t, x);
    auto delta = [&](std::size_t q) { return n.key(q) - edge.position; };
    const std::size_t a = first_failing(n.begin, n.end, [&](std::size_t q) { return delta(q) < -kOnTarget; });
    const std::size_t b = first_failing(a, n.end, [&](std::size_t q) { return delta(q) <= kOnTarget; });
    // Every entry of [a, b) lies on the edge.
    n.over_live(
        a, b,
        [&](std::size_t q) {
          const auto [from, to] = n.extent(q);
          any = true;
          lo = geom::nan_min(lo, from);
          hi = geom::nan_max(hi, to);
        },
        [&](const OrderRun& r) {
          any = true;
          take_run(r);
        });
    const std::size_t count = n.view.changed.size();
    auto changed_delta = [&](std::size_t c) { return n.changed_key(c) - edge.position; };
    for (std::size_t c = first_failing(0, count, [&](std::size_t c) { return changed_delta(c) < -kOnTarget; });
         c < count && changed_delta(c) <= kOnTarget; ++c)
      take_target(n.changed(c));
  }
  if (!any) return std::nullopt;
  if (!std::isnan(lo)) lo = std::max(lo, -kLineClamp);
  if (!std::isnan(hi)) hi = std::min(hi, kLineClamp);
  return std::pair{lo, hi};
}

void add_point_target(SnapTargets& t, geom::Point p) {
  t.x_targets.push_back({p.x, p.y, p.y});
  t.y_targets.push_back({p.y, p.x, p.x});
  t.points.push_back(p);
}

void add_box_targets(SnapTargets& t, const geom::Bounds& b) {
  const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
  for (double x : {b.x0, cx, b.x1}) t.x_targets.push_back({x, b.y0, b.y1});
  for (double y : {b.y0, cy, b.y1}) t.y_targets.push_back({y, b.x0, b.x1});
}

bool finite_bounds(const geom::Bounds& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

const std::vector<doc::Guide>& guides_of(const doc::Node& owner) {
  if (const auto* page = owner.as<doc::NodeKind::Page>()) return page->guides;
  return owner.rare().guides;
}

// The first point of the set within 1e-6 of the point.
std::optional<geom::Point> point_on_target(const SnapTargets& t, geom::Point p) {
  auto close = [&](std::size_t k) { return std::hypot(t.points[k].x - p.x, t.points[k].y - p.y) < kOnTarget; };
  if (t.point_order.size() != t.points.size() || !std::isfinite(p.x)) {
    for (std::size_t k = 0; k < t.points.size(); ++k)
      if (close(k)) return t.points[k];
    return std::nullopt;
  }
  std::optional<std::size_t> first;
  auto lo = std::lower_bound(t.point_order.begin(), t.point_order.end(), p.x - 2 * kOnTarget,
                             [&](std::uint32_t k, double v) { return sort_key(t.points[k].x) < v; });
  for (auto it = lo; it != t.point_order.end() && sort_key(t.points[*it].x) <= p.x + 2 * kOnTarget; ++it) {
    if (close(*it) && (!first || *it < *first)) first = *it;
  }
  if (!first) return std::nullopt;
  return t.points[*first];
}

}  // namespace

void guide_snap_lines(const doc::Document& d, NodeId owner, const geom::Transform& m,
                   const std::optional<geom::Bounds>& extent, SnapTargets& t) {
  const doc::Node* n = d.node(owner);
  if (!n) return;
  auto across_y = [&](double v) { return extent ? AxisTarget{v, extent->y0, extent->y1} : AxisTarget{v, -kEndless, kEndless}; };
  auto across_x = [&](double v) { return extent ? AxisTarget{v, extent->x0, extent->x1} : AxisTarget{v, -kEndless, kEndless}; };
  // A guide snaps only while it stays parallel to its own axis: a vertical
  // guide x = p while y adds nothing to x', a horizontal one while x adds
  // nothing to y'. A turned frame's guides (a quarter turn included) give
  // no lines.
  for (const doc::Guide& g : guides_of(*n)) {
    const double p = g.offset;
    if (g.vertical) {
      if (std::abs(m.c) >= kParallel) continue;
      if (const double x = m.a * p + m.e; std::isfinite(x)) t.x_targets.push_back(across_y(x));
      continue;
    }
    if (std::abs(m.b) >= kParallel) continue;
    if (const double y = m.d * p + m.f; std::isfinite(y)) t.y_targets.push_back(across_x(y));
  }
}

void index_snap_targets(SnapTargets& t) {
  t.x_order = order_by(t.x_targets.size(), [&](std::uint32_t i) { return sort_key(t.x_targets[i].position); });
  t.y_order = order_by(t.y_targets.size(), [&](std::uint32_t i) { return sort_key(t.y_targets[i].position); });
  t.point_order = order_by(t.points.size(), [&](std::uint32_t i) { return sort_key(t.points[i].x); });
  t.x_runs = runs_of(t.x_targets, t.x_order);
  t.y_runs = runs_of(t.y_targets, t.y_order);
}

namespace {

// The order of the targets after those from `before` on were appended to
// a list whose order covered it: the appended ones sorted among themselves
// and merged in after the equal ones already there, which is where a
// stable sort of the whole list puts them (their indexes are higher).
void extend_order(std::span<const AxisTarget> targets, std::size_t before, std::vector<std::uint32_t>& order) {
  if (before == targets.size()) return;
  auto key = [&](std::uint32_t i) { return sort_key(targets[i].position); };
  std::vector<std::uint32_t> added =
      order_by(targets.size() - before, [&](std::uint32_t i) { return key(static_cast<std::uint32_t>(before + i)); });
  for (std::uint32_t& i : added) i += static_cast<std::uint32_t>(before);
  std::vector<std::uint32_t> out;
  out.reserve(targets.size());
  std::merge(order.begin(), order.end(), added.begin(), added.end(), std::back_inserter(out),
             [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  order = std::move(out);
}

// Orders the set again after point targets were appended to it from the
// sizes given, merging them into the orders it had where those covered
// the lists then (the index's neighbours give such orders), sorting it
// whole otherwise.
void index_appended_targets(SnapTargets& t, std::size_t x_before, std::size_t y_before) {
  if (t.x_order.size() != x_before || t.y_order.size() != y_before) return index_snap_targets(t);
  extend_order(t.x_targets, x_before, t.x_order);
  extend_order(t.y_targets, y_before, t.y_order);
  t.point_order = order_by(t.points.size(), [&](std::uint32_t i) { return sort_key(t.points[i].x); });
  if (x_before != t.x_targets.size()) t.x_runs = runs_of(t.x_targets, t.x_order);
  if (y_before != t.y_targets.size()) t.y_runs = runs_of(t.y_targets, t.y_order);
}

}  // namespace

namespace {

// The moving box and the parent's own targets, which come before the
// neighbours'; the parent, and the transform from its space to snap space.
struct Started {
  geom::Transform r;
  NodeId parent = 0;
  geom::Transform to_space;
};

Started start_targets(const doc::Document& d, NodeId container, std::span<const NodeId> moving,
                      const geom::Transform& space, SnapTargets& t) {
  t.space = space;
  Started s{geom::affine_inverse(space), container, {}};
  for (NodeId id : moving) t.moving_box = geom::unite(t.moving_box, node_box_snap_bounds(d, s.r, id));
  if (!moving.empty()) {
    const doc::Node* first = d.node(moving.front());
    if (first && first->parent) s.parent = *first->parent;
  }
  s.to_space = geom::affine_mul(s.r, doc::world_transform(d, s.parent));
  if (s.parent != container) {
    if (const auto box = node_box_snap_bounds(d, s.r, s.parent)) {
      add_box_targets(t, *box);
      const pathops::GridSnapLines grid = pathops::layout_grid_snap_lines(d, s.parent, s.to_space);
      for (double x : grid.xs) t.x_targets.push_back({x, box->y0, box->y1});
      for (double y : grid.ys) t.y_targets.push_back({y, box->x0, box->x1});
    }
  }
  return s;
}

// The guides, which come after the neighbours.
void finish_targets(const doc::Document& d, NodeId container, const Started& s, SnapTargets& t) {
  guide_snap_lines(d, container, s.r, std::nullopt, t);
  if (const std::optional<NodeId> frame = doc::top_level_frame(d, s.parent)) {
    if (const auto box = node_box_snap_bounds(d, s.r, *frame))
      guide_snap_lines(d, *frame, geom::affine_mul(s.r, doc::world_transform(d, *frame)), box, t);
  }
}

// The set whose neighbours are read from the index, left in it: only the
// parent's targets and the guides are the set's own, and a press costs
// about the moving and changed children, not the neighbours.
SnapTargets indexed_snap_targets(const doc::Document& d, NodeId container, std::span<const NodeId> moving,
                                 const std::shared_ptr<const LayerBoxIndex>& index, const Started& s,
                                 SnapTargets t) {
  std::vector<std::uint32_t> skip;
  for (NodeId id : moving)
    for (std::uint32_t at : index->positions_of(id)) skip.push_back(at);
  std::sort(skip.begin(), skip.end());
  skip.erase(std::unique(skip.begin(), skip.end()), skip.end());
  t.x_neighbours_at = t.x_targets.size();
  t.y_neighbours_at = t.y_targets.size();
  finish_targets(d, container, s, t);
  index_snap_targets(t);
  t.box_index = index;
  t.box_skip = std::move(skip);
  t.indexed_boxes = t.boxes.size();
  t.neighbours = std::make_shared<const NeighbourViews>();
  return t;
}

}  // namespace

const IndexedNeighbours& NeighbourViews::along(const LayerBoxIndex& index, std::span<const std::uint32_t> skip,
                                               bool x) const {
  if (ready_[x ? 0 : 1].load(std::memory_order_acquire)) return views_[x ? 0 : 1];
  std::call_once(made_[x ? 0 : 1], [&] {
    // Made apart and moved in whole: a call that throws leaves it to the
    // next one to make.
    IndexedNeighbours view;
    const std::span<const LayerBoxIndex::Child> children = index.children();
    const std::span<const std::uint32_t> stale = index.stale();
    const LayerBoxIndex::SortedTargets& sorted = index.sorted(x);
    const std::vector<double>& keys = sorted.keys;
    view.begin = first_failing(0, keys.size(), [&](std::size_t q) { return keys[q] == -kInfinity; });
    view.end = first_failing(view.begin, keys.size(), [&](std::size_t q) { return std::isfinite(keys[q]); });
    std::vector<std::uint32_t> places;
    auto pass = [&](std::uint32_t i) {
      for (std::uint32_t j = 0; j < 3; ++j)
        if (const std::uint32_t at = sorted.place[3 * i + j]; at != LayerBoxIndex::kUnsorted) places.push_back(at);
    };
    for (std::uint32_t i : skip) pass(i);
    for (std::uint32_t i : stale) pass(i);
    std::sort(places.begin(), places.end());
    for (std::uint32_t at : places) {
      const auto run = static_cast<std::uint32_t>(at / kOrderRun);
      if (view.passed_runs.empty() || view.passed_runs.back() != run) {
        view.passed_runs.push_back(run);
        view.passed_masks.push_back(0);
      }
      view.passed_masks.back() |= std::uint64_t{1} << (at % kOrderRun);
    }
    for (std::uint32_t i : stale)
      if (children[i].snaps && !std::binary_search(skip.begin(), skip.end(), i))
        for (std::uint32_t j = 0; j < 3; ++j) view.changed.push_back(3 * i + j);
    auto key = [&](std::uint32_t k) { return sort_key(index.target(k, x).position); };
    std::sort(view.changed.begin(), view.changed.end(), [&](std::uint32_t a, std::uint32_t b) {
      const double ka = key(a), kb = key(b);
      return ka < kb || (ka == kb && a < b);
    });
    views_[x ? 0 : 1] = std::move(view);
    ready_[x ? 0 : 1].store(true, std::memory_order_release);
  });
  return views_[x ? 0 : 1];
}

std::vector<AxisTarget> listed_targets(const SnapTargets& t, bool x) {
  const std::vector<AxisTarget>& own = x ? t.x_targets : t.y_targets;
  if (!t.box_index) return own;
  const std::size_t at = std::min(x ? t.x_neighbours_at : t.y_neighbours_at, own.size());
  std::vector<AxisTarget> out(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(at));
  const std::span<const LayerBoxIndex::Child> children = t.box_index->children();
  for (std::uint32_t i = 0; i < children.size(); ++i) {
    if (!children[i].snaps || std::binary_search(t.box_skip.begin(), t.box_skip.end(), i)) continue;
    for (std::uint32_t j = 0; j < 3; ++j) out.push_back(t.box_index->target(3 * i + j, x));
  }
  out.insert(out.end(), own.begin() + static_cast<std::ptrdiff_t>(at), own.end());
  return out;
}

std::vector<geom::Bounds> listed_boxes(const SnapTargets& t) {
  if (!t.box_index) return t.boxes;
  std::vector<geom::Bounds> out;
  const std::span<const LayerBoxIndex::Child> children = t.box_index->children();
  for (std::uint32_t i = 0; i < children.size(); ++i)
    if (children[i].snaps && !std::binary_search(t.box_skip.begin(), t.box_skip.end(), i))
      out.push_back(children[i].box);
  out.insert(out.end(), t.boxes.begin(), t.boxes.end());
  return out;
}

SnapTargets build_snap_targets(const doc::Document& d, NodeId container, std::span<const NodeId> moving,
                               const geom::Transform& space, const std::shared_ptr<const LayerBoxIndex>& parent_index) {
  SnapTargets t;
  const Started s = start_targets(d, container, moving, space, t);
  if (parent_index && space == geom::Transform{} && s.parent == parent_index->container() &&
      s.to_space == parent_index->to_space() && parent_index->describes(d))
    return indexed_snap_targets(d, container, moving, parent_index, s, std::move(t));
  std::vector<NodeId> skip(moving.begin(), moving.end());
  std::sort(skip.begin(), skip.end());
  // The children's boxes through the parent's transform, computed once,
  // rather than a walk up the tree per child.
  if (const doc::Node* p = d.node(s.parent)) {
    for (NodeId child : p->children) {
      if (std::binary_search(skip.begin(), skip.end(), child)) continue;
      const doc::Node* c = d.node(child);
      if (!c || !c->visible) continue;
      const geom::Bounds box = geom::transformed_rect_bounds(geom::affine_mul(s.to_space, c->transform),
                                                             geom::Bounds{0, 0, c->width, c->height});
      if (!finite_bounds(box)) continue;
      add_box_targets(t, box);
      t.boxes.push_back(box);
    }
  }
  finish_targets(d, container, s, t);
  index_snap_targets(t);
  return t;
}

SnapTargets layer_snap_targets(const doc::Document& d, NodeId container, std::span<const NodeId> moving,
                               const std::shared_ptr<const LayerBoxIndex>& parent_index) {
  geom::Transform space;
  if (!moving.empty()) {
    const doc::Node* first = d.node(moving.front());
    if (first && first->parent && *first->parent != container) {
      const geom::Transform p = doc::world_transform(d, *first->parent);
      if (std::abs(p.b) >= kParallel || std::abs(p.c) >= kParallel) space = p;
    }
  }
  return build_snap_targets(d, container, moving, space, parent_index);
}

void add_vector_point_targets(const doc::Document& d, NodeId id, std::span<const std::uint64_t> excluded,
                              SnapTargets& t, std::size_t& budget) {
  const doc::Node* n = d.node(id);
  const auto* vector = n ? n->as<doc::NodeKind::Vector>() : nullptr;
  if (!vector) return;
  const geom::Transform w = doc::world_transform(d, id);
  const doc::VectorNetwork& net = vector->network;
  auto out = [&](std::uint64_t v) { return std::find(excluded.begin(), excluded.end(), v) == excluded.end(); };
  auto add = [&](geom::Point local) {
    if (budget == 0) return false;
    const geom::Point p = w.apply(local);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return true;
    add_point_target(t, p);
    --budget;
    return true;
  };
  for (std::uint64_t i = 0; i < net.vertices.size(); ++i) {
    if (out(i) && !add({net.vertices[i].x, net.vertices[i].y})) return;
  }
  for (const doc::Segment& s : net.segments) {
    if (!out(s.a) || !out(s.b) || s.a >= net.vertices.size() || s.b >= net.vertices.size()) continue;
    const geom::Point p0{net.vertices[s.a].x, net.vertices[s.a].y}, p3{net.vertices[s.b].x, net.vertices[s.b].y};
    const geom::Point p1{p0.x + s.ta.x, p0.y + s.ta.y}, p2{p3.x + s.tb.x, p3.y + s.tb.y};
    const geom::Point mid{(p0.x + 3 * p1.x + 3 * p2.x + p3.x) / 8, (p0.y + 3 * p1.y + 3 * p2.y + p3.y) / 8};
    if (!add(mid)) return;
  }
}

namespace {

// The visible vector layers among the container's descendants, in the
// order of a walk that pops the last child first and takes each layer's
// subtree before the layer before it, visiting at most kMaxSnapWalk
// layers (hidden and missing ones count, their subtrees are not walked).
// `visited` counts the layers visited before the stack's.
void walk_vectors(const doc::Document& d, std::vector<NodeId> stack, std::size_t& visited,
                  std::vector<NodeId>& vectors) {
  for (; !stack.empty() && visited < kMaxSnapWalk; ++visited) {
    const NodeId id = stack.back();
    stack.pop_back();
    const doc::Node* n = d.node(id);
    if (!n || !n->visible) continue;
    if (n->is(doc::NodeType::Vector)) vectors.push_back(id);
    stack.insert(stack.end(), n->children.begin(), n->children.end());
  }
}

std::vector<NodeId> vector_layers(const doc::Document& d, NodeId container) {
  std::vector<NodeId> vectors;
  std::size_t visited = 0;
  if (const doc::Node* c = d.node(container)) walk_vectors(d, {c->children.begin(), c->children.end()}, visited, vectors);
  return vectors;
}

// The same walk over an index's container that describes the document:
// only the children it marks as walked can hold a vector layer, and each
// of the others counts as one layer visited.
std::vector<NodeId> vector_layers(const doc::Document& d, const LayerBoxIndex& index) {
  std::vector<NodeId> vectors;
  const std::span<const LayerBoxIndex::Child> children = index.children();
  const std::span<const std::uint32_t> walked = index.walked();
  std::size_t below = 0;  // the layers visited under the children walked so far
  for (auto it = walked.rbegin(); it != walked.rend(); ++it) {
    std::size_t visited = children.size() - 1 - *it + below;
    const std::size_t before = visited;
    walk_vectors(d, {children[*it].id}, visited, vectors);
    if (visited >= kMaxSnapWalk) break;
    below += visited - before - 1;
  }
  return vectors;
}

}  // namespace

SnapTargets snap_targets(const doc::Document& d, NodeId container, bool editing, NodeId edited,
                         std::span<const std::uint64_t> moving_vertices, std::span<const geom::Point> extra_points,
                         std::span<const ExcludedVertices> excluded,
                         const std::shared_ptr<const LayerBoxIndex>& parent_index) {
  const NodeId only[] = {edited};
  SnapTargets t = build_snap_targets(d, container, editing ? std::span<const NodeId>(only) : std::span<const NodeId>(),
                                     geom::Transform{}, parent_index);
  const std::size_t x_before = t.x_targets.size(), y_before = t.y_targets.size();
  const std::size_t extra = std::min(extra_points.size(), kMaxPointTargets);
  for (std::size_t i = 0; i < extra; ++i) add_point_target(t, extra_points[i]);
  std::size_t budget = kMaxPointTargets - extra;
  if (editing) add_vector_point_targets(d, edited, moving_vertices, t, budget);
  const std::vector<NodeId> vectors =
      budget == 0 ? std::vector<NodeId>{}
      : parent_index && parent_index->container() == container && parent_index->describes(d)
          ? vector_layers(d, *parent_index)
          : vector_layers(d, container);
  for (NodeId id : vectors) {
    if (editing && id == edited) continue;
    std::span<const std::uint64_t> skip;
    for (const ExcludedVertices& e : excluded) {
      if (e.layer == id) {
        skip = e.vertices;
        break;
      }
    }
    add_vector_point_targets(d, id, skip, t, budget);
  }
  index_appended_targets(t, x_before, y_before);
  return t;
}

std::optional<double> nearest_offset_plain(std::span<const AxisTarget> targets, std::span<const AxisTarget> moving,
                                           double tolerance) {
  std::optional<double> best;
  for (const AxisTarget& target : targets) {
    for (const AxisTarget& edge : moving) {
      const double delta = target.position - edge.position;
      if (std::abs(delta) <= tolerance && (!best || std::abs(delta) < std::abs(*best))) best = delta;
    }
  }
  return best;
}

std::vector<GuideLine> snap_guide_lines(const SnapTargets& t, std::span<const AxisTarget> moving_x,
                                        std::span<const AxisTarget> moving_y) {
  std::vector<GuideLine> out;
  for (const AxisTarget& e : moving_x) {
    if (auto span = guide_extent(t, true, e))
      out.push_back({e.position, span->first, e.position, span->second, std::nullopt, false});
  }
  for (const AxisTarget& e : moving_y) {
    if (auto span = guide_extent(t, false, e))
      out.push_back({span->first, e.position, span->second, e.position, std::nullopt, false});
  }
  return out;
}

SnapOffsets snap_offsets(const SnapTargets& t, std::span<const AxisTarget> moving_x,
                         std::span<const AxisTarget> moving_y, double tolerance) {
  SnapOffsets out;
  out.dx = nearest_offset(t, true, moving_x, tolerance);
  out.dy = nearest_offset(t, false, moving_y, tolerance);
  const double dx = out.dx.value_or(0), dy = out.dy.value_or(0);
  std::vector<AxisTarget> xs, ys;
  xs.reserve(moving_x.size());
  ys.reserve(moving_y.size());
  for (const AxisTarget& e : moving_x) xs.push_back({e.position + dx, e.from + dy, e.to + dy});
  for (const AxisTarget& e : moving_y) ys.push_back({e.position + dy, e.from + dx, e.to + dx});
  out.guides = snap_guide_lines(t, xs, ys);
  return out;
}

SnapOffsets snap_points(const SnapTargets& t, std::span<const geom::Point> points, double tolerance) {
  std::vector<AxisTarget> xs, ys;
  xs.reserve(points.size());
  ys.reserve(points.size());
  for (const geom::Point& p : points) {
    xs.push_back({p.x, p.y, p.y});
    ys.push_back({p.y, p.x, p.x});
  }
  SnapOffsets out = snap_offsets(t, xs, ys, tolerance);
  const double dx = out.dx.value_or(0), dy = out.dy.value_or(0);
  for (const geom::Point& p : points) {
    const std::optional<geom::Point> on = point_on_target(t, {p.x + dx, p.y + dy});
    if (!on) continue;
    const GuideLine marker{on->x, on->y, on->x, on->y, std::nullopt, false};
    if (std::find(out.guides.begin(), out.guides.end(), marker) == out.guides.end()) out.guides.push_back(marker);
  }
  return out;
}

SnapResult snap_moving_points(const SnapTargets& t, std::span<const geom::Point> points,
                              std::optional<geom::Point> anchor, double zoom, bool snap_to_objects,
                              bool snap_to_pixels, SnapAxes axes) {
  const std::span<const geom::Point> used = points.first(std::min(points.size(), kMaxMovingPoints));
  SnapOffsets found;
  if (snap_to_objects) found = snap_points(t, used, 5 / zoom_floor(zoom));
  double ox = found.dx.value_or(0), oy = found.dy.value_or(0);
  if (snap_to_pixels && anchor && std::isfinite(anchor->x) && std::isfinite(anchor->y)) {
    if (!found.dx) ox = std::round(anchor->x) - anchor->x;
    if (!found.dy) oy = std::round(anchor->y) - anchor->y;
  }
  if (axes == SnapAxes::Vertical) ox = 0;
  if (axes == SnapAxes::Horizontal) oy = 0;
  SnapResult out{ox, oy, {}};
  if (snap_to_objects) {
    std::vector<geom::Point> moved;
    moved.reserve(used.size());
    for (const geom::Point& p : used) moved.push_back({p.x + ox, p.y + oy});
    out.guides = snap_points(t, moved, 0).guides;
  }
  return out;
}

std::vector<GuideLine> guides_to_page(const SnapTargets& t, std::vector<GuideLine> guides) {
  if (t.space == geom::Transform{}) return guides;
  for (GuideLine& g : guides) {
    const geom::Point a = t.space.apply({g.x0, g.y0}), b = t.space.apply({g.x1, g.y1});
    g.x0 = a.x;
    g.y0 = a.y;
    g.x1 = b.x;
    g.y1 = b.y;
  }
  return guides;
}

}  // namespace sketvane::engine
