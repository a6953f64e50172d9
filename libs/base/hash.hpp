#pragma once

// Hashing: SipHash-1-3 for cache keys and content digests, SHA-256 for
// content that leaves the process.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace sketvane::base {

// SipHash-1-3 with a 64-bit result, fed incrementally. Multi-byte numbers are
// fed little-endian, floats as their IEEE 754 bit pattern, so digests are the
// same on every machine. `finish` does not disturb the state: a caller may
// read the digest of a prefix and keep feeding.
class SipHasher13 {
 public:
  explicit SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0);

  void write(std::span<const std::byte> bytes);
  void write(std::string_view bytes);
  void write_u8(std::uint8_t v);
  void write_u32(std::uint32_t v);
  void write_u64(std::uint64_t v);
  void write_i64(std::int64_t v);
  void write_f32(float v);
  void write_f64(double v);

  std::uint64_t finish() const;

 private:
  void absorb(std::uint64_t word);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;     // pending bytes, little-endian, ntail_ of them
  unsigned ntail_ = 0;
  std::uint64_t length_ = 0;   // total bytes fed
};

std::uint64_t siphash13(std::span<const std::byte> data, std::uint64_t k0, std::uint64_t k1);
std::uint64_t siphash13(std::string_view data, std::uint64_t k0, std::uint64_t k1);
// Both keys zero: the form every digest in the program uses.
std::uint64_t siphash13(std::string_view data);

using Sha256Digest = std::array<std::byte, 32>;

// A failure inside the digest library (a provider that will not load, a
// context it cannot make), never one of the input: its reason as the
// library gives it.
struct HashError {
  std::string message;
  friend bool operator==(const HashError&, const HashError&) = default;
};

// SHA-256 of the bytes, computed by OpenSSL.
[[nodiscard]] std::expected<Sha256Digest, HashError> sha256(std::span<const std::byte> data);
[[nodiscard]] std::expected<Sha256Digest, HashError> sha256(std::string_view data);

namespace detail {
// sha256 with the digest fetched under OpenSSL property query `properties`
// ("" for the default); a query that nothing satisfies shows how failures
// are reported.
[[nodiscard]] std::expected<Sha256Digest, HashError> sha256_fetched(std::span<const std::byte> data,
                                                                    const char* properties);
}  // namespace detail

// Lower-case hexadecimal, two digits per byte.
std::string to_hex(std::span<const std::byte> bytes);
inline std::string to_hex(const Sha256Digest& d) { return to_hex(std::span<const std::byte>(d)); }

}  // namespace sketvane::base
