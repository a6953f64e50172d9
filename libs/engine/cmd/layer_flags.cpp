// Commands that change one plain property of every target layer: its name,
// whether it shows, and whether it is locked.

#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/cmd/edit_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::edit_cmd {

namespace {

using base::json::Array;
using base::json::Object;

// Selects both the node member that toggle_layer_flag writes and the argument key it reads,
// "visible" or "locked".
enum class LayerFlag { Visible, Locked };

// Gives all targets one common value: the boolean passed under the flag's name, or else one worked
// out from their present states. The value is settled before the first write, so no target's new
// state influences it.
CommandResult toggle_layer_flag(Engine& engine, const Value& args, LayerFlag flag) {
  constexpr std::string_view kCommand = "object.toggle";
  const std::string_view name = flag == LayerFlag::Visible ? "visible" : "locked";
  auto targets = target_ids(kCommand, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  std::optional<bool> value;
  // A value that doesn't read as a boolean leaves this empty and is handled as if the argument
  // were missing.
  if (const Value* v = arg_value(args, name)) value = value_as_bool(*v);
  if (!value) {
    // Mixed targets all end up shown (or locked): the flag goes to the
    // state that at least one target lacks.
    bool any_off = false;
    // With one layer shown and one hidden, any_off becomes true and both end up shown. With both
    // shown it stays false and both are hidden.
    for (NodeId id : *targets) {
      const doc::Node* n = (*d)->node(id);
      if (!n) return std::unexpected(CommandError::no_such_node(id));
      const bool on = flag == LayerFlag::Visible ? n->visible : n->locked;
      any_off = any_off || !on;
    }
    value = any_off;
  }
  for (NodeId id : *targets) {
    auto n = (*d)->node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    (flag == LayerFlag::Visible ? (*n)->visible : (*n)->locked) = *value;
  }
  // Locking empties the whole selection, including layers that were not targets. Unlocking and
  // changing visibility leave it alone.
  if (flag == LayerFlag::Locked && *value) set_selection(engine, {});
  return Value(Object{{std::string(name), *value}});
}

}  // namespace

// Gives every target the same name. Without a "name" key it changes nothing itself and passes the
// target ids to the interface as a "layers.rename" request. Targets are resolved first, so a
// failure there sends no request.
CommandResult object_rename(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "object.rename";
  auto targets = target_ids(kCommand, engine, args);
  if (!targets) return std::unexpected(targets.error());
  if (!args.is_object() || !args.find("name")) {
    Array ids;
    for (NodeId id : *targets) ids.push_back(Value(id));
    request_ui(engine, "layers.rename", Value(Object{{"ids", Value(std::move(ids))}}));
    return ok_result();
  }
  auto name = arg_str_required(kCommand, args, "name");
  if (!name) return std::unexpected(name.error());
  // The document is taken for editing only after the name has been read, so a bad name returns
  // before this point.
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  for (NodeId id : *targets) {
    auto n = (*d)->node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    (*n)->name = *name;
  }
  return ok_result();
}

CommandResult object_toggle_visible(Engine& engine, const Value& args) {
  return toggle_layer_flag(engine, args, LayerFlag::Visible);
}

CommandResult object_toggle_lock(Engine& engine, const Value& args) {
  return toggle_layer_flag(engine, args, LayerFlag::Locked);
}

}  // namespace sketvane::engine::edit_cmd
