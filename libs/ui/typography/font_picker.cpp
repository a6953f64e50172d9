/*
 * Turns the installed families and the typed search into a scrolling list that yields at most one
 * picked name per frame. font_picker keeps the search text in widget memory between frames,
 * normalises it with font_query and lets font_picker_rows build the list. Of that list
 * visible_rows selects the part in view, and font_list_rows draws just that part, writing a
 * clicked name through the `picked` pointer. Enter bypasses the list and returns the first match
 * directly. The cursor placement in font_picker and the row placement in font_list_rows must use
 * the same pitch.
 */
#include "ui/typography/font_picker.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

#include "base/utf8.hpp"
#include "text/font_database.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/icons.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/typography/ascii_case.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace {

// Centres the text vertically on cy and rounds its origin to whole units: with cy 13 and a text
// height of 12 the top is floor(13 - 6 + 0.5) = 7. The clip rectangle cuts a long name at max_x
// instead of wrapping it.
void paint_text(ImDrawList* dl, ImFont* font, float size, float x, float cy, Rgba colour, std::string_view text,
                float max_x) {
  const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  const ImVec4 clip(x, cy - 20.0f, max_x, cy + 20.0f);
  dl->AddText(face_for_size(font, size), size, {std::floor(x + 0.5f), std::floor(cy - s.y / 2 + 0.5f)},
              colour, text.data(), text.data() + text.size(), 0.0f, &clip);
}

void header_row(const FontListRow::Header& row, const Rect& r, Rgba colour) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // A header only senses hovering.
  (void)sense_area(r, widget_id("font_header", row.text), false);
  A11yNode node;
  node.id = widget_id("font_header", row.text);
  node.role = A11yRole::Heading;
  node.bounds = r;
  node.label = row.text;
  a11y_publish(memory, std::move(node));
  const KitFont bold = semibold_font(10.5f);
  paint_text(ImGui::GetWindowDrawList(), bold.font ? bold.font : ImGui::GetFont(), 10.5f, r.min_x + 8.0f,
             (r.min_y + r.max_y) * 0.5f, colour, row.text, r.max_x);
}

// True when the row is clicked.
bool family_row(const FontListRow::Family& row, std::size_t index, const Rect& r, const FontListRowsInput& in) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cy = (r.min_y + r.max_y) * 0.5f;
  // A recent family is listed twice: the row's place keeps the two apart.
  const ItemResponse response = sense_area(r, widget_id(std::string("font_row/") + row.name, index));
  // A family shown under both "Recent" and "All fonts" is marked in both places, since the test
  // goes by name and not by row.
  const bool current = in.current_family && ascii_iequals(*in.current_family, row.name);
  A11yNode node = a11y_node_for(response, A11yRole::Button, row.name);
  if (current) node.selected = true;
  a11y_publish(memory, std::move(node));
  // Painted before the check mark and the name, because a draw list paints in the order of its
  // calls and the fill would otherwise cover them.
  if (response.hovered) dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, in.hover_fill, 5.0f);
  const Rgba ink = response.hovered ? IM_COL32(255, 255, 255, 255) : in.text;
  if (current) {
    paint_icon(dl, {r.min_x + 4.0f, cy - 6.0f, r.min_x + 16.0f, cy + 6.0f}, Icon::Check, ink,
               ImGui::GetIO().DisplayFramebufferScale.x);
  }
  // The names start 22 points in, clear of the check mark at 4 to 16. The preview's width leaves
  // out these 22 and 6 at the right, so a row of 200 gives it 172. Both the pointer and the
  // function behind it are tested, as calling an empty std::function throws.
  const float x = r.min_x + 22.0f;
  const std::optional<float> drawn =
      in.preview && *in.preview
          ? (*in.preview)(row.name, x, cy, std::max(r.max_x - r.min_x - 28.0f, 0.0f), kFontRowHeight, ink)
          : std::nullopt;
  if (!drawn) paint_text(dl, ImGui::GetFont(), 12.0f, x, cy, ink, row.name, r.max_x - 6.0f);
  return response.clicked;
}

}  // namespace

// Trimming makes a search of nothing but white space an empty query, which lists every family.
std::string font_query(std::string_view search) {
  return base::utf8::to_lower(base::utf8::trim_white_space(search));
}

// Expects a query already passed through font_query: the names are lower-cased here but the query
// is not, so a capital letter in it would find nothing.
std::vector<std::string> font_matches(std::span<const std::string> families, std::string_view query) {
  std::vector<std::string> out;
  for (const std::string& name : families) {
    if (query.empty() || base::utf8::to_lower(name).find(query) != std::string::npos) out.push_back(name);
  }
  return out;
}

std::vector<FontListRow> font_picker_rows(std::span<const std::string> families,
                                          std::span<const std::string> recent, std::string_view query) {
  std::vector<FontListRow> rows;
  const std::vector<std::string> matches = font_matches(families, query);
  if (query.empty()) {
    std::vector<std::string> installed;
    for (const std::string& name : recent) {
      // Recent names that are no longer installed are dropped here, so a row cannot offer a family
      // missing from `families`.
      const bool present = std::any_of(families.begin(), families.end(),
                                       [&](const std::string& f) { return ascii_iequals(f, name); });
      if (present) installed.push_back(name);
    }
    if (!installed.empty()) {
      rows.push_back({FontListRow::Header{std::string(tr("Recent"))}});
      // The recent families come in addition to the full list: three families with one of them
      // recent give six rows, two headers, one recent and three families.
      for (std::string& name : installed) rows.push_back({FontListRow::Family{std::move(name)}});
      rows.push_back({FontListRow::Header{std::string(tr("All fonts"))}});
    }
  }
  for (const std::string& name : matches) rows.push_back({FontListRow::Family{name}});
  return rows;
}

