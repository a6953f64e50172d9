#include "render/text_layout_adapter.hpp"

#include <memory>
#include <utility>

#include "text/decorations.hpp"
#include "text/layout_text.hpp"
#include "text/outlines.hpp"

namespace sketvane::render {

TextLayoutAdapter::TextLayoutAdapter(text::TextLayoutPtr layout) : layout_(std::move(layout)) {
  glyphs_.reserve(layout_->glyphs.size());
  for (const text::LayoutGlyph& g : layout_->glyphs) {
    glyphs_.push_back(TextGlyph{{g.x, g.y}, g.advance, g.size, g.style});
  }
  lines_.reserve(layout_->lines.size());
  for (const text::LayoutLine& line : layout_->lines) {
    // A range that does not fit the glyphs reads as a line without glyphs.
    const bool valid = line.glyph_range_valid(layout_->glyphs.size());
    lines_.push_back(TextLine{valid ? std::size_t(line.glyph_start) : 0, valid ? std::size_t(line.glyph_end) : 0,
                              line.baseline});
  }
}

geom::BezierPath TextLayoutAdapter::glyph_path(std::size_t glyph) const {
  if (glyph >= layout_->glyphs.size()) return {};
  return text::glyph_outline(layout_->glyphs[glyph]);
}

std::optional<GlyphImage> TextLayoutAdapter::glyph_image(std::size_t glyph) const {
  if (glyph >= layout_->glyphs.size()) return std::nullopt;
  auto placed = text::placed_picture(layout_->glyphs[glyph]);
  if (!placed) return std::nullopt;
  return GlyphImage{placed->picture->png, placed->picture->width, placed->picture->height, placed->to_layout};
}

std::uint32_t TextLayoutAdapter::decoration_style(std::size_t decoration) const {
  return decoration < layout_->decorations.size() ? layout_->decorations[decoration].style : 0;
}

geom::BezierPath TextLayoutAdapter::decoration_path(std::size_t decoration) const {
  if (decoration >= layout_->decorations.size()) return {};
  return text::decoration_path(layout_->decorations[decoration]);
}

const std::vector<doc::Paint>* TextLayoutAdapter::style_fills(std::uint32_t style_index) const {
  if (style_index >= layout_->styles.size()) return nullptr;
  const auto& fills = layout_->styles[style_index].fills;
  return fills ? &*fills : nullptr;
}

std::optional<geom::Bounds> TextLayoutAdapter::ink_bounds() const { return text::layout_ink_bounds(*layout_); }

TextServices text_layout_services() {
  return TextServices{[](const doc::TextData& data, std::optional<TextBox> box) {
    text::TextLayoutPtr laid = box ? text::layout_text(data, box->width, box->height)
                                   : text::layout_text(data, std::nullopt, std::nullopt);
    return std::shared_ptr<const TextLayoutView>(std::make_shared<TextLayoutAdapter>(std::move(laid)));
  }};
}

}  // namespace sketvane::render
