#pragma once

// ReferencePersistentMap: the plain persistent ordered map that the wide-node
// `PersistentMap` is checked and measured against. It offers the same
// interface; keep it simple rather than fast.
//
// Structure: a persistent AVL tree with path copying. Node maps are keyed by
// 64-bit ids but other document tables are keyed by strings, so the map has
// to serve any strictly ordered key; a radix tree would need a bit encoding
// per key type. A balanced binary tree gives O(log n) find, insert and erase
// for every key type, copies only the root-to-leaf path on a change, and
// leaves every untouched subtree shared between the old and the new map.
//
// Copying a map copies one pointer (O(1)). Nodes are immutable once shared:
// a change clones every node on its path whose reference count is above one
// and edits in place the nodes only this map owns, so building a map from
// scratch does not pay for copies nobody can see. Reference counts are
// atomic, so snapshots may be read from any thread while another thread
// changes its own copy; one map object is not itself safe for a write racing
// another access, like any standard container.
//
// `diff` walks the two trees side by side and steps over every subtree they
// share by pointer, so after k changes its cost is about k·log n, not n.
// Two maps with the same contents but unrelated histories may have different
// shapes; diff is then still correct, only no faster than a merge.
//
// Iterators, `find` results and references stay valid until this map object
// is changed or destroyed (a change may edit nodes in place).

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

namespace sketvane::base {

template <class K, class V, class Compare = std::less<K>>
class ReferencePersistentMap {
  struct Node;

  // An AVL tree of height 92 would hold more than 2^64 nodes, so a path
  // never outgrows this.
  static constexpr int kMaxHeight = 96;

  // Intrusive counted reference to an immutable-once-shared node.
  class Ref {
   public:
    Ref() = default;
    explicit Ref(Node* n) : n_(n) {}
    Ref(const Ref& o) : n_(o.n_) { retain(); }
    Ref(Ref&& o) noexcept : n_(std::exchange(o.n_, nullptr)) {}
    Ref& operator=(const Ref& o) {
      Ref(o).swap(*this);
      return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
      Ref(std::move(o)).swap(*this);
      return *this;
    }
    ~Ref() { release(n_); }

    void swap(Ref& o) noexcept { std::swap(n_, o.n_); }
    Node* get() const { return n_; }
    Node* operator->() const { return n_; }
    explicit operator bool() const { return n_ != nullptr; }

   private:
    void retain() const {
      if (n_) n_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    static void release(Node* n) {
      if (n && n->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete n;
    }
    Node* n_ = nullptr;
  };

  struct Node {
    template <class KK, class VV>
    Node(KK&& k, VV&& v) : kv(std::forward<KK>(k), std::forward<VV>(v)) {}
    Node(const Node& o) : kv(o.kv), left(o.left), right(o.right), height(o.height) {}

    std::atomic<std::size_t> refs{1};
    std::pair<const K, V> kv;
    Ref left, right;
    std::uint8_t height = 1;
  };

 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<const K, V>;
  using size_type = std::size_t;

  // Forward iterator in ascending key order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::pair<const K, V>;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return path_[depth_ - 1]->kv; }
    pointer operator->() const { return &path_[depth_ - 1]->kv; }
    const_iterator& operator++() {
      const Node* n = path_[--depth_];
      push_left(n->right.get());
      return *this;
    }
    const_iterator operator++(int) {
      auto t = *this;
      ++*this;
      return t;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      const Node* x = a.depth_ ? a.path_[a.depth_ - 1] : nullptr;
      const Node* y = b.depth_ ? b.path_[b.depth_ - 1] : nullptr;
      return x == y;
    }

   private:
    friend class ReferencePersistentMap;
    void push_left(const Node* n) {
      for (; n; n = n->left.get()) path_[depth_++] = n;
    }
    void push(const Node* n) { path_[depth_++] = n; }

    // Ancestors still to visit, the current node on top.
    const Node* path_[kMaxHeight] = {};
    std::uint8_t depth_ = 0;
  };
  using iterator = const_iterator;

  ReferencePersistentMap() = default;
  ReferencePersistentMap(const ReferencePersistentMap&) = default;
  ReferencePersistentMap& operator=(const ReferencePersistentMap&) = default;
  // A moved-from map is empty and usable.
  ReferencePersistentMap(ReferencePersistentMap&& o) noexcept
      : root_(std::move(o.root_)), size_(std::exchange(o.size_, 0)), less_(std::move(o.less_)) {}
  ReferencePersistentMap& operator=(ReferencePersistentMap&& o) noexcept {
    root_ = std::move(o.root_);
    size_ = std::exchange(o.size_, 0);
    less_ = std::move(o.less_);
    return *this;
  }
  ReferencePersistentMap(std::initializer_list<value_type> init) {
    for (const auto& kv : init) set(kv.first, kv.second);
  }

  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // True when both maps hold the very same tree (so they are equal without
  // looking further). Equal maps need not share their tree.
  bool shares_root_with(const ReferencePersistentMap& o) const { return root_.get() == o.root_.get(); }

