/*
 * Builds menu entries as plain data, then draws them as rows into the popup the caller has open.
 * The zoom, boolean and help builders need neither the app nor a frame; panel_menu is where an
 * entry's command is run. zoom_menu and boolean_menu rebuild their list on each call, so the marks
 * follow the state they are given. The preset list stores the chosen text for its caller, and the
 * comment filter button leaves its rows to a callback.
 */
#include "ui/menus/panel_menus.hpp"

#include <imgui.h>

#include <array>

#include "ui/editor_app.hpp"
#include "ui/icons.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

json::Value no_args() { return json::Value(json::Object{}); }

// The entry keeps views of both strings, not copies, so they must outlive it; the builders below
// pass literals.
PanelMenuEntry plain(std::string_view label, std::string_view command) {
  return {.label = label, .command = command, .args = no_args(), .mark = std::nullopt};
}

// An entry that reads as its command does in the menu bar.
PanelMenuEntry named(std::string_view label, std::string_view command) {
  PanelMenuEntry e = plain(label, command);
  e.command_named = true;
  return e;
}

}  // namespace

std::vector<PanelMenuEntry> zoom_menu_entries(const engine::ViewState* view) {
  std::vector<PanelMenuEntry> out = {named("Zoom in", "view.zoomIn"),         named("Zoom out", "view.zoomOut"),
                                     named("Zoom to fit", "view.zoomFit"),     named("Zoom to 50%", "view.zoom50"),
                                     named("Zoom to 100%", "view.zoom100"),   named("Zoom to 200%", "view.zoom200"),
                                     named("Zoom to selection", "view.zoomSelection")};
  // The entries above must come first and number kZoomEntries, because zoom_menu cuts the list
  // there.
  if (!view) return out;
  for (const std::uint8_t scale : {std::uint8_t{1}, std::uint8_t{2}}) {
    // With the preview on at scale 2, the 1x entry is unmarked and sends on=true, scale=1, while
    // the marked 2x entry sends on=false, scale=2.
    const bool marked = view->pixel_preview && view->pixel_scale == scale;
    out.push_back({.label = scale == 1 ? "Pixel preview 1x" : "Pixel preview 2x",
                   .command = "view.pixelPreview",
                   .args = json::Value(json::Object{{"on", json::Value(!marked)}, {"scale", json::Value(scale)}}),
                   .mark = marked,
                   .shortcut = false});
  }
  const std::array<std::pair<std::string_view, std::string_view>, 5> toggles = {
      {{"Pixel grid", "view.pixelGrid"},
       {"Snap to pixel grid", "view.snapPixel"},
       {"Layout grids", "view.layoutGrids"},
       {"Rulers", "view.rulers"},
       {"Outlines", "view.outlines"}}};
  // Runs parallel to toggles: marks[i] belongs to toggles[i], so both need the same order.
  const std::array<bool, 5> marks = {view->pixel_grid, view->snap_pixel, view->layout_grids, view->rulers,
                                     view->outlines};
  for (std::size_t i = 0; i < toggles.size(); ++i) {
    PanelMenuEntry e = named(toggles[i].first, toggles[i].second);
    e.mark = marks[i];
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<PanelMenuEntry> boolean_menu_entries(std::optional<doc::BoolOp> op) {
  std::vector<PanelMenuEntry> out = {plain("Union", "bool.union"), plain("Subtract", "bool.subtract"),
                                     plain("Intersect", "bool.intersect"), plain("Exclude", "bool.exclude"),
                                     plain("Flatten", "vector.flatten")};
  if (!op) return out;
  // The operation's number serves as an index, so the first four entries must keep the order of
  // BoolOp's values; Subtract marks entry 1.
  for (std::size_t i = 0; i < out.size(); ++i) out[i].mark = i == static_cast<std::size_t>(*op);
  return out;
}

std::vector<PanelMenuEntry> help_menu_entries() {
  return {plain("Getting started", "help.gettingStarted"), plain("Keyboard shortcuts", "help.shortcuts"),
          plain("Help page", "help.page"), plain("About tallowbay UI", "help.about")};
}

void panel_menu(EditorApp& app, std::span<const PanelMenuEntry> entries) {
  for (const PanelMenuEntry& e : entries) {
    const std::string_view shortcut = e.shortcut ? shortcut_for_command(e.command).value_or("") : "";
    const std::string label = e.command_named ? command_label(false, e.command, e.label) : std::string(tr(e.label));
    const bool clicked = e.mark ? check_menu_item(*e.mark, label, shortcut) : menu_item(label, shortcut);
    if (!clicked) continue;
    (void)app.run_command(e.command, e.args);
    // Closing the popup does not end the loop, so the remaining rows are still drawn in this
    // frame.
    ImGui::CloseCurrentPopup();
  }
}

void zoom_menu(EditorApp& app) {
  // The marks are read once per frame, before the first check entry.
  const engine::OpenDoc* tab = app.engine.active_tab();
  const std::optional<engine::ViewState> view = tab ? std::optional(tab->view) : std::nullopt;
  // Both halves come from this one list, built before a row is drawn, so a command clicked in the
  // first half cannot change the marks of the second in the same frame.
  const std::vector<PanelMenuEntry> entries = zoom_menu_entries(view ? &*view : nullptr);
  const std::span<const PanelMenuEntry> all(entries);
  panel_menu(app, all.first(kZoomEntries));
  separator();
  panel_menu(app, all.subspan(kZoomEntries));
}

// The temporary list lives until panel_menu returns, so the span over it stays valid.
void boolean_menu(EditorApp& app, std::optional<doc::BoolOp> op) { panel_menu(app, boolean_menu_entries(op)); }

// `chosen` is written only on a click and is not cleared here, so an earlier value stays until the
// caller resets it.
void preset_list_menu(std::span<const std::string> texts, std::optional<std::string>& chosen) {
  for (const std::string& text : texts) {
    if (!menu_item(text)) continue;
    chosen = text;
    ImGui::CloseCurrentPopup();
  }
}

void comment_filter_button(bool highlighted, const std::function<void()>& body) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos({at.x + 8.0f, at.y});
  const ItemResponse response =
      icon_button(widget_id("comment_filter"), Icon::Adjust, 24.0f, highlighted, tr("Filter and sort"));
  PopupSettings settings = popup_below(response);
  settings.min_width = 200.0f;
  show_popup(settings, [&] {
    // Calling an empty std::function would throw, so without a body the popup gets no rows.
    if (body) body();
  });
}

}  // namespace sketvane::ui
