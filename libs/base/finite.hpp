#pragma once

// Whether a number is neither NaN nor an infinity. Widely included headers
// ask here rather than through std::isfinite, whose <cmath> would add
// thousands of lines to every file that includes them.

namespace sketvane::base {

template <class F>
constexpr bool is_finite(F v) noexcept {
  return __builtin_isfinite(v);
}

}  // namespace sketvane::base
