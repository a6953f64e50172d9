#pragma once

// The pieces shared by the windows that compare two states of a design
// (a branch against its main file, a layer against how it was marked
// ready): one row of a change list with its kind's dot and badge, the
// message that fills a comparison area with nothing to compare, and the
// header row with the side-by-side / overlay switch and the close button.

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/a11y/describe.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

enum class ChangeKind : std::uint8_t { Added, Removed, Changed };

// The kind's English word, shown translated: "Added", "Removed", "Changed".
std::string_view change_kind_word(ChangeKind kind);
// Added in the success colour, removed in the danger colour, changed in
// #D97A06 whatever the theme.
Rgba change_kind_colour(const UiTokens& tokens, ChangeKind kind);
// The badge's fill: every channel of the colour, alpha included, × 0.15,
// rounded and at most 255.
Rgba change_badge_fill(Rgba colour);

inline constexpr float kChangeRowHeight = 28.0f;

// Where a change row of `row` draws, for a badge word `badge_text_width`
// wide: the indent grows 10 points a level up to 6 levels.
struct ChangeRowLayout {
  float indent = 0;
  Rect background;  // the row less 8 points at each side and 1 above and below
  Rect badge;       // 16 high, the word + 10 wide, 16 points inside the right edge
  Point dot;        // radius 3
  float label_x = 0;
  float label_width = 0;  // what the label may take before it is cut
  friend bool operator==(const ChangeRowLayout&, const ChangeRowLayout&) = default;
};
ChangeRowLayout change_row_layout(const Rect& row, std::uint64_t depth, float badge_text_width);

// The row's label: the name, or "{name} ({layers} layers)" for a change
// covering two or more layers.
std::string change_row_label(std::string_view name, std::uint64_t layers);

// One 28-point row across the available width: filled while selected or
// hovered, the kind's dot, the label (a removed layer's grey and struck
// through) and the kind's badge; the tooltip while the pointer rests on it.
// Assistive technology sees a selectable list item named by the kind's
// word and the name. Like the other controls its id comes from the region
// and its text: two rows with the same name in one region need an id
// pushed around them.
ItemResponse change_row(ChangeKind kind, std::string_view name, std::uint64_t depth, std::uint64_t layers,
                        bool selected, std::string_view tooltip);

// Fills the rectangle in the subtle background and paints the text (already
// translated) at 12 points in the secondary text colour, wrapped to
// max(120, width − 120), its block centred in the rectangle.
void message_panel(const Rect& rect, std::string_view text);

inline constexpr float kCompareBarHeight = 48.0f;

// The header of a comparison window across the available width: the title,
// the compared thing's name after it, the "Side by side" / "Overlay"
// switch (setting `overlay`) and the close button (clearing `open`), a rule
// along its bottom.
void compare_mode_bar(std::string_view title, std::string_view name, bool& overlay, bool& open);

}  // namespace sketvane::ui
