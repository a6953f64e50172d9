#pragma once

// The "Prototype preview" pane: a small floating window over the canvas in
// which the active document's prototype plays while the user keeps
// editing. It follows every edit, jumps once to the top-level frame of a
// new selection, closes when another document tab becomes active, and its
// Present starts the presentation at the frame it shows.

#include <optional>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/shortcuts/handle_shortcuts.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;
struct PreviewPane;

// Where a new pane opens: 336 points left of the canvas area's right edge
// and 16 below its top.
struct PanePosition {
  float x = 0, y = 0;
  friend bool operator==(const PanePosition&, const PanePosition&) = default;
};
PanePosition preview_pane_position(const Rect& canvas);

// Follows the selection: the top-level frame of the first selected layer,
// when it is not the one the pane followed last, becomes the followed frame
// and, unless it shows already, the frame the player shows. True when the
// player moved.
bool follow_preview_selection(PreviewPane& pane, const doc::Document& document,
                              const std::optional<doc::NodeId>& first_selected, double now);

// The pane for one frame of the window whose canvas area is `canvas`;
// nothing while no preview is open.
void preview_pane(EditorApp& app, const Rect& canvas);

// Takes out of the frame's events the key presses the pane's player
// answers while its stage holds the pointer, before the editor's shortcuts
// read them: an arrow that steps the prototype does not also nudge the
// selection, nor R pick the rectangle tool.
void withhold_preview_keys(const EditorApp& app, std::vector<InputEvent>& events);

}  // namespace sketvane::ui
