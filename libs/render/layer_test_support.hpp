#pragma once
// Small builders shared by the page, layer and canvas rendering tests: a
// test document whose new layers carry one solid fill (or none) and no
// stroke, and the pixel at a position.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "doc/tree/document_test_fixture.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::render::testing {

using Px = std::array<std::uint8_t, 4>;

inline Px px(const PixelBuffer& b, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = b.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// A buffer of w × h pixels all set to `value`.
inline PixelBuffer filled(std::uint32_t w, std::uint32_t h, Px value) {
  PixelBuffer b = *PixelBuffer::make(w, h);
  for (std::size_t i = 0; i < b.pixels.size(); i += 4) std::copy(value.begin(), value.end(), b.pixels.begin() + i);
  return b;
}

struct SolidLayers {
  doc::testing::TestDoc t;

  // Frames are made without clipping.
  doc::NodeId add(doc::NodeType type, doc::NodeId parent, double x, double y, double w, double h,
                  std::optional<doc::Color> fill) {
    const doc::NodeId id = t.add(type, parent, x, y, w, h);
    doc::Node& n = t.edit(id);
    n.fills = {};
    if (fill) n.fills = {doc::solid_paint(*fill)};
    n.strokes = {};
    if (doc::is_frame_like(type)) n.clip = false;
    return id;
  }
  doc::NodeId add(doc::NodeType type, doc::NodeId parent, double x, double y, double w, double h, doc::Color fill) {
    return add(type, parent, x, y, w, h, std::optional<doc::Color>(fill));
  }
  void stroke(doc::NodeId id, doc::StrokeAlign align, double weight = 2) {
    doc::Node& n = t.edit(id);
    n.strokes = {doc::solid_paint({0, 0, 0, 1})};
    n.stroke.mut().weight = weight;
    n.stroke.mut().align = align;
  }
  void set_background(doc::Color c) { t.edit(t.page).as<doc::NodeKind::Page>()->background = c; }
};

}  // namespace sketvane::render::testing
