#pragma once
// The seam through which text layout serves the renderer: one laid-out text
// as the drawing reads it, and the call that lays a text record out. Until a
// layout is plugged in here, text layers have no outline and no ink bounds
// and draw nothing (no stand-in glyphs); the zoomed-out canvas still greeks
// plain single-line text, which needs no layout.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "doc/paint/paint.hpp"
#include "doc/text/text.hpp"
#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::render {

// One positioned glyph: its origin on the baseline, its advance, its size
// and the index of its character style in the layout's style table.
struct TextGlyph {
  geom::Point position;
  double advance = 0;
  double size = 0;
  std::uint32_t style_index = 0;
};

// One line: its glyphs [first_glyph, end_glyph) and its baseline.
struct TextLine {
  std::size_t first_glyph = 0;
  std::size_t end_glyph = 0;
  double baseline = 0;
};

// A colour picture drawn in place of a glyph's outline (a bitmap emoji):
// the PNG, its pixel size, and the transform from its pixels (y down) to
// layout coordinates.
struct GlyphImage {
  std::shared_ptr<const std::vector<std::uint8_t>> png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  geom::Transform to_layout;
};

// A laid-out text in layout coordinates (the node's box before the vertical
// offset of its alignment).
class TextLayoutView {
 public:
  virtual ~TextLayoutView() = default;
  // Positioned glyphs in layout order: their count, and one of them (read
  // from the layout each time, so a long text is not held twice).
  virtual std::size_t glyph_count() const = 0;
  virtual TextGlyph glyph(std::size_t glyph) const = 0;
  // The glyph's outline from its font, scaled to its size and moved to its
  // position.
  virtual geom::BezierPath glyph_path(std::size_t glyph) const = 0;
  // The glyph's colour picture, drawn where its outline would be; none for
  // a glyph drawn by its outline.
  virtual std::optional<GlyphImage> glyph_image(std::size_t /*glyph*/) const { return std::nullopt; }
  // Underlines and strike-throughs: their count, style index and outline.
  virtual std::size_t decoration_count() const = 0;
  virtual std::uint32_t decoration_style(std::size_t decoration) const = 0;
  virtual geom::BezierPath decoration_path(std::size_t decoration) const = 0;
  virtual std::span<const TextLine> lines() const = 0;
  // The laid-out height.
  virtual double height() const = 0;
  // The fills of one character style; null when the index lies beyond the
  // style table or the style has no fills of its own.
  virtual const std::vector<doc::Paint>* style_fills(std::uint32_t style_index) const = 0;
  // The box of every glyph and decoration; none for an empty layout.
  virtual std::optional<geom::Bounds> ink_bounds() const = 0;
  // The glyphs whose outline or picture may reach into `area` (layout
  // coordinates), in layout order. A glyph left out has no ink there, so a
  // drawing clipped to the area is the same without it. This default
  // cannot tell and gives every glyph.
  virtual std::vector<std::size_t> glyphs_reaching(const geom::Bounds& /*area*/) const {
    std::vector<std::size_t> all(glyph_count());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
  }
};

// The box a text is laid out in: width and height.
struct TextBox {
  double width = 0;
  double height = 0;
};

struct TextServices {
  // Lays the text out in the box, or unwrapped without one (text along a
  // path); null when it cannot be laid out.
  std::function<std::shared_ptr<const TextLayoutView>(const doc::TextData&, std::optional<TextBox>)>
      layout_text;
};

}  // namespace sketvane::render
