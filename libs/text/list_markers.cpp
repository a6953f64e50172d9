/*
 * Turns (style, level) pairs into marker texts in one forward pass over nine counters, one per
 * level, and builds those pairs from a text's paragraphs. Each marker depends on the items before
 * it, so the sequence has to be passed whole, from the first paragraph on.
 */
#include "text/list_markers.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace sketvane::text {

std::string letter_marker(std::uint64_t n) {
  std::string out;
  while (n > 0) {
    // Digits run from 1 to 26, so n drops by one before each division: 28 gives "b", then 1 gives
    // "a", reversed to "ab".
    --n;
    out.push_back(char('a' + n % 26));
    n /= 26;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::string roman_marker(std::uint64_t n) {
  if (n == 0 || n >= 4000) return std::to_string(n);
  // Must stay in descending order, with the subtractive pairs in place: 14 takes "x", then "iv".
  static constexpr std::array<std::pair<std::uint64_t, const char*>, 13> kPairs = {{
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}}};
  std::string out;
  for (const auto& [value, text] : kPairs) {
    while (n >= value) {
      out += text;
      n -= value;
    }
  }
  return out;
}

std::vector<std::string> list_markers(std::span<const doc::ParaList> pairs) {
  struct Slot {
    doc::ListStyle style = doc::ListStyle::None;
    std::uint64_t count = 0;
  };
  std::array<Slot, 9> slots{};
  std::vector<std::string> out;
  out.reserve(pairs.size());
  for (const auto& pair : pairs) {
    if (pair.list == doc::ListStyle::None) {
      slots.fill(Slot{});
      out.emplace_back();
      continue;
    }
    std::size_t d = std::min<std::size_t>(pair.indent, 8);
    for (std::size_t k = d + 1; k < slots.size(); ++k) slots[k] = Slot{};
    // A cleared slot has style None, which no item that gets here has, so its count also starts at
    // 1.
    std::uint64_t count = slots[d].style == pair.list ? slots[d].count + 1 : 1;
    slots[d] = {pair.list, count};
    if (pair.list == doc::ListStyle::Numbered) {
      switch (d % 3) {
        case 0: out.push_back(std::to_string(count) + "."); break;
        case 1: out.push_back(letter_marker(count) + "."); break;
        default: out.push_back(roman_marker(count) + "."); break;
      }
      continue;
    }
    static constexpr std::array<const char*, 3> kBullets = {"\u2022", "\u25E6", "\u25AA"};
    out.emplace_back(kBullets[d % 3]);
  }
  return out;
}

std::vector<doc::ParaList> paragraph_pairs(const doc::TextData& text) {
  std::size_t count = text.line_count();
  std::vector<doc::ParaList> out;
  out.reserve(count);
  for (std::size_t p = 0; p < count; ++p) {
    out.push_back(p < text.paragraphs.size() ? text.paragraphs[p] : doc::ParaList{text.list, 0});
  }
  return out;
}

}  // namespace sketvane::text
