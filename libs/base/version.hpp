#pragma once

#include <cstdint>
#include <string_view>

namespace sketvane::base {

// The version of both programs; one source tree, one number.
std::string_view version();

// How two plugin version texts compare. A version text is 1 to 32 bytes of
// at most four dot-separated parts, each one or more decimal digits.
enum class VersionOrder : std::uint8_t { Less, Equal, Greater, NotComparable };

// Compares part by part as numbers from the left, a missing part counting
// as 0 ("1.2" equals "1.2.0", "1.10" is above "1.2"). Parts of any length
// compare by value, so no part is too large. NotComparable when either text
// is not a version.
VersionOrder compare_plugin_versions(std::string_view a, std::string_view b);

}  // namespace sketvane::base
