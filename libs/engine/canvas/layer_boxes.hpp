#pragma once

// The boxes of one container's children in one document snapshot, kept so
// that a drag on a page of many layers neither walks every layer when it
// starts nor on every pointer move: the neighbours' snap targets with their
// search orders, a box tree for the equal-spacing search, and the few
// children under which a drop container can lie. A snapshot never changes;
// the next snapshot's index is made from this one and the layers that
// differ between the two (found by comparing the snapshots' layer maps,
// which skips what they share), not from scratch.
//
// Every answer is the plain search's: the index only passes over children
// that cannot take part, and keeps list order wherever the plain search
// breaks ties by it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "doc/tree/document.hpp"
#include "doc/tree/hit_testing.hpp"
#include "engine/canvas/spacing_snap.hpp"
#include "engine/core/core_types.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

class LayerBoxIndex {
 public:
  // What a drop or container search finds below a child, as far as the
  // child's own record tells: nothing (hidden, locked, or a shape without
  // children), something only where its page bounds hold the point (a
  // frame-like layer), or possibly something anywhere (a group: its
  // children are searched).
  enum class Reach : std::uint8_t { None, Bounds, Anywhere };

  struct Child {
    NodeId id = 0;
    // The child's box through the container's page transform, as the snap
    // targets take it; `snaps` when it is visible with a finite box.
    geom::Bounds box;
    bool snaps = false;
    Reach reach = Reach::None;
    // Whether the box tree holds the child's box as it is.
    bool in_tree = false;
    // Visible and unlocked with no finite box: a marquee tries it wherever
    // its rectangle is.
    bool unboxed = false;
    // Visible, and a vector layer or one with children: where the point
    // snapping's search for vector layers looks.
    bool walked = false;
  };

  // A child with a reach, and the page bounds a Bounds reach is tested
  // against.
  struct Reaching {
    NodeId id = 0;
    std::uint32_t position = 0;
    Reach reach = Reach::None;
    geom::Bounds bounds;
    // Whether the reach tree holds the bounds as they are.
    bool in_tree = false;
  };

  // The index of the container's children in the snapshot; null when the
  // container is missing, or when a child it lists is missing or names
  // another parent (a damaged file): the index learns of its children's
  // changes through their parent fields, so such a list is searched plainly.
  static std::shared_ptr<const LayerBoxIndex> build(const DocHandle& snapshot, NodeId container);
  // The index of the same container in a later (or other) snapshot, made
  // from this one and the layers that differ; built afresh where the
  // container's own record, its place or many of its children changed.
  // Null when the container is missing there.
  std::shared_ptr<const LayerBoxIndex> updated(const DocHandle& snapshot) const;
  // The same, patching the index itself when the caller's hold on it is
  // the only one (the cache's, once it no longer keeps it), so that a
  // patch costs about the layers that changed, not a copy of every
  // child's entry.
  static std::shared_ptr<const LayerBoxIndex> update(std::shared_ptr<const LayerBoxIndex> index,
                                                     const DocHandle& snapshot);

  NodeId container() const { return container_; }
  const DocHandle& snapshot() const { return snapshot_; }
  // The container's page transform the boxes were taken through.
  const geom::Transform& to_space() const { return to_space_; }
  std::span<const Child> children() const { return children_; }
  // The positions of the `walked` children, ascending.
  std::span<const std::uint32_t> walked() const { return walked_; }
  // The positions the id holds among the container's children, ascending
  // (more than one only in a broken tree); empty when it is none of them.
  std::vector<std::uint32_t> positions_of(NodeId id) const;

  // Whether the children's records, the container's and its ancestors' are
  // the same in `document` as in the snapshot, so that a search there may
  // use the index.
  bool describes(const doc::Document& document) const;

  // What a container search in a document the index does not quite
  // describe needs to know to go by it still: the positions (ascending)
  // of the children whose records differ there, whose reach the index
  // does not know, so that the search tries them wherever the point is.
  struct Drift {
    std::vector<std::uint32_t> changed;
  };
  // The drift of `document` from the snapshot when a container search
  // there that leaves out the layers `excluded` can go by the index: the
  // container's list holds the children it held, in their order, and
  // besides them only layers the search leaves out (the copies an Alt-drag
  // puts next to the layers it copies); the container's record differs in
  // nothing else, nor do its ancestors'; a child's record may differ (the
  // parent of such a copy) while it stays in the list. None otherwise, and
  // the search is the plain one. Costs about the number of layers that
  // differ, not the number of children.
  std::optional<Drift> drift(const doc::Document& document, std::span<const NodeId> excluded) const;

