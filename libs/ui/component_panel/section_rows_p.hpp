#pragma once

// Rows of the component section: a full-width row of a fixed height whose
// items run left to right 8 points apart inside 16-point side insets, each
// centred vertically, and a trailing group that runs right to left from
// the right inset. Also the pieces every sub-section shares: the header
// title, the kind icons and the stable widget ids.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/tree/node_id.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::component_panel {

inline constexpr float kHeaderHeight = 36.0f;
inline constexpr float kItemRowHeight = 32.0f;
inline constexpr float kOverrideRowHeight = 26.0f;
inline constexpr float kValueRowHeight = 30.0f;
// The kind icons of component properties, whatever the theme.
inline constexpr Rgba kPropertyPurple = hex(0x9747FF);

class SectionRow {
 public:
  // Takes the full available width at the layout cursor; items are
  // centred vertically, so the top and bottom insets only bound them.
  explicit SectionRow(float height);
  // Moves the layout cursor down past the row.
  ~SectionRow();
  SectionRow(const SectionRow&) = delete;
  SectionRow& operator=(const SectionRow&) = delete;

  // Places the cursor for the next item of the leading group.
  Rect next(float width, float height);
  // Places the cursor for the next item of the trailing group.
  Rect trailing(float width, float height);
  // Adds empty room to the leading group.
  void skip(float width);
  // What is left between the leading and the trailing group.
  float remaining() const;
  float centre_y() const { return top_ + height_ / 2; }

 private:
  float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  float x_ = 0, right_ = 0;
};

// The title of a sub-section header in 11-point semibold, primary colour,
// described as a heading.
void header_title(SectionRow& row, std::string_view text, const UiTokens& tokens);
// A separator and a header row with the title alone.
void plain_header(std::string_view title, const UiTokens& tokens);

// An 11-point text in the colour, wrapped inside the 16-point side insets;
// described as a status line.
void wrapped_note(std::string_view text, Rgba colour);

// An icon in a square of `side` points placed by the row.
void row_icon(SectionRow& row, float side, Icon icon, Rgba colour);

// A stable id from a salt and the values that tell widgets apart.
WidgetId part_id(std::string_view salt, std::initializer_list<std::string_view> parts);
WidgetId part_id(std::string_view salt, doc::NodeId id, std::initializer_list<std::string_view> parts = {});

// [id]: the "ids" argument of a command for one layer.
base::json::Value one_id(doc::NodeId id);

// Runs a command through the runner; its result is the runner's to show.
// True when the engine took it.
bool send(EditorApp& app, std::string_view command, base::json::Object args);

float pixels_per_point();

}  // namespace sketvane::ui::component_panel
