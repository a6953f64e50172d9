#pragma once

// The gallery's share of menus, tooltips, reorder grips and the focus ring:
// drawn in the current window at the layout cursor, `width` points wide.

namespace sketvane::ui {

void draw_gallery_section_b(float width);

}  // namespace sketvane::ui
