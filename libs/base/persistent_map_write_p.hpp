#pragma once

// PersistentMap's writes: set, update, erase and building in bulk, with the splits and refills below.

#include "base/persistent_map.hpp"

namespace sketvane::base {

// ---- writes ----

template <class K, class V, class Compare, bool kAppendTail>
template <class KK, class VV>
inline bool PersistentMap<K, V, Compare, kAppendTail>::set(KK&& key, VV&& value) {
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

template <class K, class V, class Compare, bool kAppendTail>
template <class Q, class P, class F>
inline bool PersistentMap<K, V, Compare, kAppendTail>::update_if(const Q& key, P&& pred, F&& f) {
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

template <class K, class V, class Compare, bool kAppendTail>
template <class Q, class P>
inline bool PersistentMap<K, V, Compare, kAppendTail>::erase_if(const Q& key, P&& pred) {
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

template <class K, class V, class Compare, bool kAppendTail>
template <std::ranges::forward_range R>
  requires std::is_lvalue_reference_v<std::ranges::range_reference_t<R>>
inline auto PersistentMap<K, V, Compare, kAppendTail>::from_sorted(R&& entries) -> PersistentMap {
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

template <class K, class V, class Compare, bool kAppendTail>
template <std::ranges::input_range R>
  requires std::is_lvalue_reference_v<std::ranges::range_reference_t<R>>
inline std::size_t PersistentMap<K, V, Compare, kAppendTail>::set_each(R&& entries) {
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

// ---- bulk ----

template <class K, class V, class Compare, bool kAppendTail>
template <bool Move, class T>
inline decltype(auto) PersistentMap<K, V, Compare, kAppendTail>::pass(T& x) {
  if constexpr (Move) {
    return std::move(x);
  } else {
    return std::as_const(x);
  }
}

// Builds this empty map from the n entries from `it` on, whose keys
// ascend strictly; leaves `it` past them. Nodes of a level share its
// entries or children evenly, so each holds at least half of what fits.
template <class K, class V, class Compare, bool kAppendTail>
template <bool Move, class It>
inline void PersistentMap<K, V, Compare, kAppendTail>::build_ascending(It& it, std::size_t n) {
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
template <class K, class V, class Compare, bool kAppendTail>
inline auto PersistentMap<K, V, Compare, kAppendTail>::own_leaf(const K& key, const K*& lo, const K*& hi)
    -> Leaf* {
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
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::grow_root(K&& sep, Header* right) {
  Inner* top = new Inner(static_cast<std::uint8_t>(root_->height + 1));
  top->children[0] = root_;
  std::construct_at(&top->keys[0].k, std::move(sep));
  top->children[1] = right;
  top->count = 2;
  root_ = top;
}

// ---- insert ----

// Inserts into the owned subtree under node. Returns true when the node
// split: `sep` and `right` are then the new separator and right sibling.
// `slot` is made this map's own first (see PathCopy).
// The path down is recorded in the finger; `split` is set when a node
// below `slot` split.
template <class K, class V, class Compare, bool kAppendTail>
template <class VV>
inline bool PersistentMap<K, V, Compare, kAppendTail>::insert_into(Header*& slot, bool borrowed,
                                                                   PathCopy& copy, K& key, VV&& value,
                                                                   bool& added, bool& split,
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

template <class K, class V, class Compare, bool kAppendTail>
template <class VV>
inline bool PersistentMap<K, V, Compare, kAppendTail>::insert_leaf(Leaf* leaf, K& key, VV&& value,
                                                                   bool& added, std::optional<K>& sep,
                                                                   Header*& right) {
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
template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline bool PersistentMap<K, V, Compare, kAppendTail>::erase_in_tree(const Q& key) {
  Path path;
  if (!locate(key, path)) return false;
  erase_owned(path, as_leaf(own_path(path)));
  return true;
}

// Removes the entry at the end of a located path that is this map's own.
// A refill that fails to allocate leaves a node short, which every walk
// takes as it is, with the entry gone.
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::erase_owned(const Path& path, Leaf* leaf) {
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
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::refill(Inner* in, int i) {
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

}  // namespace sketvane::base
