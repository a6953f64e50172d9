#include "base/version.hpp"

#include <array>
#include <cstddef>
#include <optional>

namespace sketvane::base {

std::string_view version() { return SKETVANE_VERSION; }

namespace {

constexpr std::size_t kVersionMaxBytes = 32;
constexpr std::size_t kVersionMaxParts = 4;

// The parts of a version text with their leading zeros removed ("007" is
// "7", "0" is ""), or none when the text is not a version.
using VersionParts = std::array<std::string_view, kVersionMaxParts>;

std::optional<VersionParts> split_version(std::string_view text) {
  if (text.empty() || text.size() > kVersionMaxBytes) return std::nullopt;
  VersionParts parts{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty() || count == kVersionMaxParts) return std::nullopt;
    for (char c : part)
      if (c < '0' || c > '9') return std::nullopt;
    while (!part.empty() && part.front() == '0') part.remove_prefix(1);
    parts[count++] = part;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Two digit runs without leading zeros: the longer is larger, equal
// lengths compare as text.
int compare_digits(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

VersionOrder compare_plugin_versions(std::string_view a, std::string_view b) {
  const auto pa = split_version(a);
  const auto pb = split_version(b);
  if (!pa || !pb) return VersionOrder::NotComparable;
  for (std::size_t i = 0; i < kVersionMaxParts; ++i) {
    const int c = compare_digits((*pa)[i], (*pb)[i]);
    if (c != 0) return c < 0 ? VersionOrder::Less : VersionOrder::Greater;
  }
  return VersionOrder::Equal;
}

}  // namespace sketvane::base
