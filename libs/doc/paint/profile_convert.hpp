#pragma once

// Colour-profile switching lives on Document::set_color_profile; these are
// the pieces it converts, for callers that convert a single record.

#include <optional>

#include "doc/paint/color_profile.hpp"
#include "doc/tree/node.hpp"
#include "doc/variables/style.hpp"

namespace sketvane::doc {

// Converts every colour a layer record stores.
void convert_node_colors(Node& node, const std::optional<ColorConversion>& conversion);
// Converts every colour a shared style stores.
void convert_style_colors(Style& style, const std::optional<ColorConversion>& conversion);

}  // namespace sketvane::doc
