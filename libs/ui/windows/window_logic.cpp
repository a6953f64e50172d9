/*
 * Keeps the records of the extra windows and shares one engine and one application object between
 * them and the main window. A record lists the ids of the tabs its window holds; a tab in no
 * record belongs to the main window, which is id 0 towards the window system and an empty optional
 * in the application's fields. window_ui exchanges a window's state with the application's, runs
 * its frame, then undoes the exchange and selects a tab of the main window. show_extra_windows
 * hands the records, and the states of closed windows, to the window system.
 */
#include "ui/windows/window_logic.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "base/json/writer.hpp"
#include "engine/core/dispatch.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr std::array<float, 2> kDefaultWindowSize{1280.0f, 800.0f};
constexpr float kCascade = 32.0f;

// The pointer leads into app.extra_windows, so look the record up again after anything that may
// add or remove windows.
ExtraWindow* find_window(EditorApp& app, std::uint64_t id) {
  auto it = std::find_if(app.extra_windows.begin(), app.extra_windows.end(),
                         [&](const ExtraWindow& w) { return w.id == id; });
  return it == app.extra_windows.end() ? nullptr : &*it;
}

bool held_by_current(const EditorApp& app, std::uint64_t tab_id) {
  return window_of_tab(app.extra_windows, tab_id) == app.current_window;
}

std::optional<std::size_t> tab_index(const EditorApp& app, std::uint64_t tab_id) {
  for (std::size_t i = 0; i < app.engine.tabs.size(); ++i) {
    if (app.engine.tabs[i].id == tab_id) return i;
  }
  return std::nullopt;
}

void repaint(EditorApp& app, std::uint64_t id) {
  if (app.window_system) app.window_system->repaint(id);
}

// Holds the state until show_extra_windows passes it to the window system, instead of destroying
// it here; an empty state is dropped.
void retire(EditorApp& app, std::uint64_t id, std::shared_ptr<WindowState> state) {
  if (state) app.retired_windows.push_back({id, std::move(state)});
}

// A fresh state for a new window: the panels of the window it came from.
std::shared_ptr<WindowState> state_for_new_window(const EditorApp& app) {
  auto state = std::make_shared<WindowState>();
  state->ui.left_tab = app.ui.left_tab;
  state->ui.right_tab = app.ui.right_tab;
  state->ui.title_bar_mode = app.ui.title_bar_mode;
  state->panel_widths = app.panel_widths;
  return state;
}

std::uint64_t open_window_for_tab(EditorApp& app, std::uint64_t tab_id, std::optional<Position> position) {
  // Taking the tab out of the other records first keeps it in one window at a time. A record
  // emptied by this stays until process_window_closes removes it.
  for (ExtraWindow& w : app.extra_windows) std::erase(w.tabs, tab_id);
  // Incrementing before use keeps id 0 free for the main window.
  const std::uint64_t id = ++app.next_window_id;
  ExtraWindow window;
  window.active_tab = tab_id;
  window.tabs = {tab_id};
  window.id = id;
  window.ui = state_for_new_window(app);
  const std::uint64_t from = app.current_window.value_or(0);
  window.size = kDefaultWindowSize;
  if (app.window_system) {
    if (auto inner = app.window_system->inner_rect(from)) {
      window.size = {inner->max_x - inner->min_x, inner->max_y - inner->min_y};
    }
    // Without a given position the window goes 32 points right of and below the current one: a
    // corner at (100, 50) gives (132, 82). When the outer rectangle is unknown, the position stays
    // empty.
    if (!position) {
      if (auto outer = app.window_system->outer_rect(from)) position = Position{outer->min_x + kCascade, outer->min_y + kCascade};
    }
  }
  window.position = position;
  app.extra_windows.push_back(std::move(window));
  app.focused_window = id;
  repaint(app, 0);
  return id;
}

}  // namespace

bool one_window_mode(const EditorApp& app) { return !app.window_system || app.window_system->one_window(); }

std::optional<std::string_view> one_window_message(const EditorApp& app) {
  if (one_window_mode(app)) return kOneWindowMessage;
  // window_system is not null here, since one_window_mode returns true without one.
  if (app.window_system->screen_reader_active()) return kScreenReaderMessage;
  return std::nullopt;
}

