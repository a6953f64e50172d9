#pragma once

// PersistentMap: an ordered map with structural sharing.
//
// Structure: a persistent B+tree. Entries live in leaves of up to a few dozen
// entries; inner nodes hold only separator keys and child pointers, so a
// lookup touches a handful of wide nodes (five or six at a million entries)
// instead of the twenty-odd scattered nodes of a binary tree, and each node
// is read as a few adjacent cache lines. Any strictly ordered key works:
// 64-bit ids and strings alike.
//
// Copying a map copies one pointer (O(1)). Nodes are immutable once shared:
// a change clones every node on its root-to-leaf path whose reference count
// is above one and edits in place the nodes only this map owns, so building
// a map from scratch does not pay for copies nobody can see. A change to a
// shared map copies one node per level, at most one leaf's entries. Reference
// counts are atomic, so snapshots may be read from any thread while another
// thread changes its own copy; one map object is not itself safe for a write
// racing another access, like any standard container.
//
// `diff` walks the two trees side by side and steps over every subtree they
// share by pointer, so after k changes its cost is about k·log n, not n.
// Two maps with the same contents but unrelated histories may have different
// shapes; diff is then still correct, only no faster than a merge.
//
// Iterators, `find` results and references stay valid until this map object
// is changed or destroyed (a change may edit nodes in place). Iteration
// yields `const std::pair<K, V>&`.
//
// A write remembers its path down (the finger; see Finger below), so that
// the next write into the same leaf, as writes in key order mostly are,
// goes there without the walk from the root while the path is still this
// map's alone.
//
// The entries with the largest keys, up to a leaf's worth, sit in a tail
// outside the tree: one leaf the map points to beside the tree's root, whose
// keys are above every key in the tree. New layers take ids above all
// others, so each is an append, and with the tail an append to a shared map
// copies at most the tail's entries, where in the tree it copied one inner
// node a level as well and took a reference to each of their children. A
// full tail goes into the tree whole, as its last leaf: one copy of the
// tree's right edge for a leaf's worth of appends, and no entry copied, as
// a shared tail may be shared with the tree too. A copy of the map takes a
// reference to the tree and one to the tail.
//
// A write to a shared map of an entry that its tree holds, as the record
// of a frame that takes child after child is written in each version, goes
// to the shadow once the version before wrote the same key: a few entries
// beside the tree, copied out of it, whose values stand for the tree's
// under the same keys. Writing the same key in the next version copies the
// shadow's few entries, not the path down to the key's leaf, a level more
// with every eightfold growth of the map. A full shadow goes into the
// tree, one path for each of its entries, the copies writing them in place
// would have made; a write once the tree's root is this map's own goes
// straight to the tree.
//
// A removal from a shared map of a key its tree holds is marked in the
// shadow instead: a copy of the entry there, marked as gone, stands for its
// absence, so that removing a layer copies no path down the tree (nor drops
// one when the version before goes). Every reader takes a marked key as
// absent, and setting it again brings it back in the shadow. The marks go
// into the tree when it is full: neighbouring removals, as of siblings,
// then share one copy of their path. The shadow's writes stay while they
// fill at most half of it (the parent of those siblings, written in every
// version, keeps its entry there) and go into the tree with the marks
// otherwise.
//
// `PersistentTreeMap` is the same tree without the tail and the shadow, and
// `ReferencePersistentMap` (persistent_map_reference.hpp) the plain
// binary-tree version with the same interface; tests compare the three.

#include <atomic>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/node_blocks.hpp"
#include "base/prefetch.hpp"
#include "base/shared_count.hpp"

namespace sketvane::base {

template <class K, class V, class Compare = std::less<K>, bool kAppendTail = true>
class PersistentMap {
  using Entry = std::pair<K, V>;

  // Leaves aim at about 512 bytes of entries; inner nodes hold 8 children.
  // A change to a shared map copies one inner node a level, and the copy
  // takes a reference to each child: every such child is an atomic
  // read-modify-write on a cache line of its own, which the copy's release
  // later does again, and those do not overlap. Along a path through a
  // hundred thousand layers eight children a node take about two thirds of
  // the references that sixteen do (one level more, each half as wide),
  // so an edit and the commit after it there run about a sixth faster,
  // while a map of a hundred entries still has a single inner level; the
  // walk down is about as fast, its levels narrower.
  static constexpr int kLeafFit = static_cast<int>(512 / sizeof(Entry));
  static constexpr int kLeafCap = kLeafFit < 8 ? 8 : kLeafFit > 32 ? 32 : kLeafFit;
  static constexpr int kInnerCap = 8;
  // Below these a node on an erase's path is merged with or refilled from a
  // neighbour. Every split leaves both halves at least two children (or one
  // entry), and a refill never leaves fewer, so a subtree of height h holds
  // at least 2^h entries: no path is longer than 64 steps.
  static constexpr int kLeafMin = kLeafCap / 4;
  static constexpr int kInnerMin = kInnerCap / 4;
  static constexpr int kMaxDepth = 64;
  // Values that are handles to shared records (base::Cow) tell the loops
  // that copy or drop many of them where those records are (see
  // Cow::prefetch_count), and the drop asks for their counts this many ahead
  // (the records half and their parts a quarter as far). Each record dropped
  // is three misses one after another (its count, then the record, then the
  // counts of what it shares), and with eight, the parts were asked for only
  // two records ahead, less than the memory of a loaded host takes to answer;
  // thirty-two asked for more lines than are in flight at once.
  static constexpr bool kValueHints = requires(const V& v) {
    v.prefetch_count();
    v.prefetch_record_if_last();
    v.prefetch_parts();
  };
  static constexpr int kDropAhead = 16;
  // How many leaves ahead a walk over ascending keys asks for (see
  // find_leaf_ahead).
  static constexpr int kLeavesAhead = 2;

