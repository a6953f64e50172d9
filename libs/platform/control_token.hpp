#pragma once

// The secret that a client of the editor's control server must show. Any
// program of any local user, and any web page through a browser, can reach
// a loopback port; the commands behind it read and write this user's files.
// So the server writes a random token into a file that only this user can
// read, and refuses every connection whose first request does not carry it
// in the member "token".

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folders.hpp"

namespace sketvane::platform {

// The member of a connection's first request that carries the token.
inline constexpr std::string_view kControlTokenMember = "token";

// A new random token: 64 hexadecimal digits.
[[nodiscard]] std::expected<std::string, std::string> make_control_token();

// Where the token of the server on `port` is kept: $XDG_RUNTIME_DIR when it
// is an absolute path, else the folder "tallowbay UI" under the local data
// folder; none without either.
std::optional<std::filesystem::path> control_token_path(std::uint16_t port,
                                                        const Environment& env = Environment::system());

// Writes the token through an atomic replace, readable by this user only
// (0600); a missing folder is made 0700.
[[nodiscard]] std::expected<void, std::string> write_control_token(const std::filesystem::path& path,
                                                                   std::string_view token);

// The token in the file (trailing white space dropped), or why there is
// none.
[[nodiscard]] std::expected<std::string, std::string> read_control_token(const std::filesystem::path& path);

}  // namespace sketvane::platform