  template <class Q = K>
  const V* find(const Q& key) const {
    const Node* n = find_node(key);
    return n ? &n->kv.second : nullptr;
  }
  template <class Q = K>
  bool contains(const Q& key) const {
    return find_node(key) != nullptr;
  }

  // Inserts or replaces. Returns true when the key was new.
  template <class KK, class VV>
  bool set(KK&& key, VV&& value) {
    bool added = false;
    root_ = insert(std::move(root_), std::forward<KK>(key), std::forward<VV>(value), added);
    size_ += added;
    return added;
  }

  // Calls f(V&) on this map's own copy of the value under key. Returns false
  // (and copies nothing) when the key is absent.
  template <class Q, class F>
  bool update(const Q& key, F&& f) {
    if (!find_node(key)) return false;
    root_ = update_at(std::move(root_), key, f);
    return true;
  }

  // As update, but only when pred(const V&) holds for the value under key;
  // returns whether f was called.
  template <class Q, class P, class F>
  bool update_if(const Q& key, P&& pred, F&& f) {
    const V* v = find(key);
    if (!v || !pred(*v)) return false;
    return update(key, f);
  }

  // Removes the key. Returns false (and copies nothing) when it is absent.
  template <class Q = K>
  bool erase(const Q& key) {
    if (!find_node(key)) return false;
    root_ = remove(std::move(root_), key);
    --size_;
    return true;
  }

  // As erase, but only when pred(const V&) holds for the value under key.
  template <class Q, class P>
  bool erase_if(const Q& key, P&& pred) {
    const V* v = find(key);
    if (!v || !pred(*v)) return false;
    return erase(key);
  }

  void clear() {
    root_ = Ref();
    size_ = 0;
  }

  // The map of `entries` (key-value pairs, meant to ascend by key), as if
  // each were set in turn.
  template <std::ranges::forward_range R>
  static ReferencePersistentMap from_sorted(R&& entries) {
    ReferencePersistentMap m;
    m.set_each(std::forward<R>(entries));
    return m;
  }

  // Sets every entry in turn; returns how many keys were new.
  template <std::ranges::input_range R>
  std::size_t set_each(R&& entries) {
    std::size_t added = 0;
    for (auto&& e : entries) added += set(e.first, e.second);
    return added;
  }

  // A changed copy; this map stays as it is.
  template <class KK, class VV>
  [[nodiscard]] ReferencePersistentMap with(KK&& key, VV&& value) const {
    ReferencePersistentMap m = *this;
    m.set(std::forward<KK>(key), std::forward<VV>(value));
    return m;
  }
  template <class Q = K>
  [[nodiscard]] ReferencePersistentMap without(const Q& key) const {
    ReferencePersistentMap m = *this;
    m.erase(key);
    return m;
  }

  const_iterator begin() const {
    const_iterator it;
    it.push_left(root_.get());
    return it;
  }
  const_iterator end() const { return const_iterator(); }

  // First entry whose key is not less than key.
  template <class Q = K>
  const_iterator lower_bound(const Q& key) const {
    return bound(key, [this](const K& k, const Q& q) { return less_(k, q); });
  }
  // First entry whose key is greater than key.
  template <class Q = K>
  const_iterator upper_bound(const Q& key) const {
    return bound(key, [this](const K& k, const Q& q) { return !less_(q, k); });
  }

  // f(const K&, const V&) for each entry in ascending key order.
  template <class F>
  void for_each(F&& f) const {
    walk(root_.get(), f);
  }

  // Reports every difference from this map (before) to `after`, in ascending
  // key order, as f(key, before_value, after_value): an added key has a null
  // before_value, a removed key a null after_value, a changed key both. A key
  // present in both is reported only when its values differ (by ==, when V
  // has one; otherwise whenever the entries are not the same stored entry).
  // f may return bool; false stops the walk.
  template <class F>
  void diff(const ReferencePersistentMap& after, F&& f) const {
    diff_trees(root_.get(), after.root_.get(), f);
  }

