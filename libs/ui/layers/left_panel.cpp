/*
 * Draws the left panel anew each frame: a child window over the panel's area holds the version
 * history, or a file header with either the assets or the pages section and the layers list below
 * it. Control runs from top to bottom, each section giving the y at which the next one starts. The
 * page list notes clicks, drops and committed names while it goes through its rows and runs their
 * commands after the loop. What lasts between frames lives in app.ui and in the toolkit's widget
 * memory, where the page list also finds a layer drag that may end on a page.
 */
#include "ui/layers/left_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "base/json/value.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/assets_panel/assets_panel.hpp"
#include "ui/dialogs/dialog_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/versions/version_history_panel.hpp"
#include "ui/icons.hpp"
#include "ui/layers/layers_draw_p.hpp"
#include "ui/layers/layers_panel.hpp"
#include "ui/layers/page_menu.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/reorder.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;
using namespace layers_draw;

namespace {

// Framebuffer pixels per point, handed to the icon painter; 1 where no scale above zero is set.
float pixels_per_point() {
  const ImGuiIO& io = ImGui::GetIO();
  return io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
}

struct Pressed {
  bool clicked = false;
  bool hovered = false;
  bool held = false;
};

// Makes a rectangle the caller has placed itself into a pressable item, without moving the layout
// cursor. ItemAdd returns false for an item that is clipped away, which then reports no hover,
// hold or click.
Pressed sense(ImGuiID id, const Rect& r) {
  const ImRect bb(r.min_x, r.min_y, r.max_x, r.max_y);
  Pressed out;
  if (!ImGui::ItemAdd(bb, id)) return out;
  note_focusable_item();
  ImGui::KeepAliveID(id);
  out.clicked = ImGui::ButtonBehavior(bb, id, &out.hovered, &out.held);
  return out;
}

// Packs a sensed item for the shared helpers, such as hover texts and descriptions. drag_started
// keeps its default here; the page list fills it in for its rows, which can be dragged.
ItemResponse response_of(ImGuiID id, const Rect& r, const Pressed& p, bool enabled = true) {
  ItemResponse response;
  response.id = id;
  response.rect = r;
  response.hovered = p.hovered;
  response.clicked = p.clicked;
  response.has_focus = ImGui::GetFocusID() == id;
  response.enabled = enabled;
  return response;
}

// A 24-point icon button: hover fill, the icon inset by 5, its hover text.
bool square_button(ImGuiID id, const Rect& r, Icon icon, std::string_view tip, const UiTokens& tokens,
                   bool enabled = true) {
  const Pressed p = sense(id, r);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (p.hovered && enabled) fill(dl, r, tokens.bg_hover, 5.0f);
  paint_icon(dl, inset(r, 5.0f), icon, enabled ? tokens.icon : tokens.text_tertiary, pixels_per_point());
  hover_text_with_shortcut(widget_memory(ImGui::GetCurrentContext()), response_of(id, r, p, enabled), tip);
  return p.clicked && enabled;
}

json::Value id_list(const std::vector<doc::NodeId>& ids) {
  json::Array list;
  for (doc::NodeId id : ids) list.push_back(json::Value(std::uint64_t{id}));
  return json::Value(std::move(list));
}

// The file header; the bottom of the band.
float file_header(EditorApp& app, const Rect& area, const UiTokens& tokens, ImGuiID seed) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Rect band{area.min_x, area.min_y, area.max_x, area.min_y + kFileHeaderHeight};
  if (app.ui.left_tab == 1) {
    text_at(dl, band.min_x + 16.0f, band.min_y + 24.0f, tr("Assets"), 13.0f, tokens.text, semibold_font());
  } else {
    // Without an open document the label shows an empty name, and a rename typed into it runs no
    // command.
    const engine::OpenDoc* tab = app.engine.active_tab();
    const std::string name = tab ? tab->document->name : std::string();
    // The label lays its text out in the current font at the given size.
    ImGui::PushFont(semibold_font(13.0f));
    const std::optional<std::string> renamed =
        editable_label(widget_id("filename"), name,
                       {band.min_x + 14.0f, band.min_y + 14.0f, band.max_x - 48.0f, band.min_y + 34.0f},
                       LabelFont{13.0f, true});
    ImGui::PopFont();
    if (renamed && tab) (void)app.run_command("file.rename", json::Value(json::Object{{"name", json::Value(*renamed)}}));
    text_at(dl, band.min_x + 16.0f, band.min_y + 46.0f, tr("Drafts"), 11.0f, tokens.text_secondary, nullptr);
  }
  if (square_button(part_id(seed, "hideui", 0), square(band.max_x - 24.0f, band.min_y + 24.0f, 24.0f), Icon::Panels,
                    tr("Collapse panel"), tokens)) {
    app.ui.left_collapsed = true;
  }
  dl->AddLine(ImVec2(band.min_x, band.max_y - 0.5f), ImVec2(band.max_x, band.max_y - 0.5f), tokens.border, 1.0f);
  return band.max_y;
}

