#pragma once

#include <cstddef>

namespace sketvane::base::json {

// Bounds the depth of a form whose reader and writer recurse once per level
// of the model's own nesting (actions inside conditional actions, operands of
// an operation). One counter per `Tag` and thread; a guard counts one level
// for as long as it lives and says whether that level is within `Limit`.
template <class Tag, std::size_t Limit>
class NestingGuard {
 public:
  NestingGuard() : ok_(++depth_ <= Limit) {}
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  static inline thread_local std::size_t depth_ = 0;
  bool ok_;
};

}  // namespace sketvane::base::json
