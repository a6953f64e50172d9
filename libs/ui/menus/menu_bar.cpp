/*
 * Draws menu bodies in ImGui's immediate mode: rows are laid out anew each frame and a click comes
 * back as a return value. menu_contents walks one menu of the table, descends into submenus
 * through menu_bar_submenu, and hands a chosen command to the host once its rows are drawn. What
 * must last between calls, the open submenu of each parent and the rectangles of the popups shown,
 * lives in the WidgetMemory of the current ImGui context. The join dialog functions work only on
 * the state passed to them and on Escape presses.
 */
#include "ui/menus/menu_bar.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/cmd/view_toggles.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/editor_app.hpp"
#include "ui/menus/main_menu_entries.hpp"
#include "ui/menus/menu_actions.hpp"
#include "ui/menus/menu_rows.hpp"
#include "ui/plugins_ui/plugins_window.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/windows/window_logic.hpp"
#include "ui/widgets/escape_levels.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr float kSubmenuGap = 4.0f;

// The rectangles are valid for one frame only. The initial -1 matches no ImGui frame count.
struct SubmenuRects {
  int frame = -1;
  std::vector<Rect> rects;
};

WidgetId submenu_rects_id() { return widget_id("menu_submenu_rects"); }

// Written as a negation so that a rectangle with NaN edges counts as empty too.
bool rect_is_empty(const Rect& r) { return !(r.max_x > r.min_x && r.max_y > r.min_y); }

// Uses the overload that reports through an error code, so a path that cannot be examined counts
// as missing instead of throwing in the middle of a frame.
bool file_exists(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status);
}

// Shows a submenu's popup beside its row and records where it went.
template <class Body>
void submenu_popup(const std::string& path, const Rect& row, float gap, const Body& body) {
  // A row without an area gives the popup no place to attach. The body is then not called, and the
  // caller's result stays unset.
  if (rect_is_empty(row)) return;
  const auto [x, y] = submenu_origin(row, gap);
  const std::string id = "submenu##" + path;
  const MenuFrameResponse frame = menu_frame(id.c_str(), x, y, kMinMenuWidth, body, submenu_flip(row, gap));
  note_submenu_rect(widget_memory(ImGui::GetCurrentContext()), ImGui::GetFrameCount(), frame.rect);
}

// Runs "file.openRecent" with the choice of the recent-files list; opening
// a file leaves the home screen.
void open_recent(const MenuBodyHost& host, const json::Value& choice) {
  if (!host.run_command) return;
  const std::optional<json::Value> result = host.run_command(kOpenRecentCommand, choice);
  // Only a result that carries "index" leaves the home screen; after a failed command it stays.
  if (result && result->find("index") && host.leave_home) host.leave_home();
}

}  // namespace

// The hooks refer to the app, which must outlive the host. The recent files, the canvas rectangle
// and the window mode are copied now, so a host kept for later would show old values. The hooks
// available and shortcut stay empty and use their fallbacks.
MenuBodyHost menu_body_host(EditorApp& app, std::function<void(std::string_view command)> run_action) {
  MenuBodyHost host;
  host.engine = &app.engine;
  host.run_action = std::move(run_action);
  host.run_command = [&app](std::string_view id, const json::Value& args) { return app.run_command(id, args); };
  host.recent_files = app.engine.prefs.recent_files;
  host.leave_home = [&app] { app.ui.home_forced = false; };
  host.open_palette = [&app](std::string query) { app.ui.palette = std::move(query); };
  host.canvas_rect = app.canvas_rect;
  host.windows_embedded = one_window_mode(app);
  host.plugin_rows = [&app] { return plugin_menu_entries(app, ui_tokens(widget_memory(ImGui::GetCurrentContext()))); };
  host.toggle_on = [&app](std::string_view command) {
    return engine::view_toggle_state(app.engine, command).value_or(false);
  };
  return host;
}

bool menu_command_enabled(const MenuBodyHost& host, std::string_view command) {
  // Tested before the host's own hook, so that hook cannot enable the row in one-window mode.
  if (host.windows_embedded && command == "window.new") return false;
  return host.available ? host.available(command) : is_menu_action(command);
}

