/*
 * Draws the home screen in immediate mode: a sidebar that picks a section, and beside it the
 * online files, the templates or the Recents page. home_page is the entry point and home_screen
 * stacks the Recents page from top to bottom. In the recent files table, drawing and acting are
 * kept apart: rows, cards and controls hand back a RecentsAction, and carry_out runs at most one
 * of them after the table has been laid out. Selection, file metadata and thumbnails live in
 * app.recents, which is created on first use, while sort order and view are kept in the
 * preferences. A join in progress is remembered in app.ui.pending_join across frames until its
 * session has its history or is gone.
 */
#include "ui/home/home_page.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "doc/tree/file_kind.hpp"
#include "engine/templates/catalogue.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/file_actions.hpp"
#include "base/utf8.hpp"
#include "ui/home/home_draw_p.hpp"
#include "ui/home/home_pages_p.hpp"
#include "ui/home/join_code.hpp"
#include "ui/home/new_file_cards.hpp"
#include "ui/home/recents_reader.hpp"
#include "ui/home/recents_rows.hpp"
#include "ui/icons.hpp"
#include "ui/layers/recent_sort_menu.hpp"
#include "ui/right/home_content_frame.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/text_faces.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/ui_inspect.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;
using namespace home_draw;

namespace {

// Shared by sidebar and home_page: the content starts exactly where the sidebar ends. The rows run
// from 8 to 232, which leaves 8 free on either side, so changing this width means changing the
// row's right end too.
constexpr float kSidebarWidth = 240.0f;
constexpr Rgba kBrandBlue = hex(0x0D99FF);
constexpr Rgba kWhite = hex(0xFFFFFF);

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// Whole seconds since the epoch. A clock set before the epoch gives a negative count, which
// becomes 0 here instead of wrapping to a huge unsigned value.
std::uint64_t unix_now() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// ---- the sidebar

struct SectionRow {
  // Written to app.ui.home_section on a click. home_page compares that field with the literal 1
  // for the online page, so these numbers can't be reordered on their own.
  std::uint8_t section;
  Icon icon;
  std::string_view label;
};
constexpr std::array<SectionRow, 3> kSections = {{{0, Icon::Home, "Recents"},
                                                  {1, Icon::Online, "Online"},
                                                  {2, Icon::Assets, "Templates"}}};

// Rows are 32 high at a pitch of 34, so row 1 runs from 102 to 134 below the top. Each row is
// sensed before it is painted, because its fill depends on hover and on whether its section is
// current.
void sidebar(EditorApp& app, const UiTokens& t, const Rect& a) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddLine(v(a.min_x + kSidebarWidth - 0.5f, a.min_y), v(a.min_x + kSidebarWidth - 0.5f, a.max_y), t.border, 1.0f);
  paint_icon(dl, {a.min_x + 16, a.min_y + 20, a.min_x + 36, a.min_y + 40}, Icon::Logo, kBrandBlue,
             pixels_per_point());
  text_left(dl, semibold_font(14.0f), a.min_x + 44, a.min_y + 30, t.text, "tallowbay UI");
  for (std::size_t i = 0; i < kSections.size(); ++i) {
    const SectionRow& s = kSections[i];
    const float top = a.min_y + 68 + 34.0f * static_cast<float>(i);
    const Rect row{a.min_x + 8, top, a.min_x + 232, top + 32};
    // The id is built from the untranslated label, so a row keeps its identity when the interface
    // language changes.
    const ItemResponse r = sense_area(row, widget_id("home_section", s.label));
    const bool current = app.ui.home_section == s.section;
    describe_toggle(memory(), r, tr(s.label), current);
    if (current) {
      fill(dl, row, t.bg_selected, 5);
    } else if (r.hovered) {
      fill(dl, row, t.bg_hover, 5);
    }
    if (r.has_focus) stroke(dl, row, t.focus, 5, 2);
    const float cy = (row.min_y + row.max_y) / 2;
    paint_icon(dl, {row.min_x + 10, cy - 8, row.min_x + 26, cy + 8}, s.icon, t.icon, pixels_per_point());
    text_left(dl, ui_font(12.0f), a.min_x + 44, cy, t.text, tr(s.label));
    // The row's own highlight was painted before this assignment and catches up on the next frame.
    // The content follows at once, as home_page reads the section after calling sidebar.
    if (r.clicked) app.ui.home_section = s.section;
  }
}

// ---- shared rows

void page_title(Rgba colour, std::string_view text) {
  const KitFont font = semibold_font(18.0f);
  // Space is taken from the layout first and the text is then painted into it, so the same
  // rectangle serves both the drawing and the accessibility heading.
  const Rect r = allocate(text_width(font, text), 24);
  text_left(ImGui::GetWindowDrawList(), font, r.min_x, (r.min_y + r.max_y) / 2, colour, text);
  publish_heading(text, r);
  space(24);
}

// Brings its own spacing, 28 above and 12 below, so callers add none. Unlike page_title it
// publishes no heading node.
void group_label(Rgba colour, std::string_view text) {
  space(28);
  const KitFont font = semibold_font(12.0f);
  const Rect r = allocate(text_width(font, text), 16);
  text_left(ImGui::GetWindowDrawList(), font, r.min_x, (r.min_y + r.max_y) / 2, colour, text);
  space(12);
}

// ---- the tips

struct Tip {
  // The command is used only to look up a keyboard shortcut to show beside the title; clicking a
  // tip runs nothing. Title and description are passed through tr when drawn.
  std::string_view title, description, command;
};
constexpr std::array<Tip, 6> kTips = {{
    {"Draw a frame", "Pick the Frame tool, then drag on the canvas or choose a device size", "tool.frame"},
    {"Add auto layout", "Select layers and they space themselves as their content changes", "layout.add"},
    {"Make a component", "Turn a layer into a component, reuse it, and change every copy at once",
     "component.create"},
    {"Prototype", "Link frames on the Prototype tab, then present the flow", "proto.present"},
    {"Share with a code", "Start sharing with the Share button, then pass on the code it gives", "collab.share"},
    {"Export", "Export frames and layers as PNG, JPG, SVG or PDF", "file.export"},
}};

