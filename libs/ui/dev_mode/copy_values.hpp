#pragma once

// Property values a developer copies into code: one row per value with its
// label, the value, a colour swatch for a paint and a pill naming the style
// or variable behind it; a click puts the value on the clipboard and says
// so in the notice. A section of such rows under its title, as the Inspect
// tab shows a layer's listing.

#include <optional>

#include "engine/json/review_json.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

inline constexpr float kCopyRowHeight = 26.0f;

// Where a copy row's parts go in a row rectangle: the label 16 points in
// and cut at 74 points wide, the value 96 points in (18 further with a
// swatch), cut at 16 points inside the right edge or 6 points before the
// token pill; the pill ends 16 points inside the right edge and starts 28
// points plus its text's width before it, never left of 196 points.
struct CopyRowLayout {
  float label_x = 0;
  float label_width = 0;
  std::optional<Rect> swatch;
  float value_x = 0;
  float value_clip = 0;  // the value shows up to here
  std::optional<Rect> pill;
  float pill_text_x = 0;
  friend bool operator==(const CopyRowLayout&, const CopyRowLayout&) = default;
};
CopyRowLayout copy_row_layout(const Rect& row, bool swatch, std::optional<float> token_width);

// One row at the layout cursor, full width and 26 points high.
void copy_value_row(EditorApp& app, const engine::InspectRow& row);

// A separator, the translated title in a 32-point row, the rows, and 4
// points of space.
void inspect_section_view(EditorApp& app, const engine::InspectSection& section);

}  // namespace sketvane::ui::dev_mode
