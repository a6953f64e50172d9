#pragma once

// Laid-out text as geometry: the outline of a glyph of a face (unhinted, in
// font units, y down, cached per face), of one placed glyph, of a whole
// layout, and of a text layer in its box — the one path that drawing,
// flattening, outline stroke and booleans all use for text — plus the ink
// rectangle a layout may paint. Nothing here fails: a glyph the face cannot
// outline gives an empty path.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "doc/tree/node.hpp"
#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "geom/transform.hpp"
#include "text/font_face.hpp"
#include "text/outline_cache.hpp"
#include "text/text_layout.hpp"

namespace sketvane::text {

// The glyph drawn at the face's own size in font units with y pointing down
// and its origin on the baseline; all-zero coordinates draw the default
// instance but are cached under their own key.
SharedOutline glyph_path(const FontFace& face, std::uint32_t glyph_id, const VariationCoords& coords);

// The glyph scaled to its size, moved to its pen position and placed by its
// transform, in layout coordinates; empty for a glyph that a text path left
// unplaced (a transform that collapses it).
geom::BezierPath glyph_outline(const LayoutGlyph& glyph);

// Every glyph outline in glyph order, then every decoration.
geom::BezierPath text_outline(const TextLayout& layout);

// A text layer's outline in its own coordinates: laid out in its box and
// moved down by its vertical alignment. None for a layer that is not text.
std::optional<geom::BezierPath> text_node_outline(const doc::Node& node);

// A colour glyph's picture: the PNG that a bitmap emoji font (CBDT or sbix)
// holds for it, its pixel size, and the rectangle it covers in font units
// (y down, origin on the baseline), at the font's largest strike.
struct GlyphPicture {
  std::shared_ptr<const std::vector<std::uint8_t>> png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
};

// None for a glyph that has no picture (every glyph of an outline font).
// Kept in one process-wide cache, so a picture is read from its font once.
std::shared_ptr<const GlyphPicture> glyph_picture(const FontFace& face, std::uint32_t glyph_id);

// A laid-out glyph's picture with the transform that maps its pixels
// (0..width, 0..height, y down) into layout coordinates; none for an
// outline glyph or one that a text path left unplaced.
struct PlacedPicture {
  std::shared_ptr<const GlyphPicture> picture;
  geom::Transform to_layout;
};
std::optional<PlacedPicture> placed_picture(const LayoutGlyph& glyph);

// The area the layout may paint: every glyph's advance box grown by half its
// size and the line's height, through its transform, and every decoration
// band. None when nothing contributes.
std::optional<geom::Bounds> layout_ink_bounds(const TextLayout& layout);

}  // namespace sketvane::text
