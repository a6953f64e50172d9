// What a commit redoes after an edit: the groups to refit, the frames to
// lay out and the order in which their passes run (deepest first, by
// subtrees where that changes nothing but the order), the passes over
// each frame with their memos of large stacks, and the layers whose
// ready-for-dev state an edit touched.
#include "pathops/commit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/prefetch.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/id_table.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "pathops/auto_layout.hpp"
#include "pathops/commit_p.hpp"
#include "pathops/layout_memo_p.hpp"
#include "pathops/layout_order.hpp"
#include "pathops/record_prefetch_p.hpp"
#include "pathops/resize.hpp"

namespace sketvane::pathops {

namespace {

using doc::Document;
using doc::Node;
using doc::NodeId;
using doc::Sizing;
using IdSet = std::set<NodeId>;

bool is_group_or_bool(const Node* n) {
  return n && (n->is(doc::NodeType::Group) || n->is(doc::NodeType::BooleanOp));
}

bool ready_for_dev(const Node* n) { return n && n->rare().dev_status == doc::DevStatus::ReadyForDev; }

// The records of a frame and of some of its children as they were before a
// pass over the frame. Those that come out equal to what they were are put
// back, so that they stay shared with the document before and are not
// reported as changed.
class KeptRecords {
 public:
  // A frame and its children, these found run by run through its child
  // list, each next to the one before where the map holds them side by side
  // (siblings mostly are), rather than by a walk from the root each.
  KeptRecords(const Document& d, NodeId f, const doc::NodeRef& frame) {
    kept_.reserve(frame->children.size() + 1);
    take(d, f, &frame);
    frame->children.for_each_run([&](std::span<const NodeId> run) { take_run(d, run); });
  }
  // The layers `ids`, found the same way.
  KeptRecords(const Document& d, std::span<const NodeId> ids) {
    kept_.reserve(ids.size());
    take_run(d, ids);
  }

  void put_back_equal(Document& d) const;

 private:
  void take(const Document& d, NodeId id, const doc::NodeRef* r) {
    if (r) kept_.push_back({id, *r, d.changed.contains(id)});
  }
  void take_run(const Document& d, std::span<const NodeId> ids) {
    d.nodes().find_each(ids, [&](std::size_t i, const doc::NodeRef* r) { take(d, ids[i], r); });
  }

  struct Kept {
    NodeId id;
    doc::NodeRef record;
    // Whether the layer was marked changed before the pass.
    bool marked;
  };
  std::vector<Kept> kept_;
};

// Lays out one frame, keeping the records that come out equal, from the
// frame's current record in `d` (null when it has none) as the caller found
// it: the pass starts from it instead of looking the frame up once more.
// Its lines, and its layout's, are asked for before its children are read
// for keeping.
void lay_out_found(Document& d, NodeId f, const doc::NodeRef* frame, const TextMeasure& measure,
                   std::vector<std::string>& problems) {
  if (!frame) return;
  const Node& record = **frame;
  detail::prefetch_record(&record);
  if (detail::holds_layout(record)) detail::prefetch_layout(record);
  const KeptRecords kept(d, f, *frame);
  if (auto laid = detail::auto_layout_found(d, f, &record, measure); !laid) problems.push_back(laid.error().message);
  kept.put_back_equal(d);
}

void lay_out_one(Document& d, NodeId f, const TextMeasure& measure, std::vector<std::string>& problems) {
  lay_out_found(d, f, d.node_ref(f), measure, problems);
}

void KeptRecords::put_back_equal(Document& d) const {
  // Found in one walk, as they were taken; the records to put back are put
  // after it, since putting one changes the map the walk reads. Nothing
  // else that is done here reads or writes the map.
  std::vector<std::size_t> back;
  d.nodes().find_each_at(
      kept_.size(), [&](std::size_t i) -> const NodeId& { return kept_[i].id; },
      [&](std::size_t i, const doc::NodeRef* now) {
        if (!now) return;
        const Kept& k = kept_[i];
        // A record the pass never took for writing is still the one it was.
        if (!now->same_record(k.record)) {
          // What a pass writes is a layer's size and place, and a record it
          // wrote mostly differs there: those few fields first, as the whole
          // comparison would compare them (a NaN unequal to itself), and the
          // rest, the lines of both records that hold it, only where they
          // agree.
          const Node& a = **now;
          const Node& b = *k.record;
          if (a.width != b.width || a.height != b.height || a.transform != b.transform) return;
          if (!(a == b)) return;
          back.push_back(i);
        }
        if (!k.marked) d.changed.erase(k.id);
      });
  for (std::size_t i : back) d.put_node(kept_[i].record, false);
}

}  // namespace

namespace detail {

// Up to this many layers, walks up the tree are not remembered: each costs
// little, and the bookkeeping would cost more than it saves.
constexpr std::size_t kFewIds = 8;

// No frame: the nearest frame of the list above a layer that has none.
constexpr std::uint32_t kNoFrame = std::numeric_limits<std::uint32_t>::max();

// Walks up the parent links that remember each layer they passed, so that
// what is known of one layer serves every layer below it: the layers of a
// nested tree, or the frames below one layer, cost one walk up in all
// rather than one per layer. A walk stops at the nearest ancestor that is
// among a list of frames (none when the list is empty) or at the top of its
// chain, and counts the parent links on its way, as far as `ancestor_ids`
// follows them: a chain longer than that, or one that leads round in a
// cycle, counts kCap. With no frames, the count is the number of ids
// `ancestor_ids` gives for the layer.
class WalksUp {
 public:
  static constexpr std::size_t kCap = doc::kMaxAncestors + 1;

  // `frames`: ascending, each once. Without `remember`, every layer is
  // walked on its own, to the top of its chain (the frames are not looked
  // at): cheaper for the few layers of an ordinary edit. `expected`: about
  // how many layers will be asked for.
  WalksUp(const Document& d, std::span<const NodeId> frames, bool remember = true, std::size_t expected = 0)
      : d_(d), frames_(frames), remember_(remember) {
    if (remember_) known_.reserve(expected);
  }

  // Where the frames' list has `id`, or kNoFrame.
  std::uint32_t index_of(NodeId id) const {
    const auto it = std::lower_bound(frames_.begin(), frames_.end(), id);
    return it != frames_.end() && *it == id ? static_cast<std::uint32_t>(it - frames_.begin()) : kNoFrame;
  }

