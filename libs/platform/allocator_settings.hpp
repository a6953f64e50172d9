#pragma once

// How the C library's allocator treats memory once it is freed, set once at
// the start of a program; and how its heap grows for a large build.

#include <cstddef>
#include <thread>

namespace sketvane::platform {

// Freed memory up to kKeptFreeBytes stays with the process for the next
// allocations, and blocks below kMappedBlockBytes come from the heap rather
// than from mappings of their own. A commit or a layout pass over a large
// document copies tens of megabytes of layer records and frees the copies it
// replaces; by default the allocator hands such memory back to the system at
// once and the next pass faults every page of it in again, zeroed. Call it
// before any thread is started. True when the allocator took the settings
// (false under an allocator that ignores them, as the sanitizers' do).
bool keep_freed_memory();

// Hands the freed memory of every heap back to the system now, whatever the
// settings above keep: for the end of a step whose scratch was large and is
// not needed again soon (a long text's shaping buffers once its layout is
// built), so that it is not held beside what comes next. False where the
// allocator has no such means.
bool give_back_freed_memory();

// How much freed memory at the top of the heap is kept rather than given back.
inline constexpr long kKeptFreeBytes = 64L << 20;
// Blocks this large or larger are mapped on their own and given back when
// freed: a document's text, an image.
inline constexpr long kMappedBlockBytes = 32L << 20;

// While it lives, the heap of the calling thread's allocations keeps a free
// stretch of about `bytes` at its top, grown in one step when it has less,
// and that stretch is backed by huge pages where the system hands them out
// on request. Reading a large document allocates tens of megabytes of small
// records one after another: in ordinary pages each 4 KiB of them faults in
// on its own, and those faults cost about a fifth of the read. Freed
// memory stays as the settings above keep it; the stretch only raises the
// allocator's padding while the build runs, and nothing of it is resident
// until it is written. Where the allocator or the system has no such means
// (another allocator, the sanitizers', a thread whose heap is no program
// break), it does nothing.
//
// With FaultAhead::Yes a thread of the stretch's own faults its huge pages
// in a few megabytes ahead of where the allocations have reached: the
// system zeroes each page as it first comes in, which costs the building
// thread a fifth of a large read when it waits for it there, and most pages
// are then in before it gets to them. At most kFaultAheadBytes beyond what
// the build takes are made resident.
class HugeHeapStretch {
 public:
  enum class FaultAhead : bool { No, Yes };
  // The layer records come from a pool of their own (which brings its
  // pages in ahead likewise), so the heap of a large read grows by some 50
  // bytes a layer, 5 MB for 10^5 layers: what is faulted in beyond the
  // heap's top stays resident after the read.
  static constexpr std::size_t kFaultAheadBytes = std::size_t{4} << 20;

  explicit HugeHeapStretch(std::size_t bytes, FaultAhead ahead = FaultAhead::No);
  ~HugeHeapStretch();
  HugeHeapStretch(const HugeHeapStretch&) = delete;
  HugeHeapStretch& operator=(const HugeHeapStretch&) = delete;

  // The bytes of the stretch marked for huge pages (0 when none were).
  std::size_t marked_bytes() const { return marked_; }

 private:
  bool padded_ = false;
  std::size_t marked_ = 0;
  // Ends before the padding is restored: joined by the destructor.
  std::jthread faulting_;
};

}  // namespace sketvane::platform
