#pragma once

// A layer's size: how it is sized along each axis inside auto layout, a new
// width and height that bring its content along, and its children's page
// transforms taken before a resize.

#include <expected>
#include <utility>
#include <vector>

#include "doc/layout/layout.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine::props {

// Sets the layer's sizing on one axis after checking it fits: hug needs
// auto layout or a text layer ("Hug needs auto layout or text"), fill an
// auto-layout parent ("Fill needs an auto layout parent"; a parent hugging
// on that axis becomes fixed). A text layer's auto-resize follows the two
// sizings. A refusal changes nothing.
[[nodiscard]] std::expected<void, CommandError> set_node_sizing(std::string_view command_id, doc::Document& document,
                                                                NodeId node, doc::Sizing sizing, bool horizontal);

// Gives a layer a new size: groups and boolean groups scale their content,
// sections leave their children alone, other layers apply their children's
// constraints. The only error is a missing layer.
[[nodiscard]] std::expected<void, CommandError> resize_node(doc::Document& document, NodeId id, double width,
                                                            double height);

// The layer's direct children with their transforms to page coordinates, in
// child order; empty for a missing layer.
std::vector<std::pair<NodeId, geom::Transform>> child_page_transforms(const doc::Document& document, NodeId node);

}  // namespace sketvane::engine::props
