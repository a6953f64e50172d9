/*
 * Reports the program's version, and reads and orders dotted version texts. Comparing parses both
 * texts first, so a text the parser refuses has no order against anything, not even itself.
 */
#include "base/version.hpp"

#include <algorithm>
#include <charconv>

namespace sketvane::base {

std::string_view version() { return SKETVANE_VERSION; }

std::optional<std::vector<std::uint64_t>> parse_directory_version(std::string_view text) {
  if (text.empty() || text.size() > kDirectoryVersionMaxBytes) return std::nullopt;
  std::vector<std::uint64_t> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('.', start);
    const std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
    // Checking for digits first leaves overflow as the one way the conversion below can fail. The
    // count is tested before a number is added, so a fifth piece is refused.
    if (piece.empty() || piece.find_first_not_of("0123456789") != std::string_view::npos ||
        parts.size() == kDirectoryVersionMaxParts) {
      return std::nullopt;
    }
    std::uint64_t v = 0;
    const auto [at, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    if (ec != std::errc() || at != piece.data() + piece.size()) return std::nullopt;
    parts.push_back(v);
    if (end == std::string_view::npos) return parts;
    // After a final dot start equals the size, where substr gives an empty piece instead of
    // throwing, so "1." is refused on the next pass.
    start = end + 1;
  }
}

std::optional<std::strong_ordering> compare_versions(std::string_view a, std::string_view b) {
  const auto va = parse_directory_version(a);
  const auto vb = parse_directory_version(b);
  if (!va || !vb) return std::nullopt;
  const std::size_t n = std::max(va->size(), vb->size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t x = i < va->size() ? (*va)[i] : 0;
    const std::uint64_t y = i < vb->size() ? (*vb)[i] : 0;
    if (x != y) return x <=> y;
  }
  return std::strong_ordering::equal;
}

}  // namespace sketvane::base
