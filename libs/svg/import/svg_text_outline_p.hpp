#pragma once
// The reader's outline version of a text: its glyphs as filled paths,
// laid out with the program's text layout. Used for what Text layers
// cannot express (rotated glyphs, vertical writing, several text paths).

#include <memory>

#include "svg/import/svg_tree.hpp"

namespace sketvane::svg::detail {

// One path per span, filled (and stroked) like the span, its decorations
// drawn as bands, in the text's user space (its absolute transform
// applied to each path).
std::shared_ptr<const SvgGroup> svg_text_outline(const SvgText& text);

}  // namespace sketvane::svg::detail
