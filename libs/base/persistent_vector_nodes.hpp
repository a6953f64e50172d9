#pragma once

// The nodes of PersistentVector's counted B+tree, and what works on them
// alone: their layout (leaves, inner nodes, and the tail node that holds a
// vector's last values with the tree before them and its notes of erased
// runs), references, copies of shared nodes on a change's path, and the
// walks that insert, erase, set, find and build. Everything here is static:
// which nodes a vector holds, and how its tail and erasure notes are read,
// is the vector's own (persistent_vector.hpp).

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "base/node_blocks.hpp"
#include "base/prefetch.hpp"
#include "base/shared_count.hpp"

namespace sketvane::base::detail {

template <class T>
struct PersistentVectorNodes {
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  static constexpr int kLeafCap = std::max<int>(8, static_cast<int>(512 / sizeof(T)));
  // A change copies every inner node on its path, and each copy takes a
  // reference to every child, which dropping the list it came from gives up
  // again. Eight children a node take about three quarters of the
  // references that sixteen do along a path through a hundred thousand
  // values (four levels of eight instead of three of sixteen), copy half
  // the bytes a level, and let a search step over a subtree in half as many
  // comparisons; a list of a few hundred values still has one inner level.
  static constexpr int kInnerCap = 8;
  // Below these a node on an erase's path is merged with a neighbour when
  // the two fit in one.
  static constexpr int kLeafMin = kLeafCap / 4;
  static constexpr int kInnerMin = kInnerCap / 4;
  // Runs of erasures from a shared tree noted in the tail before they go
  // into it together. Every reader steps over them, an index run by run:
  // more would cost each lookup more than the copies they save (the layer
  // map's shadow found sixteen no faster than eight).
  static constexpr int kErasedCap = 8;
  // At most this many values erased in the runs together: the copies of a
  // path they save, a leaf's worth of removals of neighbouring siblings
  // folded into the tree in one batch, against the values the tree keeps
  // meanwhile.
  static constexpr std::size_t kErasedMost = static_cast<std::size_t>(kLeafCap);

  struct alignas(std::max(alignof(T), alignof(std::size_t))) Node {
    std::atomic<std::uint32_t> refs{1};
    // Values in a leaf, children in an inner node.
    std::uint16_t count = 0;
    // A leaf's room for values.
    std::uint16_t cap = 0;
    // 0 for a leaf; all leaves are at the same depth.
    std::uint8_t height = 0;
    // Set on a tail that holds, after its kLeafCap values, the tree of the
    // values before them (see front_of); never on a node of a tree.
    std::uint8_t has_front = 0;
    // On a tail with a tree: how many runs of the tree's values are erased
    // but still in it (see erased_of).
    std::uint8_t erased = 0;
  };

