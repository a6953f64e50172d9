#pragma once

// Large texts read one after another on a thread (a benchmark's rounds, the
// saved versions of a file): the block a large text's tree lies in goes back
// to the system when the tree is freed, and the next large text would fault
// the same amount in again. While a LargeReads lives on a thread, the
// largest such block freed there is kept for the next large text read
// there; it goes back once the last LargeReads on the thread ends, so
// nothing stays resident after the reading is done.

namespace sketvane::base::json {

class LargeReads {
 public:
  LargeReads() noexcept;
  ~LargeReads();
  LargeReads(const LargeReads&) = delete;
  LargeReads& operator=(const LargeReads&) = delete;
};

}  // namespace sketvane::base::json
