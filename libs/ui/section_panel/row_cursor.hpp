#pragma once

// The layout of the one-line rows of the status blocks: a row of the full
// available width and a fixed height whose items sit left to right inside
// an area inset 16 points on the left and right, each centred on the row's
// middle line, a fixed spacing apart. The row is reserved whole when it
// ends, whatever it held.

#include <imgui.h>

namespace sketvane::ui::section_panel {

class RowCursor {
 public:
  explicit RowCursor(float height, float spacing = 8.0f)
      : at_(ImGui::GetCursorScreenPos()),
        width_(ImGui::GetContentRegionAvail().x > 0 ? ImGui::GetContentRegionAvail().x : 0.0f),
        height_(height),
        spacing_(spacing),
        x_(at_.x + 16.0f) {}
  RowCursor(const RowCursor&) = delete;
  RowCursor& operator=(const RowCursor&) = delete;
  ~RowCursor() {
    ImGui::SetCursorScreenPos(at_);
    ImGui::Dummy({width_, height_});
  }

  // Puts the layout cursor where the next item `item_height` high starts.
  void place(float item_height) const { ImGui::SetCursorScreenPos({x_, centre_y() - item_height / 2}); }
  // Moves past the item just drawn.
  void advance() { x_ = ImGui::GetItemRectMax().x + spacing_; }
  // Moves past an item `width` wide drawn at the cursor without a toolkit item.
  void advance_by(float width) { x_ += width + spacing_; }
  float x() const { return x_; }
  float centre_y() const { return at_.y + height_ / 2; }
  float left() const { return at_.x; }
  float right() const { return at_.x + width_; }
  float top() const { return at_.y; }

 private:
  ImVec2 at_;
  float width_, height_, spacing_;
  float x_;
};

}  // namespace sketvane::ui::section_panel
