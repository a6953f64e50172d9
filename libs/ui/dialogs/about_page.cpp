/*
 * Draws the body of the About dialog: a strip of tabs and below it the page of the selected one.
 * State for the contributors' page lives in the widget memory; each frame takes a copy, lets the
 * controls change it, lays out from it and stores it back before leaving. Names, order and cell
 * texts come from the credits functions, while this code measures those texts to size the columns.
 * Links all go through one helper to the host, and their addresses are settings of the build.
 */
#include "ui/dialogs/about_page.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/version.hpp"
#include "ui/dialogs/credits.hpp"
#include "ui/dialogs/dialog_widgets_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/icons.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/form_controls.hpp"
#include "ui/widgets/segmented_tabs.hpp"
#include "ui/widgets/sortable_header.hpp"

#ifndef SKETVANE_PRODUCT_URL
// Each address is defined only when the build has not set it already, so a build can point the
// links elsewhere.
#define SKETVANE_PRODUCT_URL "https://sketvane.app/"
#endif
#ifndef SKETVANE_ISSUES_URL
#define SKETVANE_ISSUES_URL "https://sketvane.app/issues"
#endif
#ifndef SKETVANE_PROFILE_URL_PREFIX
// The login is appended to this with nothing between, so a replacement must end in its own
// separator.
#define SKETVANE_PROFILE_URL_PREFIX "https://sketvane.app/people/"
#endif

namespace sketvane::ui {

using namespace dialog;

namespace {

constexpr float kPageWidth = 660.0f;
constexpr float kHeaderHeight = 24.0f;
constexpr float kRowHeight = 22.0f;
// The space between two rows of the contributors' table.
constexpr float kTableRowGap = 4.0f;

constexpr std::array<TabOption, 3> kTabs = {{
    {static_cast<std::uint8_t>(AboutTab::About), "About"},
    {static_cast<std::uint8_t>(AboutTab::Contributors), "Contributors"},
    {static_cast<std::uint8_t>(AboutTab::Models), "Models"},
}};

ImVec2 v(float x, float y) { return ImVec2(x, y); }

// A host without an opener leaves open_url empty; the check turns a click into nothing instead of
// calling an empty function.
void open_link(EditorApp& app, std::string_view url) {
  if (app.host.open_url) app.host.open_url(url);
}

std::string_view without_scheme(std::string_view url) {
  if (const auto at = url.find("://"); at != std::string_view::npos) url.remove_prefix(at + 3);
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return url;
}

void about_tab(EditorApp& app, const UiTokens& tokens) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Shapes on the draw list take no room in the layout. The Dummy of the same 48 by 48 reserves
  // the space, and without it the title would be placed over the logo.
  dl->AddRectFilled(at, v(at.x + 48, at.y + 48), tokens.accent, 10.0f);
  paint_icon(dl, {at.x + 10, at.y + 10, at.x + 38, at.y + 38}, Icon::Logo, hex(0xFFFFFF),
             ImGui::GetIO().DisplayFramebufferScale.x);
  ImGui::Dummy(v(48, 48));
  ImGui::SameLine(0.0f, 12.0f);
  // The group makes title and version one item, so both stand beside the logo; without it the
  // version line would return to the left edge under it.
  ImGui::BeginGroup();
  {
    const KitFont title = semibold_font(18.0f);
    // The title is painted straight to the draw list in its own face and size, with the current
    // font as fallback when no semibold one is loaded. The Dummy after it moves the cursor down
    // for the version line.
    ImGui::GetWindowDrawList()->AddText(face_for_size(title.font ? title.font : ImGui::GetFont(), 18.0f),
                                        18.0f, ImGui::GetCursorScreenPos(), tokens.text, "tallowbay UI");
    ImGui::Dummy(v(160, 24));
    plain_label(tr_fill("Version {version}", {{"version", std::string(base::version())}}), tokens.text_secondary);
  }
  ImGui::EndGroup();
  space(12.0f);
  wrapped_label(tr("Interface design and prototyping. A free, open-source design tool of the tallowbay family of "
                   "apps."),
                tokens.text, 13.0f);
  space(8.0f);
  const AboutAddresses addresses = about_addresses();
  // The label shows the shortened address, but the click opens the full one, scheme included.
  if (link_label(without_scheme(addresses.product))) open_link(app, addresses.product);
  ImGui::SameLine(0.0f, 16.0f);
  if (link_label(tr("Get support"))) open_link(app, addresses.issues);
}

// A header cell of the contributors' table at the cursor: the kit's
// sortable header with the short name, and the long name as its hover
// text. True when clicked.
bool sort_header_cell(CreditsOrder column, float width, const CreditsViewState& state) {
  // The caller sets the cursor and acts on the click; nothing here changes the state. SortState 1
  // marks this column sorted ascending, 0 descending, and 2 a column that is not the sorted one.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rect cell{at.x, at.y, at.x + std::max(width, 1.0f), at.y + kHeaderHeight};
  // Ascending points the arrow up, descending down.
  const SortState sort = state.order != column ? SortState{2} : state.ascending ? SortState{1} : SortState{0};
  const ItemResponse response =
      sortable_column_header(cell, tr(credits_order_short_name(column)), credits_order_right_aligned(column), sort);
  if (response.hovered) show_tooltip(tr(credits_order_long_name(column)));
  return response.clicked;
}

// Reserves the cell first and then paints the text over it, 6 in from the left or right edge and
// centred in the row's height. A text 30 wide, right-aligned in a cell of 100, starts at 100 - 6 -
// 30 = 64. Nothing clips the text, so the column must already be wide enough.
void cell_text(const UiTokens& tokens, std::string_view text, float width, bool right) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(v(std::max(width, 1.0f), kRowHeight));
  const float w = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
  const float x = right ? at.x + width - 6.0f - w : at.x + 6.0f;
  ImGui::GetWindowDrawList()->AddText(v(x, at.y + (kRowHeight - ImGui::GetFontSize()) / 2), tokens.text,
                                      text.data(), text.data() + text.size());
}

