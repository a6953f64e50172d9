#pragma once

// The prompts of the MCP server: four ready-made briefs that tell an agent,
// step by step, how to build a typical design with the server's tools.
// Pure functions of compiled-in data and the request: no backend, no state.

#include <expected>
#include <string>
#include <string_view>

#include "base/json/value.hpp"

namespace sketvane::mcp::prompts {

namespace json = base::json;

// {"prompts": [{"arguments", "description", "name", "title"}, ...]}.
json::Value list();

// {"description", "messages": [one user message with the filled template]},
// or the failure text that the protocol answers as -32602. `arguments` is
// null or the request's "arguments".
[[nodiscard]] std::expected<json::Value, std::string> get(std::string_view name, const json::Value& arguments);

}  // namespace sketvane::mcp::prompts