// An index is refused before anything changes. A path or a new file opens as a tab first and meets
// the message afterwards, so an error result can still leave a newly opened tab behind.
std::expected<std::uint64_t, std::string> route_file_command(EditorApp& app, const WindowTarget& target,
                                                             std::optional<Position> position) {
  const std::optional<std::string_view> message = one_window_message(app);
  std::uint64_t tab_id = 0;
  if (const auto* index = std::get_if<std::size_t>(&target)) {
    if (*index >= app.engine.tabs.size()) return std::unexpected("no open file " + std::to_string(*index));
    if (message) return std::unexpected(std::string(*message));
    tab_id = app.engine.tabs[*index].id;
  } else {
    // Clears an older error, so that the text returned below comes from this command.
    app.last_error.reset();
    std::optional<json::Value> done;
    if (const auto* path = std::get_if<std::string>(&target)) {
      done = app.run_command("file.open", json::Value(json::Object{{"path", json::Value(*path)}}));
    } else {
      done = app.run_command("file.new", json::Value(json::Object{}));
    }
    app.ui.home_forced = false;
    const engine::OpenDoc* active = app.engine.active_tab();
    if (!done || !active) return std::unexpected(app.last_error.value_or("no file opened"));
    if (message) return std::unexpected(std::string(*message));
    tab_id = active->id;
  }
  return open_window_for_tab(app, tab_id, position);
}

// An unknown id is refused before focused_window or the window system is touched. Id 0 empties
// focused_window, which is how focus on the main window is recorded.
std::expected<json::Value, std::string> focus_window(EditorApp& app, std::uint64_t id) {
  if (id == 0) {
    app.focused_window.reset();
  } else {
    if (!find_window(app, id)) return std::unexpected("no window " + std::to_string(id));
    app.focused_window = id;
  }
  if (app.window_system) app.window_system->focus(id);
  return json::Value(json::Object{{"focused", json::Value(id)}});
}

void process_window_requests(EditorApp& app) {
  // The queue is taken out first, so a request added while these run waits for the next call.
  std::vector<engine::UiRequest> requests = std::move(app.window_requests);
  app.window_requests.clear();
  for (const engine::UiRequest& request : requests) {
    const json::Value& args = request.arguments;
    if (request.name == "window.new") {
      WindowTarget target = NewFile{};
      const json::Value* index = args.find("index");
      const json::Value* path = args.find("path");
      // An index wins over a path. An index of another kind than U64 is passed over, and with
      // neither usable a new file opens.
      if (index && index->kind() == json::Kind::U64) {
        target = static_cast<std::size_t>(index->as_u64());
      } else if (path && path->is_string()) {
        target = std::string(path->as_string());
      }
      auto routed = route_file_command(app, target, std::nullopt);
      if (!routed) app.set_notice(routed.error());
      continue;
    }
    const std::uint64_t current = app.current_window.value_or(0);
    if (request.name == "window.fullscreen") {
      if (!app.window_system) continue;
      const json::Value* on = args.find("on");
      // Without a boolean "on" the request toggles the window being drawn.
      const bool want = on && on->is_bool() ? on->as_bool() : !app.window_system->fullscreen(current);
      app.window_system->set_fullscreen(current, want);
      continue;
    }
    // Whatever name gets this far is handled as a focus request.
    const json::Value* id = args.find("id");
    if (!id || id->kind() != json::Kind::U64) {
      // A request that names no window focuses none.
      app.set_notice("no window " + (id ? json::to_string(*id) : std::string("null")));
      continue;
    }
    auto focused = focus_window(app, id->as_u64());
    if (!focused) app.set_notice(focused.error());
  }
}

// Exchanges the WindowState part of the application alone; the engine and the window records stay
// shared. A second call with the same state undoes the first.
void swap_window_state(EditorApp& app, WindowState& s) { std::swap(static_cast<WindowState&>(app), s); }

// When the window being drawn holds no tab, the engine's active tab stays as it was.
void select_window_tab(EditorApp& app, std::optional<std::uint64_t> preferred_tab) {
  engine::Engine& e = app.engine;
  if (preferred_tab && held_by_current(app, *preferred_tab)) {
    if (auto index = tab_index(app, *preferred_tab)) {
      e.active = *index;
      return;
    }
  }
  if (e.active < e.tabs.size() && held_by_current(app, e.tabs[e.active].id)) return;
  for (std::size_t i = 0; i < e.tabs.size(); ++i) {
    if (held_by_current(app, e.tabs[i].id)) {
      e.active = i;
      return;
    }
  }
}

void follow_active_tab(EditorApp& app, std::size_t tab_count_before) {
  const engine::OpenDoc* active = app.engine.active_tab();
  if (!active) return;
  const std::optional<std::uint64_t> owner = window_of_tab(app.extra_windows, active->id);
  // A lower tab count means that a tab closed in this frame, and the active tab left by that is
  // not taken as a request to change windows.
  if (owner == app.current_window || app.engine.tabs.size() < tab_count_before) return;
  if (owner) {
    find_window(app, *owner)->active_tab = active->id;
  } else {
    // During an extra window's frame, window_ui reads this when it returns to the main window and
    // selects the tab there.
    app.main_active_tab = active->id;
  }
  app.focused_window = owner;
  if (app.window_system) {
    app.window_system->focus(owner.value_or(0));
    app.window_system->repaint(owner.value_or(0));
  }
}

