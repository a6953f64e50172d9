#pragma once

// The `mcp` subcommand: the MCP server on standard input and output, with
// an engine of its own or attached to a running editor.

#include <cstdio>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "cli_args.hpp"

namespace sketvane::cli {

// The address that an "--attach" value names: a value with a ":" as it
// stands, else a port number (an optional "+", decimal digits, at most
// 65535) on 127.0.0.1.
[[nodiscard]] std::expected<std::string, Usage> attach_address(std::string_view value);

// Serves until standard input ends. The banner and every error go to
// `err`; standard output carries protocol lines only.
CliOutcome run_mcp(const std::optional<std::string>& attach, std::FILE* err);

}  // namespace sketvane::cli