  struct Above {
    // The nearest frame above, or kNoFrame.
    std::uint32_t frame;
    // The parent links from the layer up to that frame, or to the top of
    // its chain when there is none; at most kCap.
    std::uint32_t links;
  };
  // The same of layer `id`, which is not among the frames, with its record
  // `own` (null when absent).
  Above of(NodeId id, const Node* own) {
    if (!remember_) return {kNoFrame, walk(own)};
    if (const Above* known = known_.find(id)) return *known;
    path_.assign(1, id);
    Above above{kNoFrame, 0};
    for (NodeId cur = id;;) {
      const Node* n = cur == id ? own : d_.node(cur);
      // A missing record ends the chain, as it ends `ancestor_ids`.
      if (!n || !n->parent) break;
      const NodeId up = *n->parent;
      if (const std::uint32_t at = index_of(up); at != kNoFrame) {
        above = {at, 1};
        break;
      }
      if (const Above* known = known_.find(up)) {
        above = {known->frame, capped(known->links + 1)};
        break;
      }
      path_.push_back(up);
      if (path_.size() > kCap) {
        // The chain is longer than the walk follows (only a cycle or a
        // damaged tree is): only the first layer's count is known.
        known_.try_emplace(id, Above{kNoFrame, kCap});
        return {kNoFrame, kCap};
      }
      cur = up;
    }
    known_[path_.back()] = above;
    for (std::size_t i = path_.size() - 1; i-- > 0;) {
      above.links = capped(above.links + 1);
      known_[path_[i]] = above;
    }
    return above;
  }

 private:
  static std::uint32_t capped(std::size_t links) { return static_cast<std::uint32_t>(std::min(links, kCap)); }

  // The parent chain's length from the layer, as far as kCap.
  std::uint32_t walk(const Node* n) const {
    std::size_t links = 0;
    while (n && n->parent && links < kCap) {
      ++links;
      n = d_.node(*n->parent);
    }
    return static_cast<std::uint32_t>(links);
  }

  const Document& d_;
  std::span<const NodeId> frames_;
  const bool remember_;
  doc::IdMap<Above> known_;
  std::vector<NodeId> path_;
};

std::vector<NodeId> deepest_first(const Document& d, const std::set<NodeId>& ids) {
  const std::vector<NodeId> listed(ids.begin(), ids.end());
  return deepest_first(d, std::span<const NodeId>(listed));
}

namespace {

// From this many layers on, deepest_first_at orders them by counting.
constexpr std::size_t kCountedOrder = 256;

// The positions of `ids` (ascending, each once) in deepest_first's order;
// `records` are their records in `d`. The walk asks for the parent of the
// layer a few positions ahead, all it reads of a record, so that in a
// document larger than the caches their misses overlap: a commit after an
// edit deep in a large tree lays out a frame for every layer on the way up.
std::vector<std::size_t> deepest_first_at(const Document& d, std::span<const NodeId> ids,
                                          std::span<const Node* const> records) {
  // One layer has no order to find.
  const bool one = ids.size() < 2;
  WalksUp depths(d, {}, ids.size() > kFewIds, ids.size());
  // Depths are at most kMaxAncestors + 1.
  std::vector<std::uint32_t> depth(ids.size(), 0);
  std::size_t deepest = 0;
  for (std::size_t i = 0; i < ids.size() && !one; ++i) {
    // The address of a field only: nothing is read.
    if (i + kPrefetchAhead < ids.size() && records[i + kPrefetchAhead])
      base::prefetch(&records[i + kPrefetchAhead]->parent);
    depth[i] = depths.of(ids[i], records[i]).links;
    deepest = std::max<std::size_t>(deepest, depth[i]);
  }
  std::vector<std::size_t> out(ids.size());
  // Many layers are put in order by counting those at each depth (a stable
  // sort in linear time), a few by sorting them.
  if (ids.size() < kCountedOrder) {
    std::iota(out.begin(), out.end(), std::size_t{0});
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) { return depth[a] > depth[b]; });
    return out;
  }
  // The first position of each depth, deepest first.
  std::vector<std::size_t> at(deepest + 1, 0);
  for (const std::uint32_t k : depth) ++at[k];
  std::size_t next = 0;
  for (std::size_t k = deepest + 1; k-- > 0;) next += std::exchange(at[k], next);
  for (std::size_t i = 0; i < ids.size(); ++i) out[at[depth[i]]++] = i;
  return out;
}

// What finding the order by subtrees learnt of the frames' tree, and the
// problems their passes found, held until they are put in the levels'
// order.
struct SubtreePlan {
  // Each frame's nearest ancestor among the frames (kNoFrame for none) and
  // its depth, as WalksUp counts it.
  std::vector<std::uint32_t> up;
  std::vector<std::uint32_t> depth;
  // One frame's problems, then each problem with its frame's depth and
  // place in the list.
  std::vector<std::string> texts;
  std::vector<std::tuple<std::uint32_t, std::size_t, std::string>> held;
};

// The frames (`ids` ascending, each once; `records` their records in `d`)
// by subtrees: each right after the frames below it, the subtrees below a
// frame's children in ascending order, those of frames with no frame
// above them too. The tree is the one of the parent links, each frame hung
// from its nearest ancestor among the frames: that may lie above layers
// that are not among them (a frame without auto layout, a group). The
// frames' children are found by counting, with no walk of any child list.
// False when that tree is not the one whose depths the level order sorts
// by: a cycle, or a frame as deep as WalksUp follows or deeper (whose depth
// it caps, so that the levels no longer put it after the frames below it).
bool order_by_subtrees(const Document& d, std::span<const NodeId> ids, std::span<const Node* const> records,
                       std::vector<std::size_t>& order, SubtreePlan& plan) {
  constexpr std::size_t kCap = WalksUp::kCap;
  const std::size_t n = ids.size();
  if (n >= kNoFrame) return false;
  WalksUp above(d, ids);
  std::vector<std::uint32_t>& up = plan.up;
  // First the parent links from each frame up to the one it hangs from (to
  // the top for none), then its depth.
  std::vector<std::uint32_t>& depth = plan.depth;
  up.assign(n, kNoFrame);
  depth.assign(n, 0);
  // How many frames hang from each, then where their list begins.
  std::vector<std::uint32_t> first(n + 1, 0);
  std::uint32_t last = kNoFrame;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kPrefetchAhead < n && records[i + kPrefetchAhead])
      base::prefetch(&records[i + kPrefetchAhead]->parent);
    const Node* r = records[i];
    if (!r || !r->parent) continue;
    const NodeId p = *r->parent;
    // In a chain made top down the parent is the frame listed just before,
    // and siblings made one after another share the one found last.
    std::uint32_t at = kNoFrame;
    if (i > 0 && ids[i - 1] == p) {
      at = static_cast<std::uint32_t>(i - 1);
    } else if (last != kNoFrame && ids[last] == p) {
      at = last;
    } else {
      at = above.index_of(p);
    }
    if (at != kNoFrame) {
      last = at;
      up[i] = at;
      depth[i] = 1;
    } else {
      // A parent as deep as the walks follow, or in a cycle.
      const WalksUp::Above a = above.of(p, d.node(p));
      if (a.links >= kCap) return false;
      up[i] = a.frame;
      depth[i] = a.links + 1;
    }
    if (up[i] != kNoFrame) ++first[up[i] + 1];
  }
  for (std::size_t i = 0; i < n; ++i) first[i + 1] += first[i];
  std::vector<std::uint32_t> below(first[n]);
  {
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
      if (up[i] != kNoFrame) below[next[up[i]]++] = static_cast<std::uint32_t>(i);
  }
  order.clear();
  order.reserve(n);
  // The open frames, each with where its next frame below is listed.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> open;
  for (std::uint32_t top = 0; top < n; ++top) {
    if (up[top] != kNoFrame) continue;
    if (depth[top] >= kCap) return false;
    open.emplace_back(top, first[top]);
    while (!open.empty()) {
      auto& [f, at] = open.back();
      if (at == first[f + 1]) {
        order.push_back(f);
        open.pop_back();
        continue;
      }
      const std::uint32_t c = below[at++];
      depth[c] += depth[f];
      if (depth[c] >= kCap) return false;
      open.emplace_back(c, first[c]);
    }
  }
  // Frames that hang from one another in a cycle hang from no top.
  return order.size() == n;
}