  struct Header {
    // Deleted as the leaf or inner node it is, so the size is that type's.
    static void* operator new(std::size_t bytes) { return take_node_block(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept { give_node_block(block, bytes); }

    std::atomic<std::size_t> refs{1};
    // Entries in a leaf, children in an inner node.
    std::uint16_t count = 0;
    // 0 for a leaf; all leaves are at the same depth.
    std::uint8_t height = 0;
    // In the shadow only: bit i marks entry i as removed (see the shadow).
    std::uint8_t gone = 0;
    // In the shadow only: bit i marks entry i, removed, as the tree's entry
    // as it was found there, never written since (see removed_from_shared).
    std::uint8_t as_found = 0;
  };

  struct Leaf : Header {
    union Slot {
      Slot() {}
      ~Slot() {}
      Entry e;
    };
    Leaf() = default;
    Leaf(const Leaf& o) {
      this->height = 0;
      this->gone = o.gone;
      this->as_found = o.as_found;
      // Each copy of a value may write its count (a shared record's): those
      // are asked for together rather than missed one after another.
      if constexpr (kValueHints) {
        for (int i = 0; i < o.count; ++i) o.slots[i].e.second.prefetch_count();
      }
      for (int i = 0; i < o.count; ++i) {
        std::construct_at(&slots[i].e, o.slots[i].e);
        this->count = static_cast<std::uint16_t>(i + 1);
      }
    }
    ~Leaf() {
      if constexpr (kValueHints) {
        // In a map larger than the caches each value dropped is a miss to
        // memory, and a record that only this map held is several more: the
        // counts ahead are asked for, then the records found to be held
        // here alone, then what those hold, so that the misses of several
        // values overlap and a record still shared costs only its count.
        const int n = this->count;
        for (int i = 0; i < kDropAhead && i < n; ++i) slots[i].e.second.prefetch_count();
        for (int i = 0; i < n; ++i) {
          if (i + kDropAhead < n) slots[i + kDropAhead].e.second.prefetch_count();
          if (i + kDropAhead / 2 < n) slots[i + kDropAhead / 2].e.second.prefetch_record_if_last();
          if (i + kDropAhead / 4 < n) slots[i + kDropAhead / 4].e.second.prefetch_parts();
          std::destroy_at(&slots[i].e);
        }
        return;
      }
      for (int i = 0; i < this->count; ++i) std::destroy_at(&slots[i].e);
    }
    Entry& at(int i) { return slots[i].e; }
    const Entry& at(int i) const { return slots[i].e; }
    Slot slots[kLeafCap];
  };

  struct Inner : Header {
    union KeySlot {
      KeySlot() {}
      ~KeySlot() {}
      K k;
    };
    explicit Inner(std::uint8_t h) { this->height = h; }
    // Child `borrow` is copied without taking a reference (-1: none is): the
    // caller puts a copy of its own in its place before anything else reads
    // it.
    Inner(const Inner& o, int borrow = -1) {
      this->height = o.height;
      // Each child's count is written on a line of its own, in a map larger
      // than the caches a miss each: asked for together, they overlap
      // instead of following one another.
      for (int i = 0; i < o.count; ++i) prefetch(o.children[i]);
      for (int i = 0; i + 1 < o.count; ++i) std::construct_at(&keys[i].k, o.keys[i].k);
      for (int i = 0; i < o.count; ++i) {
        children[i] = o.children[i];
        if (i != borrow) retain(children[i]);
      }
      this->count = o.count;
    }
    ~Inner() {
      for (int i = 0; i + 1 < this->count; ++i) std::destroy_at(&keys[i].k);
      for (int i = 0; i < this->count; ++i) {
        // The next child's count, which its release reads first.
        if (i + 1 < this->count) prefetch(children[i + 1]);
        release(children[i]);
      }
    }
    K& key(int i) { return keys[i].k; }
    const K& key(int i) const { return keys[i].k; }
    // keys[i] separates children[i] (keys below it) from children[i + 1]
    // (keys not below it). Each child pointer holds one reference.
    KeySlot keys[kInnerCap - 1];
    Header* children[kInnerCap];
  };

  static Leaf* as_leaf(Header* h) { return static_cast<Leaf*>(h); }
  static const Leaf* as_leaf(const Header* h) { return static_cast<const Leaf*>(h); }
  static Inner* as_inner(Header* h) { return static_cast<Inner*>(h); }
  static const Inner* as_inner(const Header* h) { return static_cast<const Inner*>(h); }

  // See shared_count.hpp: the copy of an inner node asks for its children's
  // counts together, and locked writes would still take their misses one
  // after another.
  static void retain(Header* h) {
    if (h) retain_count(h->refs);
  }
  static void release(Header* h) {
    if (!h || !release_count(h->refs)) return;
    if (h->height == 0) {
      delete as_leaf(h);
    } else {
      delete as_inner(h);
    }
  }
  // Gives the slot a node that only this map holds, cloning it when shared.
  // The check is inlined on every level of a change; the clone is not.
  static void own(Header*& slot) {
    if (slot->refs.load(std::memory_order_acquire) != 1) [[unlikely]] clone(slot);
  }
  [[gnu::noinline]] static void clone(Header*& slot) {
    Header* copy = copy_node(slot, -1);
    release(slot);
    slot = copy;
  }
  static Header* copy_node(const Header* n, int borrow) {
    return n->height == 0 ? static_cast<Header*>(new Leaf(*as_leaf(n)))
                          : static_cast<Header*>(new Inner(*as_inner(n), borrow));
  }

  // A change going down one path copies each shared node on it. Below the
  // first copy every node on the path is shared (the original still points
  // at it), so it is copied whatever its count says, and the copy above it
  // takes no reference to it only for this map to drop it again: the one
  // reference this map gives up is that to the first node copied, dropped
  // once the whole path is copied. Until then it keeps every original on the
  // path alive, and with them the children the copies borrowed.
  class PathCopy {
   public:
    PathCopy() = default;
    PathCopy(const PathCopy&) = delete;
    PathCopy& operator=(const PathCopy&) = delete;
    ~PathCopy() { release(top_); }

    // Makes the node in `slot` this map's own, for a change that goes on
    // down to its child `next` (ignored in a leaf). `borrowed`: slot is the
    // path's child in a copy made one level up. Returns whether a copy was
    // made, which leaves the copy's child `next` borrowed in turn.
    bool own(Header*& slot, int next, bool borrowed) {
      if (!borrowed && slot->refs.load(std::memory_order_acquire) == 1) return false;
      Header* original = slot;
      try {
        slot = copy_node(original, next);
      } catch (...) {
        // The parent copy keeps the original, with a reference of its own.
        if (borrowed) retain(original);
        throw;
      }
      if (!borrowed) top_ = original;
      return true;
    }

   private:
    Header* top_ = nullptr;
  };

  // The path to the leaf this map wrote last. Auto layout and a commit
  // write many records one after another in key order (the children of a
  // frame, what an edit changed), and each such write would walk down from
  // the root again to a leaf it has just reached. A write whose key lies in
  // the finger's leaf goes there directly while the finger holds: no change
  // of this map's shape since it was taken (every split, merge, erase,
  // copied path and new root drops it) and every node on it, root included,
  // still held by one reference, so that no copy of this map and no copy of
  // a subtree made by another map's change can see the write.
  static constexpr int kFingerHeight = 8;
  struct Finger {
    // nodes[h] is the node at height h on the path: the leaf at 0, the root
    // at `top`.
    Header* nodes[kFingerHeight + 1] = {};
    // The separators around the leaf's key range, in the nodes above it
    // (null where it has none).
    const K* lo = nullptr;
    const K* hi = nullptr;
    // The root's height; -1 while there is no finger.
    int top = -1;
  };

  // Counting the smaller keys of a whole node is faster than a binary search
  // over its adjacent keys when comparing them is one instruction: the loads
  // are independent (a cold node's cache lines arrive together instead of as
  // a chain of dependent probes) and no branch depends on the key, where a
  // scan that stops at the first greater key mispredicts about once a node.
  template <class Q>
  static constexpr bool kLinear =
      std::is_arithmetic_v<K> && std::is_same_v<K, Q> &&
      (std::is_same_v<Compare, std::less<K>> || std::is_same_v<Compare, std::less<>>);

 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<const K, V>;
  using size_type = std::size_t;

  // Forward iterator in ascending key order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::pair<K, V>;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return shadowed_ ? shadow_->at(spos_) : leaf_->at(pos_); }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++pos_ == leaf_->count) next_leaf();
      if (shadow_) settle();
      return *this;
    }
    const_iterator operator++(int) {
      auto t = *this;
      ++*this;
      return t;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.leaf_ == b.leaf_ && a.pos_ == b.pos_;
    }

   private:
    friend class PersistentMap;
    // Descends to the first entry of the subtree under n.
    void push_first(const Header* n) {
      while (n->height > 0) {
        const Inner* in = as_inner(n);
        nodes_[depth_] = in;
        pos_in_[depth_++] = 0;
        n = in->children[0];
      }
      leaf_ = as_leaf(n);
      pos_ = 0;
    }
    // Moves to the first entry of the next leaf (the tail after the tree's
    // last), or to the end.
    void next_leaf() {
      while (depth_ > 0) {
        const Inner* in = nodes_[depth_ - 1];
        const int p = ++pos_in_[depth_ - 1];
        if (p < in->count) {
          push_first(in->children[p]);
          return;
        }
        --depth_;
      }
      leaf_ = leaf_ == tail_ ? nullptr : tail_;
      pos_ = 0;
    }

    // The inner nodes from the root down and the child taken in each.
    const Inner* nodes_[kMaxDepth] = {};
    std::uint16_t pos_in_[kMaxDepth] = {};
    std::uint8_t depth_ = 0;
    int pos_ = 0;
    const Leaf* leaf_ = nullptr;
    // The map's tail, whose entries follow the tree's; null for none.
    const Leaf* tail_ = nullptr;
    // The map's shadow (null for none), the first of its entries whose key
    // is not below the entry at hand, and whether that is the entry's key.
    const Leaf* shadow_ = nullptr;
    int spos_ = 0;
    bool shadowed_ = false;

    // Finds the shadow's entry for the tree's entry at hand, stepping over
    // the tree's entries that the shadow marks as removed.
    void settle() {
      sync();
      while (shadowed_ && gone_at(shadow_, spos_)) {
        if (++pos_ == leaf_->count) next_leaf();
        sync();
      }
    }
    void sync() {
      shadowed_ = false;
      if (!leaf_ || leaf_ == tail_) return;
      const K& k = leaf_->at(pos_).first;
      const Compare less{};
      while (spos_ < shadow_->count && less(shadow_->at(spos_).first, k)) ++spos_;
      shadowed_ = spos_ < shadow_->count && !less(k, shadow_->at(spos_).first);
    }
  };
  using iterator = const_iterator;

  PersistentMap() = default;
  // A copy starts without a finger. The original keeps its own, which
  // finds the root shared while the copy holds it, and is of use again
  // once the copy is gone or has copied that path for itself.
  PersistentMap(const PersistentMap& o)
      : root_(o.root_),
        tail_(o.tail_),
        shadow_(o.shadow_),
        size_(o.size_),
        less_(o.less_),
        last_copied_(o.last_copied_) {
    retain(root_);
    retain(tail_);
    retain(shadow_);
  }
  PersistentMap& operator=(const PersistentMap& o) {
    if (this != &o) {
      retain(o.root_);
      retain(o.tail_);
      retain(o.shadow_);
      release(root_);
      release(tail_);
      release(shadow_);
      root_ = o.root_;
      tail_ = o.tail_;
      shadow_ = o.shadow_;
      size_ = o.size_;
      less_ = o.less_;
      last_copied_ = o.last_copied_;
      drop_finger();
    }
    return *this;
  }
  // A moved-from map is empty and usable. The finger moves with the tree:
  // the nodes and their counts are the same.
  PersistentMap(PersistentMap&& o) noexcept
      : root_(std::exchange(o.root_, nullptr)),
        tail_(std::exchange(o.tail_, nullptr)),
        shadow_(std::exchange(o.shadow_, nullptr)),
        size_(std::exchange(o.size_, 0)),
        less_(std::move(o.less_)),
        last_copied_(o.last_copied_),
        finger_(std::exchange(o.finger_, Finger{})) {}
  PersistentMap& operator=(PersistentMap&& o) noexcept {
    if (this != &o) {
      release(root_);
      release(tail_);
      release(shadow_);
      root_ = std::exchange(o.root_, nullptr);
      tail_ = std::exchange(o.tail_, nullptr);
      shadow_ = std::exchange(o.shadow_, nullptr);
      size_ = std::exchange(o.size_, 0);
      less_ = std::move(o.less_);
      last_copied_ = o.last_copied_;
      finger_ = std::exchange(o.finger_, Finger{});
    }
    return *this;
  }
  PersistentMap(std::initializer_list<value_type> init) {
    for (const auto& kv : init) set(kv.first, kv.second);
  }
  ~PersistentMap() {
    release(root_);
    release(tail_);
    release(shadow_);
  }

  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // True when both maps hold the very same tree, tail and shadow (so they
  // are equal without looking further). Equal maps need not share their
  // nodes.
  bool shares_root_with(const PersistentMap& o) const {
    return root_ == o.root_ && tail_ == o.tail_ && shadow_ == o.shadow_;
  }

  template <class Q = K>
  const V* find(const Q& key) const {
    const Entry* e = find_entry(key);
    return e ? &e->second : nullptr;
  }
  template <class Q = K>
  bool contains(const Q& key) const {
    return find_entry(key) != nullptr;
  }

