#pragma once
// Text layout plugged into the renderer: a laid-out text seen through the
// drawing's TextLayoutView, and the services that lay text records out
// through the process-wide layout cache. Glyph and decoration outlines are
// the text module's own, so a text layer draws exactly the path that
// flattening, outline stroke and booleans get from text::text_node_outline.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "render/text_services.hpp"
#include "text/text_layout.hpp"

namespace sketvane::render {

class TextLayoutAdapter final : public TextLayoutView {
 public:
  explicit TextLayoutAdapter(text::TextLayoutPtr layout);

  std::size_t glyph_count() const override { return layout_->glyphs.size(); }
  // A glyph past the list is a default one; its path is empty.
  TextGlyph glyph(std::size_t glyph) const override;
  geom::BezierPath glyph_path(std::size_t glyph) const override;
  std::optional<GlyphImage> glyph_image(std::size_t glyph) const override;
  std::size_t decoration_count() const override { return layout_->decorations.size(); }
  std::uint32_t decoration_style(std::size_t decoration) const override;
  geom::BezierPath decoration_path(std::size_t decoration) const override;
  std::span<const TextLine> lines() const override { return lines_; }
  double height() const override { return layout_->height; }
  const std::vector<doc::Paint>* style_fills(std::uint32_t style_index) const override;
  std::optional<geom::Bounds> ink_bounds() const override;
  // A layout of fewer than kIndexedGlyphs glyphs gives them all; a larger
  // one finds them through the box of every line and glyph, worked out on
  // the first call.
  std::vector<std::size_t> glyphs_reaching(const geom::Bounds& area) const override;

  const text::TextLayout& layout() const { return *layout_; }

  static constexpr std::size_t kIndexedGlyphs = 2048;

 private:
  // x0, y0, x1, y1, rounded outwards; empty (x0 > x1) for a glyph without
  // ink, unbounded for one whose place is not a number.
  using InkBox = std::array<float, 4>;
  struct InkIndex {
    std::vector<InkBox> glyphs;
    std::vector<InkBox> lines;        // one per line, the union of its glyphs
    std::vector<std::size_t> loose;   // glyphs that no line's range holds
  };
  const InkIndex& ink_index() const;

  text::TextLayoutPtr layout_;
  std::vector<TextLine> lines_;
  mutable std::once_flag index_once_;
  mutable std::unique_ptr<InkIndex> index_;
};

// The adapter of a laid-out text: for a large layout the one already made
// for it while one is held (or one of the last few large layouts drawn), so
// that the bands of a picture and the frames of the canvas find its glyphs
// through one index; a new one for a small layout.
std::shared_ptr<const TextLayoutAdapter> adapt_layout(text::TextLayoutPtr layout);

// Lays text out with text::layout_text: in the box (wrapping at its width,
// truncating at its height) or, without one, unwrapped (text on a path).
TextServices text_layout_services();

}  // namespace sketvane::render
