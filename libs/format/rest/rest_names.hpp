#pragma once

// The REST readers of names and small keyed values that the interaction,
// bound-variable and component mappers share: transition easings, overlay
// positions, key codes, typography field names, re-keyed maps and library
// ids. They never fail: what they cannot use gives nothing or a fixed
// default, and every number is clamped.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/prototype/easing.hpp"
#include "doc/prototype/prototype.hpp"

namespace sketvane::format {

// The easing a transition names; "EASE_OUT", any other text and none give
// ease-out. Custom curves and springs take their parameters from `holder`
// ("easingFunctionCubicBezier", "easingFunctionSpring"), clamped.
doc::Easing rest_easing(std::optional<std::string_view> name, const base::json::Value* holder);
std::optional<doc::OverlayPosition> overlay_position_from_name(std::string_view name);
// The key a key trigger's code names: letters, digits, F1 to F12 and the
// named keys; none for other codes.
std::optional<std::string> key_name_from_code(double code);
// The text style field a key of a layer's "boundVariables" names, as a
// fixed text: font size, family, style and weight, line height, letter and
// paragraph spacing, paragraph indent; none for any other key.
std::optional<std::string_view> typography_field_name(std::string_view key);
// The map's entries in its order, each key replaced by the table's value
// for it when the table has one.
template <class Map>
std::vector<std::pair<std::string, typename Map::mapped_type>> rekey_entries(
    const Map& entries, const std::map<std::string, std::string, std::less<>>& table) {
  std::vector<std::pair<std::string, typename Map::mapped_type>> out;
  out.reserve(entries.size());
  for (const auto& [key, value] : entries) {
    const auto renamed = table.find(key);
    out.emplace_back(renamed == table.end() ? std::string(key) : renamed->second, value);
  }
  return out;
}
// The "description" (first 200 characters) of the entry of `entries` whose
// key is the node's "id"; empty when there is none.
std::string rest_component_description(const std::map<std::string, const base::json::Value*, std::less<>>& entries,
                                       const base::json::Value& node);

}  // namespace sketvane::format