// ImGui turns wrapping off for a wrap width of zero or less, so the width is held at 1 or more to
// keep a very narrow column from printing one long line.
void wrapped_text_at(ImDrawList* dl, const KitFont& font, float x, float y, float width, Rgba colour,
                     std::string_view text) {
  if (text.empty()) return;
  dl->AddText(face(font), font.size, v(x, y), colour, text.data(), text.data() + text.size(), std::max(width, 1.0f));
}

// tips_card decides the card's size and column count from the width available. The column count is
// used as a divisor and in a remainder, so it must be at least 1.
void getting_started(EditorApp& app, const UiTokens& t) {
  space(28);
  const TipsCard card = tips_card(ImGui::GetContentRegionAvail().x);
  const Rect c = allocate(card.width, card.height);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  fill(dl, c, t.bg_field, 8);
  text_left(dl, semibold_font(13.0f), c.min_x + 16, c.min_y + 24, t.text, tr("Getting started"));
  if (icon_button_at({c.max_x - 36, c.min_y + 12, c.max_x - 12, c.min_y + 36}, widget_id("tips_close"), Icon::Close,
                     tr("Hide these tips (Getting started in the Help menu shows them again)"))) {
    // The change goes through the command and the preferences are then saved at once, if the host
    // offers saving. The rest of the card is still drawn in this frame; home_screen leaves it out
    // once getting_started_dismissed is set.
    app.run_command("help.gettingStarted", json::Value(json::Object{{"show", json::Value(false)}}));
    if (app.host.save_prefs) app.host.save_prefs(app.engine.prefs);
  }
  // The 32 is the padding of 16 on both sides. With a card 632 wide and 3 columns, each column is
  // 200, and the tip at index 4 falls in column 1, row 1, so it starts 216 from the card's left
  // and 110 from its top.
  const float cw = (card.width - 32) / static_cast<float>(card.columns);
  for (std::size_t i = 0; i < kTips.size(); ++i) {
    const float column = static_cast<float>(i % static_cast<std::size_t>(card.columns));
    const float row = static_cast<float>(i / static_cast<std::size_t>(card.columns));
    const float x0 = c.min_x + 16 + column * cw, y0 = c.min_y + 48 + row * 62;
    fill(dl, {x0, y0 + 2, x0 + 20, y0 + 22}, t.bg, 10);
    text_centred(dl, semibold_font(10.0f), x0 + 10, y0 + 12, t.text_secondary, std::to_string(i + 1));
    const std::string_view title = tr(kTips[i].title);
    const KitFont title_font = semibold_font(12.0f);
    text_left(dl, title_font, x0 + 30, y0 + 12, t.text, title);
    if (auto shortcut = shortcut_for_command(kTips[i].command)) {
      text_left(dl, ui_font(11.0f), x0 + 30 + text_width(title_font, title) + 8, y0 + 12, t.text_tertiary,
                platform_key_label(*shortcut));
    }
    // The text starts 30 into its column, past the number, and the remaining 16 of the 46 keeps it
    // clear of the next column.
    wrapped_text_at(dl, ui_font(11.0f), x0 + 30, y0 + 24, cw - 46, t.text_secondary, tr(kTips[i].description));
  }
}

// ---- open files

void file_row_paint(const UiTokens& t, const Rect& rect, bool hovered, std::optional<Icon> icon, Rgba icon_colour,
                    std::string_view name, Rgba name_colour, std::string_view secondary, float secondary_size,
                    Rgba secondary_colour) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (hovered) fill(dl, rect, t.bg_hover, 5);
  const float cy = (rect.min_y + rect.max_y) / 2;
  if (icon) paint_icon(dl, {rect.min_x + 8, cy - 8, rect.min_x + 24, cy + 8}, *icon, icon_colour, pixels_per_point());
  const KitFont sec = ui_font(secondary_size);
  const float sec_w = text_width(sec, secondary);
  text_right(dl, sec, rect.max_x - 8, cy, secondary_colour, secondary);
  const KitFont name_font = ui_font(12.0f);
  // The secondary text is measured and placed first, and the name is shortened to what is left. A
  // row 640 wide with a secondary text of 200 leaves the name 640 - 32 - 200 - 44 = 364; the floor
  // of 40 keeps the limit positive in narrow rows.
  const float room = std::max(rect.max_x - rect.min_x - 32 - sec_w - 44, 40.0f);
  text_left(dl, name_font, rect.min_x + 32, cy, name_colour, fit_label(name, room, name_font));
}

void open_files(EditorApp& app, const UiTokens& t) {
  group_label(t.text_secondary, tr("Open files"));
  // The click is only noted in the loop and acted on after it. The loop holds a reference into
  // app.engine.tabs, which would dangle if a command changed the tabs while the rows were being
  // drawn.
  std::optional<std::size_t> chosen;
  for (std::size_t n = 0; n < app.engine.tabs.size(); ++n) {
    const auto& tab = app.engine.tabs[n];
    const Rect row = allocate(std::min(ImGui::GetContentRegionAvail().x, 640.0f), 36);
    // The id comes from the tab's own id and not from its position, so a row keeps its focus and
    // state when tabs before it are closed. The command below does take the position.
    const ItemResponse r = sense_area(row, widget_id("open", tab.id));
    const std::string& name = tab.document->name;
    describe_button(memory(), r, name);
    if (r.hovered) show_tooltip(name);
    file_row_paint(t, row, r.hovered, Icon::Logo, kBrandBlue, name, t.text, tab.path.value_or(""), 11,
                   t.text_secondary);
    if (r.has_focus) stroke(ImGui::GetWindowDrawList(), row, t.focus, 5, 2);
    if (r.clicked) chosen = n;
  }
  if (chosen) {
    app.run_command("doc.switch", json::Value(json::Object{{"index", json::Value(*chosen)}}));
    app.ui.home_forced = false;
  }
}