std::optional<std::string> menu_shortcut(const MenuBodyHost& host, std::string_view command) {
  // The hook replaces the built-in table entirely: when it returns nothing, the row has no
  // shortcut text.
  if (host.shortcut) return host.shortcut(command);
  const auto text = shortcut_for_command(command);
  return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

float menu_width_setup() {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // A widest row of 180 gives 240, one of 310 gives 310.
  const float width = std::max(kMinMenuWidth, menu_width(memory));
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Rows take the width still available: pin it, so the body is exactly
  // this wide even when the popup was wider in an earlier frame (another
  // language's width).
  const float right = window->DC.CursorPos.x + width;
  window->ContentRegionRect.Max.x = right;
  window->WorkRect.Max.x = right;
  // An item without height that still claims the full width, so the popup does not shrink to
  // narrower rows.
  ImGui::Dummy(ImVec2(width, 0));
  return width;
}

// With a gap of 4, a row whose right edge is 300 and top is 100 opens its submenu at (304, 92).
std::array<float, 2> submenu_origin(const Rect& row, float gap) { return {row.max_x + gap, row.min_y - 8}; }

void note_submenu_rect(WidgetMemory& memory, int frame, const Rect& rect) {
  memory.update<SubmenuRects>(submenu_rects_id(), [&](SubmenuRects& rects) {
    // The first rectangle of a new frame drops those of the frame before, so closed submenus do
    // not linger.
    if (rects.frame != frame) rects = {frame, {}};
    rects.rects.push_back(rect);
  });
}

bool pointer_over_submenu(const WidgetMemory& memory, int frame, float x, float y) {
  const auto rects = memory.get<SubmenuRects>(submenu_rects_id());
  // Rectangles of another frame do not count, so the question makes sense only after this frame's
  // submenus were drawn.
  if (!rects || rects->frame != frame) return false;
  return std::any_of(rects->rects.begin(), rects->rects.end(), [&](const Rect& r) { return r.contains(x, y); });
}

bool menu_contents(const MenuBodyHost& host, std::string_view menu) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  // When no plugin row was chosen, the table's own rows follow below the plugins' rows.
  if (menu == "Plugins" && host.plugin_rows && host.plugin_rows()) return true;

  const WidgetId open_id = widget_id("submenu_open", menu);
  std::optional<std::string_view> chosen;
  for (const MenuItem& item : menu_items(menu)) {
    switch (item.kind) {
      case MenuItem::Kind::Separator:
        menu_separator();
        break;
      case MenuItem::Kind::Command: {
        const bool enabled = menu_command_enabled(host, item.command);
        const bool checked = host.toggle_on && host.toggle_on(item.command);
        const std::string label = command_label(true, item.command, item.label);
        const std::string shortcut = menu_shortcut(host, item.command).value_or(std::string());
        // Testing enabled again keeps a disabled row from being chosen whatever menu_row returns.
        // The choice waits until the loop ends, so the remaining rows are still drawn in this
        // frame.
        if (menu_row(label, shortcut, enabled, checked, 0, tokens) && enabled) chosen = item.command;
        break;
      }
      case MenuItem::Kind::Submenu:
      case MenuItem::Kind::Recent: {
        const bool recent = item.kind == MenuItem::Kind::Recent;
        const std::string label = recent ? command_label(true, item.command, item.label) : std::string(tr(item.label));
        const ItemResponse row = submenu_row(label, tokens.menu_text, tokens.menu_hover);
        // Nothing clears this when the pointer leaves the row, so the submenu stays open on the
        // way to its popup, until another submenu row of the same menu takes over.
        if (row.hovered || row.has_focus) memory.store<std::string>(open_id, item.path);
        if (memory.get<std::string>(open_id) != item.path) break;
        if (recent) {
          std::optional<json::Value> choice;
          submenu_popup(item.path, row.rect, kSubmenuGap,
                        [&] { choice = recent_files_menu(host.recent_files, ui_tokens(memory)); });
          if (!choice) break;
          open_recent(host, *choice);
          // Reports that a row was chosen, even if the command failed.
          return true;
        }
        bool picked = false;
        submenu_popup(item.path, row.rect, kSubmenuGap, [&] { picked = menu_bar_submenu(host, item.path); });
        // The deeper level has already run its action, so this one only passes the result up.
        if (picked) return true;
        break;
      }
    }
  }
  if (!chosen) return false;
  if (host.run_action) host.run_action(*chosen);
  return true;
}