  friend bool operator==(const ReferencePersistentMap& a, const ReferencePersistentMap& b) {
    if (a.size_ != b.size_) return false;
    if (a.shares_root_with(b)) return true;
    bool same = true;
    a.diff(b, [&](const K&, const V*, const V*) { return same = false; });
    return same;
  }

 private:
  // ---- lookup ----
  template <class Q>
  const Node* find_node(const Q& key) const {
    const Node* n = root_.get();
    while (n) {
      if (less_(key, n->kv.first)) {
        n = n->left.get();
      } else if (less_(n->kv.first, key)) {
        n = n->right.get();
      } else {
        return n;
      }
    }
    return nullptr;
  }

  // Path to the first node whose key does not satisfy before(node_key, key).
  template <class Q, class Before>
  const_iterator bound(const Q& key, Before before) const {
    const_iterator it;
    for (const Node* n = root_.get(); n;) {
      if (before(n->kv.first, key)) {
        n = n->right.get();
      } else {
        it.push(n);
        n = n->left.get();
      }
    }
    return it;
  }

  template <class F>
  static void walk(const Node* n, F& f) {
    while (n) {
      walk(n->left.get(), f);
      f(n->kv.first, n->kv.second);
      n = n->right.get();
    }
  }

  // ---- balancing ----
  static int height(const Ref& r) { return r ? r->height : 0; }
  static void fix_height(Node* n) {
    n->height = static_cast<std::uint8_t>(1 + std::max(height(n->left), height(n->right)));
  }
  // Gives r a node that only this map holds, cloning it when shared.
  static bool unique(const Ref& r) { return r->refs.load(std::memory_order_acquire) == 1; }
  static void own(Ref& r) {
    if (!unique(r)) r = Ref(new Node(*r.get()));
  }
  static Ref rotate_right(Ref n) {
    own(n);
    Ref l = std::move(n->left);
    own(l);
    n->left = std::move(l->right);
    fix_height(n.get());
    l->right = std::move(n);
    fix_height(l.get());
    return l;
  }
  static Ref rotate_left(Ref n) {
    own(n);
    Ref r = std::move(n->right);
    own(r);
    n->right = std::move(r->left);
    fix_height(n.get());
    r->left = std::move(n);
    fix_height(r.get());
    return r;
  }
  // n is owned; its children are balanced and differ in height by at most 2.
  static Ref rebalance(Ref n) {
    fix_height(n.get());
    const int bf = height(n->left) - height(n->right);
    if (bf > 1) {
      if (height(n->left->left) < height(n->left->right)) n->left = rotate_left(std::move(n->left));
      return rotate_right(std::move(n));
    }
    if (bf < -1) {
      if (height(n->right->right) < height(n->right->left)) n->right = rotate_right(std::move(n->right));
      return rotate_left(std::move(n));
    }
    return n;
  }

  // ---- changes ----
  template <class KK, class VV>
  Ref insert(Ref n, KK&& key, VV&& value, bool& added) {
    if (!n) {
      added = true;
      return Ref(new Node(std::forward<KK>(key), std::forward<VV>(value)));
    }
    own(n);
    if (less_(key, n->kv.first)) {
      n->left = insert(std::move(n->left), std::forward<KK>(key), std::forward<VV>(value), added);
    } else if (less_(n->kv.first, key)) {
      n->right = insert(std::move(n->right), std::forward<KK>(key), std::forward<VV>(value), added);
    } else {
      n->kv.second = std::forward<VV>(value);
      return n;
    }
    return rebalance(std::move(n));
  }

  // The key is known to be present.
  template <class Q, class F>
  Ref update_at(Ref n, const Q& key, F& f) {
    own(n);
    if (less_(key, n->kv.first)) {
      n->left = update_at(std::move(n->left), key, f);
    } else if (less_(n->kv.first, key)) {
      n->right = update_at(std::move(n->right), key, f);
    } else {
      f(n->kv.second);
    }
    return n;
  }

  // Removes the smallest entry of n, handing its node to `min`.
  static Ref remove_min(Ref n, Ref& min) {
    if (!n->left) {
      // Moving the child out of a node nobody else holds keeps it unshared,
      // so rebalancing above does not clone it.
      Ref right = unique(n) ? std::move(n->right) : n->right;
      min = std::move(n);
      return right;
    }
    own(n);
    n->left = remove_min(std::move(n->left), min);
    return rebalance(std::move(n));
  }