// From this many frames on, lay_out_frames lays them out by subtrees; an
// ordinary edit's few are all in the caches whatever the order, and the
// levels cost them less to find.
constexpr std::size_t kSubtreeOrder = kFewIds + 1;

// The order by subtrees of the frames `ids` (ascending, each once;
// `records` their records in `d`), when there are enough of them and it
// can be found: their positions to `order`, and what was learnt on the way.
std::unique_ptr<SubtreePlan> try_subtrees(const Document& d, std::span<const NodeId> ids,
                                          std::span<const Node* const> records,
                                          std::vector<std::size_t>& order) {
  if (ids.size() < kSubtreeOrder) return nullptr;
  auto plan = std::make_unique<SubtreePlan>();
  if (order_by_subtrees(d, ids, records, order, *plan)) return plan;
  order.clear();
  return nullptr;
}

bool holds_memo_of(const LayoutMemos& memos, std::span<const NodeId> frames);

// The order in which lay_out_frames lays out the frames `ids` (ascending,
// each once, as many as kSubtreeOrder or more; `records` their records in
// `d`): by subtrees when asked and none of them has a memo, if that order
// can be found (then `subtrees` is made), else by levels.
[[gnu::noinline]] std::vector<std::size_t> order_of_many(const Document& d, std::span<const NodeId> ids,
                                                         std::span<const Node* const> records,
                                                         FrameOrder asked, const LayoutMemos* memos,
                                                         std::unique_ptr<SubtreePlan>& subtrees) {
  std::vector<std::size_t> order;
  if (asked == FrameOrder::Subtrees && !(memos && holds_memo_of(*memos, ids)))
    subtrees = try_subtrees(d, ids, records, order);
  if (!subtrees) order = deepest_first_at(d, ids, records);
  return order;
}

// Whether any of the frames (ascending) has a memo.
bool holds_memo_of(const LayoutMemos& memos, std::span<const NodeId> frames) {
  if (memos.stacks.size() < frames.size()) {
    for (const auto& [id, memo] : memos.stacks)
      if (std::binary_search(frames.begin(), frames.end(), id)) return true;
    return false;
  }
  return std::any_of(frames.begin(), frames.end(), [&](NodeId f) { return memos.stacks.contains(f); });
}

}  // namespace

std::vector<NodeId> deepest_first(const Document& d, std::span<const NodeId> ids) {
  std::vector<const Node*> records(ids.size());
  d.find_nodes(ids, [&](std::size_t i, const Node* n) { records[i] = n; });
  std::vector<NodeId> out;
  out.reserve(ids.size());
  for (std::size_t i : deepest_first_at(d, ids, records)) out.push_back(ids[i]);
  return out;
}

std::set<NodeId> groups_to_refit(const Document& d, const std::vector<NodeId>& live, const std::vector<NodeId>& p) {
  Records r(d, d);
  return groups_to_refit(r, live, p);
}

std::set<NodeId> groups_to_refit(Records& r, const std::vector<NodeId>& live, const std::vector<NodeId>& p) {
  IdSet groups;
  // The enclosing groups follow any changed layer, not only a changed group:
  // moving or resizing a layer inside a group changes the group's extent.
  auto add_chain = [&](NodeId id) {
    const Node* n = r.now(id);
    if (is_group_or_bool(n)) groups.insert(id);
    // Nearest first, as far as the ancestors are groups; the walk stops at
    // the first other layer instead of listing every ancestor first.
    for (std::size_t i = 0; n && n->parent && i <= doc::kMaxAncestors; ++i) {
      const NodeId up = *n->parent;
      n = r.now(up);
      if (!is_group_or_bool(n)) break;
      groups.insert(up);
    }
  };
  for (NodeId id : live) add_chain(id);
  for (NodeId id : p) add_chain(id);
  return groups;
}

std::set<NodeId> frames_to_lay_out(const Document& d, const Document& old, const std::vector<NodeId>& live,
                                   const std::vector<NodeId>& p) {
  Records r(d, old);
  return frames_to_lay_out(r, live, p);
}

std::set<NodeId> frames_to_lay_out(Records& r, const std::vector<NodeId>& live, const std::vector<NodeId>& p) {
  const std::vector<NodeId> frames = frames_to_lay_out_listed(r, live, p);
  return {frames.begin(), frames.end()};
}

namespace {

// The records of the layers that a walk up a chain of layers made top down
// meets next. Their ids come one below the other, and looked up one by one
// each is a walk down the map from its root and, in a document larger than
// the caches, misses to memory that wait for each other: a layer's parent
// is known only once its record has arrived. Once the walk steps to the id
// just below the one it came from, the records of a run of ids below that
// are found together, in one walk along the map, and the lines that the
// walk reads of them are asked for a few steps ahead; a step to any other
// id is looked up as before. Each run is twice as long as the one before
// while the steps keep to it, so that a walk that only now and then steps
// to the next id down finds few records it does not read. The records stay
// those of the document as long as it is not written, which the walks up
// never do.
class RecordsBelow {
 public:
  explicit RecordsBelow(const Document& d) : d_(d) {}

  // The record of layer `up` (null when absent), the parent of the layer
  // asked of last or the first layer of a walk past the short list.
  const Node* parent(NodeId up) {
    const NodeId from = std::exchange(last_, up);
    if (up >= lo_ && up - lo_ < records_.size()) return take(static_cast<std::size_t>(up - lo_));
    if (up + 1 != from || up == 0) {
      run_ = kFirstRun;
      return d_.node(up);
    }
    // From the first consecutive step on, or where a run ended.
    const std::size_t count = static_cast<std::size_t>(std::min<NodeId>(up, run_));
    lo_ = up - count + 1;
    ids_.resize(count);
    std::iota(ids_.begin(), ids_.end(), lo_);
    records_.assign(count, nullptr);
    d_.find_nodes(std::span<const NodeId>(ids_), [&](std::size_t i, const Node* n) { records_[i] = n; });
    run_ = std::min(run_ * 2, kLongestRun);
    for (std::size_t k = 1; k <= kPrefetchAhead && k < count; ++k) ask(records_[count - 1 - k]);
    return take(count - 1);
  }