  struct Inner : Node {
    static void* operator new(std::size_t bytes) { return take_node_block(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept { give_node_block(block, bytes); }

    std::size_t sizes[kInnerCap];
    T lo[kInnerCap];
    T hi[kInnerCap];
    Node* kids[kInnerCap];
  };
  static T* items(Node* n) { return reinterpret_cast<T*>(n + 1); }
  static const T* items(const Node* n) { return reinterpret_cast<const T*>(n + 1); }
  static Inner* as_inner(Node* n) { return static_cast<Inner*>(n); }
  static const Inner* as_inner(const Node* n) { return static_cast<const Inner*>(n); }
  struct TailRange {
    T lo;
    T hi;
  };

  static std::size_t leaf_bytes(int cap) { return sizeof(Node) + static_cast<std::size_t>(cap) * sizeof(T); }
  // Asks for the lines of the node `n`, the next one that a walk in order
  // reaches, while the walk works on the one before: in a list larger than
  // the caches each node is a miss to memory, found only through its parent
  // (a long child list's leaf of 64 ids, in a frame of many children, every
  // 64 children), and a walk that meets it only when it gets there waits for
  // its first line, then reads the rest one after another. As many bytes as
  // a full leaf holds, which is about what an inner node holds too; nothing
  // is read.
  static void prefetch_node(const Node* n) { prefetch_bytes(n, leaf_bytes(kLeafCap)); }
  // A tail with a tree in front holds kLeafCap values, then the tree's root.
  static constexpr std::size_t kFrontAt = (sizeof(Node) + kLeafCap * sizeof(T) + alignof(Node*) - 1) / alignof(Node*) *
                                          alignof(Node*);
  // Then the sorted first positions in the tree of its runs of erased
  // values, and the runs' lengths.
  static constexpr std::size_t kErasedAt = kFrontAt + sizeof(Node*);
  static constexpr std::size_t kErasedLengthsAt = kErasedAt + kErasedCap * sizeof(std::size_t);
  // Then the least and the greatest value the tail may hold (see
  // tail_may_hold).
  static constexpr std::size_t kTailRangeAt =
      (kErasedLengthsAt + kErasedCap * sizeof(std::uint16_t) + alignof(TailRange) - 1) / alignof(TailRange) *
      alignof(TailRange);
  static constexpr std::size_t kTailBytes = kTailRangeAt + sizeof(TailRange);
  static Node*& front_of(Node* n) { return *reinterpret_cast<Node**>(reinterpret_cast<char*>(n) + kFrontAt); }
  static TailRange& tail_range_of(Node* n) {
    return *reinterpret_cast<TailRange*>(reinterpret_cast<char*>(n) + kTailRangeAt);
  }
  static const TailRange& tail_range_of(const Node* n) {
    return *reinterpret_cast<const TailRange*>(reinterpret_cast<const char*>(n) + kTailRangeAt);
  }
  // Makes the range of the tail n, which this vector owns, take in `v`,
  // which is about to go into it.
  static void widen_tail_range(Node* n, const T& v) {
    if (!n->has_front) return;
    TailRange& r = tail_range_of(n);
    if (n->count == 0) {
      r = {v, v};
      return;
    }
    if (v < r.lo) r.lo = v;
    if (r.hi < v) r.hi = v;
  }
  static const Node* front_of(const Node* n) {
    return *reinterpret_cast<Node* const*>(reinterpret_cast<const char*>(n) + kFrontAt);
  }
  static std::size_t* erased_of(Node* n) {
    return reinterpret_cast<std::size_t*>(reinterpret_cast<char*>(n) + kErasedAt);
  }
  static const std::size_t* erased_of(const Node* n) {
    return reinterpret_cast<const std::size_t*>(reinterpret_cast<const char*>(n) + kErasedAt);
  }
  static std::uint16_t* erased_lengths_of(Node* n) {
    return reinterpret_cast<std::uint16_t*>(reinterpret_cast<char*>(n) + kErasedLengthsAt);
  }
  static const std::uint16_t* erased_lengths_of(const Node* n) {
    return reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const char*>(n) + kErasedLengthsAt);
  }
  // The runs of positions in the tree of values erased but still in it:
  // run k covers the len[k] positions from start[k]. The runs are sorted
  // and neither overlap nor touch.
  struct Runs {
    const std::size_t* start = nullptr;
    const std::uint16_t* len = nullptr;
    int n = 0;
    bool empty() const { return n == 0; }
    std::size_t end(int k) const { return start[k] + len[k]; }
    // How many positions the runs cover.
    std::size_t values() const {
      std::size_t sum = 0;
      for (int k = 0; k < n; ++k) sum += len[k];
      return sum;
    }
    // The end of the run that covers position p; npos when none does.
    std::size_t end_over(std::size_t p) const {
      for (int k = 0; k < n && start[k] <= p; ++k) {
        if (p < end(k)) return end(k);
      }
      return npos;
    }
    bool same(const Runs& o) const {
      return n == o.n && std::equal(start, start + n, o.start) && std::equal(len, len + n, o.len);
    }
  };
  // Whether a value equal to `v` may follow position p in the tree (the
  // erase_in walk's `later`, read along the same path without changing it).
  static bool may_follow(const Node* n, std::size_t p, const T& v) {
    while (n->height > 0) {
      const Inner* in = as_inner(n);
      int k = 0;
      while (p >= in->sizes[k]) {
        p -= in->sizes[k];
        ++k;
      }
      for (int j = k + 1; j < in->count; ++j) {
        if (!(v < in->lo[j]) && !(in->hi[j] < v)) return true;
      }
      n = in->kids[k];
    }
    const T* it = items(n);
    return std::find(it + p + 1, it + n->count, v) != it + n->count;
  }
  // Erases the n values from position `from` of the subtree in the slot,
  // fewer than it holds. The children are taken from the last, so that
  // closing or merging one leaves the positions in those before it as they
  // were; a merge into the child before one leaves that child's own values
  // where they were, so each child's part of the range is taken from the
  // places the children had before any of them changed.
  static void erase_range_in(Node*& slot, std::size_t from, std::size_t n) {
    if (slot->height == 0) {
      Node* leaf = own(slot);
      T* it = items(leaf);
      std::memmove(it + from, it + from + n, (leaf->count - from - n) * sizeof(T));
      leaf->count = static_cast<std::uint16_t>(leaf->count - n);
      return;
    }
    Inner* in = as_inner(own(slot));
    std::size_t start[kInnerCap + 1];
    start[0] = 0;
    for (int i = 0; i < in->count; ++i) start[i + 1] = start[i] + in->sizes[i];
    const std::size_t to = from + n;
    for (int i = in->count - 1; i >= 0; --i) {
      if (start[i + 1] <= from) break;
      if (start[i] >= to) continue;
      const std::size_t a = std::max(start[i], from);
      const std::size_t b = std::min(start[i + 1], to);
      if (a == start[i] && b == start[i + 1] && in->sizes[i] == b - a) {
        // Every value of the child goes, and the child with them (unless
        // the child after it was merged into it).
        release(in->kids[i]);
        close_slot(in, i);
        continue;
      }
      erase_range_in(in->kids[i], a - start[i], b - a);
      refresh(in, i);
      const Node* kid = in->kids[i];
      const bool small = kid->height == 0 ? kid->count < kLeafMin : kid->count < kInnerMin;
      if (small && in->count > 1) merge(in, i + 1 < in->count ? i : i - 1);
    }
  }
  // A root with one child gives way to the child.
  static void drop_single_roots(Node*& tree) {
    while (tree->height > 0 && tree->count == 1) {
      Node* only = as_inner(tree)->kids[0];
      retain(only);
      release(tree);
      tree = only;
    }
  }
  static void copy_erased(Node* to, const Node* from) {
    to->erased = from->erased;
    if (from->erased == 0) return;
    std::memcpy(erased_of(to), erased_of(from), from->erased * sizeof(std::size_t));
    std::memcpy(erased_lengths_of(to), erased_lengths_of(from), from->erased * sizeof(std::uint16_t));
  }
  // An empty tail that holds the tree `front` (null for none).
  static Node* new_tail(Node* front) {
    void* mem = take_node_block(kTailBytes);
    Node* n = new (mem) Node;
    n->cap = static_cast<std::uint16_t>(kLeafCap);
    n->has_front = 1;
    front_of(n) = front;
    return n;
  }
  // Puts the leaf after the last one of the subtree in the slot; a new
  // right sibling when a node had to split (the leaf itself below a leaf).
  static Node* append_leaf(Node*& slot, Node* leaf) {
    if (slot->height == 0) return leaf;
    Inner* in = as_inner(own(slot));
    const int i = in->count - 1;
    Node* r = append_leaf(in->kids[i], leaf);
    if (in->height > 1) refresh(in, i);
    if (!r) return nullptr;
    if (in->count < kInnerCap) {
      set_kid(in, in->count, r);
      ++in->count;
      return nullptr;
    }
    Inner* rr = new_inner(in->height);
    set_kid(rr, 0, r);
    rr->count = 1;
    return rr;
  }
  static Node* new_leaf(int cap) {
    void* mem = take_node_block(leaf_bytes(cap));
    Node* n = new (mem) Node;
    n->cap = static_cast<std::uint16_t>(cap);
    return n;
  }
  static Inner* new_inner(std::uint8_t height) {
    Inner* n = new Inner;
    n->height = height;
    return n;
  }
  static void free_node(Node* n) {
    if (n->has_front) {
      n->~Node();
      give_node_block(n, kTailBytes);
    } else if (n->height == 0) {
      const int cap = n->cap;
      n->~Node();
      give_node_block(n, leaf_bytes(cap));
    } else {
      delete as_inner(n);
    }
  }
  // See shared_count.hpp: a copy of a layer record takes a reference to its
  // child list among its other shared parts, and a locked write there held
  // back the misses of the others.
  static void retain(Node* n) {
    if (n) retain_count(n->refs);
  }
  static void release(Node* n) {
    if (!n || !release_count(n->refs)) return;
    if (n->height > 0) {
      Inner* in = as_inner(n);
      for (int i = 0; i < in->count; ++i) release(in->kids[i]);
    } else if (n->has_front) {
      release(front_of(n));
    }
    free_node(n);
  }