  // The k-th snap target of the children along x (or y): the child at
  // position k / 3, its start, centre or end (k % 3), reaching across its
  // box, as the snap targets take a neighbour's box.
  AxisTarget target(std::uint32_t k, bool x) const;
  // The targets of the snapping children in the order of a stable sort by
  // position (NaN last), as they stood when the order was sorted: the
  // children at the `stale` positions (ascending) may have changed since
  // (they changed after the orders were last forgotten, which may be
  // before or after the sort), and their entries in it are to be passed
  // over and their targets taken as they are now.
  std::span<const std::uint32_t> order(bool x) const { return sorted(x).order; }
  std::span<const std::uint32_t> stale() const { return stale_; }

  // The order of one axis with what a search around a position reads from
  // it without copying the targets out: each entry's position as sorted
  // (NaN as +∞), the summaries of its runs of kOrderRun entries (over the
  // targets as sorted), and the place of each target in it (kUnsorted for
  // a child that did not snap then).
  struct SortedTargets {
    std::vector<std::uint32_t> order;
    std::vector<double> keys;
    std::vector<OrderRun> runs;
    std::vector<std::uint32_t> place;
  };
  static constexpr std::uint32_t kUnsorted = 0xffffffffu;
  // Sorted the first time it is asked for (both axes at once when neither
  // is yet): a press snaps nothing, so the press that makes the index
  // leaves the sort to the cache's sort after it or to its drag's first
  // step. Safe to ask from several threads.
  const SortedTargets& sorted(bool x) const;
  // Whether both axes' orders are sorted.
  bool has_orders() const {
    return orders_.x_ready.load(std::memory_order_acquire) && orders_.y_ready.load(std::memory_order_acquire);
  }

  // The two nearest snapping boxes before and after the moved box along the
  // axis, among those overlapping it across (the equal-spacing search's
  // neighbours), leaving out the children at the sorted positions `skip`:
  // the same two, in the same order, as a stable sort of the plain list.
  // The moved box must be finite.
  struct NearestPairs {
    std::optional<AxisRect> before_first, before_second, after_first, after_second;
  };
  NearestPairs nearest_around(const geom::Bounds& moved, SpacingAxis axis, std::span<const std::uint32_t> skip) const;

  // Calls `visit(id)` for the children that may hold a container at the
  // point, front-most first, until it returns true. Those with bounds are
  // found through a box tree.
  template <class Visit>
  void visit_reaching(geom::Point p, Visit&& visit) const {
    for (std::uint32_t at : reaching_at(p))
      if (visit(children_[at].id)) return;
  }
  // The same in a document of that drift from the snapshot: the changed
  // children are visited wherever the point is, in list order with the
  // others.
  template <class Visit>
  void visit_reaching(geom::Point p, const Drift& drift, Visit&& visit) const {
    const std::vector<std::uint32_t> found = reaching_at(p);
    const std::vector<std::uint32_t>& changed = drift.changed;
    std::size_t i = 0, j = changed.size();
    while (i < found.size() || j > 0) {
      if (j > 0 && (i == found.size() || changed[j - 1] >= found[i])) {
        const std::uint32_t at = changed[--j];
        // Its entry is of the record it had.
        if (i < found.size() && found[i] == at) ++i;
        if (visit(children_[at].id)) return;
        continue;
      }
      if (visit(children_[found[i++]].id)) return;
    }
  }