  // f(i, find(keys[i])) for each key in turn. A key in the leaf of the one
  // before it (the next entry, above all: the ids of a run of siblings) is
  // found there, without the walk down from the root.
  template <class Q, class F>
  void find_each(std::span<const Q> keys, F&& f) const {
    find_each_at(keys.size(), [&](std::size_t i) -> const Q& { return keys[i]; }, std::forward<F>(f));
  }
  // As above over the keys key_at(0) to key_at(n - 1), for keys held in
  // records of the caller's own.
  template <class KeyAt, class F>
  void find_each_at(std::size_t n, KeyAt&& key_at, F&& f) const {
    if (n == 0) return;
    const Leaf* leaf = nullptr;
    int pos = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto& key = key_at(i);
      const Entry* e = nullptr;
      if (leaf && pos + 1 < leaf->count && !less_(key, leaf->at(pos + 1).first) &&
          !less_(leaf->at(pos + 1).first, key)) {
        e = &leaf->at(++pos);
      } else if (leaf && leaf->count > 0 && !less_(key, leaf->at(0).first) &&
                 !less_(leaf->at(leaf->count - 1).first, key)) {
        // Within the leaf's keys, so in this leaf if anywhere.
        pos = leaf_lower(leaf, key);
        if (!less_(key, leaf->at(pos).first)) e = &leaf->at(pos);
      } else if (const Leaf* found = in_tail(key) ? tail_ : leaf_of_run(key, key_at(n - 1))) {
        leaf = found;
        pos = leaf_lower(leaf, key);
        if (pos < leaf->count && !less_(key, leaf->at(pos).first)) {
          e = &leaf->at(pos);
        } else {
          // Absent: the next key is tried from the leaf's start.
          pos = -1;
        }
      }
      if (e && shadow_) {
        if (const int p = shadow_pos(key); p >= 0) e = shadow_entry(p);
      }
      f(i, e ? &e->second : nullptr);
    }
  }

  // Inserts or replaces. Returns true when the key was new.
  template <class KK, class VV>
  bool set(KK&& key, VV&& value) {
    // Our own key: compared as the stored type, and moved into the leaf.
    K k(std::forward<KK>(key));
    if constexpr (kAppendTail) {
      if (to_tail(k)) return set_in_tail(std::move(k), std::forward<VV>(value));
      if (const int p = shadow_pos(k); p >= 0) {
        own_shadow()->at(p).second = std::forward<VV>(value);
        return revive(p);
      }
    }
    if (Leaf* leaf = finger_leaf(k)) {
      const int pos = leaf_lower(leaf, k);
      if (pos < leaf->count && !less_(k, leaf->at(pos).first)) {
        leaf->at(pos).second = std::forward<VV>(value);
        return false;
      }
      if (leaf->count < kLeafCap) {
        // The leaf keeps its place and its range: the finger stays.
        leaf_insert(leaf, pos, Entry(std::move(k), std::forward<VV>(value)));
        ++size_;
        return true;
      }
    }
    // The walk below records its path in the finger, which holds again
    // once the insert is done unless it split a node.
    drop_finger();
    finger_.lo = nullptr;
    finger_.hi = nullptr;
    if (!root_) root_ = new Leaf();
    bool added = false;
    bool split = false;
    std::optional<K> sep;
    Header* right = nullptr;
    PathCopy copy;
    if (insert_into(root_, false, copy, k, std::forward<VV>(value), added, split, sep, right)) {
      grow_root(std::move(*sep), right);
      split = true;
    }
    size_ += added;
    if (!split && root_->height <= kFingerHeight) finger_.top = root_->height;
    return added;
  }

  // Calls f(V&) on this map's own copy of the value under key. Returns false
  // (and copies nothing) when the key is absent.
  template <class Q, class F>
  bool update(const Q& key, F&& f) {
    return update_if(key, [](const V&) { return true; }, std::forward<F>(f));
  }

  // As update, but only when pred(const V&) holds for the value under key:
  // the question is put to the shared value, so a write that would change
  // nothing copies nothing. Returns whether f was called.
  template <class Q, class P, class F>
  bool update_if(const Q& key, P&& pred, F&& f) {
    if (in_tail(key)) {
      const int pos = leaf_lower(tail_, key);
      if (pos == tail_->count || less_(key, tail_->at(pos).first)) return false;
      if (!pred(std::as_const(tail_->at(pos).second))) return false;
      f(own_tail()->at(pos).second);
      return true;
    }
    if (const int p = shadow_pos(key); p >= 0) {
      if (gone_at(shadow_, p) || !pred(std::as_const(shadow_->at(p).second))) return false;
      f(own_shadow()->at(p).second);
      return true;
    }
    if (Leaf* leaf = finger_leaf(key)) {
      const int pos = leaf_lower(leaf, key);
      if (pos == leaf->count || less_(key, leaf->at(pos).first)) return false;
      if (!pred(std::as_const(leaf->at(pos).second))) return false;
      f(leaf->at(pos).second);
      return true;
    }
    Path path;
    if (!locate(key, path)) return false;
    const Entry& found = as_leaf(path.nodes[path.height])->at(path.pos);
    if (!pred(std::as_const(found.second))) {
      // A path this map owns already is the finger all the same.
      if (path.owned) keep_finger(path);
      return false;
    }
    if (kAppendTail && root_->refs.load(std::memory_order_acquire) != 1) {
      if (last_copied_.is(key)) {
        f(shadow_add(found));
        return true;
      }
      last_copied_.keep(key);
    }
    Leaf* leaf = as_leaf(own_path(path));
    f(leaf->at(path.pos).second);
    return true;
  }

  // Removes the key. Returns false (and copies nothing) when it is absent.
  template <class Q = K>
  bool erase(const Q& key) {
    return erase_if(key, [](const V&) { return true; });
  }

  // As erase, but only when pred(const V&) holds for the value under key,
  // asked before anything changes: a caller that reads the value to decide
  // finds the entry and removes it in one walk down. Returns whether the key
  // was removed; false (and nothing copied) when it is absent or pred says
  // no.
  template <class Q, class P>
  bool erase_if(const Q& key, P&& pred) {
    if (in_tail(key)) {
      const int pos = leaf_lower(tail_, key);
      if (pos == tail_->count || less_(key, tail_->at(pos).first)) return false;
      if (!pred(std::as_const(tail_->at(pos).second))) return false;
      leaf_erase(own_tail(), pos);
      --size_;
      // The next key above the tree starts a tail again.
      if (tail_->count == 0) {
        release(tail_);
        tail_ = nullptr;
      }
      return true;
    }
    if constexpr (kAppendTail) {
      if (root_ && root_->refs.load(std::memory_order_acquire) != 1) {
        // The tree is shared: the removal is marked in the shadow, when
        // it has room, instead of copying the path down to the key's leaf.
        if (const int p = shadow_pos(key); p >= 0) {
          if (gone_at(shadow_, p) || !pred(std::as_const(shadow_->at(p).second))) return false;
          own_shadow()->gone |= static_cast<std::uint8_t>(1u << p);
          --size_;
          return true;
        }
        Path path;
        if (!locate(key, path)) return false;
        const Entry& found = as_leaf(path.nodes[path.height])->at(path.pos);
        if (!pred(std::as_const(found.second))) return false;
        if (!shadow_ || shadow_->count < kShadowCap) {
          shadow_put(found, true);
          --size_;
          return true;
        }
        // The shadow lacks the key; the fold leaves the root this map's own.
        flush_shadow(keeps_written());
        if (!erase_in_tree(key)) return false;
        --size_;
        return true;
      }
    }
    if (const int p = shadow_pos(key); p >= 0) {
      if (gone_at(shadow_, p) || !pred(std::as_const(shadow_->at(p).second))) return false;
      shadow_erase(own_shadow(), p);
      if (shadow_->count == 0) {
        release(shadow_);
        shadow_ = nullptr;
      }
      if (!erase_in_tree(key)) return false;
      --size_;
      return true;
    }
    Path path;
    if (!locate(key, path)) return false;
    if (!pred(std::as_const(as_leaf(path.nodes[path.height])->at(path.pos).second))) return false;
    erase_owned(path, as_leaf(own_path(path)));
    --size_;
    return true;
  }

  // The value `other` holds under key, known from a removal this map made
  // without a walk down other's tree: a removal from a shared tree keeps
  // a copy of the entry it found there beside the tree, and while this map
  // still shares that tree with `other`, whose shadow and tail leave the
  // key to the tree, that copy is other's entry. Null when this map made
  // no such removal of the key, wrote the value before removing it, or no
  // longer shares the tree; other's lookup then answers.
  template <class Q>
  const V* removed_from_shared(const PersistentMap& other, const Q& key) const {
    if constexpr (kAppendTail) {
      if (!shadow_ || !root_ || root_ != other.root_) return nullptr;
      const int p = shadow_place(key);
      if (p < 0 || !((shadow_->as_found >> p) & 1u)) return nullptr;
      if (other.in_tail(key) || other.shadow_pos(key) >= 0) return nullptr;
      return &shadow_->at(p).second;
    } else {
      (void)other, (void)key;
      return nullptr;
    }
  }

  void clear() {
    release(root_);
    release(tail_);
    release(shadow_);
    root_ = nullptr;
    tail_ = nullptr;
    shadow_ = nullptr;
    size_ = 0;
    drop_finger();
  }

  // The map of `entries` (a range of key-value pairs), as if each were set
  // in turn. Entries in ascending key order are built in one pass: leaves
  // filled one after another, each level above made from the one below, no
  // walk down from the root and no split. Whatever follows the first entry
  // out of order (or a repeated key) is set one by one, so any order gives
  // the right map and the last of equal keys wins. The entries are moved
  // from when the range is passed as an rvalue.
  template <std::ranges::forward_range R>
    requires std::is_lvalue_reference_v<std::ranges::range_reference_t<R>>
  static PersistentMap from_sorted(R&& entries) {
    PersistentMap m;
    auto it = std::ranges::begin(entries);
    const auto end = std::ranges::end(entries);
    std::size_t n = 0;
    for (auto at = it, before = it; at != end; before = at++, ++n) {
      if (n > 0 && !m.less_(before->first, at->first)) break;
    }
    // The last entries, one to a leaf's worth, make the tail.
    const std::size_t tail_count = kAppendTail && n > 0 ? (n - 1) % static_cast<std::size_t>(kLeafCap) + 1 : 0;
    m.template build_ascending<kMoves<R>>(it, n - tail_count);
    if (tail_count > 0) {
      m.tail_ = new Leaf();
      for (std::size_t i = 0; i < tail_count; ++i, ++it) {
        std::construct_at(&m.tail_->slots[i].e, pass<kMoves<R>>(it->first), pass<kMoves<R>>(it->second));
        ++m.tail_->count;
      }
      m.size_ += tail_count;
    }
    for (; it != end; ++it) m.set(pass<kMoves<R>>(it->first), pass<kMoves<R>>(it->second));
    return m;
  }

