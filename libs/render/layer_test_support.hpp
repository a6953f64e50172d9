#pragma once
// Small builders shared by the page, layer and canvas rendering tests: a
// test document whose new layers carry one solid fill (or none) and no
// stroke, the pixel at a position, and how two pictures differ.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "doc/tree/document_generator.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::render::testing {

using Px = std::array<std::uint8_t, 4>;

inline Px px(const PixelBuffer& b, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = b.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// How many bytes of two pictures differ, with the first few of them, for a
// failure message; empty when they are the same.
inline std::string differences(const PixelBuffer& a, const PixelBuffer& b) {
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  std::size_t count = 0;
  std::string where;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (a.pixels[i] == b.pixels[i]) continue;
    if (++count <= 6) {
      where += " (" + std::to_string(i / 4 % a.width) + "," + std::to_string(i / 4 / a.width) + ")c" +
               std::to_string(i % 4) + ":" + std::to_string(a.pixels[i]) + "/" + std::to_string(b.pixels[i]);
    }
  }
  return count == 0 ? std::string() : std::to_string(count) + " bytes differ:" + where;
}

// A generated page of `layers` layers: nested deep under transforms, most
// of them at their parent's corner, with effects of every kind (blurs,
// glass, shadows, grain) and pattern paints; no text or images.
inline doc::Document generated_page(std::uint64_t seed, std::size_t layers) {
  doc::GeneratorOptions options;
  options.seed = seed;
  options.layers = layers;
  options.pages = 1;
  options.richness = 0.1;
  options.text = false;
  options.images = false;
  return doc::DocumentGenerator(options).document();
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
