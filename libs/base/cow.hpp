#pragma once

// Cow<T>: a shared, immutable record that is copied only when someone who
// shares it wants to change it.
//
// Copying a Cow shares the record. `make_mut()` gives a writable reference,
// first copying the record when any other Cow (or shared_ptr) still holds it,
// so a change is never seen through another handle. A Cow is never empty.
//
// Thread-safety follows std::shared_ptr: distinct Cow objects may be used on
// different threads even when they share a record; a shared record is only
// ever read. One Cow object must not be changed while another thread uses
// that same object.
//
// `Blocks` says where the blocks that hold a record and its count come from
// (`take(bytes)`, `give(block, bytes)`); by default the general allocator,
// through std::make_shared.

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/prefetch.hpp"

namespace sketvane::base {

// The blocks of std::make_shared: the general allocator's.
struct GeneralBlocks {};

// The standard allocator interface over `take` and `give` of `Blocks`, for
// std::allocate_shared, which asks it for one block of the record and its
// count together.
template <class U, class Blocks>
struct BlocksAllocator {
  using value_type = U;
  BlocksAllocator() = default;
  template <class V>
  BlocksAllocator(const BlocksAllocator<V, Blocks>&) noexcept {}
  U* allocate(std::size_t n) { return static_cast<U*>(Blocks::take(n * sizeof(U))); }
  void deallocate(U* p, std::size_t n) noexcept { Blocks::give(p, n * sizeof(U)); }
  template <class V>
  friend bool operator==(const BlocksAllocator&, const BlocksAllocator<V, Blocks>&) noexcept {
    return true;
  }
};

template <class T, class Blocks = GeneralBlocks>
class Cow {
 public:
  Cow()
    requires std::default_initializable<T>
      : p_(make_record()) {}
  Cow(const T& value) : p_(make_record(value)) {}
  Cow(T&& value) : p_(make_record(std::move(value))) {}

  // Adopts an existing shared record. A null pointer gives a default record
  // so that no Cow is ever empty. The record may have been created const, so
  // the first make_mut() always copies it.
  explicit Cow(std::shared_ptr<const T> p)
    requires std::default_initializable<T>
      : Cow(Tag{}, p ? p : make_record(), p != nullptr) {}

  template <class... Args>
  static Cow make(Args&&... args) {
    return Cow(Tag{}, make_record(std::forward<Args>(args)...), false);
  }

  const T& get() const { return *p_; }
  const T& operator*() const { return *p_; }
  const T* operator->() const { return p_.get(); }

  // The shared record, for code that keeps shared_ptrs.
  const std::shared_ptr<const T>& shared() const { return p_; }

  // Hints for loops over many handles, which ask for the memory of the
  // handles a few places ahead so that their misses to memory overlap
  // instead of following one another. Each step reads only what the one
  // before asked for: the count, then the record.
  //
  // The count, which copying or dropping the handle writes. The standard
  // shared pointer made by make_shared (or allocate_shared with an
  // allocator that holds nothing) keeps it in front of the record; for
  // a record adopted from elsewhere the fetch is merely of no use.
  void prefetch_count() const { prefetch(reinterpret_cast<const void*>(front())); }
  // Once the count is at hand: the record, which dropping the last handle
  // reads, when this handle is its last.
  void prefetch_record_if_last() const {
    if (p_.use_count() == 1) prefetch_bytes(reinterpret_cast<const void*>(front()), kFront + sizeof(T));
  }
  // Once the record is at hand: what dropping it reads beyond it,
  // `T::prefetch_parts()`, when this handle is its last.
  void prefetch_parts() const {
    if constexpr (requires(const T& t) { t.prefetch_parts(); }) {
      if (p_.use_count() == 1) p_->prefetch_parts();
    }
  }

  // True when both handles hold the very same record.
  bool same_record(const Cow& o) const { return p_ == o.p_; }

  // A writable reference to a record only this handle holds. It stays valid
  // until this handle is copied, assigned or destroyed.
  T& make_mut() {
    if (adopted_ || p_.use_count() != 1) {
      p_ = make_record(*p_);
      adopted_ = false;
    } else {
      // Pairs with the release in the other holders' final decrement, so
      // their reads finish before our writes begin.
      std::atomic_thread_fence(std::memory_order_acquire);
    }
    // Every record not adopted was created here as a non-const T.
    return const_cast<T&>(*p_);
  }

  friend bool operator==(const Cow& a, const Cow& b)
    requires std::equality_comparable<T>
  {
    return a.p_ == b.p_ || *a.p_ == *b.p_;
  }

 private:
  struct Tag {};
  template <class... Args>
  static std::shared_ptr<T> make_record(Args&&... args) {
    if constexpr (std::is_same_v<Blocks, GeneralBlocks>) {
      return std::make_shared<T>(std::forward<Args>(args)...);
    } else {
      return std::allocate_shared<T>(BlocksAllocator<T, Blocks>{}, std::forward<Args>(args)...);
    }
  }
  // Where the count in front of a record made by make_shared or
  // allocate_shared begins.
  static constexpr std::size_t kFront = 2 * sizeof(void*);
  std::uintptr_t front() const { return reinterpret_cast<std::uintptr_t>(p_.get()) - kFront; }
  Cow(Tag, std::shared_ptr<const T> p, bool adopted) : p_(std::move(p)), adopted_(adopted) {}

  std::shared_ptr<const T> p_;
  bool adopted_ = false;
};

}  // namespace sketvane::base