  // Sets every entry of `entries` (a range of key-value pairs, in any
  // order; the last of equal keys wins) and returns how many keys were new.
  // The path down to a leaf is made this map's own once for a run of
  // entries that land in that leaf one after another (ascending keys, above
  // all), so a batch of writes to a shared map copies each shared node it
  // touches once and walks down from the root about once a leaf. The
  // entries are moved from when the range is passed as an rvalue.
  template <std::ranges::input_range R>
    requires std::is_lvalue_reference_v<std::ranges::range_reference_t<R>>
  std::size_t set_each(R&& entries) {
    std::size_t added = 0;
    Leaf* leaf = nullptr;
    // The separators around the leaf's key range, where it has them.
    const K* lo = nullptr;
    const K* hi = nullptr;
    for (auto&& e : entries) {
      const K& key = e.first;
      if constexpr (kAppendTail) {
        if (to_tail(key)) {
          // A full tail going into the tree changes the nodes above the
          // leaf at hand.
          added += set_in_tail(pass<kMoves<R>>(e.first), pass<kMoves<R>>(e.second));
          leaf = nullptr;
          continue;
        }
        if (const int p = shadow_pos(key); p >= 0) {
          own_shadow()->at(p).second = pass<kMoves<R>>(e.second);
          added += revive(p);
          continue;
        }
      }
      if (!leaf || (lo && less_(key, *lo)) || (hi && !less_(key, *hi))) leaf = own_leaf(key, lo, hi);
      const int pos = leaf_lower(leaf, key);
      if (pos < leaf->count && !less_(key, leaf->at(pos).first)) {
        leaf->at(pos).second = pass<kMoves<R>>(e.second);
      } else if (leaf->count < kLeafCap) {
        leaf_insert(leaf, pos, Entry(pass<kMoves<R>>(e.first), pass<kMoves<R>>(e.second)));
        ++size_;
        ++added;
      } else {
        // A split changes the nodes above; the next entry walks down again.
        added += set(pass<kMoves<R>>(e.first), pass<kMoves<R>>(e.second));
        leaf = nullptr;
      }
    }
    return added;
  }

  // A changed copy; this map stays as it is.
  template <class KK, class VV>
  [[nodiscard]] PersistentMap with(KK&& key, VV&& value) const {
    PersistentMap m = *this;
    m.set(std::forward<KK>(key), std::forward<VV>(value));
    return m;
  }
  template <class Q = K>
  [[nodiscard]] PersistentMap without(const Q& key) const {
    PersistentMap m = *this;
    m.erase(key);
    return m;
  }

  const_iterator begin() const {
    const_iterator it;
    it.tail_ = tail_;
    it.shadow_ = shadow_;
    if (root_) {
      it.push_first(root_);
    } else {
      it.leaf_ = tail_;
    }
    if (shadow_) it.settle();
    return it;
  }
  const_iterator end() const { return const_iterator(); }

  // First entry whose key is not less than key.
  template <class Q = K>
  const_iterator lower_bound(const Q& key) const {
    return bound(key, false);
  }
  // First entry whose key is greater than key.
  template <class Q = K>
  const_iterator upper_bound(const Q& key) const {
    return bound(key, true);
  }

  // f(const K&, const V&) for each entry in ascending key order.
  template <class F>
  void for_each(F&& f) const {
    const auto each = [&](const K& k, const V& v) {
      f(k, v);
      return true;
    };
    if (root_ && shadow_) {
      // The shadow's entries stand for the tree's under the same keys.
      int p = 0;
      walk(root_, 0, [&](const K& k, const V& v) {
        while (p < shadow_->count && less_(shadow_->at(p).first, k)) ++p;
        if (p == shadow_->count || less_(k, shadow_->at(p).first)) {
          f(k, v);
        } else if (!gone_at(shadow_, p)) {
          f(k, shadow_->at(p).second);
        }
        return true;
      });
    } else if (root_) {
      walk(root_, 0, each);
    }
    if (tail_) walk(tail_, 0, each);
  }

  // Reports every difference from this map (before) to `after`, in ascending
  // key order, as f(key, before_value, after_value): an added key has a null
  // before_value, a removed key a null after_value, a changed key both. A key
  // present in both is reported only when its values differ (by ==, when V
  // has one; otherwise whenever the entries are not the same stored entry).
  // f may return bool; false stops the walk.
  template <class F>
  void diff(const PersistentMap& after, F&& f) const {
    if (!shadow_ && !after.shadow_) {
      diff_trees(root_, tail_, after.root_, after.tail_, f);
      return;
    }
    // The keys of both shadows, ascending and each once, with their places
    // in the shadows (-1 where one lacks the key): where the trees differ
    // under one of them, or share what it stands for, the two maps' values
    // there are compared whole, found in the other map where its shadow
    // lacks the key.
    struct ShadowKey {
      const K* key;
      int before;
      int after;
    };
    ShadowKey keys[2 * kShadowCap];
    int nk = 0;
    {
      const int na = shadow_ ? shadow_->count : 0;
      const int nb = after.shadow_ ? after.shadow_->count : 0;
      int i = 0, j = 0;
      while (i < na || j < nb) {
        if (j == nb || (i < na && less_(shadow_->at(i).first, after.shadow_->at(j).first))) {
          keys[nk++] = {&shadow_->at(i).first, i, -1};
          ++i;
        } else if (i == na || less_(after.shadow_->at(j).first, shadow_->at(i).first)) {
          keys[nk++] = {&after.shadow_->at(j).first, -1, j};
          ++j;
        } else {
          keys[nk++] = {&shadow_->at(i).first, i, j};
          ++i;
          ++j;
        }
      }
    }
    int next = 0;
    bool go = true;
    // The values of the key in both maps, reported when they differ.
    const auto whole = [&](const ShadowKey& s) {
      const V* a = s.before >= 0 ? shadow_value(s.before) : find(*s.key);
      const V* b = s.after >= 0 ? after.shadow_value(s.after) : after.find(*s.key);
      if ((!a && !b) || (a && b && values_equal(*a, *b))) return true;
      return call(f, *s.key, a, b);
    };
    const auto shadow_keys_below = [&](const K* k) {
      while (go && next < nk && (!k || less_(*keys[next].key, *k))) go = whole(keys[next++]);
      return go;
    };
    auto each = [&](const K& k, const V* a, const V* b) {
      if (!shadow_keys_below(&k)) return false;
      if (next < nk && !less_(k, *keys[next].key)) return go = whole(keys[next++]);
      return go = call(f, k, a, b);
    };
    diff_trees(root_, tail_, after.root_, after.tail_, each);
    shadow_keys_below(nullptr);
  }

  friend bool operator==(const PersistentMap& a, const PersistentMap& b) {
    if (a.size_ != b.size_) return false;
    if (a.shares_root_with(b)) return true;
    bool same = true;
    a.diff(b, [&](const K&, const V*, const V*) { return same = false; });
    return same;
  }

 private:
  // ---- the tail ----

  // Whether key lies in the tail's range, at or above its first key.
  template <class Q>
  bool in_tail(const Q& key) const {
    if constexpr (!kAppendTail) return false;
    return tail_ && !less_(key, tail_->at(0).first);
  }
  // Whether a new key goes into the tail: its range, or above every key of
  // the tree when there is no tail.
  bool to_tail(const K& key) const {
    if (tail_) return !less_(key, tail_->at(0).first);
    if (!root_) return true;
    const Header* n = root_;
    while (n->height > 0) n = as_inner(n)->children[n->count - 1];
    return less_(as_leaf(n)->at(n->count - 1).first, key);
  }
  Leaf* own_tail() {
    if (tail_->refs.load(std::memory_order_acquire) != 1) {
      Leaf* copy = new Leaf(*tail_);
      release(tail_);
      tail_ = copy;
    }
    return tail_;
  }
  // set for a key that to_tail sends to the tail.
  template <class KK, class VV>
  bool set_in_tail(KK&& key, VV&& value) {
    if (!tail_) {
      Entry e(std::forward<KK>(key), std::forward<VV>(value));
      tail_ = new Leaf();
      leaf_insert(tail_, 0, std::move(e));
      ++size_;
      return true;
    }
    const int pos = leaf_lower(tail_, key);
    if (pos < tail_->count && !less_(key, tail_->at(pos).first)) {
      own_tail()->at(pos).second = std::forward<VV>(value);
      return false;
    }
    if (tail_->count == kLeafCap) {
      // The key then goes into a new tail when it is above the full one's,
      // else into the tree.
      flush_tail();
      return set(std::forward<KK>(key), std::forward<VV>(value));
    }
    leaf_insert(own_tail(), pos, Entry(std::forward<KK>(key), std::forward<VV>(value)));
    ++size_;
    return true;
  }
  // Makes the tail the tree's last leaf, with this map's reference to it:
  // a shared tail stays shared, now by this map's tree.
  void flush_tail() {
    Leaf* leaf = std::exchange(tail_, nullptr);
    drop_finger();
    if (!root_) {
      root_ = leaf;
      return;
    }
    K first = leaf->at(0).first;
    std::optional<K> sep;
    Header* right = nullptr;
    PathCopy copy;
    if (append_child(root_, false, copy, leaf, first, sep, right)) grow_root(std::move(*sep), right);
  }
  // Puts `child`, whose keys start at `first` and are above every key under
  // the slot, after the last node of its height under the slot (see
  // insert_into for the arguments and the result). The nodes on the right
  // edge down to the child's parent are made this map's own.
  bool append_child(Header*& slot, bool borrowed, PathCopy& copy, Header* child, K& first, std::optional<K>& sep,
                    Header*& right) {
    if (slot->height == child->height) {
      sep.emplace(std::move(first));
      right = child;
      return true;
    }
    const int i = slot->count - 1;
    // The parent keeps its last child and takes a reference of its own.
    const bool copied = copy.own(slot, slot->height == child->height + 1 ? -1 : i, borrowed);
    Inner* in = as_inner(slot);
    std::optional<K> child_sep;
    Header* child_right = nullptr;
    if (!append_child(in->children[i], copied, copy, child, first, child_sep, child_right)) return false;
    if (in->count < kInnerCap) {
      inner_insert(in, i, std::move(*child_sep), child_right);
      return false;
    }
    // As an insert at the end splits: the left half keeps all but its last
    // child, which the right one takes with the new child.
    Inner* r = new Inner(in->height);
    sep.emplace(std::move(in->key(kInnerCap - 2)));
    std::destroy_at(&in->keys[kInnerCap - 2].k);
    r->children[0] = in->children[kInnerCap - 1];
    r->count = 1;
    in->count = kInnerCap - 1;
    inner_insert(r, 0, std::move(*child_sep), child_right);
    right = r;
    return true;
  }