void process_window_closes(EditorApp& app, FrameContext& frame) {
  engine::Engine& e = app.engine;
  std::vector<std::optional<std::uint64_t>> queue = std::move(app.close_queue);
  app.close_queue.clear();
  for (const std::optional<std::uint64_t>& entry : queue) {
    // Decided anew for each entry, so a main-window entry queued behind the closing of the last
    // extra window ends the program instead of promoting a window.
    if (!entry && app.extra_windows.empty()) {
      app.quit_confirmed = true;
      if (frame.close_window) frame.close_window();
      continue;
    }
    if (entry && !find_window(app, *entry)) continue;  // closed already
    // The ids are collected before a tab closes, and each index is looked up again, because
    // closing shifts the later tabs: of tabs 0 and 2, the second is at 1 once the first is gone.
    std::vector<std::uint64_t> held;
    for (const engine::OpenDoc& tab : e.tabs) {
      if (window_of_tab(app.extra_windows, tab.id) == entry) held.push_back(tab.id);
    }
    for (std::uint64_t tab_id : held) {
      if (auto index = tab_index(app, tab_id)) {
        (void)engine::execute_command(
            e, "file.close", json::Value(json::Object{{"index", json::Value(*index)}, {"force", json::Value(true)}}));
      }
    }
    if (entry) {
      auto it = std::find_if(app.extra_windows.begin(), app.extra_windows.end(),
                             [&](const ExtraWindow& w) { return w.id == *entry; });
      retire(app, it->id, std::move(it->ui));
      app.extra_windows.erase(it);
      continue;
    }
    // The main window closes while extra windows are open: the first one
    // takes its place.
    ExtraWindow first = std::move(app.extra_windows.front());
    // Removing the record is what gives its tabs to the main window, since window_of_tab then
    // finds no owner for them. The selection of first.active_tab below depends on it.
    app.extra_windows.erase(app.extra_windows.begin());
    std::shared_ptr<WindowState> state = first.ui ? std::move(first.ui) : std::make_shared<WindowState>();
    // Its canvas textures belong to its own window's graphics context.
    auto textures = std::make_shared<WindowState>();
    textures->canvas_textures = std::move(state->canvas_textures);
    retire(app, first.id, std::move(textures));
    swap_window_state(app, *state);
    if (app.window_system) {
      if (first.position) app.window_system->move(0, *first.position);
      app.window_system->resize(0, first.size);
    }
    app.focused_window.reset();
    select_window_tab(app, first.active_tab);
  }
  // Tabs that closed leave their windows; a window without tabs closes.
  for (ExtraWindow& w : app.extra_windows) {
    std::erase_if(w.tabs, [&](std::uint64_t id) { return !tab_index(app, id); });
  }
  for (auto it = app.extra_windows.begin(); it != app.extra_windows.end();) {
    if (!it->tabs.empty()) {
      ++it;
      continue;
    }
    retire(app, it->id, std::move(it->ui));
    it = app.extra_windows.erase(it);
  }
  // A focused window that is gone, or keyboard focus in the main window, puts the focus back on
  // the main window.
  if (app.focused_window && (!find_window(app, *app.focused_window) ||
                             (app.window_system && app.window_system->has_keyboard_focus(0)))) {
    app.focused_window.reset();
  }
  if (e.active < e.tabs.size() && held_by_current(app, e.tabs[e.active].id)) return;
  for (std::size_t i = 0; i < e.tabs.size(); ++i) {
    if (held_by_current(app, e.tabs[i].id)) {
      e.active = i;
      return;
    }
  }
}

void repaint_other_windows(EditorApp& app) {
  if (!app.window_system) return;
  if (app.current_window) app.window_system->repaint(0);
  for (const ExtraWindow& w : app.extra_windows) {
    // An empty current_window differs from every id, so all extra windows are asked when the main
    // one is being drawn.
    if (w.id != app.current_window) app.window_system->repaint(w.id);
  }
}

void show_extra_windows(EditorApp& app) {
  if (!app.window_system) {
    app.retired_windows.clear();
    return;
  }
  std::vector<WindowShow> shows;
  for (const ExtraWindow& w : app.extra_windows) {
    WindowShow show;
    show.id = w.id;
    const engine::OpenDoc* tab = w.active_tab ? app.engine.tab_by_id(*w.active_tab) : nullptr;
    show.title = window_title(tab);
    show.size = w.size;
    show.position = w.position;
    show.title_bar_mode = w.ui ? w.ui->ui.title_bar_mode : app.ui.title_bar_mode;
    shows.push_back(std::move(show));
  }
  // The exchange leaves the list empty, so a retired state is handed over once.
  app.window_system->show_windows(std::move(shows), std::exchange(app.retired_windows, {}));
}

