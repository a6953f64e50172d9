#pragma once
// A stand-in text layout for the renderer's tests: every glyph is a solid
// box from its baseline up by 0.7 × its size over its advance, every
// decoration a given rectangle, so that pixels can be predicted exactly.
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "render/geometry.hpp"
#include "render/text_services.hpp"

namespace sketvane::render::testing {

struct BoxDecoration {
  geom::Bounds rect;
  std::uint32_t style_index = 0;
};

class BoxTextLayout final : public TextLayoutView {
 public:
  std::vector<TextGlyph> glyph_list;
  std::vector<BoxDecoration> decorations;
  std::vector<TextLine> line_list;
  double laid_out_height = 0;
  std::vector<std::optional<std::vector<doc::Paint>>> styles;

  static geom::Bounds glyph_box(const TextGlyph& g) {
    return {g.position.x, g.position.y - 0.7 * g.size, g.position.x + g.advance, g.position.y};
  }

  std::size_t glyph_count() const override { return glyph_list.size(); }
  TextGlyph glyph(std::size_t i) const override { return glyph_list[i]; }
  geom::BezierPath glyph_path(std::size_t i) const override { return rect_path(glyph_box(glyph_list[i])); }
  std::size_t decoration_count() const override { return decorations.size(); }
  std::uint32_t decoration_style(std::size_t i) const override { return decorations[i].style_index; }
  geom::BezierPath decoration_path(std::size_t i) const override { return rect_path(decorations[i].rect); }
  std::span<const TextLine> lines() const override { return line_list; }
  double height() const override { return laid_out_height; }
  const std::vector<doc::Paint>* style_fills(std::uint32_t i) const override {
    return i < styles.size() && styles[i] ? &*styles[i] : nullptr;
  }
  std::optional<geom::Bounds> ink_bounds() const override {
    std::optional<geom::Bounds> out;
    for (const TextGlyph& g : glyph_list) out = geom::unite(out, glyph_box(g));
    for (const BoxDecoration& d : decorations) out = geom::unite(out, d.rect);
    return out;
  }
};

// Services that hand out one layout and count the calls.
struct FixedTextServices {
  std::shared_ptr<BoxTextLayout> layout = std::make_shared<BoxTextLayout>();
  int calls = 0;
  std::optional<TextBox> last_box;
  TextServices services() {
    return TextServices{[this](const doc::TextData&, std::optional<TextBox> box) {
      ++calls;
      last_box = box;
      return std::shared_ptr<const TextLayoutView>(layout);
    }};
  }
};

}  // namespace sketvane::render::testing
