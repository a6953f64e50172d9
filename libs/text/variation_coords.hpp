#pragma once

// The variable-font position a text style asks of a face: axis values from a
// named instance or the style name, explicit settings winning, clamped to
// each axis. Shaping, advances and glyph outlines all use it.

#include <vector>

#include "doc/text/text.hpp"
#include "text/font_face.hpp"

namespace sketvane::text {

// One value per axis of the face, in the axes' order and own units.
std::vector<double> variation_coords(const FontFace& face, const doc::TextStyle& style);

// Axis values normalised for the face (2.14 fixed point, the face's axis
// variations applied). Never null; empty for a face without axes or when
// every coordinate is at the default.
VariationCoords normalized_coords(const FontFace& face, const std::vector<double>& values);

// The empty coordinate list: the default position.
const VariationCoords& default_coords();

}  // namespace sketvane::text
