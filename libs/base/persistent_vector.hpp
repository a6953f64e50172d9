#pragma once

// PersistentVector: a sequence with structural sharing, for small values
// that copy as bytes and compare in order (ids, above all).
//
// Structure: a counted B+tree. Values live in leaves of up to 512 bytes; an
// inner node holds, per child, the number of values below it and the least
// and greatest of them. Indexing, inserting and erasing anywhere walk one
// root-to-leaf path (three steps at a hundred thousand values), and copying a
// vector copies one pointer. Nodes are immutable once shared: a change clones
// the shared nodes on its path and edits in place those only this vector
// owns, so a vector built by appending pays for no copies. A short list is
// one leaf sized to what it holds; an empty one holds no node at all.
//
// `find` steps over every subtree whose least and greatest values leave the
// value out. A list whose values mostly rise with their position (as the
// ids of layers added one after another do) is searched along about one
// path; a list in no order is scanned, leaf by leaf.
//
// A list longer than one leaf keeps its last values (up to a leaf's worth)
// in a tail outside the tree, in the node the vector points to, which also
// holds the tree of the values before them. An append, as a new layer on
// top of its siblings is, then copies at most the tail's values and takes
// one reference to the tree, instead of copying one inner node a level and
// taking a reference to each of their children; a full tail goes into the
// tree as one leaf, one path copy for a leaf's worth of appends. The plain
// tree, `PersistentTreeVector`, keeps no tail: tests hold the two equal.
//
// Erasing from a tree that an earlier version still shares would copy the
// path down to the value's leaf (four inner nodes of eight and a leaf of 64
// ids at a hundred thousand values) and drop the old path again with the
// version before. Instead the tail notes such erasures as up to kErasedCap
// runs of neighbouring tree positions, sorted, and every reader steps over
// them (an index is moved past the runs before it, runs of values end at
// them, a search takes a found value there as absent); an erasure beside a
// run makes it one longer, so removing siblings one after another, as a
// user deleting the layers of a stack one by one does, notes one run. Once
// the runs are full, or hold kErasedMost values, they go into the tree in
// one batch, so that neighbouring erasures share one copy of their path.
//
// Iterators are random access; they and the references they give stay valid
// until this vector object is changed or destroyed. Reference counts are
// atomic: snapshots may be read from any thread while another thread changes
// its own copy; one vector object is not itself safe for a write racing
// another access, like any standard container.

#include <algorithm>
#include <atomic>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/persistent_vector_nodes.hpp"

namespace sketvane::base {

template <class T, bool kAppendTail = true>
  requires std::is_trivially_copyable_v<T> && std::totally_ordered<T>
class PersistentVector : private detail::PersistentVectorNodes<T> {
  using Nodes = detail::PersistentVectorNodes<T>;
  using Nodes::kLeafCap;
  using Nodes::kInnerCap;
  using Nodes::kLeafMin;
  using Nodes::kInnerMin;
  using Nodes::kErasedCap;
  using Nodes::kErasedMost;
  using typename Nodes::Node;
  using typename Nodes::Inner;
  using Nodes::items;
  using Nodes::as_inner;
  using typename Nodes::TailRange;
  using Nodes::leaf_bytes;
  using Nodes::prefetch_node;
  using Nodes::kFrontAt;
  using Nodes::kErasedAt;
  using Nodes::kErasedLengthsAt;
  using Nodes::kTailRangeAt;
  using Nodes::kTailBytes;
  using Nodes::front_of;
  using Nodes::tail_range_of;
  using Nodes::widen_tail_range;
  using Nodes::erased_of;
  using Nodes::erased_lengths_of;
  using typename Nodes::Runs;
  using Nodes::may_follow;
  using Nodes::erase_range_in;
  using Nodes::drop_single_roots;
  using Nodes::copy_erased;
  using Nodes::new_tail;
  using Nodes::append_leaf;
  using Nodes::new_leaf;
  using Nodes::new_inner;
  using Nodes::free_node;
  using Nodes::retain;
  using Nodes::release;
  using Nodes::clone;
  using Nodes::own;
  using Nodes::own_leaf_with_room;
  using Nodes::total;
  using Nodes::set_kid;
  using Nodes::refresh;
  using Nodes::move_slot;
  using Nodes::open_slot;
  using Nodes::close_slot;
  using Nodes::leaf_insert;
  using Nodes::insert_in;
  using Nodes::erase_in;
  using Nodes::merge;
  using Nodes::set_in;
  using Nodes::find_in_from;
  using Nodes::find_in_looking;
  using Nodes::find_in;
  using Nodes::aligned_node;
  using Nodes::each_run;
  using Nodes::each_kept_run;
  using Nodes::build_tree;

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const T&;
  using const_reference = const T&;
  using Nodes::npos;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;

