#pragma once

// Rules on the text keys of layer properties. The order in which "node.set"
// applies its keys is `node_prop_order` (engine/support/support.hpp); here is the
// test by which instance synchronisation asks whether a pair of layers has
// overridden a property group.

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace sketvane::engine {

// The property group an `overrides` key stands for: none for a
// "componentProperties/..." key; for a paint-list path, "fills", "strokes"
// or "effects" (a layout-grid path has none); otherwise the key's property
// group, where "other" counts as none.
std::optional<std::string_view> override_group(std::string_view key);

// True when some key of `first`, or else of `second`, stands for `group`
// (bytes compared exactly).
bool overrides_touch_group(const std::set<std::string, std::less<>>& first,
                           const std::set<std::string, std::less<>>& second, std::string_view group);

}  // namespace sketvane::engine
