#include "collab_net/server_address.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <optional>

#include "base/control_chars.hpp"
#include "base/utf8.hpp"
#include "engine/collab/join_codes.hpp"

namespace sketvane::collab_net {

namespace {

constexpr std::size_t kMaxAddressBytes = 2048;
constexpr std::size_t kMaxPathBytes = 256;
constexpr std::size_t kMaxHostBytes = 253;

constexpr std::string_view kNotAnAddress = "that's not a server address: expected ws://host:port/ or wss://host/";
// parse_invite_link knows this refusal by the word "host" in it, so a new wording has to keep that
// word.
constexpr std::string_view kBadHost =
    "the address's host isn't a host name or IP address with a port (like 192.168.1.20:47900)";
constexpr std::string_view kBadPath = "the address's path has characters a server path can't have";
constexpr std::string_view kBrokenEscape = "a broken %-escape";
// Control characters are refused before anything reads the text: a NUL
// ends it for every C function it reaches (the address check once stopped
// there and took "1.2.3.4\0…" for 1.2.3.4), and line breaks end the lines
// of a request.
constexpr std::string_view kControlInAddress = "the address has a control character in it";
constexpr std::string_view kControlInInvite = "the invite link has a control character in it";
constexpr std::string_view kControlEscape = "a %-escape stands for a control character";
constexpr std::string_view kNotAnInvite =
    "that's not a live session invite: expected sketvane://join?host=\u2026&file=\u2026&token=\u2026 or "
    "ws://host:port/?file=\u2026&token=\u2026";

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Lowers `a` alone, so `b` has to be given in lower case: "WSS" equals "wss", but "wss" doesn't
// equal "WSS".
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == y; });
}

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// White space, then quotes and angle brackets, off both ends: links come
// out of chat messages and mail in all of these.
std::string_view trimmed(std::string_view text) {
  text = base::utf8::trim_white_space(text);
  constexpr std::string_view kWrappers = "\"'<>";
  const std::size_t first = text.find_first_not_of(kWrappers);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kWrappers);
  return text.substr(first, last - first + 1);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes a query value: "+" is a space, and "%2F" is the byte 2 * 16 + 15 = 47, a "/". Null for a
// broken escape, or when the whole result isn't UTF-8.
std::optional<std::string> decoded_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both digits have to lie inside the value: "%4" has size 2, and 0 + 2 >= 2 refuses it,
      // while "%41" goes on.
      if (i + 2 >= value.size()) return std::nullopt;
      const int hi = hex_digit(value[i + 1]);
      const int lo = hex_digit(value[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  if (!base::utf8::is_valid(out)) return std::nullopt;
  return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The pairs, or why the query is refused: a broken escape, or one that
// decodes to a control character.
std::expected<Pairs, std::string_view> query_pairs(std::string_view query) {
  Pairs pairs;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (piece.empty()) continue;
    // The first "=" splits the pair, so later ones belong to the value; a piece without one, like
    // "a" in "?a&key=k", gets an empty value.
    const std::size_t eq = piece.find('=');
    std::optional<std::string> value =
        eq == std::string_view::npos ? std::string() : decoded_value(piece.substr(eq + 1));
    if (!value) return std::unexpected(kBrokenEscape);
    // The check of the raw text can't see these: "%00" is three printable characters until it's
    // decoded.
    if (base::has_control(*value)) return std::unexpected(kControlEscape);
    pairs.emplace_back(std::string(piece.substr(0, eq)), std::move(*value));
  }
  return pairs;
}

// The first pair with that key wins, and null means there is none. The pointer is into `pairs`, so
// it holds only while they stay unchanged.
const std::string* find_pair(const Pairs& pairs, std::string_view key) {
  for (const auto& [k, v] : pairs)
    if (k == key) return &v;
  return nullptr;
}

// Takes 0 and leading zeros, so callers that need a real port test for 0 themselves. The cap of
// five digits keeps the sum at 99999 or less, so it can't overflow before the range check refuses
// values like 70000.
std::optional<unsigned> port_number(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n > 65535) return std::nullopt;
  return n;
}

// The address bytes of an IP socket address: a dotted IPv4 address or a
// bracketed IPv6 one, then a port (other than 0 unless `any_port`).
// The host goes to inet_pton as a C string: one holding a NUL is refused
// here, or the check would end at the NUL and pass what follows it.
struct IpAddress {
  // Tells how much of `bytes` counts: an IPv4 address fills the first four and leaves the rest
  // zero.
  bool v6 = false;
  std::array<unsigned char, 16> bytes{};
};
std::optional<IpAddress> ip_of_socket_address(std::string_view text, bool any_port = false) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<unsigned> port = port_number(text.substr(colon + 1));
  if (!port || (*port == 0 && !any_port)) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  if (host.find('\0') != std::string_view::npos) return std::nullopt;
  IpAddress ip;
  // The size test keeps front() and back() off an empty host. An IPv6 address without brackets
  // goes on to the IPv4 reading and fails there.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    const std::string inner(host.substr(1, host.size() - 2));
    ip.v6 = true;
    if (::inet_pton(AF_INET6, inner.c_str(), ip.bytes.data()) != 1) return std::nullopt;
    return ip;
  }
  const std::string v4(host);
  if (::inet_pton(AF_INET, v4.c_str(), ip.bytes.data()) != 1) return std::nullopt;
  return ip;
}

