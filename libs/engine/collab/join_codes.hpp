#pragma once

// Join codes and local-network invite links, as far as the engine reads
// them: typed codes are normalised and checked, and the link a local
// session writes is read back into its address and token.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sketvane::engine {

// A session on the local network: IPv4 address, port and 44-bit token.
struct LocalInvite {
  std::uint32_t ip = 0;
  std::uint16_t port = 0;
  std::uint64_t token = 0;
  friend bool operator==(const LocalInvite&, const LocalInvite&) = default;
};

struct ServerJoinCode {
  std::string code;  // 9 normalised characters
  friend bool operator==(const ServerJoinCode&, const ServerJoinCode&) = default;
};
using JoinCode = std::variant<ServerJoinCode, LocalInvite>;

inline constexpr std::size_t kJoinCodeMaxBytes = 128;
inline constexpr std::size_t kServerJoinCodeLength = 9;
inline constexpr std::size_t kLocalJoinCodeLength = 20;

// Drops white space and dash-like separators, folds case, reads I and L as
// 1 and O as 0; refuses U, other characters, empty and over-long input.
[[nodiscard]] std::expected<std::string, std::string> normalize_join_code(std::string_view text);

// A server code (9 characters) or a local network code (20 characters with
// a check byte).
[[nodiscard]] std::expected<JoinCode, std::string> parse_join_code(std::string_view text);

// Reads exactly the links a local session writes:
// "sketvane://join?host=<IPv4>:<port>&file=local&token=local-<11 hex>".
std::optional<LocalInvite> parse_invite_query(std::string_view link);

// The 20-symbol local network code of an invite.
std::string encode_local_join_code(const LocalInvite& invite);

// A normalised code for display: groups of three symbols for a 9-symbol
// code, of five otherwise (the last may be shorter), joined with "-".
std::string format_join_code(std::string_view code);

// The link of a session on the local network, the one form that
// `parse_invite_query` reads: the token as 11 zero-padded hex digits.
std::string invite_link_for_host(const LocalInvite& invite);

}  // namespace sketvane::engine
