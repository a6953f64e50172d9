#pragma once

// Small rules that instance synchronisation, pushing an instance's changes
// into its main component and variants rely on: variant name pairs, which
// layers an instance owns directly, which override groups are pushed, and
// which override group of a layer is found first. Also the two tree walks
// that component and library rules share: the scope of a layer inside an
// instance and whether a layer lies inside a component.

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// The layer and its ancestors, nearest first, up to (not including) the
// nearest ancestor whose overrides hold "slot". Empty for a missing layer;
// the walk stops at a missing record and after 10,000 layers.
std::vector<NodeId> instance_scope_chain(const doc::Document& document, NodeId id);

// The outermost main component or component set among the layer and its
// ancestors, the layer itself included; none when there is none (10,000
// layers looked at, at most).
std::optional<NodeId> inside_component(const doc::Document& document, NodeId id);

// "Size=Large" -> ("Size", "Large"): split at the first "="; nothing is
// trimmed. None without an "=".
std::optional<std::pair<std::string, std::string>> split_variant_pair(std::string_view part);

// "property=value" when the map holds the property; none otherwise.
std::optional<std::string> variant_pair_text(std::string_view property,
                                             const std::map<std::string, std::string, std::less<>>& values);

// Whether the layer belongs directly to an instance rather than to one
// nested in it: the nearest instance above the layer (within its scope
// chain) is the target; without a target, there is no instance above it.
// The root itself is never owned.
bool owned_by_instance(NodeId layer, NodeId root, std::optional<NodeId> target, const doc::Document& document);

// Whether an override group is copied when an instance's changes are pushed
// into its main component: never "size", "slot", "props", "position" or
// "component"; "name" only for layers inside the instance.
bool pushable_group(std::string_view group, NodeId layer, NodeId instance);

}  // namespace sketvane::engine