// ---- join with a code

void join_with_code(EditorApp& app, const UiTokens& t) {
  group_label(t.text_secondary, tr("Join with a code"));
  ImGui::BeginGroup();
  ImGui::PushItemWidth(540);
  const JoinStarted started = join_code_row(app, 260);
  ImGui::PopItemWidth();
  // Set only when a join has begun, so an earlier pending join stays in place on the other frames.
  // The status line below reads the same field and can therefore appear in the frame of the click.
  if (started.joined) app.ui.pending_join = started.session;
  if (app.ui.pending_join) join_status_line(app, t, *app.ui.pending_join);
  ImGui::EndGroup();
}

// ---- the recent files table

struct RecentsAction {
  // The kind decides which fields count: path for Open, Reveal and Remove, sort for SetSort, list
  // for SetView. The others keep their defaults and carry_out does not read them.
  enum class Kind : std::uint8_t { Open, Reveal, Remove, SetSort, SetView } kind = Kind::Open;
  std::string path;
  RecentsSort sort;
  bool list = false;
};
// This and the two builders below fill in just the fields their kind uses, so an action is best
// made through them and not by hand.
RecentsAction path_action(RecentsAction::Kind kind, std::string path) {
  RecentsAction a;
  a.kind = kind;
  a.path = std::move(path);
  return a;
}
RecentsAction sort_action(RecentsSort sort) {
  RecentsAction a;
  a.kind = RecentsAction::Kind::SetSort;
  a.sort = sort;
  return a;
}
RecentsAction view_action(bool list) {
  RecentsAction a;
  a.kind = RecentsAction::Kind::SetView;
  a.list = list;
  return a;
}

// Document and Fig files don't reach this from kind_badge, which draws them with the logo first.
// The default covers the kinds that have no icon of their own.
Icon kind_icon(doc::FileKind kind) {
  switch (kind) {
    case doc::FileKind::Svg: return Icon::Vector;
    case doc::FileKind::Image: return Icon::Image;
    default: return Icon::Page;
  }
}

void kind_badge(ImDrawList* dl, const UiTokens& t, float left, float top, std::string_view path) {
  const Rect badge{left, top, left + 16, top + 16};
  // The kind is worked out from the path alone, so the badge can be drawn before the file's
  // metadata has arrived and also for a file that no longer exists.
  const doc::FileKind kind = doc::file_kind_from_extension(path);
  if (kind == doc::FileKind::Document || kind == doc::FileKind::Fig) {
    fill(dl, badge, kBrandBlue, 4);
    paint_icon(dl, {badge.min_x + 3, badge.min_y + 3, badge.max_x - 3, badge.max_y - 3}, Icon::Logo, kWhite,
               pixels_per_point());
    return;
  }
  fill(dl, badge, t.bg_field, 4);
  paint_icon(dl, {badge.min_x + 2, badge.min_y + 2, badge.max_x - 2, badge.max_y - 2}, kind_icon(kind),
             t.icon_secondary, pixels_per_point());
}

// Row and card behaviour shared by the list and the grid.
std::optional<RecentsAction> recent_item_interaction(EditorApp& app, RecentsState& state, const ItemResponse& r,
                                                     const RecentRow& row, std::uint64_t now) {
  const bool gained = r.has_focus && !ImGui::IsItemFocused() ? false : r.has_focus;
  const std::string hover = recent_hover_text(row, now);
  describe_button(memory(), r, hover);
  if (r.hovered) show_tooltip(hover);
  // Focus moves the selection only while ImGui shows its keyboard highlight, so focus that merely
  // rests on an item after a mouse click doesn't select it again.
  if (gained && state.selected != row.path && ImGui::GetIO().NavVisible) state.selected = row.path;
  const bool hovered_now = r.hovered;
  // The false turns off key repeat, so holding Enter opens the file once. Returning here also
  // skips the click handling and the menu for this frame.
  if ((r.has_focus && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) ||
      (hovered_now && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))) {
    return path_action(RecentsAction::Kind::Open, row.path);
  }
  // A right click selects the item as well as opening its menu, so the highlighted item is the one
  // the menu acts on.
  const bool secondary = hovered_now && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
  if (r.clicked || secondary) {
    state.selected = row.path;
    // arrow_keys finds the current item by comparing ImGui's focus id with ids cast in this same
    // way, so a click here is what lets the arrow keys carry on from this item.
    ImGui::SetFocusID(static_cast<ImGuiID>(r.id), ImGui::GetCurrentWindow());
  }
  std::optional<RecentsAction> picked;
  PopupSettings settings;
  settings.popup_id = popup_id_of(r.id);
  // The menu stays where the click opened it.
  const WidgetId at_id = widget_id("home_recent_menu_at", row.path);
  // The click position is stored under an id made from the path, because the menu is drawn again
  // on later frames when the mouse has moved. Without a stored point it falls back to the item's
  // lower left corner.
  if (secondary) {
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    memory().store(at_id, Point{mouse.x, mouse.y});
  }
  settings.position = memory().get<Point>(at_id).value_or(Point{r.rect.min_x, r.rect.max_y});
  settings.toggle = secondary;
  show_popup(settings, [&] {
    if (menu_item(tr("Open"))) picked = path_action(RecentsAction::Kind::Open, row.path);
    // The file check has to come before menu_item, since calling menu_item is what draws the
    // entry. A file that is missing, or whose metadata isn't known yet, gets no such entry.
    if (row.meta && row.meta->exists && menu_item(tr(reveal_label()))) {
      picked = path_action(RecentsAction::Kind::Reveal, row.path);
    }
    ImGui::Separator();
    if (menu_item(tr("Remove from recents"))) picked = path_action(RecentsAction::Kind::Remove, row.path);
    if (picked) ImGui::CloseCurrentPopup();
  });
  (void)app;
  return picked;
}

