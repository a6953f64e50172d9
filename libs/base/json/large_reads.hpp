#pragma once

// Large texts read one after another on a thread (a benchmark's rounds, the
// saved versions of a file): the block a large text's tree lies in is kept,
// when the tree is freed, for the next large text read anywhere, with its
// pages free for the system to take back whenever it runs short, and the
// next text faults in again whatever the system took. While a LargeReads
// lives on a thread, the largest such block freed there is kept whole for
// the next large text read there; once the last LargeReads on the thread
// ends it goes on to be kept as any other.

namespace sketvane::base::json {

class LargeReads {
 public:
  LargeReads() noexcept;
  ~LargeReads();
  LargeReads(const LargeReads&) = delete;
  LargeReads& operator=(const LargeReads&) = delete;
};

}  // namespace sketvane::base::json
