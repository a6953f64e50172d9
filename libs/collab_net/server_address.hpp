#pragma once

// Team-server addresses and the invite links that name a file on a server,
// as people paste them: "ws://host:port/path?key=…" and
// "sketvane://join?host=…&file=…&token=…" (or "server=" for a secure or
// pathed server). Pure functions of their text; every refusal is an English
// sentence for the user.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sketvane::collab_net {

struct ServerAddress {
  // "host:port", always with a port.
  std::string address;
  // Begins and ends with "/".
  std::string path = "/";
  bool secure = false;
  // The query's pairs in order: keys as written, values decoded.
  std::vector<std::pair<std::string, std::string>> query;
  friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

// The first value of the query pair named `key`, if any.
std::optional<std::string> query_value(const ServerAddress& server, std::string_view key);

// "ws://" or "wss://", the address and the path.
std::string url_form(const ServerAddress& server);

// How messages name a server: the bare "host:port" for a plain server at
// "/", else the URL form. Never the query, so never a key.
std::string address_text(const ServerAddress& server);

[[nodiscard]] std::expected<ServerAddress, std::string> parse_server_address(std::string_view text);

// A usable "host:port": an IP socket address, or a host name of letters,
// digits, "-" and "." with a port from 1 to 65535.
bool is_host_and_port(std::string_view text);

// A loopback IP socket address (127.x.x.x, [::1]) or "localhost" in any
// letter case before the port: a host on this machine.
bool is_loopback_address(std::string_view text);

struct Invite {
  // Without its query.
  ServerAddress server;
  std::string file;
  std::string token;
  // A join code of 9 symbols instead of a file and token.
  std::optional<std::string> code;
  friend bool operator==(const Invite&, const Invite&) = default;
};

[[nodiscard]] std::expected<Invite, std::string> parse_invite_link(std::string_view text);
// The same, refusing a link that carries a join code.
[[nodiscard]] std::expected<Invite, std::string> parse_file_invite_link(std::string_view text);

std::string format_invite_link(const Invite& invite);
// The direct form: the server's URL form with "?file=…&token=…".
std::string format_ws_invite_link(const Invite& invite);

}  // namespace sketvane::collab_net
