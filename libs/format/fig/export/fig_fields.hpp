#pragma once

// Small conversions several .fig record writers share: colours, blend
// modes, transforms, texts and the fields every DOCUMENT and CANVAS record
// carries. Floats follow the float rule.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "doc/paint/blend.hpp"
#include "doc/layout/layout.hpp"
#include "doc/paint/color.hpp"
#include "doc/text/text.hpp"
#include "format/fig/fig_value.hpp"
#include "geom/transform.hpp"

namespace sketvane::format {

// A Color struct value: r, g, b, a.
FigValue fig_color(const doc::Color& color);
// The BlendMode enum value's name; "NORMAL" for a value outside the list.
std::string_view fig_blend_mode_name(doc::BlendMode mode);
// A Matrix struct value: m00 = a, m01 = c, m02 = e, m10 = b, m11 = d, m12 = f.
FigValue fig_matrix(const geom::Transform& t);
FigValue fig_str(std::string_view text);
// A Vector struct value: x, y.
FigValue fig_vector(double x, double y);

// Variable bindings of the fields of one list's items, keyed by (item
// index, binding name).
using FigFieldBindings = std::map<std::pair<std::uint64_t, std::string>, FigValue>;

// A LayoutGrid message, with the grid's bound fields (count, offset, size,
// gutter) as their ...Var fields.
FigValue fig_layout_grid(const doc::LayoutGrid& grid, std::uint64_t index, const FigFieldBindings& bindings);

// fontName, fontSize, lineHeight, letterSpacing, textCase, textDecoration
// and, when the style links somewhere, hyperlink.
void fig_text_style_fields(const doc::TextStyle& style, FigObject& fields);
// visible, opacity, the identity transform, strokeWeight, strokeAlign and
// strokeJoin, in that order.
FigObject canvas_default_fields();

}  // namespace sketvane::format
