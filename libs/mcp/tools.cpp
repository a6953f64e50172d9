/*
 * Looks up a tool by name, runs it and turns its outcome into a result, and holds the argument
 * readers and result builders that the tools share. A tool that fails returns its message as an
 * unexpected value, which `call` converts into a result with `is_error` set, so the caller gets a
 * ToolResult either way. The readers treat a null argument as absent and report a wrong one as a
 * ready-made message. Engine commands pass through `backend_execute`, which wraps name and params
 * in one "engine.execute" call, while other backend methods are called directly. Nothing is kept
 * here between calls.
 */
#include "mcp/tools.hpp"

#include <utility>

#include "base/json/writer.hpp"
#include "engine/core/args.hpp"

namespace sketvane::mcp::tools {

namespace {

using json::Object;
using json::Value;

std::string quoted(std::string_view key) { return "`" + std::string(key) + "`"; }

using Tool = ToolOutcome (*)(McpBackend&, const Arguments&);

// The name is what callers send and needn't match the function: "export" is run by `export_file`,
// as `export` is a C++ keyword.
struct ToolRow {
  std::string_view name;
  Tool run;
};

// In catalogue order.
constexpr ToolRow kTools[] = {
    {"list_commands", list_commands}, {"run_command", run_command}, {"batch", batch},
    {"create_node", create_node},     {"set_properties", set_properties}, {"inspect_document", inspect_document},
    {"get_node", get_node},           {"select", select},         {"export", export_file},
    {"screenshot", screenshot},       {"open_file", open_file},   {"save_file", save_file},
    {"undo", undo},                   {"redo", redo},             {"pointer", pointer},
    {"key", key},                     {"type_text", type_text},   {"inspect_ui", inspect_ui},
};

// Lists TOOL_NAMES, which is separate from `kTools`. A tool added to one has to be added to the
// other, or this message and what `call` can run will differ.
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
  // Null means no arguments. Anything else that isn't an object is refused before the name is
  // looked at, so a call wrong in both respects hears about its arguments.
  if (arguments.is_object()) {
    args = Arguments(arguments.as_object());
  } else if (!arguments.is_null()) {
    return error_result("`arguments` must be an object");
  }
  for (const ToolRow& row : kTools) {
    if (row.name != name) continue;
    auto outcome = row.run(backend, args);
    if (!outcome) return error_result(std::move(outcome.error()));
    return std::move(*outcome);
  }
  return error_result(unknown_tool(name));
}

// The one place that makes `{"x": null}` equal to leaving `x` out. The pointer returned leads into
// `args`, so it mustn't outlive them.
const Value* arg_present(const Arguments& args, std::string_view key) {
  const Value* v = args.find(key);
  return v && !v->is_null() ? v : nullptr;
}

std::string not_a_layer_id(const Value& value) { return json::to_string(value) + " is not a layer id"; }

std::optional<doc::NodeId> layer_id_of(const Value& value) {
  // Accepts an unsigned integer or a string that `parse_node_id` can read. A negative or
  // fractional number is neither, and gives nothing.
  if (value.kind() == json::Kind::U64) return value.as_u64();
  if (value.is_string()) {
    if (auto parsed = doc::parse_node_id(value.as_string())) return *parsed;
  }
  return std::nullopt;
}

Value ids_json(std::span<const doc::NodeId> ids) {
  json::Array out;
  out.reserve(ids.size());
  for (doc::NodeId id : ids) out.emplace_back(id);
  return Value(std::move(out));
}

CallResult backend_execute(McpBackend& backend, std::string_view command, Value params) {
  return backend.call("engine.execute", Value(Object{{"command", Value(command)}, {"params", std::move(params)}}));
}

std::expected<std::string, std::string> tool_arg_str_required(const Arguments& args, std::string_view key) {
  const Value* v = arg_present(args, key);
  if (!v) return std::unexpected(quoted(key) + " is required");
  if (!v->is_string()) return std::unexpected(quoted(key) + " must be a string");
  return std::string(v->as_string());
}

// Three outcomes: an error for a wrong type, an empty optional for an absent argument, else the
// string. Callers must test the outer result before the inner one.
std::expected<std::optional<std::string>, std::string> tool_arg_str(const Arguments& args, std::string_view key) {
  const Value* v = arg_present(args, key);
  if (!v) return std::optional<std::string>();
  if (!v->is_string()) return std::unexpected(quoted(key) + " must be a string");
  return std::optional<std::string>(std::string(v->as_string()));
}

std::expected<std::optional<double>, std::string> tool_arg_number(const Arguments& args, std::string_view key) {
  const Value* v = arg_present(args, key);
  if (!v) return std::optional<double>();
  auto number = engine::value_as_number(*v);
  if (!number) return std::unexpected(quoted(key) + " must be a finite number");
  return std::optional<double>(*number);
}

// Modifiers not given are left out rather than sent as false. An error can leave earlier ones
// already in `params`, so a caller must give up on failure, as `pointer` and `key` do.
std::expected<void, std::string> copy_modifiers(const Arguments& args, Object& params) {
  for (std::string_view key : {"shift", "alt", "cmd", "ctrl"}) {
    const Value* v = arg_present(args, key);
    if (!v) continue;
    if (!v->is_bool()) return std::unexpected(quoted(key) + " must be a boolean");
    params.insert(json::Key(key), *v);
  }
  return {};
}

// A lone id is taken as a list of one, so `7` and `[7]` read the same. Order and duplicates are
// kept, and one bad element refuses the whole list. An empty array gives a present but empty list,
// which `select` takes as deselecting and `set_properties` refuses.
std::expected<std::optional<std::vector<doc::NodeId>>, std::string> tool_arg_ids(const Arguments& args) {
  const Value* v = arg_present(args, "ids");
  if (!v) return std::optional<std::vector<doc::NodeId>>();
  std::vector<doc::NodeId> ids;
  if (v->is_array()) {
    for (const Value& element : v->as_array()) {
      auto id = layer_id_of(element);
      if (!id) return std::unexpected(not_a_layer_id(element));
      ids.push_back(*id);
    }
    return std::optional(std::move(ids));
  }
  auto id = layer_id_of(*v);
  if (!id) return std::unexpected(not_a_layer_id(*v));
  ids.push_back(*id);
  return std::optional(std::move(ids));
}

// Exactly two numbers: `[1, 2]` passes, `[1]` and `[1, 2, 3]` don't. It only tests, so the caller
// forwards the original value.
bool tool_arg_pair(const Value* value) {
  if (!value || !value->is_array() || value->as_array().size() != 2) return false;
  for (const Value& element : value->as_array())
    if (!engine::value_as_number(element)) return false;
  return true;
}

// Drops the error text, for callers that go through several layers and pass over those that fail.
// An answer of null still counts as a value, which is why `fitted_scale` also checks for an
// object.
std::optional<Value> fetch_node_json(McpBackend& backend, doc::NodeId id) {
  auto answer = backend.call("node.get", Value(Object{{"depth", Value(0)}, {"id", Value(id)}}));
  if (!answer) return std::nullopt;
  return std::move(*answer);
}

}  // namespace sketvane::mcp::tools