 private:
  static constexpr NodeId kFirstRun = 8;
  static constexpr NodeId kLongestRun = 256;

  // The lines of a record that the walks read: its parent, its child list's
  // count and the handle of its layout. Addresses of fields only.
  static void ask(const Node* n) {
    if (n == nullptr) return;
    base::prefetch(&n->parent);
    base::prefetch(&n->children);
    base::prefetch(&n->layout);
  }

  // The record at `at`, with the lines of the one kPrefetchAhead below it
  // asked for, and the layout of the one half as far below, whose record
  // has arrived by then.
  const Node* take(std::size_t at) {
    if (at >= kPrefetchAhead) ask(records_[at - kPrefetchAhead]);
    if (at >= kPrefetchAhead / 2) {
      const Node* n = records_[at - kPrefetchAhead / 2];
      if (n && holds_layout(*n)) prefetch_layout(*n);
    }
    return records_[at];
  }

  const Document& d_;
  // The ids lo_ .. lo_ + records_.size() - 1, and their records.
  NodeId lo_ = 0;
  std::vector<NodeId> ids_;
  std::vector<const Node*> records_;
  NodeId run_ = kFirstRun;
  // The layer asked of last.
  NodeId last_ = 0;
};

// The records below, made at the first step of a walk that needs them: the
// walks of an ordinary edit end long before. Made and dropped out of line,
// so that the walks of such an edit carry none of it.
struct DropRecordsBelow {
  [[gnu::noinline]] void operator()(RecordsBelow* below) const { delete below; }
};
using RecordsBelowSlot = std::unique_ptr<RecordsBelow, DropRecordsBelow>;

[[gnu::noinline]] const Node* parent_below(RecordsBelowSlot& below, const Document& d, NodeId up) {
  if (!below) below.reset(new RecordsBelow(d));
  return below->parent(up);
}

}  // namespace

std::vector<NodeId> frames_to_lay_out_listed(Records& r, const std::vector<NodeId>& live,
                                             const std::vector<NodeId>& p) {
  // Gathered as found, then sorted once: a large edit finds a frame for
  // every layer it walks past, an ordinary one a few, each once per layer
  // it changed.
  std::vector<NodeId> frames;
  auto found = [&](NodeId id) {
    if (frames.empty()) frames.reserve(kFewIds);
    frames.push_back(id);
  };
  // For each layer a walk has passed: how many more ancestors that walk
  // would still visit. A later walk that reaches the layer with no more
  // steps left than that would only add frames already added, so it stops
  // there: the layers of a nested tree cost one walk up in all.
  doc::IdMap<std::size_t> walked;
  const bool remember = live.size() + p.size() > kFewIds;
  // A layer with one child lies on the way up of the walks through that
  // child and of its own walk alone: when two walks meet there, they met
  // below it already, at a layer with more children or where one of them
  // began, so such a layer need not be remembered unless a walk begins
  // there. In a deep chain that is every layer but the top.
  std::vector<NodeId> removed_sorted;
  if (remember) {
    removed_sorted.assign(p.begin(), p.end());
    std::sort(removed_sorted.begin(), removed_sorted.end());
  }
  auto begins_walk = [&](NodeId id) {
    return std::binary_search(live.begin(), live.end(), id) ||
           std::binary_search(removed_sorted.begin(), removed_sorted.end(), id);
  };
  auto passes = [&](NodeId id, std::size_t steps_left) {
    if (!remember) return true;
    auto [known, fresh] = walked.try_emplace(id, steps_left);
    if (fresh) return true;
    if (*known >= steps_left) return false;
    *known = steps_left;
    return true;
  };
  // Made at the first walk that goes past the short list.
  RecordsBelowSlot below;
  // The layer (its record in `d` given) and its ancestors, each looked up
  // once.
  auto add = [&](NodeId id, const Node* n) {
    if (!n) return;
    // A layer without children lies on no other layer's way up (in a sound
    // tree), so the walks need not remember it: most changed layers of a
    // large edit are such leaves.
    if (!n->children.empty() && !passes(id, doc::kMaxAncestors + 1)) return;
    if (n->layout) found(id);
    for (std::size_t i = 0; n->parent && i <= doc::kMaxAncestors; ++i) {
      const NodeId up = *n->parent;
      // The records kept are the first few that the commit looked up: past
      // as many steps, a walk up a deep tree asks the document itself,
      // through the records below.
      n = i < Records::kShortList ? r.now(up) : parent_below(below, r.now_doc(), up);
      if (!n) break;
      const bool meets = remember && (n->children.size() != 1 || begins_walk(up));
      if (meets && !passes(up, doc::kMaxAncestors - i)) break;
      if (n->layout) found(up);
    }
  };
  // Each layer's records are compared, and the edited one read for its
  // walk up: in a large edit of a document larger than the caches, a miss
  // to memory each unless asked for ahead.
  const Records::Ahead ahead = r.find_ahead(live);
  for (std::size_t i = 0; i < live.size(); ++i) {
    if (i + kPrefetchAhead < ahead.now.size()) {
      prefetch_record(ahead.now[i + kPrefetchAhead]);
      prefetch_record(ahead.before[i + kPrefetchAhead]);
    }
    const NodeId id = live[i];
    const Node* now = r.now(id);
    if (layout_inputs_changed(r.before(id), now)) add(id, now);
  }
  for (NodeId id : p) add(id, r.now(id));
  // A walk up a chain of layers made top down finds their ids descending,
  // and the walks up side-by-side chains made one after the other find
  // runs of them that come out ascending once each is turned round.
  for (auto run = frames.begin(); run != frames.end();) {
    const auto end = std::is_sorted_until(run, frames.end(), std::greater<>());
    std::reverse(run, end);
    run = end;
  }
  if (!std::is_sorted(frames.begin(), frames.end())) std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  return frames;
}

std::set<NodeId> dev_layers_to_mark(const Document& d, const Document& old, const std::set<NodeId>& c) {
  Records r(d, old);
  const std::vector<NodeId> ids(c.begin(), c.end());
  return dev_layers_to_mark(r, ids);
}

