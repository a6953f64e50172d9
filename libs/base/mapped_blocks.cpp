#include "base/mapped_blocks.hpp"

#include <sys/mman.h>

namespace sketvane::base {

void* map_block(std::size_t bytes) noexcept {
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  // A block is written through as soon as it is taken: in huge pages where
  // the system has them, its pages come in a few faults rather than one
  // per 4 KiB.
  if (bytes >= kMappedBlockBytes * 4) ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return block;
}

void unmap_block(void* block, std::size_t bytes) noexcept { ::munmap(block, bytes); }

}  // namespace sketvane::base
