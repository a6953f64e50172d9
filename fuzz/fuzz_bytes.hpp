#pragma once

// Draws small values from a fuzz input, front to back; an exhausted input
// gives zeros and empty texts, so every input drives a whole script.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct FuzzBytes {
  std::string_view in;
  // Texts are at most this long, so a script spends its bytes on steps.
  std::size_t max_text = 24;

  std::uint8_t byte() {
    if (in.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(in.front());
    in.remove_prefix(1);
    return b;
  }
  std::string text() {
    const std::size_t wanted = byte() % max_text;
    const std::size_t n = std::min(wanted, in.size());
    std::string out(in.substr(0, n));
    in.remove_prefix(n);
    return out;
  }
};
