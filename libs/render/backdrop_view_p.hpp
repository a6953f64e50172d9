#pragma once
// Private to render: what the backdrop effects and the glass share across
// their files. The effects hand the glass the backdrop as a view (composed
// whole, or as rows a blur asks for), and the glass's shape and its
// rendering both bound their work by the pixels a layer's shape may cover.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>

#include "doc/paint/effect.hpp"
#include "geom/transform.hpp"
#include "render/backdrop.hpp"
#include "render/effects.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::render {

// What the backdrop effects read: the backdrop composed whole, or, for an
// effect that reads it only through a blur of its own, its rows given as
// that blur asks for them.
struct BackdropView {
  const PixelBuffer* pixels = nullptr;
  const ImageRows* rows = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The composed backdrop itself, where nothing else reads it: a
  // progressive blur then works in it instead of in a copy.
  PixelBuffer* own = nullptr;

  static BackdropView of(const PixelBuffer& backdrop) { return {&backdrop, nullptr, backdrop.width, backdrop.height}; }
  static BackdropView of(const ImageRows& rows) { return {nullptr, &rows, rows.width, rows.height}; }
  PixelRect whole() const { return {0, 0, width, height}; }
  std::optional<PixelBuffer> blurred_part(double sigma, const PixelRect& window) const {
    if (rows) return render::blurred_part(*rows, sigma, window);
    return render::blurred_part(*pixels, whole(), sigma, window);
  }
  std::optional<PixelBuffer> blurred_part_masked(double sigma, const PixelRect& window,
                                                 const PixelBuffer& coverage) const {
    if (rows) return render::blurred_part_masked(*rows, sigma, window, coverage);
    return render::blurred_part_masked(*pixels, whole(), sigma, window, coverage);
  }
};

std::optional<PixelBuffer> glass_over(const doc::Glass& settings, std::optional<GlassShape>& worked_out,
                                      const std::function<void()>& shape_side, const BackdropView& backdrop,
                                      std::uint32_t pad, std::uint32_t width, std::uint32_t height, double zoom,
                                      const PixelRect& shown, bool shortcut = true,
                                      GlassLoop loop = fastest_glass_loop());

// The glass's depth in device pixels, as its effect works with it: its
// shape's fields and its samples both reach that far in.
inline double glass_depth(const doc::Glass& sanitized, double zoom) {
  const double g = sanitized.depth * zoom;
  return std::isnan(g) ? 1 : std::clamp(g, 1.0, 1024.0);
}

PixelRect shown_pixels(const RenderPath& shape, const geom::Transform& transform, std::uint32_t width,
                       std::uint32_t height);

}  // namespace sketvane::render
