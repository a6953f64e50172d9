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
//
// This header is the map's interface; the members are defined in private
// headers it includes at its end, one concern each: the nodes
// (persistent_map_nodes_p.hpp), the walk down and the finger (_walk_p), the
// tail and the shadow (_side_p), the writes (_write_p) and diff (_diff_p).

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

  // ---- the nodes (persistent_map_nodes_p.hpp) ----

  struct Header;
  struct Leaf;
  struct Inner;
  static Leaf* as_leaf(Header* h) { return static_cast<Leaf*>(h); }
  static const Leaf* as_leaf(const Header* h) { return static_cast<const Leaf*>(h); }
  static Inner* as_inner(Header* h) { return static_cast<Inner*>(h); }
  static const Inner* as_inner(const Header* h) { return static_cast<const Inner*>(h); }
  static void retain(Header* h);
  static void release(Header* h);
  static void own(Header*& slot);
  [[gnu::noinline]] static void clone(Header*& slot);
  static Header* copy_node(const Header* n, int borrow);
  class PathCopy;
  // Changes inside a node (the node is owned and has room).
  template <class E>
  static void leaf_insert(Leaf* leaf, int pos, E&& entry);
  static void leaf_erase(Leaf* leaf, int pos);
  static void leaf_move_tail(Leaf* src, int from, Leaf* dst);
  static void leaf_move_head(Leaf* src, int k, Leaf* dst);
  static void leaf_move_last(Leaf* src, int k, Leaf* dst);
  static void inner_insert(Inner* in, int i, K&& key, Header* child);
  static void inner_remove(Inner* in, int i);
  static void inner_move_tail(Inner* src, int from, Inner* dst);

  // ---- the finger (its walk: persistent_map_walk_p.hpp) ----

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
  void find_each_at(std::size_t n, KeyAt&& key_at, F&& f) const;

  // Inserts or replaces. Returns true when the key was new.
  template <class KK, class VV>
  bool set(KK&& key, VV&& value);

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
  bool update_if(const Q& key, P&& pred, F&& f);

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
  bool erase_if(const Q& key, P&& pred);

  // The value `other` holds under key, known from a removal this map made
  // without a walk down other's tree: a removal from a shared tree keeps
  // a copy of the entry it found there beside the tree, and while this map
  // still shares that tree with `other`, whose shadow and tail leave the
  // key to the tree, that copy is other's entry. Null when this map made
  // no such removal of the key, wrote the value before removing it, or no
  // longer shares the tree; other's lookup then answers.
  template <class Q>
  const V* removed_from_shared(const PersistentMap& other, const Q& key) const;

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
  static PersistentMap from_sorted(R&& entries);

  // Sets every entry of `entries` (a range of key-value pairs, in any
  // order; the last of equal keys wins) and returns how many keys were new.
  // The path down to a leaf is made this map's own once for a run of
  // entries that land in that leaf one after another (ascending keys, above
  // all), so a batch of writes to a shared map copies each shared node it
  // touches once and walks down from the root about once a leaf. The
  // entries are moved from when the range is passed as an rvalue.
  template <std::ranges::input_range R>
    requires std::is_lvalue_reference_v<std::ranges::range_reference_t<R>>
  std::size_t set_each(R&& entries);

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
  void for_each(F&& f) const;

  // Reports every difference from this map (before) to `after`, in ascending
  // key order, as f(key, before_value, after_value): an added key has a null
  // before_value, a removed key a null after_value, a changed key both. A key
  // present in both is reported only when its values differ (by ==, when V
  // has one; otherwise whenever the entries are not the same stored entry).
  // f may return bool; false stops the walk.
  template <class F>
  void diff(const PersistentMap& after, F&& f) const;

  friend bool operator==(const PersistentMap& a, const PersistentMap& b) {
    if (a.size_ != b.size_) return false;
    if (a.shares_root_with(b)) return true;
    bool same = true;
    a.diff(b, [&](const K&, const V*, const V*) { return same = false; });
    return same;
  }

 private:
  // ---- the tail (persistent_map_side_p.hpp) ----

  template <class Q>
  bool in_tail(const Q& key) const;
  bool to_tail(const K& key) const;
  Leaf* own_tail();
  template <class KK, class VV>
  bool set_in_tail(KK&& key, VV&& value);
  void flush_tail();
  bool append_child(Header*& slot, bool borrowed, PathCopy& copy, Header* child, K& first,
                    std::optional<K>& sep, Header*& right);

  // ---- the shadow (persistent_map_side_p.hpp) ----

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

  template <class Q>
  int shadow_pos(const Q& key) const;
  template <class Q>
  [[gnu::noinline]] int shadow_place(const Q& key) const;
  [[gnu::noinline]] Leaf* own_shadow();
  [[gnu::noinline]] V& shadow_add(const Entry& found);
  int shadow_put(const Entry& found, bool gone);
  static void shadow_erase(Leaf* s, int p);
  static bool gone_at(const Leaf* s, int p);
  const Entry* shadow_entry(int p) const;
  const V* shadow_value(int p) const;
  bool revive(int p);
  [[gnu::noinline]] void flush_shadow(bool keep_written = false);
  bool keeps_written() const;
  template <class Q>
  const Entry* leaf_entry(const Leaf* leaf, const Q& key) const;

  // ---- search within a node and the path down (persistent_map_walk_p.hpp) ----

  template <class Before>
  static int count_before(int n, Before before);
  template <class Q>
  int child_index(const Inner* in, const Q& key) const;
  template <class Q>
  int leaf_lower(const Leaf* leaf, const Q& key, bool after = false) const;
  template <class Q>
  const Leaf* find_leaf_ahead(const Q& key, const Q& last) const;
  template <class Q>
  const Leaf* leaf_of_run(const Q& key, const Q& last) const;
  template <class Q>
  const Leaf* find_leaf(const Q& key) const;
  template <class Q>
  const Entry* find_entry(const Q& key) const;
  struct Path;
  template <class Q>
  bool locate(const Q& key, Path& path) const;
  Header* own_path(Path& path);

  // ---- the finger, bounds and visits (persistent_map_walk_p.hpp) ----

  void drop_finger();
  template <class Q>
  Leaf* finger_leaf(const Q& key);
  template <class Q>
  const Leaf* finger_read(const Q& key) const;
  void keep_finger(const Path& path);
  void finger_step(Inner* in, int i);
  template <class Q>
  const_iterator bound(const Q& key, bool after) const;
  template <class Q>
  const_iterator bound_in_tree(const Q& key, bool after) const;
  template <class F>
  static bool walk(const Header* n, int from, F&& f);

  // ---- bulk (persistent_map_write_p.hpp) ----

  // Whether the bulk operations move from the elements of a range of type R.
  template <class R>
  static constexpr bool kMoves =
      !std::is_lvalue_reference_v<R> && !std::is_const_v<std::remove_reference_t<std::ranges::range_reference_t<R>>>;
  template <bool Move, class T>
  static decltype(auto) pass(T& x);
  template <bool Move, class It>
  void build_ascending(It& it, std::size_t n);
  Leaf* own_leaf(const K& key, const K*& lo, const K*& hi);
  void grow_root(K&& sep, Header* right);

  // ---- insert (persistent_map_write_p.hpp) ----

  template <class VV>
  bool insert_into(Header*& slot, bool borrowed, PathCopy& copy, K& key, VV&& value, bool& added, bool& split,
                   std::optional<K>& sep, Header*& right);
  template <class VV>
  bool insert_leaf(Leaf* leaf, K& key, VV&& value, bool& added, std::optional<K>& sep, Header*& right);

  // ---- erase (persistent_map_write_p.hpp) ----

  template <class Q>
  bool erase_in_tree(const Q& key);
  void erase_owned(const Path& path, Leaf* leaf);
  void refill(Inner* in, int i);

  // ---- diff (persistent_map_diff_p.hpp) ----

  struct Cursor;
  template <class F>
  static bool call(F& f, const K& k, const V* a, const V* b);
  static void open(Cursor* s, int& n);
  template <class F>
  void diff_trees(const Header* before, const Leaf* before_tail, const Header* after, const Leaf* after_tail,
                  F& f) const;
  static bool values_equal(const V& x, const V& y);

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

#include "base/persistent_map_nodes_p.hpp"
#include "base/persistent_map_walk_p.hpp"
#include "base/persistent_map_side_p.hpp"
#include "base/persistent_map_write_p.hpp"
#include "base/persistent_map_diff_p.hpp"
