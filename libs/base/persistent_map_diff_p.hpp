#pragma once

// PersistentMap's diff: the two trees walked side by side, over the subtrees they share in one step.

#include "base/persistent_map.hpp"

namespace sketvane::base {

// ---- diff ----

template <class K, class V, class Compare, bool kAppendTail>
template <class F>
inline void PersistentMap<K, V, Compare, kAppendTail>::diff(const PersistentMap& after, F&& f) const {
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

// ---- the walk of the two trees ----

// A position in a node: the entries (leaf) or children (inner node) from
// pos on are still to be compared.
template <class K, class V, class Compare, bool kAppendTail>
struct PersistentMap<K, V, Compare, kAppendTail>::Cursor {
  const Header* node;
  int pos;
};

template <class K, class V, class Compare, bool kAppendTail>
template <class F>
inline bool PersistentMap<K, V, Compare, kAppendTail>::call(F& f, const K& k, const V* a, const V* b) {
  if constexpr (std::is_same_v<std::invoke_result_t<F&, const K&, const V*, const V*>, void>) {
    f(k, a, b);
    return true;
  } else {
    return static_cast<bool>(f(k, a, b));
  }
}

// Replaces the front child of the top cursor by a cursor into it,
// dropping the parent's cursor once it has no children left.
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::open(Cursor* s, int& n) {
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
template <class K, class V, class Compare, bool kAppendTail>
template <class F>
inline void PersistentMap<K, V, Compare, kAppendTail>::diff_trees(const Header* before,
                                                                  const Leaf* before_tail,
                                                                  const Header* after, const Leaf* after_tail,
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

template <class K, class V, class Compare, bool kAppendTail>
inline bool PersistentMap<K, V, Compare, kAppendTail>::values_equal(const V& x, const V& y) {
  if constexpr (std::equality_comparable<V>) {
    return x == y;
  } else {
    return &x == &y;
  }
}

}  // namespace sketvane::base