// Moves selection and focus together from the focused item. ids and rows must match index for
// index, so this runs after the whole list or grid has been laid out. If no item has focus,
// nothing happens.
void arrow_keys(RecentsState& state, const std::vector<RecentRow>& rows, const std::vector<WidgetId>& ids, bool grid,
                std::size_t columns) {
  const ImGuiIO& io = ImGui::GetIO();
  // Arrows held with a modifier are left alone, so that they don't move the selection here.
  if (io.KeyCtrl || io.KeyShift || io.KeyAlt || io.KeySuper) return;
  const ImGuiID focused = ImGui::GetFocusID();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (static_cast<ImGuiID>(ids[i]) != focused) continue;
    constexpr std::array<std::pair<ImGuiKey, ArrowKey>, 4> keys = {{{ImGuiKey_RightArrow, ArrowKey::Right},
                                                                   {ImGuiKey_LeftArrow, ArrowKey::Left},
                                                                   {ImGuiKey_DownArrow, ArrowKey::Down},
                                                                   {ImGuiKey_UpArrow, ArrowKey::Up}}};
    for (const auto& [key, arrow] : keys) {
      if (!ImGui::IsKeyPressed(ImGui::GetKeyIndex(key))) continue;
      // An empty target means there is nowhere to go in that direction, and selection and focus
      // stay put. Only the first pressed key in the table's order is handled in a frame, so Right
      // wins over Down.
      if (auto target = recents_arrow_target(arrow, i, rows.size(), grid, columns)) {
        state.selected = rows[*target].path;
        ImGui::SetFocusID(static_cast<ImGuiID>(ids[*target]), ImGui::GetCurrentWindow());
      }
      return;
    }
    return;
  }
}

struct RecentsFrame {
  // Read once per frame and handed to the list or the grid, so that all relative dates in one
  // frame are counted from the same moment. time is ImGui's clock for the fades, not the time of
  // day.
  std::uint64_t now = 0;
  double time = 0;
  bool reduce_motion = false;
  bool has_created = false;
  RecentsSort sort;
};

// Draws the header and the rows and returns what was asked for without carrying it out. The date
// columns have a fixed width counted from the right edge, and the name column takes the rest.
std::optional<RecentsAction> recents_list(EditorApp& app, RecentsState& state, const UiTokens& t,
                                          const std::vector<RecentRow>& rows, const RecentsFrame& f) {
  std::optional<RecentsAction> header_action, row_action;
  const float avail = ImGui::GetContentRegionAvail().x;
  const float c = recents_date_column_width(avail);
  struct Column {
    RecentsSortKey key;
    std::string_view label;
  };
  std::vector<Column> columns = {{RecentsSortKey::Name, "Name"}, {RecentsSortKey::Modified, "Last modified"}};
  if (f.has_created) columns.push_back({RecentsSortKey::Created, "Created"});
  const std::size_t n = columns.size();
  const Rect header = allocate(avail, 32);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  auto column_rect = [&](std::size_t i, float top, float bottom) {
    // For a header 900 wide, date columns of 150 and three columns, the name gets 0 to 600, column
    // 1 gets 600 to 750 and column 2 gets 750 to 900. Header cells and rows share this function,
    // which keeps them lined up.
    if (i == 0) return Rect{header.min_x, top, header.max_x - static_cast<float>(n - 1) * c, bottom};
    const float right = header.max_x - static_cast<float>(n - 1 - i) * c;
    return Rect{right - c, top, right, bottom};
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Rect cell = column_rect(i, header.min_y, header.max_y);
    const std::string_view label = tr(columns[i].label);
    // Identified by the key's name and not by the translated label, so the cell's id doesn't
    // depend on the language.
    const ItemResponse r = sense_area(cell, widget_id("home_recents_header", recents_sort_key_name(columns[i].key)));
    const std::string hover = tr_fill("Sort by {column}", {{"column", std::string(label)}});
    describe_button(memory(), r, label);
    if (r.hovered) show_tooltip(hover);
    if (r.hovered) fill(dl, cell, t.bg_hover, 4);
    const float cy = (cell.min_y + cell.max_y) / 2;
    if (columns[i].key == f.sort.key) {
      const KitFont font = semibold_font(11.0f);
      text_left(dl, font, cell.min_x + 12, cy, t.text, label);
      const float ix = cell.min_x + 12 + text_width(font, label) + 5;
      paint_icon(dl, {ix, cy - 5, ix + 10, cy + 5}, f.sort.descending ? Icon::Chevron : Icon::ChevronUp,
                 t.icon_secondary, pixels_per_point());
    } else {
      text_left(dl, ui_font(11.0f), cell.min_x + 12, cy, t.text_secondary, label);
    }
    if (r.has_focus) stroke(dl, cell, t.focus, 4, 2);
    if (r.clicked) {
      header_action = sort_action(header_click_sort(f.sort, columns[i].key));
    }
  }
  dl->AddLine(v(header.min_x, header.max_y - 0.5f), v(header.max_x, header.max_y - 0.5f), t.border, 1.0f);
  std::vector<WidgetId> ids;
  for (const RecentRow& row : rows) {
    const Rect r = allocate(avail, 44);
    const ItemResponse resp = sense_area(r, widget_id("home_recent_file", row.path));
    // Ids are collected and input handled before the visibility test. Skipping scrolled-out rows
    // any earlier would break the match between ids and rows that arrow_keys relies on, and the
    // arrows could no longer reach them.
    ids.push_back(resp.id);
    if (auto a = recent_item_interaction(app, state, resp, row, f.now)) row_action = a;
    if (!visible(r)) continue;
    // The selection fill replaces both the hover fill and the focus outline, so a selected row
    // looks the same with or without focus.
    if (state.selected == row.path) {
      fill(dl, r, t.bg_selected, 5);
    } else {
      if (resp.hovered) fill(dl, r, t.bg_hover, 5);
      if (resp.has_focus) stroke(dl, r, t.focus, 5, 2);
    }
    const float cy = (r.min_y + r.max_y) / 2;
    kind_badge(dl, t, r.min_x + 12, cy - 8, row.path);
    const Rect name_col = column_rect(0, r.min_y, r.max_y);
    const KitFont name_font = ui_font(12.0f);
    // The 52 is the 40 before the name, which holds the badge, plus 12 left free before the first
    // date column.
    text_left(dl, name_font, r.min_x + 40, cy, t.text, fit_label(row.name, name_col.max_x - name_col.min_x - 52, name_font));
    for (std::size_t i = 1; i < n; ++i) {
      const Rect cell = column_rect(i, r.min_y, r.max_y);
      std::string text;
      // While metadata is unknown the date cells stay blank. A missing file says so once, under
      // the modified column, and its created cell stays blank.
      if (row.meta) {
        if (!row.meta->exists && columns[i].key == RecentsSortKey::Modified) {
          text = tr("File not found");
        } else if (row.meta->exists) {
          const auto time = columns[i].key == RecentsSortKey::Created ? row.meta->created : row.meta->modified;
          if (time) text = relative_date(f.now, *time);
        }
      }
      const KitFont font = ui_font(11.5f);
      text_left(dl, font, cell.min_x + 12, cy, t.text_secondary, fit_label(text, c - 16, font));
    }
    Rgba line = t.border;
    // Takes one 8-bit channel down to 0.6 of its value and puts it back in its place: 200 becomes
    // 120. The result never exceeds 153, so it can't spill into the next channel. All four
    // channels are scaled, alpha included, which makes row lines fainter than the header's.
    const auto scale = [](Rgba x, int shift) {
      return static_cast<Rgba>(std::lround(static_cast<float>((x >> shift) & 0xFF) * 0.6f)) << shift;
    };
    line = scale(t.border, 0) | scale(t.border, 8) | scale(t.border, 16) | scale(t.border, 24);
    dl->AddLine(v(r.min_x, r.max_y - 0.5f), v(r.max_x, r.max_y - 0.5f), line, 1.0f);
  }
  arrow_keys(state, rows, ids, false, 1);
  // If a row and a header both produced an action in one frame, the row's is kept and the header's
  // is dropped.
  return row_action ? row_action : header_action;
}

