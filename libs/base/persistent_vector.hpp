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

#include "base/node_blocks.hpp"
#include "base/prefetch.hpp"
#include "base/shared_count.hpp"

namespace sketvane::base {

template <class T, bool kAppendTail = true>
  requires std::is_trivially_copyable_v<T> && std::totally_ordered<T>
class PersistentVector {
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

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const T&;
  using const_reference = const T&;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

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