std::set<NodeId> dev_layers_to_mark(Records& r, std::span<const NodeId> c) {
  const Document& d = r.now_doc();
  const Document& old = r.before_doc();
  IdSet marked;
  // Layers of the edited document from which a walk up found nothing ready
  // for dev, with how many more layers that walk would still have visited
  // after them. A later walk that reaches one with no more to visit can
  // find nothing new above it and stops there, so the changed layers of a
  // deep tree cost one walk up in all. Most walks end at the top of their
  // chain, and the layers they passed are clean however many more layers a
  // later walk would visit: those are kept apart, as sets of words of 64
  // ids (the layers of a large edit lie together by id, and 10^5 of them
  // take a table of 64 KB where the map takes 4 MB); the map keeps only
  // the layers of walks that stopped as far up as walks follow.
  doc::IdBitSet clean_to_top;
  doc::IdMap<std::size_t> clean;
  std::vector<std::pair<NodeId, std::size_t>> path;
  // Many changed layers are found in one walk over their ascending ids,
  // and the walk asks for their records a few layers ahead, as the layout
  // walks do: in a large edit of a large document each is a miss.
  std::span<const Node* const> ahead;
  if (c.size() > Records::kShortList) ahead = r.find_many(c, false, [](std::size_t, const Node*) {});
  for (std::size_t at = 0; at < c.size(); ++at) {
    if (at + kPrefetchAhead < ahead.size()) prefetch_record(ahead[at + kPrefetchAhead]);
    if (at + kPrefetchAhead / 2 < ahead.size() && ahead[at + kPrefetchAhead / 2])
      base::prefetch(&ahead[at + kPrefetchAhead / 2]->rare());
    const NodeId x = c[at];
    const Node* now = r.now(x);
    // The record before is read only when the layer is gone or something
    // on its way up is ready for dev: seldom, in a large edit.
    const Node* before = nullptr;
    bool before_found = false;
    auto before_x = [&] {
      if (!before_found) before = r.before(x);
      before_found = true;
      return before;
    };
    const Node* cur = now ? now : before_x();
    const Document& from = now ? d : old;
    const bool in_edited = &from == &d;
    const bool remember = in_edited && c.size() > kFewIds;
    // The layer and its ancestors (in `from`) that are ready for dev on both
    // sides; one walk, each record looked up once per document.
    std::vector<NodeId> v;
    path.clear();
    NodeId id = x;
    // Whether the walk saw the rest of the chain up to its top.
    bool to_top = false;
    for (std::size_t i = 0; i <= doc::kMaxAncestors + 1; ++i) {
      if (!cur) {
        to_top = true;
        break;
      }
      // As in frames_to_lay_out, a changed layer without children is not
      // remembered.
      if (remember && (i > 0 || !cur->children.empty())) {
        if (clean_to_top.contains(id)) {
          to_top = true;
          break;
        }
        const std::size_t rest = doc::kMaxAncestors + 1 - i;
        if (!clean.empty())
          if (const std::size_t* known = clean.find(id); known && *known >= rest) break;
        path.emplace_back(id, rest);
      }
      const Node* in_d = in_edited ? cur : r.now(id);
      if (ready_for_dev(in_d) && ready_for_dev(id == x ? before_x() : r.before(id))) v.push_back(id);
      if (!cur->parent) {
        to_top = true;
        break;
      }
      id = *cur->parent;
      cur = r.in(from, id);
    }
    if (v.empty()) {
      for (const auto& [on_path, rest] : path) {
        if (to_top) {
          clean_to_top.insert(on_path);
          continue;
        }
        std::size_t& known = clean[on_path];
        known = std::max(known, rest);
      }
      continue;
    }
    bool changed = !now || !before_x() || !doc::node_content_eq(*now, *before);
    if (changed) marked.insert(v.begin(), v.end());
  }
  return marked;
}

namespace {

// A box that is neither rotated, skewed nor scaled: its extent along each
// axis is exactly its width or height.
bool axis_aligned(const geom::Transform& t) {
  return t.b == 0 && t.c == 0 && std::abs(t.a) == 1 && std::abs(t.d) == 1;
}

// A layer with auto layout gives a flow child a size on an axis where the
// child fills it. The sizings are the records' summaries of them, which
// answer without reading the shared ChildLayouts.
bool fills_in(const doc::AutoLayout& layout, const doc::SizingSummary& frame, const doc::SizingSummary& child) {
  const bool horizontal = layout.mode == doc::LayoutMode::Horizontal;
  const Sizing main = horizontal ? frame.sizing_h : frame.sizing_v;
  const Sizing cross = horizontal ? frame.sizing_v : frame.sizing_h;
  const Sizing child_main = horizontal ? child.sizing_h : child.sizing_v;
  const Sizing child_cross = horizontal ? child.sizing_v : child.sizing_h;
  return (child_main == Sizing::Fill && main != Sizing::Hug) || (child_cross == Sizing::Fill && cross != Sizing::Hug);
}

// A row or column that keeps its flow children on one line: the layouts
// whose treatment of a filling child does not depend on the child's size
// before the pass.
bool single_line(const doc::AutoLayout& layout) { return layout.mode != doc::LayoutMode::Grid && !layout.wrap; }

}  // namespace

// Whether a layer with auto layout, given a size by its parent's pass, ends
// in a state that follows from that size alone. Then any pass over it before
// that one leaves no trace. It holds when the layer lays out a single line,
// has no limits, no absolute children (they follow their constraints from
// the size before, so two resizes in a row round differently from one), and
// every child that it sizes is a plain box (sizing sets width and height and
// nothing else) or again such a layer; texts, vectors and frames of
// constrained children are sized from what they were, so they end the test.
class SizeDetermined {
 public:
  explicit SizeDetermined(const Document& d) : d_(d) {}

  bool of(NodeId root) { return of(root, d_.node(root)); }
  // The same with the layer's current record `record` (null when absent).
  bool of(NodeId root, const Node* record) {
    if (const std::optional<bool> known = known_.of(root)) return *known;
    // Depth-first with an explicit stack: a layer is decided once all the
    // layers below that it depends on are. The layers each open one waits
    // for lie in `below_` from its `start` on, above those of the layers
    // under it on the stack. The lists are kept between calls: a commit
    // asks this of every frame it lays out, a hundred thousand in a deep
    // tree, mostly of a layer whose children are decided already.
    // Every layer on the stack but the top one is among the open ids: a
    // layer is marked open when the walk goes below it, so that a root
    // whose children are decided already (in a deep chain, every frame but
    // the deepest) costs no marks.
    auto push = [&](NodeId id) {
      const std::size_t start = below_.size();
      const bool own = own_part(id == root ? record : d_.node(id), below_);
      stack_.push_back(Open{id, start, own, false});
    };
    push(root);
    // The commit asks of the frames deepest first, so the child of a frame
    // in a chain is among the layers asked of last (the one before, or one
    // per chain before when chains lie side by side): their records serve
    // the frames above them while nothing was written since.
    if (d_.record_writes() != asked_at_) {
      asked_ids_.fill(0);
      asked_at_ = d_.record_writes();
    }
    asked_ids_[asked_next_] = root;
    asked_records_[asked_next_] = record;
    asked_next_ = (asked_next_ + 1) % kAsked;
    bool decided = false;
    while (!stack_.empty()) {
      Open& top = stack_.back();
      bool waiting = false;
      while (top.own && below_.size() > top.start) {
        const NodeId next = below_.back();
        if (const std::optional<bool> known = known_.of(next)) {
          top.own = *known;
          below_.pop_back();
          continue;
        }
        // A child list that leads back into the walk, or nesting deeper
        // than any sound tree: not decided here, so not skipped.
        if (next == top.id || open_ids_.contains(next) || stack_.size() > doc::kMaxAncestors) {
          top.own = false;
          break;
        }
        if (!top.marked) {
          open_ids_.insert(top.id);
          top.marked = true;
        }
        push(next);
        waiting = true;
        break;
      }
      if (waiting) continue;
      known_.add(top.id, top.own);
      decided = top.own;
      if (top.marked) open_ids_.erase(top.id);
      below_.resize(top.start);
      stack_.pop_back();
    }
    // The root is the last layer decided.
    return decided;
  }

