#pragma once

// Laid-out text: what drawing, measuring and hit testing work on. A
// TextLayout is immutable once built and shared by reference counting; its
// glyphs hold the faces they were shaped with alive.
//
// Coordinates are layout pixels, origin at the top left of the text box, y
// growing downward. Text positions are character indices (Unicode scalar
// values of the text's characters), never bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "doc/text/text.hpp"
#include "text/font_face.hpp"

namespace sketvane::text {

// (a, b, c, d, e, f): maps (u, v) to (a u + c v + e, b u + d v + f).
using Affine = std::array<double, 6>;
inline constexpr Affine kIdentityAffine = {1, 0, 0, 1, 0, 0};

// One shaped cluster, placed.
struct LayoutGlyph {
  FontFacePtr face;
  VariationCoords coords;  // null or empty: the default position
  double x = 0;            // pen position on the line
  double y = 0;            // baseline
  double size = 0;         // font size in pixels, small-capitals scaling included
  double advance = 0;
  // The cluster's characters; start == end for glyphs that stand for no
  // character (list markers, the truncation ellipsis).
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t style = 0;  // index into TextLayout::styles
  Affine transform = kIdentityAffine;
  std::uint32_t glyph_id = 0;
  bool rtl = false;
};

struct LayoutLine {
  std::uint64_t glyph_start = 0;
  std::uint64_t glyph_end = 0;
  // The line's characters, the breaking newline included.
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  double top = 0;
  double height = 0;
  double baseline = 0;
  double width = 0;
  // Alignment shift; the caret position of a line without glyphs.
  double x = 0;
  bool ends_with_break = false;
  bool rtl = false;

  // Readers treat a line whose glyph range does not fit as one without glyphs.
  bool glyph_range_valid(std::size_t glyph_count) const {
    return glyph_start <= glyph_end && glyph_end <= glyph_count;
  }
};

struct DecorationLine {
  std::array<double, 4> rect{};  // x0, y0, x1, y1
  std::uint32_t style = 0;
  double thickness = 0;
  std::uint8_t look = 0;  // 0 solid, 1 dotted, 2 wavy
};

// A text path flattened for placing glyphs along it.
struct TextPathGeometry {
  std::vector<std::pair<double, double>> points;
  std::vector<double> lengths;  // cumulative distance at each point
  bool closed = false;
  double offset = 0;
  double baseline_shift = 0;
  bool flip = false;

  // The transform that places the point (x, y) of the unwrapped layout on
  // the path, turned with the path's direction there; none beyond either end
  // of an open path (text_on_path.cpp).
  std::optional<Affine> transform_at(double x, double y) const;
};

struct TextLayout {
  std::vector<LayoutGlyph> glyphs;  // line after line; visual order within a line
  std::vector<LayoutLine> lines;
  std::vector<DecorationLine> decorations;
  std::vector<doc::TextStyle> styles;
  std::optional<TextPathGeometry> path;
  double width = 0;
  double height = 0;
  bool truncated = false;
};

using TextLayoutPtr = std::shared_ptr<const TextLayout>;

}  // namespace sketvane::text
