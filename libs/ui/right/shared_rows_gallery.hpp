#pragma once

// The gallery's share of the rows that panels of later work draw: the
// recent files sort menu, two caption and value blocks (one cut), the
// colour format menu, an overlaid compare view and a list parameter's
// option rows; drawn at the layout cursor, 600 × 360.

namespace sketvane::ui::right {

inline constexpr float kSharedRowsGalleryWidth = 600.0f;
inline constexpr float kSharedRowsGalleryHeight = 360.0f;

void draw_shared_rows_gallery();

}  // namespace sketvane::ui::right
