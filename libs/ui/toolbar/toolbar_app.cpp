/*
 * Connects the toolbar, the rail and the palette to the editor application. Each drawing function
 * fills the hooks its caller left empty with closures over the application or the widget memory,
 * then passes them, with references into the UI state, to the overload that knows nothing of the
 * editor. Clicks therefore write straight into the window's state. The closures hold references,
 * so the application must outlive them, and the window's toolkit context must be current.
 */
#include "ui/toolbar/toolbar_app.hpp"

#include <imgui.h>

#include "engine/core/registry.hpp"
#include "engine/core/shortcut_table.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/present/present_requests.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

// Copies the table's text into a string of its own, the form both the toolbar and the palette
// take; a command without a shortcut gives nullopt.
std::optional<std::string> platform_shortcut(std::string_view command) {
  if (auto s = shortcut_for_command(command)) return std::string(*s);
  return std::nullopt;
}

UiTokens current_tokens() { return ui_tokens(widget_memory(ImGui::GetCurrentContext())); }

}  // namespace

ToolbarFocus tools_toolbar(EditorApp& app, std::optional<std::string>& open_flyout, ToolbarHooks hooks) {
  // The command's result is dropped here; a caller that needs it supplies its own hook.
  if (!hooks.run_command)
    hooks.run_command = [&app](std::string_view id, const base::json::Value& args) {
      (void)app.run_command(id, args);
    };
  // Focus is not moved at once: the request is left in the UI state.
  if (!hooks.focus_canvas)
    hooks.focus_canvas = [&app] { app.ui.focus_request = PendingFocus{PendingFocus::Kind::Jump, 0, 2}; };
  if (!hooks.key_label) hooks.key_label = [](std::string_view keys) { return platform_key_label(keys); };
  if (!hooks.command_shortcut) hooks.command_shortcut = platform_shortcut;
  // The toolbar paints its buttons itself, so only it can tell assistive
  // technology (and control clients reading the tree) what they are.
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // This hook and the tooltip hook below read the last submitted item, so they must be called
  // before the toolbar submits another.
  if (!hooks.describe_toggle)
    hooks.describe_toggle = [&memory](std::string_view text, bool selected) {
      describe_toggle(memory, last_item_response(false), text, selected);
    };
  if (!hooks.hover_text_with_shortcut)
    hooks.hover_text_with_shortcut = [&memory](std::string_view text) {
      hover_text_with_shortcut(memory, last_item_response(false), text);
    };
  // The command modifier: Cmd on a Mac, Ctrl elsewhere.
  const ImGuiIO& io = ImGui::GetIO();
  const bool command_held = platform_is_mac() ? io.KeySuper : io.KeyCtrl;
  const ToolbarInputs in = toolbar_inputs(app.engine, app.canvas_rect, command_held);
  return toolbar_panel_contents(
      in, {app.ui.right_tab, app.ui.left_tab, app.ui.left_collapsed, app.ui.palette, open_flyout},
      current_tokens(), hooks, [&memory](const Rect& bounds, std::string_view label) {
        a11y_publish(memory, A11yNode{.id = widget_id("toolbar_panel"),
                                      .role = A11yRole::Toolbar,
                                      .bounds = bounds,
                                      .label = std::string(label)});
      });
}

LeftRailFocus left_rail(EditorApp& app, const Rect& rail, const LeftRailHooks& hooks) {
  // The editor keeps no flag for this window: it is open while the optional holds a value. The
  // local is only a copy, and a write to it would be lost, so the hook below must be set whenever
  // the caller gives none; the rail then never falls back to setting the flag.
  bool variables_open = app.ui.variables_window.has_value();
  LeftRailHooks with_window = hooks;
  if (!with_window.open_variables_window)
    with_window.open_variables_window = [&app] { open_variables_window(app.ui.variables_window); };
  // The rail has already set `open` to false through its reference when it calls this.
  if (!with_window.clear_version_history)
    with_window.clear_version_history = [&app] { close_version_history(app.ui.version_history); };
  return left_rail(rail,
                   {app.ui.main_menu_open, app.ui.left_tab, app.ui.left_collapsed, app.ui.version_history.open,
                    variables_open},
                   current_tokens(), with_window);
}

// The menu is kept as a span, not copied, so its rows must outlive the returned sources.
PaletteSources app_palette_sources(std::span<const MenuEntryRow> menu) {
  PaletteSources s;
  s.registry = engine::command_registry().entries();
  s.menu = menu;
  s.label = [](std::string_view id) -> std::optional<std::string> {
    if (auto l = command_label(id, false)) return std::string(*l);
    return std::nullopt;
  };
  s.shortcut = platform_shortcut;
  s.key_label = [](std::string_view keys) { return platform_key_label(keys); };
  return s;
}

// Colours are read again at each call, so a change of theme shows at the next draw.
void palette_body(std::string& search, std::optional<std::string>& chosen,
                  std::span<const MenuEntryRow> menu) {
  palette_body(search, palette_colours(current_tokens()), chosen, app_palette_sources(menu));
}

}  // namespace sketvane::ui
