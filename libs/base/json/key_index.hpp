#pragma once

// The position of a member name among a record's fixed names, found with
// one hash and (almost always) one comparison: a record's reader looks up
// every key it meets, and a search through the names costs several string
// comparisons per key.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace sketvane::base::json {

template <std::size_t N>
class KeyIndex {
  static_assert(N < 0xFFFF);

 public:
  // A name given twice is found at its first place.
  constexpr explicit KeyIndex(const std::array<std::string_view, N>& names) : names_(names) {
    for (std::size_t i = 0; i < N; ++i) {
      if (find(names[i]) != N) continue;
      std::size_t s = hash(names[i]) & kMask;
      while (slots_[s] != 0) s = (s + 1) & kMask;
      slots_[s] = static_cast<std::uint16_t>(i + 1);
    }
  }

  // The position of `key` in the names, or N.
  constexpr std::size_t find(std::string_view key) const noexcept {
    for (std::size_t s = hash(key) & kMask;; s = (s + 1) & kMask) {
      const std::size_t at = slots_[s];
      if (at == 0) return N;
      if (same(names_[at - 1], key)) return at - 1;
    }
  }

 private:
  // At least four slots per name, so that most probes end at once.
  static constexpr std::size_t kSlots = std::bit_ceil(N * 4 + 4);
  static constexpr std::size_t kMask = kSlots - 1;

  // The length and the first two and last two bytes: names of a record
  // differ there far more often than not.
  static constexpr std::size_t hash(std::string_view k) noexcept {
    const std::size_t n = k.size();
    if (n == 0) return 0;
    const auto b = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(k[i])); };
    std::size_t h = n * 0x9E3779B1u;
    h ^= b(0) * 0x85EBCA77u;
    h ^= b(n - 1) * 0xC2B2AE3Du;
    if (n > 1) h ^= (b(1) << 7) ^ (b(n - 2) << 13);
    return h ^ (h >> 11) ^ (h >> 17);
  }
  static constexpr bool same(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    if (std::is_constant_evaluated()) return a == b;
    return std::memcmp(a.data(), b.data(), a.size()) == 0;
  }

  std::array<std::string_view, N> names_;
  std::array<std::uint16_t, kSlots> slots_{};
};

}  // namespace sketvane::base::json
