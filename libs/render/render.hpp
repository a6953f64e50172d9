#pragma once
// The one-call entry of the raster renderer.
#include <optional>
#include <span>

#include "doc/tree/document.hpp"
#include "geom/bounds.hpp"
#include "render/pixel_buffer.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

// Draws the nodes (the first at the bottom) as seen through `region` (page
// coordinates) at `scale` into a new premultiplied buffer. A scale that is
// not a positive finite number draws at 1; scales above 64 draw at 64.
// None ("no image") for a region whose top-left corner is not finite or a
// size above 16384 pixels on either side; an empty or inverted region gives
// a 1 × 1 transparent buffer.
// The largest scale render_pixmap takes; larger ones draw at this.
inline constexpr double kMaxPixmapScale = 64;

// The size in pixels render_pixmap gives `region` at `scale` (after its
// clamping of the scale), each side at least 1; either side may be above
// kMaxSide, when render_pixmap gives none.
struct PixmapSize {
  double width = 1;
  double height = 1;
};
PixmapSize pixmap_size(const geom::Bounds& region, double scale);

std::optional<PixelBuffer> render_pixmap(const doc::Document& document, std::span<const doc::NodeId> ids,
                                         const geom::Bounds& region, double scale, double time,
                                         const TextServices* text = nullptr);

struct DrawStats;

// Draws each node with its ancestors' transforms up to its page composed
// after the viewport's view transform; counts into `stats` when given.
void draw_nodes(const doc::Document& document, std::span<const doc::NodeId> ids,
                const CanvasViewport& viewport, PixelBuffer& buffer, double time,
                const TextServices* text = nullptr, DrawStats* stats = nullptr);

}  // namespace sketvane::render
