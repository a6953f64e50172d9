/*
 * Answers questions about windows, tabs and panels from its arguments alone: it draws nothing and
 * keeps no state between calls. Tabs are shared out by one rule, held in window_of_tab: a tab
 * belongs to the extra window that lists it, and otherwise to the main window, which has the id 0
 * in the JSON list. The remaining functions work out tab marks and texts, tab and panel widths,
 * and the zones where a window's edge can be dragged.
 */
#include "ui/window_model.hpp"

#include <algorithm>
#include <cmath>


#include "base/utf8.hpp"
#include "engine/core/engine.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace json = base::json;

// An empty result means the main window, and also covers a tab id that no window knows. Were a tab
// listed twice, the first window would win.
std::optional<std::uint64_t> window_of_tab(const std::vector<ExtraWindow>& windows, std::uint64_t tab_id) {
  for (const auto& w : windows) {
    if (std::find(w.tabs.begin(), w.tabs.end(), tab_id) != w.tabs.end()) return w.id;
  }
  return std::nullopt;
}

// An unsaved document "Card" gives "Card • – " followed by the application's title. A null tab
// gives that title alone.
std::string window_title(const engine::OpenDoc* tab) {
  if (!tab) return std::string(kAppTitle);
  std::string title = tab->document->name;
  if (tab->unsaved()) title += " \u2022";
  title += " \u2013 ";
  title += kAppTitle;
  return title;
}

// The main window comes first, then the extra windows in their given order. An empty
// `current_window` stands for the main window, as does an empty `focused_window`.
json::Value window_list_json(const engine::Engine& engine, const std::vector<ExtraWindow>& windows,
                             std::optional<std::uint64_t> focused_window, std::optional<std::uint64_t> current_window,
                             std::optional<std::uint64_t> main_active_tab) {
  // `active` may be null: the title is then the application's alone and "active" is an empty
  // value.
  auto entry = [&](std::uint64_t id, const std::vector<const engine::OpenDoc*>& tabs,
                   const engine::OpenDoc* active) {
    json::Array files;
    for (const auto* tab : tabs) files.push_back(json::Value(tab->document->name));
    return json::Value(json::Object{
        {"id", json::Value(id)},
        {"main", json::Value(id == 0)},
        {"title", json::Value(window_title(active))},
        {"files", json::Value(std::move(files))},
        {"active", active ? json::Value(active->document->name) : json::Value()},
        {"focused", json::Value(focused_window.value_or(0) == id)},
    });
  };
  const engine::OpenDoc* engine_active = engine.active_tab();
  // The tab a window shows: the engine's while it is the window being
  // drawn and holds it, else the one it remembers.
  auto shown = [&](std::optional<std::uint64_t> window, std::optional<std::uint64_t> remembered) {
    // Comparing the optionals directly lets an empty `window` match an empty `current_window`,
    // which is the main window being drawn.
    if (window == current_window && engine_active && window_of_tab(windows, engine_active->id) == window) {
      return engine_active;
    }
    // A remembered id can be out of date. If the tab is no longer open, or now belongs to another
    // window, the window shows none.
    const engine::OpenDoc* tab = remembered ? engine.tab_by_id(*remembered) : nullptr;
    return tab && window_of_tab(windows, tab->id) == window ? tab : nullptr;
  };
  json::Array list;
  std::vector<const engine::OpenDoc*> main_tabs;
  for (const auto& tab : engine.tabs) {
    if (!window_of_tab(windows, tab.id)) main_tabs.push_back(&tab);
  }
  const engine::OpenDoc* main_active = shown(std::nullopt, main_active_tab);
  // Only the main window falls back to its first tab; an extra window without a valid active tab
  // reports none.
  if (!main_active && !main_tabs.empty()) main_active = main_tabs[0];
  list.push_back(entry(0, main_tabs, main_active));
  for (const auto& w : windows) {
    std::vector<const engine::OpenDoc*> tabs;
    // Walking the engine's tabs instead of `w.tabs` lists the files in the engine's order and
    // drops ids that have no open document.
    for (const auto& tab : engine.tabs) {
      if (std::find(w.tabs.begin(), w.tabs.end(), tab.id) != w.tabs.end()) tabs.push_back(&tab);
    }
    list.push_back(entry(w.id, tabs, shown(w.id, w.active_tab)));
  }
  return json::Value(std::move(list));
}

TabLiveMark tab_live_mark(const engine::LiveState& live, std::uint64_t tab) {
  const std::optional<engine::SessionId> id = engine::live_session_of(live, tab);
  // A tab without a session and a session id missing from the map both end at `end()`, so one
  // check covers them.
  const auto it = id ? live.sessions.find(*id) : live.sessions.end();
  if (it == live.sessions.end()) return TabLiveMark::None;
  const engine::LiveSession& session = it->second;
  using Kind = engine::SessionStatus::Kind;
  if (session.status.kind != Kind::Live && session.status.kind != Kind::Reconnecting) return TabLiveMark::None;
  // A session with no share information counts as an ordinary live session. It is marked as open
  // only to the user when the share is known and has no links.
  const bool unshared = session.share && !session.share->links;
  return unshared ? TabLiveMark::OpenOnlyToYou : TabLiveMark::InLiveSession;
}

