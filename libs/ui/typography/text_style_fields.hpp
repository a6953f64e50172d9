#pragma once

// The typography rows of the style editor for a shared text style: the
// font style drop-down with the size, and the line height with the letter
// spacing. A change builds a changed copy of the style and leaves it in the
// editor's pending slot; the editor applies it. A value the style already
// has leaves the slot as it was.

#include <optional>
#include <string>
#include <string_view>

#include "doc/text/text.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/theme.hpp"
#include "ui/widgets/field_number.hpp"

namespace sketvane::ui {

struct PendingStyleEdit {
  doc::TextStyle style;
  std::string id;
};

// The copy with the property changed, or none when it equals the style.
// The size is applied only when final (a typed entry, a nudge, the end of
// a drag) and clamped to 1..5000; line height and letter spacing read a
// committed text against the style's unit and value, and refuse text that
// is not a value.
std::optional<doc::TextStyle> text_style_with_size(const doc::TextStyle& style, const FieldResponse& change);
std::optional<doc::TextStyle> text_style_with_line_height(const doc::TextStyle& style, std::string_view typed);
std::optional<doc::TextStyle> text_style_with_letter_spacing(const doc::TextStyle& style, std::string_view typed);

// What both rows are lent for one frame.
struct TextStyleRows {
  const doc::TextStyle* style = nullptr;
  std::string_view id;
  float width = 0;  // of each control of a row
  std::optional<PendingStyleEdit>* pending = nullptr;
};

// The font style drop-down, hover text "Font style", and the "Size" field;
// answers the drop-down's response (the caller opens the faces list on a
// click).
ItemResponse text_style_size_row(const TextStyleRows& rows);
// The "Line height" and "Letter spacing" fields.
void text_style_spacing_row(const TextStyleRows& rows);

// What the type settings hand back: the responses under which the caller
// opens the font picker and the list of the family's faces.
struct TypeSettingsResponse {
  ItemResponse font_response;
  std::optional<ItemResponse> style_response;
};

// A text style's type settings in a panel of `tokens`' look: the family as
// a 240-point drop-down with the hover text "Font", then the two rows.
// Items stand 8 points apart across and 6 down.
TypeSettingsResponse type_settings_body(const UiTokens& tokens, const TextStyleRows& rows);

}  // namespace sketvane::ui
