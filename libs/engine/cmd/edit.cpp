#include "base/json/value.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/engine.hpp"
#include "engine/registry.hpp"
#include "engine/undo.hpp"

namespace sketvane::engine {

namespace {

using base::json::Object;
using base::json::Value;

[[nodiscard]] CommandResult undo_command(Engine& engine, const Value&) {
  auto r = undo(engine);
  if (r) return Value(Object{{"undone", *r}});
  return CommandResult(std::unexpect, r.error());
}

[[nodiscard]] CommandResult redo_command(Engine& engine, const Value&) {
  auto r = redo(engine);
  if (r) return Value(Object{{"redone", *r}});
  return CommandResult(std::unexpect, r.error());
}

}  // namespace

void register_edit_commands(CommandRegistry& r) {
  r.add({.id = "edit.undo", .label = "Undo", .params_help = "{}", .handler = undo_command});
  r.add({.id = "edit.redo", .label = "Redo", .params_help = "{}", .handler = redo_command});
}

}  // namespace sketvane::engine
