/*
 * Hashes bytes in two ways: a keyed 64-bit SipHash that takes its input in pieces, and SHA-256
 * through OpenSSL. SipHasher13 turns numbers into little-endian bytes, gathers bytes into 64-bit
 * words and mixes each full word into four state words; finish adds the leftover bytes and the
 * length. SHA-256 takes its whole input in one call, and a failure comes back as a HashError.
 */
#include "base/hash.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string_view>

namespace sketvane::base {

namespace {

constexpr int kCompressionRounds = 1;
constexpr int kFinalizationRounds = 3;

inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}

// Builds the word from the last byte down, so the result is the same on any machine: bytes 01 02
// and six zeros give 0x0201.
inline std::uint64_t load_le64(const std::byte* p) {
  std::uint64_t w = 0;
  for (int i = 7; i >= 0; --i) w = (w << 8) | std::to_integer<std::uint64_t>(p[i]);
  return w;
}

template <class T>
void write_le(SipHasher13& h, T v) {
  std::array<std::byte, sizeof(T)> b{};
  for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<std::byte>((v >> (8 * i)) & 0xff);
  h.write(std::span<const std::byte>(b));
}

}  // namespace

SipHasher13::SipHasher13(std::uint64_t k0, std::uint64_t k1)
    : v0_(0x736f6d6570736575ULL ^ k0),
      v1_(0x646f72616e646f6dULL ^ k1),
      v2_(0x6c7967656e657261ULL ^ k0),
      v3_(0x7465646279746573ULL ^ k1) {}

// The word goes into v3 before the rounds and into v0 after them; finish follows the same pattern
// for the last word.
void SipHasher13::absorb(std::uint64_t m) {
  v3_ ^= m;
  for (int i = 0; i < kCompressionRounds; ++i) sip_round(v0_, v1_, v2_, v3_);
  v0_ ^= m;
}

// How the input is cut into writes does not change the hash. Three bytes and then ten: five of the
// ten complete the first word, and the other five wait in tail_ with ntail_ at 5.
void SipHasher13::write(std::span<const std::byte> bytes) {
  length_ += bytes.size();
  std::size_t i = 0;
  // Top up a partial word first.
  while (ntail_ != 0 && i < bytes.size()) {
    tail_ |= std::to_integer<std::uint64_t>(bytes[i++]) << (8 * ntail_);
    if (++ntail_ == 8) {
      absorb(tail_);
      tail_ = 0;
      ntail_ = 0;
    }
  }
  // Bytes are left here only when the tail is empty, so whole words can skip it.
  for (; i + 8 <= bytes.size(); i += 8) absorb(load_le64(bytes.data() + i));
  // At most seven bytes remain, so ntail_ stays below 8 between writes.
  for (; i < bytes.size(); ++i) tail_ |= std::to_integer<std::uint64_t>(bytes[i]) << (8 * ntail_++);
}

// No length or separator is added: "ab" then "c" hashes like "a" then "bc". A caller that needs
// the boundaries must write them too.
void SipHasher13::write(std::string_view bytes) {
  write(std::as_bytes(std::span<const char>(bytes.data(), bytes.size())));
}

void SipHasher13::write_u8(std::uint8_t v) { write_le(*this, v); }
void SipHasher13::write_u32(std::uint32_t v) { write_le(*this, v); }
void SipHasher13::write_u64(std::uint64_t v) { write_le(*this, v); }
void SipHasher13::write_i64(std::int64_t v) { write_le(*this, static_cast<std::uint64_t>(v)); }
// Hashes the bit pattern, so 0.0 and -0.0 differ although they compare equal.
void SipHasher13::write_f32(float v) { write_le(*this, std::bit_cast<std::uint32_t>(v)); }
void SipHasher13::write_f64(double v) { write_le(*this, std::bit_cast<std::uint64_t>(v)); }

std::uint64_t SipHasher13::finish() const {
  // Works on copies, so the hasher can take more writes afterwards.
  std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  // The top byte holds the length modulo 256, and the tail fills at most the lower seven bytes, so
  // the two never overlap.
  const std::uint64_t b = (length_ << 56) | tail_;
  v3 ^= b;
  for (int i = 0; i < kCompressionRounds; ++i) sip_round(v0, v1, v2, v3);
  v0 ^= b;
  v2 ^= 0xff;
  for (int i = 0; i < kFinalizationRounds; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t siphash13(std::span<const std::byte> data, std::uint64_t k0, std::uint64_t k1) {
  SipHasher13 h(k0, k1);
  h.write(data);
  return h.finish();
}

std::uint64_t siphash13(std::string_view data, std::uint64_t k0, std::uint64_t k1) {
  SipHasher13 h(k0, k1);
  h.write(data);
  return h.finish();
}

std::uint64_t siphash13(std::string_view data) { return siphash13(data, 0, 0); }

namespace {

// The reason for the last OpenSSL failure on this thread, which also
// clears the thread's error queue so no stale reason is reported later.
HashError openssl_failure(std::string_view step) {
  std::string reason;
  // The queue gives its oldest entry first; reading until it is empty leaves the newest code here.
  unsigned long code = 0;
  while (const unsigned long next = ERR_get_error()) code = next;
  if (code != 0) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    reason = buf;
  } else {
    reason = "no reason given";
  }
  return HashError{"SHA-256 " + std::string(step) + " failed: " + reason};
}

}  // namespace

namespace detail {

// `properties` narrows which implementation OpenSSL may pick, and null leaves the choice to its
// defaults. When none matches, the lookup itself fails. Both handles are freed on every return
// path.
std::expected<Sha256Digest, HashError> sha256_fetched(std::span<const std::byte> data, const char* properties) {
  const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, "SHA256", properties),
                                                           &EVP_MD_free);
  if (!md) return std::unexpected(openssl_failure("digest lookup"));
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx) return std::unexpected(openssl_failure("context"));
  Sha256Digest out{};
  unsigned int len = 0;
  if (EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len) != 1) {
    return std::unexpected(openssl_failure("digest"));
  }
  if (len != out.size()) return std::unexpected(HashError{"SHA-256 digest failed: unexpected digest length"});
  return out;
}

}  // namespace detail

std::expected<Sha256Digest, HashError> sha256(std::span<const std::byte> data) {
  return detail::sha256_fetched(data, nullptr);
}

std::expected<Sha256Digest, HashError> sha256(std::string_view data) {
  return sha256(std::as_bytes(std::span<const char>(data.data(), data.size())));
}

std::string to_hex(std::span<const std::byte> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (std::byte b : bytes) {
    const auto v = std::to_integer<unsigned>(b);
    // High half first: 0x2f gives "2", then "f".
    s.push_back(kDigits[v >> 4]);
    s.push_back(kDigits[v & 15]);
  }
  return s;
}

}  // namespace sketvane::base
