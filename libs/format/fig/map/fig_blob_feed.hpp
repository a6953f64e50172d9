#pragma once

// The blobs of a message that is still being decoded, given to a mapping
// that has started on the node changes before them: a blob asked for
// before it is decoded is waited for, and once no more can come, one past
// those that came has none, as in the decoded message.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "format/fig/fig_value.hpp"

namespace sketvane::format {

// The bytes of one element of the message's "blobs": its "bytes" field,
// none (empty) when it has none.
std::span<const std::uint8_t> fig_blob_bytes(const FigValue& blob);

class FigBlobFeed {
 public:
  // The list of blobs begins, with `count` of them; called at most once.
  void begin(std::size_t count);
  // The next blob's bytes, which stay where they are while the feed is read.
  void add(std::span<const std::uint8_t> bytes);
  // No more blobs come.
  void end();
  // The bytes of blob `index`, waited for while they may still come; none
  // past the blobs.
  std::optional<std::span<const std::uint8_t>> at(std::uint64_t index);

 private:
  std::mutex mutex_;
  std::condition_variable came_;
  std::vector<std::span<const std::uint8_t>> blobs_;
  // How many of blobs_ are there; read without the lock.
  std::atomic<std::size_t> ready_ = 0;
  bool begun_ = false;
  bool ended_ = false;
  // The least index a reader waits for (SIZE_MAX for none): the readers
  // are woken when it comes rather than at each blob.
  std::size_t wanted_ = SIZE_MAX;
};

}  // namespace sketvane::format