    const T& operator*() const {
      if (pos_ - first_ >= count_) find_leaf();
      return data_[pos_ - first_];
    }
    const T* operator->() const { return &**this; }
    const T& operator[](difference_type k) const { return *(*this + k); }

    const_iterator& operator++() {
      ++pos_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator t = *this;
      ++pos_;
      return t;
    }
    const_iterator& operator--() {
      --pos_;
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator t = *this;
      --pos_;
      return t;
    }
    const_iterator& operator+=(difference_type k) {
      pos_ = static_cast<std::size_t>(static_cast<difference_type>(pos_) + k);
      return *this;
    }
    const_iterator& operator-=(difference_type k) { return *this += -k; }
    friend const_iterator operator+(const_iterator it, difference_type k) { return it += k; }
    friend const_iterator operator+(difference_type k, const_iterator it) { return it += k; }
    friend const_iterator operator-(const_iterator it, difference_type k) { return it -= k; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.pos_) - static_cast<difference_type>(b.pos_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.pos_ == b.pos_; }
    friend std::strong_ordering operator<=>(const const_iterator& a, const const_iterator& b) {
      return a.pos_ <=> b.pos_;
    }

    // The index in the vector.
    std::size_t index() const { return pos_; }

   private:
    friend class PersistentVector;
    const_iterator(const PersistentVector* v, std::size_t pos) : v_(v), pos_(pos) {}

    const PersistentVector* v_ = nullptr;
    // Finds the leaf that holds pos_. A step on from the end of the leaf
    // before, as a walk in order makes, asks for the leaf after it as well:
    // the walk reaches that one next. Out of line: it runs once a leaf,
    // where every loop over a list inlines the step.
    [[gnu::noinline]] void find_leaf() const {
      const bool in_order = count_ != 0 && pos_ == first_ + count_;
      v_->locate(pos_, data_, first_, count_, in_order);
    }

    std::size_t pos_ = 0;
    // The leaf that holds [first_, first_ + count_), found on first use.
    mutable const T* data_ = nullptr;
    mutable std::size_t first_ = 0;
    mutable std::size_t count_ = 0;
  };
  using iterator = const_iterator;

  // Walks backwards keeping the leaf it found, which std::reverse_iterator,
  // dereferencing a fresh copy each time, would look up again per value.
  class const_reverse_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_reverse_iterator() = default;
    explicit const_reverse_iterator(const_iterator base) : at_(base) { --at_; }

    // The iterator one past the value, as std::reverse_iterator::base().
    const_iterator base() const { return std::next(at_); }
    const T& operator*() const { return *at_; }
    const T* operator->() const { return &*at_; }
    const T& operator[](difference_type k) const { return at_[-k]; }
    const_reverse_iterator& operator++() {
      --at_;
      return *this;
    }
    const_reverse_iterator operator++(int) {
      const_reverse_iterator t = *this;
      --at_;
      return t;
    }
    const_reverse_iterator& operator--() {
      ++at_;
      return *this;
    }
    const_reverse_iterator operator--(int) {
      const_reverse_iterator t = *this;
      ++at_;
      return t;
    }
    const_reverse_iterator& operator+=(difference_type k) {
      at_ -= k;
      return *this;
    }
    const_reverse_iterator& operator-=(difference_type k) {
      at_ += k;
      return *this;
    }
    friend const_reverse_iterator operator+(const_reverse_iterator it, difference_type k) { return it += k; }
    friend const_reverse_iterator operator+(difference_type k, const_reverse_iterator it) { return it += k; }
    friend const_reverse_iterator operator-(const_reverse_iterator it, difference_type k) { return it -= k; }
    friend difference_type operator-(const const_reverse_iterator& a, const const_reverse_iterator& b) {
      return b.at_ - a.at_;
    }
    friend bool operator==(const const_reverse_iterator& a, const const_reverse_iterator& b) { return a.at_ == b.at_; }
    friend std::strong_ordering operator<=>(const const_reverse_iterator& a, const const_reverse_iterator& b) {
      // rend() sits at index -1, so compare signed distances.
      return (a - b) <=> 0;
    }

