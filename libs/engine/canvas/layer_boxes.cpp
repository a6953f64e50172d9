#include "engine/canvas/layer_boxes.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>

#include "base/thread.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/hit_testing.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/hit_testing.hpp"

namespace sketvane::engine {

namespace {

// Leaves of the box tree hold at most this many boxes.
constexpr std::uint32_t kLeafSize = 8;
// How many kept indexes the cache holds.
constexpr std::size_t kKeptIndexes = 4;

bool finite_bounds(const geom::Bounds& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

// NaN last, as the target orders are sorted.
double sort_key(double position) {
  return std::isnan(position) ? std::numeric_limits<double>::infinity() : position;
}

// More changed children than this make a fresh index cheaper than a
// patched one.
std::size_t patch_limit(std::size_t children) { return children / 16 + 64; }

// The bits of a number that order as the numbers do (NaN aside), with -0
// taken as 0, as the orders compare them.
std::uint64_t ordered_bits(double d) {
  if (d == 0) d = 0;
  const auto b = std::bit_cast<std::uint64_t>(d);
  return (b >> 63) != 0 ? ~b : b | (std::uint64_t{1} << 63);
}

// Fewer items than this are sorted by comparison: the radix sort's counts
// would cost more than the sort.
constexpr std::size_t kRadixFrom = 4096;

// Sorts the items, as a stable sort by `key(item)` (an unsigned 64-bit
// number) would: a radix sort of 8 bits a pass, from the lowest, which
// passes over a digit that every item shares. A large page's orders are
// sorted by it when its first press makes the index: a radix sort reads
// each item a few times, where a sort by comparison tries its keys against
// others, in branches no processor foresees, about twenty times.
template <class T, class Key>
void stable_radix_sort(std::vector<T>& items, Key&& key) {
  constexpr int kBits = 8;
  constexpr int kDigits = 64 / kBits;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  constexpr std::uint64_t kMask = kBuckets - 1;
  const std::size_t n = items.size();
  if (n < 2) return;
  std::vector<std::uint32_t> counts(kDigits * kBuckets, 0);
  for (const T& t : items) {
    const std::uint64_t k = key(t);
    for (int d = 0; d < kDigits; ++d) ++counts[d * kBuckets + ((k >> (kBits * d)) & kMask)];
  }
  std::vector<T> moved(n);
  for (int d = 0; d < kDigits; ++d) {
    std::uint32_t* at = counts.data() + d * kBuckets;
    if (at[(key(items[0]) >> (kBits * d)) & kMask] == n) continue;
    std::uint32_t sum = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) sum += std::exchange(at[b], sum);
    for (const T& t : items) moved[at[(key(t) >> (kBits * d)) & kMask]++] = t;
    items.swap(moved);
  }
}

}  // namespace

std::vector<std::uint32_t> LayerBoxIndex::positions_of(NodeId id) const {
  const auto& ids = *by_id_;
  auto [lo, hi] = std::equal_range(ids.begin(), ids.end(), std::pair<NodeId, std::uint32_t>{id, 0},
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::uint32_t> out;
  for (auto it = lo; it != hi; ++it) out.push_back(it->second);
  return out;
}

AxisTarget LayerBoxIndex::target(std::uint32_t k, bool x) const {
  const geom::Bounds& b = children_[k / 3].box;
  // As a neighbour's box gives its targets: start, centre, end.
  if (x) {
    const double at[] = {b.x0, (b.x0 + b.x1) / 2, b.x1};
    return {at[k % 3], b.y0, b.y1};
  }
  const double at[] = {b.y0, (b.y0 + b.y1) / 2, b.y1};
  return {at[k % 3], b.x0, b.x1};
}

void LayerBoxIndex::set_child(const doc::Document& d, std::uint32_t i, const doc::Node* c, Reaching& reaching) {
  Child& out = children_[i];
  out.snaps = false;
  out.unboxed = false;
  out.walked = c && c->visible && (c->is(doc::NodeType::Vector) || !c->children.empty());
  out.reach = Reach::None;
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  out.box = {nan, nan, nan, nan};
  reaching = {out.id, i, Reach::None, {}};
  if (!c) return;
  if (c->visible) {
    // As the neighbours' boxes of the snap targets are taken.
    const geom::Bounds b = geom::transformed_rect_bounds(geom::affine_mul(to_space_, c->transform),
                                                         geom::Bounds{0, 0, c->width, c->height});
    if (finite_bounds(b)) {
      out.snaps = true;
      out.box = b;
    }
  }
  if (!c->visible || c->locked) return;
  out.unboxed = !out.snaps;
  // The searches cut a frame-like layer's content off outside its bounds.
  if (is_frame_like(*c)) {
    if (const std::optional<geom::Bounds> b = doc::world_bounds(d, c->id)) {
      out.reach = reaching.reach = Reach::Bounds;
      reaching.bounds = *b;
    }
    return;
  }
  if (!c->children.empty()) out.reach = reaching.reach = Reach::Anywhere;
}

void LayerBoxIndex::set_pick(std::uint32_t i, const doc::Node* c) {
  Pick& out = picks_[i];
  out = {};
  if (!c) return;
  const doc::HitReach r = doc::hit_reach(*c);
  if (r.kind == doc::HitReach::Kind::None) return;
  out.reach = Reach::Anywhere;
  if (r.kind == doc::HitReach::Kind::Anywhere) return;
  const geom::Transform w = geom::affine_mul(to_space_, c->transform);
  // The pick takes the point into the layer through the inverse of the
  // layer's own chain of transforms: a transform near to flat could send a
  // point well outside the box into it by rounding, so it is tried always.
  const double scale = std::sqrt(w.a * w.a + w.b * w.b + w.c * w.c + w.d * w.d);
  if (!std::isfinite(scale) || !(std::abs(w.a * w.d - w.b * w.c) > 1e-6 * scale * scale)) return;
  const geom::Bounds b = geom::transformed_rect_bounds(w, r.box);
  if (!finite_bounds(b)) return;
  // And rounds otherwise than the product taken here.
  const double margin = 1e-7 * (1 + std::max({std::abs(b.x0), std::abs(b.y0), std::abs(b.x1), std::abs(b.y1)}));
  out.box = {b.x0 - margin, b.y0 - margin, b.x1 + margin, b.y1 + margin};
  // The tolerance grows the layer's own box on both of its axes at once,
  // and the corner of that square moves across the page by |a| + |c| times
  // the tolerance (up and down by |b| + |d|): more than the transform's
  // overall scale under a shear.
  if (r.grows) {
    out.grow_x = std::abs(w.a) + std::abs(w.c);
    out.grow_y = std::abs(w.b) + std::abs(w.d);
  }
  out.reach = Reach::Bounds;
}

LayerBoxIndex::Orders::Orders(const Orders& o) {
  const std::lock_guard lock(o.mutex);
  set(true, o.x);
  set(false, o.y);
}

LayerBoxIndex::Orders& LayerBoxIndex::Orders::operator=(const Orders& o) {
  if (this == &o) return *this;
  std::shared_ptr<const SortedTargets> ox, oy;
  {
    const std::lock_guard lock(o.mutex);
    ox = o.x;
    oy = o.y;
  }
  const std::lock_guard lock(mutex);
  set(true, std::move(ox));
  set(false, std::move(oy));
  return *this;
}

void LayerBoxIndex::Orders::set(bool along_x, std::shared_ptr<const SortedTargets> sorted) {
  (along_x ? x_ready : y_ready).store(sorted.get(), std::memory_order_release);
  (along_x ? x : y) = std::move(sorted);
}

void LayerBoxIndex::reset_orders() {
  const std::lock_guard lock(orders_.mutex);
  orders_.set(true, nullptr);
  orders_.set(false, nullptr);
  stale_.clear();
}

const LayerBoxIndex::SortedTargets& LayerBoxIndex::sorted(bool x) const {
  // Once set, an order stays as long as the index is shared (only a patch
  // in place, with no other hold, forgets it).
  if (const SortedTargets* ready = (x ? orders_.x_ready : orders_.y_ready).load(std::memory_order_acquire))
    return *ready;
  const std::lock_guard lock(orders_.mutex);
  if (const std::shared_ptr<const SortedTargets>& asked = x ? orders_.x : orders_.y) return *asked;
  // Whatever this thread picks up while the sort's tasks run must not be
  // a search of this index, which would wait for the lock held here.
  tbb::this_task_arena::isolate([&] {
    if (x ? orders_.y : orders_.x) {
      orders_.set(x, std::make_shared<const SortedTargets>(sort_order(x)));
      return;
    }
    // A drag snaps on both axes: sorted side by side.
    std::shared_ptr<const SortedTargets> asked, other;
    tbb::parallel_invoke([&] { asked = std::make_shared<const SortedTargets>(sort_order(x)); },
                         [&] { other = std::make_shared<const SortedTargets>(sort_order(!x)); });
    orders_.set(x, std::move(asked));
    orders_.set(!x, std::move(other));
  });
  return *(x ? orders_.x : orders_.y);
}

LayerBoxIndex::SortedTargets LayerBoxIndex::sort_order(bool x) const {
  std::vector<std::pair<double, std::uint32_t>> by_key;
  by_key.reserve(3 * children_.size());
  for (std::uint32_t i = 0; i < children_.size(); ++i)
    if (children_[i].snaps)
      for (std::uint32_t j = 0; j < 3; ++j) by_key.emplace_back(sort_key(target(3 * i + j, x).position), 3 * i + j);
  // (key, index) orders the targets as a stable sort by key does, and
  // leaves no two equal, so any sort's order is that one. The targets are
  // listed by index, so a stable sort by key alone gives it too.
  if (by_key.size() < kRadixFrom) {
    std::sort(by_key.begin(), by_key.end());
  } else {
    stable_radix_sort(by_key, [](const std::pair<double, std::uint32_t>& e) { return ordered_bits(e.first); });
  }
  // Each run of the order is summarised on its own, so the runs (and the
  // entries) are filled in parallel: the drag step that sorts the order
  // waits for this.
  const std::size_t count = by_key.size();
  SortedTargets out;
  out.order.resize(count);
  out.keys.resize(count);
  out.place.assign(3 * children_.size(), kUnsorted);
  out.runs.resize((count + kOrderRun - 1) / kOrderRun);
  tbb::parallel_for(std::size_t{0}, out.runs.size(), [&](std::size_t run) {
    const std::size_t b = run * kOrderRun, e = std::min(b + kOrderRun, count);
    for (std::size_t q = b; q < e; ++q) {
      const std::uint32_t k = by_key[q].second;
      out.order[q] = k;
      out.keys[q] = by_key[q].first;
      out.place[k] = static_cast<std::uint32_t>(q);
    }
    const AxisTarget first = target(out.order[b], x);
    OrderRun r{out.order[b], first.from, first.to};
    for (std::size_t q = b + 1; q < e; ++q) {
      const AxisTarget t = target(out.order[q], x);
      r.first = std::min(r.first, out.order[q]);
      r.from = geom::nan_min(r.from, t.from);
      r.to = geom::nan_max(r.to, t.to);
    }
    out.runs[run] = r;
  });
  return out;
}

namespace {

// How many nodes the tree has over `count` boxes: one per leaf of at most
// kLeafSize, halving every larger range.
std::uint32_t tree_size(std::uint32_t count) {
  if (count <= kLeafSize) return 1;
  return 1 + tree_size(count / 2) + tree_size(count - count / 2);
}

// Ranges larger than this build their halves side by side.
constexpr std::uint32_t kParallelRange = 8192;

}  // namespace

namespace {

// The box tree over the items (positions, reordered so that each leaf's
// are a run), whose boxes `box_of` gives and their grows per unit of
// tolerance `grow_of`: halved along the wider spread of the centres, the
// lower half taking the items first in the order of their centres along
// that axis, then of their positions.
//
// The items are sorted by that order along each axis once, and each node
// keeps its items' two runs in order: a halving takes the first half of
// one run and parts the other, in order, by which half each item went to,
// so that no level compares centres again, and a node's spreads are the
// ends of its runs. A node's box, grows and least position come from its
// two halves as they finish, so each item's box is read once, by its leaf.
template <class BoxOf, class GrowOf>
std::vector<LayerBoxIndex::TreeNode> make_tree(std::vector<std::uint32_t>& items, BoxOf box_of, GrowOf grow_of) {
  using TreeNode = LayerBoxIndex::TreeNode;
  const auto count = static_cast<std::uint32_t>(items.size());
  std::vector<TreeNode> tree(count ? tree_size(count) : 0);
  if (count == 0) return tree;
  struct Centred {
    double cx, cy;
    std::uint32_t item;
  };
  std::vector<Centred> by_x(count);
  std::uint32_t last_item = 0;
  for (std::uint32_t k = 0; k < count; ++k) {
    const geom::Bounds& b = box_of(items[k]);
    by_x[k] = {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, items[k]};
    last_item = std::max(last_item, items[k]);
  }
  std::vector<Centred> by_y = by_x;
  // Items listed by position are put in order by their centres alone, as
  // a stable sort does.
  const bool listed_in_order = std::is_sorted(items.begin(), items.end());
  const auto sort = [listed_in_order](std::vector<Centred>& list, double Centred::*centre) {
    if (listed_in_order && list.size() >= kRadixFrom) {
      stable_radix_sort(list, [centre](const Centred& c) { return ordered_bits(c.*centre); });
      return;
    }
    std::sort(list.begin(), list.end(), [centre](const Centred& a, const Centred& b) {
      return a.*centre < b.*centre || (a.*centre == b.*centre && a.item < b.item);
    });
  };
  tbb::parallel_invoke([&] { sort(by_x, &Centred::cx); }, [&] { sort(by_y, &Centred::cy); });
  // Room for a run being parted, and which half each item went to; the
  // nodes being made side by side touch apart ranges and items.
  std::vector<Centred> parted(count);
  std::vector<std::uint8_t> lower(static_cast<std::size_t>(last_item) + 1, 0);
  // Node `at` covers items [begin, end); its left subtree follows it and
  // its right one the left's nodes, so the halves fill apart.
  auto make = [&](auto&& self, std::uint32_t at, std::uint32_t begin, std::uint32_t end) -> void {
    TreeNode node;
    node.cx0 = by_x[begin].cx;
    node.cx1 = by_x[end - 1].cx;
    node.cy0 = by_y[begin].cy;
    node.cy1 = by_y[end - 1].cy;
    if (end - begin <= kLeafSize) {
      const std::uint32_t first = by_x[begin].item;
      node.box = box_of(first);
      node.first_position = first;
      for (std::uint32_t k = begin; k < end; ++k) {
        const std::uint32_t i = by_x[k].item;
        items[k] = i;
        const geom::Bounds& b = box_of(i);
        node.box = {std::min(node.box.x0, b.x0), std::min(node.box.y0, b.y0), std::max(node.box.x1, b.x1),
                    std::max(node.box.y1, b.y1)};
        const auto [gx, gy] = grow_of(i);
        node.grow_x = std::max(node.grow_x, gx);
        node.grow_y = std::max(node.grow_y, gy);
        node.first_position = std::min(node.first_position, i);
      }
      node.leaf = true;
      node.item_begin = begin;
      node.item_end = end;
      tree[at] = node;
      return;
    }
    const bool x = node.cx1 - node.cx0 >= node.cy1 - node.cy0;
    const std::uint32_t mid = begin + (end - begin) / 2;
    std::vector<Centred>& split = x ? by_x : by_y;
    std::vector<Centred>& other = x ? by_y : by_x;
    for (std::uint32_t k = begin; k < end; ++k) lower[split[k].item] = k < mid;
    std::uint32_t to_lower = begin, to_upper = mid;
    for (std::uint32_t k = begin; k < end; ++k) parted[lower[other[k].item] ? to_lower++ : to_upper++] = other[k];
    std::copy(parted.begin() + begin, parted.begin() + end, other.begin() + begin);
    node.left = at + 1;
    node.right = at + 1 + tree_size(mid - begin);
    if (end - begin > kParallelRange) {
      tbb::parallel_invoke([&] { self(self, node.left, begin, mid); }, [&] { self(self, node.right, mid, end); });
    } else {
      self(self, node.left, begin, mid);
      self(self, node.right, mid, end);
    }
    // Boxes of a tree are finite, so their union is the same in any order.
    const TreeNode& l = tree[node.left];
    const TreeNode& r = tree[node.right];
    node.box = {std::min(l.box.x0, r.box.x0), std::min(l.box.y0, r.box.y0), std::max(l.box.x1, r.box.x1),
                std::max(l.box.y1, r.box.y1)};
    node.grow_x = std::max(l.grow_x, r.grow_x);
    node.grow_y = std::max(l.grow_y, r.grow_y);
    node.first_position = std::min(l.first_position, r.first_position);
    tree[at] = node;
  };
  make(make, 0, 0, count);
  return tree;
}

}  // namespace

void LayerBoxIndex::build_tree() {
  auto items = std::make_shared<std::vector<std::uint32_t>>();
  loose_.clear();
  unboxed_.clear();
  for (std::uint32_t i = 0; i < children_.size(); ++i) {
    children_[i].in_tree = children_[i].snaps;
    if (children_[i].snaps) items->push_back(i);
    if (children_[i].unboxed) unboxed_.push_back(i);
  }
  tree_ = std::make_shared<const std::vector<TreeNode>>(make_tree(
      *items, [&](std::uint32_t i) -> const geom::Bounds& { return children_[i].box; },
      [](std::uint32_t) { return std::pair{0.0, 0.0}; }));
  leaf_items_ = std::move(items);
}

void LayerBoxIndex::build_pick_tree() {
  auto items = std::make_shared<std::vector<std::uint32_t>>();
  pick_anywhere_.clear();
  pick_loose_.clear();
  for (std::uint32_t i = 0; i < picks_.size(); ++i) {
    Pick& c = picks_[i];
    c.in_tree = c.reach == Reach::Bounds;
    if (c.in_tree) items->push_back(i);
    if (c.reach == Reach::Anywhere) pick_anywhere_.push_back(i);
  }
  // A grow below zero grows nothing, as the pick's own test takes it.
  pick_tree_ = std::make_shared<const std::vector<TreeNode>>(make_tree(
      *items, [&](std::uint32_t i) -> const geom::Bounds& { return picks_[i].box; },
      [&](std::uint32_t i) { return std::pair{std::max(picks_[i].grow_x, 0.0), std::max(picks_[i].grow_y, 0.0)}; }));
  pick_items_ = std::move(items);
}

namespace {

// Whether the box, grown across by `gx` and up and down by `gy`, holds the
// point.
bool grown_holds(const geom::Bounds& b, double gx, double gy, geom::Point p) {
  return b.x0 - gx <= p.x && p.x <= b.x1 + gx && b.y0 - gy <= p.y && p.y <= b.y1 + gy;
}

// A grow of none (or below) per unit of tolerance grows nothing, whatever
// the tolerance (an infinite one too).
double grown_by(double grow, double tolerance) { return grow > 0 ? grow * tolerance : 0; }

// Calls `item(position)` for the items of every leaf whose node and whose
// ancestors `enter` lets in.
template <class Enter, class Item>
void walk_tree(const std::vector<LayerBoxIndex::TreeNode>& tree, const std::vector<std::uint32_t>& items, Enter&& enter,
               Item&& item) {
  std::vector<std::uint32_t> stack;
  if (!tree.empty()) stack.push_back(0);
  while (!stack.empty()) {
    const LayerBoxIndex::TreeNode& node = tree[stack.back()];
    stack.pop_back();
    if (!enter(node)) continue;
    if (!node.leaf) {
      stack.push_back(node.left);
      stack.push_back(node.right);
      continue;
    }
    for (std::uint32_t k = node.item_begin; k < node.item_end; ++k) item(items[k]);
  }
}

}  // namespace

void LayerBoxIndex::build_reach_tree() {
  auto items = std::make_shared<std::vector<std::uint32_t>>();
  std::vector<const geom::Bounds*> bounds(children_.size(), nullptr);
  reach_anywhere_.clear();
  reach_loose_.clear();
  for (Reaching& r : reaching_) {
    // Bounds that are not finite would spoil the unions above them: they
    // are tried one by one.
    r.in_tree = r.reach == Reach::Bounds && finite_bounds(r.bounds);
    if (r.in_tree) {
      items->push_back(r.position);
      bounds[r.position] = &r.bounds;
    }
    if (r.reach == Reach::Bounds && !r.in_tree) reach_loose_.push_back(r.position);
    if (r.reach == Reach::Anywhere) reach_anywhere_.push_back(r.position);
  }
  reach_tree_ = std::make_shared<const std::vector<TreeNode>>(
      make_tree(*items, [&](std::uint32_t i) -> const geom::Bounds& { return *bounds[i]; },
                [](std::uint32_t) { return std::pair{0.0, 0.0}; }));
  reach_items_ = std::move(items);
}

const LayerBoxIndex::Reaching* LayerBoxIndex::reaching_of(std::uint32_t position) const {
  const auto at = std::lower_bound(reaching_.begin(), reaching_.end(), position,
                                   [](const Reaching& r, std::uint32_t i) { return r.position < i; });
  return at != reaching_.end() && at->position == position ? &*at : nullptr;
}

std::vector<std::uint32_t> LayerBoxIndex::reaching_at(geom::Point p) const {
  std::vector<std::uint32_t> near;
  for (std::uint32_t i : reach_loose_)
    if (const Reaching* r = reaching_of(i); r && may_reach(*r, p)) near.push_back(i);
  // Closed, as the union of bounds a point must lie in half-open.
  walk_tree(
      *reach_tree_, *reach_items_,
      [&](const TreeNode& node) { return grown_holds(node.box, 0, 0, p); },
      [&](std::uint32_t i) {
        if (const Reaching* r = reaching_of(i); r && r->in_tree && may_reach(*r, p)) near.push_back(i);
      });
  std::sort(near.begin(), near.end(), std::greater<>());
  // With the children reaching anywhere, by position.
  std::vector<std::uint32_t> out;
  out.reserve(near.size() + reach_anywhere_.size());
  std::merge(near.begin(), near.end(), reach_anywhere_.rbegin(), reach_anywhere_.rend(), std::back_inserter(out),
             std::greater<>());
  return out;
}


std::vector<std::uint32_t> LayerBoxIndex::picks_near(geom::Point p, double tolerance) const {
  // A tolerance below zero (or NaN) shrinks nothing the boxes hold.
  const double t = tolerance > 0 ? tolerance : 0;
  std::vector<std::uint32_t> out;
  auto holds = [&](const Pick& c) { return grown_holds(c.box, grown_by(c.grow_x, t), grown_by(c.grow_y, t), p); };
  for (std::uint32_t i : pick_loose_)
    if (holds(picks_[i])) out.push_back(i);
  walk_tree(
      *pick_tree_, *pick_items_,
      [&](const TreeNode& node) { return grown_holds(node.box, grown_by(node.grow_x, t), grown_by(node.grow_y, t), p); },
      [&](std::uint32_t i) {
        if (picks_[i].in_tree && holds(picks_[i])) out.push_back(i);
      });
  std::sort(out.begin(), out.end(), std::greater<>());
  return out;
}

std::vector<std::uint32_t> LayerBoxIndex::in_rect(const geom::Bounds& r) const {
  const double hair = 1e-9 * (1 + std::max({std::abs(r.x0), std::abs(r.x1), std::abs(r.y0), std::abs(r.y1)}));
  const geom::Bounds g{r.x0 - hair, r.y0 - hair, r.x1 + hair, r.y1 + hair};
  // Closed, as the marquee's own test; a rectangle with NaN meets nothing.
  auto meets = [&](const geom::Bounds& b) { return g.x1 >= b.x0 && b.x1 >= g.x0 && g.y1 >= b.y0 && b.y1 >= g.y0; };
  std::vector<std::uint32_t> out;
  for (std::uint32_t i : loose_)
    if (meets(children_[i].box)) out.push_back(i);
  walk_tree(
      *tree_, *leaf_items_, [&](const TreeNode& node) { return meets(node.box); },
      [&](std::uint32_t i) {
        if (children_[i].in_tree && meets(children_[i].box)) out.push_back(i);
      });
  std::sort(out.begin(), out.end());
  // The tree's and the loose children are snapping ones, the unboxed none.
  const std::size_t boxed = out.size();
  out.insert(out.end(), unboxed_.begin(), unboxed_.end());
  std::inplace_merge(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(boxed), out.end());
  return out;
}

std::shared_ptr<const LayerBoxIndex> LayerBoxIndex::build(const DocHandle& snapshot, NodeId container) {
  const doc::Document& d = *snapshot;
  const doc::Node* n = d.node(container);
  if (!n) return nullptr;
  auto out = std::make_shared<LayerBoxIndex>();
  out->snapshot_ = snapshot;
  out->container_ = container;
  out->ancestors_ = doc::ancestor_ids(d, container);
  std::sort(out->ancestors_.begin(), out->ancestors_.end());
  out->to_space_ = geom::affine_mul(geom::affine_inverse(geom::Transform{}), doc::world_transform(d, container));
  const std::vector<NodeId> ids(n->children.begin(), n->children.end());
  out->children_.resize(ids.size());
  out->picks_.resize(ids.size());
  std::vector<const doc::Node*> records(ids.size());
  d.find_nodes(std::span<const NodeId>(ids), [&](std::size_t i, const doc::Node* c) { records[i] = c; });
  auto by_id = std::make_shared<std::vector<std::pair<NodeId, std::uint32_t>>>(ids.size());
  // Each child's entries come from its record alone (reads of a shared
  // document from many threads write nothing), so they are set in
  // parallel, a stretch of the list at a time; the stretches' children
  // with a reach are gathered in list order after.
  constexpr std::size_t kStretch = 1024;
  std::vector<std::vector<Reaching>> reaching((ids.size() + kStretch - 1) / kStretch);
  std::atomic<bool> damaged = false;
  tbb::parallel_for(std::size_t{0}, reaching.size(), [&](std::size_t stretch) {
    bool bad = false;
    for (std::size_t i = stretch * kStretch; i < std::min(ids.size(), (stretch + 1) * kStretch); ++i) {
      const auto at = static_cast<std::uint32_t>(i);
      const doc::Node* c = records[i];
      bad = bad || !c || c->parent != container;
      out->children_[i].id = ids[i];
      Reaching r;
      out->set_child(d, at, c, r);
      if (r.reach != Reach::None) reaching[stretch].push_back(r);
      out->set_pick(at, c);
      (*by_id)[i] = {ids[i], at};
    }
    if (bad) damaged.store(true, std::memory_order_relaxed);
  });
  if (damaged.load(std::memory_order_relaxed)) return nullptr;
  for (const std::vector<Reaching>& stretch : reaching)
    out->reaching_.insert(out->reaching_.end(), stretch.begin(), stretch.end());
  for (std::uint32_t i = 0; i < out->children_.size(); ++i)
    if (out->children_[i].walked) out->walked_.push_back(i);
  // A page's children mostly come in the order of their ids.
  if (!std::is_sorted(by_id->begin(), by_id->end())) std::sort(by_id->begin(), by_id->end());
  out->by_id_ = std::move(by_id);
  // The trees read the entries only, and each writes its own. The snap
  // orders are left to the first snap.
  tbb::parallel_invoke([&] { out->build_tree(); }, [&] { out->build_pick_tree(); },
                       [&] { out->build_reach_tree(); });
  return out;
}

bool LayerBoxIndex::describes(const doc::Document& d) const {
  const doc::Document& then = *snapshot_;
  if (&d == &then || d.nodes().shares_root_with(then.nodes())) return true;
  bool same = true;
  then.nodes().diff(d.nodes(), [&](const NodeId& id, const doc::NodeRef* a, const doc::NodeRef* b) {
    const bool child = (a && a->get().parent == container_) || (b && b->get().parent == container_);
    if (id == container_ || child || std::binary_search(ancestors_.begin(), ancestors_.end(), id)) same = false;
    return same;
  });
  return same;
}

namespace {

// Whether `now` is `was` with the layers `added` put in among its values.
// The added layers are taken out of a copy, which then shares all but the
// paths they were on with `was`, so the comparison reads those paths only.
bool list_with_added(const doc::ChildList& was, const doc::ChildList& now, std::span<const NodeId> added) {
  if (now.size() != was.size() + added.size()) return false;
  std::vector<std::size_t> at;
  at.reserve(added.size());
  for (NodeId id : added) {
    const std::size_t i = now.index_of(id);
    if (i == doc::ChildList::npos) return false;
    at.push_back(i);
  }
  std::sort(at.begin(), at.end(), std::greater<>());
  doc::ChildList trimmed = now;
  for (std::size_t i : at) trimmed.erase_at(i);
  return trimmed == was;
}

// Whether the two records are the same but for their child lists.
bool same_but_children(const doc::Node& was, const doc::Node& now) {
  doc::Node other = now;
  other.children = was.children;
  return other == was;
}

}  // namespace

std::optional<LayerBoxIndex::Drift> LayerBoxIndex::drift(const doc::Document& d,
                                                          std::span<const NodeId> excluded) const {
  Drift out;
  const doc::Document& then = *snapshot_;
  if (&d == &then || d.nodes().shares_root_with(then.nodes())) return out;
  std::vector<NodeId> left_out(excluded.begin(), excluded.end());
  std::sort(left_out.begin(), left_out.end());
  const std::size_t limit = patch_limit(children_.size());
  const doc::Node* list_was = nullptr;
  const doc::Node* list_now = nullptr;
  std::vector<NodeId> added;
  bool usable = true;
  then.nodes().diff(d.nodes(), [&](const NodeId& id, const doc::NodeRef* a, const doc::NodeRef* b) {
    const doc::Node* was = a ? &a->get() : nullptr;
    const doc::Node* now = b ? &b->get() : nullptr;
    if (std::binary_search(ancestors_.begin(), ancestors_.end(), id)) {
      usable = false;
    } else if (id == container_) {
      usable = was && now;
      list_was = was;
      list_now = now;
    } else if (was && was->parent == container_) {
      // A child that must stay one; the list's check below finds it there.
      const std::vector<std::uint32_t> at = positions_of(id);
      usable = now && now->parent == container_ && !at.empty();
      out.changed.insert(out.changed.end(), at.begin(), at.end());
    } else if (now && now->parent == container_) {
      // New to the container: only a layer the search leaves out.
      usable = std::binary_search(left_out.begin(), left_out.end(), id);
      added.push_back(id);
    }
    usable = usable && out.changed.size() <= limit;
    return usable;
  });
  if (!usable) return std::nullopt;
  // Layers that name the container with its list unchanged are listed
  // nowhere: the plain search decides about such a page.
  if (!list_now) return added.empty() ? std::optional(std::move(out)) : std::nullopt;
  if (!same_but_children(*list_was, *list_now) || !list_with_added(list_was->children, list_now->children, added))
    return std::nullopt;
  std::sort(out.changed.begin(), out.changed.end());
  out.changed.erase(std::unique(out.changed.begin(), out.changed.end()), out.changed.end());
  return out;
}

std::optional<std::vector<std::uint32_t>> LayerBoxIndex::changed_in(const doc::Document& now) const {
  std::vector<std::uint32_t> changed;
  bool afresh = false;
  const std::size_t limit = patch_limit(children_.size());
  snapshot_->nodes().diff(now.nodes(), [&](const NodeId& id, const doc::NodeRef* a, const doc::NodeRef* b) {
    if (id == container_ || std::binary_search(ancestors_.begin(), ancestors_.end(), id)) {
      afresh = true;
    } else if ((a && a->get().parent == container_) || (b && b->get().parent == container_)) {
      const std::vector<std::uint32_t> at = positions_of(id);
      // A child the list does not hold means the container's list changed.
      afresh = at.empty();
      changed.insert(changed.end(), at.begin(), at.end());
    }
    afresh = afresh || changed.size() > limit;
    return !afresh;
  });
  if (afresh) return std::nullopt;
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  return changed;
}

namespace {

// Puts the value into the ascending list, or takes it out.
void set_listed(std::vector<std::uint32_t>& list, std::uint32_t value, bool listed) {
  const auto it = std::lower_bound(list.begin(), list.end(), value);
  const bool there = it != list.end() && *it == value;
  if (listed && !there) list.insert(it, value);
  if (!listed && there) list.erase(it);
}

}  // namespace

bool LayerBoxIndex::patch(const doc::Document& now, std::span<const std::uint32_t> changed) {
  if (changed.empty()) return true;
  const std::size_t limit = patch_limit(children_.size());
  std::vector<std::uint32_t> loose, pick_loose, reach_loose;
  for (std::uint32_t i : changed) {
    const Child before = children_[i];
    const Pick pick_before = picks_[i];
    const doc::Node* record = now.node(before.id);
    // A listed child gone from the map or moved under another parent in
    // its record: the list is damaged, which the fresh build refuses.
    if (!record || record->parent != container_) return false;
    Reaching reaching;
    set_child(now, i, record, reaching);
    set_pick(i, record);
    // The child keeps its entry among those with a reach, in list order,
    // when it keeps a reach: a search over every entry only when it gains
    // or loses one.
    const auto at = std::lower_bound(reaching_.begin(), reaching_.end(), i,
                                     [](const Reaching& r, std::uint32_t position) { return r.position < position; });
    const bool listed = at != reaching_.end() && at->position == i;
    // Bounds the reach tree holds as they are stay there.
    reaching.in_tree = listed && at->in_tree && reaching.reach == Reach::Bounds && at->reach == Reach::Bounds &&
                       at->bounds == reaching.bounds;
    if (reaching.reach == Reach::Bounds && !reaching.in_tree) reach_loose.push_back(i);
    set_listed(reach_anywhere_, i, reaching.reach == Reach::Anywhere);
    if (reaching.reach != Reach::None && listed) *at = reaching;
    if (reaching.reach != Reach::None && !listed) reaching_.insert(at, reaching);
    if (reaching.reach == Reach::None && listed) reaching_.erase(at);
    Child& c = children_[i];
    // A box the tree holds as it is stays there.
    c.in_tree = before.in_tree && c.snaps && c.box == before.box;
    if (c.snaps && !c.in_tree) loose.push_back(i);
    set_listed(unboxed_, i, c.unboxed);
    set_listed(walked_, i, c.walked);
    // And so does a pick's, with its grows.
    Pick& q = picks_[i];
    q.in_tree = pick_before.in_tree && q.reach == Reach::Bounds && q.box == pick_before.box &&
                q.grow_x == pick_before.grow_x && q.grow_y == pick_before.grow_y;
    if (q.reach == Reach::Bounds && !q.in_tree) pick_loose.push_back(i);
    set_listed(pick_anywhere_, i, q.reach == Reach::Anywhere);
  }
  std::vector<std::uint32_t> merged;
  std::set_union(stale_.begin(), stale_.end(), changed.begin(), changed.end(), std::back_inserter(merged));
  stale_ = std::move(merged);
  merged.clear();
  std::set_union(loose_.begin(), loose_.end(), loose.begin(), loose.end(), std::back_inserter(merged));
  std::erase_if(merged, [&](std::uint32_t i) { return !children_[i].snaps || children_[i].in_tree; });
  loose_ = std::move(merged);
  merged.clear();
  std::set_union(pick_loose_.begin(), pick_loose_.end(), pick_loose.begin(), pick_loose.end(),
                 std::back_inserter(merged));
  std::erase_if(merged, [&](std::uint32_t i) { return picks_[i].reach != Reach::Bounds || picks_[i].in_tree; });
  pick_loose_ = std::move(merged);
  merged.clear();
  std::set_union(reach_loose_.begin(), reach_loose_.end(), reach_loose.begin(), reach_loose.end(),
                 std::back_inserter(merged));
  std::erase_if(merged, [&](std::uint32_t i) {
    const Reaching* r = reaching_of(i);
    return !r || r->reach != Reach::Bounds || r->in_tree;
  });
  reach_loose_ = std::move(merged);
  if (stale_.size() > limit) reset_orders();
  if (loose_.size() > limit) build_tree();
  if (pick_loose_.size() > limit) build_pick_tree();
  if (reach_loose_.size() > limit) build_reach_tree();
  return true;
}

std::shared_ptr<const LayerBoxIndex> LayerBoxIndex::updated(const DocHandle& snapshot) const {
  if (!snapshot->node(container_)) return nullptr;
  const std::optional<std::vector<std::uint32_t>> changed = changed_in(*snapshot);
  if (!changed) return build(snapshot, container_);
  auto out = std::make_shared<LayerBoxIndex>(*this);
  out->snapshot_ = snapshot;
  if (!out->patch(*snapshot, *changed)) return build(snapshot, container_);
  return out;
}

namespace {

// Whether the hold is the only one on its index, which may then be changed
// in place: no other can be taken from it, and every other let go of
// (perhaps on another thread, after reading the index) came before. The
// count itself is read without ordering; the copy let go of again below
// is a read-modify-write of it after those other holds were let go of, and
// so orders their reads of the index before the writes that follow.
bool only_hold(const std::shared_ptr<const LayerBoxIndex>& index) {
  if (index.use_count() != 1) return false;
  { const std::shared_ptr<const LayerBoxIndex> touch = index; }
  return true;
}

}  // namespace

std::shared_ptr<const LayerBoxIndex> LayerBoxIndex::update(std::shared_ptr<const LayerBoxIndex> index,
                                                           const DocHandle& snapshot) {
  if (!snapshot->node(index->container_)) return nullptr;
  if (!only_hold(index)) return index->updated(snapshot);
  const std::optional<std::vector<std::uint32_t>> changed = index->changed_in(*snapshot);
  if (!changed) return build(snapshot, index->container_);
  // Every index is made as a LayerBoxIndex that is not const, and
  // given out as one that is.
  auto& out = const_cast<LayerBoxIndex&>(*index);
  out.snapshot_ = snapshot;
  // A patch stopped part way (damaged, or out of memory) leaves an index
  // that nothing else holds, let go of with `index`.
  if (!out.patch(*snapshot, *changed)) return build(snapshot, out.container_);
  return index;
}

template <bool Before>
void LayerBoxIndex::nearest_side(const AxisRect& b, SpacingAxis axis, std::span<const std::uint32_t> skip,
                                 std::optional<AxisRect>& first, std::optional<AxisRect>& second) const {
  struct Best {
    AxisRect r;
    std::uint32_t position = 0;
  };
  std::optional<Best> f, s;
  const double centre = (b.m0 + b.m1) / 2;
  // Nearer, or as near and earlier in the list: the order of a stable sort.
  auto better = [](const AxisRect& r, std::uint32_t i, const Best& q) {
    if constexpr (Before) return r.m1 > q.r.m1 || (r.m1 == q.r.m1 && i < q.position);
    return r.m0 < q.r.m0 || (r.m0 == q.r.m0 && i < q.position);
  };
  auto offer = [&](std::uint32_t i) {
    const AxisRect r = axis_rect(children_[i].box, axis);
    if (!(r.c0 < b.c1 && r.c1 > b.c0)) return;
    if ((centre > (r.m0 + r.m1) / 2) != Before) return;
    if (std::binary_search(skip.begin(), skip.end(), i)) return;
    if (!f || better(r, i, *f)) {
      s = f;
      f = Best{r, i};
    } else if (!s || better(r, i, *s)) {
      s = Best{r, i};
    }
  };
  for (std::uint32_t i : loose_) offer(i);
  const std::vector<TreeNode>& tree = *tree_;
  const std::vector<std::uint32_t>& items = *leaf_items_;
  std::vector<std::uint32_t> stack;
  if (!tree.empty()) stack.push_back(0);
  while (!stack.empty()) {
    const TreeNode& node = tree[stack.back()];
    stack.pop_back();
    // No box below overlaps across, lies on this side, or beats the second best.
    const AxisRect nb = axis_rect(node.box, axis);
    if (!(nb.c0 < b.c1 && nb.c1 > b.c0)) continue;
    const double lo = axis == SpacingAxis::X ? node.cx0 : node.cy0;
    const double hi = axis == SpacingAxis::X ? node.cx1 : node.cy1;
    if constexpr (Before) {
      if (!(centre > lo)) continue;
      if (s && (nb.m1 < s->r.m1 || (nb.m1 == s->r.m1 && node.first_position > s->position))) continue;
    } else {
      if (hi < centre) continue;
      if (s && (nb.m0 > s->r.m0 || (nb.m0 == s->r.m0 && node.first_position > s->position))) continue;
    }
    if (node.leaf) {
      for (std::uint32_t k = node.item_begin; k < node.item_end; ++k)
        if (children_[items[k]].in_tree) offer(items[k]);
      continue;
    }
    // The more promising side last, so that it is searched first.
    const AxisRect l = axis_rect(tree[node.left].box, axis), r = axis_rect(tree[node.right].box, axis);
    const bool left_first = Before ? l.m1 >= r.m1 : l.m0 <= r.m0;
    stack.push_back(left_first ? node.right : node.left);
    stack.push_back(left_first ? node.left : node.right);
  }
  if (f) first = f->r;
  if (s) second = s->r;
}

LayerBoxIndex::NearestPairs LayerBoxIndex::nearest_around(const geom::Bounds& moved, SpacingAxis axis,
                                                          std::span<const std::uint32_t> skip) const {
  NearestPairs out;
  const AxisRect b = axis_rect(moved, axis);
  nearest_side<true>(b, axis, skip, out.before_first, out.before_second);
  nearest_side<false>(b, axis, skip, out.after_first, out.after_second);
  return out;
}

std::optional<NodeId> indexed_hit_pick(const doc::Document& d, const LayerBoxIndex& index, geom::Point point,
                                       double tolerance, doc::KeptOutlines* kept) {
  const doc::Node* root = d.node(index.container());
  std::optional<NodeId> found;
  if (!root) return found;
  index.visit_pickable(point, tolerance, [&](std::uint32_t position) {
    found = doc::hit_child(d, *root, position, point, tolerance, kept);
    return found.has_value();
  });
  return found;
}

int LayerBoxCache::sorting_slots() {
  const auto threads = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  return threads > 1 ? static_cast<int>(threads) - 1 : 1;
}

LayerBoxCache::~LayerBoxCache() {
  // A sort's failure is kept from the task (the step sorts then).
  sorting_arena_.execute([&] { sorting_.wait(); });
  {
    const std::lock_guard lock(mutex_);
    queue_.clear();
  }
  worker_.request_stop();
  if (worker_.joinable()) worker_.join();
}

std::shared_ptr<const LayerBoxIndex> LayerBoxCache::kept_index(NodeId container) const {
  for (const auto& k : kept_)
    if (k->container() == container) return k;
  return nullptr;
}

LayerBoxCache::Kept LayerBoxCache::keep(std::shared_ptr<const LayerBoxIndex> index) {
  const doc::Document* of = &index->snapshot().get();
  const bool newest = of == newest_;
  const NodeId container = index->container();
  Kept dropped;
  // Another container's index of an older snapshot stays only while
  // nothing of the newest snapshot is kept.
  for (auto& k : kept_)
    if (k->container() == container || (newest && &k->snapshot().get() != of)) dropped.push_back(std::move(k));
  std::erase(kept_, nullptr);
  if (!newest &&
      std::any_of(kept_.begin(), kept_.end(), [&](const auto& k) { return &k->snapshot().get() == newest_; })) {
    dropped.push_back(std::move(index));
    return dropped;
  }
  kept_.insert(kept_.begin(), std::move(index));
  if (kept_.size() > kKeptIndexes) {
    dropped.push_back(std::move(kept_.back()));
    kept_.pop_back();
  }
  return dropped;
}

std::shared_ptr<const LayerBoxIndex> LayerBoxCache::find(const DocHandle& snapshot, NodeId container) const {
  const std::lock_guard lock(mutex_);
  std::shared_ptr<const LayerBoxIndex> k = kept_index(container);
  return k && &k->snapshot().get() == &snapshot.get() ? k : nullptr;
}

std::shared_ptr<const LayerBoxIndex> LayerBoxCache::make(Job& job) {
  const doc::Node* n = job.snapshot->node(job.container);
  if (!n || n->children.size() < kIndexedChildren) return nullptr;
  if (!job.from) return LayerBoxIndex::build(job.snapshot, job.container);
  if (&job.from->snapshot().get() == &job.snapshot.get()) return job.from;
  return LayerBoxIndex::update(std::move(job.from), job.snapshot);
}

std::shared_ptr<const LayerBoxIndex> LayerBoxCache::take_kept(NodeId container,
                                                              const std::shared_ptr<const LayerBoxIndex>& from) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if ((*it)->container() != container) continue;
    if (from && *it != from) return from;
    std::shared_ptr<const LayerBoxIndex> k = std::move(*it);
    kept_.erase(it);
    return k;
  }
  return from;
}