  // ---- the shadow ----

  static constexpr int kShadowCap = 8;

  // Where the map remembers the key of its last copied path (see
  // last_copied_): a key that copies as a pointer does, and nothing for
  // other keys, whose writes to a shared map then all go to the shadow.
  // Before the first copied path it holds K{}, so the first write of that
  // key may go to the shadow at once, which changes nothing but its cost.
  struct LastCopied {
    static constexpr bool kKept = std::is_trivially_copyable_v<K> && sizeof(K) <= sizeof(void*);
    struct None {};
    [[no_unique_address]] std::conditional_t<kKept, K, None> key{};

    template <class Q>
    bool is(const Q& k) const {
      if constexpr (kKept) {
        return !Compare{}(key, k) && !Compare{}(k, key);
      } else {
        return true;
      }
    }
    template <class Q>
    void keep(const Q& k) {
      if constexpr (kKept) key = K(k);
    }
  };

  // The place of key among the shadow's entries; -1 when it has none. Most
  // maps have no shadow most of the time: the lookups and writes that
  // inline this test stay as small as they were without it.
  template <class Q>
  int shadow_pos(const Q& key) const {
    if constexpr (!kAppendTail) return -1;
    if (!shadow_) [[likely]] return -1;
    return shadow_place(key);
  }
  template <class Q>
  [[gnu::noinline]] int shadow_place(const Q& key) const {
    const Leaf* s = shadow_;
    if (less_(key, s->at(0).first) || less_(s->at(s->count - 1).first, key)) return -1;
    const int p = leaf_lower(s, key);
    return less_(key, s->at(p).first) ? -1 : p;
  }
  [[gnu::noinline]] Leaf* own_shadow() {
    if (shadow_->refs.load(std::memory_order_acquire) != 1) {
      Leaf* copy = new Leaf(*shadow_);
      release(shadow_);
      shadow_ = copy;
    }
    return shadow_;
  }
  // Puts a copy of the tree's entry, which the shadow lacks, into the
  // shadow and gives its value for writing. A full shadow goes into the
  // tree first, and then the entry too.
  [[gnu::noinline]] V& shadow_add(const Entry& found) {
    if (shadow_ && shadow_->count == kShadowCap) {
      // The flush replaces the nodes on the way to the entry.
      const K key = found.first;
      flush_shadow();
      Path path;
      locate(key, path);
      return as_leaf(own_path(path))->at(path.pos).second;
    }
    const int p = shadow_put(found, false);
    return shadow_->at(p).second;
  }
  // Puts a copy of the tree's entry, which the shadow lacks, into the
  // shadow, which has room, marked as removed or not; returns its place.
  int shadow_put(const Entry& found, bool gone) {
    Entry e(found);
    if (!shadow_) {
      shadow_ = new Leaf();
    } else {
      own_shadow();
    }
    const int p = leaf_lower(shadow_, e.first);
    leaf_insert(shadow_, p, std::move(e));
    // The marks of the entries after it move up with them.
    const unsigned below = (1u << p) - 1;
    const auto shifted = [&](unsigned bits, bool set) {
      return static_cast<std::uint8_t>((bits & below) | ((bits & ~below) << 1) | (set ? 1u << p : 0u));
    };
    // A removal put here copies the tree's entry as it is.
    shadow_->gone = shifted(shadow_->gone, gone);
    shadow_->as_found = shifted(shadow_->as_found, gone);
    return p;
  }
  // Takes entry p out of the shadow, which this map owns.
  static void shadow_erase(Leaf* s, int p) {
    leaf_erase(s, p);
    const unsigned below = (1u << p) - 1;
    const auto shifted = [&](unsigned bits) { return static_cast<std::uint8_t>((bits & below) | ((bits >> 1) & ~below)); };
    s->gone = shifted(s->gone);
    s->as_found = shifted(s->as_found);
  }
  static bool gone_at(const Leaf* s, int p) { return (s->gone >> p) & 1u; }
  // The shadow's entry p, or its value; null when it marks a removal.
  const Entry* shadow_entry(int p) const { return gone_at(shadow_, p) ? nullptr : &shadow_->at(p); }
  const V* shadow_value(int p) const { return gone_at(shadow_, p) ? nullptr : &shadow_->at(p).second; }
  // The shadow's entry p, marked as removed, stands for the tree's entry
  // again with the value just written there. True: the key is back.
  bool revive(int p) {
    if (!gone_at(shadow_, p)) return false;
    shadow_->gone = static_cast<std::uint8_t>(shadow_->gone & ~(1u << p));
    shadow_->as_found = static_cast<std::uint8_t>(shadow_->as_found & ~(1u << p));
    ++size_;
    return true;
  }
  // Writes the shadow's values into the tree, and its removals, whose
  // root this map then owns, and drops the shadow. A copy that fails to
  // allocate leaves the map's contents as they were: each entry is written
  // or removed only once its path is this map's own, and the shadow, made
  // this map's alone first, gives up each entry it has moved out, from its
  // last one down, so what it still holds still stands.
  //
  // The shadow's keys are sorted, and the entries are folded from the last:
  // an entry whose key is not below the first key of the leaf the one after
  // it went to lies in that leaf too (the tree holds every shadowed key), so
  // the marks of siblings, mostly in one leaf, walk down from the root once.
  // The path stays as it was while no removal refills a node or replaces
  // the root.
  //
  // With `keep_written`, only the removals go into the tree and the
  // written values stay in the shadow, which must mark a removal: the
  // record written in every version, as the parent of layers removed one
  // after another is, would otherwise have its path copied into the tree
  // at every fold and once more by the write after it, and it stays where
  // the versions after it write it again.
  [[gnu::noinline]] void flush_shadow(bool keep_written = false) {
    Leaf* s = own_shadow();
    Path path;
    Leaf* leaf = nullptr;
    for (int i = s->count - 1; i >= 0; --i) {
      if (keep_written && !gone_at(s, i)) continue;
      const K& key = s->at(i).first;
      if (leaf && leaf->count > 0 && !less_(key, leaf->at(0).first)) {
        path.pos = leaf_lower(leaf, key);
      } else {
        locate(key, path);
        leaf = as_leaf(own_path(path));
      }
      if (gone_at(s, i)) {
        // A leaf left short is refilled from a neighbour or merged into it
        // (and then gone); asked before the removal.
        const bool stays = leaf->count > kLeafMin;
        shadow_erase(s, i);
        erase_owned(path, leaf);
        if (!stays || root_ != path.nodes[0]) leaf = nullptr;
      } else {
        leaf->at(path.pos).second = std::move(s->at(i).second);
        shadow_erase(s, i);
      }
    }
    if (s->count != 0) return;
    shadow_ = nullptr;
    release(s);
  }
  // Whether a fold to make room for a removal keeps the written values in
  // the shadow: when it marks a removal, so that the fold frees room, and
  // the values fill at most half of it, so that values no longer written
  // leave room for the marks of several removals before all of them go
  // into the tree.
  bool keeps_written() const {
    const int marks = std::popcount(static_cast<unsigned>(shadow_->gone));
    return marks > 0 && shadow_->count - marks <= kShadowCap / 2;
  }
  // The leaf's entry for key; null when it has none.
  template <class Q>
  const Entry* leaf_entry(const Leaf* leaf, const Q& key) const {
    const int i = leaf_lower(leaf, key);
    if (i == leaf->count || less_(key, leaf->at(i).first)) return nullptr;
    return &leaf->at(i);
  }

  // ---- search within a node ----

  // The number of the first n keys, which are sorted, for which before(j)
  // holds (it holds for a prefix of them). Every fourth key is tested
  // first, which places the answer within a run of four, and testing that
  // run finishes it: about a third of the keys are compared, with no
  // data-dependent branch, and the first round still asks for every cache
  // line of a cold node at once.
  template <class Before>
  static int count_before(int n, Before before) {
    int runs = 0;
    for (int j = 3; j < n; j += 4) runs += before(j);
    int i = 4 * runs;
    const int end = i + 4 < n ? i + 4 : n;
    for (int j = i; j < end; ++j) i += before(j);
    return i;
  }

  // The child of `in` whose key range holds key: the number of separators
  // not greater than key.
  template <class Q>
  int child_index(const Inner* in, const Q& key) const {
    const int n = in->count - 1;
    if constexpr (kLinear<Q>) {
      // Separators are sorted, so the index is the count of those not
      // greater than key.
      return count_before(n, [&](int j) { return !(key < in->key(j)); });
    } else {
      int lo = 0, hi = n;
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (less_(key, in->key(mid))) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      return lo;
    }
  }

  // The first entry of the leaf whose key is not less than key (or, with
  // `after`, greater than key).
  template <class Q>
  int leaf_lower(const Leaf* leaf, const Q& key, bool after = false) const {
    const int n = leaf->count;
    if constexpr (kLinear<Q>) {
      if (after) return count_before(n, [&](int j) { return !(key < leaf->at(j).first); });
      return count_before(n, [&](int j) { return leaf->at(j).first < key; });
    } else {
      int lo = 0, hi = n;
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const bool go_right = after ? !less_(key, leaf->at(mid).first) : less_(leaf->at(mid).first, key);
        if (go_right) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      return lo;
    }
  }

