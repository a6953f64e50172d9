#pragma once

// Element-wise equality of two lists, lengths first, for the equalities of
// widely included value headers that would otherwise need <algorithm>.

#include <cstddef>
#include <span>

namespace sketvane::base {

template <class T>
constexpr bool spans_equal(std::span<const T> a, std::span<const T> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

}  // namespace sketvane::base
