#pragma once

// Pieces the Inspect tab's blocks share: hint texts, texts painted at an
// anchor and cut at a limit, the drop-down row with its popup, the small
// icon button, widget ids made of a text, a layer and an index, and the
// one-command-per-block dispatch.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/tree/node_id.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/text_faces.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/window_model.hpp"

struct ImDrawList;

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

inline constexpr float kSideInset = 16.0f;
inline constexpr Rgba kLinkBlue = hex(0x0D99FF);

// An 11-point text in `colour`, wrapped inside margins of 16 points left
// and right and 6 above and below; described as a status line.
void hint_text(std::string_view text, Rgba colour);

// The width of the text at the size in the font.
float text_width(std::string_view text, const KitFont& font);

// The text with its left end at `x`, centred on `cy`, cut off at `clip_right`.
void paint_text_left(ImDrawList* list, std::string_view text, const KitFont& font, Rgba colour, float x, float cy,
                     float clip_right);
// The text with its right end at `right`, centred on `cy`, showing only
// what lies between `clip_left` and `right`.
void paint_text_right(ImDrawList* list, std::string_view text, const KitFont& font, Rgba colour, float right,
                      float cy, float clip_left);

// The id of an item's widget: a fixed text, the layer and the item's index.
WidgetId item_id(std::string_view text, doc::NodeId layer, std::optional<std::uint64_t> index = std::nullopt);
WidgetId item_id(std::string_view text, std::string_view key);

// A row of the available width and `height`; inside it, inset 16 points
// left and right and `margin` above and below, `field` draws the closed
// drop-down `width` wide (the available width less 32) and returns its
// response, and a click on it opens `list` in a popup below it, at least
// 48 points wide. The popup is kept under an id made from `id`.
void dropdown_popup_row(float height, float margin, WidgetId id,
                        const std::function<ItemResponse(float width)>& field, const std::function<void()>& list);

// A 24 × 24 icon button at the layout cursor, its id made from the hover
// text; true when clicked.
bool small_icon_button(Icon icon, std::string_view hover_text);

// One command picked during a block's frame; the last pick wins.
struct PendingCommand {
  std::string id;
  base::json::Object args;
};
void run_pending(EditorApp& app, std::optional<PendingCommand>& pending);

// The widget memory of the current toolkit context.
WidgetMemory& memory();

float pixels_per_point();

}  // namespace sketvane::ui::dev_mode