bool menu_submenu(std::string_view parent, const std::string& path, std::string_view label,
                  const std::function<bool()>& body) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  // The same key that menu_contents uses, so a row added by hand and the table's rows under one
  // parent close each other's submenus.
  const WidgetId open_id = widget_id("submenu_open", parent);
  const ItemResponse row = submenu_row(label, tokens.menu_text, tokens.menu_hover);
  if (row.hovered || row.has_focus) memory.store<std::string>(open_id, path);
  if (memory.get<std::string>(open_id) != path) return false;
  bool picked = false;
  submenu_popup(path, row.rect, kSubmenuGap, [&] {
    menu_width_setup();
    picked = body();
  });
  return picked;
}

bool menu_bar_submenu(const MenuBodyHost& host, std::string_view menu) {
  menu_width_setup();
  return menu_contents(host, menu);
}

std::string recent_file_label(std::string_view path) {
  const std::filesystem::path p{std::string(path)};
  const std::string name = p.filename().string();
  // "drawings/plan.txt" becomes "plan.txt", while "drawings/" has no file name and is shown whole.
  if (name.empty() || name == "." || name == "..") return std::string(path);
  return name;
}

std::optional<json::Value> recent_files_menu(std::span<const std::string> recent_paths, const UiTokens& tokens) {
  menu_width_setup();
  std::optional<json::Value> choice;
  for (std::size_t i = 0; i < recent_paths.size(); ++i) {
    // Files of the same name in different folders have equal labels; the index keeps their ImGui
    // ids apart.
    ImGui::PushID(static_cast<int>(i));
    const bool exists = file_exists(recent_paths[i]);
    if (menu_row(recent_file_label(recent_paths[i]), "", exists, false, 0, tokens) && exists) {
      // The position in the whole list, missing files included: if the first file is gone, the
      // second row still gives 1.
      choice = json::Value(json::Object{{"index", json::Value(static_cast<std::uint64_t>(i))}});
    }
    ImGui::PopID();
  }
  const bool any = !recent_paths.empty();
  if (any) menu_separator();
  // With no recent files this row still appears, but disabled and without a separator above it.
  if (menu_row(tr("Clear recent"), "", any, false, 0, tokens) && any) {
    choice = json::Value(json::Object{{"clear", json::Value(true)}});
  }
  return choice;
}

void open_join_dialog(JoinDialogState& dialog, std::string_view text) {
  // Having a text value, even an empty one, is what marks the dialog as open.
  dialog.text = std::string(text);
  dialog.focus_link = true;
}

bool close_join_dialog_on_escape(JoinDialogState& dialog, const std::function<bool()>& take_escape) {
  // A closed dialog returns before reading any key, which leaves Escape to whatever else wants it.
  if (!dialog.text && !dialog.pending) return false;
  bool pressed = false;
  while (take_escape()) pressed = true;
  // The loop above drains all of the frame's presses, so a second one cannot also close something
  // beneath; take_escape must therefore return false in the end.
  if (!pressed) return false;
  // Resetting the whole state also drops a pending join's text and an unused focus request.
  dialog = JoinDialogState{};
  return true;
}

bool close_join_dialog_on_escape(JoinDialogState& dialog) {
  // The join dialog and the publish dialog are one level: one Escape
  // closes the publish dialog with the join dialog.
  return close_join_dialog_on_escape(
      dialog, [] { return escape_closes(widget_id("live_session_dialogs"), WhileTyping::Closes); });
}

}  // namespace sketvane::ui
