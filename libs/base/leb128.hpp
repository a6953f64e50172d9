#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sketvane::base {

// LEB128 variable-length integers: 7 bits per byte, least significant group
// first, high bit set on every byte but the last. Encoders write the shortest
// form.

enum class Leb128Error {
  Truncated,  // the input ended before a byte with the high bit clear
  Overflow,   // too many bytes, or bits beyond the target width
};

template <class T>
struct Leb128Decoded {
  T value;
  std::size_t size;  // bytes consumed
};

inline void encode_uleb128(std::uint64_t v, std::vector<std::uint8_t>& out) {
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

inline void encode_uleb128(std::uint64_t v, std::string& out) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

inline void encode_sleb128(std::int64_t v, std::vector<std::uint8_t>& out) {
  for (;;) {
    auto byte = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;  // arithmetic shift: well defined since C++20
    bool done = (v == 0 && !(byte & 0x40)) || (v == -1 && (byte & 0x40));
    if (done) {
      out.push_back(byte);
      return;
    }
    out.push_back(byte | 0x80);
  }
}

// Decodes an unsigned value of `bits` width (1..64) from the front of `in`.
// A value needing more than ceil(bits / 7) bytes, or whose last byte carries
// bits past the width, is an overflow.
[[nodiscard]] inline std::expected<Leb128Decoded<std::uint64_t>, Leb128Error> decode_uleb128(
    std::span<const std::uint8_t> in, unsigned bits = 64) {
  const std::size_t max_bytes = (bits + 6) / 7;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (i >= max_bytes) return std::unexpected(Leb128Error::Overflow);
    std::uint64_t group = in[i] & 0x7F;
    unsigned shift = static_cast<unsigned>(7 * i);
    if (i + 1 == max_bytes) {
      unsigned room = bits - shift;  // bits still free in the target
      if (room < 7 && (group >> room) != 0) return std::unexpected(Leb128Error::Overflow);
    }
    value |= group << shift;
    if (!(in[i] & 0x80)) return Leb128Decoded<std::uint64_t>{value, i + 1};
  }
  return std::unexpected(Leb128Error::Truncated);
}

[[nodiscard]] inline std::expected<Leb128Decoded<std::uint32_t>, Leb128Error> decode_uleb128_u32(
    std::span<const std::uint8_t> in) {
  auto r = decode_uleb128(in, 32);
  if (!r) return std::unexpected(r.error());
  return Leb128Decoded<std::uint32_t>{static_cast<std::uint32_t>(r->value), r->size};
}

// Signed 64-bit decode; the last of ten bytes may only extend the sign.
[[nodiscard]] inline std::expected<Leb128Decoded<std::int64_t>, Leb128Error> decode_sleb128(
    std::span<const std::uint8_t> in) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (i >= 10) return std::unexpected(Leb128Error::Overflow);
    std::uint8_t byte = in[i];
    std::uint64_t group = byte & 0x7F;
    unsigned shift = static_cast<unsigned>(7 * i);
    if (i == 9) {
      // One bit of value left (bit 63); the rest must repeat it.
      if (group != 0 && group != 0x7F) return std::unexpected(Leb128Error::Overflow);
    }
    value |= group << shift;
    if (!(byte & 0x80)) {
      shift += 7;
      if (shift < 64 && (byte & 0x40)) value |= ~std::uint64_t{0} << shift;
      return Leb128Decoded<std::int64_t>{static_cast<std::int64_t>(value), i + 1};
    }
  }
  return std::unexpected(Leb128Error::Truncated);
}

inline std::string_view leb128_error_text(Leb128Error e) noexcept {
  return e == Leb128Error::Truncated ? "variable-length integer runs past the end"
                                     : "variable-length integer is too large";
}

}  // namespace sketvane::base