bool is_ip_socket_address(std::string_view text) { return ip_of_socket_address(text).has_value(); }

// Both bounds are inclusive. These characters need no escaping in a query, so the link writers can
// put ids in as they are.
bool is_file_id(std::string_view s, std::size_t min, std::size_t max) {
  return s.size() >= min && s.size() <= max &&
         std::ranges::all_of(s, [](char c) { return is_ascii_alnum(c) || c == '-' || c == '_'; });
}

}  // namespace

std::optional<std::string> query_value(const ServerAddress& server, std::string_view key) {
  if (const std::string* v = find_pair(server.query, key)) return *v;
  return std::nullopt;
}

std::string url_form(const ServerAddress& server) {
  return (server.secure ? "wss://" : "ws://") + server.address + server.path;
}

std::string address_text(const ServerAddress& server) {
  if (!server.secure && server.path == "/") return server.address;
  return url_form(server);
}

// Tries the text as an IP socket address, then as a host name. A bracketed host that fails the
// first fails the second too, since brackets and colons aren't among a name's characters.
bool is_host_and_port(std::string_view text) {
  if (base::has_control(text)) return false;
  if (is_ip_socket_address(text)) return true;
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::optional<unsigned> port = port_number(text.substr(colon + 1));
  if (!port || *port == 0) return false;
  const std::string_view host = text.substr(0, colon);
  if (host.empty() || host.size() > kMaxHostBytes || host.front() == '-' || host.front() == '.') return false;
  return std::ranges::all_of(host, [](char c) { return is_ascii_alnum(c) || c == '-' || c == '.'; });
}

bool is_loopback_address(std::string_view text) {
  if (base::has_control(text)) return false;
  // Port 0 is let through, because the question is which machine is named, not whether it can be
  // reached there.
  if (auto ip = ip_of_socket_address(text, /*any_port=*/true)) {
    if (!ip->v6) return ip->bytes[0] == 127;
    constexpr std::array<unsigned char, 16> kV6Loopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return ip->bytes == kV6Loopback;
  }
  const std::size_t colon = text.rfind(':');
  return colon != std::string_view::npos && equals_ignoring_case(text.substr(0, colon), "localhost");
}

std::expected<ServerAddress, std::string> parse_server_address(std::string_view text) {
  text = trimmed(text);
  if (text.size() > kMaxAddressBytes) return std::unexpected(std::string(kNotAnAddress));
  if (base::has_control(text)) return std::unexpected(std::string(kControlInAddress));
  const std::size_t sep = text.find("://");
  if (sep == std::string_view::npos) return std::unexpected(std::string(kNotAnAddress));
  ServerAddress server;
  const std::string_view scheme = text.substr(0, sep);
  if (equals_ignoring_case(scheme, "wss")) {
    server.secure = true;
  } else if (!equals_ignoring_case(scheme, "ws")) {
    return std::unexpected(std::string(kNotAnAddress));
  }
  std::string_view rest = text.substr(sep + 3);
  std::optional<std::string_view> query;
  if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);

  // Decides whether the last colon precedes a port or is part of an IPv6 address. In "[::1]" it is
  // at index 2 with ":" before it, so there's no port and the scheme's default is added; in
  // "[::1]:47900" it is at index 5, right after "]", so the port is kept.
  const std::size_t colon = authority.rfind(':');
  bool has_port = colon != std::string_view::npos;
  if (has_port && authority.starts_with('[') && (colon == 0 || authority[colon - 1] != ']')) has_port = false;
  if (has_port && authority.find(']', colon) != std::string_view::npos) has_port = false;
  server.address = has_port ? std::string(authority)
                            : std::string(authority) + (server.secure ? ":443" : ":80");
  // Checked with the port filled in; an empty authority becomes ":80" or ":443" and is refused for
  // its empty host.
  if (!is_host_and_port(server.address)) return std::unexpected(std::string(kBadHost));

  // The limit holds for the path as kept, with its closing "/": a path of
  // the full length without one would otherwise be written one byte longer
  // than it can be read back.
  const std::size_t kept_size = path.size() + (path.ends_with('/') ? 0 : 1);
  const bool path_ok = !path.empty() && kept_size <= kMaxPathBytes && path.front() == '/' &&
                       std::ranges::all_of(path, [](char c) {
                         return is_ascii_alnum(c) || c == '-' || c == '.' || c == '/' || c == '_' || c == '~';
                       });
  if (!path_ok) return std::unexpected(std::string(kBadPath));
  server.path = std::string(path);
  if (!server.path.ends_with('/')) server.path += '/';

  if (query) {
    auto pairs = query_pairs(*query);
    if (!pairs) return std::unexpected(std::string(pairs.error()));
    server.query = std::move(*pairs);
  }
  return server;
}

