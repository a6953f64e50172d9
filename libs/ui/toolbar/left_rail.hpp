#pragma once

// The narrow strip at the window's left edge: the main-menu button and the
// File, Assets and Variables tabs. It keeps no state of its own; the
// window's UI state holds everything it shows.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

enum class RailTabKind : std::uint8_t { File = 0, Assets = 1, Variables = 2 };

struct RailTab {
  std::string_view label;
  Icon icon;
  RailTabKind kind;
};
std::span<const RailTab, 3> rail_tabs();

// The fields of the window's UI state that the rail shows and changes.
struct RailValues {
  int left_tab = 0;  // 0 File, 1 Assets
  bool left_collapsed = false;
  bool version_history_open = false;
  bool variables_open = false;
};

// A File or Assets tab looks selected when it is the left tab, the panel
// shows and the version history does not; Variables never does.
bool rail_tab_selected(RailTabKind kind, const RailValues& v);

struct RailClick {
  RailValues values;
  // The version history's state must be cleared with its flag.
  bool clear_version_history = false;
  // The variables window opens with nothing selected.
  bool open_variables = false;
};
// A click on a tab: Variables opens its window when closed; File and
// Assets collapse the panel when already selected, else show it on that
// tab, and either way close the version history.
RailClick rail_tab_click(RailTabKind kind, const RailValues& v);

// Geometry within the rail's rectangle.
Rect rail_menu_button_rect(const Rect& rail);
Rect rail_tab_rect(const Rect& rail, std::size_t i);

struct LeftRailUi {
  bool& main_menu_open;
  int& left_tab;
  bool& left_collapsed;
  bool& version_history_open;
  bool& variables_open;
};

struct LeftRailHooks {
  // Clears the version-history view's state (its flag is cleared here).
  std::function<void()> clear_version_history;
  // Opens the variables window with nothing selected; when absent, the
  // open flag is set.
  std::function<void()> open_variables_window;
  std::function<void(unsigned widget, std::string_view text)> hover_text_with_shortcut;
};

// What the rail reports for keyboard navigation: while the main menu is
// open, its button anchors the popup "main_menu".
struct LeftRailFocus {
  unsigned popup_anchor = 0;
  bool menu_open = false;
};

inline constexpr std::string_view kMainMenuPopup = "main_menu";

// Draws the rail into `rail` (screen points) of the current toolkit window
// and applies its clicks.
LeftRailFocus left_rail(const Rect& rail, LeftRailUi ui, const UiTokens& tokens, const LeftRailHooks& hooks);

}  // namespace sketvane::ui
