#pragma once

// PersistentMap's walk down the tree: search within a node, the path, the finger, bounds and visits.

#include "base/persistent_map.hpp"

namespace sketvane::base {

// ---- lookups and visits ----

template <class K, class V, class Compare, bool kAppendTail>
template <class KeyAt, class F>
inline void PersistentMap<K, V, Compare, kAppendTail>::find_each_at(std::size_t n, KeyAt&& key_at,
                                                                    F&& f) const {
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

template <class K, class V, class Compare, bool kAppendTail>
template <class F>
inline void PersistentMap<K, V, Compare, kAppendTail>::for_each(F&& f) const {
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

// ---- search within a node ----

// The number of the first n keys, which are sorted, for which before(j)
// holds (it holds for a prefix of them). Every fourth key is tested
// first, which places the answer within a run of four, and testing that
// run finishes it: about a third of the keys are compared, with no
// data-dependent branch, and the first round still asks for every cache
// line of a cold node at once.
template <class K, class V, class Compare, bool kAppendTail>
template <class Before>
inline int PersistentMap<K, V, Compare, kAppendTail>::count_before(int n, Before before) {
  int runs = 0;
  for (int j = 3; j < n; j += 4) runs += before(j);
  int i = 4 * runs;
  const int end = i + 4 < n ? i + 4 : n;
  for (int j = i; j < end; ++j) i += before(j);
  return i;
}

// The child of `in` whose key range holds key: the number of separators
// not greater than key.
template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline int PersistentMap<K, V, Compare, kAppendTail>::child_index(const Inner* in, const Q& key) const {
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
template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline int PersistentMap<K, V, Compare, kAppendTail>::leaf_lower(const Leaf* leaf, const Q& key,
                                                                 bool after) const {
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
template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline auto PersistentMap<K, V, Compare, kAppendTail>::find_leaf_ahead(const Q& key, const Q& last) const
    -> const Leaf* {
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
template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline auto PersistentMap<K, V, Compare, kAppendTail>::leaf_of_run(const Q& key, const Q& last) const
    -> const Leaf* {
  if (const Leaf* leaf = finger_read(key)) return leaf;
  return find_leaf_ahead(key, last);
}

// The leaf whose key range holds key; null for an empty map, and
// otherwise never empty.
template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline auto PersistentMap<K, V, Compare, kAppendTail>::find_leaf(const Q& key) const -> const Leaf* {
  const Header* n = root_;
  if (!n) return nullptr;
  for (int h = n->height; h > 0; --h) {
    const Inner* in = as_inner(n);
    n = in->children[child_index(in, key)];
  }
  return as_leaf(n);
}

template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline auto PersistentMap<K, V, Compare, kAppendTail>::find_entry(const Q& key) const -> const Entry* {
  if (in_tail(key)) return leaf_entry(tail_, key);
  if (const int p = shadow_pos(key); p >= 0) return shadow_entry(p);
  const Leaf* leaf = finger_read(key);
  if (!leaf) leaf = find_leaf(key);
  if (!leaf) return nullptr;
  const int i = leaf_lower(leaf, key);
  if (i == leaf->count || less_(key, leaf->at(i).first)) return nullptr;
  return &leaf->at(i);
}

// ---- the path down ----

// The way from the root to a key: the child taken at each inner level
// and the entry's place in its leaf.
template <class K, class V, class Compare, bool kAppendTail>
struct PersistentMap<K, V, Compare, kAppendTail>::Path {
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
template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline bool PersistentMap<K, V, Compare, kAppendTail>::locate(const Q& key, Path& path) const {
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
template <class K, class V, class Compare, bool kAppendTail>
inline auto PersistentMap<K, V, Compare, kAppendTail>::own_path(Path& path) -> Header* {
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

template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::drop_finger() {
  finger_.top = -1;
}

// The finger's leaf when key lies in its range and the path is still this
// map's alone; null otherwise. Only this map's changes can replace a node
// on the path, and each of them drops the finger, so the nodes are alive
// and still the path to that range. A node that another map can reach,
// through a copy of this map or of a subtree, has a count above one, or
// one of the nodes above it on the path does.
template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline auto PersistentMap<K, V, Compare, kAppendTail>::finger_leaf(const Q& key) -> Leaf* {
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
template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline auto PersistentMap<K, V, Compare, kAppendTail>::finger_read(const Q& key) const -> const Leaf* {
  if (finger_.top < 0 || (finger_.lo && less_(key, *finger_.lo)) || (finger_.hi && !less_(key, *finger_.hi)))
    return nullptr;
  return as_leaf(finger_.nodes[0]);
}

// Takes for the finger a located path whose nodes are all this map's.
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::keep_finger(const Path& path) {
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
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::finger_step(Inner* in, int i) {
  if (in->height <= kFingerHeight) finger_.nodes[in->height] = in;
  if (i > 0) finger_.lo = &in->key(i - 1);
  if (i + 1 < in->count) finger_.hi = &in->key(i);
}

// ---- bounds and the walk over a subtree ----

template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline auto PersistentMap<K, V, Compare, kAppendTail>::bound(const Q& key, bool after) const
    -> const_iterator {
  const_iterator it = bound_in_tree(key, after);
  if (shadow_) {
    it.shadow_ = shadow_;
    it.settle();
  }
  return it;
}

template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline auto PersistentMap<K, V, Compare, kAppendTail>::bound_in_tree(const Q& key, bool after) const
    -> const_iterator {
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
template <class K, class V, class Compare, bool kAppendTail>
template <class F>
inline bool PersistentMap<K, V, Compare, kAppendTail>::walk(const Header* n, int from, F&& f) {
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

}  // namespace sketvane::base