   private:
    const_iterator at_;
  };
  using reverse_iterator = const_reverse_iterator;

  PersistentVector() = default;
  PersistentVector(std::initializer_list<T> items) { assign(std::span<const T>(items.begin(), items.size())); }
  explicit PersistentVector(const std::vector<T>& items) { assign(std::span<const T>(items)); }
  explicit PersistentVector(std::span<const T> items) { assign(items); }
  template <std::input_iterator It>
  PersistentVector(It first, It last) {
    for (; first != last; ++first) push_back(*first);
  }
  PersistentVector(const PersistentVector& o) : head_(o.head_), size_(o.size_) {
    retain(head_);
  }
  PersistentVector(PersistentVector&& o) noexcept : head_(o.head_), size_(o.size_) {
    o.head_ = nullptr;
    o.size_ = 0;
  }
  PersistentVector& operator=(const PersistentVector& o) {
    if (this != &o) {
      PersistentVector t(o);
      swap(t);
    }
    return *this;
  }
  PersistentVector& operator=(PersistentVector&& o) noexcept {
    if (this != &o) {
      PersistentVector t(std::move(o));
      swap(t);
    }
    return *this;
  }
  PersistentVector& operator=(std::initializer_list<T> items) {
    assign(std::span<const T>(items.begin(), items.size()));
    return *this;
  }
  PersistentVector& operator=(const std::vector<T>& items) {
    assign(std::span<const T>(items));
    return *this;
  }
  ~PersistentVector() { release(head_); }

  // Asks for the count of the node the vector points to, which copying or
  // dropping the vector writes: a hint for loops over many vectors (nothing
  // is read).
  void prefetch_count() const {
    if (head_) prefetch(head_);
  }

  void swap(PersistentVector& o) noexcept {
    std::swap(head_, o.head_);
    std::swap(size_, o.size_);
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  // The value at the index; the index must be below size().
  const T& operator[](std::size_t i) const {
    const T* data = nullptr;
    std::size_t first = 0;
    std::size_t count = 0;
    locate(i, data, first, count);
    return data[i - first];
  }
  const T& at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("PersistentVector::at");
    return (*this)[i];
  }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[size_ - 1]; }

  // The index of the first value equal to `v`, or npos.
  std::size_t index_of(const T& v) const {
    if (const Node* f = tree()) {
      if (const std::size_t i = find_in(f, v, 0); i != npos) {
        if (erased().empty()) return i;
        if (const std::size_t p = next_kept(f, v, i); p != npos) return to_logical(p);
      }
    }
    if constexpr (kAppendTail) {
      if (head_ && tail_may_hold(v)) {
        const T* it = items(head_);
        const std::size_t at = tree_size();
        for (int i = 0; i < head_->count; ++i) {
          if (it[i] == v) return at + static_cast<std::size_t>(i);
        }
      }
    }
    return npos;
  }
  // The index of the first value equal to `v` at or after `start`, or npos.
  std::size_t index_from(const T& v, std::size_t start) const {
    if (start >= size_) return npos;
    if (const Node* f = tree(); f && start < tree_size()) {
      if (const std::size_t i = next_kept(f, v, find_in_from(f, v, 0, to_physical(start))); i != npos)
        return to_logical(i);
    }
    if constexpr (kAppendTail) {
      if (head_ && tail_may_hold(v)) {
        const T* it = items(head_);
        const std::size_t at = tree_size();
        for (std::size_t i = start > at ? start - at : 0; i < head_->count; ++i) {
          if (it[i] == v) return at + i;
        }
      }
    }
    return npos;
  }
  // The index of the first value equal to `v` in the tail, or npos (always
  // npos in the plain tree).
  std::size_t index_in_tail(const T& v) const {
    if constexpr (kAppendTail) {
      if (head_ && tail_may_hold(v)) {
        const T* it = items(head_);
        const T* hit = std::find(it, it + head_->count, v);
        if (hit != it + head_->count) return tree_size() + static_cast<std::size_t>(hit - it);
      }
    }
    return npos;
  }
  const_iterator find(const T& v) const {
    const std::size_t i = index_of(v);
    return const_iterator(this, i == npos ? size_ : i);
  }
  bool contains(const T& v) const { return index_of(v) != npos; }

  // f(std::span<const T>) for each leaf in order: the values as runs of
  // adjacent memory, for a caller that reads them in bulk.
  template <class F>
  void for_each_run(F&& f) const {
    if (const Node* t = tree()) {
      if (const Runs gone = erased(); gone.empty()) {
        each_run(t, f);
      } else {
        std::size_t base = 0;
        int next = 0;
        each_kept_run(t, f, base, gone, next);
      }
    }
    if constexpr (kAppendTail) {
      if (head_ && head_->count > 0) f(std::span<const T>(items(head_), head_->count));
    }
  }

  // A plain copy, for code written against vectors: the copy costs the
  // length of the list, as a vector's copy does.
  operator std::vector<T>() const { return to_vector(); }

  std::vector<T> to_vector() const {
    std::vector<T> out;
    out.reserve(size_);
    for_each_run([&](std::span<const T> run) { out.insert(out.end(), run.begin(), run.end()); });
    return out;
  }

  // ---- changes ----

  void clear() {
    release(head_);
    head_ = nullptr;
    size_ = 0;
  }
  void assign(std::span<const T> items) { *this = build(items); }

  void push_back(const T& v) { insert_at(size_, v); }
  void pop_back() { erase_at(size_ - 1); }
  // Puts the value before the index; the index must be at most size().
  void insert_at(std::size_t pos, const T& v) {
    if (!head_) {
      head_ = new_leaf(4);
      items(head_)[0] = v;
      head_->count = 1;
      size_ = 1;
      return;
    }
    if constexpr (kAppendTail) {
      if (pos >= tree_size()) {
        if (head_->count == kLeafCap) {
          flush_tail();
        } else {
          Node* t = own_leaf_with_room(head_, std::min<int>(kLeafCap, head_->count < head_->cap ? 0 : head_->cap * 2));
          widen_tail_range(t, v);
          leaf_insert(t, static_cast<int>(pos - tree_size()), v);
          ++size_;
          return;
        }
        // The tail is empty now and the rest is in the tree.
        if (pos == size_) {
          widen_tail_range(head_, v);
          leaf_insert(head_, 0, v);
          ++size_;
          return;
        }
      }
      own(head_);
    }
    Node*& tree = tree_ref();
    const bool at_end = pos == size_;
    if constexpr (kAppendTail) {
      // The runs of erased positions after the new value move up with the
      // values; the new value's place is kept, so no run covers it.
      if (head_->erased != 0) {
        const std::size_t q = to_physical(pos);
        std::size_t* gone = erased_of(head_);
        for (int k = 0; k < head_->erased; ++k) gone[k] += gone[k] >= q;
        pos = q;
      }
    }
    if (Node* right = insert_in(tree, pos, v, at_end)) {
      Inner* top = new_inner(static_cast<std::uint8_t>(tree->height + 1));
      top->count = 2;
      set_kid(top, 0, tree);
      set_kid(top, 1, right);
      tree = top;
    }
    ++size_;
  }
  const_iterator insert(const_iterator at, const T& v) {
    const std::size_t pos = at.pos_;
    insert_at(pos, v);
    return const_iterator(this, pos);
  }
  template <std::input_iterator It>
  const_iterator insert(const_iterator at, It first, It last) {
    const std::size_t pos = at.pos_;
    std::size_t i = pos;
    for (; first != last; ++first) insert_at(i++, *first);
    return const_iterator(this, pos);
  }
  // Removes the value at the index; the index must be below size().
  void erase_at(std::size_t pos) { erase_at_looking(pos, nullptr, nullptr); }
  const_iterator erase(const_iterator at) {
    const std::size_t pos = at.pos_;
    erase_at(pos);
    return const_iterator(this, pos);
  }
  const_iterator erase(const_iterator first, const_iterator last) {
    const std::size_t pos = first.pos_;
    for (std::size_t k = last.pos_ - first.pos_; k > 0; --k) erase_at(pos);
    return const_iterator(this, pos);
  }
  // Replaces the value at the index; the index must be below size().
  void set(std::size_t pos, const T& v) {
    if constexpr (kAppendTail) {
      own(head_);
      const std::size_t at = tree_size();
      if (pos >= at) {
        widen_tail_range(head_, v);
        items(head_)[pos - at] = v;
        return;
      }
    }
    set_in(tree_ref(), to_physical(pos), v);
  }
  // Removes every value equal to `v`; the number removed.
  std::size_t erase_value(const T& v) {
    std::size_t n = 0;
    // The values before one found are not equal to `v`, so each search
    // after an erase starts where the erased value was. An erase in the
    // tree tells on its way whether the tree may hold another after it;
    // when it cannot, only the tail is searched.
    std::size_t i = npos;
    if (!note_first_erased(v, n, i)) i = index_of(v);
    for (; i != npos; ++n) {
      if (kAppendTail && i >= tree_size()) {
        erase_at(i);
        i = index_from(v, i);
        continue;
      }
      bool later = false;
      erase_at_looking(i, &v, &later);
      i = later ? index_from(v, i) : index_in_tail(v);
    }
    return n;
  }

  // True when both hold the very same nodes: equal without looking.
  bool same_nodes(const PersistentVector& o) const { return head_ == o.head_; }

  // Whether the first `count` values of both are equal (false when either
  // is shorter). Subtrees the two share at the same index are not read, so
  // comparing a list with a copy that gained or lost a few values costs
  // about the length of a few paths.
  bool equal_prefix(const PersistentVector& o, std::size_t count) const {
    if (count > size_ || count > o.size_) return false;
    if (count == 0 || head_ == o.head_) return true;
    std::size_t at = 0;
    if (const Node* tree = this->tree()) {
      at = tree_size();
      const_iterator j = o.begin();
      // Two lists that differ only past their trees (a few appends apart)
      // share the tree whole.
      if (erased().empty() && o.erased().empty()) {
        if (tree != o.tree() && !equal_from(tree, 0, at, aligned_node(o.tree(), 0, tree->height), o, count, j))
          return false;
      } else if (tree != o.tree() || !erased().same(o.erased())) {
        if (!equal_kept(tree, 0, at + erased().values(), o, count, j)) return false;
      }
    }
    if constexpr (kAppendTail) {
      if (at < count) {
        const T* v = items(head_);
        const_iterator j(&o, at);
        for (std::size_t i = 0; at + i < count; ++i, ++j) {
          if (!(v[i] == *j)) return false;
        }
      }
    }
    return true;
  }

  friend bool operator==(const PersistentVector& a, const PersistentVector& b) {
    return a.size_ == b.size_ && a.equal_prefix(b, a.size_);
  }
  friend bool operator==(const PersistentVector& a, const std::vector<T>& b) {
    return a.size_ == b.size() && std::equal(b.begin(), b.end(), a.begin());
  }

 private:
  // Whether the tail may hold `v`: a tail with a tree in front keeps a
  // range around its values, so that a search for a value the tree holds
  // (a removed layer among its siblings, whose ids rise with their places)
  // does not read the tail's values to find it absent there. Erasing from
  // the tail leaves the range as it was, around the values that stay.
  bool tail_may_hold(const T& v) const {
    if (!head_->has_front) return true;
    if (head_->count == 0) return false;
    const TailRange& r = tail_range_of(head_);
    return !(v < r.lo) && !(r.hi < v);
  }
  Runs erased() const {
    if constexpr (kAppendTail) {
      if (head_ && head_->erased != 0) return {erased_of(head_), erased_lengths_of(head_), head_->erased};
    }
    return {};
  }
  // Whether one more erasure may be noted beside the tree: a run left for
  // it, as it may start one, and the values noted below the most.
  bool note_has_room() const {
    const Runs gone = erased();
    return gone.n < kErasedCap && gone.values() < kErasedMost;
  }
  // The position in the tree of the value at index i (below tree_size()).
  std::size_t to_physical(std::size_t i) const {
    const Runs gone = erased();
    for (int k = 0; k < gone.n && gone.start[k] <= i; ++k) i += gone.len[k];
    return i;
  }
  // The index of the value at position p of the tree, which is not erased.
  std::size_t to_logical(std::size_t p) const { return p - erased_below(p); }
  // How many erased positions lie below p.
  std::size_t erased_below(std::size_t p) const {
    const Runs gone = erased();
    std::size_t below = 0;
    for (int k = 0; k < gone.n && gone.start[k] < p; ++k) {
      below += std::min<std::size_t>(gone.len[k], p - gone.start[k]);
    }
    return below;
  }
  // The first position at or after p (npos for none) that holds `v` and is
  // not erased; p is npos or a position holding `v`. A search goes on past
  // the end of the run that covers a found position.
  std::size_t next_kept(const Node* tree, const T& v, std::size_t p) const {
    const Runs gone = erased();
    for (std::size_t end = 0; p != npos && (end = gone.end_over(p)) != npos;) {
      p = find_in_from(tree, v, 0, end);
    }
    return p;
  }
  // Takes the erased values out of the tree, run by run from the last, so
  // that the runs before keep their positions; the first copies the path
  // they share, and the others find it this vector's own. The tail is this
  // vector's own.
  void fold_erased() {
    Node*& tree = tree_ref();
    const Runs gone = erased();
    for (int k = gone.n - 1; k >= 0; --k) erase_range_in(tree, gone.start[k], gone.len[k]);
    head_->erased = 0;
    drop_single_roots(tree);
  }

  // The values in the tail: those past the tree.
  std::size_t tail_count() const {
    if constexpr (kAppendTail) return head_ ? head_->count : 0;
    return 0;
  }
  std::size_t tree_size() const { return size_ - tail_count(); }
  // The tree of the values before the tail; null for none.
  const Node* tree() const {
    if constexpr (kAppendTail) return head_ && head_->has_front ? front_of(head_) : nullptr;
    return head_;
  }
  // The same for a change: the tail is owned and holds a tree.
  Node*& tree_ref() {
    if constexpr (kAppendTail) return front_of(head_);
    return head_;
  }
  // Moves the full tail's values into the tree as its last leaf, leaving
  // an empty tail this vector owns.
  void flush_tail() {
    Node* old = head_;
    if (!old->has_front) {
      // A list of one full leaf: the leaf is the tree, reference and all.
      head_ = new_tail(old);
      return;
    }
    Node* leaf = new_leaf(kLeafCap);
    std::memcpy(items(leaf), items(old), old->count * sizeof(T));
    leaf->count = old->count;
    if (old->refs.load(std::memory_order_acquire) != 1) {
      Node* tree = front_of(old);
      retain(tree);
      head_ = new_tail(tree);
      copy_erased(head_, old);
      release(old);
    } else {
      old->count = 0;
    }
    Node*& tree = front_of(head_);
    if (!tree) {
      tree = leaf;
      return;
    }
    if (Node* right = append_leaf(tree, leaf)) {
      Inner* top = new_inner(static_cast<std::uint8_t>(tree->height + 1));
      top->count = 2;
      set_kid(top, 0, tree);
      set_kid(top, 1, right);
      tree = top;
    }
  }

  // erase_at; with `look`, also tells in `later` whether a value equal to
  // it may follow the erased one in the tree (a rest of its leaf holding
  // one, or a subtree after it whose range holds it), as found on the way
  // down and up the path the erase walks anyway. A value erased from the
  // tail leaves `later` as it was.
  void erase_at_looking(std::size_t pos, const T* look, bool* later) {
    if constexpr (kAppendTail) {
      const std::size_t at = tree_size();
      if (pos >= at) {
        Node* t = own(head_);
        T* it = items(t);
        const std::size_t k = pos - at;
        std::memmove(it + k, it + k + 1, (t->count - k - 1) * sizeof(T));
        --t->count;
        // An empty tail stays while the tree holds values: the next
        // append fills it again.
        if (--size_ == 0) clear();
        return;
      }
      own(head_);
      Node*& tree = tree_ref();
      if (head_->erased != 0 || tree->refs.load(std::memory_order_acquire) != 1) {
        if (note_has_room()) {
          const std::size_t p = to_physical(pos);
          if (look) *later = may_follow(tree, p, *look);
          note_erased(p);
          return;
        }
        fold_erased();
      }
    }
    Node*& tree = tree_ref();
    (void)erase_in(tree, pos, look, later);
    --size_;
    if (size_ == tail_count()) {
      release(tree);
      tree = nullptr;
      if (size_ == 0) clear();
      return;
    }
    drop_single_roots(tree);
  }
  // The first search of erase_value where its erase would be noted (the
  // tree is shared or holds notes already, and there is room for one
  // more): the walk that finds the first value equal to `v` in the tree
  // also tells whether the tree may hold another after it, and the note
  // is taken on its position, with no second walk down to it. Sets `n` to
  // the number erased and `i` to where the search goes on; false, with
  // nothing changed, where the erase would not be noted or the value found
  // is erased already (the general search steps over it).
  bool note_first_erased(const T& v, std::size_t& n, std::size_t& i) {
    if constexpr (kAppendTail) {
      const Node* tree = this->tree();
      if (!tree || !note_has_room()) return false;
      if (head_->erased == 0 && head_->refs.load(std::memory_order_acquire) == 1 &&
          tree->refs.load(std::memory_order_acquire) == 1)
        return false;
      bool later = false;
      const std::size_t p = find_in_looking(tree, v, 0, later);
      if (p == npos) {
        i = index_in_tail(v);
        return true;
      }
      if (erased().end_over(p) != npos) return false;
      i = to_logical(p);
      own(head_);
      note_erased(p);
      n = 1;
      i = later ? index_from(v, i) : index_in_tail(v);
      return true;
    } else {
      (void)v, (void)n, (void)i;
      return false;
    }
  }
  // Notes the value at position p of the tree, which is not erased, as
  // erased; the tail is this vector's own and has room. A position just
  // after a run or just before one makes it one longer, and one between
  // two runs joins them.
  void note_erased(std::size_t p) {
    std::size_t* start = erased_of(head_);
    std::uint16_t* len = erased_lengths_of(head_);
    const int n = head_->erased;
    // The first run after p.
    int k = 0;
    while (k < n && start[k] < p) ++k;
    const bool after_run = k > 0 && start[k - 1] + len[k - 1] == p;
    const bool before_run = k < n && start[k] == p + 1;
    if (after_run && before_run) {
      len[k - 1] = static_cast<std::uint16_t>(len[k - 1] + 1 + len[k]);
      for (int j = k; j + 1 < n; ++j) {
        start[j] = start[j + 1];
        len[j] = len[j + 1];
      }
      --head_->erased;
    } else if (after_run) {
      ++len[k - 1];
    } else if (before_run) {
      start[k] = p;
      ++len[k];
    } else {
      for (int j = n; j > k; --j) {
        start[j] = start[j - 1];
        len[j] = len[j - 1];
      }
      start[k] = p;
      len[k] = 1;
      ++head_->erased;
    }
    --size_;
    if (size_ == tail_count()) {
      // Nothing of the tree is left.
      release(tree_ref());
      tree_ref() = nullptr;
      head_->erased = 0;
      if (size_ == 0) clear();
    }
  }

  // The leaf that holds index i: its values and the range of indexes they
  // hold. With `ahead`, for a walk in order, the next leaf under the same
  // parent is asked for as well (see prefetch_node).
  void locate(std::size_t i, const T*& data, std::size_t& first, std::size_t& count, bool ahead = false) const {
    if constexpr (kAppendTail) {
      if (const std::size_t at = tree_size(); i >= at) {
        data = items(head_);
        first = at;
        count = head_->count;
        return;
      }
    }
    const Runs gone = erased();
    // The position in the tree, and the runs of erased positions around it.
    std::size_t p = i;
    int g = 0;
    for (; g < gone.n && gone.start[g] <= p; ++g) p += gone.len[g];
    const Node* n = tree();
    first = 0;
    while (n->height > 0) {
      const Inner* in = as_inner(n);
      int k = 0;
      while (k + 1 < in->count && p - first >= in->sizes[k]) {
        first += in->sizes[k];
        ++k;
      }
      if (ahead && in->height == 1 && k + 1 < in->count) prefetch_node(in->kids[k + 1]);
      n = in->kids[k];
    }
    data = items(n);
    count = n->count;
    if (gone.empty()) return;
    // The run of the leaf between the runs of erased positions around p.
    std::size_t from = first;
    std::size_t to = first + count;
    if (g > 0) from = std::max(from, gone.end(g - 1));
    if (g < gone.n) to = std::min(to, gone.start[g]);
    data += from - first;
    count = to - from;
    first = i - (p - from);
  }
  // Node n of this vector holds the `len` values from index `start`; `m` is
  // the node of `o` at the same height that begins there too, or null. The
  // partners of n's children are found among m's children as the two are
  // walked side by side, so comparing lists that share all but a few paths
  // reads those paths and the nodes beside them once.
  bool equal_from(const Node* n, std::size_t start, std::size_t len, const Node* m, const PersistentVector& o,
                  std::size_t count, const_iterator& j) const {
    if (start >= count) return true;
    if (n == m) return true;
    if (n->height == 0) {
      const T* v = items(n);
      const std::size_t stop = std::min(len, count - start);
      j = const_iterator(&o, start);
      for (std::size_t i = 0; i < stop; ++i, ++j) {
        if (!(v[i] == *j)) return false;
      }
      return true;
    }
    const Inner* in = as_inner(n);
    const Inner* im = m ? as_inner(m) : nullptr;
    // Where m's child mk begins.
    std::size_t m_at = start;
    int mk = 0;
    for (int k = 0; k < in->count && start < count; ++k) {
      const Node* partner = nullptr;
      if (im) {
        while (mk < im->count && m_at < start) m_at += im->sizes[mk++];
        if (mk < im->count && m_at == start) partner = im->kids[mk];
      }
      if (!equal_from(in->kids[k], start, in->sizes[k], partner, o, count, j)) return false;
      start += in->sizes[k];
    }
    return true;
  }
  // equal_prefix's walk where either vector has erased positions: node n
  // of this vector's tree holds the `len` positions from `at`. A node with
  // no erased value of this vector is read no further when `o` holds the
  // same node, with none of its values erased, at the same index.
  bool equal_kept(const Node* n, std::size_t at, std::size_t len, const PersistentVector& o, std::size_t count,
                  const_iterator& j) const {
    const std::size_t below = erased_below(at);
    const std::size_t start = at - below;
    if (start >= count) return true;
    if (erased_below(at + len) == below && start < o.tree_size()) {
      const std::size_t q = o.to_physical(start);
      if (aligned_node(o.tree(), q, n->height) == n && o.erased_below(q + len) == o.erased_below(q)) return true;
    }
    if (n->height == 0) {
      const T* v = items(n);
      const Runs gone = erased();
      // The first run that ends past the leaf's first position.
      int g = 0;
      while (g < gone.n && gone.end(g) <= at) ++g;
      j = const_iterator(&o, start);
      std::size_t i = start;
      for (std::size_t k = 0; k < len && i < count; ++k) {
        if (g < gone.n && gone.start[g] <= at + k) {
          if (at + k + 1 == gone.end(g)) ++g;
          continue;
        }
        if (!(v[k] == *j)) return false;
        ++j;
        ++i;
      }
      return true;
    }
    const Inner* in = as_inner(n);
    for (int k = 0; k < in->count; ++k) {
      if (!equal_kept(in->kids[k], at, in->sizes[k], o, count, j)) return false;
      at += in->sizes[k];
    }
    return true;
  }

  // A vector of the values with full leaves, built bottom up.
  static PersistentVector build(std::span<const T> values) {
    PersistentVector out;
    if (values.empty()) return out;
    out.size_ = values.size();
    if (kAppendTail && values.size() > static_cast<std::size_t>(kLeafCap)) {
      // The last values, one to a leaf's worth, make the tail.
      const std::size_t in_tail = (values.size() - 1) % kLeafCap + 1;
      const std::size_t in_tree = values.size() - in_tail;
      out.head_ = new_tail(build_tree(values.first(in_tree)));
      std::memcpy(items(out.head_), values.data() + in_tree, in_tail * sizeof(T));
      const auto [lo, hi] = std::minmax_element(values.begin() + in_tree, values.end());
      tail_range_of(out.head_) = {*lo, *hi};
      out.head_->count = static_cast<std::uint16_t>(in_tail);
      return out;
    }
    out.head_ = build_tree(values);
    return out;
  }

  // The tail (with the tree before it) or, in the plain tree and in a list
  // of one leaf, the root.
  Node* head_ = nullptr;
  std::size_t size_ = 0;
};

// The same sequence kept as the tree alone: the reference the tail is
// tested against.
template <class T>
using PersistentTreeVector = PersistentVector<T, false>;

// Child lists hold ids: that instantiation is compiled once, in the base
// library, instead of in every file that copies or drops a layer record.
extern template class PersistentVector<std::uint64_t>;

}  // namespace sketvane::base
