#pragma once

// The small interactive controls every panel and dialog shares: text
// buttons, icon buttons, check and radio rows, segmented icon rows and the
// drop-down field. They draw, describe themselves to assistive technology
// and report clicks; none changes a value or opens a popup by itself.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/a11y/describe.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

// Text width + 24 wide, 24 high; primary or secondary. A disabled button
// senses only hovering and shows at 40 % strength.
ItemResponse button(std::string_view text, bool primary, bool enabled = true);
// The width `button` gives the text.
float button_width(std::string_view text);

// The toolkit's button behaviour on a rectangle the caller chose and draws
// itself: hover, click and keyboard focus (a disabled area senses only
// hovering). Nothing is drawn or described.
ItemResponse sense_area(const Rect& rect, WidgetId id, bool enabled = true);

// An icon button in a rectangle the caller chose; true when clicked.
bool icon_button_at(const Rect& rect, WidgetId id, Icon icon, std::string_view tooltip);

// A `size`-point square icon button at the layout cursor: filled in the
// selected colour while `selected`, else pressed or hovered colours; the
// icon 16 points for buttons of 22 or more, else 12. Described as a toggle
// when `selected` is given, else as a button.
ItemResponse icon_button(WidgetId id, Icon icon, float size, std::optional<bool> selected,
                         std::string_view tooltip);

// A check box with its label, min(available width, 200) wide. True when
// clicked: the caller toggles its value.
bool check_row(bool checked, std::string_view label);
// A radio circle with its label, min(available width, 240) wide.
bool radio_row(bool selected, std::string_view label);

struct SegmentOption {
  Icon icon = Icon::AlignLeft;
  std::string label;  // tooltip and accessible name; never drawn
};

// Segments side by side; the index of the one clicked this frame.
std::optional<std::size_t> segmented(const std::vector<SegmentOption>& options, bool has_selection,
                                     std::size_t selected, float segment_width);

struct DropdownIcon {
  Icon icon = Icon::Chevron;
};
struct DropdownColorDot {
  Rgba colour = 0;
};
struct DropdownNone {};
using DropdownLead = std::variant<DropdownIcon, DropdownColorDot, DropdownNone>;

// The field that shows the current choice of a pop-up list; the caller
// opens its pop-up (under `popup_id_of(response.id)`) on a click. Like the
// other controls its id comes from the region and its text: two with the
// same text in one region need an id pushed around them.
ItemResponse dropdown(std::string_view text, float width, const DropdownLead& lead = DropdownNone{});

// The x where a dropdown's text starts and the room it has.
struct DropdownText {
  float x = 0;
  float width = 0;
  friend bool operator==(const DropdownText&, const DropdownText&) = default;
};
DropdownText dropdown_text_room(const Rect& field, const DropdownLead& lead);

// Fill and text colours of a text button in its state.
struct ButtonLook {
  std::optional<Rgba> fill;
  Rgba text = 0;
  std::optional<Rgba> outline;
  friend bool operator==(const ButtonLook&, const ButtonLook&) = default;
};
ButtonLook button_look(const UiTokens& tokens, bool primary, bool enabled, bool hovered);

}  // namespace sketvane::ui
