#include "ui/editor_services.hpp"

#include <imgui.h>

#include "engine/cmd/pointer_tools.hpp"
#include "engine/canvas/tool_overlay.hpp"
#include "engine/core/menu_table.hpp"
#include "engine/core/pointer_state.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/control/ui_settings.hpp"
#include "ui/comments/comment_navigation.hpp"
#include "ui/editor_app.hpp"
#include "ui/home/home_page.hpp"
#include "ui/live/live_inspect.hpp"
#include "ui/menus/menu_actions.hpp"
#include "ui/shortcuts/handle_shortcuts.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

const engine::MenuEntry* first_menu_row(std::string_view command) {
  if (command.empty()) return nullptr;
  for (const engine::MenuEntry& row : engine::main_menu_entries()) {
    if (!row.is_separator() && row.command == command) return &row;
  }
  return nullptr;
}

// The menu actions as the main menu runs them, over the window's clipboard.
MenuActionHost menus_of(EditorApp& app) {
  if (!app.clipboard) app.clipboard = sdl_clipboard();
  return menu_action_host(app, *app.clipboard, app.copied_text);
}

}  // namespace

std::optional<std::string_view> menu_of_command(std::string_view command) {
  const engine::MenuEntry* row = first_menu_row(command);
  if (!row) return std::nullopt;
  return row->menu;
}

std::optional<std::string_view> menu_label_of(std::string_view command) {
  const engine::MenuEntry* row = first_menu_row(command);
  if (!row) return std::nullopt;
  return row->label;
}

control::ControlServices editor_control_services() {
  control::ControlServices s;
  s.focused_label = [](EditorApp&) {
    const ImGuiFocusHost toolkit({}, {});
    return focused_label(widget_memory(ImGui::GetCurrentContext()), toolkit.focused());
  };
  s.menu_of_command = [](std::string_view command) -> std::optional<std::string> {
    if (auto menu = ui::menu_of_command(command)) return std::string(*menu);
    return std::nullopt;
  };
  s.run_menu_command = [](EditorApp& app, std::string_view id) { run_menu_action(menus_of(app), id); };
  s.run_shortcut_command = [](EditorApp& app, std::string_view command) {
    run_shortcut_command(app.engine, shortcut_host(app, menus_of(app)), command);
  };
  s.opacity_digit_key = [](EditorApp& app, std::string_view key, double now) {
    return opacity_digit_key(app.engine, app.ui.shortcuts, shortcut_host(app, menus_of(app)), key, now);
  };
  // The toolkit knows the platform it was built for.
  s.not_mac = [] { return !ImGui::GetCurrentContext() || !ImGui::GetIO().ConfigMacOSXBehaviors; };
  // "ui.pointer" drives the same tools as the canvas.
  s.handle_pointer = [](EditorApp& app, const PointerEvent& event) -> std::expected<void, std::string> {
    if (auto done = engine::handle_pointer(app.engine, event); !done) return std::unexpected(done.error().to_string());
    return {};
  };
  s.guide_keys = [](EditorApp& app, std::string_view key, bool shift, bool alt, bool cmd) {
    return shortcut_host(app, menus_of(app)).guide_keys(key, shift, alt, cmd);
  };
  // Up and Down with the Comment tool step through the comments panel's
  // list, as the arrow keys do: nothing when a draft, an edit, a mention
  // list or another control holds them.
  s.comment_navigation = [](EditorApp& app, int direction) {
    if (!comment_keys_free(app, ImGui::GetCurrentContext())) return json::Value();
    return comment_navigation(app, direction).value_or(json::Value());
  };
  return s;
}

InspectSources editor_inspect_sources() {
  InspectSources s;
  s.focus = [](const EditorApp& app) {
    return json::Value(json::Object{{"keyboard", json::Value(app.ui.focus.keyboard_mode)},
                                    {"region", json::Value(region_name(app.ui.focus.focus_region))}});
  };
  // The engine's tool report: what the canvas draws for the tool in hand.
  s.tool = [](const EditorApp& app) { return engine::tool_overlay_json(app.engine); };
  s.home_recents = [](const EditorApp& app) { return home_recents_json(app); };
  s.online = [](const EditorApp& app) { return online_files_state_json(app); };
  s.live = [](const EditorApp& app) { return live_state_json(app); };
  return s;
}

void install_editor_services(EditorApp& app) {
  app.control_services = editor_control_services();
  app.inspect_sources = editor_inspect_sources();
  // The editor frame hands the window to the player while it presents.
  app.request_hooks.player_window = true;
  // The dialog host draws the compare changes window.
  app.request_hooks.dev_compare_window = true;
}

HandleTargets canvas_handle_targets(const EditorApp& app, const WidgetMemory& memory) {
  HandleTargets targets;
  const auto* picker = app.ui.color_target ? std::get_if<ColorTarget::LayerPaint>(&app.ui.color_target->value) : nullptr;
  if (picker && picker->ids.size() == 1) targets.picker_paint = PaintEditRef{picker->ids[0], picker->fill, picker->index};
  targets.design_tab = app.ui.right_tab == control::kRightTabDesign;
  targets.effect_row_open = [&memory](NodeId, std::size_t effect) {
    return memory.get<bool>(widget_id("fx_open", effect)).value_or(false);
  };
  // Whoever started it: the canvas or a control client's pointer events.
  targets.engine_drag_active = engine::pointer_drag_active(app.engine);
  return targets;
}

}  // namespace sketvane::ui