std::shared_ptr<const LayerBoxIndex> LayerBoxCache::get(const DocHandle& snapshot, NodeId container) {
  const doc::Node* n = snapshot->node(container);
  if (!n || n->children.size() < kIndexedChildren) return nullptr;
  Job job{snapshot, container, nullptr};
  {
    std::unique_lock lock(mutex_);
    newest_ = &snapshot.get();
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->container != container) continue;
      job.from = std::move(it->from);
      queue_.erase(it);
      break;
    }
    changed_.wait(lock, [&] { return making_ != container; });
    // Out of the kept ones, so that the patch may be made in place: the
    // index made from it takes its place.
    if (std::shared_ptr<const LayerBoxIndex> k = take_kept(container, nullptr)) job.from = std::move(k);
  }
  std::shared_ptr<const LayerBoxIndex> made = make(job);
  job = {};
  if (made && !made->has_orders()) {
    sorting_arena_.execute([&] {
      sorting_.run([index = made] {
        try {
          (void)index->sorted(true);
        } catch (...) {
          // Out of memory, say: the first snap sorts the orders, or fails
          // there in its own turn.
        }
      });
    });
  }
  Kept dropped;
  const std::lock_guard lock(mutex_);
  if (made) {
    dropped = keep(made);
  } else {
    std::erase_if(kept_, [&](const auto& k) { return k->container() == container; });
  }
  return made;
}

