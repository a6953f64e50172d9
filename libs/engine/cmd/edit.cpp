#include "base/json/value.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/engine.hpp"
#include "engine/registry.hpp"
#include "engine/undo.hpp"

namespace sketvane::engine {

namespace {

using base::json::Object;
using base::json::Value;

CommandResult undo_command(Engine& engine, const Value&) {
  auto r = undo(engine);
  if (r) return Value(Object{{"undone", *r}});
  return CommandResult(std::unexpect, r.error());
}

CommandResult redo_command(Engine& engine, const Value&) {
  auto r = redo(engine);
  if (r) return Value(Object{{"redone", *r}});
  return CommandResult(std::unexpect, r.error());
}

}  // namespace

void register_edit_commands(CommandRegistry& r) {
  r.add({"edit.undo", "Undo", "{}", undo_command, false});
  r.add({"edit.redo", "Redo", "{}", redo_command, false});
}

}  // namespace sketvane::engine
