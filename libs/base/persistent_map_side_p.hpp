#pragma once

// PersistentMap's entries beside the tree: the tail above its keys and the shadow over some of them.

#include "base/persistent_map.hpp"

namespace sketvane::base {

// ---- the tail ----

// Whether key lies in the tail's range, at or above its first key.
template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline bool PersistentMap<K, V, Compare, kAppendTail>::in_tail(const Q& key) const {
  if constexpr (!kAppendTail) return false;
  return tail_ && !less_(key, tail_->at(0).first);
}

// Whether a new key goes into the tail: its range, or above every key of
// the tree when there is no tail.
template <class K, class V, class Compare, bool kAppendTail>
inline bool PersistentMap<K, V, Compare, kAppendTail>::to_tail(const K& key) const {
  if (tail_) return !less_(key, tail_->at(0).first);
  if (!root_) return true;
  const Header* n = root_;
  while (n->height > 0) n = as_inner(n)->children[n->count - 1];
  return less_(as_leaf(n)->at(n->count - 1).first, key);
}

template <class K, class V, class Compare, bool kAppendTail>
inline auto PersistentMap<K, V, Compare, kAppendTail>::own_tail() -> Leaf* {
  if (tail_->refs.load(std::memory_order_acquire) != 1) {
    Leaf* copy = new Leaf(*tail_);
    release(tail_);
    tail_ = copy;
  }
  return tail_;
}

// set for a key that to_tail sends to the tail.
template <class K, class V, class Compare, bool kAppendTail>
template <class KK, class VV>
inline bool PersistentMap<K, V, Compare, kAppendTail>::set_in_tail(KK&& key, VV&& value) {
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
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::flush_tail() {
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
template <class K, class V, class Compare, bool kAppendTail>
inline bool PersistentMap<K, V, Compare, kAppendTail>::append_child(Header*& slot, bool borrowed,
                                                                    PathCopy& copy, Header* child, K& first,
                                                                    std::optional<K>& sep, Header*& right) {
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

// The place of key among the shadow's entries; -1 when it has none. Most
// maps have no shadow most of the time: the lookups and writes that
// inline this test stay as small as they were without it.
template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline int PersistentMap<K, V, Compare, kAppendTail>::shadow_pos(const Q& key) const {
  if constexpr (!kAppendTail) return -1;
  if (!shadow_) [[likely]] return -1;
  return shadow_place(key);
}

template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
int PersistentMap<K, V, Compare, kAppendTail>::shadow_place(const Q& key) const {
  const Leaf* s = shadow_;
  if (less_(key, s->at(0).first) || less_(s->at(s->count - 1).first, key)) return -1;
  const int p = leaf_lower(s, key);
  return less_(key, s->at(p).first) ? -1 : p;
}

template <class K, class V, class Compare, bool kAppendTail>
auto PersistentMap<K, V, Compare, kAppendTail>::own_shadow() -> Leaf* {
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
template <class K, class V, class Compare, bool kAppendTail>
V& PersistentMap<K, V, Compare, kAppendTail>::shadow_add(const Entry& found) {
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
template <class K, class V, class Compare, bool kAppendTail>
inline int PersistentMap<K, V, Compare, kAppendTail>::shadow_put(const Entry& found, bool gone) {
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
template <class K, class V, class Compare, bool kAppendTail>
inline void PersistentMap<K, V, Compare, kAppendTail>::shadow_erase(Leaf* s, int p) {
  leaf_erase(s, p);
  const unsigned below = (1u << p) - 1;
  const auto shifted = [&](unsigned bits) { return static_cast<std::uint8_t>((bits & below) | ((bits >> 1) & ~below)); };
  s->gone = shifted(s->gone);
  s->as_found = shifted(s->as_found);
}

template <class K, class V, class Compare, bool kAppendTail>
inline bool PersistentMap<K, V, Compare, kAppendTail>::gone_at(const Leaf* s, int p) {
  return (s->gone >> p) & 1u;
}

// The shadow's entry p, or its value; null when it marks a removal.
template <class K, class V, class Compare, bool kAppendTail>
inline auto PersistentMap<K, V, Compare, kAppendTail>::shadow_entry(int p) const -> const Entry* {
  return gone_at(shadow_, p) ? nullptr : &shadow_->at(p);
}

template <class K, class V, class Compare, bool kAppendTail>
inline const V* PersistentMap<K, V, Compare, kAppendTail>::shadow_value(int p) const {
  return gone_at(shadow_, p) ? nullptr : &shadow_->at(p).second;
}

// The shadow's entry p, marked as removed, stands for the tree's entry
// again with the value just written there. True: the key is back.
template <class K, class V, class Compare, bool kAppendTail>
inline bool PersistentMap<K, V, Compare, kAppendTail>::revive(int p) {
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
template <class K, class V, class Compare, bool kAppendTail>
void PersistentMap<K, V, Compare, kAppendTail>::flush_shadow(bool keep_written) {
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
template <class K, class V, class Compare, bool kAppendTail>
inline bool PersistentMap<K, V, Compare, kAppendTail>::keeps_written() const {
  const int marks = std::popcount(static_cast<unsigned>(shadow_->gone));
  return marks > 0 && shadow_->count - marks <= kShadowCap / 2;
}

// The leaf's entry for key; null when it has none.
template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline auto PersistentMap<K, V, Compare, kAppendTail>::leaf_entry(const Leaf* leaf, const Q& key) const
    -> const Entry* {
  const int i = leaf_lower(leaf, key);
  if (i == leaf->count || less_(key, leaf->at(i).first)) return nullptr;
  return &leaf->at(i);
}

template <class K, class V, class Compare, bool kAppendTail>
template <class Q>
inline const V* PersistentMap<K, V, Compare, kAppendTail>::removed_from_shared(const PersistentMap& other,
                                                                               const Q& key) const {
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

}  // namespace sketvane::base
