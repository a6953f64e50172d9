#pragma once

// Standard Base64 (RFC 4648 alphabet, "=" padding), as image bytes travel in
// the change history's JSON.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sketvane::base {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// Refuses a length that is not a multiple of 4, a byte outside the
// alphabet, "=" anywhere but at the end, and padding whose last symbol
// carries bits that would be lost. The error names the offset.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text);

}  // namespace sketvane::base
