#pragma once

// Internal to the JSON engine: the explicit stack that walks of a value use
// instead of recursion, since a value built in memory may nest deeper than
// the thread's stack allows. The first levels live inside the object, so a
// walk of an ordinary value allocates nothing.

#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace sketvane::base::json::detail {

template <class T, std::size_t N = 32>
class WorkStack {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  bool empty() const noexcept { return size_ == 0; }
  std::size_t size() const noexcept { return size_; }

  // Good until the next push or pop.
  T& back() noexcept { return size_ <= N ? near_[size_ - 1] : far_.back(); }

  void push(const T& t) {
    if (size_ < N) {
      near_[size_] = t;
    } else {
      far_.push_back(t);
    }
    ++size_;
  }

  void pop() noexcept {
    if (size_ > N) far_.pop_back();
    --size_;
  }

 private:
  std::array<T, N> near_;
  std::vector<T> far_;
  std::size_t size_ = 0;
};

}  // namespace sketvane::base::json::detail
