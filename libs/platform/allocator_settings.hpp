#pragma once

// How the C library's allocator treats memory once it is freed, set once at
// the start of a program.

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

// How much freed memory at the top of the heap is kept rather than given back.
inline constexpr long kKeptFreeBytes = 64L << 20;
// Blocks this large or larger are mapped on their own and given back when
// freed: a document's text, an image.
inline constexpr long kMappedBlockBytes = 32L << 20;

}  // namespace sketvane::platform
