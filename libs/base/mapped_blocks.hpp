#pragma once

// An allocator for buffers that may grow to megabytes and are dropped soon
// after: a block of kMappedBlockBytes or more is mapped from the system on
// its own and goes back to it the moment it is freed, smaller ones come
// from the general allocator. A buffer grown without values (resize) is
// not zeroed: its new elements are default-initialised.
//
// The general allocator maps a large block on its own too, at first, but
// once one is freed it raises that threshold to the freed block's size, so
// that the large blocks after it come from its heaps, where what is freed
// stays with the thread that freed it until something trims the whole heap.
// A thread that makes one large buffer after another (a long outline's
// points, then the next outline's) then keeps the most any of them took.
// This allocator gives each large block back at once, without a walk over
// the rest of the heap and without touching the general allocator's
// settings, which belong to the program.

#include <cstddef>
#include <new>
#include <utility>

#include "base/address_sanitizer.hpp"

namespace sketvane::base {

// Blocks of this many bytes or more are mapped on their own.
inline constexpr std::size_t kMappedBlockBytes = std::size_t{1} << 20;

// A block of `bytes` (at least kMappedBlockBytes) mapped on its own, or
// none when the system has no room; given back with unmap_block.
void* map_block(std::size_t bytes) noexcept;
void unmap_block(void* block, std::size_t bytes) noexcept;

template <class T>
class MappedBlockAllocator {
 public:
  using value_type = T;

  MappedBlockAllocator() = default;
  template <class U>
  explicit(false) MappedBlockAllocator(const MappedBlockAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > max_size()) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (!mapped(bytes)) return static_cast<T*>(::operator new(bytes, std::align_val_t{alignof(T)}));
    void* block = map_block(bytes);
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (!mapped(bytes)) {
      // Unsized: clang before 19 declares the sized form only with
      // -fsized-deallocation, which the fuzz build does not pass.
      ::operator delete(p, std::align_val_t{alignof(T)});
      return;
    }
    unmap_block(p, bytes);
  }
  // Elements made without a value are default-initialised, which leaves
  // plain ones (bytes, numbers) as they are: a buffer resized to be written
  // over does not first have its megabytes zeroed.
  template <class U>
  void construct(U* p) noexcept(noexcept(::new(static_cast<void*>(p)) U)) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  static constexpr std::size_t max_size() noexcept { return static_cast<std::size_t>(-1) / 2 / sizeof(T); }

  template <class U>
  bool operator==(const MappedBlockAllocator<U>&) const noexcept {
    return true;
  }

 private:
  // Under the address checker every block comes from the general allocator,
  // so that the checker sees reads past a buffer's end.
  static constexpr bool mapped(std::size_t bytes) noexcept {
    return !kAddressSanitizer && bytes >= kMappedBlockBytes;
  }
};

}  // namespace sketvane::base