// The page a right click opened the menu for.
struct PageMenuOpen {
  // Kept in widget memory because the popup stays open over many frames, while the right click is
  // seen in one.
  PageMenuTarget target;
};

// The pages list; the bottom of the list.
float page_list(EditorApp& app, const engine::OpenDoc& tab, float top, const Rect& area, const UiTokens& tokens,
                ImGuiID seed) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImGuiIO& io = ImGui::GetIO();
  const engine::DocHandle document = tab.document;
  const std::vector<PageRow> rows = page_rows(*document);
  const doc::NodeId current = tab.page.value_or(0);
  const std::optional<LayerDragStart> layer_drag = memory.get<LayerDragStart>(layer_drag_id());
  const bool pointer_known = ImGui::IsMousePosValid(&io.MousePos);
  const ImVec2 p = io.MousePos;
  const bool released = std::any_of(std::begin(io.MouseReleased), std::end(io.MouseReleased), [](bool b) { return b; });

  ReorderList list = begin_reorder_list(widget_id("list_drag", "pages"), false);
  // While a page is being moved, a click reported by a row is not taken as choosing that page, so
  // letting go after a reorder does not also switch pages.
  const bool reordering = list.active == 1;
  std::optional<doc::NodeId> clicked;
  std::optional<doc::NodeId> dropped_on;
  std::optional<std::pair<doc::NodeId, std::string>> rename;
  float y = top;
  for (const PageRow& row : rows) {
    const Rect r{area.min_x, y, area.max_x, y + kPageRowHeight};
    const Rect c{r.min_x + 8.0f, r.min_y, r.max_x - 8.0f, r.max_y};
    y = r.max_y;
    const ImGuiID row_id = part_id(seed, "page_row", row.id);
    const Pressed pressed = sense(row_id, r);
    ItemResponse response = response_of(row_id, r, pressed);
    // IsMouseDragging waits for the toolkit's drag threshold, so a slightly shaky click remains a
    // click. A layer dragged over the pages must not pick up a page row as well.
    response.drag_started = pressed.held && ImGui::IsMouseDragging(ImGuiMouseButton_Left) && !layer_drag;
    reorder_row_handle(list, response, row.id, r, row.divider, row.name);
    const std::string label = row.divider ? std::string(tr("Divider")) : row.name;
    describe_selectable(memory, response, label, row.id == current);
    // A committed rename keeps its entry without the text, and the row is then drawn as a plain
    // name again.
    const bool renaming = app.ui.renaming_page && app.ui.renaming_page->id == row.id && app.ui.renaming_page->text;
    if (row.divider && !renaming) {
      dl->AddLine(ImVec2(c.min_x + 10.0f, (r.min_y + r.max_y) / 2), ImVec2(c.max_x - 10.0f, (r.min_y + r.max_y) / 2),
                  tokens.border, 1.0f);
    } else if (row.id == current || pressed.hovered) {
      fill(dl, c, tokens.bg_hover, 5.0f);
    }
    // A dragged layer can be dropped on a page that is neither the current one nor a divider. The
    // outline shows the target while the button is down, and 3 points above and below the row
    // count as well.
    if (layer_drag && pointer_known && !row.divider && row.id != current && p.x >= c.min_x && p.x <= c.max_x &&
        p.y >= r.min_y - 3.0f && p.y <= r.max_y + 3.0f) {
      dl->AddRect(ImVec2(c.min_x + 1, c.min_y + 1), ImVec2(c.max_x - 1, c.max_y - 1), kAccentBlue, 5.0f, 0, 2.0f);
      if (released) dropped_on = row.id;
    }
    ImFont* font = row.id == current ? semibold_font(11.0f).font : nullptr;
    if (renaming) {
      const WidgetId field = widget_id("pagename", row.id);
      const WidgetId start_id = child_id(field, "start");
      // The double click leaves this flag and it is taken out as it is read, so the field is told
      // to start in its first frame and not again in later ones.
      const bool starting = memory.get<bool>(start_id).value_or(false);
      memory.remove<bool>(start_id);
      const RenameFieldResult result = inline_rename_field(
          field, row.name, {c.min_x + 8.0f, r.min_y + 4.0f, c.max_x - 4.0f, r.max_y - 4.0f}, LabelFont{11.0f, true},
          starting);
      if (result.committed) {
        rename = {row.id, *result.committed};
      } else if (result.ended) {
        // Ended without a commit: the edit is given up at once, whereas a committed name waits for
        // the command after the loop.
        app.ui.renaming_page.reset();
      }
    } else if (!row.divider) {
      // The row's width less its margins: a 240-point panel leaves 240 - 16 - 14 = 210 points for
      // the name. At least 1, so a very narrow panel does not ask for a negative width.
      const float max_w = std::max(1.0f, c.max_x - c.min_x - 14.0f);
      text_at(dl, c.min_x + 10.0f, (r.min_y + r.max_y) / 2, row_name_text(row.name, max_w, font), 11.0f, tokens.text,
              font);
    }
    if (pressed.clicked && !reordering && !row.divider) clicked = row.id;
    if (pressed.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
      // The field appears in the next frame, as renaming was worked out above for this one.
      // Dividers take this path too, so the name behind their line can be edited.
      app.ui.renaming_page = PageRename{.id = row.id, .text = row.name};
      memory.store(child_id(widget_id("pagename", row.id), "start"), true);
    }
    if (pressed.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
      memory.store(widget_id("page_menu"), PageMenuOpen{{row.id, row.name}});
      ImGui::OpenPopup("page_menu");
    }
  }
  // The loop pushes no ids, so the same name finds the popup opened from a row. EndPopup belongs
  // to a BeginPopup that returned true.
  if (ImGui::BeginPopup("page_menu")) {
    if (std::optional<PageMenuOpen> open = memory.get<PageMenuOpen>(widget_id("page_menu"))) {
      page_menu(app, open->target);
    }
    ImGui::EndPopup();
  }

  if (std::optional<ReorderMove> move = reorder_drop(list)) {
    (void)app.run_command("page.move", json::Value(json::Object{{"id", json::Value(std::uint64_t{move->key})},
                                                                {"index", json::Value(std::uint64_t{move->index})}}));
  }
  if (rename) {
    app.ui.renaming_page->text.reset();
    (void)app.run_command("page.rename", json::Value(json::Object{{"id", json::Value(std::uint64_t{rename->first})},
                                                                  {"name", json::Value(rename->second)}}));
  }
  if (dropped_on && layer_drag) {
    // dropped_on was taken from these rows, so the page is found. Dragging a layer of the
    // selection moves the whole selection, and the notice appears when the command succeeded.
    const auto page = std::find_if(rows.begin(), rows.end(), [&](const PageRow& r) { return r.id == *dropped_on; });
    const std::vector<doc::NodeId> ids = dragged_layers(layer_drag->id, engine::current_selection(app.engine));
    if (app.run_command("object.moveToPage",
                        json::Value(json::Object{{"ids", id_list(ids)}, {"page", json::Value(std::uint64_t{*dropped_on})}}))) {
      app.set_notice(tr_fill("Moved to {name}", {{"name", page->name}}));
    }
  }
  if (clicked && *clicked != current) {
    (void)app.run_command("page.select", json::Value(json::Object{{"id", json::Value(std::uint64_t{*clicked})}}));
  }
  return y;
}

}  // namespace

