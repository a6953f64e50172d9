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

// The share of the box that the node's shape covers.
double coverage_fraction(const doc::Node& node);
// An estimate of the share of the box that a text's glyphs cover.
float text_coverage_fraction(const doc::TextData& text, double width, double height);

// The average colour of a solid or gradient paint (alpha already times the
// paint's opacity); none for images and patterns.
std::optional<doc::Color> average_paint_color(const doc::Paint& paint);

void average_paint_rect(PixelBuffer& buffer, std::span<const doc::Paint> paints, const geom::Bounds& rect,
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
