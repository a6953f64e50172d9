/*
 * Draws the narrow rail and turns its clicks into changes of the window's UI state. What looks
 * selected, what a click changes and where things lie are worked out by plain functions of their
 * arguments, which run without a toolkit frame. The drawing function ties them together for each
 * tab: it senses the rectangle, takes a snapshot of the state, paints from it, then writes the
 * click's result back through the caller's references and hooks. It needs a current toolkit
 * window.
 */
#include "ui/toolbar/left_rail.hpp"

#include <imgui.h>

#include <string>

#include "ui/a11y/describe.hpp"
#include "ui/toolbar/toolbar_draw_p.hpp"
#include "ui/widget_memory.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

// Table order is the order from top to bottom. For File and Assets the kind's number is also the
// value kept in `left_tab`.
constexpr std::array<RailTab, 3> kTabs{{
    {"File", Icon::Page, RailTabKind::File},
    {"Assets", Icon::Assets, RailTabKind::Assets},
    {"Variables", Icon::Styles, RailTabKind::Variables},
}};

}  // namespace

std::span<const RailTab, 3> rail_tabs() { return kTabs; }

bool rail_tab_selected(RailTabKind kind, const RailValues& v) {
  if (kind == RailTabKind::Variables) return false;
  return v.left_tab == static_cast<int>(kind) && !v.left_collapsed && !v.version_history_open;
}

// Starts from a copy, so fields the click does not touch keep their values; the early return for
// Variables leaves the version history alone.
RailClick rail_tab_click(RailTabKind kind, const RailValues& v) {
  RailClick c{v};
  if (kind == RailTabKind::Variables) {
    if (!v.variables_open) {
      c.values.variables_open = true;
      c.open_variables = true;
    }
    return c;
  }
  // With Assets chosen but the history open, Assets is not selected, so a click keeps the panel
  // open and closes the history instead of collapsing.
  if (rail_tab_selected(kind, v)) {
    c.values.left_collapsed = true;
  } else {
    c.values.left_tab = static_cast<int>(kind);
    c.values.left_collapsed = false;
  }
  c.values.version_history_open = false;
  c.clear_version_history = true;
  return c;
}

Rect rail_menu_button_rect(const Rect& rail) {
  const float cx = (rail.min_x + rail.max_x) / 2;
  return {cx - 18, rail.min_y + 8, cx + 18, rail.min_y + 40};
}

// Tabs are 48 high at a pitch of 60, leaving gaps of 12: in a rail whose top is 40, Assets (i = 1)
// spans 164 to 212.
Rect rail_tab_rect(const Rect& rail, std::size_t i) {
  const float y = rail.min_y + 64 + 60 * static_cast<float>(i);
  return {rail.min_x, y, rail.max_x, y + 48};
}

LeftRailFocus left_rail(const Rect& rail, LeftRailUi ui, const UiTokens& tokens, const LeftRailHooks& hooks) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  auto colour = [&](std::size_t n) { return token_colour(tokens, n); };
  // The plain tooltip asks about the last submitted item, so call this right after `sense`.
  auto hover_text = [&](unsigned id, std::string_view text) {
    if (hooks.hover_text_with_shortcut) {
      hooks.hover_text_with_shortcut(id, text);
      return;
    }
    plain_tooltip(text);
  };
  const float cx = (rail.min_x + rail.max_x) / 2;
  LeftRailFocus focus;

  const Rect menu = rail_menu_button_rect(rail);
  const Sensed m = sense(menu, "rail_menu");
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  describe_button(memory, last_item_response(m.clicked), tr("Main menu"));
  hover_text(m.id, tr("Main menu"));
  if (m.hovered || ui.main_menu_open) fill_rect(dl, menu, colour(10), 6);
  draw_icon_in(dl, {cx - 9, rail.min_y + 15, cx + 9, rail.min_y + 33}, Icon::Logo, colour(8));
  if (m.clicked) ui.main_menu_open = !ui.main_menu_open;
  // Checked after the toggle, so the frame of the click already reports the new state.
  if (ui.main_menu_open) {
    focus.popup_anchor = m.id;
    focus.menu_open = true;
  }

  dl->AddLine(ImVec2(rail.min_x + 18, rail.min_y + 52.5f), ImVec2(rail.max_x - 18, rail.min_y + 52.5f),
              colour(3), 1.0f);

  ImGui::PushClipRect(ImVec2(rail.min_x, rail.min_y), ImVec2(rail.max_x, rail.max_y), true);
  for (std::size_t i = 0; i < kTabs.size(); ++i) {
    const RailTab& tab = kTabs[i];
    const std::string label(tr(tab.label));
    const Rect r = rail_tab_rect(rail, i);
    // The translated label is part of the widget's id, so the tabs' labels must differ in every
    // language.
    const Sensed s = sense(r, "rail", label);
    const ItemResponse response = last_item_response(s.clicked);
    hover_text(s.id, label);
    // Taken anew for each tab: after a click on File, Assets is already painted unselected in the
    // same frame, while File itself looks selected from the next one.
    const RailValues values{ui.left_tab, ui.left_collapsed, ui.version_history_open, ui.variables_open};
    const bool selected = rail_tab_selected(tab.kind, values);
    // File and Assets are tabs of the left panel; Variables opens a window.
    if (tab.kind == RailTabKind::Variables) {
      describe_button(memory, response, label);
    } else {
      describe_selectable(memory, response, label, selected);
    }
    const Rect back{cx - 18, r.min_y, cx + 18, r.min_y + 28};
    if (selected) {
      fill_rect(dl, back, colour(17), 6);
    } else if (s.hovered) {
      fill_rect(dl, back, colour(10), 6);
    }
    draw_icon_in(dl, {cx - 8, r.min_y + 6, cx + 8, r.min_y + 22}, tab.icon,
                 selected ? colour(16) : colour(8));
    text_centred(dl, {rail.min_x, r.min_y + 38, rail.max_x, r.min_y + 38}, label, 10, colour(5));
    if (!s.clicked) continue;
    const RailClick click = rail_tab_click(tab.kind, values);
    ui.left_tab = click.values.left_tab;
    ui.left_collapsed = click.values.left_collapsed;
    ui.version_history_open = click.values.version_history_open;
    if (click.clear_version_history && hooks.clear_version_history) hooks.clear_version_history();
    // `variables_open` is not copied back with the others: when the hook is set, its owner keeps
    // that state and the flag stays untouched.
    if (click.open_variables) {
      if (hooks.open_variables_window) {
        hooks.open_variables_window();
      } else {
        ui.variables_open = true;
      }
    }
  }
  ImGui::PopClipRect();
  return focus;
}

}  // namespace sketvane::ui
