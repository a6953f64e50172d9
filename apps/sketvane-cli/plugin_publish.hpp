#pragma once

// `plugin publish <folder> --server ws://host:port/[?key=KEY]`: sends a
// plugin folder to a team server's plugin directory as a new version, by
// the engine command that does it, and prints one line of what the
// directory published. The key may come from SKETVANE_SERVER_KEY, which
// keeps it out of the shell's history; no line shows it.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "cli_args.hpp"

namespace sketvane::cli {

// The server text up to its first "?": what the result line names.
[[nodiscard]] std::string_view publish_base_address(std::string_view server);

// The address handed to the command: the server text as typed when it holds
// "key=" or there is no key from the environment, else its base address and
// "?key=" with that key (any other query is dropped).
[[nodiscard]] std::string publish_address(std::string_view server, const std::optional<std::string>& env_key);

// SKETVANE_SERVER_KEY with white space trimmed; none when it is unset, not
// UTF-8 or blank.
[[nodiscard]] std::optional<std::string> server_key_from(const char* value);

// "Published <name> <version> (<id>) to <base>: <bytes> bytes, SHA-256 <sha>"
// from the command's result.
[[nodiscard]] std::string published_line(const base::json::Value& result, std::string_view base);

CliOutcome plugin_publish(const std::string& folder, const std::string& server, std::FILE* out);

}  // namespace sketvane::cli
