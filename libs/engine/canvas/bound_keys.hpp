#pragma once

// Variable bindings name list items by position ("fills/2/color",
// "fills/0/stops/1/color"). When a list item is removed or moved, or a
// gradient stop disappears, every binding key that names a position must
// follow its item: it stays, moves to a new key, or is dropped.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/support/prop_paths.hpp"

namespace sketvane::engine {

// What happens to one binding key after a list edit.
struct KeyRewrite {
  enum class Outcome : std::uint8_t { Untouched, Dropped, Rekeyed };
  Outcome outcome = Outcome::Untouched;
  std::string new_key;  // in the long form; only for Rekeyed

  static KeyRewrite untouched() { return {}; }
  static KeyRewrite dropped() { return {Outcome::Dropped, {}}; }
  static KeyRewrite rekeyed(std::string key) { return {Outcome::Rekeyed, std::move(key)}; }
  friend bool operator==(const KeyRewrite&, const KeyRewrite&) = default;
};

// The item at `removed` left the list: its keys go, later ones move down.
KeyRewrite rekey_after_removal(std::string_view key, ListKind list, std::uint64_t removed);
// The item at `from` was taken out and put back so that it ends at `to`.
KeyRewrite rekey_after_move(std::string_view key, ListKind list, std::uint64_t from, std::uint64_t to);
// A stop of the gradient of the paint at `paint` disappeared; without a
// known stop index every stop key of that paint is dropped.
KeyRewrite rekey_after_stop_removal(std::string_view key, ListKind list, std::uint64_t paint,
                                    std::optional<std::uint64_t> removed_stop);

using BoundMap = std::map<std::string, std::string, std::less<>>;
using KeyRule = std::function<KeyRewrite(std::string_view key)>;

// Applies the rule to every key of the map. All removals happen before any
// insertion, so a binding moved onto a key whose own binding moves away is
// kept. True when the map changed.
bool rewrite_bound_keys(BoundMap& bound, const KeyRule& rule);

}  // namespace sketvane::engine