 private:
  // The conditions on the layer of record `n` (null when absent) itself;
  // the layers below whose answer it needs go to `below`.
  bool own_part(const Node* n, std::vector<NodeId>& below) const {
    if (!n || !n->layout || !single_line(*n->layout)) return false;
    const doc::SizingSummary frame = n->child_layout.summary();
    if (frame.limited || !axis_aligned(n->transform)) return false;
    for (NodeId c : n->children) {
      const Node* k = asked(c);
      if (!k) continue;
      const doc::SizingSummary sizing = k->child_layout.summary();
      if (sizing.absolute) return false;
      if (!k->visible) continue;
      if (sizing.limited || !axis_aligned(k->transform)) return false;
      // Texts are measured on every pass, and a measured text keeps the
      // sizing mode the pass gave it.
      if (k->is(doc::NodeType::Text)) return false;
      if (!fills_in(*n->layout, frame, sizing)) continue;
      if (k->is(doc::NodeType::Vector)) return false;
      if (k->layout) {
        below.push_back(c);
      } else if (is_frame_kind(k->type()) && !k->children.empty()) {
        return false;
      }
    }
    return true;
  }

  struct Open {
    NodeId id;
    std::size_t start;
    bool own;
    // Among the open ids.
    bool marked;
  };

  // The record of layer `id`: one asked of lately while the document's
  // count of record writes is still where it was then, else looked up.
  const Node* asked(NodeId id) const {
    if (d_.record_writes() == asked_at_) {
      for (std::size_t i = 0; i < kAsked; ++i)
        if (asked_ids_[i] == id && id != 0) return asked_records_[i];
    }
    return d_.node(id);
  }

  // How many of the layers asked of last are kept, with their records.
  static constexpr std::size_t kAsked = 16;

  const Document& d_;
  // 0 for none.
  std::array<NodeId, kAsked> asked_ids_{};
  std::array<const Node*, kAsked> asked_records_{};
  std::size_t asked_next_ = 0;
  // The document's count of record writes when they were asked of; none
  // the document reaches before any was.
  std::uint64_t asked_at_ = std::numeric_limits<std::uint64_t>::max();
  // The answers found, two bits a layer in a word of 32 layers that lie
  // together by id: whether the layer is decided, and whether it holds.
  // Each layer is decided once. The frames of a large tree lie together by
  // id, and the answers of 10^5 of them take a table of 128 KB, where a map
  // from each id to its answer took 4 MB, written and read again from
  // memory in a tree too large for the caches. The word used last is kept
  // at hand: the frames of a chain, or a frame's children, are asked of
  // one after another, mostly in one word.
  struct Answers {
    doc::IdMap<std::uint64_t> words;
    // The word used last and its place in `words`, which stays where it is
    // until another word is put in, and that is then kept instead.
    NodeId last = 0;
    std::uint64_t* last_bits = nullptr;

    static unsigned shift(NodeId id) { return 2 * static_cast<unsigned>(id & 31); }
    std::optional<bool> of(NodeId id) const {
      const std::uint64_t* w = last_bits && id >> 5 == last ? last_bits : words.find(id >> 5);
      if (!w || ((*w >> shift(id)) & 1) == 0) return std::nullopt;
      return ((*w >> shift(id)) & 2) != 0;
    }
    void add(NodeId id, bool yes) {
      if (!last_bits || id >> 5 != last) {
        last = id >> 5;
        last_bits = &words[last];
      }
      *last_bits |= std::uint64_t{yes ? 3u : 1u} << shift(id);
    }
  };
  Answers known_;
  std::vector<Open> stack_;
  std::vector<NodeId> below_;
  doc::IdSet open_ids_;
};

namespace {

// Drops the memos that no longer hold for `d`: those of frames that are
// gone. When the maps differ in more layers than `budget`, `d` is most
// likely another document, and every memo goes. Gives the frames one of
// whose flow children changed in what layout reads, went away or moved
// elsewhere since the snapshot: where such a frame is laid out, the change
// is found again (see changed_entries); a memo of one that is not laid out
// goes when the pass ends.
IdSet drop_stale_memos(LayoutMemos& memos, const Document& d, std::size_t budget) {
  IdSet touched;
  if (memos.stacks.empty() || !memos.snapshot) {
    memos.stacks.clear();
    return touched;
  }
  std::size_t seen = 0;
  bool too_many = false;
  std::vector<NodeId> stale;
  memos.snapshot->diff(d.nodes(), [&](const NodeId& id, const doc::NodeRef* before, const doc::NodeRef* after) {
    if (++seen > budget) {
      too_many = true;
      return false;
    }
    const Node* b = before ? &before->get() : nullptr;
    const Node* a = after ? &after->get() : nullptr;
    if (!a) stale.push_back(id);
    if (b && b->parent && memos.stacks.contains(*b->parent) &&
        (!a || a->parent != b->parent || layout_inputs_changed(b, a)))
      touched.insert(*b->parent);
    return true;
  });
  if (too_many) {
    memos.stacks.clear();
    return {};
  }
  for (NodeId f : stale) memos.stacks.erase(f);
  return touched;
}

// The entries of a frame's child list that may lay out otherwise than when
// its memo was made: from `first` to `last`. `last` is kNoLastChange when
// the list itself differs (any entry past `first` may then have moved).
struct ChangedEntries {
  std::size_t first = 0;
  std::size_t last = detail::kNoLastChange;
};

// The entries of the frame's child list `now` that may lay out otherwise
// than when the memo was made from the snapshot's record `then`: from where
// the two lists first differ, or the first child whose record changed in
// what layout reads, whichever comes first, to the last such child. None
// when the maps differ in more layers than `budget`.
std::optional<ChangedEntries> changed_entries(const LayoutMemos& memos, const Document& d, NodeId f,
                                              const Node& then, const Node& now, std::size_t budget) {
  const doc::ChildList& was = then.children;
  const doc::ChildList& is = now.children;
  std::size_t first = std::min(was.size(), is.size());
  bool same_list = was.size() == is.size();
  if (!was.equal_prefix(is, first)) {
    same_list = false;
    // equal_prefix holds up to the first difference and fails past it.
    std::size_t lo = 0;
    while (lo + 1 < first) {
      const std::size_t mid = lo + (first - lo) / 2;
      (was.equal_prefix(is, mid) ? lo : first) = mid;
    }
    first = lo;
  }
  std::optional<std::size_t> last;
  std::size_t seen = 0;
  bool too_many = false;
  memos.snapshot->diff(d.nodes(), [&](const NodeId& id, const doc::NodeRef* before, const doc::NodeRef* after) {
    if (++seen > budget) {
      too_many = true;
      return false;
    }
    const Node* b = before ? &before->get() : nullptr;
    const Node* a = after ? &after->get() : nullptr;
    const bool child = (b && b->parent == f) || (a && a->parent == f);
    if (!child || !layout_inputs_changed(b, a)) return true;
    // A child gone from the list shows where the lists differ.
    const std::size_t i = is.index_of(id);
    if (i == doc::ChildList::npos) {
      same_list = false;
      return first != 0;
    }
    first = std::min(first, i);
    last = std::max(last.value_or(0), i);
    return same_list || first != 0;
  });
  if (too_many) return std::nullopt;
  ChangedEntries out{.first = first};
  if (same_list) out.last = last.value_or(first);
  return out;
}

// Lays out the frame's children from the first one that may have moved
// since its memo was made, from the memo, when the frame reads as the memo
// found it. False, with the memo dropped and nothing written, when the
// frame must be laid out in full.
bool resume_from_memo(LayoutMemos& memos, Document& d, NodeId f, std::size_t budget) {
  auto it = memos.stacks.find(f);
  if (it == memos.stacks.end()) return false;
  const Node* now = d.node(f);
  const doc::NodeRef* then = memos.snapshot ? memos.snapshot->find(f) : nullptr;
  const std::size_t count = it->second.child_count;
  std::optional<ChangedEntries> changed;
  if (now && then && (*then)->children.size() == count) changed = changed_entries(memos, d, f, **then, *now, budget);
  if (!changed) {
    memos.stacks.erase(it);
    return false;
  }
  const std::size_t from = detail::resume_child(it->second, changed->first);
  if (from > now->children.size()) {
    memos.stacks.erase(it);
    return false;
  }
  // Only the items the pass writes are kept; the frame is not: holding its
  // record would make the size written below copy it, child list and all,
  // and a size that is written differs.
  std::optional<KeptRecords> kept;
  const detail::Resumed resumed =
      detail::resume_stack(d, f, it->second, changed->first, changed->last,
                           [&](std::span<const NodeId> written) { kept.emplace(d, written); });
  if (resumed == detail::Resumed::No) {
    memos.stacks.erase(it);
    return false;
  }
  if (kept) kept->put_back_equal(d);
  ++memos.appends;
  if (from < count) ++memos.resumes;
  if (resumed == detail::Resumed::Partly) ++memos.stops;
  return true;
}

}  // namespace