std::expected<Invite, std::string> parse_invite_link(std::string_view text) {
  text = trimmed(text);
  if (text.size() > kMaxAddressBytes) return std::unexpected(std::string(kNotAnInvite));
  if (base::has_control(text)) return std::unexpected(std::string(kControlInInvite));
  const std::size_t sep = text.find("://");
  if (sep == std::string_view::npos) return std::unexpected(std::string(kNotAnInvite));
  const std::string_view scheme = text.substr(0, sep);
  Invite invite;
  Pairs pairs;
  if (equals_ignoring_case(scheme, "ws") || equals_ignoring_case(scheme, "wss")) {
    auto server = parse_server_address(text);
    if (!server) {
      // A bad host or an escaped control character is reported in its own words; a bad path or a
      // broken escape becomes the general refusal.
      if (server.error().find("host") != std::string::npos || server.error() == kControlEscape)
        return std::unexpected(std::move(server.error()));
      return std::unexpected(std::string(kNotAnInvite));
    }
    pairs = std::move(server->query);
    // The move leaves the vector in an unspecified state; clearing it makes sure that no query
    // pair, a key among them, stays in the invite's server.
    server->query.clear();
    invite.server = std::move(*server);
  } else if (equals_ignoring_case(scheme, "sketvane")) {
    std::string_view rest = text.substr(sep + 3);
    const std::size_t q = rest.find('?');
    // Slashes at the end are dropped, so "JOIN/" is taken as "join", while "join/x" is refused.
    std::string_view head = rest.substr(0, q);
    while (head.ends_with('/')) head.remove_suffix(1);
    if (!equals_ignoring_case(head, "join")) return std::unexpected(std::string(kNotAnInvite));
    auto read = query_pairs(q == std::string_view::npos ? std::string_view{} : rest.substr(q + 1));
    if (!read)
      return std::unexpected(std::string(read.error() == kControlEscape ? kControlEscape : kNotAnInvite));
    pairs = std::move(*read);
    if (const std::string* server = find_pair(pairs, "server")) {
      auto parsed = parse_server_address(*server);
      if (!parsed) return std::unexpected(std::string("the invite link's server isn't a ws:// or wss:// address"));
      parsed->query.clear();
      invite.server = std::move(*parsed);
    } else if (const std::string* host = find_pair(pairs, "host"); host && is_host_and_port(*host)) {
      // Sets the address alone; the defaults, path "/" and not secure, are what the "host" form
      // stands for.
      invite.server.address = *host;
    } else {
      return std::unexpected(
          std::string("the invite link's host isn't an address with a port (like 192.168.1.20:47900)"));
    }
  } else {
    return std::unexpected(std::string(kNotAnInvite));
  }

  // A code wins: file and token are neither checked nor kept when one is present.
  if (const std::string* code = find_pair(pairs, "code")) {
    auto normal = engine::normalize_join_code(*code);
    if (!normal || normal->size() != engine::kServerJoinCodeLength)
      return std::unexpected(std::string("the link's join code isn't one"));
    invite.code = std::move(*normal);
    return invite;
  }
  const std::string* file = find_pair(pairs, "file");
  if (!file || !is_file_id(*file, 1, 64)) return std::unexpected(std::string("the invite link has no valid file id"));
  const std::string* token = find_pair(pairs, "token");
  if (!token || !is_file_id(*token, 16, 128))
    return std::unexpected(std::string("the invite link has no valid token"));
  invite.file = *file;
  invite.token = *token;
  return invite;
}

std::expected<Invite, std::string> parse_file_invite_link(std::string_view text) {
  auto invite = parse_invite_link(text);
  if (invite && invite->code)
    return std::unexpected(std::string("that names a join code, not a file: join with it first"));
  return invite;
}

// Writes the values without escaping, which reads back for an invite that came from parsing: none
// of its parts can hold "&", "+" or "%". A code isn't written.
std::string format_invite_link(const Invite& invite) {
  const std::string tail = "&file=" + invite.file + "&token=" + invite.token;
  // The "host" form has no place for a scheme or a path, so a server that needs either is written
  // as "server".
  if (!invite.server.secure && invite.server.path == "/")
    return "sketvane://join?host=" + invite.server.address + tail;
  return "sketvane://join?server=" + url_form(invite.server) + tail;
}

std::string format_ws_invite_link(const Invite& invite) {
  return url_form(invite.server) + "?file=" + invite.file + "&token=" + invite.token;
}

}  // namespace sketvane::collab_net