RowWindow visible_rows(std::size_t count, float pitch, float scroll, float view) {
  // Written as a negation so that a NaN pitch is refused too, before it is used as a divisor.
  if (count == 0 || !(pitch > 0)) return {};
  const float top = std::max(scroll, 0.0f);
  // Rounding the start down and the end up keeps rows that are partly in view. With pitch 30,
  // scroll 45 and view 100, first is floor(1.5) = 1 and last is ceil(4.83) = 5, so rows 1 to 4 are
  // drawn. A scroll past the end gives an empty window at `count`.
  const auto first = static_cast<std::size_t>(std::floor(top / pitch));
  const auto last = static_cast<std::size_t>(std::ceil((top + std::max(view, 0.0f)) / pitch));
  return {std::min(first, count), std::min(std::max(last, first), count)};
}

void font_list_rows(const FontListRowsInput& in) {
  if (in.end < in.first || in.end > in.rows.size()) return;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const float pitch = kFontRowHeight + ImGui::GetStyle().ItemSpacing.y;
  for (std::size_t i = in.first; i < in.end; ++i) {
    // Counted from in.first, not from row 0: the caller has to put the cursor where the first
    // drawn row belongs.
    const float y = origin.y + pitch * static_cast<float>(i - in.first);
    const Rect r{origin.x, y, origin.x + width, y + kFontRowHeight};
    if (const auto* header = std::get_if<FontListRow::Header>(&in.rows[i].value)) {
      header_row(*header, r, in.header);
      continue;
    }
    const auto& family = std::get<FontListRow::Family>(in.rows[i].value);
    // family_row stands first in the condition so that the row is drawn even when `picked` is
    // null.
    if (family_row(family, i, r, in) && in.picked) *in.picked = family.name;
  }
}

std::optional<std::string> font_picker(std::string_view current_family, bool just_opened,
                                       const FamilyPreview& preview) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  const WidgetId query_id = widget_id(kFontQueryId);
  std::string search = memory.get<std::string>(query_id).value_or(std::string{});
  // The stored text outlives the popup, so a new opening has to empty it.
  if (just_opened) search.clear();

  const float width = ImGui::GetContentRegionAvail().x;
  // Applies to the next widget submitted, so it must stay ahead of the text box.
  if (just_opened) ImGui::SetKeyboardFocusHere();
  ImGui::SetNextItemWidth(width);
  const std::string hint(tr("Search fonts"));
  std::optional<ScopedTextSize> search_text(11.5f);
  const bool entered = ImGui::InputTextWithHint("##font_query", hint.c_str(), &search,
                                                ImGuiInputTextFlags_EnterReturnsTrue);
  search_text.reset();
  {
    // Reads the item submitted last, so nothing may be submitted between the text box and this
    // block.
    ItemResponse box = last_item_response(false);
    A11yNode node = a11y_node_for(box, A11yRole::Button, tr("Search fonts"));
    node.value = search;
    a11y_publish(memory, std::move(node));
    if (ImGui::IsItemActive()) a11y_set_focus(memory, box.id);
  }
  // Stored before the early returns below, so that the text is kept on those frames too.
  memory.store<std::string>(query_id, search);

  const std::vector<std::string> families = text::font_family_names();
  const std::string query = font_query(search);
  // Takes the first match in the order of `families`; recent ones have no priority. Without a
  // match nothing is picked.
  if (entered) {
    const std::vector<std::string> matches = font_matches(families, query);
    if (matches.empty()) return std::nullopt;
    return matches.front();
  }
  const std::vector<FontListRow> rows = font_picker_rows(families, recent_fonts(memory), query);
  if (rows.empty()) {
    small_label(tr("No fonts match"), tokens.text_tertiary);
    return std::nullopt;
  }
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  const float pitch = kFontRowHeight + spacing;
  // There is one gap fewer than there are rows: ten rows with a spacing of 4 take 30 * 10 - 4 =
  // 296 points. The view is then held between 64 and kFontListMaxHeight, so a single row still
  // gets 64.
  const float extent = pitch * static_cast<float>(rows.size()) - spacing;
  const float view = std::max(std::min(extent, kFontListMaxHeight), 64.0f);
  std::optional<std::string> picked;
  if (ImGui::BeginChild("font_list", {width, view}, false)) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float row_width = ImGui::GetContentRegionAvail().x;
    const RowWindow shown = visible_rows(rows.size(), pitch, ImGui::GetScrollY(), view);
    ImGui::SetCursorScreenPos({origin.x, origin.y + pitch * static_cast<float>(shown.first)});
    font_list_rows({.first = shown.first,
                    .end = shown.last,
                    .rows = rows,
                    .text = tokens.text_color(),
                    .header = tokens.text_secondary,
                    .hover_fill = tokens.accent_color(),
                    .current_family = current_family.empty() ? std::nullopt
                                                             : std::optional<std::string_view>(current_family),
                    .preview = &preview,
                    .picked = &picked});
    // The rows out of view were never submitted, so a dummy as tall as the full list gives the
    // child its true scroll range.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({row_width, std::max(extent, 1.0f)});
  }
  // Stands outside the condition because ImGui requires EndChild even when BeginChild returns
  // false.
  ImGui::EndChild();
  return picked;
}

}  // namespace sketvane::ui
