#pragma once

// The tools of the MCP server: the catalogue that "tools/list" sends, the
// dispatcher behind "tools/call", the result forms and the argument readers
// that the tools share.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/node_id.hpp"
#include "mcp/backend.hpp"

namespace sketvane::mcp::tools {

// The eighteen tool names, in catalogue order.
extern const std::string_view TOOL_NAMES[18];
bool is_tool_name(std::string_view name);

// The catalogue entries ({"annotations", "description", "inputSchema",
// "name", "title"}), built afresh in catalogue order.
json::Array list();

// The outcome of one tool call.
struct ToolResult {
  json::Array content;
  bool is_error = false;
};

ToolResult text_result(std::string text);
ToolResult error_result(std::string message);
// The value as pretty JSON text (two spaces per level).
ToolResult json_result(const json::Value& value);
// {"content": [...], "isError": bool}
json::Value tool_result_json(const ToolResult& result);

// What a tool yields: its result, or a failure text that becomes an error
// result.
using ToolOutcome = std::expected<ToolResult, std::string>;
using Arguments = json::Object;

// Runs the named tool with the arguments (null or an object); never fails.
ToolResult call(McpBackend& backend, std::string_view name, const json::Value& arguments);

// One engine command through the backend ("engine.execute").
[[nodiscard]] CallResult backend_execute(McpBackend& backend, std::string_view command, json::Value params);

// The shared argument readers; a member that is null counts as missing.
[[nodiscard]] std::expected<std::string, std::string> tool_arg_str_required(const Arguments& args,
                                                                            std::string_view key);
[[nodiscard]] std::expected<std::optional<std::string>, std::string> tool_arg_str(const Arguments& args,
                                                                                std::string_view key);
[[nodiscard]] std::expected<std::optional<double>, std::string> tool_arg_number(const Arguments& args,
                                                                              std::string_view key);
// Copies "shift", "alt", "cmd" and "ctrl" when they are booleans.
[[nodiscard]] std::expected<void, std::string> copy_modifiers(const Arguments& args, json::Object& params);
// "ids": none when missing or null, else the list (one id for a lone id).
[[nodiscard]] std::expected<std::optional<std::vector<doc::NodeId>>, std::string> tool_arg_ids(
    const Arguments& args);
// An array of exactly two finite numbers (numeric texts count).
bool tool_arg_pair(const json::Value* value);
// "node.get" at depth 0; none when the call fails.
std::optional<json::Value> fetch_node_json(McpBackend& backend, doc::NodeId id);

}  // namespace sketvane::mcp::tools