  // find_leaf for a walk that goes on in ascending order up to `last`. In a
  // map larger than the caches each leaf the walk steps into is a miss, and
  // the steps through a leaf are too few to hide it: the leaves after the
  // one found, under the same parent, are asked for as far as the walk will
  // reach them and up to kLeavesAhead, so that each has arrived by its turn.
  // Their separators, in the parent at hand, say how far it reaches.
  template <class Q>
  const Leaf* find_leaf_ahead(const Q& key, const Q& last) const {
    const Header* n = root_;
    if (!n) return nullptr;
    for (int h = n->height; h > 0; --h) {
      const Inner* in = as_inner(n);
      const int i = child_index(in, key);
      if (h == 1) {
        for (int j = i + 1; j <= i + kLeavesAhead && j < in->count && !less_(last, in->key(j - 1)); ++j)
          prefetch_bytes(in->children[j], sizeof(Leaf));
      }
      n = in->children[i];
    }
    return as_leaf(n);
  }

  // The leaf of a key of a walk that goes on up to `last`: the finger's
  // when it holds the key (the ids of a frame's children, looked up right
  // after the call that wrote the last of them), else found from the root.
  template <class Q>
  const Leaf* leaf_of_run(const Q& key, const Q& last) const {
    if (const Leaf* leaf = finger_read(key)) return leaf;
    return find_leaf_ahead(key, last);
  }

  // The leaf whose key range holds key; null for an empty map, and
  // otherwise never empty.
  template <class Q>
  const Leaf* find_leaf(const Q& key) const {
    const Header* n = root_;
    if (!n) return nullptr;
    for (int h = n->height; h > 0; --h) {
      const Inner* in = as_inner(n);
      n = in->children[child_index(in, key)];
    }
    return as_leaf(n);
  }

  template <class Q>
  const Entry* find_entry(const Q& key) const {
    if (in_tail(key)) return leaf_entry(tail_, key);
    if (const int p = shadow_pos(key); p >= 0) return shadow_entry(p);
    const Leaf* leaf = finger_read(key);
    if (!leaf) leaf = find_leaf(key);
    if (!leaf) return nullptr;
    const int i = leaf_lower(leaf, key);
    if (i == leaf->count || less_(key, leaf->at(i).first)) return nullptr;
    return &leaf->at(i);
  }

  // The way from the root to a key: the child taken at each inner level
  // and the entry's place in its leaf.
  struct Path {
    int height = 0;
    int pos = 0;
    bool owned = false;
    int index[kMaxDepth];
    Header* nodes[kMaxDepth + 1];
  };

  // Fills path.index, path.nodes and path.pos; true when the key is
  // present. path.owned tells whether every node on the way is held only by
  // this map (each by one reference, starting at the root), so a change may
  // edit them where they are without walking the path again.
  template <class Q>
  bool locate(const Q& key, Path& path) const {
    Header* n = root_;
    if (!n) return false;
    path.height = n->height;
    bool owned = n->refs.load(std::memory_order_acquire) == 1;
    path.nodes[0] = n;
    for (int d = 0; d < path.height; ++d) {
      const Inner* in = as_inner(n);
      path.index[d] = child_index(in, key);
      n = in->children[path.index[d]];
      owned &= n->refs.load(std::memory_order_acquire) == 1;
      path.nodes[d + 1] = n;
    }
    path.owned = owned;
    const Leaf* leaf = as_leaf(n);
    path.pos = leaf_lower(leaf, key);
    return path.pos < leaf->count && !less_(key, leaf->at(path.pos).first);
  }

  // Makes every node along a located path this map's own, records them in
  // path.nodes and returns the leaf.
  Header* own_path(Path& path) {
    if (!path.owned) {
      // The copies replace nodes that the finger may hold.
      drop_finger();
      PathCopy copy;
      bool copied = copy.own(root_, path.height > 0 ? path.index[0] : 0, false);
      path.nodes[0] = root_;
      for (int d = 0; d < path.height; ++d) {
        Header*& child = as_inner(path.nodes[d])->children[path.index[d]];
        copied = copy.own(child, d + 1 < path.height ? path.index[d + 1] : 0, copied);
        path.nodes[d + 1] = child;
      }
    }
    keep_finger(path);
    return path.nodes[path.height];
  }

  // ---- the finger ----

  void drop_finger() { finger_.top = -1; }

  // The finger's leaf when key lies in its range and the path is still this
  // map's alone; null otherwise. Only this map's changes can replace a node
  // on the path, and each of them drops the finger, so the nodes are alive
  // and still the path to that range. A node that another map can reach,
  // through a copy of this map or of a subtree, has a count above one, or
  // one of the nodes above it on the path does.
  template <class Q>
  Leaf* finger_leaf(const Q& key) {
    if (!finger_read(key)) return nullptr;
    for (int h = finger_.top; h >= 0; --h) {
      if (finger_.nodes[h]->refs.load(std::memory_order_acquire) != 1) return nullptr;
    }
    return as_leaf(finger_.nodes[0]);
  }

  // The finger's leaf when key lies in its range, for a lookup; null
  // otherwise. A lookup needs no path of this map's alone: while the finger
  // holds, its nodes are this map's path to that range, shared or not, and
  // stay alive and unchanged while this map holds them (a change through a
  // copy copies them first). Auto layout reads a layer, then writes it, then
  // reads the next, most often a sibling, with an id beside it: in the leaf
  // just written, which the walk down from the root would reach through a
  // level of inner nodes a step, each a miss in a document larger than the
  // caches.
  template <class Q>
  const Leaf* finger_read(const Q& key) const {
    if (finger_.top < 0 || (finger_.lo && less_(key, *finger_.lo)) || (finger_.hi && !less_(key, *finger_.hi)))
      return nullptr;
    return as_leaf(finger_.nodes[0]);
  }

  // Takes for the finger a located path whose nodes are all this map's.
  void keep_finger(const Path& path) {
    if (path.height > kFingerHeight) {
      drop_finger();
      return;
    }
    finger_.lo = nullptr;
    finger_.hi = nullptr;
    for (int d = 0; d < path.height; ++d) finger_step(as_inner(path.nodes[d]), path.index[d]);
    finger_.nodes[0] = path.nodes[path.height];
    finger_.top = path.height;
  }

  // Records the owned inner node of a path down and the child taken, whose
  // separators narrow the leaf's range.
  void finger_step(Inner* in, int i) {
    if (in->height <= kFingerHeight) finger_.nodes[in->height] = in;
    if (i > 0) finger_.lo = &in->key(i - 1);
    if (i + 1 < in->count) finger_.hi = &in->key(i);
  }

  template <class Q>
  const_iterator bound(const Q& key, bool after) const {
    const_iterator it = bound_in_tree(key, after);
    if (shadow_) {
      it.shadow_ = shadow_;
      it.settle();
    }
    return it;
  }
  template <class Q>
  const_iterator bound_in_tree(const Q& key, bool after) const {
    const_iterator it;
    it.tail_ = tail_;
    if (in_tail(key)) {
      it.leaf_ = tail_;
      it.pos_ = leaf_lower(tail_, key, after);
      if (it.pos_ == tail_->count) it.next_leaf();
      return it;
    }
    const Header* n = root_;
    if (!n) {
      // Below the tail's keys, in a map whose tree is empty.
      it.leaf_ = tail_;
      return it;
    }
    while (n->height > 0) {
      const Inner* in = as_inner(n);
      const int i = child_index(in, key);
      it.nodes_[it.depth_] = in;
      it.pos_in_[it.depth_++] = static_cast<std::uint16_t>(i);
      n = in->children[i];
    }
    it.leaf_ = as_leaf(n);
    it.pos_ = leaf_lower(it.leaf_, key, after);
    // Keys of later leaves are not below this leaf's upper separator, which
    // is above key, so the answer is the next leaf's first entry.
    if (it.pos_ == it.leaf_->count) it.next_leaf();
    return it;
  }

  // f(key, value) for the entries of n from child or entry `from` on; false
  // from f stops the walk and is returned.
  template <class F>
  static bool walk(const Header* n, int from, F&& f) {
    if (n->height == 0) {
      const Leaf* leaf = as_leaf(n);
      for (int i = from; i < leaf->count; ++i) {
        if (!f(leaf->at(i).first, leaf->at(i).second)) return false;
      }
      return true;
    }
    const Inner* in = as_inner(n);
    for (int i = from; i < in->count; ++i) {
      if (!walk(in->children[i], 0, f)) return false;
    }
    return true;
  }

  // ---- bulk ----

  // Whether the bulk operations move from the elements of a range of type R.
  template <class R>
  static constexpr bool kMoves =
      !std::is_lvalue_reference_v<R> && !std::is_const_v<std::remove_reference_t<std::ranges::range_reference_t<R>>>;
  template <bool Move, class T>
  static decltype(auto) pass(T& x) {
    if constexpr (Move) {
      return std::move(x);
    } else {
      return std::as_const(x);
    }
  }

  // Builds this empty map from the n entries from `it` on, whose keys
  // ascend strictly; leaves `it` past them. Nodes of a level share its
  // entries or children evenly, so each holds at least half of what fits.
  template <bool Move, class It>
  void build_ascending(It& it, std::size_t n) {
    if (n == 0) return;
    std::vector<Header*> level;
    std::vector<Header*> up;
    // The smallest key under each node of `level`.
    std::vector<K> firsts;
    std::vector<K> up_firsts;
    try {
      const std::size_t leaves = (n + kLeafCap - 1) / kLeafCap;
      level.reserve(leaves);
      firsts.reserve(leaves);
      std::size_t done = 0;
      for (std::size_t j = 0; j < leaves; ++j) {
        Leaf* leaf = new Leaf();
        level.push_back(leaf);
        for (const std::size_t upto = n * (j + 1) / leaves; done < upto; ++done, ++it) {
          std::construct_at(&leaf->slots[leaf->count].e, pass<Move>(it->first), pass<Move>(it->second));
          ++leaf->count;
        }
        firsts.push_back(leaf->at(0).first);
      }
      for (std::uint8_t height = 1; level.size() > 1; ++height) {
        const std::size_t c = level.size();
        const std::size_t groups = (c + kInnerCap - 1) / kInnerCap;
        up.reserve(groups);
        up_firsts.reserve(groups);
        done = 0;
        for (std::size_t j = 0; j < groups; ++j) {
          Inner* in = new Inner(height);
          up.push_back(in);
          up_firsts.push_back(std::move(firsts[done]));
          in->children[0] = std::exchange(level[done++], nullptr);
          in->count = 1;
          for (const std::size_t upto = c * (j + 1) / groups; done < upto; ++done) {
            std::construct_at(&in->keys[in->count - 1].k, std::move(firsts[done]));
            in->children[in->count] = std::exchange(level[done], nullptr);
            ++in->count;
          }
        }
        level.swap(up);
        firsts.swap(up_firsts);
        up.clear();
        up_firsts.clear();
      }
    } catch (...) {
      for (Header* h : level) release(h);
      for (Header* h : up) release(h);
      throw;
    }
    root_ = level[0];
    size_ = n;
  }

