#pragma once

// Single-entry edits of a layer's fill, stroke, effect and layout-grid lists
// that keep the layer's variable bindings with the entries they name.

#include <cstdint>
#include <expected>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/paint/paint.hpp"
#include "doc/tree/node.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/support/prop_paths.hpp"

namespace sketvane::engine {

// A number made a list index: below 0 (and NaN) is 0, fractions are cut
// toward 0, and values past the unsigned range are the largest index.
std::uint64_t list_index_from_number(double v);

// Runs `edit` on every target of the command ("ids", else "id", else the
// selection), each taken for editing, in order; `edit` returns nothing or
// the error that ends the command.
template <class F>
[[nodiscard]] CommandResult edit_each_target(Engine& engine, const base::json::Value& args,
                                             std::string_view command, F&& edit) {
  auto targets = target_ids(command, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  for (NodeId id : *targets) {
    auto n = (*d)->node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    if (std::expected<void, CommandError> r = edit(**n); !r) return std::unexpected(std::move(r.error()));
  }
  return ok_result();
}

// The number of entries of the list on the layer.
std::size_t list_length(const doc::Node& node, ListKind list);

// Removes the entry at the index; later entries and their bindings move
// down by one and the removed entry's bindings are dropped. False (and
// nothing changed) when the index is past the end.
bool remove_list_items(doc::Node& node, ListKind list, std::uint64_t index);

// The handler core of the list moves: reads "from" and "to", and moves the
// entry on every target so that it ends at "to", its bindings with it. A
// target whose list is too short, or a move onto the entry's own place,
// leaves that target as it was.
[[nodiscard]] CommandResult move_list_item(Engine& engine, const base::json::Value& args,
                                           std::string_view command, ListKind list);

// The handlers of the list moves ("fill.move", "stroke.move", "effect.move",
// "grid.move"), entered by the registry's own list.
[[nodiscard]] CommandResult fill_move(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult stroke_move(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult effect_move(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult grid_move(Engine& engine, const base::json::Value& args);

// After paint `index` of the fill (or stroke) list changed from `previous`:
// keeps the bindings of its gradient stops in step. A stop removed from
// the gradient takes its bindings with it and later stops' bindings move
// down; any other change of kind drops them.
void rekey_stop_bindings(doc::Node& node, bool fill, std::uint64_t index, const doc::Paint& previous);

}  // namespace sketvane::engine
