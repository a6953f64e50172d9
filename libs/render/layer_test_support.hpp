#pragma once
// Small builders shared by the page, layer and canvas rendering tests: a
// test document whose new layers carry one solid fill (or none) and no
// stroke, the pixel at a position, a picture busy with detail, how two
// pictures differ, a long wandering polyline and a path of lines between
// random points.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "doc/tree/document_generator.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"
#include "render/pixel_buffer.hpp"
#include "render/raster_path.hpp"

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

// Detail everywhere, half of it translucent, so that every blend and every
// sample shows.
inline PixelBuffer busy(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
  PixelBuffer b = *PixelBuffer::make(w, h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t v = (x * 7 + y * 13 + seed) * 2654435761u;
      const auto a = static_cast<std::uint8_t>((x / 5 + y / 3 + seed) % 2 ? 255 : 90 + (v >> 27));
      std::uint8_t* p = b.pixels.data() + (std::size_t{y} * w + x) * 4;
      p[0] = static_cast<std::uint8_t>((v >> 8) % (a + 1u));
      p[1] = static_cast<std::uint8_t>((v >> 16) % (a + 1u));
      p[2] = static_cast<std::uint8_t>((x + y) % (a + 1u));
      p[3] = a;
    }
  }
  return b;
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

// A strip of clipping frames full of small layers across a wide page, all
// in a few rows of the picture (a wide page zoomed out): strokes, rounded
// corners, shadowed and blurred frames, and background blurs that make the
// bands overlap. Band edges fall inside the shadows' tails. Without
// `curves`, every layer is a rectangle with square corners.
inline doc::testing::TestDoc strip_page(bool curves = true) {
  SolidLayers p;
  p.set_background({0.9f, 0.92f, 0.95f, 1});
  for (int k = 0; k < 90; ++k) {
    const doc::NodeId frame = p.add(doc::NodeType::Frame, p.t.page, k * 23.7, 200 + (k % 3) * 0.4, 23.7, 14.3, {1, 1, 1, 1});
    doc::Node& f = p.t.edit(frame);
    f.clip = true;
    if (curves && k % 7 == 0) f.cold_mut().corners.radii = {4, 4, 4, 4};
    if (k % 11 == 0) {
      doc::DropShadow shadow;
      shadow.color = {0, 0, 0, 0.5f};
      shadow.offset = {3, 4};
      shadow.radius = 6;
      f.cold_mut().effects = {doc::Effect{shadow, true}};
    }
    if (k % 13 == 0) {
      doc::LayerBlur blur;
      blur.radius = 3;
      f.cold_mut().effects.push_back(doc::Effect{blur, true});
    }
    if (k % 17 == 0) {
      doc::BackgroundBlur backdrop;
      backdrop.radius = 4;
      f.cold_mut().effects.push_back(doc::Effect{backdrop, true});
    }
    for (int j = 0; j < 9; ++j) {
      const doc::NodeType type = curves && j % 3 == 0 ? doc::NodeType::Ellipse : doc::NodeType::Rectangle;
      const doc::NodeId id = p.add(type, frame, (j % 5) * 5.1 - 1, (j / 5) * 7.3 - 1, 4.4, 6.1,
                                   {float(j % 4) / 3, float(k % 5) / 4, 0.5f, j % 4 ? 1.0f : 0.7f});
      if (j % 2 == 0) p.stroke(id, j % 4 == 0 ? doc::StrokeAlign::Center : doc::StrokeAlign::Outside, 0.8);
    }
  }
  return std::move(p.t);
}

// Effects of the kinds the layer tests draw, from their few values.
inline doc::DropShadow shadow(double dx, double dy, double radius) {
  doc::DropShadow s;
  s.color = {0.1f, 0.1f, 0.3f, 0.6f};
  s.offset = {dx, dy};
  s.radius = radius;
  return s;
}

inline doc::BackgroundBlur background_blur(double radius) {
  doc::BackgroundBlur b;
  b.radius = radius;
  return b;
}

inline doc::Glass frosted_glass(double depth, double frost) {
  doc::Glass g;
  g.depth = depth;
  g.frost = frost;
  return g;
}

