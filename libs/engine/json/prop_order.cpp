/*
 * Maps an override key to its property group, trying component property, paint path and plain name
 * in turn, and tests whether either of two key sets touches a group.
 */
#include "engine/json/prop_order_p.hpp"

#include "engine/support/prop_paths.hpp"

namespace sketvane::engine {

std::optional<std::string_view> override_group(std::string_view key) {
  if (key.starts_with("componentProperties/")) return std::nullopt;
  if (const auto path = parse_paint_path(key)) {
    switch (path->list) {
      case ListKind::Fills:
        return "fills";
      case ListKind::Strokes:
        return "strokes";
      case ListKind::Effects:
        return "effects";
      case ListKind::LayoutGrids:
        return std::nullopt;
    }
    return std::nullopt;
  }
  const std::string_view name = node_prop_name(key);
  if (name == "other") return std::nullopt;
  return name;
}

bool overrides_touch_group(const std::set<std::string, std::less<>>& first,
                           const std::set<std::string, std::less<>>& second, std::string_view group) {
  for (const auto* keys : {&first, &second}) {
    for (const std::string& key : *keys) {
      // An empty optional never equals a string_view, so a key without a group cannot match, even
      // when `group` is empty.
      if (override_group(key) == group) return true;
    }
  }
  return false;
}

}  // namespace sketvane::engine
