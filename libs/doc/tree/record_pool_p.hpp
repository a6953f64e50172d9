#pragma once

// The pool of the layer records' blocks, for document.cpp, which takes and
// gives its blocks, and for bringing its pages in ahead of a large build.

#include <cstddef>

#include "base/block_pool.hpp"

namespace sketvane::doc::detail {

// A record's block is four cache lines, and the record with its count (the
// standard shared pointer's 16 bytes in front of it) ends at the block's
// end, which places the fields from the kind's type to the size in the
// last two lines. The pool lives as long as the program, so that a record
// dropped by a destructor of another static still gives its block back.
inline constexpr std::size_t kRecordLine = 64;
inline constexpr std::size_t kRecordBlockBytes = 4 * kRecordLine;

inline base::BlockPool& record_pool() {
  static base::BlockPool* const pool = new base::BlockPool(kRecordBlockBytes, kRecordLine);
  return *pool;
}

// The batch of record blocks of the thread's RecordBatchScope, if any.
extern thread_local base::BlockBatch* t_record_batch;

}  // namespace sketvane::doc::detail