  // Calls `visit(position)` for the children whose subtree a pick at the
  // point (the plain pick's walk over the children, with no boolean
  // outline) may hit with the tolerance, front-most first, until it returns
  // true. The children passed over cannot be hit there. Those tried by
  // their boxes are found through a box tree, so the cost grows with the
  // children near the point, not with the container's.
  template <class Visit>
  void visit_pickable(geom::Point p, double tolerance, Visit&& visit) const {
    const std::vector<std::uint32_t> near = picks_near(p, tolerance);
    // Merged with the children tried wherever the point is, by position.
    const std::vector<std::uint32_t>& anywhere = pick_anywhere_;
    std::size_t i = 0, j = anywhere.size();
    while (i < near.size() || j > 0) {
      const bool take_anywhere = j > 0 && (i == near.size() || anywhere[j - 1] > near[i]);
      if (visit(take_anywhere ? anywhere[--j] : near[i++])) return;
    }
  }

  // Calls `visit(position)`, in list order, for the children a marquee over
  // the rectangle may touch: those whose box meets the rectangle grown by a
  // hair (the marquee takes a child's bounds through its transforms
  // multiplied another way, which rounds differently), found through the
  // box tree, and the unboxed ones. The children passed over are hidden or
  // locked, or their bounds miss the rectangle.
  template <class Visit>
  void visit_in_rect(const geom::Bounds& rect, Visit&& visit) const {
    for (std::uint32_t at : in_rect(rect)) visit(at);
  }

  // The box tree's node: the union of its boxes, the range of their
  // centres, the lowest list position below it, and either two children
  // or a run of leaf items (positions). In the pick tree, the most its
  // boxes grow across and up and down per unit of tolerance.
  struct TreeNode {
    geom::Bounds box;
    double cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;
    double grow_x = 0, grow_y = 0;
    std::uint32_t first_position = 0;
    std::uint32_t left = 0, right = 0;
    std::uint32_t item_begin = 0, item_end = 0;
    bool leaf = false;
  };

 private:
  static bool may_reach(const Reaching& c, geom::Point p) {
    return c.reach != Reach::Bounds ||
           (c.bounds.x0 <= p.x && p.x < c.bounds.x1 && c.bounds.y0 <= p.y && p.y < c.bounds.y1);
  }
  // Sets the child's entry from its record; its reach, when it has one,
  // into `reaching`.
  void set_child(const doc::Document& d, std::uint32_t position, const doc::Node* record, Reaching& reaching);
  // Sets where a pick may hit the child's subtree.
  void set_pick(std::uint32_t position, const doc::Node* record);
  // The sorted positions of the children whose records differ in `now`;
  // none when the index is better made afresh there (the container's
  // record, its place or many of its children changed).
  std::optional<std::vector<std::uint32_t>> changed_in(const doc::Document& now) const;
  // Sets the entries of the changed children from `now`; false when a
  // child's record is missing there or names another parent.
  bool patch(const doc::Document& now, std::span<const std::uint32_t> changed);
  // Forgets the orders, to be sorted afresh when next asked for.
  void reset_orders();
  SortedTargets sort_order(bool x) const;
  void build_tree();
  void build_pick_tree();
  void build_reach_tree();
  // The positions, descending, of the children with a reach that may hold
  // a container at the point.
  std::vector<std::uint32_t> reaching_at(geom::Point p) const;
  // The entry of the child at the position among those with a reach.
  const Reaching* reaching_of(std::uint32_t position) const;
  // The positions, descending, of the children tried by their boxes whose
  // box, grown by the tolerance, holds the point.
  std::vector<std::uint32_t> picks_near(geom::Point p, double tolerance) const;
  // The ascending positions visit_in_rect visits.
  std::vector<std::uint32_t> in_rect(const geom::Bounds& rect) const;
  template <bool Before>
  void nearest_side(const AxisRect& moved, SpacingAxis axis, std::span<const std::uint32_t> skip,
                    std::optional<AxisRect>& first, std::optional<AxisRect>& second) const;