  // A copy of a shared node with one reference; a leaf gets at least `cap`.
  static Node* clone(const Node* n, int cap = 0) {
    if (n->has_front) {
      Node* tree = const_cast<Node*>(front_of(n));
      retain(tree);
      Node* c = new_tail(tree);
      c->count = n->count;
      std::memcpy(items(c), items(n), n->count * sizeof(T));
      tail_range_of(c) = tail_range_of(n);
      copy_erased(c, n);
      return c;
    }
    if (n->height == 0) {
      Node* c = new_leaf(std::max<int>(cap, n->cap));
      c->count = n->count;
      std::memcpy(items(c), items(n), n->count * sizeof(T));
      return c;
    }
    const Inner* in = as_inner(n);
    Inner* c = new_inner(in->height);
    c->count = in->count;
    for (int i = 0; i < in->count; ++i) {
      c->sizes[i] = in->sizes[i];
      c->lo[i] = in->lo[i];
      c->hi[i] = in->hi[i];
      c->kids[i] = in->kids[i];
      retain(c->kids[i]);
    }
    return c;
  }
  // The node in the slot, made this vector's own first.
  static Node* own(Node*& slot) {
    if (slot->refs.load(std::memory_order_acquire) != 1) {
      Node* c = clone(slot);
      release(slot);
      slot = c;
    }
    return slot;
  }
  // A leaf in the slot with room for `cap` values, owned.
  static Node* own_leaf_with_room(Node*& slot, int cap) {
    Node* n = own(slot);
    if (n->cap >= cap) return n;
    Node* c = clone(n, cap);
    free_node(n);
    slot = c;
    return c;
  }

