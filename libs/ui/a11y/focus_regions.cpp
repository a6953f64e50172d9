/*
 * Moves keyboard focus between the toolbar, layers, canvas and properties regions and among the
 * widgets inside them. `keyboard_controller` runs before the frame's widgets are drawn: it turns
 * the regions reported last time into `last_regions`, works out the current region from a press or
 * the focused widget, and then handles a region shortcut, a pending request or plain keys. Drawing
 * fills `regions` anew, after which `focus_ring` settles pending refocusing and outlines the
 * focused widget in keyboard mode. Geometry therefore comes mostly from the previous frame, and
 * the toolkit is reached only through `FocusHost`.
 */
#include "ui/a11y/focus_regions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "ui/a11y/describe.hpp"

namespace sketvane::ui {

namespace {

// `cycle_regions` uses a region's enum value as its index here, so the order must be that of the
// enumerators.
constexpr std::array<FocusRegion, 4> kCycle = {FocusRegion::Toolbar, FocusRegion::Layers, FocusRegion::Canvas,
                                               FocusRegion::Properties};

// All four edges count as inside, so two touching rectangles both contain a point on their shared
// edge; the order of the tests in `region_at` settles such ties.
bool inside(const Rect& r, float x, float y) { return x >= r.min_x && x <= r.max_x && y >= r.min_y && y <= r.max_y; }

// The side panels reach down to the bottom of the window: a point below
// their reported top counts as theirs.
bool in_column(const std::optional<Rect>& r, float x, float y) {
  return r && x >= r->min_x && x <= r->max_x && y >= r->min_y;
}

Point centre(const Rect& r) { return {(r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2}; }

// Refuses NaN and infinite edges as well as rectangles without width or height, which have no
// meaningful centre or outline.
bool usable(const Rect& r) {
  return std::isfinite(r.min_x) && std::isfinite(r.min_y) && std::isfinite(r.max_x) && std::isfinite(r.max_y) &&
         r.min_x < r.max_x && r.min_y < r.max_y;
}

bool region_shown(const FocusRegions& regions, FocusRegion region) {
  switch (region) {
    case FocusRegion::Toolbar: return regions.toolbar.has_value();
    case FocusRegion::Layers: return regions.layers.has_value();
    // The canvas counts as shown even when it reported no rectangle, so cycling has at least one
    // region to stop at.
    case FocusRegion::Canvas: return true;
    case FocusRegion::Properties: return regions.properties.has_value();
  }
  return false;
}

WidgetId target_of(const FocusRegions& regions, FocusRegion region) {
  switch (region) {
    case FocusRegion::Toolbar: return regions.toolbar_target;
    case FocusRegion::Layers: return regions.layers_target;
    case FocusRegion::Properties: return regions.properties_target;
    case FocusRegion::Canvas: return regions.canvas_widget;
  }
  return 0;
}

WidgetId canvas_widget(const FocusNavState& state) {
  // Before the frame is drawn `regions` is still empty, so the last frame's canvas stands in until
  // the new one is reported.
  return state.regions.canvas_widget ? state.regions.canvas_widget : state.last_regions.canvas_widget;
}

std::optional<FocusRegion> region_of_widget(const FocusNavState& state, const FocusHost& host, WidgetId id) {
  auto rect = host.widget_rect(id);
  if (!rect) return std::nullopt;
  const Point c = centre(*rect);
  return region_at(state.last_regions, c.x, c.y);
}

bool on_background(const FocusHost& host, WidgetId id) {
  auto layer = host.widget_layer(id);
  return layer && host.is_background_layer(*layer);
}

std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
  // The sum is formed in 64 bits and then clamped: the largest 32-bit value plus 1 stays at the
  // largest value instead of overflowing.
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

void cycle_regions(FocusNavState& state, FocusHost& host, FocusApp& app, std::int32_t n) {
  // Clamping comes before `std::abs`, which could not represent the negated minimum value. An n of
  // 0 takes no step and focuses the present region again.
  n = std::clamp(n, -4, 4);
  const int steps = std::abs(n);
  const int direction = n > 0 ? 1 : -1;
  int index = static_cast<int>(state.focus_region);
  int taken = 0;
  // Only shown regions count as steps. With index 1 hidden, one step forward from 0 passes over 1
  // and stops at 2. If only the canvas is shown, a step takes up to 4 tries, which is what the
  // limit allows for.
  for (int tries = 0; taken < steps && tries < 4 * std::max(steps, 1); ++tries) {
    // Adding 4 keeps the left side of the remainder from going negative: from 0 backwards gives 3.
    index = (index + direction + 4) % 4;
    if (region_shown(state.last_regions, kCycle[index])) ++taken;
  }
  host.cancel_focus_move();
  focus_region(state, host, app, kCycle[index]);
}

void focus_into_popup(FocusNavState& state, FocusHost& host, WidgetId focused) {
  std::optional<LayerId> layer;
  WidgetId popup = 0;
  // A popup is found in one of two ways: the focused widget is the anchor reported together with
  // its popup's layer, or the popup's id is derived from the widget's id and looked up among the
  // open ones.
  if (focused == state.last_regions.popup_anchor && state.last_regions.popup_layer != 0) {
    layer = state.last_regions.popup_layer;
    popup = state.last_regions.popup_layer;
  } else {
    popup = popup_id_of(focused);
    layer = host.open_popup_layer(popup);
  }
  if (!layer) return;
  const WidgetId move_handle = child_id(popup, "move");
  for (const FocusableWidget& w : host.focusables()) {
    // Takes the first enabled entry and passes over the handle that moves the popup. The list is
    // the last frame's, so a popup that has just opened may have no entries yet; then nothing
    // changes and a later frame can try again.
    if (w.layer != *layer || w.id == move_handle || !w.enabled) continue;
    host.give_focus(w.id);
    // Remembers where focus came from and which layer it entered, for `focus_back` to use when the
    // popup closes.
    state.focus_return = FocusReturn{focused, *layer};
    return;
  }
}

void focus_back(FocusNavState& state, FocusHost& host, WidgetId focused) {
  // Copied because the reset below destroys the stored value before `back.widget` is used.
  const FocusReturn back = *state.focus_return;
  if (focused != 0) {
    auto layer = host.widget_layer(focused);
    // While focus is inside the popup the way back is kept. If focus went elsewhere, it is
    // forgotten once the popup is gone, so the user's own choice is not overridden.
    if (layer == back.layer) return;
    if (!host.layer_exists(back.layer)) state.focus_return.reset();
    return;
  }
  // Nothing has focus any more, as after the popup closed: focus returns to the earlier widget if
  // that one is still being noted.
  state.focus_return.reset();
  if (host.widget_rect(back.widget)) host.give_focus(back.widget);
}

void tab_keys(FocusNavState& state, FocusHost& host, const FocusApp& app) {
  if (app.field_typing) return;
  // On the canvas Tab and Shift+Tab are the canvas's own keys (the next
  // and the previous sibling, a tab in typed text): the press stays for
  // them, and only the toolkit's own focus move is stopped.
  if (state.focus_region == FocusRegion::Canvas) {
    if (host.key_pressed(NavKey::Tab, false) || host.key_pressed(NavKey::Tab, true)) host.cancel_focus_move();
    return;
  }
  int step = 0;
  if (host.consume_key(NavKey::Tab, false)) {
    step = 1;
  } else if (host.consume_key(NavKey::Tab, true)) {
    step = -1;
  }
  // During a layer rename the Tab press has already been taken, but focus does not move.
  if (step == 0 || app.renaming_layer) return;
  host.cancel_focus_move();
  host.drop_key_presses(NavKey::Tab);
  state.keyboard_mode = true;
  focus_step(state, host, state.focus_region, step);
}

void toolbar_keys(FocusNavState& state, FocusHost& host) {
  if (host.consume_key(NavKey::Left, false)) {
    state.keyboard_mode = true;
    focus_step(state, host, FocusRegion::Toolbar, -1);
  }
  if (host.consume_key(NavKey::Right, false)) {
    state.keyboard_mode = true;
    focus_step(state, host, FocusRegion::Toolbar, 1);
  }
  for (NavKey key : {NavKey::Home, NavKey::End}) {
    if (!host.consume_key(key, false)) continue;
    state.keyboard_mode = true;
    // Home and End go straight to the first or last usable widget, while Left and Right step and
    // wrap round.
    auto widgets = focusable_in_region(state, host, FocusRegion::Toolbar);
    if (!widgets.empty()) host.give_focus(key == NavKey::Home ? widgets.front().id : widgets.back().id);
  }
}

void layer_keys(FocusNavState& state, FocusHost& host, FocusApp& app) {
  for (std::string_view command : {"object.rename", "view.contextMenu"}) {
    // The shortcut is consumed first, so its press is taken even if no handler is set.
    if (host.consume_shortcut(command) && app.place_tool) app.place_tool(command);
  }
  for (NavKey key : {NavKey::Left, NavKey::Right, NavKey::Up, NavKey::Down}) {
    const bool vertical = key == NavKey::Up || key == NavKey::Down;
    bool extend = false;
    bool pressed = host.consume_key(key, false);
    // Shift extends the selection only for Up and Down. Shift+Up is taken with `extend` true,
    // whereas Shift+Left is not consumed at all.
    if (!pressed && vertical) pressed = extend = host.consume_key(key, true);
    if (!pressed || !app.select_adjacent_layer || !app.select_adjacent_layer(key, extend)) continue;
    host.drop_key_presses(key);
    state.keyboard_mode = true;
    // The newly selected row is reported only as the list is drawn. `focus_ring` uses this count
    // to move focus to it, trying in at most 3 frames.
    state.refocus_frames = 3;
  }
}

void escape_key(FocusNavState& state, FocusHost& host, FocusApp& app) {
  // A text box that holds the keyboard takes Escape itself: it ends the
  // typing, and a form around it (an inline name form) hears of it.
  if (state.focus_region == FocusRegion::Canvas || app.renaming_layer || app.layer_dragging || app.field_typing)
    return;
  if (!host.consume_key(NavKey::Escape, false)) return;
  // The press is already taken at this point, but with a popup or menu open the region and focus
  // stay as they are.
  if (host.any_popup_open() || state.focus_return || app.main_menu_open || app.flyout_open || app.context_menu_open)
    return;
  if (state.keyboard_mode) {
    focus_region(state, host, app, FocusRegion::Canvas);
    return;
  }
  state.focus_region = FocusRegion::Canvas;
  // A widget of the region still holding the keyboard (the Assets tile a
  // drag onto the canvas began on) would take the region back in the next
  // frame, and every Escape after it would end here: the canvas takes the
  // keyboard, without the ring of keyboard use.
  if (host.focused() == 0) return;
  host.clear_focus();
  if (const WidgetId canvas = canvas_widget(state)) host.give_focus(canvas);
}

void key_handling(FocusNavState& state, FocusHost& host, FocusApp& app) {
  WidgetId focused = host.focused();
  // Entering a popup needs keyboard mode, so a menu opened with the pointer does not pull focus
  // into itself.
  if (!state.focus_return && state.keyboard_mode && focused != 0 && on_background(host, focused))
    focus_into_popup(state, host, focused);
  // Focus is read again because the step above may just have moved it into the popup.
  if (state.focus_return) focus_back(state, host, host.focused());

  tab_keys(state, host, app);
  focused = host.focused();
  // Arrows are handled by the region code below, so the toolkit's own arrow navigation must not
  // move focus as well.
  if (focused != 0 && host.any_arrow_pressed()) host.cancel_focus_move();

  const WidgetId canvas = canvas_widget(state);
  // The region is worked out once, after Tab and before the region keys, so one press is not
  // handled by two regions in turn. The canvas widget is left out because its keys are its own.
  const std::optional<FocusRegion> focused_region =
      focused != 0 && focused != canvas ? region_of_widget(state, host, focused) : std::nullopt;
  if (focused_region == FocusRegion::Toolbar) toolbar_keys(state, host);
  if (state.last_regions.layer_rows_shown && focused_region == FocusRegion::Layers) layer_keys(state, host, app);
  escape_key(state, host, app);
  // In keyboard mode the canvas region needs a focused widget to carry the ring, so the canvas
  // picks up focus that was lost.
  if (state.focus_region == FocusRegion::Canvas && state.keyboard_mode && host.focused() == 0 && canvas != 0)
    host.give_focus(canvas);
}

// Navigation works only with a tab in the window and none of these dialogs or full-window views
// showing.
bool gate_open(const FocusApp& app) {
  return !app.palette_open && !app.about_open && !app.preferences_open && !app.variables_open && !app.export_open &&
         !app.color_profile_open && !app.presenting && !app.home_shown && !app.find_replace_open && !app.variable_picker_open &&
         app.window_has_tab;
}

}  // namespace

std::string_view region_name(FocusRegion region) {
  switch (region) {
    case FocusRegion::Toolbar: return "toolbar";
    case FocusRegion::Layers: return "layers";
    case FocusRegion::Canvas: return "canvas";
    case FocusRegion::Properties: return "properties";
  }
  return "canvas";
}

std::optional<FocusRegion> parse_region_name(std::string_view text) {
  // Folds only ASCII capitals in the given text, independent of locale: "Layers" matches, while "
  // layers" fails on its length.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (FocusRegion region : kCycle) {
    const std::string_view name = region_name(region);
    // The lengths are compared first because this form of `std::equal` reads as many characters
    // from `text` as the name has.
    if (name.size() == text.size() &&
        std::equal(name.begin(), name.end(), text.begin(), [&](char a, char b) { return a == lower(b); }))
      return region;
  }
  return std::nullopt;
}

std::optional<FocusRegion> region_at(const FocusRegions& regions, float x, float y) {
  // The first match wins, so the toolbar takes points it shares with a side column, and the panels
  // take points on their edge with the canvas. With a canvas from x 0 to 200 and properties from
  // 200 to 400, x = 200 belongs to properties.
  if (regions.toolbar && inside(*regions.toolbar, x, y)) return FocusRegion::Toolbar;
  if (in_column(regions.layers, x, y)) return FocusRegion::Layers;
  if (in_column(regions.properties, x, y)) return FocusRegion::Properties;
  if (regions.canvas && inside(*regions.canvas, x, y)) return FocusRegion::Canvas;
  return std::nullopt;
}

WidgetId side_panel_resize_id(std::string_view panel) { return child_id(widget_id(panel), "__resize"); }

std::vector<FocusableWidget> focusable_in_region(const FocusNavState& state, const FocusHost& host,
                                                 FocusRegion region) {
  const WidgetId canvas = state.last_regions.canvas_widget;
  // The resize handles note themselves under these ids; they are left out of the list so that
  // stepping reaches only real entries.
  const WidgetId left_resize = side_panel_resize_id("left_panel");
  const WidgetId right_resize = side_panel_resize_id("right_panel");
  std::vector<FocusableWidget> out;
  for (const FocusableWidget& w : host.focusables()) {
    if (!w.enabled || !usable(w.rect)) continue;
    if (w.id == canvas || w.id == left_resize || w.id == right_resize) continue;
    const Point c = centre(w.rect);
    // The centre decides, so a widget that overlaps two regions is listed in just one of them.
    if (region_at(state.last_regions, c.x, c.y) == region) out.push_back(w);
  }
  return out;
}

void keyboard_controller(FocusNavState& state, FocusHost& host, FocusApp& app, WidgetMemory& memory) {
  state.last_regions = std::move(state.regions);
  // A moved-from optional still holds a value, so without this assignment a panel that is no
  // longer drawn would keep counting as shown.
  state.regions = FocusRegions{};

  const std::optional<Point> press = host.press_position();
  if (press) {
    // Using the pointer ends keyboard mode and drops any pending return or refocusing, so nothing
    // pulls focus away from what was pressed.
    state.keyboard_mode = false;
    state.focus_return.reset();
    state.refocus_frames = 0;
    auto layer = host.layer_at(*press);
    // A press inside a popup or menu leaves the current region alone, even though the popup may
    // lie over another one.
    if (!layer || host.is_background_layer(*layer)) {
      if (auto r = region_at(state.last_regions, press->x, press->y)) state.focus_region = *r;
    }
  }

  const WidgetId focused = host.focused();
  const bool focused_on_background = focused != 0 && on_background(host, focused);
  // On a press the pointer's region counts. The focused widget may still be the one from before
  // the press and would set the old region again.
  if (focused_on_background && !press) {
    if (auto r = region_of_widget(state, host, focused)) state.focus_region = *r;
  }

  if (!gate_open(app)) {
    // Requests made while navigation is blocked are dropped, not kept for when the dialog closes.
    state.focus_request = std::monostate{};
  } else {
    std::int32_t n = 0;
    if (host.consume_shortcut("view.nextRegion")) {
      n = 1;
    } else if (host.consume_shortcut("view.previousRegion")) {
      n = -1;
    }
    if (n != 0) {
      // A waiting move is combined with the shortcut: a pending 2 and a step back give 1. A
      // waiting jump is discarded.
      if (auto* move = std::get_if<FocusMove>(&state.focus_request)) n = saturating_add(move->n, n);
      state.focus_request = std::monostate{};
      cycle_regions(state, host, app, n);
    } else if (auto* move = std::get_if<FocusMove>(&state.focus_request)) {
      // The value is copied out first, because `move` points into the variant that the next line
      // overwrites.
      const std::int32_t moved = move->n;
      state.focus_request = std::monostate{};
      cycle_regions(state, host, app, moved);
    } else if (auto* jump = std::get_if<FocusJump>(&state.focus_request)) {
      const FocusRegion region = jump->region;
      state.focus_request = std::monostate{};
      focus_region(state, host, app, region);
    } else if (focused == 0 || focused_on_background) {
      // Not reached while focus lies in a popup, whose keys are left to it. When focus is lost or
      // back on an ordinary window, this runs again and the return to the earlier widget is
      // handled.
      key_handling(state, host, app);
    }
  }

  // Comes last so that it receives the keyboard mode as this frame's press and keys have settled
  // it.
  a11y_begin_frame(memory, state.keyboard_mode);
}

void focus_region(FocusNavState& state, FocusHost& host, FocusApp& app, FocusRegion region) {
  // Menus are closed before focus is given, and the flags are cleared at once so that later code
  // in this frame does not take them for open.
  if (app.close_menus) app.close_menus();
  app.main_menu_open = app.flyout_open = app.context_menu_open = false;
  state.focus_region = region;
  state.keyboard_mode = true;
  state.focus_return.reset();
  state.refocus_frames = 0;
  if (region == FocusRegion::Canvas) {
    const WidgetId canvas = canvas_widget(state);
    if (canvas != 0) {
      host.give_focus(canvas);
    } else {
      host.clear_focus();
    }
    host.request_repaint();
    return;
  }
  const auto widgets = focusable_in_region(state, host, region);
  const WidgetId target = target_of(state.last_regions, region);
  WidgetId chosen = 0;
  // The region's preferred widget is used only if it is enabled and still in the region; otherwise
  // the first entry is taken.
  if (target != 0 && std::any_of(widgets.begin(), widgets.end(), [&](const auto& w) { return w.id == target; })) {
    chosen = target;
  } else if (!widgets.empty()) {
    chosen = widgets.front().id;
  }
  if (chosen != 0) {
    host.give_focus(chosen);
    if (region == FocusRegion::Properties) state.focus_scroll_target = chosen;
  } else {
    // A region without usable widgets still becomes the current one, but nothing in it holds the
    // keyboard.
    host.clear_focus();
  }
  host.request_repaint();
}

void focus_step(FocusNavState& state, FocusHost& host, FocusRegion region, int step) {
  const auto widgets = focusable_in_region(state, host, region);
  if (widgets.empty()) return;
  const WidgetId focused = host.focused();
  auto at = std::find_if(widgets.begin(), widgets.end(), [&](const auto& w) { return w.id == focused; });
  WidgetId chosen = 0;
  if (focused == 0 || at == widgets.end()) {
    // If focus is outside the region, a step forward enters at its first widget and a step back at
    // its last.
    chosen = step > 0 ? widgets.front().id : widgets.back().id;
  } else {
    const int n = static_cast<int>(widgets.size());
    int i = static_cast<int>(at - widgets.begin());
    const Point c = centre(at->rect);
    for (int tries = 0; tries < n; ++tries) {
      // Wraps in both directions although C++ remainders can be negative: with 3 widgets, index 0
      // and step -1 give -1, then 2.
      i = ((i + step) % n + n) % n;
      const FocusableWidget& candidate = widgets[static_cast<std::size_t>(i)];
      // Passes over widgets that cover the centre of the focused one, such as a row around a
      // button, since stepping there would hardly move. The focused widget itself is exempt, so a
      // full round with no other choice ends on it.
      if (candidate.id != focused && inside(candidate.rect, c.x, c.y)) continue;
      chosen = candidate.id;
      break;
    }
  }
  if (chosen == 0) return;
  host.give_focus(chosen);
  if (state.focus_region == FocusRegion::Properties) state.focus_scroll_target = chosen;
  host.request_repaint();
}

std::optional<Rect> focus_ring_rect(const A11yFocusInfo& info, const Rect& widget_rect) {
  // A widget that shows focus in its own look gets no ring.
  if (info.self_drawn) return std::nullopt;
  Rect r;
  if (info.rect) {
    // A given rectangle grows by 1 point on each side and is then cut to the clip: {10, 10, 34,
    // 34} becomes {9, 9, 35, 35}. If nothing is left after clipping, no ring is drawn.
    r = {info.rect->min_x - 1, info.rect->min_y - 1, info.rect->max_x + 1, info.rect->max_y + 1};
    if (const auto& c = info.clip)
      r = {std::max(r.min_x, c->min_x), std::max(r.min_y, c->min_y), std::min(r.max_x, c->max_x),
           std::min(r.max_y, c->max_y)};
  } else if (info.is_region) {
    // The ring of a whole region runs 3 points inside its edge, so that its neighbours do not hide
    // it. At a width or height of 6 or less nothing remains, and there is no ring.
    r = {widget_rect.min_x + 3, widget_rect.min_y + 3, widget_rect.max_x - 3, widget_rect.max_y - 3};
  } else {
    r = {widget_rect.min_x - 1, widget_rect.min_y - 1, widget_rect.max_x + 1, widget_rect.max_y + 1};
  }
  if (!usable(r)) return std::nullopt;
  return r;
}

void focus_ring(FocusNavState& state, FocusHost& host, const FocusApp& app, const WidgetMemory& memory,
                const UiTokens& tokens) {
  // Without an open menu an anchor reported during drawing must not lead the next frame into a
  // popup.
  if (!app.main_menu_open && !app.flyout_open && !app.context_menu_open) state.regions.popup_anchor = 0;
  if (state.refocus_frames > 0) {
    --state.refocus_frames;
    const WidgetId target = state.regions.layers_target;
    // Runs after drawing, when the list has reported its current row. Focus is moved while it
    // differs from that row; once they agree, or no row is reported, the remaining tries are
    // cancelled. The repaint makes sure another frame follows.
    if (target != 0 && host.focused() != target) {
      host.give_focus(target);
    } else {
      state.refocus_frames = 0;
    }
    host.request_repaint();
  }
  const WidgetId focused = host.focused();
  if (!state.keyboard_mode || focused == 0) return;
  auto rect = host.widget_rect(focused);
  auto layer = host.widget_layer(focused);
  if (!rect || !layer) return;
  if (auto ring = focus_ring_rect(a11y_focus_info(memory, focused), *rect)) host.draw_ring(*ring, *layer, tokens.focus);
}

void place_keyboard_context_menu(FocusNavState& state, FocusHost& host, FocusApp& app) {
  std::optional<Point> at;
  WidgetId target = 0;
  FocusRegion region = FocusRegion::Canvas;
  if (app.layers_list_active || state.focus_region == FocusRegion::Layers) {
    const WidgetId row = state.regions.layers_target ? state.regions.layers_target : state.last_regions.layers_target;
    if (auto rect = row ? host.widget_rect(row) : std::nullopt) {
      // The menu opens at the row's lower edge, 40 points in from its left: a row {0, 100, 240,
      // 124} gives (40, 124).
      at = Point{rect->min_x + 40, rect->max_y};
      target = row;
      region = FocusRegion::Layers;
    }
  }
  // Also reached when the layers list is active but its row has no known rectangle; the menu then
  // belongs to the canvas.
  if (!at) {
    const std::optional<Rect> canvas = app.canvas_rect ? app.canvas_rect : state.last_regions.canvas;
    target = canvas_widget(state);
    if (auto p = app.selection_menu_point ? app.selection_menu_point() : std::nullopt) {
      // The selection's point is used only if the spot 8 points below it lies on the canvas;
      // otherwise the canvas centre is taken.
      if (canvas && canvas->contains(p->x, p->y + 8)) at = p;
    }
    if (!at) at = canvas ? centre(*canvas) : Point{};
  }
  if (app.open_context_menu) app.open_context_menu(*at);
  app.context_menu_open = true;
  state.keyboard_mode = true;
  state.focus_region = region;
  state.focus_return.reset();
  if (target != 0) host.give_focus(target);
  host.request_repaint();
}

void scroll_focus_into_view(FocusNavState& state, FocusHost& host, const Rect& clip) {
  // The request is cleared before any check, so it counts for one call only and an old target
  // cannot scroll the panel later.
  const WidgetId target = std::exchange(state.focus_scroll_target, 0);
  if (target == 0) return;
  auto rect = host.widget_rect(target);
  if (!rect) return;
  const FocusRegions& regions = state.last_regions;
  const Point c = centre(*rect);
  // The tests follow the order of `region_at`: a widget under the toolbar or in the layers column
  // is not scrolled, even if it also falls within the properties column.
  if (regions.toolbar && inside(*regions.toolbar, c.x, c.y)) return;
  if (in_column(regions.layers, c.x, c.y)) return;
  if (!in_column(regions.properties, c.x, c.y)) return;
  // A widget that is already fully within the clip leaves the scroll position untouched.
  if (rect->min_x >= clip.min_x && rect->max_x <= clip.max_x && rect->min_y >= clip.min_y && rect->max_y <= clip.max_y)
    return;
  host.scroll_into_view(*rect);
}

std::string focused_label(const WidgetMemory& memory, WidgetId focused_widget) {
  // With nothing focused the result is empty, whatever label the memory still holds.
  return focused_widget == 0 ? std::string() : a11y_label(memory);
}

}  // namespace sketvane::ui
