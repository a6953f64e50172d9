#pragma once

// PersistentMap's nodes: the leaf and inner-node layouts, their counts and copies, edits inside one.

#include "base/persistent_map.hpp"

namespace sketvane::base {

// ---- the node layouts ----

template <class K, class V, class Compare, bool kAppendTail>
struct PersistentMap<K, V, Compare, kAppendTail>::Header {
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

template <class K, class V, class Compare, bool kAppendTail>
struct PersistentMap<K, V, Compare, kAppendTail>::Leaf : Header {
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

template <class K, class V, class Compare, bool kAppendTail>
struct PersistentMap<K, V, Compare, kAppendTail>::Inner : Header {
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

// ---- counts and copies ----

// See shared_count.hpp: the copy of an inner node asks for its children's
// counts together, and locked writes would still take their misses one
// after another.
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::retain(Header* h) {
  if (h) retain_count(h->refs);
}

template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::release(Header* h) {
  if (!h || !release_count(h->refs)) return;
  if (h->height == 0) {
    delete as_leaf(h);
  } else {
    delete as_inner(h);
  }
}

// Gives the slot a node that only this map holds, cloning it when shared.
// The check is inlined on every level of a change; the clone is not.
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::own(Header*& slot) {
  if (slot->refs.load(std::memory_order_acquire) != 1) [[unlikely]] clone(slot);
}

template <class K, class V, class Compare, bool kAppendTail>
void PersistentMap<K, V, Compare, kAppendTail>::clone(Header*& slot) {
  Header* copy = copy_node(slot, -1);
  release(slot);
  slot = copy;
}

template <class K, class V, class Compare, bool kAppendTail>
inline auto PersistentMap<K, V, Compare, kAppendTail>::copy_node(const Header* n, int borrow) -> Header* {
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
template <class K, class V, class Compare, bool kAppendTail>
class PersistentMap<K, V, Compare, kAppendTail>::PathCopy {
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

// ---- changes inside a node (the node is owned and has room) ----

template <class K, class V, class Compare, bool kAppendTail>
template <class E>
inline void PersistentMap<K, V, Compare, kAppendTail>::leaf_insert(Leaf* leaf, int pos, E&& entry) {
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

template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::leaf_erase(Leaf* leaf, int pos) {
  const int n = leaf->count;
  for (int i = pos; i + 1 < n; ++i) leaf->at(i) = std::move(leaf->at(i + 1));
  std::destroy_at(&leaf->slots[n - 1].e);
  leaf->count = static_cast<std::uint16_t>(n - 1);
}

// Moves entries [from, count) of `src` to the end of `dst`.
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::leaf_move_tail(Leaf* src, int from, Leaf* dst) {
  int d = dst->count;
  for (int i = from; i < src->count; ++i) {
    std::construct_at(&dst->slots[d++].e, std::move(src->at(i)));
    std::destroy_at(&src->slots[i].e);
  }
  dst->count = static_cast<std::uint16_t>(d);
  src->count = static_cast<std::uint16_t>(from);
}

// Moves the first k entries of `src` to the end of `dst`.
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::leaf_move_head(Leaf* src, int k, Leaf* dst) {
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
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::leaf_move_last(Leaf* src, int k, Leaf* dst) {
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
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::inner_insert(Inner* in, int i, K&& key,
                                                                    Header* child) {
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
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::inner_remove(Inner* in, int i) {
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
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::inner_move_tail(Inner* src, int from, Inner* dst) {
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

}  // namespace sketvane::base