std::optional<RecentsAction> recents_grid_cards(EditorApp& app, RecentsState& state, const UiTokens& t,
                                                const std::vector<RecentRow>& rows, const RecentsFrame& f) {
  std::optional<RecentsAction> action;
  const RecentsGrid g = recents_grid(ImGui::GetContentRegionAvail().x);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  bool fading = false;
  std::vector<WidgetId> ids;
  // Cards are laid out in bands of one row each: 7 files in 3 columns start bands at 0, 3 and 6,
  // and the last band holds a single card. The column count must be at least 1, or the loop would
  // not advance.
  for (std::size_t start = 0; start < rows.size(); start += static_cast<std::size_t>(g.columns)) {
    const Rect band = allocate(ImGui::GetContentRegionAvail().x, g.card_height);
    for (std::size_t i = start; i < std::min(rows.size(), start + static_cast<std::size_t>(g.columns)); ++i) {
      const RecentRow& row = rows[i];
      const float left = band.min_x + static_cast<float>(i - start) * (g.card_width + kRecentsCardGap);
      const Rect card{left, band.min_y, left + g.card_width, band.min_y + g.card_height};
      const ItemResponse r = sense_area(card, widget_id("home_recent_file", row.path));
      ids.push_back(r.id);
      if (auto a = recent_item_interaction(app, state, r, row, f.now)) action = a;
      const bool shown = visible(card);
      // A thumbnail is requested only for a card in view whose file is known to exist, so a long
      // list doesn't ask for pictures that nobody has scrolled to.
      if (shown && row.meta && row.meta->exists) state.request_thumbnail(row.path, *row.meta, true);
      if (!shown) continue;
      // The line between picture and caption; the well lies above it and the badge, name and
      // subtitle are placed below it.
      const float T = card.min_y + g.thumb_height;
      const Rect well{card.min_x + 1, card.min_y + 1, card.max_x - 1, T - 1};
      // Until metadata arrives the card is a skeleton, with plain boxes about where the badge,
      // name and subtitle will go. Clicks and the menu already work, as input was handled above.
      if (!row.meta) {
        fill(dl, card, t.bg, 8);
        fill(dl, well, t.bg_field, 7, ImDrawFlags_RoundCornersTop);
        fill(dl, {left + 16, T + 20, left + 32, T + 36}, t.bg_field, 4);
        fill(dl, {left + 44, T + 17, left + 44 + 0.45f * g.card_width, T + 26}, t.bg_field, 3);
        fill(dl, {left + 44, T + 32, left + 44 + 0.3f * g.card_width, T + 40}, t.bg_field, 3);
        stroke(dl, card, t.border, 8, 1);
        continue;
      }
      fill(dl, card, r.hovered ? t.bg_hover : t.bg, 8);
      fill(dl, well, t.bg_sunken, 7, ImDrawFlags_RoundCornersTop);
      const RecentFileInfo* info = state.info(row.path);
      // The page icon stands in for a missing file, or for a thumbnail result with neither a
      // texture nor a page colour. While no result has come in, the well is left empty, so the
      // icon doesn't flash up before a picture.
      const bool placeholder =
          !row.meta->exists || (info && info->thumb && !info->thumb->texture && !info->thumb->page_colour);
      if (row.meta->exists && info && info->thumb) {
        const RecentThumb& thumb = *info->thumb;
        // Goes from 0 to 1 over 0.2 seconds: 0.05 seconds after fade_start it is 0.25. With
        // reduced motion the picture appears at full strength at once.
        const float fade =
            f.reduce_motion ? 1.0f : static_cast<float>(std::clamp((f.time - thumb.fade_start) / 0.2, 0.0, 1.0));
        if (fade < 1.0f) fading = true;
        if (thumb.page_colour) {
          const Rgba c = *thumb.page_colour;
          Rgba scaled = 0;
          // Multiplies each of the four 8-bit channels by the fade, alpha included, so at 0.25 a
          // channel of 200 is drawn as 50.
          for (int shift = 0; shift < 32; shift += 8) {
            scaled |= static_cast<Rgba>(std::lround(static_cast<float>((c >> shift) & 0xFF) * fade)) << shift;
          }
          fill(dl, well, scaled, 7, ImDrawFlags_RoundCornersTop);
        }
        if (thumb.texture) {
          const float h = well.max_y - well.min_y, w = well.max_x - well.min_x;
          // The picture keeps its proportions and a margin of 5% of the well's height on each
          // side. In a well of 200 by 100 the margin is 5, so a 400 by 300 picture is scaled by
          // the smaller of 90/300 and 190/400, which is 0.3, and drawn 120 by 90. Small pictures
          // are enlarged by the same rule, and a side of 0 counts as 1 to avoid dividing by zero.
          const float m = 0.05f * h;
          const float scale = std::min((h - 2 * m) / std::max<float>(static_cast<float>(thumb.height), 1),
                                       (w - 2 * m) / std::max<float>(static_cast<float>(thumb.width), 1));
          const float pw = static_cast<float>(thumb.width) * scale, ph = static_cast<float>(thumb.height) * scale;
          const float cx = (well.min_x + well.max_x) / 2, cy = (well.min_y + well.max_y) / 2;
          dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(*thumb.texture)),
                       v(cx - pw / 2, cy - ph / 2), v(cx + pw / 2, cy + ph / 2), v(0, 0), v(1, 1),
                       rgba(255, 255, 255, static_cast<std::uint8_t>(std::lround(fade * 255))));
        }
      }
      if (placeholder) {
        const float cx = (well.min_x + well.max_x) / 2, cy = (well.min_y + well.max_y) / 2;
        paint_icon(dl, {cx - 14, cy - 14, cx + 14, cy + 14}, Icon::Page, t.icon_secondary, pixels_per_point());
      }
      dl->AddLine(v(card.min_x, T - 0.5f), v(card.max_x, T - 0.5f), t.border, 1.0f);
      kind_badge(dl, t, left + 16, T + 21, row.path);
      const KitFont name_font = semibold_font(12.5f);
      text_left(dl, name_font, left + 44, T + 21, t.text, fit_label(row.name, g.card_width - 56, name_font));
      const KitFont sub_font = ui_font(11.5f);
      text_left(dl, sub_font, left + 44, T + 38, t.text_secondary,
                fit_label(recent_subtitle(row, f.now), g.card_width - 56, sub_font));
      if (state.selected == row.path) {
        stroke(dl, card, kBrandBlue, 8, 2);
      } else {
        stroke(dl, card, r.hovered ? t.border_strong : t.border, 8, 1);
        if (r.has_focus) stroke(dl, card, t.focus, 8, 2);
      }
    }
    space(kRecentsCardGap);
  }
  // A fade needs further frames even when no input arrives, so another one is requested straight
  // away while any visible card is still fading. Once all have finished, the requests stop.
  if (fading && app.frame_repaint) app.frame_repaint(0.0);
  arrow_keys(state, rows, ids, true, static_cast<std::size_t>(g.columns));
  return action;
}