// Pattern fills whose source holds a background blur and glass over
// stripes, whose tiles are drawn ahead as the picture starts: on the page,
// in a layer of its own, in a frame that clips, in a frame drawn apart
// with a shadow, in a mask's group and under a reader, and the mask's
// own; and one whose source reads nothing. A vector mask's pattern is not
// drawn: it gives its outline alone, and no tile is drawn ahead for it.
inline doc::testing::TestDoc patterns_over_readers() {
  SolidLayers p;
  p.set_background({0.93f, 0.92f, 0.9f, 1});
  const doc::NodeId source = p.add(doc::NodeType::Frame, p.t.page, 4000, 0, 60, 44, {{0.9f, 0.9f, 0.95f, 1}});
  for (int i = 0; i < 6; ++i)
    p.add(doc::NodeType::Rectangle, source, 2 + 10 * i, 0, 4, 44, {0.15f * i, 0.7f - 0.1f * i, 0.3f, 1});
  const doc::NodeId blurred = p.add(doc::NodeType::Rectangle, source, 4, 24, 30, 14, {{1, 1, 1, 0.3f}});
  p.t.edit(blurred).cold_mut().effects = {doc::Effect{background_blur(5), true}};
  const doc::NodeId lens = p.add(doc::NodeType::Ellipse, source, 30, 2, 24, 18, {{1, 1, 1, 0.2f}});
  p.t.edit(lens).cold_mut().effects = {doc::Effect{frosted_glass(5, 2), true}};
  const doc::NodeId stripes =
      p.add(doc::NodeType::Frame, p.t.page, 4200, 0, 30, 30, {{0.9f, 0.95f, 0.9f, 1}});
  for (int i = 0; i < 5; ++i)
    p.add(doc::NodeType::Rectangle, stripes, 1 + 6 * i, 0, 2, 30, {0.6f, 0.1f * i, 0.3f, 1});
  const auto fill = [&](doc::NodeId id, doc::NodeId from, double scale) {
    doc::PatternPaint pattern;
    pattern.source = from;
    pattern.scale = scale;
    pattern.spacing = {4, 3};
    doc::Paint paint;
    paint.kind = pattern;
    p.t.edit(id).fills = {paint};
  };
  for (int k = 0; k < 5; ++k)
    p.add(doc::NodeType::Ellipse, p.t.page, 30 + k * 90, 20 + (k % 2) * 150, 120, 110,
          {0.2f, float(k) / 4, 0.6f, 1});
  fill(p.add(doc::NodeType::Rectangle, p.t.page, 20, 30, 150, 90, std::nullopt), source, 1.2);
  const doc::NodeId own = p.add(doc::NodeType::Ellipse, p.t.page, 200, 20, 140, 120, std::nullopt);
  fill(own, source, 2.5);
  p.t.edit(own).opacity = 0.7f;
  const doc::NodeId clipping = p.add(doc::NodeType::Frame, p.t.page, 360, 30, 120, 100, {{1, 1, 1, 1}});
  p.t.edit(clipping).clip = true;
  fill(p.add(doc::NodeType::Rectangle, clipping, -40, -20, 300, 200, std::nullopt), source, 0.8);
  const doc::NodeId apart = p.add(doc::NodeType::Frame, p.t.page, 30, 170, 200, 130, {{0.95f, 0.95f, 1, 1}});
  p.t.edit(apart).clip = true;
  const doc::NodeId cast = p.add(doc::NodeType::Rectangle, apart, 20, 20, 120, 80, std::nullopt);
  fill(cast, source, 1.7);
  p.t.edit(cast).cold_mut().effects = {doc::Effect{shadow(4, 5, 6), true}};
  fill(p.add(doc::NodeType::Rectangle, apart, 100, 60, 90, 60, std::nullopt), stripes, 1);
  const doc::NodeId group = p.add(doc::NodeType::Group, p.t.page, 250, 160, 200, 140, std::nullopt);
  const doc::NodeId mask = p.add(doc::NodeType::Ellipse, group, 0, 0, 200, 140, std::nullopt);
  fill(mask, source, 2);
  p.t.edit(mask).is_mask = true;
  fill(p.add(doc::NodeType::Rectangle, group, -10, -10, 220, 160, std::nullopt), source, 1);
  const doc::NodeId outlined = p.add(doc::NodeType::Group, p.t.page, 20, 230, 200, 80, std::nullopt);
  const doc::NodeId star = p.add(doc::NodeType::Star, outlined, 0, 0, 200, 80, std::nullopt);
  fill(star, source, 1.5);
  p.t.edit(star).is_mask = true;
  p.t.edit(star).mask_type = doc::MaskType::Vector;
  fill(p.add(doc::NodeType::Ellipse, outlined, 10, 5, 180, 70, std::nullopt), source, 0.9);
  const doc::NodeId over = p.add(doc::NodeType::Rectangle, p.t.page, 60, 60, 300, 160, {{1, 1, 1, 0.2f}});
  p.t.edit(over).cold_mut().effects = {doc::Effect{background_blur(6), true}};
  return std::move(p.t);
}

// `count` points wandering over a 600 x 500 box from (300, 250) in steps of
// a quarter pixel's multiples (so that many of its lines are collinear),
// the same every run.
inline std::vector<geom::Point> wander(std::size_t count) {
  std::vector<geom::Point> at;
  at.reserve(count);
  std::uint64_t state = 7;
  double x = 300;
  double y = 250;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    x = std::clamp(x + static_cast<double>((state >> 40) % 33) / 4 - 4, 0.0, 600.0);
    y = std::clamp(y + static_cast<double>((state >> 20) % 33) / 4 - 4, 0.0, 500.0);
    at.push_back({x, y});
  }
  return at;
}

// A closed path of `count` lines between random points of a w × h box.
inline RasterPath random_lines(int count, double w, double h, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(0, w);
  std::uniform_real_distribution<double> y(0, h);
  geom::BezierPath p;
  p.move_to({x(random), y(random)});
  for (int i = 0; i < count; ++i) p.line_to({x(random), y(random)});
  p.close_path();
  return *to_raster_path(p);
}

// A closed path of `count` lines from `from`, each a random step of up to
// `reach` across and down, kept within the box `within`: a long line drawn
// in short steps, crossing itself everywhere.
inline geom::BezierPath wandering_line(int count, geom::Point from, double reach, const geom::Bounds& within,
                                       unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> step(-reach, reach);
  geom::BezierPath p;
  geom::Point at = from;
  p.move_to(at);
  for (int i = 0; i < count; ++i) {
    at = {std::clamp(at.x + step(random), within.x0, within.x1), std::clamp(at.y + step(random), within.y0, within.y1)};
    p.line_to(at);
  }
  p.close_path();
  return p;
}

}  // namespace sketvane::render::testing