  // The key is known to be present.
  template <class Q>
  Ref remove(Ref n, const Q& key) {
    if (less_(key, n->kv.first)) {
      own(n);
      n->left = remove(std::move(n->left), key);
      return rebalance(std::move(n));
    }
    if (less_(n->kv.first, key)) {
      own(n);
      n->right = remove(std::move(n->right), key);
      return rebalance(std::move(n));
    }
    if (!n->left) return unique(n) ? std::move(n->right) : n->right;
    if (!n->right) return unique(n) ? std::move(n->left) : n->left;
    // Two children: the successor takes this node's place. Its key is const
    // in the node, so it moves as a fresh node with this node's children.
    const bool mine = unique(n);
    Ref min;
    Ref right = remove_min(mine ? std::move(n->right) : n->right, min);
    Ref repl(new Node(min->kv.first, min->kv.second));
    repl->left = mine ? std::move(n->left) : n->left;
    repl->right = std::move(right);
    return rebalance(std::move(repl));
  }

  // ---- diff ----
  struct Item {
    const Node* node;
    bool single;  // this node's own entry only, not its subtree
  };

  static void push_subtree(std::vector<Item>& s, const Node* n) {
    if (n) s.push_back({n, false});
  }
  // Replaces a subtree item on top with its parts: left, own entry, right.
  static void expand(std::vector<Item>& s) {
    const Node* n = s.back().node;
    s.pop_back();
    push_subtree(s, n->right.get());
    s.push_back({n, true});
    push_subtree(s, n->left.get());
  }

  template <class F>
  static bool call(F& f, const K& k, const V* a, const V* b) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&, const K&, const V*, const V*>, void>) {
      f(k, a, b);
      return true;
    } else {
      return static_cast<bool>(f(k, a, b));
    }
  }

  // Reports every entry of the item as added (a == nullptr side) or removed.
  template <class F>
  static bool report_all(const Item& it, bool added, F& f) {
    if (it.single) {
      const V* v = &it.node->kv.second;
      return call(f, it.node->kv.first, added ? nullptr : v, added ? v : nullptr);
    }
    std::vector<const Node*> stack;
    const Node* n = it.node;
    while (n || !stack.empty()) {
      for (; n; n = n->left.get()) stack.push_back(n);
      n = stack.back();
      stack.pop_back();
      const V* v = &n->kv.second;
      if (!call(f, n->kv.first, added ? nullptr : v, added ? v : nullptr)) return false;
      n = n->right.get();
    }
    return true;
  }

  // Both sides are sequences of items (subtrees or single entries) in key
  // order, each starting at the smallest key not yet reported. Equal items
  // are shared and skipped whole; otherwise the taller subtree is opened up
  // until the fronts meet at a shared subtree or are single entries, which
  // are merged by key.
  template <class F>
  void diff_trees(const Node* before, const Node* after, F& f) const {
    std::vector<Item> a, b;
    a.reserve(2 * kMaxHeight);
    b.reserve(2 * kMaxHeight);
    push_subtree(a, before);
    push_subtree(b, after);
    while (!a.empty() && !b.empty()) {
      const Item x = a.back();
      const Item y = b.back();
      if (x.node == y.node && x.single == y.single) {
        a.pop_back();
        b.pop_back();
        continue;
      }
      if (!x.single && !y.single) {
        if (x.node->height >= y.node->height) {
          expand(a);
        } else {
          expand(b);
        }
        continue;
      }
      if (!x.single) {
        expand(a);
        continue;
      }
      if (!y.single) {
        expand(b);
        continue;
      }
      const K& kx = x.node->kv.first;
      const K& ky = y.node->kv.first;
      if (less_(kx, ky)) {
        a.pop_back();
        if (!call(f, kx, &x.node->kv.second, nullptr)) return;
      } else if (less_(ky, kx)) {
        b.pop_back();
        if (!call(f, ky, nullptr, &y.node->kv.second)) return;
      } else {
        a.pop_back();
        b.pop_back();
        if (!values_equal(x.node->kv.second, y.node->kv.second) &&
            !call(f, kx, &x.node->kv.second, &y.node->kv.second)) {
          return;
        }
      }
    }
    while (!a.empty()) {
      if (!report_all(a.back(), false, f)) return;
      a.pop_back();
    }
    while (!b.empty()) {
      if (!report_all(b.back(), true, f)) return;
      b.pop_back();
    }
  }

  static bool values_equal(const V& x, const V& y) {
    if constexpr (std::equality_comparable<V>) {
      return x == y;
    } else {
      return &x == &y;
    }
  }

  Ref root_;
  size_type size_ = 0;
  [[no_unique_address]] Compare less_{};
};

}  // namespace sketvane::base
