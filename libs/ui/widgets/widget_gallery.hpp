#pragma once

// One scene with every widget of the kit, the habit of a demo window: the
// kit's buttons, choices, fields, labels and swatches on the left, the
// menus, tooltips, reorder grips and focus ring on the right. Clicking the
// controls changes the gallery's own values, so it can be tried by hand.

#include <optional>
#include <string>

namespace sketvane::ui {

struct GalleryState {
  bool checked = true;
  bool unchecked = false;
  int radio = 0;
  int segment = 1;
  double width = 120;
  double opacity = 100;
  std::optional<double> mixed;  // a field whose layers differ
  std::string name = "Frame 1";
  std::string text_field = "";
  std::string text_edit = "Hello";
  std::string notes = "Notes for developers";
  int clicks = 0;
};

// The two columns at the layout cursor of the current window.
void draw_widget_gallery(GalleryState& state);

inline constexpr float kGalleryWidth = 560.0f;
inline constexpr float kGalleryHeight = 560.0f;

}  // namespace sketvane::ui
