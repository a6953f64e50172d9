#pragma once

// The floating tools toolbar at the bottom centre of the canvas, drawn once
// per frame: the normal bar with its tool groups, flyouts, Resources and
// Actions buttons, mode switch and help button, or one of the smaller
// view-only, vector-edit and shape-builder bars.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "ui/theme.hpp"
#include "ui/toolbar/toolbar_model.hpp"

namespace sketvane::engine {
class Engine;
}

namespace sketvane::ui {

class EditorApp;

// The fields of the window's UI state that the toolbar reads and writes.
struct ToolbarUi {
  int& right_tab;  // 0 Design, 1 Prototype, 2 Inspect
  int& left_tab;   // 1 is Assets
  bool& left_collapsed;
  // The actions palette's search text; none while it is closed.
  std::optional<std::string>& palette;
  // The group whose flyout is open.
  std::optional<std::string>& open_flyout;
};

// What the toolbar reports for keyboard navigation this frame (toolkit
// ids; 0 when absent).
struct ToolbarFocus {
  std::optional<Rect> toolbar_rect;
  unsigned current_tool_button = 0;
  unsigned flyout_handle = 0;
  unsigned flyout_area = 0;
};

// The services the toolbar uses of its neighbours. Only `run_command` is
// needed; the others fall back to the toolkit's plain behaviour.
struct ToolbarHooks {
  std::function<void(std::string_view id, const base::json::Value& args)> run_command;
  // The display form of a shortcut text.
  KeyLabel key_label;
  // The first shortcut text of a command in the shortcut table.
  std::function<std::optional<std::string>(std::string_view command_id)> command_shortcut;
  // Asks for keyboard focus on the canvas region.
  std::function<void()> focus_canvas;
  // Publishes a toggle-like widget (just drawn) to assistive technology.
  std::function<void(std::string_view label_and_shortcut, bool selected)> describe_toggle;
  // Publishes a status text (the view-only pill) to assistive technology.
  std::function<void(std::string_view text)> describe_status;
  // Makes a flyout row that has keyboard focus the focused widget of the
  // accessibility state.
  std::function<void(unsigned widget)> a11y_set_focus;
  // Tooltip and button description of the widget just drawn; the
  // toolkit's tooltip when absent.
  std::function<void(std::string_view text)> hover_text_with_shortcut;
  // The body of the help button's menu; when absent it lists the help
  // entries and runs their commands.
  std::function<void()> help_menu;
};

// Draws this frame's toolbar in floating areas of its own over the canvas,
// runs the commands its widgets trigger and updates `ui`.
ToolbarFocus tools_toolbar(const ToolbarInputs& in, ToolbarUi ui, const UiTokens& tokens,
                           const ToolbarHooks& hooks);

// The toolbar's inputs from the engine: tool, the active document's edit
// block reason, the active tab's vector edit mode.
ToolbarInputs toolbar_inputs(const engine::Engine& engine, const Rect& canvas_rect, bool command_held);

}  // namespace sketvane::ui
