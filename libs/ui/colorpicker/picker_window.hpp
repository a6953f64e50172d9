#pragma once

// The colour picker's floating window. It exists while the window's
// `color_target` slot holds a target: each frame it reads the target's
// paint from the document, places itself left of the right panel, draws
// the popup (header, colour area, page and recent colours) and closes on
// its close button, on Escape, or silently when the target no longer
// resolves (a deleted layer, a variable that became an alias, ...).

#include <memory>
#include <optional>

#include "doc/paint/paint.hpp"
#include "ui/icons.hpp"
#include "ui/window_model.hpp"

namespace sketvane::doc {
class Document;
}

namespace sketvane::ui {

class EditorApp;
struct ColorTarget;
struct UiTokens;

// The paint the picker edits for the target, as the document holds it; a
// single colour (a background, an effect, a variable, a plugin value)
// becomes an opaque solid paint with its alpha as the opacity. None when
// the target does not resolve.
std::optional<doc::Paint> target_paint(const doc::Document& document, std::optional<doc::NodeId> page,
                                       const ColorTarget& target);

inline constexpr float kColorPickerWidth = 240.0f;
inline constexpr float kColorPickerTop = 140.0f;

// The window's top-left corner: 260 points left of the right panel and 140
// from the top of the screen, or 248 points left of a plugin's window and
// level with it.
Point picker_position(const Rect& screen, float right_panel_width, std::optional<Rect> plugin_window);

// The picker's body for one frame: changes `paint` in place and applies
// them; sets `close` when its close button was clicked.
void color_picker_popup(EditorApp& app, const UiTokens& tokens, bool& close, const ColorTarget& target,
                        doc::Paint& paint, const std::shared_ptr<const doc::Document>& document,
                        std::optional<doc::NodeId> page);

// Once per frame from the menu host; nothing while the slot is empty.
void color_picker_window(EditorApp& app);

}  // namespace sketvane::ui