  DocHandle snapshot_;
  NodeId container_ = 0;
  std::vector<NodeId> ancestors_;
  geom::Transform to_space_;
  std::vector<Child> children_;
  // The parts an updated index shares with the one it was made from, as
  // the container's child list stays the same: (id, position) by id, the
  // target orders, the box tree over the snapping children.
  std::shared_ptr<const std::vector<std::pair<NodeId, std::uint32_t>>> by_id_;
  // The orders as far as they were asked for. A copy takes the orders
  // sorted so far, and sorts the others from its own children. Sorted
  // ones are read without the lock, which only a sort takes: every search
  // asks for them.
  struct Orders {
    Orders() = default;
    Orders(const Orders& o);
    Orders& operator=(const Orders& o);
    void set(bool x, std::shared_ptr<const SortedTargets> sorted);
    mutable std::mutex mutex;
    std::shared_ptr<const SortedTargets> x, y;
    std::atomic<const SortedTargets*> x_ready{nullptr}, y_ready{nullptr};
  };
  mutable Orders orders_;
  std::vector<std::uint32_t> stale_;
  std::shared_ptr<const std::vector<TreeNode>> tree_;
  std::shared_ptr<const std::vector<std::uint32_t>> leaf_items_;
  // The children with a reach, in list order.
  std::vector<Reaching> reaching_;
  // A box tree over the bounds of the Bounds reaches, shared with the
  // indexes patched from this one, and the ascending positions of the
  // children with an Anywhere reach and of the Bounds reaches the tree does
  // not hold as they are.
  std::shared_ptr<const std::vector<TreeNode>> reach_tree_;
  std::shared_ptr<const std::vector<std::uint32_t>> reach_items_;
  std::vector<std::uint32_t> reach_anywhere_;
  std::vector<std::uint32_t> reach_loose_;
  // Where a pick may hit each child's subtree, in list order: nowhere,
  // anywhere, or in a page box grown across by `grow_x` and up and down by
  // `grow_y` times the tolerance.
  struct Pick {
    geom::Bounds box;
    double grow_x = 0;
    double grow_y = 0;
    Reach reach = Reach::None;
    // Whether the pick tree holds the box as it is.
    bool in_tree = false;
  };
  std::vector<Pick> picks_;
  // A box tree over the Bounds picks, shared with the indexes patched from
  // this one.
  std::shared_ptr<const std::vector<TreeNode>> pick_tree_;
  std::shared_ptr<const std::vector<std::uint32_t>> pick_items_;
  // Ascending positions: the children a pick tries wherever the point is,
  // and the Bounds picks the tree does not hold as they are.
  std::vector<std::uint32_t> pick_anywhere_;
  std::vector<std::uint32_t> pick_loose_;
  // Snapping children the tree does not hold as they are (`in_tree`
  // false), ascending, searched one by one.
  std::vector<std::uint32_t> loose_;
  // The unboxed children, ascending.
  std::vector<std::uint32_t> unboxed_;
  std::vector<std::uint32_t> walked_;
};

// The layer hit_pick (with no boolean outline) finds among the index's
// container's descendants, trying only the children the point can hit; the
// index must describe the document. `kept` keeps long vectors' outlines
// for the next pick, as hit_pick's does.
std::optional<NodeId> indexed_hit_pick(const doc::Document& document, const LayerBoxIndex& index,
                                       geom::Point point, double tolerance,
                                       doc::KeptOutlines* kept = nullptr);

// Containers with fewer children are searched plainly: their index would
// cost more than it saves.
inline constexpr std::size_t kIndexedChildren = 256;

// The indexes the gestures use, one per container, made from the last
// one kept, and the indexes made ahead on a worker thread for the
// containers a drag is likely to start in (the page shown, the selection's
// parent) while nothing is dragged. Only the indexes of the newest
// snapshot asked for are kept once one exists for it, so that the cache
// never keeps older snapshots (or documents since closed) alive for
// containers nothing asks about any more.
class LayerBoxCache {
 public:
  LayerBoxCache() = default;
  // `before_making`, when given, is called on the worker before each index
  // it makes, with the container: tests hold the worker there, or fail it.
  // `before_starting`, when given, is called before the worker is started:
  // a test throws from it as starting a thread throws when the system has
  // none to give.
  explicit LayerBoxCache(std::function<void(NodeId)> before_making, std::function<void()> before_starting = {})
      : before_making_(std::move(before_making)), before_starting_(std::move(before_starting)) {}
  LayerBoxCache(const LayerBoxCache&) = delete;
  LayerBoxCache& operator=(const LayerBoxCache&) = delete;
  // Waits for the index being made, if any, and for the orders being
  // sorted; drops the ones not started.
  ~LayerBoxCache();