void LayerBoxCache::prepare(const DocHandle& snapshot, NodeId container) {
  const doc::Node* n = snapshot->node(container);
  if (!n || n->children.size() < kIndexedChildren) return;
  std::deque<Job> unqueued;
  bool started = true;
  const std::lock_guard lock(mutex_);
  newest_ = &snapshot.get();
  const std::shared_ptr<const LayerBoxIndex> k = kept_index(container);
  if (k && &k->snapshot().get() == &snapshot.get()) return;
  if (container == failed_container_ && failed_snapshot_.lock() == snapshot.shared()) return;
  if (!worker_.joinable() && no_worker_for_.lock() == snapshot.shared()) return;
  for (Job& queued : queue_) {
    if (queued.container != container) continue;
    // A newer snapshot of a container still waiting takes its place.
    queued.snapshot = snapshot;
    return;
  }
  // While the container's index is being made, the next one is patched
  // from it, which the worker keeps before it takes the next job.
  queue_.push_back(Job{snapshot, container, making_ == container ? nullptr : k});
  if (!worker_.joinable()) {
    try {
      if (before_starting_) before_starting_();
      worker_ = base::start_named_thread("Box indexes", [this](const std::stop_token& stop) { work(stop); });
    } catch (const std::system_error&) {
      // No thread to be had (too many in the system): the press makes the
      // index, as when the worker fails to, and the editor goes on.
      started = false;
    } catch (const std::bad_alloc&) {
      started = false;
    }
    if (!started) {
      // The job's holds go outside the lock.
      unqueued.swap(queue_);
      no_worker_for_ = snapshot.shared();
      return;
    }
  }
  changed_.notify_all();
}

