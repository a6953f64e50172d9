/*
 * Removes and moves single entries of a layer's fill, stroke, effect and grid lists. Bindings name
 * entries by position, as in fills/1/color, so each edit changes the list and then passes the
 * bound keys through rewrite_bindings with a matching rule. The four move handlers share
 * move_list_item and differ only in command name and list. Gradient stops work the other way
 * round: rekey_stop_bindings runs after the paint has changed and works out the removed stop by
 * comparing old and new stops.
 */
#include "engine/cmd/list_items_p.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/canvas/bound_keys.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {

namespace {

// Calls `f` with the list's vector, unshared for writing.
template <class F>
void with_list_mut(doc::Node& node, ListKind list, F&& f) {
  switch (list) {
    case ListKind::Fills: f(node.fills.mut()); return;
    case ListKind::Strokes: f(node.strokes.mut()); return;
    case ListKind::Effects:
      f(node.cold_mut().effects);
      return;
    case ListKind::LayoutGrids: f(node.rare_mut().grids); return;
  }
}

// Both places must be below the size. The target counts in the list after the erase, so it needs
// no adjustment: moving 0 to 2 in a, b, c, d gives b, c, d and then b, c, a, d.
template <class T>
void move_entry(std::vector<T>& items, std::size_t from, std::size_t to) {
  T item = std::move(items[from]);
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(from));
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(to), std::move(item));
}

void rewrite_bindings(doc::Node& node, const KeyRule& rule) {
  if (node.rare().bound.empty()) return;
  // The rule runs on a copy, so the node is opened for writing only when rewrite_bound_keys
  // reports a change.
  BoundMap copy = node.rare().bound;
  if (rewrite_bound_keys(copy, rule)) node.rare_mut().bound = std::move(copy);
}

// Each case tests the link before resetting it, so a layer without one is not opened for writing.
void clear_style_link(doc::Node& node, ListKind list) {
  const doc::StyleRefs& s = node.rare().styles;
  switch (list) {
    case ListKind::Fills:
      if (s.fill) node.rare_mut().styles.fill.reset();
      return;
    case ListKind::Strokes:
      if (s.stroke) node.rare_mut().styles.stroke.reset();
      return;
    case ListKind::Effects:
      if (s.effect) node.rare_mut().styles.effect.reset();
      return;
    case ListKind::LayoutGrids:
      if (s.grid) node.rare_mut().styles.grid.reset();
      return;
  }
}

}  // namespace

std::uint64_t list_index_from_number(double v) {
  // Written as a negation because comparisons with NaN are false; testing v <= 0 would let NaN
  // through to the cast.
  if (!(v > 0)) return 0;
  // As a double this literal rounds up to 2^64, so whatever gets past this line fits the cast
  // below, which would be undefined for larger values.
  if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

std::size_t list_length(const doc::Node& node, ListKind list) {
  switch (list) {
    case ListKind::Fills: return node.fills.size();
    case ListKind::Strokes: return node.strokes.size();
    case ListKind::Effects:
      return node.cold().effects.size();
    case ListKind::LayoutGrids: return node.rare().grids.size();
  }
  return 0;
}

bool remove_list_items(doc::Node& node, ListKind list, std::uint64_t index) {
  // An empty list has length 0 and so refuses every index. The style link is not touched here,
  // unlike in move_list_item.
  if (index >= list_length(node, list)) return false;
  with_list_mut(node, list, [&](auto& items) { items.erase(items.begin() + static_cast<std::ptrdiff_t>(index)); });
  rewrite_bindings(node, [&](std::string_view key) { return rekey_after_removal(key, list, index); });
  return true;
}

CommandResult move_list_item(Engine& engine, const base::json::Value& args, std::string_view command,
                             ListKind list) {
  auto from = arg_count(command, args, "from");
  if (!from) return std::unexpected(from.error());
  auto to = arg_count(command, args, "to");
  if (!to) return std::unexpected(to.error());
  auto targets = target_ids(command, engine, args);
  if (!targets) return std::unexpected(targets.error());
  for (NodeId id : *targets) {
    const OpenDoc* tab = engine.active_tab();
    if (!tab) return std::unexpected(CommandError::no_open_document());
    // A layer whose list is too short to hold both places is passed over
    // untouched, so that one short list never blocks the move on the
    // others; nor is a move onto its own place recorded as a change.
    const doc::Node* seen = tab->document->node(id);
    // With three fills, a move from 0 to 3 is skipped because 3 is not below the length. An id
    // without a node is skipped as well.
    if (!seen || *from == *to || std::max(*from, *to) >= list_length(*seen, list)) continue;
    auto d = active_doc_mut(engine);
    if (!d) return std::unexpected(d.error());
    auto node = (*d)->node_mut(id);
    if (!node) return std::unexpected(CommandError::no_such_node(id));
    with_list_mut(**node, list, [&](auto& items) { move_entry(items, *from, *to); });
    // For a move from 0 to 2, keys of entry 0 have to become 2, while those of 1 and 2 step down
    // to 0 and 1.
    rewrite_bindings(**node, [&](std::string_view key) { return rekey_after_move(key, list, *from, *to); });
    clear_style_link(**node, list);
  }
  return ok_result();
}

CommandResult fill_move(Engine& engine, const base::json::Value& args) {
  return move_list_item(engine, args, "fill.move", ListKind::Fills);
}
CommandResult stroke_move(Engine& engine, const base::json::Value& args) {
  return move_list_item(engine, args, "stroke.move", ListKind::Strokes);
}
CommandResult effect_move(Engine& engine, const base::json::Value& args) {
  return move_list_item(engine, args, "effect.move", ListKind::Effects);
}
CommandResult grid_move(Engine& engine, const base::json::Value& args) {
  return move_list_item(engine, args, "grid.move", ListKind::LayoutGrids);
}

void rekey_stop_bindings(doc::Node& node, bool fill, std::uint64_t index, const doc::Paint& previous) {
  if (node.rare().bound.empty()) return;
  const ListKind list = fill ? ListKind::Fills : ListKind::Strokes;
  const auto& paints = fill ? node.fills : node.strokes;
  // Passing no stop number applies the rule to all stops of this paint.
  auto drop_all = [&] {
    rewrite_bindings(node,
                     [&](std::string_view key) { return rekey_after_stop_removal(key, list, index, std::nullopt); });
  };
  if (index >= paints.size()) return drop_all();
  const auto* before = std::get_if<doc::Gradient>(&previous.kind);
  const auto* now = std::get_if<doc::Gradient>(&paints[index].kind);
  // A paint that was no gradient before had no stops to follow, so the bindings stay as they are.
  if (!before && now) return;
  if (!before || !now) return drop_all();
  const auto& old_stops = before->stops;
  const auto& new_stops = now->stops;
  // Only a list shorter by exactly one can be a single removal. Added or recoloured stops leave
  // the keys alone.
  if (new_stops.size() + 1 != old_stops.size()) return;
  // The first difference marks the removed stop. From red, green, blue to red, blue, k stops at 1;
  // if nothing differs, k ends on the last old stop.
  std::size_t k = 0;
  while (k < new_stops.size() && new_stops[k] == old_stops[k]) ++k;
  // The stops after k must match the new ones shifted by one, otherwise this was no plain removal
  // and the bindings are kept.
  for (std::size_t s = k + 1; s < old_stops.size(); ++s)
    if (!(old_stops[s] == new_stops[s - 1])) return;
  rewrite_bindings(node, [&](std::string_view key) { return rekey_after_stop_removal(key, list, index, k); });
}

}  // namespace sketvane::engine
