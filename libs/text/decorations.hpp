#pragma once

// Underline and strikethrough lines as paths: a solid band, a row of dots
// or a wavy band. How the bands are placed under the glyphs is a stage of
// shape_paragraphs (decorations.cpp, beside this).

#include <cstddef>

#include "geom/bezier_path.hpp"
#include "text/text_layout.hpp"

namespace sketvane::text {

// Dotted and wavy lines stop at this many dots or steps, so that an enormous
// decoration cannot make an unbounded path.
inline constexpr std::size_t kMaxDecorationPieces = 20'000;

geom::BezierPath decoration_path(const DecorationLine& decoration);

}  // namespace sketvane::text