std::string_view sort_label(RecentsSortKey key) {
  switch (key) {
    case RecentsSortKey::Name: return "Alphabetical";
    case RecentsSortKey::Created: return "Date created";
    case RecentsSortKey::Modified: return "Last modified";
  }
  // Reached only by a value that matches none of the enumerators; it then reads the same as
  // sorting by modification.
  return "Last modified";
}

// The one place where an action from the recent files table takes effect. Removing, sorting and
// changing the view alter the preferences, so each of them saves; opening and revealing do not
// save here.
void carry_out(EditorApp& app, const RecentsAction& a) {
  const auto save = [&] {
    if (app.host.save_prefs) app.host.save_prefs(app.engine.prefs);
  };
  switch (a.kind) {
    case RecentsAction::Kind::Open:
      // The home screen is left only if the command reports success, so a file that fails to open
      // leaves the user on this page.
      if (app.run_command("file.open", json::Value(json::Object{{"path", json::Value(a.path)}}))) {
        app.ui.home_forced = false;
      }
      return;
    case RecentsAction::Kind::Reveal:
      if (app.host.show_in_folder) app.host.show_in_folder(a.path);
      return;
    case RecentsAction::Kind::Remove:
      (void)app.run_command("file.openRecent", json::Value(json::Object{{"remove", json::Value(a.path)}}));
      save();
      return;
    case RecentsAction::Kind::SetSort:
      set_recents_sort(a.sort.descending, static_cast<std::uint8_t>(a.sort.key), app.engine.prefs);
      save();
      return;
    case RecentsAction::Kind::SetView:
      set_recents_view(a.list, app.engine.prefs);
      save();
      return;
  }
}

