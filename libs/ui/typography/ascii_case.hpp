#pragma once

// Font family and face names compare ignoring ASCII letter case ("Inter"
// and "inter" are one family), and so do the "auto" and "regular" keywords.

#include <algorithm>
#include <string_view>

namespace sketvane::ui {

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace sketvane::ui
