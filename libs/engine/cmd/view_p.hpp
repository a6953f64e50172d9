#pragma once

// The handlers of the view command list that live in their own files; the
// list itself (view.cpp) registers them in its fixed order.

#include "base/json/value.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/tab_state.hpp"
#include "engine/core/tool_settings.hpp"

namespace sketvane::engine {
struct OpenDoc;
}

namespace sketvane::engine::view_cmd {

using base::json::Value;

// Zoom, pan, frames and pages (view_zoom.cpp).
[[nodiscard]] CommandResult zoom_in(Engine& engine, const Value& args);
[[nodiscard]] CommandResult zoom_out(Engine& engine, const Value& args);
[[nodiscard]] CommandResult zoom_50(Engine& engine, const Value& args);
[[nodiscard]] CommandResult zoom_100(Engine& engine, const Value& args);
[[nodiscard]] CommandResult zoom_200(Engine& engine, const Value& args);
[[nodiscard]] CommandResult zoom_fit(Engine& engine, const Value& args);
[[nodiscard]] CommandResult zoom_selection(Engine& engine, const Value& args);
[[nodiscard]] CommandResult view_set(Engine& engine, const Value& args);
[[nodiscard]] CommandResult zoom_at(Engine& engine, const Value& args);
[[nodiscard]] CommandResult view_get(Engine& engine, const Value& args);
[[nodiscard]] CommandResult prev_frame(Engine& engine, const Value& args);
[[nodiscard]] CommandResult next_frame(Engine& engine, const Value& args);
[[nodiscard]] CommandResult prev_page(Engine& engine, const Value& args);
[[nodiscard]] CommandResult next_page(Engine& engine, const Value& args);
[[nodiscard]] CommandResult view_pan(Engine& engine, const Value& args);
// The zoom steps from 0.02 to 256: the next one above and below a zoom.
double zoom_step_up(double zoom);
double zoom_step_down(double zoom);

// View flags (view_toggles.cpp). A switch takes `on` when it reads as a
// boolean, else flips the flag.
[[nodiscard]] CommandResult switch_view_flag(Engine& engine, const Value& args, bool ViewState::* flag);
template <bool ViewState::* Flag>
CommandResult view_switch(Engine& engine, const Value& args) {
  return switch_view_flag(engine, args, Flag);
}
[[nodiscard]] CommandResult pixel_preview(Engine& engine, const Value& args);

// Tools and their settings (tool_commands.cpp).
[[nodiscard]] CommandResult choose_tool(Engine& engine, Tool tool);
template <Tool T>
CommandResult tool_command(Engine& engine, const Value&) {
  return choose_tool(engine, T);
}
[[nodiscard]] CommandResult tool_set(Engine& engine, const Value& args);
[[nodiscard]] CommandResult tool_place(Engine& engine, const Value& args);
[[nodiscard]] CommandResult tool_pencil_brush(Engine& engine, const Value& args);
[[nodiscard]] CommandResult tool_scale_anchor(Engine& engine, const Value& args);

// "tool.pencilBrush" and "tool.scaleAnchor" on given settings; a changed
// anchor counts as a change on the tab when one is open.
[[nodiscard]] CommandResult pencil_brush_on(ToolSettings& settings, const Value& args);
[[nodiscard]] CommandResult scale_anchor_on(ToolSettings& settings, OpenDoc* tab, const Value& args);

// Requests to the user interface (panel_commands.cpp).
[[nodiscard]] CommandResult show_layers(Engine& engine, const Value& args);
[[nodiscard]] CommandResult show_assets(Engine& engine, const Value& args);
[[nodiscard]] CommandResult show_design(Engine& engine, const Value& args);
[[nodiscard]] CommandResult show_prototype(Engine& engine, const Value& args);
[[nodiscard]] CommandResult switch_design_prototype(Engine& engine, const Value& args);
[[nodiscard]] CommandResult show_dev_mode(Engine& engine, const Value& args);
[[nodiscard]] CommandResult toggle_left_sidebar(Engine& engine, const Value& args);
[[nodiscard]] CommandResult panel_widths(Engine& engine, const Value& args);
[[nodiscard]] CommandResult fullscreen(Engine& engine, const Value& args);
[[nodiscard]] CommandResult window_new(Engine& engine, const Value& args);
[[nodiscard]] CommandResult window_focus(Engine& engine, const Value& args);
[[nodiscard]] CommandResult next_region(Engine& engine, const Value& args);
[[nodiscard]] CommandResult previous_region(Engine& engine, const Value& args);
[[nodiscard]] CommandResult context_menu(Engine& engine, const Value& args);
[[nodiscard]] CommandResult open_preferences(Engine& engine, const Value& args);
[[nodiscard]] CommandResult open_actions(Engine& engine, const Value& args);
[[nodiscard]] CommandResult open_shortcuts(Engine& engine, const Value& args);
[[nodiscard]] CommandResult open_about(Engine& engine, const Value& args);
[[nodiscard]] CommandResult open_help_page(Engine& engine, const Value& args);
[[nodiscard]] CommandResult open_libraries(Engine& engine, const Value& args);
[[nodiscard]] CommandResult getting_started(Engine& engine, const Value& args);

}  // namespace sketvane::engine::view_cmd
