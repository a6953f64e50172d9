// The tools that work as a user does at the mouse and keyboard, step
// through the history and open and save files. Each turns its arguments
// into backend calls; what a gesture, key or text does is decided behind
// the backend.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "base/json/writer.hpp"
#include "engine/core/args.hpp"
#include "mcp/tools.hpp"

namespace sketvane::mcp::tools {

namespace {

using json::Object;
using json::Value;

constexpr double kMinSteps = 1;
constexpr double kMaxSteps = 200;

ToolOutcome json_outcome(CallResult answer) {
  if (!answer) return std::unexpected(std::move(answer.error()));
  return json_result(*answer);
}

// A required coordinate: "`x` is required" or "`x` must be a finite number".
std::expected<double, std::string> coordinate(const Arguments& args, std::string_view key) {
  if (!arg_present(args, key)) return std::unexpected("`" + std::string(key) + "` is required");
  auto number = tool_arg_number(args, key);
  if (!number) return std::unexpected(number.error());
  return **number;
}

// The tab that "file.open" switched to when it found the file open already
// (its answer then holds the index alone, no "repairs" or "warnings": it
// found the tab by what the file is, however the path was spelled), as
// "doc.list" reports it; opening such a file reads nothing from disk, which
// an agent must be told. None for a file that was read, or when the list
// can't be had.
std::optional<Value> tab_switched_to(McpBackend& backend, const Value& opened) {
  if (!opened.is_object() || opened.find("repairs") || opened.find("warnings")) return std::nullopt;
  const Value* index = opened.find("index");
  if (!index) return std::nullopt;
  auto tabs = backend_execute(backend, "doc.list", Value(Object{}));
  if (!tabs || !tabs->is_array()) return std::nullopt;
  for (const Value& tab : tabs->as_array()) {
    const Value* at = tab.is_object() ? tab.find("index") : nullptr;
    if (at && *at == *index) return tab;
  }
  return std::nullopt;
}

// {"index", "name", "unsaved", "note"} of the tab switched to.
Value already_open(const Value& tab) {
  const Value* dirty = tab.find("dirty");
  const bool unsaved = dirty && dirty->is_bool() && dirty->as_bool();
  const Value* index = tab.find("index");
  const Value* name = tab.find("name");
  std::string note = "the file was already open: switched to its tab, and nothing was read from disk (file.revert reads it again)";
  note += unsaved ? "; the tab holds unsaved changes" : "; the tab has no unsaved changes";
  return Value(Object{{"index", index ? *index : Value()},
                      {"name", name ? *name : Value()},
                      {"note", Value(std::move(note))},
                      {"unsaved", Value(unsaved)}});
}

ToolOutcome history_tool(McpBackend& backend, std::string_view command) {
  return json_outcome(backend_execute(backend, command, Value(Object{})));
}

}  // namespace

ToolOutcome pointer(McpBackend& backend, const Arguments& args) {
  auto x = coordinate(args, "x");
  if (!x) return std::unexpected(x.error());
  auto y = coordinate(args, "y");
  if (!y) return std::unexpected(y.error());
  std::string kind = "click";
  if (const Value* given = arg_present(args, "kind")) {
    if (!given->is_string()) return std::unexpected(std::string("`kind` must be a string"));
    kind = std::string(given->as_string());
  }
  auto tool = tool_arg_str(args, "tool");
  if (!tool) return std::unexpected(tool.error());
  // The tool is chosen before the later arguments are looked at, so a call
  // that fails below leaves it chosen.
  if (*tool) {
    auto chosen = backend_execute(backend, "tool.set", Value(Object{{"tool", Value(**tool)}}));
    if (!chosen) return std::unexpected(std::move(chosen.error()));
  }
  Object params{{"kind", Value(kind)}, {"x", Value::f64_or_null(*x)}, {"y", Value::f64_or_null(*y)}};
  if (const Value* to = arg_present(args, "to")) {
    if (!tool_arg_pair(to)) return std::unexpected(std::string("`to` must be [x, y]"));
    params.insert("to", *to);
  }
  auto steps = tool_arg_number(args, "steps");
  if (!steps) return std::unexpected(steps.error());
  if (*steps) params.insert("steps", Value(static_cast<std::uint64_t>(std::clamp(**steps, kMinSteps, kMaxSteps))));
  for (std::string_view key : {"pressure", "pressureTo"}) {
    auto pressure = tool_arg_number(args, key);
    if (!pressure) return std::unexpected(pressure.error());
    if (*pressure) params.insert(json::Key(key), Value::f64_or_null(std::clamp(**pressure, 0.0, 1.0)));
  }
  if (auto copied = copy_modifiers(args, params); !copied) return std::unexpected(copied.error());
  return json_outcome(backend.call("ui.pointer", Value(std::move(params))));
}

ToolOutcome key(McpBackend& backend, const Arguments& args) {
  auto name = tool_arg_str_required(args, "key");
  if (!name) return std::unexpected(name.error());
  Object params{{"key", Value(*name)}};
  if (auto copied = copy_modifiers(args, params); !copied) return std::unexpected(copied.error());
  return json_outcome(backend.call("ui.key", Value(std::move(params))));
}

ToolOutcome type_text(McpBackend& backend, const Arguments& args) {
  auto text = tool_arg_str_required(args, "text");
  if (!text) return std::unexpected(text.error());
  std::optional<doc::NodeId> id;
  if (const Value* given = arg_present(args, "id")) {
    id = layer_id_of(*given);
    if (!id) return std::unexpected(not_a_layer_id(*given));
  }
  if (!id) return json_outcome(backend.call("ui.type", Value(Object{{"text", Value(*text)}})));
  auto begun = backend_execute(backend, "text.edit.begin", Value(Object{{"id", Value(*id)}}));
  if (!begun) return std::unexpected(std::move(begun.error()));
  // The session this call opened is closed whatever the typing gave.
  auto typed = backend.call("ui.type", Value(Object{{"text", Value(*text)}}));
  auto ended = backend_execute(backend, "text.edit.end", Value(Object{}));
  if (!typed) return std::unexpected(std::move(typed.error()));
  if (!ended) return std::unexpected(std::move(ended.error()));
  auto node = backend.call("node.get", Value(Object{{"depth", Value(0)}, {"id", Value(*id)}}));
  if (!node) return std::unexpected(std::move(node.error()));
  return json_result(Value(Object{{"node", std::move(*node)}, {"ok", Value(true)}}));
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
  if (const Value* variables = arg_present(args, "variables")) {
    if (!variables->is_object() && !variables->is_string()) {
      return std::unexpected(std::string("`variables` must be a path or the local variables JSON object"));
    }
    params.insert("variables", *variables);
  }
  auto opened = backend_execute(backend, "file.open", Value(std::move(params)));
  if (!opened) return std::unexpected(opened.error());
  const std::optional<Value> open_tab = tab_switched_to(backend, *opened);
  auto document = backend.call("document.inspect", Value(Object{{"depth", Value(1)}}));
  if (!document) return std::unexpected(document.error());
  Object result{{"document", std::move(*document)}, {"opened", std::move(*opened)}};
  if (open_tab) result.insert("alreadyOpen", already_open(*open_tab));
  return json_result(Value(std::move(result)));
}

ToolOutcome save_file(McpBackend& backend, const Arguments& args) {
  auto path = tool_arg_str(args, "path");
  if (!path) return std::unexpected(path.error());
  Object params;
  if (*path) params.insert("path", Value(**path));
  return json_outcome(backend_execute(backend, "file.save", Value(std::move(params))));
}

}  // namespace sketvane::mcp::tools