  static std::size_t total(const Node* n) {
    if (n->height == 0) return n->count;
    const Inner* in = as_inner(n);
    std::size_t s = 0;
    for (int i = 0; i < in->count; ++i) s += in->sizes[i];
    return s;
  }
  // Records the child's count and range in the slot of `in`.
  static void set_kid(Inner* in, int i, Node* kid) {
    in->kids[i] = kid;
    refresh(in, i);
  }
  static void refresh(Inner* in, int i) {
    const Node* kid = in->kids[i];
    in->sizes[i] = total(kid);
    if (kid->height == 0) {
      const T* v = items(kid);
      auto [lo, hi] = std::minmax_element(v, v + kid->count);
      in->lo[i] = *lo;
      in->hi[i] = *hi;
      return;
    }
    const Inner* k = as_inner(kid);
    in->lo[i] = *std::min_element(k->lo, k->lo + k->count);
    in->hi[i] = *std::max_element(k->hi, k->hi + k->count);
  }
  static void move_slot(Inner* dst, int d, const Inner* src, int s) {
    dst->sizes[d] = src->sizes[s];
    dst->lo[d] = src->lo[s];
    dst->hi[d] = src->hi[s];
    dst->kids[d] = src->kids[s];
  }
  // Opens slot i of `in` (which has room), moving the later slots up.
  static void open_slot(Inner* in, int i) {
    for (int j = in->count; j > i; --j) move_slot(in, j, in, j - 1);
    ++in->count;
  }
  static void close_slot(Inner* in, int i) {
    for (int j = i; j + 1 < in->count; ++j) move_slot(in, j, in, j + 1);
    --in->count;
  }

