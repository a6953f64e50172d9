// The command tools: the command table listed with a filter, one command
// run by id, and several run as one undo step.

#include <string>
#include <utility>

#include "base/utf8.hpp"
#include "mcp/shorthands.hpp"
#include "mcp/tools.hpp"

namespace sketvane::mcp::tools {

namespace {

using json::Object;
using json::Value;

// A member used only when it is a text.
std::string_view text_member(const Value& entry, std::string_view key) {
  // A missing member and one of another type both give an empty view, so list_commands can append
  // the result without checking it.
  const Value* v = entry.find(key);
  return v && v->is_string() ? v->as_string() : std::string_view();
}

// "params": absent or null gives {}, an object is copied, else none.
std::optional<Value> params_object(const Value* given) {
  if (!given || given->is_null()) return Value(Object{});
  if (!given->is_object()) return std::nullopt;
  // A copy is needed: the callers expand shorthands in place, and the arguments they were given
  // are const.
  return *given;
}

}  // namespace

// `filter` must already be in lower case, because only the entry's text is lowered here. "align"
// finds a label "Align left"; "Align" would find nothing.
bool command_matches_filter(std::string_view filter, const Value& entry) {
  if (filter.empty()) return true;
  if (!entry.is_object()) return false;
  for (std::string_view key : {"id", "label", "menu", "params"}) {
    const Value* v = entry.find(key);
    if (!v || !v->is_string()) continue;
    if (base::utf8::to_lower(v->as_string()).find(filter) != std::string::npos) return true;
  }
  return false;
}

ToolOutcome list_commands(McpBackend& backend, const Arguments& args) {
  std::string filter;
  if (const Value* given = arg_present(args, "filter")) {
    if (!given->is_string()) return std::unexpected(std::string("`filter` must be a string"));
    // Lowered once here, as command_matches_filter expects, and before the backend is asked.
    filter = base::utf8::to_lower(given->as_string());
  }
  auto catalogue = backend.call("engine.commands", Value(Object{}));
  if (!catalogue) return std::unexpected(std::move(catalogue.error()));
  std::string lines;
  std::size_t kept = 0;
  // An answer that is not an array leaves `kept` at 0 and ends in the "no command matches" text,
  // not in an error.
  if (catalogue->is_array()) {
    for (const Value& entry : catalogue->as_array()) {
      if (!command_matches_filter(filter, entry)) continue;
      ++kept;
      lines += text_member(entry, "id");
      // The star needs a real boolean true; an absent or differently typed "undoable" gives none.
      if (const Value* undoable = entry.find("undoable"); undoable && undoable->is_bool() && undoable->as_bool())
        lines += "*";
      // The three bytes are an em dash in UTF-8. The space after them also ends the last hex
      // escape, which would otherwise take in a following hex digit.
      lines += " \xE2\x80\x94 ";
      lines += text_member(entry, "label");
      if (const std::string_view menu = text_member(entry, "menu"); !menu.empty()) {
        lines += " [";
        lines += menu;
        lines += "]";
      }
      if (const std::string_view shortcut = text_member(entry, "shortcut"); !shortcut.empty()) {
        lines += " (";
        lines += shortcut;
        lines += ")";
      }
      lines += " ";
      lines += text_member(entry, "params");
      lines += "\n";
    }
  }
  if (kept == 0) return text_result("no command matches `" + filter + "`");
  return text_result(std::to_string(kept) + " commands (id \xE2\x80\x94 label [menu] (shortcut) params; * = undoable):\n" +
                     lines);
}

ToolOutcome run_command(McpBackend& backend, const Arguments& args) {
  auto command = tool_arg_str_required(args, "command");
  if (!command) return std::unexpected(command.error());
  std::optional<Value> params = params_object(args.find("params"));
  if (!params) return std::unexpected(std::string("`params` must be an object"));
  // Must come before the call, since `params` is moved into it.
  expand_param_shorthands(*params);
  auto answer = backend_execute(backend, *command, std::move(*params));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return json_result(*answer);
}

// Checks and rebuilds all steps before the backend is called, so a malformed step means that
// nothing has run. Steps are counted from 0 in the messages: a bad second element is reported as
// "step 1".
ToolOutcome batch(McpBackend& backend, const Arguments& args) {
  const Value* commands = args.find("commands");
  if (!commands || !commands->is_array()) {
    return std::unexpected(std::string("`commands` must be an array of {command, params}"));
  }
  if (commands->as_array().empty()) return std::unexpected(std::string("`commands` is empty"));
  json::Array steps;
  steps.reserve(commands->as_array().size());
  std::size_t index = 0;
  for (const Value& element : commands->as_array()) {
    const Value* command = element.is_object() ? element.find("command") : nullptr;
    if (!command || !command->is_string()) {
      return std::unexpected("step " + std::to_string(index) + ": `command` must be a string");
    }
    std::optional<Value> params = params_object(element.find("params"));
    if (!params) {
      return std::unexpected("step " + std::to_string(index) + " (" + std::string(command->as_string()) +
                             "): `params` must be an object");
    }
    // The same expansion as in run_command, so a step may use the same shorthands as a single
    // command.
    expand_param_shorthands(*params);
    steps.emplace_back(Object{{"command", *command}, {"params", std::move(*params)}});
    ++index;
  }
  // Used when arg_present finds no label; a label of another type is an error and does not fall
  // back to this.
  std::string label = "Batch";
  if (const Value* given = arg_present(args, "label")) {
    if (!given->is_string()) return std::unexpected(std::string("`label` must be a string"));
    label = std::string(given->as_string());
  }
  // The steps go out as one `command.batch` call. Sending them one by one would give up the single
  // undo step and the rollback that the tool promises.
  auto answer =
      backend_execute(backend, "command.batch", Value(Object{{"commands", Value(std::move(steps))}, {"label", Value(label)}}));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return json_result(*answer);
}

}  // namespace sketvane::mcp::tools
