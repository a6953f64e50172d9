#pragma once

// The small popup menus that other panels open and this module fills: the
// right panel's zoom and view menu, the selection header's boolean menu,
// the list of a presets menu and the comments' "Filter and sort" button.
// The owning panel places the popup; these give the entries, their order,
// their commands and marks. Each command entry shows its command's
// shortcut; a click runs the command and closes the menu.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/node.hpp"
#include "engine/core/tab_state.hpp"

namespace sketvane::ui {

class EditorApp;

struct PanelMenuEntry {
  std::string_view label;  // English; translated where it is drawn
  std::string_view command;
  base::json::Value args;
  // A check entry when set, marked when true; a plain entry otherwise.
  std::optional<bool> mark;
  bool shortcut = true;  // whether the command's shortcut is shown
  // Drawn with the command's label in the current language, as the menu
  // bar names the same command; `label` is then the registry's English one.
  bool command_named = false;
};

// The zoom entries before the menu's separator.
inline constexpr std::size_t kZoomEntries = 7;

// The zoom menu: seven zoom entries, then, with a document, the two pixel
// preview entries (marked only at the scale in effect, sending the
// opposite of the mark and their scale) and five view toggles.
std::vector<PanelMenuEntry> zoom_menu_entries(const engine::ViewState* view);
// The boolean menu: the four operations and "Flatten"; check entries, the
// group's operation marked, when the selection has one.
std::vector<PanelMenuEntry> boolean_menu_entries(std::optional<doc::BoolOp> op);

// The help menu: "Getting started", "Keyboard shortcuts", "Help page" and
// "About tallowbay UI", plain.
std::vector<PanelMenuEntry> help_menu_entries();

// Draws the entries; a click runs its command and closes the popup.
void panel_menu(EditorApp& app, std::span<const PanelMenuEntry> entries);

void zoom_menu(EditorApp& app);
void boolean_menu(EditorApp& app, std::optional<doc::BoolOp> op);

// One plain entry per text, in order, without shortcuts; a click stores a
// copy of the text in `chosen` and closes the popup. Runs no command.
void preset_list_menu(std::span<const std::string> texts, std::optional<std::string>& chosen);

// The comments panel's header button: 8 points of space, a 24-point
// "Adjust" icon button ("Filter and sort"), drawn selected while
// `highlighted` (any filter but "open", the default), and on a click its
// popup, 200 points wide, whose entries `body` draws (a choice there closes
// it).
void comment_filter_button(bool highlighted, const std::function<void()>& body);

}  // namespace sketvane::ui