  static void leaf_insert(Node* n, int pos, const T& v) {
    T* it = items(n);
    std::memmove(it + pos + 1, it + pos, static_cast<std::size_t>(n->count - pos) * sizeof(T));
    it[pos] = v;
    ++n->count;
  }

  // Inserts into the subtree in the slot; a new right sibling when the node
  // had to split. `at_end`: pos is the subtree's size.
  static Node* insert_in(Node*& slot, std::size_t pos, const T& v, bool at_end) {
    if (slot->height == 0) {
      Node* n = own(slot);
      const int p = static_cast<int>(pos);
      if (n->count < n->cap) {
        leaf_insert(n, p, v);
        return nullptr;
      }
      if (n->cap < kLeafCap) {
        n = own_leaf_with_room(slot, std::min<int>(kLeafCap, n->cap * 2));
        leaf_insert(n, p, v);
        return nullptr;
      }
      // A full leaf splits in half, or keeps its values when the new one
      // goes at its end, so that a list built by appending fills its leaves.
      const int keep = p == n->count ? n->count : n->count / 2;
      Node* r = new_leaf(kLeafCap);
      r->count = static_cast<std::uint16_t>(n->count - keep);
      std::memcpy(items(r), items(n) + keep, static_cast<std::size_t>(r->count) * sizeof(T));
      n->count = static_cast<std::uint16_t>(keep);
      if (p <= keep && n->count < n->cap) {
        leaf_insert(n, p, v);
      } else {
        leaf_insert(r, p - keep, v);
      }
      return r;
    }
    Inner* in = as_inner(own(slot));
    int i = 0;
    if (at_end) {
      // An append, as a new layer on top is, goes down the last child at
      // every level; no child is empty, so the walk below would end there.
      i = in->count - 1;
      pos = in->sizes[i];
    } else {
      while (i + 1 < in->count && pos > in->sizes[i]) {
        pos -= in->sizes[i];
        ++i;
      }
    }
    Node* r = insert_in(in->kids[i], pos, v, at_end);
    if (!r) {
      ++in->sizes[i];
      in->lo[i] = std::min(in->lo[i], v);
      in->hi[i] = std::max(in->hi[i], v);
      return nullptr;
    }
    refresh(in, i);
    if (in->count < kInnerCap) {
      open_slot(in, i + 1);
      set_kid(in, i + 1, r);
      return nullptr;
    }
    const int keep = i + 1 == in->count ? in->count : in->count / 2;
    Inner* rr = new_inner(in->height);
    for (int j = keep; j < in->count; ++j) move_slot(rr, j - keep, in, j);
    rr->count = static_cast<std::uint16_t>(in->count - keep);
    in->count = static_cast<std::uint16_t>(keep);
    if (i + 1 <= keep && in->count < kInnerCap) {
      open_slot(in, i + 1);
      set_kid(in, i + 1, r);
    } else {
      open_slot(rr, i + 1 - keep);
      set_kid(rr, i + 1 - keep, r);
    }
    return rr;
  }
  // Erases the value at `pos` of the subtree in the slot; the value erased.
  // With `look`, sets `later` when a value equal to it may follow the
  // erased one in the subtree (see erase_at_looking).
  static T erase_in(Node*& slot, std::size_t pos, const T* look = nullptr, bool* later = nullptr) {
    if (slot->height == 0) {
      Node* n = own(slot);
      T* it = items(n);
      const T gone = it[pos];
      std::memmove(it + pos, it + pos + 1, (n->count - pos - 1) * sizeof(T));
      --n->count;
      if (look && !*later) *later = std::find(it + pos, it + n->count, *look) != it + n->count;
      return gone;
    }
    Inner* in = as_inner(own(slot));
    int i = 0;
    while (pos >= in->sizes[i]) {
      pos -= in->sizes[i];
      ++i;
    }
    const T gone = erase_in(in->kids[i], pos, look, later);
    // The subtrees after this one, before a merge below moves any: one
    // whose range holds the value may hold it.
    for (int j = i + 1; look && !*later && j < in->count; ++j) {
      if (!(*look < in->lo[j]) && !(in->hi[j] < *look)) *later = true;
    }
    if (--in->sizes[i] == 0) {
      release(in->kids[i]);
      close_slot(in, i);
      return gone;
    }
    // A value strictly inside the child's range leaves the range as it
    // was: only one at a bound can narrow it, and only then is the child
    // read again (every value of a leaf, every range of an inner node).
    if (!(in->lo[i] < gone) || !(gone < in->hi[i])) refresh(in, i);
    const Node* kid = in->kids[i];
    const bool small = kid->height == 0 ? kid->count < kLeafMin : kid->count < kInnerMin;
    if (small && in->count > 1) merge(in, i + 1 < in->count ? i : i - 1);
    return gone;
  }
  // Joins slots a and a + 1 of `in` when their values or children fit in one
  // node.
  static void merge(Inner* in, int a) {
    Node* left = in->kids[a];
    const Node* right = in->kids[a + 1];
    const int cap = left->height == 0 ? kLeafCap : kInnerCap;
    const int sum = left->count + right->count;
    if (sum > cap) return;
    if (left->height == 0) {
      Node* n = own_leaf_with_room(in->kids[a], sum);
      std::memcpy(items(n) + n->count, items(right), right->count * sizeof(T));
      n->count = static_cast<std::uint16_t>(sum);
    } else {
      Inner* n = as_inner(own(in->kids[a]));
      const Inner* r = as_inner(right);
      for (int j = 0; j < r->count; ++j) {
        move_slot(n, n->count + j, r, j);
        retain(n->kids[n->count + j]);
      }
      n->count = static_cast<std::uint16_t>(sum);
    }
    release(in->kids[a + 1]);
    close_slot(in, a + 1);
    refresh(in, a);
  }

