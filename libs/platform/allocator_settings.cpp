#include "platform/allocator_settings.hpp"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace sketvane::platform {

bool keep_freed_memory() {
#if defined(M_TRIM_THRESHOLD) && defined(M_MMAP_THRESHOLD)
  // Setting either fixes both: the allocator otherwise raises them itself
  // only after a mapped block has been freed, which a run of small records
  // never does.
  const bool trim = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeBytes)) == 1;
  const bool mapped = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBlockBytes)) == 1;
  return trim && mapped;
#else
  return false;
#endif
}

}  // namespace sketvane::platform
