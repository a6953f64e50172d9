#pragma once

// The editor's windows and tabs, apart from drawing: which window holds a
// tab, the titles, the sizes of the tab bar's pieces, the resize zones of a
// window without a system frame, and the side-panel widths.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"

namespace sketvane::engine {
class Engine;
struct LiveState;
struct OpenDoc;
}  // namespace sketvane::engine

namespace sketvane::ui {

inline constexpr std::string_view kAppTitle = "tallowbay UI";

struct WindowState;

// One extra operating-system window. The main window has id 0 and no record.
struct ExtraWindow {
  std::optional<std::uint64_t> active_tab;
  std::vector<std::uint64_t> tabs;
  std::uint64_t id = 0;
  std::array<float, 2> size{1280.0f, 800.0f};
  std::optional<std::array<float, 2>> position;
  // The window's own state while another window is drawn; none until it
  // is first drawn.
  std::shared_ptr<WindowState> ui;
};

// The extra window whose tab list holds the tab; none for the main window.
std::optional<std::uint64_t> window_of_tab(const std::vector<ExtraWindow>& windows, std::uint64_t tab_id);

// "tallowbay UI" without a tab; else the document's name, " •" when the tab
// has unsaved changes, and " – tallowbay UI".
std::string window_title(const engine::OpenDoc* tab);

// The message that keeps files as tabs when this build cannot open more
// operating-system windows.
inline constexpr std::string_view kOneWindowMessage = "This build has one window: files open as tabs";

// The "window.list" answer: the main window first. While an extra window
// is drawn (`current_window`) the engine's active tab is that window's and
// the main window's is `main_active_tab`.
base::json::Value window_list_json(const engine::Engine& engine, const std::vector<ExtraWindow>& windows,
                                   std::optional<std::uint64_t> focused_window,
                                   std::optional<std::uint64_t> current_window = std::nullopt,
                                   std::optional<std::uint64_t> main_active_tab = std::nullopt);

// What a document tab shows of the live session it is in: nothing when the
// session of its tab is not live or reconnecting; "online, open only to
// you" while the session's file is on a server but not shared; "in a live
// session" otherwise.
enum class TabLiveMark : std::uint8_t { None, OpenOnlyToYou, InLiveSession };
TabLiveMark tab_live_mark(const engine::LiveState& live, std::uint64_t tab);
// The tab's accessible text: the document's name, with its live mark.
std::string tab_accessible_text(std::string_view name, TabLiveMark mark);

// Width of a document tab: 64 + 7.2 per character of the name, plus 18 for
// a live mark and 12 more with unsaved changes beside it; 120 to 220.
float document_tab_width(std::string_view name, bool live_mark, bool unsaved);
// The width left for the tab's name label.
float document_tab_label_width(float tab_width, bool live_mark, bool unsaved);

// A tab dragged off the bar opens in a new window when released more than
// 80 points above or below the bar's centre line.
bool drag_leaves_bar(float pointer_y, float bar_centre_y);

// Room kept for the window buttons at the right of the bar, by title-bar
// mode, and where the Home tab starts.
float window_button_room(int title_bar_mode);
float home_tab_left(float bar_left, int title_bar_mode);

struct Rect {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool contains(float x, float y) const { return x >= min_x && x < max_x && y >= min_y && y < max_y; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class ResizeDirection : std::uint8_t { North, South, West, East, NorthWest, NorthEast, SouthWest, SouthEast };

struct ResizeZone {
  Rect rect;
  ResizeDirection direction;
};

inline constexpr float kResizeBand = 5.0f;

// The eight zones of a window's border, edges first, then corners.
std::array<ResizeZone, 8> resize_zones(const Rect& window);
// The zone under the point; none inside the window or while maximised.
std::optional<ResizeDirection> resize_zone_at(const Rect& window, float x, float y, bool maximized);

// The side-panel widths drawn this frame for the available width.
std::pair<float, float> fit_panel_widths(float available, bool show_left, float left, float right);

// "Unsaved changes in {names}. Close the window and lose them?"
std::string unsaved_question(const std::vector<std::string>& names);

}  // namespace sketvane::ui
