#include "base/block_pool.hpp"

#include <algorithm>
#include <new>

#include "base/one_thread.hpp"
#include "base/poison_p.hpp"


namespace sketvane::base {
namespace {

// A block is poisoned while it is in the pool, so that a block used after
// it was given back is still reported.
using detail::poison;
using detail::unpoison;

// A slab holds as many blocks as fit in 64 KiB, about a hundred of a layer's
// kind data (and at least sixteen blocks of any size), and nothing beside
// them but its header: few enough bytes to come from the allocator's heap,
// many enough that the records allocated between two slabs lie together.
constexpr std::size_t kSlabBytes = std::size_t{64} << 10;
constexpr std::size_t kAlign = 16;


}  // namespace

struct BlockPool::Slab {
  Slab* next;
};

BlockPool::BlockPool(std::size_t block_bytes)
    : bytes_(block_bytes < sizeof(Free) ? kAlign : (block_bytes + kAlign - 1) / kAlign * kAlign),
      slab_bytes_(kAlign + bytes_ * std::max<std::size_t>(16, (kSlabBytes - kAlign) / bytes_)) {}

BlockPool::~BlockPool() {
  while (slabs_) {
    Slab* next = slabs_->next;
    unpoison(slabs_, slab_bytes_);
    ::operator delete(slabs_);
    slabs_ = next;
  }
}

void* BlockPool::take() {
  if (one_thread()) return take_locked();
  const std::lock_guard lock(mutex_);
  return take_locked();
}

void BlockPool::give(void* block) noexcept {
  if (!block) return;
  if (one_thread()) return give_locked(block);
  const std::lock_guard lock(mutex_);
  give_locked(block);
}

std::size_t BlockPool::live() const {
  const std::lock_guard lock(mutex_);
  return live_;
}

void* BlockPool::take_locked() {
  if (free_) {
    Free* block = free_;
    unpoison(block, bytes_);
    free_ = block->next;
    ++live_;
    return block;
  }
  if (static_cast<std::size_t>(end_ - carve_) < bytes_) {
    auto* slab = static_cast<Slab*>(::operator new(slab_bytes_));
    slab->next = slabs_;
    slabs_ = slab;
    carve_ = reinterpret_cast<std::byte*>(slab) + kAlign;
    end_ = reinterpret_cast<std::byte*>(slab) + slab_bytes_;
    poison(carve_, static_cast<std::size_t>(end_ - carve_));
  }
  void* block = carve_;
  carve_ += bytes_;
  unpoison(block, bytes_);
  ++live_;
  return block;
}

void BlockPool::give_locked(void* block) noexcept {
  --live_;
  auto* f = static_cast<Free*>(block);
  f->next = free_;
  free_ = f;
  poison(block, bytes_);
}

}  // namespace sketvane::base
