#pragma once

// Pointing instances at other main components: the swap step that the
// instance commands and the library swap share, the instance a drop at a
// page point would swap, and what an Alt-drop swap keeps of an instance's
// overrides.

#include <expected>
#include <optional>
#include <string>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// The main component a `component` argument stands for: a component
// itself, a component set its default variant; none for anything else, a
// missing layer or a set without variants.
std::optional<NodeId> resolve_component_arg(const doc::Document& document, NodeId id);

// Makes the instance show the component: its property values keep the
// values under names the component also defines (whatever their type), the
// other names take the component's defaults and the rest go. The layer
// tree is left to the synchronisation after the commit. Fails, leaving the
// instance as it was, with "an instance can't show the component it is
// inside", "an instance can't hold a copy of the component it is inside"
// (the new tree would, at any depth) or "{id} is not an instance".
[[nodiscard]] std::expected<void, std::string> swap_instance(doc::Document& document, NodeId instance,
                                                             NodeId component);

// A copy of the name of the component set holding the component; none
// when its parent is not a set.
std::optional<std::string> component_set_name_of(const doc::Document& document, NodeId component);

// The instance an Alt-drop at the page point swaps: the innermost instance
// under the top-most layer there, unless a further-out one shows a variant
// of the set named `preferred_set`. The top-most layer is found by the
// layers' outlines, looking through `excluded` and what lies inside it, so
// a component dropped over itself still finds the instance below; instances
// inside `excluded` (or being it) are passed over.
std::optional<NodeId> instance_at_point(const doc::Document& document, NodeId page, double x, double y,
                                        std::optional<std::string> preferred_set, std::optional<NodeId> excluded);

// Before an Alt-drop swap: text layers of the instance keep all their
// override groups, every other layer only "slot", and the instance itself
// also "size".
void drop_overrides_for_swap(doc::Document& document, NodeId instance);

}  // namespace sketvane::engine
