#pragma once

// The key sort of objects built in memory and read from text, kept out of
// value.hpp so that its <algorithm> stays with the two files that sort.

#include <algorithm>

#include "base/json/value.hpp"

namespace sketvane::base::json::detail {

// Puts the entries of an object in ascending key order, keeping the last of
// each repeated key; returns the new end. Entries already in order, as a
// writer leaves them, are only checked.
template <class It, class KeyOf>
It sort_keys_keep_last(It first, It last, KeyOf key_of) {
  bool sorted = true;
  for (It e = first; e != last && e + 1 != last; ++e) {
    if (!key_before(key_of(e[0]), key_of(e[1]))) {
      sorted = false;
      break;
    }
  }
  if (sorted) return last;
  std::stable_sort(first, last, [&](const auto& a, const auto& b) { return key_of(a) < key_of(b); });
  It out = first;
  for (It e = first; e != last; ++e) {
    if (e + 1 != last && key_of(e[1]) == key_of(*e)) continue;
    if (out != e) *out = std::move(*e);
    ++out;
  }
  return out;
}

}  // namespace sketvane::base::json::detail
