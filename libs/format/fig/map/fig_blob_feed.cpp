/*
 * Passes blob bytes from a decoder to readers that may ask before they come. begin sizes the list,
 * add fills the next slot and raises ready_, and end frees whoever still waits. Only spans are
 * stored, so the bytes must outlive the reading.
 */
#include "format/fig/map/fig_blob_feed.hpp"

#include <algorithm>

#include "format/fig/map/fig_readers.hpp"

namespace sketvane::format {

std::span<const std::uint8_t> fig_blob_bytes(const FigValue& blob) {
  const FigValue* bytes = first_entry(blob, "bytes");
  const FigBytes* data = bytes ? std::get_if<FigBytes>(&bytes->kind) : nullptr;
  return data ? std::span<const std::uint8_t>(*data) : std::span<const std::uint8_t>();
}

void FigBlobFeed::begin(std::size_t count) {
  std::lock_guard lock(mutex_);
  if (begun_) return;
  begun_ = true;
  blobs_.resize(count);
}

void FigBlobFeed::add(std::span<const std::uint8_t> bytes) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    const std::size_t at = ready_.load(std::memory_order_relaxed);
    if (at >= blobs_.size()) return;
    blobs_[at] = bytes;
    // Stored after the slot is written, so a reader that sees the new count without the lock also
    // sees the slot.
    ready_.store(at + 1, std::memory_order_release);
    // With readers waiting for 3 and 7, wanted_ is 3: blob 3 wakes both, and the reader of 7
    // enters its index again before waiting.
    if (at >= wanted_) {
      wanted_ = SIZE_MAX;
      wake = true;
    }
  }
  if (wake) came_.notify_all();
}

void FigBlobFeed::end() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  came_.notify_all();
}

std::optional<std::span<const std::uint8_t>> FigBlobFeed::at(std::uint64_t index) {
  if (index < ready_.load(std::memory_order_acquire)) return blobs_[static_cast<std::size_t>(index)];
  std::unique_lock lock(mutex_);
  for (;;) {
    const std::size_t ready = ready_.load(std::memory_order_relaxed);
    if (index < ready) return blobs_[static_cast<std::size_t>(index)];
    // Past the list once it has begun, or once nothing more comes.
    if (ended_ || (begun_ && index >= blobs_.size())) return std::nullopt;
    wanted_ = std::min<std::size_t>(wanted_, static_cast<std::size_t>(index));
    came_.wait(lock);
  }
}

}  // namespace sketvane::format