void LayerBoxCache::let_go_unheld() {
  Kept dropped;
  std::deque<Job> jobs;
  const std::lock_guard lock(mutex_);
  // The cache's own holds on a snapshot: each index it keeps or a job is
  // patched from holds it once, and so does each queued job. Any hold
  // beyond those is another's; with none, nothing can ask for the
  // snapshot again (holds the worker takes outside the lock only add).
  std::vector<const LayerBoxIndex*> indexes;
  for (const auto& k : kept_) indexes.push_back(k.get());
  for (const Job& j : queue_)
    if (j.from) indexes.push_back(j.from.get());
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  auto unheld = [&](const DocHandle& snapshot) {
    const doc::Document* of = &snapshot.get();
    const auto ours =
        std::count_if(indexes.begin(), indexes.end(), [&](const auto* k) { return &k->snapshot().get() == of; }) +
        std::count_if(queue_.begin(), queue_.end(), [&](const Job& j) { return &j.snapshot.get() == of; });
    return snapshot.shared().use_count() <= ours;
  };
  std::vector<bool> drop_job(queue_.size()), drop_kept(kept_.size());
  for (std::size_t i = 0; i < queue_.size(); ++i) drop_job[i] = unheld(queue_[i].snapshot);
  // A container's index stays while a job of the container that is left
  // may be patched from it (an edit's older snapshot nothing else holds).
  auto wanted = [&](NodeId container) {
    if (making_ == container) return true;
    for (std::size_t i = 0; i < queue_.size(); ++i)
      if (!drop_job[i] && queue_[i].container == container) return true;
    return false;
  };
  for (std::size_t i = 0; i < kept_.size(); ++i)
    drop_kept[i] = unheld(kept_[i]->snapshot()) && !wanted(kept_[i]->container());
  for (std::size_t i = kept_.size(); i-- > 0;) {
    if (!drop_kept[i]) continue;
    dropped.push_back(std::move(kept_[i]));
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (std::size_t i = queue_.size(); i-- > 0;) {
    if (!drop_job[i]) continue;
    jobs.push_back(std::move(queue_[i]));
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (!jobs.empty()) changed_.notify_all();
}

void LayerBoxCache::work(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  while (changed_.wait(lock, stop, [&] { return !queue_.empty(); })) {
    Job job = std::move(queue_.front());
    queue_.pop_front();
    job.from = take_kept(job.container, job.from);
    making_ = job.container;
    lock.unlock();
    std::shared_ptr<const LayerBoxIndex> made;
    bool failed = false;
    try {
      if (before_making_) before_making_(job.container);
      made = make(job);
      // The first pick in a snapshot asks whether it has masks, which a
      // document just opened answers only by reading every record: asked
      // here, a press after the index is made ahead does not.
      (void)job.snapshot->has_masks();
    } catch (...) {
      // An index not made ahead is made by the press (or the container is
      // searched plainly); the editor goes on, and a press waiting for it
      // is let go below.
      failed = true;
    }
    const std::weak_ptr<const doc::Document> snapshot = job.snapshot.shared();
    const NodeId container = job.container;
    // The job's snapshots go with it, before the lock is taken again.
    job = {};
    lock.lock();
    if (failed) {
      failed_snapshot_ = snapshot;
      failed_container_ = container;
    }
    making_.reset();
    Kept dropped;
    // Made ahead, the orders are sorted ahead too, once the index is handed
    // over: a press waiting for the index does not wait for them, and the
    // first step of its drag finds them sorted or waits for what is left.
    std::shared_ptr<const LayerBoxIndex> to_sort = made && !made->has_orders() ? made : nullptr;
    sorting_ahead_ = to_sort != nullptr;
    if (made) dropped = keep(std::move(made));
    changed_.notify_all();
    // What the cache no longer keeps (perhaps the last hold on an old
    // snapshot) is let go of outside the lock.
    lock.unlock();
    dropped.clear();
    if (to_sort) {
      try {
        (void)to_sort->sorted(true);
      } catch (...) {
        // The first snap sorts them, or fails there in its own turn.
      }
      to_sort = nullptr;
    }
    lock.lock();
    if (sorting_ahead_) {
      sorting_ahead_ = false;
      changed_.notify_all();
    }
  }
}

void LayerBoxCache::wait_prepared() {
  sorting_arena_.execute([&] { sorting_.wait(); });
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queue_.empty() && !making_ && !sorting_ahead_; });
}

std::vector<std::pair<NodeId, const doc::Document*>> LayerBoxCache::kept() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::pair<NodeId, const doc::Document*>> out;
  for (const auto& k : kept_) out.emplace_back(k->container(), &k->snapshot().get());
  return out;
}

}  // namespace sketvane::engine
