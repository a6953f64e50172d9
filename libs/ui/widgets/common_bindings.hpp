#pragma once

// The variables that every one of a list of layers binds, property by
// property, worked out once per document snapshot and list of layers: the
// Design tab's fields look their property up in it each frame instead of
// walking the layers again, so a frame's cost does not grow with the
// number of selected layers.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core_types.hpp"

namespace sketvane::ui {

// Property → the display name of the variable that every listed layer binds
// it to. A property is absent where one layer differs or leaves it unbound,
// where the variable no longer exists, and for every property when the
// list is empty or names a missing layer.
using CommonBindings = std::map<std::string, std::string, std::less<>>;

CommonBindings common_bindings(const doc::Document& document, const std::vector<doc::NodeId>& ids);

// What `property_binding` answers, from the common bindings of the list
// kept in the toolkit context's memory for the snapshot (the last few
// lists of the snapshot are kept: one frame asks for more than one).
std::optional<std::string> cached_property_binding(const engine::DocHandle& document,
                                                   const std::vector<doc::NodeId>& ids,
                                                   std::string_view property);

}  // namespace sketvane::ui
