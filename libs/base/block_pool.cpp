#include "base/block_pool.hpp"

#include <algorithm>
#include <bit>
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
// kind data or 255 layer records (and at least sixteen blocks of any size),
// and nothing beside them but its header: few enough bytes to come from the
// allocator's heap, many enough that the records allocated between two
// slabs lie together.
constexpr std::size_t kSlabBytes = std::size_t{64} << 10;
constexpr std::size_t kMinAlign = 16;
constexpr std::size_t kMinBlocks = 16;

std::size_t round_up(std::size_t n, std::size_t align) { return (n + align - 1) / align * align; }

}  // namespace

struct BlockPool::Slab {
  // The slab's place in slabs_.
  std::size_t index;
  std::size_t free;
  // No word of free bits before this one has a bit set.
  std::size_t low_word;
};

BlockPool::BlockPool(std::size_t block_bytes, std::size_t align)
    : align_(std::max(align, kMinAlign)), bytes_(round_up(std::max<std::size_t>(block_bytes, 1), align_)) {
  slab_bytes_ = std::bit_ceil(std::max(kSlabBytes, kMinBlocks * bytes_ + kSlabBytes / 8));
  // The header holds a bit for each block; fewer blocks fit the larger it
  // is, so its size is found from above.
  header_bytes_ = round_up(sizeof(Slab) + sizeof(std::uint64_t), align_);
  while (true) {
    per_slab_ = (slab_bytes_ - header_bytes_) / bytes_;
    words_ = (per_slab_ + 63) / 64;
    const std::size_t need = round_up(sizeof(Slab) + words_ * sizeof(std::uint64_t), align_);
    if (need <= header_bytes_) break;
    header_bytes_ = need;
  }
}

BlockPool::~BlockPool() {
  for (Slab* slab : slabs_) {
    unpoison(slab, slab_bytes_);
    ::operator delete(slab, std::align_val_t{slab_bytes_});
  }
}

std::uint64_t* BlockPool::free_bits(Slab* slab) const { return reinterpret_cast<std::uint64_t*>(slab + 1); }

std::byte* BlockPool::first_block(Slab* slab) const { return reinterpret_cast<std::byte*>(slab) + header_bytes_; }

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
  while (first_free_ < slabs_.size() && slabs_[first_free_]->free == 0) ++first_free_;
  if (first_free_ == slabs_.size()) {
    // Room first, so that a slab is never made without a place to keep it.
    if (slabs_.size() == slabs_.capacity()) slabs_.reserve(std::max<std::size_t>(16, 2 * slabs_.size()));
    auto* slab = new (::operator new(slab_bytes_, std::align_val_t{slab_bytes_})) Slab{slabs_.size(), per_slab_, 0};
    std::uint64_t* bits = free_bits(slab);
    std::fill(bits, bits + words_, ~std::uint64_t{0});
    if (per_slab_ % 64 != 0) bits[words_ - 1] = (std::uint64_t{1} << (per_slab_ % 64)) - 1;
    poison(first_block(slab), per_slab_ * bytes_);
    slabs_.push_back(slab);
  }
  Slab* slab = slabs_[first_free_];
  std::uint64_t* bits = free_bits(slab);
  std::size_t w = slab->low_word;
  while (bits[w] == 0) ++w;
  slab->low_word = w;
  const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits[w]));
  bits[w] &= bits[w] - 1;
  --slab->free;
  ++live_;
  void* block = first_block(slab) + i * bytes_;
  unpoison(block, bytes_);
  return block;
}

void BlockPool::give_locked(void* block) noexcept {
  auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(slab_bytes_ - 1));
  const std::size_t i = static_cast<std::size_t>(static_cast<std::byte*>(block) - first_block(slab)) / bytes_;
  free_bits(slab)[i / 64] |= std::uint64_t{1} << (i % 64);
  slab->low_word = std::min(slab->low_word, i / 64);
  ++slab->free;
  first_free_ = std::min(first_free_, slab->index);
  --live_;
  poison(block, bytes_);
}

}  // namespace sketvane::base
