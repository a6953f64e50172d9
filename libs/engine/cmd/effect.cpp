// Commands that edit a layer's effects and layout grids one entry at a
// time: add, replace and remove.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "doc/paint/effect.hpp"
#include "doc/tree/document.hpp"
#include "engine/cmd/edit_p.hpp"
#include "engine/cmd/list_items_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/style_args.hpp"

namespace sketvane::engine::edit_cmd {

namespace {

// Names the faulty argument in front of the reader's message: key `grid` with message "bad size"
// gives "`grid`: bad size".
CommandError bad_value(std::string_view command, std::string_view key, std::string_view message) {
  return CommandError::invalid_params_with(command, fmt::format("`{}`: {}", key, message));
}

// A layer whose list holds no entry at the index is left as it is, so a
// short list on one layer never blocks the removal on the others.
CommandResult remove_entry(Engine& engine, const Value& args, std::string_view command, ListKind list) {
  // Read once, before a target is visited, so a missing or bad index returns its error with no
  // layer changed.
  auto index = arg_count(command, args, "index");
  if (!index) return std::unexpected(index.error());
  return edit_each_target(engine, args, command, [&](doc::Node& n) -> std::expected<void, CommandError> {
    remove_list_items(n, list, *index);
    return {};
  });
}

}  // namespace

// Appends one effect to the end of each target's list. The effect is settled before the first
// layer is visited, so bad input changes nothing. A given `effect` wins over `type`, which is then
// not read at all.
CommandResult effect_add(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "effect.add";
  doc::Effect effect;
  if (const Value* v = arg_value(args, "effect")) {
    auto read = effect_from_value_in_engine(*v);
    if (!read) return std::unexpected(CommandError::invalid_params_with(kCommand, read.error()));
    effect = std::move(*read);
  } else {
    // With neither `effect` nor `type` given, the command adds a default drop shadow. An unknown
    // name is an error, not a fall back to that default.
    const std::string type = arg_str(args, "type").value_or("dropShadow");
    auto made = doc::default_effect_named(type);
    if (!made)
      return std::unexpected(CommandError::invalid_params_with(
          kCommand, fmt::format("unknown effect type `{}`", base::quote_input(type))));
    effect = std::move(*made);
  }
  return edit_each_target(engine, args, kCommand, [&](doc::Node& n) -> std::expected<void, CommandError> {
    // Copies the effect rather than moving it, because the same value is appended again for the
    // next target; a move would leave later layers with a moved-from effect.
    n.cold_mut().effects.push_back(effect);
    return {};
  });
}

// Replaces the effect at `index` in each target's own list. With index 2, a layer holding three
// effects gets its last one replaced, and a layer holding two keeps both. Both arguments are
// checked before the layers are visited.
CommandResult effect_set(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "effect.set";
  auto number = arg_number_required(kCommand, args, "index");
  if (!number) return std::unexpected(number.error());
  // Converted to an unsigned integer so that it can be compared with each list's size; that
  // comparison in the lambda is what guards the write.
  const std::uint64_t index = list_index_from_number(*number);
  const Value* v = arg_value(args, "effect");
  if (!v) return std::unexpected(CommandError::invalid_params(kCommand, "`effect` required"));
  auto effect = effect_from_value_in_engine(*v);
  if (!effect) return std::unexpected(bad_value(kCommand, "effect", effect.error()));
  // The size is read through `cold()`, and `cold_mut()` is called only when there is an entry to
  // replace, so a layer that is passed over is not opened for writing.
  return edit_each_target(engine, args, kCommand, [&](doc::Node& n) -> std::expected<void, CommandError> {
    // A layer with fewer effects is passed over.
    if (index < n.cold().effects.size()) n.cold_mut().effects[index] = *effect;
    return {};
  });
}

// Differs from `grid_remove` only in the command name used for errors and in the list kind; the
// index handling for both is in `remove_entry`.
CommandResult effect_remove(Engine& engine, const Value& args) {
  return remove_entry(engine, args, "effect.remove", ListKind::Effects);
}

// Appends a layout grid to each target. Without `grid`, the default-constructed value goes in as
// it is; a `grid` that can't be read returns an error before a layer is touched.
CommandResult grid_add(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "grid.add";
  doc::LayoutGrid grid;
  if (const Value* v = arg_value(args, "grid")) {
    auto read = layout_grid_from_value_in_engine(*v);
    if (!read) return std::unexpected(bad_value(kCommand, "grid", read.error()));
    grid = std::move(*read);
  }
  return edit_each_target(engine, args, kCommand, [&](doc::Node& n) -> std::expected<void, CommandError> {
    // Grids sit in the node's `rare` part, while effects sit in `cold`. The value is copied for
    // the same reason as in `effect_add`: later targets need it too.
    n.rare_mut().grids.push_back(grid);
    return {};
  });
}

// The index counts within each layer's own grid list, and a layer with too few grids still counts
// as a success.
CommandResult grid_remove(Engine& engine, const Value& args) {
  return remove_entry(engine, args, "grid.remove", ListKind::LayoutGrids);
}

}  // namespace sketvane::engine::edit_cmd
