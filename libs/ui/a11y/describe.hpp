#pragma once

// Accessible descriptions of the editor's own widgets. They paint
// themselves, so nothing else can say what they are: each function takes a
// widget's response, publishes its accessibility node and, while the
// widget has keyboard focus, leaves its label as the spoken label.
//
// Button texts carry their shortcut: the label, two spaces, the shortcut
// ("Undo  Ctrl+Z"), so that one text serves tooltip, label and shortcut.

#include <optional>
#include <string>
#include <string_view>

#include "ui/a11y/a11y_state.hpp"

namespace sketvane::ui {

// What a widget reports about itself for the frame.
struct ItemResponse {
  WidgetId id = 0;
  Rect rect;
  bool hovered = false;
  bool clicked = false;
  bool has_focus = false;
  bool senses_click = true;
  bool drag_started = false;
  bool enabled = true;
};

// The toolkit's last submitted item as a response (`clicked` as given,
// since only the widget's own call knows it).
ItemResponse last_item_response(bool clicked, bool senses_click = true);

// A node for the response's id and bounds, with its disabled state.
A11yNode a11y_node_for(const ItemResponse& response, A11yRole role, std::string_view label);

struct LabelShortcut {
  std::string_view label;
  std::optional<std::string_view> shortcut;
  friend bool operator==(const LabelShortcut&, const LabelShortcut&) = default;
};
// Splits at the first run of two spaces when what follows, trimmed, is not
// empty; otherwise the whole text is the label.
LabelShortcut split_label_shortcut(std::string_view text);

void describe_button(WidgetMemory& memory, const ItemResponse& response, std::string_view text);
void describe_toggle(WidgetMemory& memory, const ItemResponse& response, std::string_view text, bool toggled);
// A selectable item (a tab, a row of a list): its text and whether it is
// the selected one; the text is the spoken label while it has focus.
void describe_selectable(WidgetMemory& memory, const ItemResponse& response, std::string_view text, bool selected);
void describe_combo(WidgetMemory& memory, const ItemResponse& response, std::string_view label, std::string_view value,
                    bool expanded);

// Describes a click-sensing widget as a button and shows the whole text as
// its hover tooltip. Returns the response for chaining.
const ItemResponse& hover_text_with_shortcut(WidgetMemory& memory, const ItemResponse& response,
                                             std::string_view text);

// The toolkit's tooltip with the text, beside the pointer.
void show_tooltip(std::string_view text);

// The id of a widget's own popup: the widget's id combined with "popup".
// Widgets that open a popup of their own open it under this id, which is
// how keyboard navigation finds it.
WidgetId popup_id_of(WidgetId widget);
// Whether that popup is open in the current toolkit context.
bool is_popup_open(const ItemResponse& response);

}  // namespace sketvane::ui
