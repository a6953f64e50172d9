#pragma once
// The approximate drawing the zoomed-out canvas uses: layers under two
// device pixels become rectangles of their average paint colour, weighted
// by how much of the box their shape covers; small square rectangles are
// filled without the rasteriser.
#include <cstdint>
#include <optional>
#include <span>

#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "geom/bounds.hpp"
#include "geom/transform.hpp"
#include "render/draw.hpp"
#include "render/pixel_buffer.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

// Whether the subtree can be drawn approximately: no image or pattern paint
// and no mask anywhere in it (hidden children do not matter).
bool can_approximate(const doc::Document& document, const doc::Node& node, std::uint32_t depth);

// The subtree as rectangles of average colour. `clip` is the device box of
// the clipping frames above; `alpha` the product of their opacities.
void draw_approximate(const RenderContext& context, PixelBuffer& buffer, const doc::Node& node,
                      const geom::Transform& device_transform, std::optional<geom::Bounds> clip, float alpha,
                      std::uint32_t depth);

// Whether approximate drawing puts down the fills of a layer that is not a
// text (not for a page, group, line or open vector).
bool approximates_fills(const doc::Node& node);

// How approximate drawing puts down a layer's strokes: their box (local
// units) and the share of it they cover; none without a visible stroke
// paint and a positive weight.
struct StrokeApproximation {
  geom::Bounds box;
  double coverage = 0;
};
std::optional<StrokeApproximation> stroke_approximation(const doc::Node& node);

// The fields of a layer record that culling and the approximate drawing of
// a layer without children read, copied side by side so that a walk over
// many layers reads them together instead of record by record.
struct RecordFields {
  doc::NodeId id = 0;
  geom::Transform transform;
  double width = 0;
  double height = 0;
  float opacity = 1;
  bool visible = true;
  bool is_mask = false;

  static RecordFields of(const doc::Node& node) {
    return {node.id, node.transform, node.width, node.height, node.opacity, node.visible, node.is_mask};
  }
};

// What draw_approximate reads of the record of a layer without children
// that is not a text, found once: whether its fills are put down and with
// what coverage, and how many average colours its fills and strokes put
// down (drawn_average_color of each, fills first) from `first_color` of a
// list of colours.
struct ApproximateLeaf {
  double fill_coverage = 0;
  std::uint32_t first_color = 0;
  std::uint16_t fill_colors = 0;
  std::uint16_t stroke_colors = 0;
  bool fills = false;
};

// draw_approximate of such a layer with no clip and an alpha of 1, from
// what was found of it (`colors` its average colours, `stroke` its
// stroke_approximation): the same pixels.
void draw_approximate_leaf(const RenderContext& context, PixelBuffer& buffer, const RecordFields& node,
                           const ApproximateLeaf& leaf, std::span<const doc::Color> colors,
                           const StrokeApproximation* stroke, const geom::Transform& device_transform,
                           std::uint32_t depth);

// The share of the box that the node's shape covers.
double coverage_fraction(const doc::Node& node);
// An estimate of the share of the box that a text's glyphs cover.
float text_coverage_fraction(const doc::TextData& text, double width, double height);

// The average colour of a solid or gradient paint (alpha already times the
// paint's opacity); none for images and patterns.
std::optional<doc::Color> average_paint_color(const doc::Paint& paint);

// The average colour a paint puts down approximately: none for a hidden
// paint, one without opacity, an image or pattern, or no alpha.
std::optional<doc::Color> drawn_average_color(const doc::Paint& paint);

void average_paint_rect(PixelBuffer& buffer, std::span<const doc::Paint> paints, const geom::Bounds& rect,
                        const geom::Transform& transform, std::optional<geom::Bounds> clip, float alpha,
                        double coverage);

// average_paint_rect with the paints' drawn average colours already found.
void average_color_rect(PixelBuffer& buffer, std::span<const doc::Color> colors, const geom::Bounds& rect,
                        const geom::Transform& transform, std::optional<geom::Bounds> clip, float alpha,
                        double coverage);

// Fills a small axis-aligned box-shaped node directly; false (drawing
// nothing) when the node does not qualify.
bool fill_small_rect_fast(PixelBuffer& buffer, const doc::Node& node, const geom::Transform& transform);

// An opaque colour put over the device rectangle with per-pixel coverage
// from the rectangle's overlap, times alpha.
void fill_rect_aa(PixelBuffer& buffer, const geom::Bounds& rect, float r, float g, float b, float alpha);

// fill_rect_aa of the device box for axis-aligned transforms; otherwise the
// rectangle through the rasteriser.
void fill_rect(PixelBuffer& buffer, const geom::Bounds& rect, const geom::Transform& transform,
               doc::Color color);

// Text too small to read as bars at a quarter of its fills' average
// colour, clipped to `box` (local units): one bar for plain single-line
// text, which is not laid out; otherwise one per laid-out line.
void draw_greeked_text(PixelBuffer& buffer, const doc::Node& node, const geom::Transform& transform,
                       const geom::Bounds& box, const TextServices* text);

}  // namespace sketvane::render
