#pragma once

// Values shared by the copies of the record that holds them until one of
// them writes: the out-of-line fields of layer records, and the lists of a
// document that most edits leave alone.

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "base/prefetch.hpp"
#include "base/shared_count.hpp"

namespace sketvane::doc {

// A field of a layer record kept out of line and shared by the copies of the
// record until one of them writes to it. An absent record reads as the
// type's default, so the many layers that never set the field pay for one
// pointer and no allocation. Equality compares the values.
//
// The handle is one pointer to a block that holds the count beside the
// value, where a shared pointer takes two: a layer record holds seven of
// these, and each pass that copies records of a document larger than the
// caches reads and writes every byte of them from memory.
//
// `Blocks` says where the blocks come from (`take(bytes)`, `give(block,
// bytes)`); by default the general allocator.
struct PlainBlocks {
  static void* take(std::size_t bytes) { return ::operator new(bytes); }
  static void give(void* block, std::size_t) noexcept { ::operator delete(block); }
};

template <class T, class Blocks = PlainBlocks>
class SharedField {
 public:
  SharedField() = default;
  SharedField(const T& v) : block_(new Block(v)) {}
  SharedField(T&& v) : block_(new Block(std::move(v))) {}
  SharedField(const SharedField& o) noexcept : block_(o.block_) { retain(); }
  SharedField(SharedField&& o) noexcept : block_(std::exchange(o.block_, nullptr)) {}
  SharedField& operator=(const SharedField& o) noexcept {
    SharedField(o).swap(*this);
    return *this;
  }
  SharedField& operator=(SharedField&& o) noexcept {
    SharedField(std::move(o)).swap(*this);
    return *this;
  }
  SharedField& operator=(const T& v) {
    if (unique()) {
      block_->value = v;
    } else {
      SharedField(v).swap(*this);
    }
    return *this;
  }
  SharedField& operator=(T&& v) {
    if (unique()) {
      block_->value = std::move(v);
    } else {
      SharedField(std::move(v)).swap(*this);
    }
    return *this;
  }
  ~SharedField() { release(); }

  const T& get() const { return block_ ? block_->value : default_value(); }
  const T& operator*() const { return get(); }
  const T* operator->() const { return &get(); }
  operator const T&() const { return get(); }

  // A writable value that only this handle holds; valid until the handle is
  // copied, assigned or destroyed.
  T& mut() {
    if (!block_) {
      block_ = new Block();
    } else if (!unique()) {
      SharedField(std::as_const(block_->value)).swap(*this);
    }
    return block_->value;
  }

  // True when both handles hold the very same record (or both none).
  bool same_record(const SharedField& o) const { return block_ == o.block_; }

  // Asks for the count of the shared value, which copying or dropping the
  // field writes; nothing is read.
  void prefetch_count() const {
    if (block_) base::prefetch(block_);
  }

  static const T& default_value() {
    static const T v{};
    return v;
  }

  friend bool operator==(const SharedField& a, const SharedField& b) {
    return a.block_ == b.block_ || a.get() == b.get();
  }

 private:
  struct Block {
    static void* operator new(std::size_t bytes) { return Blocks::take(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept { Blocks::give(block, bytes); }
    Block() : value() {}
    explicit Block(const T& v) : value(v) {}
    explicit Block(T&& v) : value(std::move(v)) {}
    std::atomic<std::size_t> refs{1};
    T value;
  };

  void swap(SharedField& o) noexcept { std::swap(block_, o.block_); }
  // Plain loads and stores while the process has one thread (see
  // base/shared_count.hpp).
  void retain() const {
    if (block_) base::retain_count(block_->refs);
  }
  void release() {
    if (!block_ || !base::release_count(block_->refs)) return;
    delete block_;
  }
  bool unique() const {
    // Pairs with the release in the other holders' final decrement, so their
    // reads finish before our writes begin.
    return block_ && block_->refs.load(std::memory_order_acquire) == 1;
  }

  Block* block_ = nullptr;
};

// A shared list field that reads like the vector it holds.
template <class T>
class SharedList : public SharedField<std::vector<T>> {
  using Base = SharedField<std::vector<T>>;

 public:
  using Base::Base;
  using Base::operator=;
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;
  SharedList(std::initializer_list<T> items) : Base(std::vector<T>(items)) {}
  SharedList& operator=(std::initializer_list<T> items) {
    Base::operator=(std::vector<T>(items));
    return *this;
  }

  const_iterator begin() const { return this->get().begin(); }
  const_iterator end() const { return this->get().end(); }
  std::size_t size() const { return this->get().size(); }
  bool empty() const { return this->get().empty(); }
  const T& operator[](std::size_t i) const { return this->get()[i]; }
  const T& front() const { return this->get().front(); }
  const T& back() const { return this->get().back(); }
  const T* data() const { return this->get().data(); }
};

// A shared optional field that reads like the optional it holds.
template <class T>
class SharedOptional : public SharedField<std::optional<T>> {
  using Base = SharedField<std::optional<T>>;

 public:
  using Base::Base;
  using Base::operator=;
  SharedOptional(const T& v) : Base(std::optional<T>(v)) {}
  SharedOptional(T&& v) : Base(std::optional<T>(std::move(v))) {}
  SharedOptional(std::nullopt_t) {}
  SharedOptional& operator=(const T& v) {
    Base::operator=(std::optional<T>(v));
    return *this;
  }
  SharedOptional& operator=(T&& v) {
    Base::operator=(std::optional<T>(std::move(v)));
    return *this;
  }
  SharedOptional& operator=(std::nullopt_t) {
    reset();
    return *this;
  }

  bool has_value() const { return this->get().has_value(); }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *this->get(); }
  const T* operator->() const { return &*this->get(); }
  const T& value() const { return this->get().value(); }
  void reset() { *this = SharedOptional(); }
};

}  // namespace sketvane::doc