  static void set_in(Node*& slot, std::size_t pos, const T& v) {
    if (slot->height == 0) {
      items(own(slot))[pos] = v;
      return;
    }
    Inner* in = as_inner(own(slot));
    int i = 0;
    while (pos >= in->sizes[i]) {
      pos -= in->sizes[i];
      ++i;
    }
    set_in(in->kids[i], pos, v);
    refresh(in, i);
  }

  // find_in over the values at index `start` and after.
  static std::size_t find_in_from(const Node* n, const T& v, std::size_t base, std::size_t start) {
    if (n->height == 0) {
      const T* it = items(n);
      for (std::size_t i = start > base ? start - base : 0; i < n->count; ++i) {
        if (it[i] == v) return base + i;
      }
      return npos;
    }
    const Inner* in = as_inner(n);
    for (int i = 0; i < in->count; ++i) {
      const std::size_t end = base + in->sizes[i];
      if (end > start && !(v < in->lo[i]) && !(in->hi[i] < v)) {
        const std::size_t r =
            start > base ? find_in_from(in->kids[i], v, base, start) : find_in(in->kids[i], v, base);
        if (r != npos) return r;
      }
      base = end;
    }
    return npos;
  }
  // find_in, and whether a value equal to `v` may follow the one found in
  // the subtree, as may_follow tells of it (`later` is left as it was when
  // none is found).
  static std::size_t find_in_looking(const Node* n, const T& v, std::size_t base, bool& later) {
    if (n->height == 0) {
      const T* it = items(n);
      for (int i = 0; i < n->count; ++i) {
        if (it[i] == v) {
          later = std::find(it + i + 1, it + n->count, v) != it + n->count;
          return base + static_cast<std::size_t>(i);
        }
      }
      return npos;
    }
    const Inner* in = as_inner(n);
    for (int i = 0; i < in->count; ++i) {
      if (!(v < in->lo[i]) && !(in->hi[i] < v)) {
        if (const std::size_t r = find_in_looking(in->kids[i], v, base, later); r != npos) {
          for (int j = i + 1; !later && j < in->count; ++j) later = !(v < in->lo[j]) && !(in->hi[j] < v);
          return r;
        }
      }
      base += in->sizes[i];
    }
    return npos;
  }
  static std::size_t find_in(const Node* n, const T& v, std::size_t base) {
    if (n->height == 0) {
      const T* it = items(n);
      for (int i = 0; i < n->count; ++i) {
        if (it[i] == v) return base + static_cast<std::size_t>(i);
      }
      return npos;
    }
    const Inner* in = as_inner(n);
    for (int i = 0; i < in->count; ++i) {
      if (!(v < in->lo[i]) && !(in->hi[i] < v)) {
        const std::size_t r = find_in(in->kids[i], v, base);
        if (r != npos) return r;
      }
      base += in->sizes[i];
    }
    return npos;
  }

