#include "mcp/tools.hpp"

#include <utility>

#include "base/json/writer.hpp"
#include "engine/core/args.hpp"

namespace sketvane::mcp::tools {

namespace {

using json::Object;
using json::Value;

const Value* present(const Arguments& args, std::string_view key) {
  const Value* v = args.find(key);
  return v && !v->is_null() ? v : nullptr;
}

std::string quoted(std::string_view key) { return "`" + std::string(key) + "`"; }

std::string not_a_layer_id(const Value& value) { return json::to_string(value) + " is not a layer id"; }

std::optional<doc::NodeId> id_of(const Value& value) {
  if (value.kind() == json::Kind::U64) return value.as_u64();
  if (value.is_string()) {
    auto parsed = doc::parse_node_id(value.as_string());
    if (parsed) return *parsed;
  }
  return std::nullopt;
}

ToolOutcome json_outcome(CallResult answer) {
  if (!answer) return std::unexpected(std::move(answer.error()));
  return json_result(*answer);
}

// Tools that only run one engine command with no parameters.
ToolOutcome history_tool(McpBackend& backend, std::string_view command) {
  return json_outcome(backend_execute(backend, command, Value(Object{})));
}

ToolOutcome inspect_ui(McpBackend& backend, const Arguments&) {
  return json_outcome(backend.call("ui.inspect", Value(Object{})));
}

ToolOutcome undo(McpBackend& backend, const Arguments&) { return history_tool(backend, "edit.undo"); }
ToolOutcome redo(McpBackend& backend, const Arguments&) { return history_tool(backend, "edit.redo"); }

ToolOutcome open_file(McpBackend& backend, const Arguments& args) {
  auto path = tool_arg_str_required(args, "path");
  if (!path) return std::unexpected(path.error());
  Object params{{"path", Value(*path)}};
  if (const Value* variables = present(args, "variables")) {
    if (!variables->is_object() && !variables->is_string()) {
      return std::unexpected(std::string("`variables` must be a path or the local variables JSON object"));
    }
    params.insert("variables", *variables);
  }
  auto opened = backend_execute(backend, "file.open", Value(std::move(params)));
  if (!opened) return std::unexpected(opened.error());
  auto document = backend.call("document.inspect", Value(Object{{"depth", Value(1)}}));
  if (!document) return std::unexpected(document.error());
  return json_result(Value(Object{{"document", std::move(*document)}, {"opened", std::move(*opened)}}));
}

ToolOutcome save_file(McpBackend& backend, const Arguments& args) {
  auto path = tool_arg_str(args, "path");
  if (!path) return std::unexpected(path.error());
  Object params;
  if (*path) params.insert("path", Value(**path));
  return json_outcome(backend_execute(backend, "file.save", Value(std::move(params))));
}

using Tool = ToolOutcome (*)(McpBackend&, const Arguments&);

struct ToolRow {
  std::string_view name;
  Tool run;  // null: not in this build yet
};

// In catalogue order. A tool whose behaviour is not built refuses with a
// clear text rather than answer as if it had worked.
constexpr ToolRow kTools[] = {
    {"list_commands", nullptr}, {"run_command", nullptr}, {"batch", nullptr},
    {"create_node", nullptr},   {"set_properties", nullptr}, {"inspect_document", nullptr},
    {"get_node", nullptr},      {"select", nullptr},      {"export", nullptr},
    {"screenshot", nullptr},    {"open_file", open_file}, {"save_file", save_file},
    {"undo", undo},             {"redo", redo},           {"pointer", nullptr},
    {"key", nullptr},           {"type_text", nullptr},   {"inspect_ui", inspect_ui},
};

std::string unknown_tool(std::string_view name) {
  std::string text = "unknown tool `" + std::string(name) + "` (tools/list has: ";
  for (std::size_t i = 0; i < std::size(TOOL_NAMES); ++i) {
    if (i > 0) text += ", ";
    text += TOOL_NAMES[i];
  }
  return text + ")";
}

}  // namespace

ToolResult text_result(std::string text) {
  ToolResult r;
  r.content.emplace_back(Object{{"text", Value(text)}, {"type", Value("text")}});
  return r;
}

ToolResult error_result(std::string message) {
  ToolResult r = text_result(std::move(message));
  r.is_error = true;
  return r;
}

ToolResult json_result(const Value& value) { return text_result(json::to_pretty_string(value, "  ")); }

Value tool_result_json(const ToolResult& result) {
  return Value(Object{{"content", Value(result.content)}, {"isError", Value(result.is_error)}});
}

ToolResult call(McpBackend& backend, std::string_view name, const Value& arguments) {
  Arguments args;
  if (arguments.is_object()) {
    args = Arguments(arguments.as_object());
  } else if (!arguments.is_null()) {
    return error_result("`arguments` must be an object");
  }
  for (const ToolRow& row : kTools) {
    if (row.name != name) continue;
    if (!row.run) return error_result("the `" + std::string(name) + "` tool is not available in this build yet");
    auto outcome = row.run(backend, args);
    if (!outcome) return error_result(std::move(outcome.error()));
    return std::move(*outcome);
  }
  return error_result(unknown_tool(name));
}

CallResult backend_execute(McpBackend& backend, std::string_view command, Value params) {
  return backend.call("engine.execute", Value(Object{{"command", Value(command)}, {"params", std::move(params)}}));
}

std::expected<std::string, std::string> tool_arg_str_required(const Arguments& args, std::string_view key) {
  const Value* v = present(args, key);
  if (!v) return std::unexpected(quoted(key) + " is required");
  if (!v->is_string()) return std::unexpected(quoted(key) + " must be a string");
  return std::string(v->as_string());
}

std::expected<std::optional<std::string>, std::string> tool_arg_str(const Arguments& args, std::string_view key) {
  const Value* v = present(args, key);
  if (!v) return std::optional<std::string>();
  if (!v->is_string()) return std::unexpected(quoted(key) + " must be a string");
  return std::optional<std::string>(std::string(v->as_string()));
}

std::expected<std::optional<double>, std::string> tool_arg_number(const Arguments& args, std::string_view key) {
  const Value* v = present(args, key);
  if (!v) return std::optional<double>();
  auto number = engine::value_as_number(*v);
  if (!number) return std::unexpected(quoted(key) + " must be a finite number");
  return std::optional<double>(*number);
}

std::expected<void, std::string> copy_modifiers(const Arguments& args, Object& params) {
  for (std::string_view key : {"shift", "alt", "cmd", "ctrl"}) {
    const Value* v = present(args, key);
    if (!v) continue;
    if (!v->is_bool()) return std::unexpected(quoted(key) + " must be a boolean");
    params.insert(json::Key(key), *v);
  }
  return {};
}

std::expected<std::optional<std::vector<doc::NodeId>>, std::string> tool_arg_ids(const Arguments& args) {
  const Value* v = present(args, "ids");
  if (!v) return std::optional<std::vector<doc::NodeId>>();
  std::vector<doc::NodeId> ids;
  if (v->is_array()) {
    for (const Value& element : v->as_array()) {
      auto id = id_of(element);
      if (!id) return std::unexpected(not_a_layer_id(element));
      ids.push_back(*id);
    }
    return std::optional(std::move(ids));
  }
  auto id = id_of(*v);
  if (!id) return std::unexpected(not_a_layer_id(*v));
  ids.push_back(*id);
  return std::optional(std::move(ids));
}

bool tool_arg_pair(const Value* value) {
  if (!value || !value->is_array() || value->as_array().size() != 2) return false;
  for (const Value& element : value->as_array())
    if (!engine::value_as_number(element)) return false;
  return true;
}

std::optional<Value> fetch_node_json(McpBackend& backend, doc::NodeId id) {
  auto answer = backend.call("node.get", Value(Object{{"depth", Value(0)}, {"id", Value(id)}}));
  if (!answer) return std::nullopt;
  return std::move(*answer);
}

}  // namespace sketvane::mcp::tools
