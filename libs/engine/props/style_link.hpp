#pragma once

// Linking a layer to a shared style: the style's value is written into the
// layer and the layer's reference for that kind of style is set; unlinking
// clears the reference and keeps the values.
//
// The five links are named by the layer properties that govern them:
// "fillStyle" (fills), "strokeStyle" (strokes), "effectStyle" (effects),
// "gridStyle" (layout grids) and "textStyle" (a text layer's style).

#include <expected>
#include <optional>
#include <string_view>

#include "doc/tree/document.hpp"
#include "doc/variables/style.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// With a style (found by id or name, `doc::style_by_name`): the layer's
// own variable bindings in that part of the layer are dropped, the style's
// value (resolved in the layer's own modes when the style binds variables)
// replaces the layer's and the link is set. Without one: the link is
// cleared (a text layer's characters are detached from the style) and the
// values stay. Errors: "no such style `…`", "style doesn't fit `<slot>`"
// (a slot name that names no link, or a style of another kind) and no such
// node.
[[nodiscard]] std::expected<void, CommandError> apply_style_to_node(doc::Document& document, NodeId node,
                                                                    std::string_view slot,
                                                                    std::optional<std::string_view> style);

// Whether the layer's binding under `key` belongs to the part of the layer
// that the slot governs: list bindings of its list, and for a text style
// the bindings of its font fields.
bool binding_in_slot(std::string_view slot, const doc::StyleKind& value, std::string_view key);

}  // namespace sketvane::engine