  // The index of the container in the snapshot; null when it is missing,
  // has fewer than kIndexedChildren children or a damaged child list. An
  // index of the container being made ahead is waited for: what is left of
  // that build costs less than the plain searches of one drag on so many
  // children (at 10^4 children they cost about the same at the start, and
  // every pointer move after it is cheaper with the index). One queued but
  // not started is made here instead, and its snap orders are sorted on
  // the task scheduler after it returns, for the drag's first step (which
  // waits for them, or sorts them itself if they have not started).
  std::shared_ptr<const LayerBoxIndex> get(const DocHandle& snapshot, NodeId container);

  // The index of the container kept for exactly this snapshot, if one is:
  // never made or waited for here.
  std::shared_ptr<const LayerBoxIndex> find(const DocHandle& snapshot, NodeId container) const;

  // Starts making the container's index for the snapshot on the worker,
  // from the one kept, unless it is kept or on its way already, or the
  // container has fewer than kIndexedChildren children. Returns at once.
  // When the worker cannot be started, nothing is made ahead for the
  // snapshot, and a press makes its index itself.
  void prepare(const DocHandle& snapshot, NodeId container);

  // Lets go of the indexes, made and queued, of snapshots nothing but the
  // cache holds any more (the history holds an open document's): those of
  // a document closed since, which would otherwise stay alive until a large
  // page is shown again. The editor calls it after every frame.
  void let_go_unheld();

  // Waits until no index is being made or queued, nor any index's orders
  // being sorted after a press or by the worker (tests and benchmarks).
  void wait_prepared();
  // The containers and snapshots of the indexes kept, newest first.
  std::vector<std::pair<NodeId, const doc::Document*>> kept() const;

 private:
  struct Job {
    DocHandle snapshot;
    NodeId container = 0;
    // The index to patch, taken when the job was queued; null to take the
    // one kept when it starts.
    std::shared_ptr<const LayerBoxIndex> from;
  };
  using Kept = std::vector<std::shared_ptr<const LayerBoxIndex>>;
  std::shared_ptr<const LayerBoxIndex> kept_index(NodeId container) const;
  // Keeps the index (for the snapshot asked for last, or while the cache
  // has none of the newest snapshot), dropping indexes of older snapshots;
  // returns what it dropped, to be let go of outside the lock.
  Kept keep(std::shared_ptr<const LayerBoxIndex> index);
  void work(const std::stop_token& stop);
  // Makes the job's index: patched from `from` (in place when the job's
  // hold is the only one) or built.
  static std::shared_ptr<const LayerBoxIndex> make(Job& job);
  // The job's index to patch: the container's kept index when `from` is
  // none or that index, taken out of the kept ones; `from` otherwise.
  std::shared_ptr<const LayerBoxIndex> take_kept(NodeId container, const std::shared_ptr<const LayerBoxIndex>& from);

  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  Kept kept_;
  // The snapshot asked for last, compared by address only.
  const doc::Document* newest_ = nullptr;
  std::deque<Job> queue_;
  // The container whose index the worker is making, and whether it is
  // sorting the orders of the one it made last.
  std::optional<NodeId> making_;
  bool sorting_ahead_ = false;
  std::function<void(NodeId)> before_making_;
  std::function<void()> before_starting_;
  // The snapshot for which the worker could not be started, which does not
  // try again before the next one.
  std::weak_ptr<const doc::Document> no_worker_for_;
  // The snapshot and container whose index the worker failed to make (out
  // of memory, say), which it does not try again.
  std::weak_ptr<const doc::Document> failed_snapshot_;
  NodeId failed_container_ = 0;
  // The sorts of the orders of indexes a press made, joined by the
  // destructor before anything else goes. In an arena of their own, which
  // no slot is kept in for the calling thread: a parallel loop the press
  // runs after making the index would otherwise take the sort into the
  // press. As many slots as the pool has workers: an arena that keeps no
  // slot for a caller asks a worker for each, and asking for more than the
  // pool has makes the scheduler print a warning on the program's output.
  static int sorting_slots();
  tbb::task_arena sorting_arena_{sorting_slots(), 0};
  tbb::task_group sorting_;
  std::jthread worker_;
};

}  // namespace sketvane::engine
