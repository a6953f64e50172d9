/*
 * Sorts two mapped corners into a screen rectangle, so that flips and overlaps still give positive
 * extents, and erases the handles that come out too thin.
 */
#include "ui/overlays/gap_geometry.hpp"

#include <algorithm>

namespace sketvane::ui {

void prune_gap_handles(std::vector<GapHandle>& handles) {
  std::erase_if(handles, [](const GapHandle& g) {
    return !(g.rect.max_x - g.rect.min_x > 0.5f && g.rect.max_y - g.rect.min_y > 0.5f);
  });
}

Rect local_rect_to_screen(const geom::Transform& transform, const CanvasContext& ctx, double x0, double y0, double x1,
                          double y1) {
  // Mapping two corners is enough while the transform keeps the axes level, which gap_handles
  // checks first.
  const Vec2 a = ctx.to_screen(transform.apply({x0, y0})), b = ctx.to_screen(transform.apply({x1, y1}));
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace sketvane::ui
