#pragma once
// Text layout plugged into the renderer: a laid-out text seen through the
// drawing's TextLayoutView, and the services that lay text records out
// through the process-wide layout cache. Glyph and decoration outlines are
// the text module's own, so a text layer draws exactly the path that
// flattening, outline stroke and booleans get from text::text_node_outline.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "render/text_services.hpp"
#include "text/text_layout.hpp"

namespace sketvane::render {

class TextLayoutAdapter final : public TextLayoutView {
 public:
  explicit TextLayoutAdapter(text::TextLayoutPtr layout);

  std::span<const TextGlyph> glyphs() const override { return glyphs_; }
  // Empty past the glyph list.
  geom::BezierPath glyph_path(std::size_t glyph) const override;
  std::optional<GlyphImage> glyph_image(std::size_t glyph) const override;
  std::size_t decoration_count() const override { return layout_->decorations.size(); }
  std::uint32_t decoration_style(std::size_t decoration) const override;
  geom::BezierPath decoration_path(std::size_t decoration) const override;
  std::span<const TextLine> lines() const override { return lines_; }
  double height() const override { return layout_->height; }
  const std::vector<doc::Paint>* style_fills(std::uint32_t style_index) const override;
  std::optional<geom::Bounds> ink_bounds() const override;

  const text::TextLayout& layout() const { return *layout_; }

 private:
  text::TextLayoutPtr layout_;
  std::vector<TextGlyph> glyphs_;
  std::vector<TextLine> lines_;
};

// Lays text out with text::layout_text: in the box (wrapping at its width,
// truncating at its height) or, without one, unwrapped (text on a path).
TextServices text_layout_services();

}  // namespace sketvane::render
