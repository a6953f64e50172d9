#pragma once

// The one check behind every change that puts instances somewhere: a
// component must never end up inside itself. An instance inside its own
// main component would copy itself without end; so would an instance whose
// tree holds, at any depth, a copy of a component it sits in (Button placed
// inside State=On, when Button's nested instance shows State=On). Placing,
// swapping, switching variants or property values, and moving or pasting
// layers all come through here.

#include <optional>
#include <string>
#include <string_view>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

inline constexpr std::string_view kInsideOwnMain =
    "an instance can't be placed inside its own main component";
inline constexpr std::string_view kShowsItsContainer = "an instance can't show the component it is inside";
inline constexpr std::string_view kHoldsItsContainer =
    "an instance can't hold a copy of the component it is inside";

// The first instance in the layer's tree, the layer itself first, that lies
// inside its own main component (that component is the instance itself or
// one of its ancestors); none when there is none.
std::optional<NodeId> instance_inside_own_main(const doc::Document& document, NodeId root);

// Why the layer's tree puts a component inside itself: `own_main` (by
// default kInsideOwnMain) when the layer itself is an instance inside its
// own main component, kHoldsItsContainer when an instance within it is;
// none otherwise. With
// `rebuilt`, the layer (an instance) is judged with its tree built afresh
// from its main component and property values on a copy of the document,
// as the synchronisation after the commit will build it: a swap or a new
// property value changes only the instance layer until then. Cycles are
// found as deep as instance trees are built (16 levels of nesting).
std::optional<std::string_view> nesting_refusal(const doc::Document& document, NodeId root, bool rebuilt,
                                                std::string_view own_main = kInsideOwnMain);

}  // namespace sketvane::engine
