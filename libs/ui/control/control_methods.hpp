#pragma once

// The control methods: the table of what an outside program may ask of the
// running editor, each answered inside the frame of the window it names.
// Parts of the editor that a method relies on and that live elsewhere come
// in through `ControlServices`; a method whose service is missing answers
// with a text that says what is not there, never with a made-up success.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "ui/canvas/pointer_events.hpp"
#include "ui/control/control_state.hpp"

namespace sketvane::ui {
class EditorApp;
struct FrameContext;
}  // namespace sketvane::ui

namespace sketvane::ui::control {

// The canvas tools' pointer event: "ui.pointer" fills `sx`, `sy` with the
// page position times the zoom.
using PointerEvent = ui::PointerEvent;

// What the methods use of the rest of the editor. Every member may be
// empty; the method that needs an empty one says so in its error.
struct ControlServices {
  // The label of the widget that holds keyboard focus, or "".
  std::function<std::string(EditorApp&)> focused_label;
  // The first menu of the menu bar with an item for the command.
  std::function<std::optional<std::string>(std::string_view command)> menu_of_command;
  // Runs a menu item as the main menu would. Without it "ui.menu.invoke"
  // fails, and shortcuts typed into a text run through the command runner.
  std::function<void(EditorApp&, std::string_view id)> run_menu_command;
  // Runs a shortcut's command as a pressed shortcut would; when empty the
  // command runner runs it.
  std::function<void(EditorApp&, std::string_view command)> run_shortcut_command;
  // One pointer event through the canvas tools; the error is the command
  // error's text.
  std::function<std::expected<void, std::string>(EditorApp&, const PointerEvent&)> handle_pointer;
  // Keys while a guide is selected: whether the key was handled.
  std::function<std::expected<bool, std::string>(EditorApp&, std::string_view key, bool shift, bool alt, bool cmd)>
      guide_keys;
  // Moves to the previous (-1) or next (1) comment; the reached comment's
  // summary with its "id", or null.
  std::function<json::Value(EditorApp&, int direction)> comment_navigation;
  // A digit key that sets the selection's opacity: whether it acted.
  std::function<bool(EditorApp&, std::string_view key, double now)> opacity_digit_key;
  // Whether the platform is not a Mac, which chooses the shortcut table's
  // key texts and the word and line steps of text keys; empty counts as
  // not a Mac.
  std::function<bool()> not_mac;
};

// The frame a method runs in.
struct ControlContext {
  FrameContext& frame;
  ControlState& state;
  const ControlServices& services;
  double now = 0.0;
  // The whole params of the request being answered.
  const json::Value* params = nullptr;
};

// Every method this build answers, "ui.screenshot" (which the frame's
// request step takes) among them.
std::span<const std::string_view> control_method_names();

// Runs one method with its params and gives its outcome.
Outcome dispatch_control_method(EditorApp& app, ControlContext& ctx, std::string_view method,
                                const json::Value& params);

// The "engine.commands" answer.
json::Value engine_commands_json(const EditorApp& app, const ControlServices& services);

// Reads a parameter: absent or of another JSON type counts as absent.
std::optional<std::string_view> text_param(const json::Value& params, std::string_view name);
std::optional<bool> bool_param(const json::Value& params, std::string_view name);
std::optional<double> number_param(const json::Value& params, std::string_view name);
// A JSON integer of 0 or more.
std::optional<std::uint64_t> index_param(const json::Value& params, std::string_view name);

// "`name` required".
std::string required(std::string_view name);

}  // namespace sketvane::ui::control