bool window_ui(std::uint64_t window_id, FrameContext& frame, const WindowBody& body) {
  std::optional<AppBorrow> borrow = AppBorrow::take();
  if (!borrow) return false;
  EditorApp& app = borrow->app();
  if (!find_window(app, window_id)) return true;
  // The main window's state while this window's is in the application.
  std::shared_ptr<WindowState> kept;
  // The outer guard covers the exchange of states. The inner one, around the body, lets the steps
  // after it still run when the body throws: new tabs join, preferences are saved and the state is
  // handed back.
  const bool finished = run_guarded(app, frame, [&] {
    const engine::OpenDoc* active = app.engine.active_tab();
    const std::optional<std::uint64_t> main_tab = active ? std::optional(active->id) : std::nullopt;
    std::uint64_t newest = 0;
    // The highest id before the body marks what is new. This relies on a new tab getting a higher
    // id than the existing ones.
    for (const engine::OpenDoc& tab : app.engine.tabs) newest = std::max(newest, tab.id);
    const engine::Prefs prefs_before = app.engine.prefs;
    const std::size_t tab_count = app.engine.tabs.size();
    ExtraWindow* record = find_window(app, window_id);
    const std::optional<std::uint64_t> record_tab = record->active_tab;

    // The record holds no state while its own is in the application.
    kept = record->ui ? std::move(record->ui) : state_for_new_window(app);
    record->ui.reset();
    swap_window_state(app, *kept);
    app.current_window = window_id;
    app.main_active_tab = main_tab;
    select_window_tab(app, record_tab);
    if (app.window_system && app.window_system->has_keyboard_focus(window_id)) app.focused_window = window_id;
    app.on_window_close_request(frame);

    run_guarded(app, frame, [&] {
      if (body) {
        body(app, frame);
      } else {
        app.window_frame(frame);
      }
    });

    // Files opened in this window's frame are its tabs.
    if (ExtraWindow* w = find_window(app, window_id)) {
      for (const engine::OpenDoc& tab : app.engine.tabs) {
        if (tab.id > newest && !window_of_tab(app.extra_windows, tab.id)) w->tabs.push_back(tab.id);
      }
    }
    // Comes after new tabs have joined: before that, a file just opened here would count as the
    // main window's and send the focus there.
    follow_active_tab(app, tab_count);
    if (!(app.engine.prefs == prefs_before)) repaint_other_windows(app);
    app.save_changed_prefs();

    active = app.engine.active_tab();
    const bool shows_active = active && window_of_tab(app.extra_windows, active->id) == window_id;
    std::optional<Rect> outer, inner;
    if (app.window_system) {
      outer = app.window_system->outer_rect(window_id);
      inner = app.window_system->inner_rect(window_id);
    }
    // The main window gets its state back, and `kept` now holds this window's, with what the frame
    // changed.
    swap_window_state(app, *kept);
    if (ExtraWindow* w = find_window(app, window_id)) {
      if (shows_active) w->active_tab = active->id;
      if (outer) w->position = Position{outer->min_x, outer->min_y};
      if (inner) w->size = {inner->max_x - inner->min_x, inner->max_y - inner->min_y};
      w->ui = std::move(kept);
    }
    // A state whose window closed during the frame goes here, while its
    // window's graphics context is still the current one.
    kept.reset();
    // Emptied before the selection, which would otherwise look for a tab of this extra window.
    app.current_window.reset();
    select_window_tab(app, std::exchange(app.main_active_tab, std::nullopt));
    // Windows opened from this one, and its title, need not wait for a
    // frame of the main window.
    show_extra_windows(app);
  });
  // A panic outside the editor frame ended this frame early: the main
  // window gets its own state back, so that the next frames stay sound.
  if (!finished && kept && app.current_window) {
    // current_window is still set, so the exchange was made and not yet undone.
    swap_window_state(app, *kept);
    if (ExtraWindow* w = find_window(app, window_id)) w->ui = std::move(kept);
    app.current_window.reset();
    app.main_active_tab.reset();
  }
  return true;
}

void extra_window_callback(std::uint64_t window_id, FrameContext& frame) {
  if (!window_ui(window_id, frame)) {
    base::logger("sketvane_ui::windows")->warn("window {}: the app is busy or not installed", window_id);
  }
}

}  // namespace sketvane::ui
