#pragma once

// Comparison of secrets (session tokens, keys) whose running time does not
// depend on where the texts first differ, so a peer cannot learn a secret
// byte by byte from how long its refusals take.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sketvane::base {

// True when both texts hold the same bytes. The time depends only on the
// length of `secret`; the offered text's length is compared but every byte
// of the secret is read either way.
inline bool constant_time_equal(std::string_view secret, std::string_view offered) noexcept {
  volatile std::uint8_t diff = secret.size() == offered.size() ? 0 : 1;
  for (std::size_t i = 0; i < secret.size(); ++i) {
    const std::uint8_t other = i < offered.size() ? static_cast<std::uint8_t>(offered[i]) : 0;
    diff = diff | static_cast<std::uint8_t>(static_cast<std::uint8_t>(secret[i]) ^ other);
  }
  return diff == 0;
}

}  // namespace sketvane::base