// Measures in the current font. The end pointer is passed because a string_view need not end in a
// null character.
float text_width(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }
// Measures at size 11 in the semibold face whatever font is current, for sizing columns by their
// headers. FLT_MAX and 0 switch off the width limit and wrapping.
float semibold_width(std::string_view text) {
  const KitFont font = semibold_font(11.0f);
  ImFont* face = font.font ? font.font : ImGui::GetFont();
  return face->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// The sort direction: a small triangle pointing up while ascending, down
// while descending (the interface fonts have no glyph for it).
bool direction_toggle(const UiTokens& tokens, bool ascending) {
  // Only reports the click; the caller flips the direction. The triangle therefore shows the
  // direction passed in, and the flipped one appears in the next frame.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton("##credits_direction", v(24.0f, 24.0f));
  const bool hovered = ImGui::IsItemHovered();
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // Hover and response are read while the invisible button is still the last item. The node gives
  // the button a name and value, since its picture alone carries no text.
  A11yNode node = a11y_node_for(last_item_response(clicked), A11yRole::Button, tr("Reverse the order"));
  node.value = ascending ? "ascending" : "descending";
  a11y_publish(memory, std::move(node));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (hovered) {
    dl->AddRectFilled(at, v(at.x + 24, at.y + 24), tokens.hover_fill(), 5.0f);
    show_tooltip(tr("Reverse the order"));
  }
  // The triangle is placed around the centre of the 24 by 24 button: the base lies 2.5 to one side
  // and the tip 3.5 to the other.
  const float cx = at.x + 12, cy = at.y + 12;
  if (ascending) {
    dl->AddTriangleFilled(v(cx - 4, cy + 2.5f), v(cx + 4, cy + 2.5f), v(cx, cy - 3.5f), tokens.text);
  } else {
    dl->AddTriangleFilled(v(cx - 4, cy - 2.5f), v(cx + 4, cy - 2.5f), v(cx, cy + 3.5f), tokens.text);
  }
  return clicked;
}

// The display setting changes only the label. The profile address is built from the login, so the
// link stays the same under every name.
void contributor_link(EditorApp& app, const ContributorStats& record, NameDisplay display) {
  const std::string text = contributor_name(record, display);
  if (link_label(text, contributor_summary(record))) {
    open_link(app, std::string(about_addresses().profile_prefix) + std::string(record.login));
  }
}

void credits_view(EditorApp& app, const UiTokens& tokens, const CreditsData& credits) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const WidgetId state_id = widget_id("credits_view");
  // A copy, with the defaults on first use. Changes last only if they are stored again, so each
  // way out of this function must call store.
  CreditsViewState state = memory.get<CreditsViewState>(state_id).value_or(CreditsViewState{});

  ImGui::AlignTextToFramePadding();
  plain_label(tr("Show"), tokens.text_secondary);
  static constexpr std::array<std::pair<NameDisplay, std::string_view>, 3> kDisplays = {{
      {NameDisplay::Username, "Username"}, {NameDisplay::DisplayName, "Display name"}, {NameDisplay::RealName,
                                                                                          "Real name"}}};
  for (const auto& [display, label] : kDisplays) {
    ImGui::SameLine();
    if (selectable_label(tr(label), state.name_display == display)) state.name_display = display;
  }
  ImGui::SameLine();
  plain_label("|", tokens.border);
  ImGui::SameLine();
  plain_label(tr("Sort"), tokens.text_secondary);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(150.0f);
  const std::string current(tr(credits_order_long_name(state.order)));
  if (ImGui::BeginCombo("##credits_sort", current.c_str())) {
    for (std::size_t i = 0; i < kCreditsOrderCount; ++i) {
      const auto order = static_cast<CreditsOrder>(i);
      const std::string name(tr(credits_order_long_name(order)));
      // Picking also resets the direction to the new order's default, even when the entry picked
      // is the current one.
      if (ImGui::Selectable(name.c_str(), order == state.order)) pick_credits_order(state, order);
    }
    ImGui::EndCombo();
  }
  describe_combo(memory, last_item_response(false), tr("Sort"), current, ImGui::IsPopupOpen("##credits_sort"));
  ImGui::SameLine();
  if (direction_toggle(tokens, state.ascending)) state.ascending = !state.ascending;
  ImGui::SameLine();
  plain_label("|", tokens.border);
  ImGui::SameLine();
  // The two labels work as a pair over one flag. A click on the first changes the flag before the
  // second is drawn, so both are not shown selected at once.
  if (selectable_label(tr("Grab bag"), !state.table)) state.table = false;
  ImGui::SameLine();
  if (selectable_label(tr("Table"), state.table)) state.table = true;

  const std::span<const ContributorStats> records = credits.contributors;
  plain_label(tr_fill("Contributors: {people} · Commits: {commits}",
                      {{"people", format_count(records.size())}, {"commits", format_count(credits.total_commits)}}),
              tokens.text_secondary);
  ImGui::Separator();
  if (records.empty()) {
    plain_label(tr("No contributor data was built into this copy."), tokens.text_secondary);
    // Stored here too, or choices made in the controls above would be lost when there are no
    // records.
    memory.store(state_id, state);
    return;
  }
  // Pointers into the records, sorted after the controls ran, so a choice made there takes effect
  // in this frame.
  const std::vector<const ContributorStats*> sorted = sorted_contributors(records, state.order, state.ascending);
  if (!state.table) {
    // Grows by 24 per contributor plus 8, up to 320: 5 contributors give 128, and 13 or more give
    // 320. Since names share lines, this is usually more than they need.
    ImGui::BeginChild("credits_bag", v(kPageWidth, std::min(320.0f, 24.0f * static_cast<float>(sorted.size()) + 8)));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v(14.0f, 8.0f));
    // Fills lines by hand: `used` is the width taken on the current line, each name counted with
    // the 14 gap pushed above, and the limit is 640. With widths 300, 320 and 100, the second fits
    // (314 + 320 = 634) and makes `used` 648; the third does not, so SameLine is skipped, `used`
    // restarts at 0 and becomes 114. The line break must be decided before the reset, which would
    // hide that the line was full.
    float used = 0;
    for (const ContributorStats* r : sorted) {
      const float w = text_width(contributor_name(*r, state.name_display));
      if (used > 0 && used + w <= kPageWidth - 20) ImGui::SameLine();
      if (used + w > kPageWidth - 20) used = 0;
      used += w + 14.0f;
      contributor_link(app, *r, state.name_display);
    }
    ImGui::PopStyleVar();
    ImGui::EndChild();
    memory.store(state_id, state);
    return;
  }
  // Column widths: every column but the name fits its widest cell and its
  // header; the name takes what remains, at least 110.
  std::array<float, kCreditsOrderCount> widths{};
  // Starts at column 1 because column 0 is the name. The 12 added to the widest text matches the
  // inset of 6 on both sides in cell_text; a widest text of 40.2 gives ceil(52.2) = 53.
  float others = 0;
  for (std::size_t c = 1; c < kCreditsOrderCount; ++c) {
    const auto column = static_cast<CreditsOrder>(c);
    float widest = semibold_width(tr(credits_order_short_name(column))) + 12.0f;
    for (const ContributorStats* r : sorted) widest = std::max(widest, text_width(contributor_cell_text(column, *r)));
    widths[c] = std::ceil(widest + 12.0f);
    others += widths[c];
  }
  // With the others taking 500 the name gets 160. With 600 it gets its minimum of 110, and the
  // table of 710 is wider than the page.
  widths[0] = std::max(110.0f, kPageWidth - others);
  // The header stays where it is over a body that scrolls up and down;
  // both scroll sideways together when the columns are wider than the page.
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  // One gap fewer than rows: 10 rows take 10 * 26 - 4 = 256. The early return for no records keeps
  // this from going negative.
  const float rows_height = static_cast<float>(sorted.size()) * (kRowHeight + kTableRowGap) - kTableRowGap;
  // At most 296 less the style's spacing, but never below one row. With a spacing of 4 the limit
  // is 292, so 10 rows (256) show whole and 20 rows (516) scroll.
  const float body_height = std::min(rows_height, std::max(296.0f - spacing, kRowHeight));
  const float table_width = std::max(kPageWidth, others + widths[0]);
  ImGui::PushID("credits_table");
  ImGui::BeginChild("h", v(kPageWidth, kHeaderHeight + kTableRowGap + body_height), false,
                    ImGuiWindowFlags_HorizontalScrollbar);
  // No horizontal spacing, so the header cells touch and their edges fall where the summed widths
  // put the body's columns.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v(0.0f, kTableRowGap));
  for (std::size_t c = 0; c < kCreditsOrderCount; ++c) {
    if (c > 0) ImGui::SameLine();
    const auto column = static_cast<CreditsOrder>(c);
    // A click changes the state after the rows were sorted, so the body follows in the next frame.
    if (sort_header_cell(column, widths[c], state)) click_credits_header(state, column);
  }
  ImGui::BeginChild("credits_table", v(table_width, body_height));
  for (const ContributorStats* r : sorted) {
    // The record's address keeps the ids of two rows apart even when both show the same name.
    ImGui::PushID(r);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The Dummy reserves the name's cell, the link is drawn inside it, and the cursor is then set
    // to the start of column 1 at the row's top. That is why the loop below calls SameLine only
    // from its second cell on.
    ImGui::Dummy(v(widths[0], kRowHeight));
    ImGui::SetCursorScreenPos(v(at.x + 6.0f, at.y + 3.0f));
    contributor_link(app, *r, state.name_display);
    ImGui::SetCursorScreenPos(v(at.x + widths[0], at.y));
    for (std::size_t c = 1; c < kCreditsOrderCount; ++c) {
      if (c > 1) ImGui::SameLine(0.0f, 0.0f);
      const auto column = static_cast<CreditsOrder>(c);
      cell_text(tokens, contributor_cell_text(column, *r), widths[c], credits_order_right_aligned(column));
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
  // Popped between the two EndChild calls because it was pushed inside the outer child, after that
  // child began.
  ImGui::PopStyleVar();
  ImGui::EndChild();
  ImGui::PopID();
  memory.store(state_id, state);
}

// The commit total is that of the whole project, not the sum over the models, so the shares need
// not add up to 100%.
void models_table(const UiTokens& tokens, const CreditsData& credits) {
  const std::span<const ModelStats> models = credits.models;
  const std::uint64_t total = credits.total_commits;
  static constexpr std::array<std::string_view, 6> kHeaders = {"Company", "Model", "Version", "Commits",
                                                               "% of all commits", "Lines +/−"};
  // The texts are made once, before drawing, because the widths depend on all rows and the same
  // texts are then painted.
  std::vector<std::array<std::string, 6>> rows;
  for (const ModelStats& m : models) {
    rows.push_back({std::string(m.company), std::string(m.model), std::string(m.version), format_count(m.commits),
                    model_share(m.commits, total), model_lines(m)});
  }
  std::array<float, 6> widths{};
  float others = 0;
  for (std::size_t c = 0; c < 6; ++c) {
    // The model name is the flexible column: it takes what the others leave, at least 110.
    if (c == 1) continue;
    float widest = semibold_width(tr(kHeaders[c])) + 12.0f;
    for (const auto& row : rows) widest = std::max(widest, text_width(row[c]));
    widths[c] = std::ceil(widest + 12.0f);
    others += widths[c];
  }
  widths[1] = std::max(110.0f, kPageWidth - others);
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  // Room for the header and all rows, up to 320. With a spacing of 4, 5 rows need 26 * 5 + 4 + 24
  // = 158; from 12 rows on the list scrolls.
  const float height = std::min((kRowHeight + spacing) * static_cast<float>(rows.size()) + spacing + kHeaderHeight, 320.0f);
  // Header and rows share one child, so here the header scrolls away with the rows.
  ImGui::BeginChild("credits_models", v(kPageWidth, height), false, ImGuiWindowFlags_HorizontalScrollbar);
  // The headers look like the contributors' but cannot be sorted.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v(0.0f, ImGui::GetStyle().ItemSpacing.y));
  for (std::size_t c = 0; c < 6; ++c) {
    if (c > 0) ImGui::SameLine(0.0f, 0.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    (void)sortable_column_header({at.x, at.y, at.x + widths[c], at.y + kHeaderHeight}, tr(kHeaders[c]), c >= 3,
                                 SortState{-1});
  }
  ImGui::PopStyleVar();
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < 6; ++c) {
      if (c > 0) ImGui::SameLine(0.0f, 0.0f);
      cell_text(tokens, row[c], widths[c], c >= 3);
    }
  }
  ImGui::EndChild();
}

}  // namespace

AboutAddresses about_addresses() {
  return {SKETVANE_PRODUCT_URL, SKETVANE_ISSUES_URL, SKETVANE_PROFILE_URL_PREFIX};
}

void about_page(EditorApp& app, const UiTokens& tokens, AboutTab& tab) {
  about_page(app, tokens, tab, built_in_credits());
}

// The strip gets `tab` before the switch reads it, so a change made there shows its page in the
// same frame.
void about_page(EditorApp& app, const UiTokens& tokens, AboutTab& tab, const CreditsData& credits) {
  body_width(kPageWidth);
  segmented_tabs(tokens, kTabs, tab);
  space(12.0f);
  switch (tab) {
    case AboutTab::About: about_tab(app, tokens); break;
    case AboutTab::Contributors: credits_view(app, tokens, credits); break;
    case AboutTab::Models: models_table(tokens, credits); break;
  }
}

}  // namespace sketvane::ui
