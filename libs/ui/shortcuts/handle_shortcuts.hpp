#pragma once

// Turns one frame's keyboard, clipboard and input-method events of a window
// into commands. Outside text editing the shortcut table runs, arrow keys
// nudge or pan, number keys set opacity and the keyboard selection box
// moves; while a text layer is edited keys and typed text go to the text
// session and only the shortcuts that make sense while typing get through.
//
// What belongs to other parts of the editor (the menu-command runner, the
// clipboard paste, guides, the layer list, gradient stops, pointer drags)
// is reached through `ShortcutHost`; an absent hook counts as "nothing to
// do there".

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/node_id.hpp"
#include "engine/core/engine.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"

namespace sketvane::ui {

// The keyboard selection box, in page units.
struct SelectionBox {
  bool active = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The first digit of a two-digit opacity, waiting for the second.
struct OpacityDigit {
  bool pending = false;
  std::int32_t digit = 0;
  double time = 0;  // input clock, seconds
};

// What the keyboard handling keeps between frames, per window.
struct ShortcutState {
  SelectionBox selection_box;
  OpacityDigit opacity_digit;
};

// Two digits typed within this many seconds make one opacity.
inline constexpr double kOpacityDigitSeconds = 0.6;

// One input event of the frame, in the order the toolkit received them.
struct InputEvent {
  enum class Kind : std::uint8_t {
    Copy,
    Cut,
    Paste,
    Text,
    Key,
    CompositionUpdate,
    CompositionEnd,
    CompositionCommit
  };
  Kind kind = Kind::Key;
  std::string text;  // Paste, Text, CompositionUpdate, CompositionCommit
  KeyPress press;    // Key
  bool pressed = true;
};

// The frame as the editor frame sees it.
struct ShortcutFrame {
  // Set when a widget held the keyboard focus at the end of the last frame.
  bool skip = false;
  // A widget other than the focus region holds the keyboard focus now.
  bool widget_has_focus = false;
  bool palette_open = false;
  // A menu or a popover is open over the canvas: it takes every key.
  bool popover_open = false;
  // Escape is not the canvas's (a layer row is dragged, the home screen
  // shows): it does nothing here.
  bool menu_open = false;
  // The toolkit reports a Mac.
  bool os_is_mac = false;
  bool layers_have_focus = false;
  double time = 0;
  // Where a primary-button triple click inside the canvas was released this
  // frame, in page coordinates.
  std::optional<std::array<double, 2>> triple_click;
};

struct ShortcutHost {
  // Commands chosen by a shortcut: those the interface does itself (file
  // dialogs, clipboard copies, …) and the rest through the command runner.
  std::function<void(std::string_view id)> run_menu_action;
  // The command runner: failures are reported there.
  std::function<void(std::string_view id, const base::json::Value& args)> run_command;
  // Pastes the text, or reads the system clipboard itself when none.
  std::function<void(std::optional<std::string> text)> paste_from_clipboard;
  std::function<void(std::string text)> set_clipboard_text;
  std::function<void(std::string text)> set_notice;
  // Arrow and Delete keys of a selected guide: true when a guide took the key.
  std::function<std::expected<bool, std::string>(std::string_view key, bool shift, bool alt, bool cmd)>
      guide_keys;
  // Arrow keys of the focused layer list: true when taken.
  std::function<bool(std::string_view key, bool shift)> select_adjacent_layer;
  // Removes the gradient stop selected in the colour picker: false when none is.
  std::function<bool()> remove_selected_gradient_stop;
  // Escape on the canvas: ends the drag and vector edit, clears the
  // selection. Without it Escape runs "select.none" as a menu action.
  std::function<std::expected<void, std::string>()> select_none_key;
  std::function<bool()> pointer_drag_active;
  std::function<void()> end_pointer_drag;
  std::function<void()> close_context_menu;
  // The ids of the selection that vector edit mode accepts.
  std::function<std::vector<doc::NodeId>(std::span<const doc::NodeId> ids)> vector_editable_ids;
  // The character under a page point of the edited text layer; none when the
  // point is outside the layer's bounds.
  std::function<std::optional<std::uint64_t>(double x, double y)> text_index_at_point;
  // Commits the session's pending edit and places the input method's window
  // next to the caret.
  std::function<void()> after_text_events;
};

class EditorApp;
struct MenuActionHost;

// The hooks this build has: the command runner, the notice, the menu
// actions, the clipboard paste and the system clipboard. The hooks of the
// canvas tools, guides, layer list and colour picker are theirs to add.
ShortcutHost shortcut_host(EditorApp& app, const MenuActionHost& menus);

void handle_shortcuts(engine::Engine& engine, ShortcutState& state, const ShortcutHost& host,
                      std::span<const InputEvent> events, const ShortcutFrame& frame);

// Runs the command of a matched row, with the keys that mean more than
// their command (Escape, Delete during a drag, Enter).
void run_shortcut_command(engine::Engine& engine, const ShortcutHost& host, std::string_view command);

// Whether a number key set the selection's opacity.
bool opacity_digit_key(engine::Engine& engine, ShortcutState& state, const ShortcutHost& host,
                       std::string_view key, double time);

// The arguments of "select.area" for the box: non-finite values as null.
base::json::Value selection_box_args(const SelectionBox& box, bool add, bool deep);

}  // namespace sketvane::ui
