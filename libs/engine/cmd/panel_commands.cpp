// Commands that ask the editor's interface for something: a side panel or
// tab, panel widths, windows, keyboard focus, menus, dialogs and help. The
// engine owns none of that state, so each command only queues a request,
// which the editor acts on right after the command returns. Every check
// comes before the request is queued: a failed command queues nothing.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/cmd/view_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::view_cmd {

namespace {

using base::json::Object;

constexpr double kMaxPanelWidth = 10000;

CommandResult ask(Engine& engine, std::string_view request, Value arguments = Value(Object{})) {
  request_ui(engine, request, std::move(arguments));
  return ok_result();
}

// A readable finite width within 0..10000, else null.
Value width_or_null(const Value& args, std::string_view name) {
  const std::optional<double> v = arg_number_opt(args, name);
  if (!v || !std::isfinite(*v)) return Value();
  return Value::f64_or_null(std::clamp(*v, 0.0, kMaxPanelWidth));
}

CommandResult step_region(Engine& engine, int step) {
  return ask(engine, "focus.region", Value(Object{{"step", step}}));
}

}  // namespace

CommandResult show_layers(Engine& engine, const Value&) { return ask(engine, "panel.layers"); }
CommandResult show_assets(Engine& engine, const Value&) { return ask(engine, "panel.assets"); }
CommandResult show_design(Engine& engine, const Value&) { return ask(engine, "panel.design"); }
CommandResult show_prototype(Engine& engine, const Value&) { return ask(engine, "panel.prototype"); }
CommandResult switch_design_prototype(Engine& engine, const Value&) { return ask(engine, "panel.designPrototype"); }
CommandResult show_dev_mode(Engine& engine, const Value&) { return ask(engine, "panel.devMode"); }
CommandResult toggle_left_sidebar(Engine& engine, const Value&) { return ask(engine, "panel.leftSidebar"); }
CommandResult context_menu(Engine& engine, const Value&) { return ask(engine, "contextMenu"); }
CommandResult open_preferences(Engine& engine, const Value&) { return ask(engine, "dialog.preferences"); }
CommandResult open_actions(Engine& engine, const Value&) { return ask(engine, "palette.actions"); }
CommandResult open_shortcuts(Engine& engine, const Value&) { return ask(engine, "panel.shortcuts"); }
CommandResult open_about(Engine& engine, const Value&) { return ask(engine, "dialog.about"); }
CommandResult open_help_page(Engine& engine, const Value&) { return ask(engine, "open.help"); }
CommandResult open_libraries(Engine& engine, const Value&) { return ask(engine, "panel.libraries"); }
CommandResult next_region(Engine& engine, const Value&) { return step_region(engine, 1); }
CommandResult previous_region(Engine& engine, const Value&) { return step_region(engine, -1); }

CommandResult panel_widths(Engine& engine, const Value& args) {
  // The editor keeps each panel within its own limits; this only bounds
  // what a caller can send.
  return ask(engine, "panel.widths",
             Value(Object{{"left", width_or_null(args, "left")}, {"right", width_or_null(args, "right")}}));
}

CommandResult fullscreen(Engine& engine, const Value& args) {
  // Null asks the window layer to switch.
  const std::optional<bool> on = arg_bool_opt(args, "on");
  return ask(engine, "window.fullscreen", Value(Object{{"on", on ? Value(*on) : Value()}}));
}

CommandResult window_new(Engine& engine, const Value& args) {
  Value index;
  // A word is no index at all; a number must be a whole one in range.
  if (arg_number_opt(args, "index")) {
    auto count = arg_count("window.new", args, "index");
    if (!count) return std::unexpected(count.error());
    index = Value(*count);
  }
  const std::optional<std::string> path = arg_str(args, "path");
  return ask(engine, "window.new", Value(Object{{"path", path ? Value(*path) : Value()}, {"index", index}}));
}

CommandResult window_focus(Engine& engine, const Value& args) {
  auto id = arg_count("window.focus", args, "id");
  if (!id) return std::unexpected(id.error());
  return ask(engine, "window.focus", Value(Object{{"id", *id}}));
}

CommandResult getting_started(Engine& engine, const Value& args) {
  const bool show = arg_bool_opt(args, "show").value_or(true);
  engine.prefs.getting_started_dismissed = !show;
  if (show) request_ui(engine, "home.gettingStarted", Value(Object{}));
  return Value(Object{{"shown", show}});
}

}  // namespace sketvane::engine::view_cmd