  // The node of the tree at `height` whose values begin at index `start`;
  // null when no node there begins at that index.
  static const Node* aligned_node(const Node* m, std::size_t start, int height) {
    std::size_t first = 0;
    while (m && m->height > height) {
      const Inner* in = as_inner(m);
      int k = 0;
      while (k + 1 < in->count && start - first >= in->sizes[k]) {
        first += in->sizes[k];
        ++k;
      }
      m = in->kids[k];
    }
    return m && m->height == height && first == start ? m : nullptr;
  }

  template <class F>
  static void each_run(const Node* n, F& f) {
    if (n->height == 0) {
      f(std::span<const T>(items(n), n->count));
      return;
    }
    const Inner* in = as_inner(n);
    for (int i = 0; i < in->count; ++i) {
      if (i + 1 < in->count) prefetch_node(in->kids[i + 1]);
      each_run(in->kids[i], f);
    }
  }

  // each_run for a tree with erased positions: `base` is the position of
  // the subtree's first value, runs `next` on of `gone` those that end
  // after it (a run may go on past the subtree).
  template <class F>
  static void each_kept_run(const Node* n, F& f, std::size_t& base, const Runs& gone, int& next) {
    if (n->height == 0) {
      const T* v = items(n);
      const std::size_t count = n->count;
      std::size_t from = 0;
      for (; next < gone.n && gone.start[next] < base + count; ++next) {
        const std::size_t cut = gone.start[next] > base ? gone.start[next] - base : 0;
        if (cut > from) f(std::span<const T>(v + from, cut - from));
        from = std::max(from, std::min(gone.end(next) - base, count));
        // A run that goes on past the leaf is met again in the next one.
        if (gone.end(next) > base + count) break;
      }
      if (from < count) f(std::span<const T>(v + from, count - from));
      base += count;
      return;
    }
    const Inner* in = as_inner(n);
    for (int i = 0; i < in->count; ++i) {
      if (next == gone.n || gone.start[next] >= base + in->sizes[i]) {
        // Nothing erased below this child.
        each_run(in->kids[i], f);
        base += in->sizes[i];
        continue;
      }
      each_kept_run(in->kids[i], f, base, gone, next);
    }
  }
  // The root of a tree of the values (not empty) with full leaves.
  static Node* build_tree(std::span<const T> values) {
    std::vector<Node*> level;
    for (std::size_t at = 0; at < values.size(); at += kLeafCap) {
      const std::size_t k = std::min<std::size_t>(kLeafCap, values.size() - at);
      Node* leaf = new_leaf(values.size() <= kLeafCap ? static_cast<int>(k) : kLeafCap);
      std::memcpy(items(leaf), values.data() + at, k * sizeof(T));
      leaf->count = static_cast<std::uint16_t>(k);
      level.push_back(leaf);
    }
    for (std::uint8_t h = 1; level.size() > 1; ++h) {
      std::vector<Node*> up;
      for (std::size_t at = 0; at < level.size(); at += kInnerCap) {
        Inner* in = new_inner(h);
        const std::size_t k = std::min<std::size_t>(kInnerCap, level.size() - at);
        for (std::size_t j = 0; j < k; ++j) set_kid(in, static_cast<int>(j), level[at + j]);
        in->count = static_cast<std::uint16_t>(k);
        up.push_back(in);
      }
      level = std::move(up);
    }
    return level.front();
  }
};

}  // namespace sketvane::base::detail
