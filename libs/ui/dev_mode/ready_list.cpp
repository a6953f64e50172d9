/*
 * Keeps a cached list of the layers with a handoff status and draws it as rows under a filter
 * drop-down. Each draw first refreshes the cache, then works from its own copy of the entries.
 * Clicks are collected while the rows are drawn and turned into commands after the loop, so the
 * document is not changed by a row halfway through the list. A filter picked in the menu shows in
 * the next frame.
 */
#include "ui/dev_mode/ready_list.hpp"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>

#include "ui/a11y/a11y_state.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui::dev_mode {

namespace json = base::json;

namespace {

// Draws all the choices before acting on a click, then stores the index and closes the popup.
// Picking the choice already checked closes it too.
void status_filter_menu(std::uint8_t& filter) {
  std::optional<std::uint8_t> chosen;
  for (std::size_t i = 0; i < kStatusFilters.size(); ++i) {
    if (check_menu_item(filter == i, tr(kStatusFilters[i].label))) chosen = static_cast<std::uint8_t>(i);
  }
  if (!chosen) return;
  filter = *chosen;
  ImGui::CloseCurrentPopup();
}

}  // namespace

void refresh_ready_for_dev(EditorApp& app) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  DevModeWindowState& state = app.ui.dev_mode;
  // The stored filter indexes an array of three, so a larger value is cut to the last entry: 7
  // becomes 2, "Any status".
  const std::uint8_t f = std::min<std::uint8_t>(state.ready_for_dev_filter, 2);
  ReadyForDevCache& cache = state.ready_for_dev;
  // The tab id is compared as well as the counter, because two tabs can have the same change
  // count.
  if (cache.valid && cache.tab_id == tab->id && cache.change_counter == tab->change_counter && cache.filter == f) {
    return;
  }
  cache.entries = engine::nodes_by_dev_status(*tab->document, kStatusFilters[f].filter);
  cache.tab_id = tab->id;
  cache.change_counter = tab->change_counter;
  cache.filter = f;
  cache.valid = true;
  // Counts the real walks, so that reuse of the cache can be observed.
  ++cache.builds;
}

void ready_for_dev_list(EditorApp& app) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  const UiTokens tokens = ui_tokens(memory());
  refresh_ready_for_dev(app);
  const engine::DocHandle document = tab->document;
  DevModeWindowState& state = app.ui.dev_mode;
  // A copy: a command run below may rebuild nothing now, but the rows must
  // not depend on the cache staying put.
  const std::vector<engine::DevStatusItem> entries = state.ready_for_dev.entries;
  // Read from the cache and not from the window state: here it is already clamped, so it can index
  // the choices below, and it matches the entries just copied.
  const std::uint8_t f = state.ready_for_dev.filter;

  separator();
  (void)section_header(tr("Ready for dev"), entries.empty(), {});
  dropdown_popup_row(
      32.0f, 4.0f, widget_id("ready_filter"),
      [&](float width) {
        const std::string_view label = tr(kStatusFilters[f].label);
        const ItemResponse field = dropdown(label, width, DropdownIcon{Icon::Code});
        describe_combo(memory(), field, tr("Status"), label, is_popup_open(field));
        return field;
      },
      [&] { status_filter_menu(state.ready_for_dev_filter); });
  if (entries.empty()) {
    hint_text(tr("Nothing here yet. Set a frame's status to list it."), tokens.text_secondary);
    return;
  }
  std::optional<doc::NodeId> focus, go_to;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const KitFont small = ui_font(10.0f), body = ui_font(11.0f);
  for (const engine::DevStatusItem& e : entries) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
    const Rect r{at.x, at.y, at.x + width, at.y + 28.0f};
    ImGui::Dummy({width, 28.0f});
    const float cy = (r.min_y + r.max_y) / 2;
    // The focus button takes the pointer before the row: it is submitted
    // first, so a click on it never reaches the row.
    const bool row_hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) && ImGui::IsMouseHoveringRect({r.min_x, r.min_y}, {r.max_x, r.max_y});
    const float bx = r.max_x - 26.0f;
    const Rect button{bx - 11, cy - 11, bx + 11, cy + 11};
    // Tested by position alone, so it is known before the button is submitted, and also in frames
    // where the button is not drawn.
    const bool over_button = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) && ImGui::IsMouseHoveringRect({button.min_x, button.min_y},
                                                                                    {button.max_x, button.max_y});
    if (row_hovered) dl->AddRectFilled({r.min_x + 8, r.min_y}, {r.max_x - 8, r.max_y}, tokens.bg_hover, 5.0f);
    dl->AddCircleFilled({r.min_x + 20.0f, cy}, 4.0f,
                        e.status == doc::DevStatus::ReadyForDev ? tokens.success : tokens.text_tertiary, 16);
    // A page id that finds no node leaves the page name blank; the row itself is still listed.
    const doc::Node* page = document->node(e.page);
    const std::string page_name = page ? page->name : std::string();
    // The page name takes at most 90 points and the layer name gets the rest. In a row from 0 to
    // 300 with a page name 60 wide, the page name starts at 224 and the layer name has 224 - 8 -
    // 30 = 186 points, never less than 20.
    const float page_width = std::min(text_width(page_name, small), 90.0f);
    const float page_left = r.max_x - 16.0f - page_width;
    paint_text_right(dl, page_name, small, tokens.text_secondary, r.max_x - 16.0f, cy, page_left);
    const std::string name = fit_label(e.name, std::max(page_left - 8.0f - (r.min_x + 30.0f), 20.0f), body);
    paint_text_left(dl, name, body, tokens.text, r.min_x + 30.0f, cy, page_left - 8.0f);
    if (row_hovered || over_button) {
      // Painted after the page name to cover its end, so the button does not sit on top of text.
      // In a row ending at 300 the patch runs from 259 to 292 and the button from 263 to 285.
      dl->AddRectFilled({r.max_x - 41, r.min_y + 2}, {r.max_x - 8, r.max_y - 2}, tokens.bg_hover, 5.0f);
      if (icon_button_at(button, item_id("ready_focus", e.id), Icon::Frame, tr("Open in focus view"))) focus = e.id;
    }
    const ItemResponse response = sense_area(r, item_id("ready_row", e.id));
    const std::string hover = tr_fill("Go to {name}", {{"name", e.name}});
    A11yNode node = a11y_node_for(response, A11yRole::ListItem, e.name);
    node.description = hover;
    a11y_publish(memory(), std::move(node));
    if (response.hovered) show_tooltip(hover);
    // Clicks within the button's square are excluded here too, so one click cannot both focus a
    // layer and go to it.
    if (response.clicked && !over_button) go_to = e.id;
  }
  // At most one of the two actions runs, with focus first.
  if (focus) {
    (void)run_command(app, "dev.focus", json::Value(json::Object{{"id", json::Value(*focus)}}));
  } else if (go_to) {
    // The zoom acts on the selection, so it is sent only when selecting the layer succeeded;
    // otherwise it would zoom to whatever was selected before.
    if (run_command(app, "select.set",
                    json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(*go_to)})}}))) {
      (void)run_command(app, "view.zoomSelection", json::Value(json::Object{}));
    }
  }
  ImGui::Dummy({0.0f, 4.0f});
}

}  // namespace sketvane::ui::dev_mode
