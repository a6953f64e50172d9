/*
 * Turns bytes into padded Base64 text and back, keeping no state between calls. Both directions
 * work on a 24-bit group held in a 32-bit integer: three bytes on one side, four 6-bit symbols on
 * the other. The decoder accepts just the spelling the encoder writes, so a text that decodes
 * encodes back to itself.
 */
#include "base/base64.hpp"

#include <fmt/format.h>

namespace sketvane::base {

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters, padding included.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  // Missing low bytes count as zero: a lone 'f' (0x66) becomes 0x660000, symbols 25 and 32, "Zg".
  std::uint32_t v = std::uint32_t{bytes[i]} << 16;
  if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
  out.push_back(kAlphabet[(v >> 18) & 63]);
  out.push_back(kAlphabet[(v >> 12) & 63]);
  out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
  out.push_back('=');
  return out;
}

namespace {

int base64_digit(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::unexpected(std::string("invalid input length"));
  std::size_t pad = 0;
  // At most two "=" count as padding; a third stays within the loop below and is refused there.
  if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  for (std::size_t i = 0; i < text.size() - pad; ++i) {
    const int d = base64_digit(static_cast<unsigned char>(text[i]));
    if (d < 0) {
      if (text[i] == '=') return std::unexpected(fmt::format("invalid padding at offset {}", i));
      return std::unexpected(fmt::format("invalid byte {}, offset {}", static_cast<unsigned>(static_cast<unsigned char>(text[i])), i));
    }
    acc = (acc << 6) | static_cast<std::uint32_t>(d);
    if (i % 4 == 3) {
      out.push_back(static_cast<std::uint8_t>(acc >> 16));
      out.push_back(static_cast<std::uint8_t>(acc >> 8));
      out.push_back(static_cast<std::uint8_t>(acc));
      acc = 0;
    }
  }
  // Two symbols leave 12 bits, 8 of data and 4 that must be zero.
  if (pad == 2) {
    if (acc & 0xf) return std::unexpected(std::string("invalid last symbol"));
    out.push_back(static_cast<std::uint8_t>(acc >> 4));
  } else if (pad == 1) {
    // Three symbols leave 18 bits, so the lowest 2 must be zero.
    if (acc & 0x3) return std::unexpected(std::string("invalid last symbol"));
    out.push_back(static_cast<std::uint8_t>(acc >> 10));
    out.push_back(static_cast<std::uint8_t>(acc >> 2));
  }
  return out;
}

}  // namespace sketvane::base