  // The leaf whose key range holds key, made this map's own along its path,
  // and the separators around its range (null where it has none). Valid
  // until the next split or merge.
  Leaf* own_leaf(const K& key, const K*& lo, const K*& hi) {
    if (Leaf* leaf = finger_leaf(key)) {
      lo = finger_.lo;
      hi = finger_.hi;
      return leaf;
    }
    drop_finger();
    finger_.lo = nullptr;
    finger_.hi = nullptr;
    if (!root_) root_ = new Leaf();
    PathCopy copy;
    bool copied = false;
    Header** slot = &root_;
    while ((*slot)->height > 0) {
      const int i = child_index(as_inner(*slot), key);
      copied = copy.own(*slot, i, copied);
      finger_step(as_inner(*slot), i);
      slot = &as_inner(*slot)->children[i];
    }
    copy.own(*slot, 0, copied);
    finger_.nodes[0] = *slot;
    lo = finger_.lo;
    hi = finger_.hi;
    if (root_->height <= kFingerHeight) finger_.top = root_->height;
    return as_leaf(*slot);
  }

  // Puts a new root over the old one and the right sibling it split into,
  // `sep` between them.
  void grow_root(K&& sep, Header* right) {
    Inner* top = new Inner(static_cast<std::uint8_t>(root_->height + 1));
    top->children[0] = root_;
    std::construct_at(&top->keys[0].k, std::move(sep));
    top->children[1] = right;
    top->count = 2;
    root_ = top;
  }

  // ---- changes inside a node (the node is owned and has room) ----

  template <class E>
  static void leaf_insert(Leaf* leaf, int pos, E&& entry) {
    const int n = leaf->count;
    if (pos == n) {
      std::construct_at(&leaf->slots[n].e, std::forward<E>(entry));
    } else {
      std::construct_at(&leaf->slots[n].e, std::move(leaf->at(n - 1)));
      for (int i = n - 1; i > pos; --i) leaf->at(i) = std::move(leaf->at(i - 1));
      leaf->at(pos) = std::forward<E>(entry);
    }
    leaf->count = static_cast<std::uint16_t>(n + 1);
  }
  static void leaf_erase(Leaf* leaf, int pos) {
    const int n = leaf->count;
    for (int i = pos; i + 1 < n; ++i) leaf->at(i) = std::move(leaf->at(i + 1));
    std::destroy_at(&leaf->slots[n - 1].e);
    leaf->count = static_cast<std::uint16_t>(n - 1);
  }
  // Moves entries [from, count) of `src` to the end of `dst`.
  static void leaf_move_tail(Leaf* src, int from, Leaf* dst) {
    int d = dst->count;
    for (int i = from; i < src->count; ++i) {
      std::construct_at(&dst->slots[d++].e, std::move(src->at(i)));
      std::destroy_at(&src->slots[i].e);
    }
    dst->count = static_cast<std::uint16_t>(d);
    src->count = static_cast<std::uint16_t>(from);
  }
  // Moves the first k entries of `src` to the end of `dst`.
  static void leaf_move_head(Leaf* src, int k, Leaf* dst) {
    for (int i = 0; i < k; ++i) {
      std::construct_at(&dst->slots[dst->count].e, std::move(src->at(i)));
      ++dst->count;
    }
    const int n = src->count;
    for (int i = k; i < n; ++i) src->at(i - k) = std::move(src->at(i));
    for (int i = n - k; i < n; ++i) std::destroy_at(&src->slots[i].e);
    src->count = static_cast<std::uint16_t>(n - k);
  }
  // Moves the last k entries of `src` to the front of `dst`.
  static void leaf_move_last(Leaf* src, int k, Leaf* dst) {
    const int n = dst->count;
    for (int i = n - 1; i >= 0; --i) {
      if (i + k >= n) {
        std::construct_at(&dst->slots[i + k].e, std::move(dst->at(i)));
      } else {
        dst->at(i + k) = std::move(dst->at(i));
      }
    }
    const int s = src->count - k;
    for (int i = 0; i < k; ++i) {
      if (i < n) {
        dst->at(i) = std::move(src->at(s + i));
      } else {
        std::construct_at(&dst->slots[i].e, std::move(src->at(s + i)));
      }
      std::destroy_at(&src->slots[s + i].e);
    }
    dst->count = static_cast<std::uint16_t>(n + k);
    src->count = static_cast<std::uint16_t>(s);
  }

  // Inserts key at separator i and child at i + 1.
  static void inner_insert(Inner* in, int i, K&& key, Header* child) {
    const int nk = in->count - 1;
    if (i == nk) {
      std::construct_at(&in->keys[nk].k, std::move(key));
    } else {
      std::construct_at(&in->keys[nk].k, std::move(in->key(nk - 1)));
      for (int j = nk - 1; j > i; --j) in->key(j) = std::move(in->key(j - 1));
      in->key(i) = std::move(key);
    }
    for (int j = in->count; j > i + 1; --j) in->children[j] = in->children[j - 1];
    in->children[i + 1] = child;
    ++in->count;
  }
  // Removes separator i and child i + 1 without releasing the child.
  static void inner_remove(Inner* in, int i) {
    const int nk = in->count - 1;
    for (int j = i; j + 1 < nk; ++j) in->key(j) = std::move(in->key(j + 1));
    std::destroy_at(&in->keys[nk - 1].k);
    std::move(in->children + i + 2, in->children + in->count, in->children + i + 1);
    --in->count;
  }
  // Appends separators [from, count - 1) and children [from, count) of src
  // to dst, which then holds the child references. A non-empty dst must
  // already hold the separator that joins the two (dst->count of them).
  // src keeps `from` children and the separators below from - 1; the one at
  // from - 1 is destroyed, so callers move it out first when they need it.
  static void inner_move_tail(Inner* src, int from, Inner* dst) {
    int dk = dst->count;
    for (int j = from; j + 1 < src->count; ++j) {
      std::construct_at(&dst->keys[dk++].k, std::move(src->key(j)));
      std::destroy_at(&src->keys[j].k);
    }
    if (from > 0 && from - 1 < src->count - 1) std::destroy_at(&src->keys[from - 1].k);
    int dc = dst->count;
    for (int j = from; j < src->count; ++j) dst->children[dc++] = src->children[j];
    dst->count = static_cast<std::uint16_t>(dc);
    src->count = static_cast<std::uint16_t>(from);
  }

  // ---- insert ----

  // Inserts into the owned subtree under node. Returns true when the node
  // split: `sep` and `right` are then the new separator and right sibling.
  // `slot` is made this map's own first (see PathCopy).
  // The path down is recorded in the finger; `split` is set when a node
  // below `slot` split.
  template <class VV>
  bool insert_into(Header*& slot, bool borrowed, PathCopy& copy, K& key, VV&& value, bool& added, bool& split,
                   std::optional<K>& sep, Header*& right) {
    if (slot->height == 0) {
      copy.own(slot, 0, borrowed);
      finger_.nodes[0] = slot;
      return insert_leaf(as_leaf(slot), key, std::forward<VV>(value), added, sep, right);
    }
    const int i = child_index(as_inner(slot), key);
    const bool copied = copy.own(slot, i, borrowed);
    Inner* in = as_inner(slot);
    finger_step(in, i);
    std::optional<K> child_sep;
    Header* child_right = nullptr;
    if (!insert_into(in->children[i], copied, copy, key, std::forward<VV>(value), added, split, child_sep,
                     child_right))
      return false;
    split = true;
    if (in->count < kInnerCap) {
      inner_insert(in, i, std::move(*child_sep), child_right);
      return false;
    }
    // Split a full node. Appending (ids grow) keeps the left half full and
    // prepending the right one, so sequential inserts fill nodes.
    const int m = i + 1 == kInnerCap ? kInnerCap - 1 : (i == 0 ? 1 : kInnerCap / 2);
    Inner* r = new Inner(in->height);
    sep.emplace(std::move(in->key(m - 1)));
    inner_move_tail(in, m, r);
    if (i < m) {
      inner_insert(in, i, std::move(*child_sep), child_right);
    } else {
      inner_insert(r, i - m, std::move(*child_sep), child_right);
    }
    right = r;
    return true;
  }

  template <class VV>
  bool insert_leaf(Leaf* leaf, K& key, VV&& value, bool& added, std::optional<K>& sep, Header*& right) {
    const int pos = leaf_lower(leaf, key);
    if (pos < leaf->count && !less_(key, leaf->at(pos).first)) {
      leaf->at(pos).second = std::forward<VV>(value);
      return false;
    }
    added = true;
    if (leaf->count < kLeafCap) {
      leaf_insert(leaf, pos, Entry(std::move(key), std::forward<VV>(value)));
      return false;
    }
    const int s = pos == kLeafCap ? kLeafCap : (pos == 0 ? 0 : kLeafCap / 2);
    Leaf* r = new Leaf();
    leaf_move_tail(leaf, s, r);
    if (pos < kLeafCap && pos <= s) {
      leaf_insert(leaf, pos, Entry(std::move(key), std::forward<VV>(value)));
    } else {
      leaf_insert(r, pos - s, Entry(std::move(key), std::forward<VV>(value)));
    }
    sep.emplace(r->at(0).first);
    right = r;
    return true;
  }

