#pragma once

// Layout helpers of the right panel's sections: the 32-point property row
// with its 16-point insets, the standard field width of a two-column row,
// vertical space, disabled areas with their hover text, and the stand-in
// of a section whose body is not in this build.

#include <imgui.h>

#include <algorithm>
#include <string_view>

#include "ui/window_model.hpp"

namespace sketvane::ui {
class WidgetMemory;
struct ItemResponse;
}  // namespace sketvane::ui

namespace sketvane::ui::right {

inline constexpr float kPropertyRowHeight = 32.0f;

// max((W − 72) ÷ 2, 40) for the available width W.
inline float standard_field_width(float available) { return std::max((available - 72.0f) / 2.0f, 40.0f); }
inline float standard_field_width() { return standard_field_width(ImGui::GetContentRegionAvail().x); }

// A property row: the full available width, 32 points high; `next` places
// the layout cursor for the next widget, left to right 8 points apart
// inside the row inset by 16 points left and right and 4 top and bottom.
// Taller or shorter rows give their height and top inset.
class PropertyRow {
 public:
  explicit PropertyRow(float height = kPropertyRowHeight, float inset_top = 4.0f);
  ~PropertyRow();
  PropertyRow(const PropertyRow&) = delete;
  PropertyRow& operator=(const PropertyRow&) = delete;
  // Call before each widget, with the width it takes.
  void next(float width);

 private:
  ImVec2 start_;
  float width_ = 0;
  float x_ = 0;
  float height_ = kPropertyRowHeight;
  float inset_top_ = 4.0f;
};

void vertical_space(float points);

// A nested area drawn disabled (faded, inert) while `disabled` holds, with
// `tip` shown while the pointer rests on it. The area's top is where the
// layout stood when it was made. The widgets paint in the theme's colours
// of their own, so the area fades what they drew when it ends.
class DisabledArea {
 public:
  DisabledArea(bool disabled, std::string_view tip);
  ~DisabledArea();
  DisabledArea(const DisabledArea&) = delete;
  DisabledArea& operator=(const DisabledArea&) = delete;
  // The area from its top to the layout cursor now.
  Rect rect() const;

 private:
  bool disabled_;
  std::string_view tip_;
  ImVec2 top_;
  ImDrawList* draw_list_ = nullptr;
  int first_vertex_ = 0;
};

// Multiplies the alpha of the list's vertices from `first` on by `factor`.
void fade_vertices(ImDrawList& list, int first, float factor);

inline constexpr std::string_view kNotAvailableYet = "Not available yet";

// A control whose body is not in this build: described as a disabled
// button with the hover text "Not available yet".
void describe_unavailable(WidgetMemory& memory, const ItemResponse& response, std::string_view label);

// A section whose body is not in this build: its header dimmed and
// disabled, described as such, with the hover text "Not available yet".
void unavailable_section(std::string_view title);

}  // namespace sketvane::ui::right