std::string tab_accessible_text(std::string_view name, TabLiveMark mark) {
  switch (mark) {
    case TabLiveMark::OpenOnlyToYou: return tr_fill("{name}, online, open only to you", {{"name", std::string(name)}});
    case TabLiveMark::InLiveSession: return tr_fill("{name}, in a live session", {{"name", std::string(name)}});
    // Breaks out to the plain name below, so a tab without a mark is read as it is written.
    case TabLiveMark::None: break;
  }
  return std::string(name);
}

// Ten characters give 64 + 72 = 136, a live mark makes it 154, and unsaved changes on top 166.
// Unsaved changes alone add nothing here. Long names stop at 220, short ones are padded to 120.
float document_tab_width(std::string_view name, bool live_mark, bool unsaved) {
  float width = 64.0f + 7.2f * static_cast<float>(base::utf8::char_count(name));
  if (live_mark) width += 18.0f + (unsaved ? 12.0f : 0.0f);
  return std::clamp(width, 120.0f, 220.0f);
}

// What is left for the name. On the narrowest tab, 120 points, a plain document keeps 60, and one
// both live and unsaved keeps 120 - 18 - 72 = 30.
float document_tab_label_width(float tab_width, bool live_mark, bool unsaved) {
  return tab_width - (live_mark ? 18.0f : 0.0f) - (unsaved ? 72.0f : 60.0f);
}

// Counts upwards and downwards alike; a distance of exactly 80 is still in the bar.
bool drag_leaves_bar(float pointer_y, float bar_centre_y) { return std::fabs(pointer_y - bar_centre_y) > 80.0f; }

float window_button_room(int title_bar_mode) { return title_bar_mode == 1 ? 138.0f : 0.0f; }

// Mode 2 shifts the first tab to 76 points from the bar's left edge, where window_button_room
// gives mode 1 its room of 138 instead. Other modes start at 8 and reserve nothing.
float home_tab_left(float bar_left, int title_bar_mode) { return bar_left + (title_bar_mode == 2 ? 76.0f : 8.0f); }

// The edge strips stop one band short of each end, which leaves the squares there to the corners.
// This holds for windows at least two bands wide and high; below that the strips would turn inside
// out.
std::array<ResizeZone, 8> resize_zones(const Rect& w) {
  const float b = kResizeBand;
  using D = ResizeDirection;
  return {{
      {{w.min_x + b, w.min_y, w.max_x - b, w.min_y + b}, D::North},
      {{w.min_x + b, w.max_y - b, w.max_x - b, w.max_y}, D::South},
      {{w.min_x, w.min_y + b, w.min_x + b, w.max_y - b}, D::West},
      {{w.max_x - b, w.min_y + b, w.max_x, w.max_y - b}, D::East},
      {{w.min_x, w.min_y, w.min_x + b, w.min_y + b}, D::NorthWest},
      {{w.max_x - b, w.min_y, w.max_x, w.min_y + b}, D::NorthEast},
      {{w.min_x, w.max_y - b, w.min_x + b, w.max_y}, D::SouthWest},
      {{w.max_x - b, w.max_y - b, w.max_x, w.max_y}, D::SouthEast},
  }};
}

// The first zone in the order of resize_zones that contains the point wins. A maximized window has
// no zones, and a point in the interior gives nothing.
std::optional<ResizeDirection> resize_zone_at(const Rect& window, float x, float y, bool maximized) {
  if (maximized) return std::nullopt;
  for (const auto& zone : resize_zones(window)) {
    if (zone.rect.contains(x, y)) return zone.direction;
  }
  return std::nullopt;
}

std::pair<float, float> fit_panel_widths(float available, bool show_left, float left, float right) {
  // The right panel is fitted first and leaves 160 points for the middle and 200 for a visible
  // left panel. With 700 available and 300 and 400 wanted, the right is cut to 340, and the left
  // then to 700 - 340 - 160 = 200. The minimums win over the middle: with 500 available the panels
  // take 200 and 240, and 60 remain.
  float right_max = std::clamp(available - (show_left ? 200.0f : 0.0f) - 160.0f, 240.0f, 480.0f);
  // std::clamp would pass a NaN straight through, so a width that is not finite is replaced by 240
  // first.
  float r = std::clamp(std::isfinite(right) ? right : 240.0f, 240.0f, right_max);
  if (!show_left) return {0.0f, r};
  float left_max = std::clamp(available - r - 160.0f, 200.0f, 480.0f);
  float l = std::clamp(std::isfinite(left) ? left : 240.0f, 200.0f, left_max);
  return {l, r};
}

std::string unsaved_question(const std::vector<std::string>& names) {
  std::string joined;
  for (const auto& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  // The names go in as one joined text, "A, B", so the translated sentence needs a single
  // placeholder however many files there are.
  return tr_fill("Unsaved changes in {names}. Close the window and lose them?", {{"names", joined}});
}

}  // namespace sketvane::ui
