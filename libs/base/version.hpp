#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sketvane::base {

// The version of both programs; one source tree, one number.
std::string_view version();

// A plugin directory's version text: 1 to 32 bytes of at most four
// dot-separated numbers.
inline constexpr std::size_t kDirectoryVersionMaxBytes = 32;
inline constexpr std::size_t kDirectoryVersionMaxParts = 4;

// 1 to 4 dot-separated unsigned 64-bit numbers in 1 to 32 bytes, or none:
// an empty number, any other character, a number too large for 64 bits or
// a fifth number makes the text no version.
std::optional<std::vector<std::uint64_t>> parse_directory_version(std::string_view text);

// Position by position, a missing one counting as 0 ("1.0" equals "1.0.0",
// "1.10" is above "1.9"); none when either text is not a directory version.
std::optional<std::strong_ordering> compare_versions(std::string_view a, std::string_view b);

}  // namespace sketvane::base