std::size_t lay_out_frames(Document& d, const Document& old, const std::vector<NodeId>& live,
                           const std::vector<NodeId>& removed_parents, const TextMeasure& measure,
                           std::vector<std::string>& problems, LayoutMemos* memos, FrameOrder frame_order) {
  Records r(d, old);
  return lay_out_frames(d, r, live, removed_parents, measure, problems, memos, frame_order);
}

std::size_t lay_out_frames(Document& d, Records& r, const std::vector<NodeId>& live,
                           const std::vector<NodeId>& removed_parents, const TextMeasure& measure,
                           std::vector<std::string>& problems, LayoutMemos* memos, FrameOrder frame_order) {
  std::unique_lock<std::mutex> hold;
  // The layers the pass may look at in the difference from the snapshot:
  // those the edit changed and about as many that the pass wrote.
  const std::size_t budget = 2 * (live.size() + removed_parents.size()) + 64;
  IdSet touched;
  if (memos) {
    hold = std::unique_lock(memos->mutex);
    touched = drop_stale_memos(*memos, d, budget);
  }
  // The memos hold for the layer map as the pass leaves it: nothing after
  // the pass writes what layout reads.
  auto keep_memos = [&] {
    if (!memos) return;
    for (NodeId f : touched) memos->stacks.erase(f);
    if (memos->stacks.empty()) {
      memos->snapshot.reset();
    } else {
      memos->snapshot = d.nodes();
    }
  };
  const std::vector<NodeId> frames = frames_to_lay_out_listed(r, live, removed_parents);
  // Most edits move or restyle layers outside any auto layout.
  if (frames.empty()) {
    keep_memos();
    return 0;
  }
  // Their records before any pass writes, found in one walk; those of an
  // ordinary edit's few frames are kept in place.
  std::array<const Node*, kFewIds> few{};
  std::vector<const Node*> many;
  if (frames.size() > few.size()) many.resize(frames.size());
  const std::span<const Node*> records =
      frames.size() > few.size() ? std::span<const Node*>(many) : std::span<const Node*>(few).first(frames.size());
  d.find_nodes(std::span<const NodeId>(frames), [&](std::size_t i, const Node* n) { records[i] = n; });
  // Each frame is laid out after every frame below it (a frame that hugs
  // its content must see its children's final sizes): by subtrees where
  // that can change nothing but the order of the calls, so that a parent's
  // call finds what its children's calls wrote still in the caches, and
  // the problems are reported in the order the levels find them.
  //
  // Why any such order comes to the same: the step for frame f (the test
  // whether its parent lays it out again, redone_by_parent below, then the
  // pass from its memo or in full, then its memo) writes only in f's
  // subtree: the records there (and the shared ones it puts back), their
  // marks in the changed set, the answers SizeDetermined keeps for them,
  // f's memo and f's place in `touched`. It reads only that subtree and
  // f's ancestors: the parent's record and child list in that test, the
  // parent's auto layout in stack_memo. An ancestor's record is written
  // only by the steps of frames above it, which come after f in any such
  // order, so f reads it as it was before the pass. No pass adds, removes
  // or moves a layer, so the subtrees stay those the order was found from.
  // Two frames neither of which lies below the other have disjoint
  // subtrees, neither holding the other's ancestors, so their steps
  // commute; and any two orders that put each frame after the frames below
  // it turn into each other by swapping such neighbours. So they leave the
  // same records, changed set, answers, memos, skipped count and texts
  // (each frame's own), whose order alone is then put back.
  //
  // What could break that, and how it is kept out:
  // - SizeDetermined's walk stops at a depth counted from where it starts,
  //   so a layer's answer depends on which frame asks first. Only the
  //   frames above a layer ask of it, and of two of them the lower one
  //   asks first in any such order. The records it asked of last, and
  //   those found above, serve only while nothing was written since.
  // - A memo's frame is resumed only while the maps differ in no more
  //   layers than `budget`, and that count takes in the writes of every
  //   step before, in any subtree: where a frame to be laid out has a
  //   memo, the levels are kept.
  // - A cycle, or a chain as deep as WalksUp follows, gives depths that are
  //   no places in a tree (WalksUp caps them): the levels are kept there,
  //   order_by_subtrees gives up on both.
  // - A child list that lists a layer whose parent link names another
  //   layer (damage no edit makes, and reading a file repairs) can let the
  //   passes of two frames apart reach one layer: the order is still one
  //   of the parent links, each frame is laid out once and nothing loops,
  //   but the layers may come out otherwise than by levels.
  std::unique_ptr<SubtreePlan> subtrees;
  // One frame has no order to find, and a few are taken by levels.
  const std::vector<std::size_t> order =
      frames.size() < 2               ? std::vector<std::size_t>()
      : frames.size() < kSubtreeOrder ? deepest_first_at(d, frames, records)
                                      : order_of_many(d, frames, records, frame_order, memos, subtrees);
  // A frame whose parent comes later in the order and lays it out again in
  // full, from the size it gives alone, need not be laid out on its own:
  // the parent's pass would undo every trace of it. Deciding this reads
  // only kinds, sizing modes, limits, flags and child lists, which no
  // layout pass changes, so it could be decided up front; it is decided
  // in the order the frames are laid out, as before, since the walk down
  // that SizeDetermined takes stops at a depth, which makes its answer
  // depend on where it starts (the same in any order that puts each frame
  // after those below it: see above). Until the first pass writes, the
  // records found above serve, and those of the frames ahead are asked for.
  SizeDetermined determined(d);
  std::unordered_map<NodeId, doc::IdSet> flow_of;
  auto in_flow_of = [&](const Node& parent, NodeId parent_id, NodeId child) {
    if (parent.children.size() <= kFewIds) return parent.children.contains(child);
    auto [it, fresh] = flow_of.try_emplace(parent_id);
    if (fresh)
      for (NodeId c : parent.children) it->second.insert(c);
    return it->second.contains(child);
  };
  const std::uint64_t writes = d.record_writes();
  // `n`: the frame's current record.
  auto redone_by_parent = [&](std::size_t i, const Node* n) {
    const bool found = d.record_writes() == writes;
    if (!n || !n->parent) return false;
    const doc::SizingSummary sizing = n->child_layout.summary();
    if (!n->visible || sizing.absolute) return false;
    // A frame that fills its parent on neither axis is laid out by its own
    // call whatever the parent (see fills_in), and the parent is not
    // sought for it: neither among the frames, whose lists the loop reads
    // out of their order (in a document larger than the caches, a miss for
    // each), nor, once any pass wrote, by a lookup.
    if (sizing.sizing_h != Sizing::Fill && sizing.sizing_v != Sizing::Fill) return false;
    // The order by subtrees found the frame each hangs from; in a chain
    // of frames made top down the parent is the frame listed just before.
    const auto up = [&] {
      const std::size_t hung = subtrees ? subtrees->up[i] : kNoFrame;
      if (hung != kNoFrame && frames[hung] == *n->parent)
        return frames.begin() + static_cast<std::ptrdiff_t>(hung);
      if (i > 0 && frames[i - 1] == *n->parent) return frames.begin() + static_cast<std::ptrdiff_t>(i - 1);
      return std::lower_bound(frames.begin(), frames.end(), *n->parent);
    }();
    if (up == frames.end() || *up != *n->parent) return false;
    const Node* parent = found ? records[static_cast<std::size_t>(up - frames.begin())] : d.node(*n->parent);
    if (!parent || !parent->layout || !single_line(*parent->layout)) return false;
    if (!fills_in(*parent->layout, parent->child_layout.summary(), sizing)) return false;
    return in_flow_of(*parent, *n->parent, frames[i]) && determined.of(frames[i], n);
  };
  std::size_t skipped = 0;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    // Only a hint: a record written since is not read. Its shared parts
    // are asked for through it only while it is certainly alive.
    if (k + kPrefetchAhead < order.size()) prefetch_record(records[order[k + kPrefetchAhead]]);
    if (k + kPrefetchAhead / 2 < order.size() && d.record_writes() == writes) {
      const Node* ahead = records[order[k + kPrefetchAhead / 2]];
      prefetch_parts(ahead);
      // Its child list, which the skip test reads for it and for each of
      // its children: in a chain, the frame laid out just before it.
      if (ahead) ahead->children.prefetch_count();
    }
    const std::size_t i = order.empty() ? k : order[k];
    const NodeId f = frames[i];
    touched.erase(f);
    // The record found above while no pass wrote, else looked up once for
    // the test and the pass: a frame left to its parent, as most of a deep
    // chain are before the first pass writes, is then not looked up at all.
    const bool found = d.record_writes() == writes;
    const doc::NodeRef* frame = found ? nullptr : d.node_ref(f);
    const std::uint64_t frame_at = d.record_writes();
    if (redone_by_parent(i, found ? records[i] : frame ? &**frame : nullptr)) {
      if (memos) memos->stacks.erase(f);
      ++skipped;
      continue;
    }
    if (memos && resume_from_memo(*memos, d, f, budget)) continue;
    if (found || d.record_writes() != frame_at) frame = d.node_ref(f);
    if (subtrees) {
      lay_out_found(d, f, frame, measure, subtrees->texts);
      for (std::string& text : subtrees->texts)
        subtrees->held.emplace_back(subtrees->depth[i], i, std::move(text));
      subtrees->texts.clear();
    } else {
      lay_out_found(d, f, frame, measure, problems);
    }
    if (!memos) continue;
    if (std::optional<StackMemo> m = stack_memo(d, f)) {
      memos->stacks.insert_or_assign(f, std::move(*m));
    } else {
      memos->stacks.erase(f);
    }
  }
  // Deepest first, equal depths in the order listed, as the levels lay
  // them out; a frame's own texts in the order its pass gave them.
  if (subtrees && !subtrees->held.empty()) {
    std::stable_sort(subtrees->held.begin(), subtrees->held.end(), [](const auto& a, const auto& b) {
      return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) > std::get<0>(b)
                                              : std::get<1>(a) < std::get<1>(b);
    });
    for (auto& h : subtrees->held) problems.push_back(std::move(std::get<2>(h)));
  }
  keep_memos();
  return skipped;
}

void lay_out_frames_plain(Document& d, const Document& old, const std::vector<NodeId>& live,
                          const std::vector<NodeId>& removed_parents, const TextMeasure& measure,
                          std::vector<std::string>& problems) {
  for (NodeId f : deepest_first(d, frames_to_lay_out(d, old, live, removed_parents)))
    lay_out_one(d, f, measure, problems);
}

}  // namespace detail

std::vector<NodeId> layout_order(const Document& d, std::span<const NodeId> frames) {
  std::vector<const Node*> records(frames.size());
  d.find_nodes(frames, [&](std::size_t i, const Node* n) { records[i] = n; });
  if (frames.size() < 2) return {frames.begin(), frames.end()};
  std::unique_ptr<detail::SubtreePlan> subtrees;
  const std::vector<std::size_t> order =
      frames.size() < detail::kSubtreeOrder
          ? detail::deepest_first_at(d, frames, records)
          : detail::order_of_many(d, frames, records, detail::FrameOrder::Subtrees, nullptr, subtrees);
  std::vector<NodeId> out;
  out.reserve(frames.size());
  for (std::size_t i : order) out.push_back(frames[i]);
  return out;
}

}  // namespace sketvane::pathops