// Created on the first drawing of the table, because it needs the host's wake callback and the
// thumbnail textures. home_recents_json tests app.recents directly and does not call this, so that
// a query doesn't create the state.
RecentsState& recents_state(EditorApp& app) {
  if (!app.recents) app.recents = std::make_unique<RecentsState>(app.host.wake, gl_thumbnail_textures());
  return *app.recents;
}

std::vector<RecentRow> recent_rows(const RecentsState& state, std::span<const std::string> paths,
                                   const RecentsSort& sort) {
  std::vector<RecentRow> rows;
  for (const std::string& path : paths) {
    RecentRow row;
    row.path = path;
    row.name = recent_display_name(path);
    // Rows without known info keep an empty meta, which the list shows as blank dates and the grid
    // as a skeleton card. An empty meta means not known yet, which differs from a meta whose
    // exists is false.
    if (const RecentFileInfo* info = state.info(path)) row.meta = info->meta;
    rows.push_back(std::move(row));
  }
  sort_recent_rows(rows, sort);
  return rows;
}

// The order matters: the state is refreshed with the current paths first, the rows are then built
// from it, and has_created is read from the rows.
void recent_files_table(EditorApp& app, const UiTokens& t) {
  const std::vector<std::string> paths = listed_recent_paths(app.engine.prefs);
  RecentsFrame f;
  f.now = unix_now();
  f.time = ImGui::GetTime();
  f.reduce_motion = app.engine.prefs.reduce_motion || (app.host.system_reduce_motion && app.host.system_reduce_motion());
  const bool list = recents_as_list(app.engine.prefs);
  f.sort = recents_sort_setting(app.engine.prefs);
  RecentsState& state = recents_state(app);
  state.refresh(static_cast<std::uint64_t>(ImGui::GetFrameCount()), f.time, paths);
  const std::vector<RecentRow> rows = recent_rows(state, paths, f.sort);
  // One file with a creation time is enough to bring in the Created column and to pass that on to
  // the sort menu. If no file has one, the column is left out.
  f.has_created = std::any_of(rows.begin(), rows.end(), [](const RecentRow& r) { return r.meta && r.meta->created; });

  // The title row.
  space(28);
  const Rect title = allocate(ImGui::GetContentRegionAvail().x, 24);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  text_left(dl, semibold_font(12.0f), title.min_x, (title.min_y + title.max_y) / 2, t.text_secondary,
            tr("Recent files"));
  std::optional<RecentsAction> control_action;
  // The view switch and the sort button are placed on the title row by moving the layout cursor
  // back up. The position saved here is restored afterwards, so the table starts below the title
  // and not beside it.
  const ImVec2 after = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(v(title.max_x - 56, title.min_y));
  if (auto clicked = segmented({{Icon::ViewGrid, std::string(tr("Show as grid"))},
                                {Icon::ViewList, std::string(tr("Show as list"))}},
                               true, list ? 1 : 0, 28)) {
    // Clicking the view that is already shown gives no action, which avoids a needless save of the
    // preferences.
    if ((*clicked == 1) != list) control_action = view_action(*clicked == 1);
  }
  const std::string_view label = tr(sort_label(f.sort.key));
  const float sort_w = std::max(text_width(ui_font(11.0f), label) + 40, 110.0f);
  // Placed from the right: 56 for the view switch, a gap of 8, then the button's own width. With
  // the title ending at 1000 and a button of 110, it starts at 826.
  ImGui::SetCursorScreenPos(v(title.max_x - 56 - 8 - sort_w, title.min_y));
  const ItemResponse sort_button = dropdown(label, sort_w);
  std::optional<RecentSortChoice> choice;
  show_popup(popup_below(sort_button), [&] {
    // The menu has its own key type, and the casts here and below carry the key across by number.
    // Both enums must therefore keep the same numbering.
    recent_sort_menu(t, f.has_created, static_cast<RecentSortKey>(f.sort.key), f.sort.descending, choice);
  });
  if (choice) {
    control_action = sort_action(RecentsSort{static_cast<RecentsSortKey>(choice->key), choice->descending});
  }
  ImGui::SetCursorScreenPos(after);
  space(16);
  std::optional<RecentsAction> table_action =
      list ? recents_list(app, state, t, rows, f) : recents_grid_cards(app, state, t, rows, f);
  // Carried out only after the table is drawn, so that no file is opened or removed while rows are
  // still being laid out. If both are set, the controls above the table win and the table's action
  // is dropped.
  if (control_action) {
    carry_out(app, *control_action);
  } else if (table_action) {
    carry_out(app, *table_action);
  }
}

// ---- the Recents page

void home_screen(EditorApp& app, const UiTokens& t) {
  page_title(t.text, tr("Recents"));
  // Two cards of 260 with 20 between them.
  const Rect cards = allocate(2 * 260 + 20, 72);
  const NewFileCards clicked = new_file_cards(cards);
  if (clicked.new_clicked) {
    app.run_command("file.new", json::Value(json::Object{}));
    app.ui.home_forced = false;
  }
  if (clicked.open_clicked) open_file(app);
  join_with_code(app, t);
  // Follows the join row, so the status line has been drawn before a finished join is cleared.
  // This check is also what leaves the home screen once the joined session is ready.
  check_pending_join(app);
  if (!app.engine.prefs.getting_started_dismissed) getting_started(app, t);
  if (!app.engine.tabs.empty()) open_files(app, t);
  // Recent files take the place of the template suggestions, which appear only while the list in
  // the preferences is empty.
  if (!app.engine.prefs.recent_files.empty()) {
    recent_files_table(app, t);
    return;
  }
  group_label(t.text_secondary, tr("Start from a template"));
  std::vector<const engine::TemplateEntry*> first;
  for (std::string_view id : {"mobile-app", "landing-page", "dashboard", "design-system"}) {
    // An id that the catalogue doesn't know is passed over, so the grid shows fewer templates and
    // never gets a null entry.
    if (const engine::TemplateEntry* e = engine::find_template(id)) first.push_back(e);
  }
  template_grid(app, t, first);
  space(12);
  if (button(tr("See all templates"), false).clicked) app.ui.home_section = kHomeSectionTemplates;
}

}  // namespace

