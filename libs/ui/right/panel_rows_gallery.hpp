#pragma once

// The gallery's share of the small pieces that panels beyond the layout
// sections draw: a menu caption, wide choice rows, the full-width outlined
// buttons (a short label and one that wraps) and the group captions of the
// component menus; drawn at the layout cursor, 340 × 250.

namespace sketvane::ui::right {

inline constexpr float kPanelRowsGalleryWidth = 340.0f;
inline constexpr float kPanelRowsGalleryHeight = 250.0f;

void draw_panel_rows_gallery();

}  // namespace sketvane::ui::right