// Lists the pages in document order, passing over ids without a node. A page without layers whose
// name starts with a hyphen is a divider: "--- Archive" is one until it gets its first layer, and
// then it is an ordinary page.
std::vector<PageRow> page_rows(const doc::Document& document) {
  std::vector<PageRow> rows;
  rows.reserve(document.pages.size());
  for (doc::NodeId id : document.pages) {
    const doc::Node* node = document.node(id);
    if (!node) continue;
    const bool divider =
        node->is(doc::NodeType::Page) && node->children.empty() && !node->name.empty() && node->name.front() == '-';
    rows.push_back({id, node->name, divider});
  }
  return rows;
}

// Runs once a frame. Each way out after BeginChild calls EndChild, which the toolkit requires even
// when the child reports that nothing of it shows.
void left_panel_header(EditorApp& app, const Rect& area, const LayersPanelFrame& frame) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  ImGui::SetCursorScreenPos(ImVec2(area.min_x, area.min_y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  const bool open = ImGui::BeginChild("left_panel", ImVec2(area.max_x - area.min_x, area.max_y - area.min_y), false,
                                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                                          ImGuiWindowFlags_NoScrollWithMouse);
  // The padding is read when the child begins, so it is taken off at once and does not reach
  // windows opened inside.
  ImGui::PopStyleVar();
  if (!open) {
    ImGui::EndChild();
    return;
  }
  // The child window's own id, mixed into the ids of the panel's parts so that they differ from
  // equal names in other windows.
  const ImGuiID seed = ImGui::GetCurrentWindow()->IDStack.back();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  app.ui.focus.regions.layers = area;
  // Assistive tools are told which of the panel's three views fills it.
  const std::string_view pane = app.ui.version_history.open ? "Version history"
                                : app.ui.left_tab == 1       ? "Assets"
                                                             : "Layers";
  a11y_publish(memory, A11yNode{.id = widget_id("left_panel_pane"),
                                .role = A11yRole::Pane,
                                .bounds = area,
                                .label = std::string(tr(pane))});
  // A press anywhere else gives the arrow keys back to the canvas.
  const ImGuiIO& io = ImGui::GetIO();
  const bool pressed = std::any_of(std::begin(io.MouseClicked), std::end(io.MouseClicked), [](bool b) { return b; });
  if (pressed && !area.contains(io.MousePos.x, io.MousePos.y)) app.ui.layers_have_focus = false;
  if (app.ui.version_history.open) {
    version_history_panel(app, area);
    ImGui::EndChild();
    return;
  }
  float top = file_header(app, area, tokens, seed);
  if (app.ui.left_tab == 1) {
    assets_panel(app, {area.min_x, top, area.max_x, area.max_y}, frame);
    ImGui::EndChild();
    return;
  }

  // Pages section.
  const Rect header{area.min_x, top, area.max_x, top + kPagesHeaderHeight};
  const float cy = (header.min_y + header.max_y) / 2;
  // Find opens Find and replace afresh, dropping what it held before. Its
  // square reaches into the toggle's area, so it is sensed first and takes
  // the pointer there.
  if (square_button(part_id(seed, "lsearch", 0), square(header.max_x - 50.0f, cy, 24.0f), Icon::Search,
                    label_with_shortcut(tr("Find"), "edit.findReplace"), tokens)) {
    open_find_replace(app.ui);
  }
  {
    const Rect toggle{header.min_x, header.min_y, header.max_x - 40.0f, header.max_y};
    const ImGuiID id = part_id(seed, "pages_toggle", 0);
    const Pressed p = sense(id, toggle);
    ItemResponse response = response_of(id, toggle, p);
    describe_combo(memory, response, tr("Pages"), {}, app.ui.pages_expanded);
    text_at(dl, header.min_x + 16.0f, cy, tr("Pages"), 11.0f, tokens.text, semibold_font());
    // Takes effect in this frame, as the list below looks at pages_expanded after this.
    if (p.clicked) app.ui.pages_expanded = !app.ui.pages_expanded;
  }
  if (square_button(part_id(seed, "addpage", 0), square(header.max_x - 22.0f, cy, 24.0f), Icon::Plus,
                    tr("Add new page"), tokens)) {
    (void)app.run_command("page.add", json::Value(json::Object{}));
  }
  top = header.max_y;
  // The tab is asked for after the buttons, as page.add may have changed the document by then.
  if (const engine::OpenDoc* tab = app.engine.active_tab(); tab && app.ui.pages_expanded) {
    top = page_list(app, *tab, top, area, tokens, seed);
    dl->AddLine(ImVec2(area.min_x, top + 0.5f), ImVec2(area.max_x, top + 0.5f), tokens.border, 1.0f);
    top += 1.0f;
  }
  // Takes the height that the headers and the pages leave, so opening the pages list shortens it.
  layers_panel(app, {area.min_x, top, area.max_x, area.max_y}, frame);
  ImGui::EndChild();
}

}  // namespace sketvane::ui