// Chosen when the program is built, one wording per platform. The text is returned untranslated;
// the recents menu passes it through tr.
std::string_view reveal_label() {
#if defined(__APPLE__)
  return "Show in Finder";
#elif defined(_WIN32)
  return "Show in Explorer";
#else
  return "Show in folder";
#endif
}

// Moves a pending join along one step per call and does nothing without one. A session that exists
// but has no history yet stays pending, and so does a failed one that is still listed, which keeps
// its reason on screen.
void check_pending_join(EditorApp& app) {
  if (!app.ui.pending_join) return;
  const auto it = app.engine.live.sessions.find(*app.ui.pending_join);
  if (it == app.engine.live.sessions.end()) {
    // The session is gone, so there is nothing left to wait for. home_forced is left as it is and
    // the home screen stays.
    app.ui.pending_join.reset();
    return;
  }
  // Joined once the session holds its shared history: the window shows the
  // joined file from the next frame on.
  if (it->second.history) {
    app.ui.pending_join.reset();
    app.ui.home_forced = false;
  }
}

// Shows a line only for a session that is connecting or has failed; an unknown session or another
// state draws nothing. The failure reason is shown as the session gives it, without going through
// tr.
void join_status_line(EditorApp& app, const UiTokens& t, std::uint64_t session) {
  const auto it = app.engine.live.sessions.find(session);
  if (it == app.engine.live.sessions.end()) return;
  const engine::SessionStatus& status = it->second.status;
  if (status.kind == engine::SessionStatus::Kind::Connecting) small_label(tr("Joining…"), t.text_secondary);
  if (status.kind == engine::SessionStatus::Kind::Failed) small_label(status.reason, t.danger);
}

void home_page(EditorApp& app, const Rect& a) {
  const UiTokens t = ui_tokens(memory());
  // Drawn before home_section is read, so a click in the sidebar changes the content within the
  // same frame.
  sidebar(app, t, a);
  const Rect content{a.min_x + kSidebarWidth, a.min_y, a.max_x, a.max_y};
  // The online page gets its own rectangle and no child window here. The pending join is checked
  // on this branch too, so a join also completes while this page is open.
  if (app.ui.home_section == 1) {
    online_files_page(app, t, home_online_rect(content));
    check_pending_join(app);
    return;
  }
  ImGui::SetCursorScreenPos(v(content.min_x, content.min_y));
  // The padding is set only for the child window's creation and is taken back right after, so
  // widgets and popups inside keep the normal padding.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, v(0, 0));
  // ImGui reads a child size of zero or less as a request to fill the space left, so both sides
  // are held at 1 or more when the window is very small.
  const bool shown = ImGui::BeginChild("home", v(std::max(content.max_x - content.min_x, 1.0f),
                                                 std::max(content.max_y - content.min_y, 1.0f)),
                                       false, ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar();
  if (shown) {
    home_content_frame(app.ui.home_section, {.templates = [&] { templates_section(app, t); },
                                             .home = [&] { home_screen(app, t); }});
  }
  // ImGui needs this call even when BeginChild returned false, which is why it stands outside the
  // condition.
  ImGui::EndChild();
}

// Describes the recent files table as data, in the order and view the preferences give, without
// changing the app. Before the table has been drawn for the first time there is no state to ask,
// so the second branch lists the paths alone.
base::json::Value home_recents_json(const EditorApp& app) {
  const RecentsSort sort = recents_sort_setting(app.engine.prefs);
  const std::vector<std::string> paths = listed_recent_paths(app.engine.prefs);
  json::Array files;
  if (app.recents) {
    for (const RecentRow& row : recent_rows(*app.recents, paths, sort)) {
      const RecentFileInfo* info = app.recents->info(row.path);
      // Three answers are possible: true, false, or a null value while the file's metadata isn't
      // known. Readers must not take null for a missing file.
      files.push_back(json::Value(json::Object{
          {"exists", row.meta ? json::Value(row.meta->exists) : json::Value()},
          {"name", json::Value(row.name)},
          {"path", json::Value(row.path)},
          {"picture", json::Value(std::string(info ? recent_picture_state(*info) : "none"))},
          {"selected", json::Value(app.recents->selected == row.path)},
      }));
    }
  } else {
    std::vector<RecentRow> rows;
    // The row is filled by position, as metadata, path and name, so the field order of RecentRow
    // matters here.
    for (const std::string& p : paths) rows.push_back({std::nullopt, p, recent_display_name(p)});
    sort_recent_rows(rows, sort);
    for (const RecentRow& row : rows) {
      files.push_back(json::Value(json::Object{{"exists", json::Value()},
                                               {"name", json::Value(row.name)},
                                               {"path", json::Value(row.path)},
                                               {"picture", json::Value("none")},
                                               {"selected", json::Value(false)}}));
    }
  }
  return json::Value(json::Object{
      {"files", json::Value(std::move(files))},
      {"order", json::Value(sort.descending ? "desc" : "asc")},
      {"sort", json::Value(std::string(recents_sort_key_name(sort.key)))},
      {"view", json::Value(recents_as_list(app.engine.prefs) ? "list" : "grid")},
  });
}

}  // namespace sketvane::ui
