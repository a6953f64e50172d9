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

// The member, or null when it is missing or JSON null.
const json::Value* arg_present(const Arguments& args, std::string_view key);
// A non-negative integer, or a text that `doc::parse_node_id` reads.
std::optional<doc::NodeId> layer_id_of(const json::Value& value);
// "{value} is not a layer id", the value as compact JSON.
std::string not_a_layer_id(const json::Value& value);
// The ids as a JSON array of integers.
json::Value ids_json(std::span<const doc::NodeId> ids);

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

// An image item with the bytes in Base64, then the facts as compact JSON.
ToolResult image_result(std::span<const std::uint8_t> bytes, std::string_view media_type, const json::Value& facts);

// Whether a catalogue entry's "id", "label", "menu" or "params" holds the
// filter, which is already lower-cased; the empty filter matches all.
bool command_matches_filter(std::string_view filter, const json::Value& entry);

// The tools, each with the backend and its own copy of the arguments.
[[nodiscard]] ToolOutcome list_commands(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome run_command(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome batch(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome create_node(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome set_properties(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome inspect_document(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome get_node(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome select(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome export_file(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome screenshot(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome open_file(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome save_file(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome undo(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome redo(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome pointer(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome key(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome type_text(McpBackend& backend, const Arguments& args);
[[nodiscard]] ToolOutcome inspect_ui(McpBackend& backend, const Arguments& args);

}  // namespace sketvane::mcp::tools
