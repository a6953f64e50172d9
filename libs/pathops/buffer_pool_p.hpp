#pragma once

// Buffers of the layout passes kept on a thread between passes. Private to
// the layout sources.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace sketvane::pathops::detail {

// Buffers of the pass that grow with a frame's child list, kept on this
// thread for the next pass: a large frame needs megabytes of them, and
// memory taken from the allocator anew each pass is faulted in page by
// page once the allocator has given it back to the system. The largest few
// are kept, up to a bound, so that a pass over one huge frame does not hold
// its memory for ever.
template <class T>
class BufferPool {
 public:
  static BufferPool& here() {
    thread_local BufferPool pool;
    return pool;
  }

  // Room for every buffer kept and one more, so that giving one back (in a
  // destructor) never allocates.
  BufferPool() { kept_.reserve(kMaxBuffers + 1); }

  // An empty vector, with the room of the largest one kept.
  std::vector<T> take() {
    if (kept_.empty()) return {};
    std::vector<T> v = std::move(kept_.back());
    kept_.pop_back();
    bytes_ -= v.capacity() * sizeof(T);
    return v;
  }

  void give(std::vector<T>&& v) {
    const std::size_t bytes = v.capacity() * sizeof(T);
    if (bytes == 0 || bytes > kMaxBytes) return;
    v.clear();
    // The smallest go first when there are too many or they hold too much.
    auto at = std::ranges::lower_bound(kept_, v.capacity(), {}, &std::vector<T>::capacity);
    kept_.insert(at, std::move(v));
    bytes_ += bytes;
    while (kept_.size() > kMaxBuffers || bytes_ > kMaxBytes) {
      bytes_ -= kept_.front().capacity() * sizeof(T);
      kept_.erase(kept_.begin());
    }
  }

 private:
  static constexpr std::size_t kMaxBuffers = 4;
  static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;
  // By capacity, smallest first.
  std::vector<std::vector<T>> kept_;
  std::size_t bytes_ = 0;
};

// A vector from the thread's pool, given back when it goes.
template <class T>
struct Pooled {
  std::vector<T> v = BufferPool<T>::here().take();

  Pooled() = default;
  Pooled(const Pooled&) = delete;
  Pooled& operator=(const Pooled&) = delete;
  ~Pooled() { BufferPool<T>::here().give(std::move(v)); }
};

}  // namespace sketvane::pathops::detail
