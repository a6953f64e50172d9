/*
 * Turns a local session's address, port and token into a 20-symbol code or a link and reads both
 * back, and sorts typed codes into server and local ones by length. Typed text goes through
 * normalize_join_code first, so parse_join_code meets only symbols of kAlphabet. A local code is a
 * 100-bit number, five bits a symbol: from the top, 32 bits of address, 16 of port, 44 of token
 * and 8 of check byte. The encoder and the parser must keep to the same layout, as the link's
 * writer and reader must to the same form.
 */
#include "engine/collab/join_codes.hpp"

#include <array>
#include <charconv>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "collab/record.hpp"

namespace sketvane::engine {

namespace {

// A symbol's place is its five-bit value: '0' is 0, 'A' is 10, 'Z' is 31. Reordering the string
// would change what codes already handed out mean.
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::string_view kTypingMistake = "that local network code has a typing mistake: check it and try again";

using U128 = unsigned __int128;

// The check byte over a 92-bit payload: FNV-1a (32-bit) of the payload as
// 16 big-endian bytes, folded to one byte.
std::uint8_t check_byte(U128 payload) {
  std::uint32_t h = 2166136261u;
  for (int i = 15; i >= 0; --i) {
    h ^= static_cast<std::uint8_t>(payload >> (8 * i));
    h *= 16777619u;
  }
  return static_cast<std::uint8_t>(h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24));
}

// The canonical symbol of an accepted input character, or 0.
char canonical(char32_t c) {
  if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  if (c == 'I' || c == 'L') return '1';
  if (c == 'O') return '0';
  // The bound comes before the cast to char, which would otherwise cut a code point such as 0x141
  // down to 'A'.
  if (c < 0x80 && kAlphabet.find(static_cast<char>(c)) != std::string_view::npos) return static_cast<char>(c);
  return 0;
}

bool is_separator(char32_t c) {
  return base::utf8::is_white_space(c) || c == '-' || c == '.' || c == '_' || c == 0x2013 || c == 0x2014;
}

// Leading zeros pass, so "007" gives 7. Comparing with max after each digit stops a long number
// before it can overflow.
template <class T>
std::optional<T> read_decimal(std::string_view s, T max) {
  if (s.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > max) return std::nullopt;
  }
  if (value > max) return std::nullopt;
  return static_cast<T>(value);
}

std::optional<std::uint32_t> read_ipv4(std::string_view s) {
  std::uint32_t ip = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = part < 3 ? s.find('.') : s.size();
    if (dot == std::string_view::npos || dot > 3) return std::nullopt;
    auto octet = read_decimal<unsigned>(s.substr(0, dot), 255);
    if (!octet) return std::nullopt;
    ip = ip << 8 | *octet;
    s.remove_prefix(part < 3 ? dot + 1 : dot);
  }
  if (!s.empty()) return std::nullopt;
  return ip;
}

}  // namespace

std::expected<std::string, std::string> normalize_join_code(std::string_view text) {
  if (text.size() > kJoinCodeMaxBytes) return std::unexpected(std::string("that is too long to be a join code"));
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = base::utf8::decode(text, i);
    i += d.length ? d.length : 1;
    if (d.valid && is_separator(d.code_point)) continue;
    const char c = d.valid ? canonical(d.code_point) : 0;
    if (!c)
      return std::unexpected(std::string("a join code has only letters and digits (and no U): check it and try again"));
    out += c;
  }
  if (out.empty()) return std::unexpected(std::string("type the join code you were given"));
  return out;
}

std::expected<JoinCode, std::string> parse_join_code(std::string_view text) {
  auto code = normalize_join_code(text);
  if (!code) return std::unexpected(std::move(code.error()));
  // Any nine symbols pass as a server code; only the local form carries a check byte.
  if (code->size() == kServerJoinCodeLength) return ServerJoinCode{std::move(*code)};
  if (code->size() != kLocalJoinCodeLength)
    return std::unexpected(fmt::format(
        "a join code has {} characters ({} on the local network); that one has {}", kServerJoinCodeLength,
        kLocalJoinCodeLength, code->size()));
  U128 n = 0;
  // The lookup cannot miss, since normalising leaves only symbols of the alphabet.
  for (char c : *code) n = n << 5 | static_cast<U128>(kAlphabet.find(c));
  const U128 payload = n >> 8;
  if (check_byte(payload) != static_cast<std::uint8_t>(n)) return std::unexpected(std::string(kTypingMistake));
  // The narrowing casts drop the fields above: payload >> 44 still has the address over the port,
  // and 16 bits keep the port alone.
  LocalInvite invite{.ip = static_cast<std::uint32_t>(payload >> 60),
                     .port = static_cast<std::uint16_t>(payload >> 44),
                     .token = static_cast<std::uint64_t>(payload & ((U128(1) << 44) - 1))};
  if (invite.ip == 0 || invite.port == 0) return std::unexpected(std::string(kTypingMistake));
  return invite;
}

std::optional<LocalInvite> parse_invite_query(std::string_view link) {
  constexpr std::string_view kPrefix = "sketvane://join?";
  if (!link.starts_with(kPrefix)) return std::nullopt;
  const std::string_view query = link.substr(kPrefix.size());
  auto host = collab::query_param(query, "host");
  auto token = collab::query_param(query, "token");
  auto file = collab::query_param(query, "file");
  if (!host || !token || !file || *file != "local") return std::nullopt;
  const std::size_t colon = host->rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto ip = read_ipv4(host->substr(0, colon));
  auto port = read_decimal<std::uint16_t>(host->substr(colon + 1), 65535);
  if (!ip || !port || *port == 0) return std::nullopt;
  // 17 is the six characters of "local-" plus 11 hex digits, which hold exactly 44 bits, so t
  // cannot exceed a token's range.
  if (token->size() != 17 || !token->starts_with("local-")) return std::nullopt;
  std::uint64_t t = 0;
  const std::string_view hex = std::string_view(*token).substr(6);
  auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), t, 16);
  // from_chars stops at the first character that is no hex digit and still reports success, so the
  // end must be compared too.
  if (ec != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
  return LocalInvite{.ip = *ip, .port = *port, .token = t};
}

std::string encode_local_join_code(const LocalInvite& invite) {
  // The mask keeps a token wider than 44 bits from spilling into the port.
  const U128 payload = U128(invite.ip) << 60 | U128(invite.port) << 44 | (U128(invite.token) & ((U128(1) << 44) - 1));
  U128 n = payload << 8 | check_byte(payload);
  std::string out(kLocalJoinCodeLength, '0');
  // Filled from the back, as the lowest five bits belong to the last symbol. That symbol lies
  // wholly inside the check byte.
  for (std::size_t i = kLocalJoinCodeLength; i-- > 0;) {
    out[i] = kAlphabet[static_cast<std::size_t>(n & 31)];
    n >>= 5;
  }
  return out;
}

std::string format_join_code(std::string_view code) {
  const std::size_t group = code.size() == kServerJoinCodeLength ? 3 : 5;
  std::string out;
  for (std::size_t i = 0; i < code.size(); i += group) {
    if (i) out += '-';
    // substr cuts the last group short when fewer symbols are left.
    out += code.substr(i, group);
  }
  return out;
}

std::string invite_link_for_host(const LocalInvite& invite) {
  return fmt::format("sketvane://join?host={}.{}.{}.{}:{}&file=local&token=local-{:011x}", invite.ip >> 24,
                     invite.ip >> 16 & 0xff, invite.ip >> 8 & 0xff, invite.ip & 0xff, invite.port,
                     invite.token & ((std::uint64_t(1) << 44) - 1));
}

}  // namespace sketvane::engine