  // ---- erase ----

  // Removes the key from the tree, leaving the size to the caller.
  template <class Q>
  bool erase_in_tree(const Q& key) {
    Path path;
    if (!locate(key, path)) return false;
    erase_owned(path, as_leaf(own_path(path)));
    return true;
  }
  // Removes the entry at the end of a located path that is this map's own.
  // A refill that fails to allocate leaves a node short, which every walk
  // takes as it is, with the entry gone.
  void erase_owned(const Path& path, Leaf* leaf) {
    // The refills below may merge nodes on the path, or above it.
    drop_finger();
    leaf_erase(leaf, path.pos);
    // Refill short nodes from the leaf up; a node that is full enough
    // leaves everything above it as it was.
    for (int d = path.height - 1; d >= 0; --d) {
      const Header* child = path.nodes[d + 1];
      if (child->count >= (child->height == 0 ? kLeafMin : kInnerMin)) break;
      refill(as_inner(path.nodes[d]), path.index[d]);
    }
    if (root_->height == 0) {
      if (root_->count == 0) {
        release(root_);
        root_ = nullptr;
      }
    } else if (root_->count == 1) {
      // The root is ours; hand its only child's reference up.
      Inner* old = as_inner(root_);
      root_ = old->children[0];
      old->count = 0;
      delete old;
    }
  }

  // Child i of the owned node `in` is short: merge it with a neighbour, or
  // move entries over from the neighbour when both would not fit in one.
  void refill(Inner* in, int i) {
    const int l = i + 1 < in->count ? i : i - 1;
    own(in->children[l]);
    own(in->children[l + 1]);
    if (in->children[l]->height == 0) {
      Leaf* a = as_leaf(in->children[l]);
      Leaf* b = as_leaf(in->children[l + 1]);
      if (a->count + b->count <= kLeafCap) {
        leaf_move_tail(b, 0, a);
        inner_remove(in, l);
        release(b);
        return;
      }
      const int half = (a->count + b->count) / 2;
      if (a->count < half) {
        leaf_move_head(b, half - a->count, a);
      } else {
        leaf_move_last(a, a->count - half, b);
      }
      in->key(l) = b->at(0).first;
      return;
    }
    Inner* a = as_inner(in->children[l]);
    Inner* b = as_inner(in->children[l + 1]);
    if (a->count + b->count <= kInnerCap) {
      // The parent's separator comes down between the two halves.
      std::construct_at(&a->keys[a->count - 1].k, std::move(in->key(l)));
      inner_move_tail(b, 0, a);
      inner_remove(in, l);
      release(b);
      return;
    }
    const int half = (a->count + b->count) / 2;
    if (a->count < half) {
      // Rotate b's first k children into a through the parent separator.
      const int k = half - a->count;
      std::construct_at(&a->keys[a->count - 1].k, std::move(in->key(l)));
      for (int j = 0; j + 1 < k; ++j) std::construct_at(&a->keys[a->count + j].k, std::move(b->key(j)));
      for (int j = 0; j < k; ++j) a->children[a->count + j] = b->children[j];
      a->count = static_cast<std::uint16_t>(a->count + k);
      in->key(l) = std::move(b->key(k - 1));
      const int bk = b->count - 1;
      for (int j = k; j < bk; ++j) b->key(j - k) = std::move(b->key(j));
      for (int j = bk - k; j < bk; ++j) std::destroy_at(&b->keys[j].k);
      std::move(b->children + k, b->children + b->count, b->children);
      b->count = static_cast<std::uint16_t>(b->count - k);
      return;
    }
    // Rotate a's last k children into b through the parent separator.
    const int k = a->count - half;
    const int bk = b->count - 1;
    // Make room for k separators at the front of b.
    for (int j = bk - 1; j >= 0; --j) {
      if (j + k >= bk) {
        std::construct_at(&b->keys[j + k].k, std::move(b->key(j)));
      } else {
        b->key(j + k) = std::move(b->key(j));
      }
    }
    // b's separators k-1 and below: the parent's, then a's last k - 1.
    const int ak = a->count - 1;
    auto put = [&](int j, K&& v) {
      if (j < bk) {
        b->key(j) = std::move(v);
      } else {
        std::construct_at(&b->keys[j].k, std::move(v));
      }
    };
    put(k - 1, std::move(in->key(l)));
    for (int j = 0; j + 1 < k; ++j) put(j, std::move(a->key(ak - k + 1 + j)));
    in->key(l) = std::move(a->key(ak - k));
    for (int j = ak - k; j < ak; ++j) std::destroy_at(&a->keys[j].k);
    for (int j = b->count - 1; j >= 0; --j) b->children[j + k] = b->children[j];
    for (int j = 0; j < k; ++j) b->children[j] = a->children[a->count - k + j];
    b->count = static_cast<std::uint16_t>(b->count + k);
    a->count = static_cast<std::uint16_t>(a->count - k);
  }

  // ---- diff ----

  // A position in a node: the entries (leaf) or children (inner node) from
  // pos on are still to be compared.
  struct Cursor {
    const Header* node;
    int pos;
  };

  template <class F>
  static bool call(F& f, const K& k, const V* a, const V* b) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&, const K&, const V*, const V*>, void>) {
      f(k, a, b);
      return true;
    } else {
      return static_cast<bool>(f(k, a, b));
    }
  }

  // Replaces the front child of the top cursor by a cursor into it,
  // dropping the parent's cursor once it has no children left.
  static void open(Cursor* s, int& n) {
    Cursor& top = s[n - 1];
    const Header* child = as_inner(top.node)->children[top.pos];
    if (++top.pos == top.node->count) --n;
    s[n++] = {child, 0};
  }

  // Both sides are stacks of cursors whose fronts, top first, list the
  // entries not yet compared in key order. Fronts that are the same node at
  // the same position, or the same child, are shared and skipped whole; the
  // taller front is opened until both are leaves, whose entries are merged
  // by key.
  // Each side's tail lies under its tree on the stack, a leaf whose entries
  // follow the tree's; a tail that the other side holds in its tree is
  // skipped there like any shared leaf.
  template <class F>
  void diff_trees(const Header* before, const Leaf* before_tail, const Header* after, const Leaf* after_tail,
                  F& f) const {
    Cursor a[kMaxDepth + 1];
    Cursor b[kMaxDepth + 1];
    int na = 0, nb = 0;
    if (before_tail) a[na++] = {before_tail, 0};
    if (after_tail) b[nb++] = {after_tail, 0};
    if (before) a[na++] = {before, 0};
    if (after) b[nb++] = {after, 0};
    while (na > 0 && nb > 0) {
      Cursor& x = a[na - 1];
      Cursor& y = b[nb - 1];
      if (x.node == y.node && x.pos == y.pos) {
        --na;
        --nb;
        continue;
      }
      const int hx = x.node->height;
      const int hy = y.node->height;
      if (hx == 0 && hy == 0) {
        // Merge the two leaves' entries until either leaf ends.
        const Leaf* lx = as_leaf(x.node);
        const Leaf* ly = as_leaf(y.node);
        int i = x.pos;
        int j = y.pos;
        while (i < lx->count && j < ly->count) {
          const Entry& ex = lx->at(i);
          const Entry& ey = ly->at(j);
          if (less_(ex.first, ey.first)) {
            ++i;
            if (!call(f, ex.first, &ex.second, nullptr)) return;
          } else if (less_(ey.first, ex.first)) {
            ++j;
            if (!call(f, ey.first, nullptr, &ey.second)) return;
          } else {
            ++i;
            ++j;
            if (!values_equal(ex.second, ey.second) && !call(f, ex.first, &ex.second, &ey.second)) return;
          }
        }
        x.pos = i;
        y.pos = j;
        if (i == lx->count) --na;
        if (j == ly->count) --nb;
        continue;
      }
      if (hx == hy) {
        // Step over the run of children both sides share.
        const Inner* ix = as_inner(x.node);
        const Inner* iy = as_inner(y.node);
        int i = x.pos;
        int j = y.pos;
        while (i < ix->count && j < iy->count && ix->children[i] == iy->children[j]) {
          ++i;
          ++j;
        }
        x.pos = i;
        y.pos = j;
        if (i == ix->count || j == iy->count) {
          if (i == ix->count) --na;
          if (j == iy->count) --nb;
          continue;
        }
      }
      if (hx >= hy) open(a, na);
      if (hy >= hx) open(b, nb);
    }
    for (; na > 0; --na) {
      const Cursor c = a[na - 1];
      if (!walk(c.node, c.pos, [&](const K& k, const V& v) { return call(f, k, &v, nullptr); })) return;
    }
    for (; nb > 0; --nb) {
      const Cursor c = b[nb - 1];
      if (!walk(c.node, c.pos, [&](const K& k, const V& v) { return call(f, k, nullptr, &v); })) return;
    }
  }

  static bool values_equal(const V& x, const V& y) {
    if constexpr (std::equality_comparable<V>) {
      return x == y;
    } else {
      return &x == &y;
    }
  }

  Header* root_ = nullptr;
  // The entries above the tree's, never empty; null for none (always in
  // the plain tree).
  Leaf* tail_ = nullptr;
  // Entries whose keys the tree holds, standing for the tree's there; never
  // empty, null for none (always in the plain tree).
  Leaf* shadow_ = nullptr;
  size_type size_ = 0;
  [[no_unique_address]] Compare less_{};
  // The key of the last write whose path down the shared tree was copied.
  // A write to a shared map goes to the shadow only when its key is this
  // one, written in the version before. A layer written in one version
  // only, as a move of layer after layer writes them, would be copied into
  // the shadow and later go down the tree all the same; straight down the
  // tree it costs only the path. The shadow pays for a record written in
  // version after version. A copy of the map keeps the key.
  [[no_unique_address]] LastCopied last_copied_;
  Finger finger_;
};

// The same map kept as the tree alone: the reference the tail is tested
// against.
template <class K, class V, class Compare = std::less<K>>
using PersistentTreeMap = PersistentMap<K, V, Compare, false>;

}  // namespace sketvane::base
