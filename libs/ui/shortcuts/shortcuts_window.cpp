/*
 * Builds and draws the shortcut window anew in each frame; only the caller's state lasts between
 * frames. The header is drawn first and may change the group or the query, then the filter is
 * derived from them and applied to the shortcut and gesture tables. The joined rows, shortcuts
 * before gestures, are split into columns and painted through the draw list. Row building,
 * filtering and size calculations are kept apart from the drawing and need no open window.
 */
#include "ui/shortcuts/shortcuts_window.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>

#include "base/utf8.hpp"
#include "engine/core/menu_table.hpp"
#include "engine/core/registry.hpp"
#include "ui/dialogs/themed_window.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/ui_motion.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/segmented_tabs.hpp"

namespace sketvane::ui {

namespace {

constexpr float kRowHeight = 26.0f;
constexpr float kRowGap = 2.0f;
constexpr float kColumnGap = 24.0f;
constexpr std::size_t kColumns = 3;
constexpr float kSearchWidth = 180.0f;
constexpr float kLabelSize = 12.0f;
constexpr float kKeySize = 11.0f;
constexpr float kOrSize = 10.0f;

// Lowers only the text, so the query must already be lower-case, as shortcut_filter leaves it.
bool contains_lower(std::string_view text, std::string_view lowered_query) {
  return base::utf8::to_lower(text).find(lowered_query) != std::string::npos;
}

// The end pointer is passed because a view need not end in a null byte. FLT_MAX and 0 switch off
// the width limit and wrapping.
ImVec2 measure(std::string_view text, float size) {
  return ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void text_at(ImDrawList* dl, ImVec2 at, Rgba colour, std::string_view text, float size) {
  dl->AddText(face_for_size(ImGui::GetFont(), size), size, at, colour, text.data(),
              text.data() + text.size());
}

// Rounds up: 27 rows give 9 per column, 28 give 10, and 0 gives 0.
std::size_t rows_per_column(std::size_t rows) { return (rows + kColumns - 1) / kColumns; }

// The groups in their order, for the group pills.
constexpr std::array<std::uint8_t, engine::kShortcutGroupCount> group_options() {
  std::array<std::uint8_t, engine::kShortcutGroupCount> groups{};
  for (std::uint8_t group = 0; group < engine::kShortcutGroupCount; ++group) groups[group] = group;
  return groups;
}

void shortcuts_header(ShortcutsWindowState& state, float width, const UiTokens& tokens) {
  // Taken before the pills move the cursor, since the search field is placed from the line's left
  // edge. With a width of 1040 it starts 860 points to the right of it.
  float left = ImGui::GetCursorPosX();
  static constexpr std::array<std::uint8_t, engine::kShortcutGroupCount> kGroups = group_options();
  pill_row(tokens, state.group, kGroups, group_title);
  ImGui::SameLine(left + width - kSearchWidth, 0.0f);
  shortcut_search_field(state.query);
}

// ImGui raises the resize event before it copies an edited text back. Resizing may move the
// string's storage, so Buf has to be pointed at the new data; otherwise ImGui would write to the
// old address. It also keeps the string's size equal to the typed length.
int resize_string(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag != ImGuiInputTextFlags_CallbackResize) return 0;
  auto* text = static_cast<std::string*>(data->UserData);
  text->resize(static_cast<std::size_t>(data->BufTextLen));
  data->Buf = text->data();
  return 0;
}

}  // namespace

// Group 4 with "  Zoom " becomes any group with "zoom"; group 4 with blanks alone stays group 4
// with an empty query.
ShortcutFilter shortcut_filter(std::uint8_t selected_group, std::string_view query) {
  std::string_view trimmed = base::utf8::trim_white_space(query);
  if (trimmed.empty()) return {selected_group, {}};
  return {kAnyGroup, base::utf8::to_lower(trimmed)};
}

bool filter_passes(const ShortcutFilter& filter, std::uint8_t group, std::string_view translated,
                   std::string_view english) {
  if (filter.group != kAnyGroup && filter.group != group) return false;
  // Either label may match, so an English search word also finds rows displayed in another
  // language.
  return filter.query.empty() || contains_lower(translated, filter.query) ||
         contains_lower(english, filter.query);
}

std::string shortcut_english_label(const engine::ShortcutEntry& entry, const MenuLabelOf& menu_label) {
  if (!entry.label.empty()) return std::string(entry.label);
  // A supplied lookup replaces the built-in menu table entirely: when it has no label for the
  // command, the search goes on to the registry, not to that table.
  if (menu_label) {
    if (auto label = menu_label(entry.command)) return std::string(*label);
  } else {
    for (const engine::MenuEntry& row : engine::main_menu_entries())
      if (!row.is_separator() && row.command == entry.command) return std::string(row.label);
  }
  if (const engine::CommandEntry* command = engine::command_registry().find(entry.command))
    return std::string(command->label);
  return std::string(entry.command);
}

std::vector<ShortcutRow> shortcut_rows(std::span<const engine::ShortcutEntry> table,
                                       const ShortcutFilter& filter, bool not_mac,
                                       const MenuLabelOf& menu_label) {
  std::vector<ShortcutRow> rows;
  for (const engine::ShortcutEntry& entry : table) {
    // Kept beside the translated label because the filter searches both.
    std::string english = shortcut_english_label(entry, menu_label);
    std::string translated =
        entry.label.empty() ? command_label(false, entry.command, english) : std::string(tr(entry.label));
    if (!filter_passes(filter, entry.group, translated, english)) continue;
    ShortcutRow row{.keys = {}, .label = std::move(translated)};
    for (std::string_view text : engine::chosen_keys(entry, not_mac)) {
      std::string shown = engine::key_label(text, not_mac);
      // Different key texts can look the same once formatted. Comparing with the first is enough
      // because at most two are kept: shown texts A, A, B, C leave A and B.
      if (!row.keys.empty() && shown == row.keys.front()) continue;
      if (row.keys.size() < 2) row.keys.push_back(std::move(shown));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ShortcutRow> gesture_rows(std::span<const engine::GestureRow> gestures,
                                      const ShortcutFilter& filter, bool not_mac) {
  std::vector<ShortcutRow> rows;
  for (const engine::GestureRow& gesture : gestures) {
    std::string_view translated = tr(gesture.description);
    if (!filter_passes(filter, gesture.group, translated, gesture.description)) continue;
    // A gesture has one text per platform, which goes through tr and not through key_label, so its
    // row always has exactly one key.
    rows.push_back({.keys = {std::string(tr(not_mac ? gesture.other_keys : gesture.mac_keys))},
                    .label = std::string(translated)});
  }
  return rows;
}

std::string_view group_title(std::uint8_t group) { return tr(engine::shortcut_group_title(group)); }

// Between the bounds, 48 points stay free: 700 gives 652, while 500 is raised to 480 and 1200 is
// cut to 1040.
float shortcuts_window_width(float os_width) { return std::clamp(os_width - 48.0f, 480.0f, 1040.0f); }

float shortcuts_list_height(std::span<const engine::ShortcutEntry> table,
                            std::span<const engine::GestureRow> gestures) {
  std::array<std::size_t, engine::kShortcutGroupCount> counts{};
  for (const engine::ShortcutEntry& entry : table)
    if (entry.group < counts.size()) ++counts[entry.group];
  for (const engine::GestureRow& gesture : gestures)
    if (gesture.group < counts.size()) ++counts[gesture.group];
  std::size_t lines = 0;
  for (std::size_t count : counts) lines = std::max(lines, rows_per_column(count));
  // A line's 28 points are kRowHeight plus kRowGap, so these values have to change together. Nine
  // lines make 252 points.
  return kShortcutLineHeight * static_cast<float>(std::min(lines, kMostLinesShown));
}

std::vector<std::size_t> column_sizes(std::size_t rows, std::size_t per_column) {
  // With 0 the loop below would never advance.
  per_column = std::max<std::size_t>(per_column, 1);
  std::vector<std::size_t> sizes;
  for (std::size_t start = 0; start < rows; start += per_column)
    sizes.push_back(std::min(per_column, rows - start));
  return sizes;
}

void shortcut_search_field(std::string& query) {
  ImGui::SetNextItemWidth(kSearchWidth);
  std::string hint(tr("Search shortcuts"));
  // A string's storage holds capacity() characters and a terminating null, hence the added 1. The
  // string itself goes along as user data for resize_string.
  ImGui::InputTextWithHint("##shortcut_search", hint.c_str(), query.data(), query.capacity() + 1,
                           ImGuiInputTextFlags_CallbackResize, resize_string, &query);
}

void shortcut_columns(float gap, std::span<const ShortcutRow> rows, std::size_t per_column,
                      float column_width, const UiTokens& tokens) {
  // SameLine takes its distance from the horizontal item spacing, so the column gap is set as a
  // style. Inside each column a second push adds the vertical gap between rows.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(gap, 0.0f));
  std::size_t start = 0;
  std::vector<std::size_t> sizes = column_sizes(rows.size(), per_column);
  for (std::size_t column = 0; column < sizes.size(); ++column) {
    if (column > 0) ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::PushID(static_cast<int>(column));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(gap, kRowGap));
    for (const ShortcutRow& row : rows.subspan(start, sizes[column])) {
      // The address is unique within the list but can change when the rows are rebuilt, so no
      // widget state should be kept under this id.
      ImGui::PushID(&row);
      shortcut_row(row, tokens, column_width);
      ImGui::PopID();
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
    ImGui::EndGroup();
    start += sizes[column];
  }
  ImGui::PopStyleVar();
}

void shortcut_row(const ShortcutRow& row, const UiTokens& tokens, float width) {
  ImVec2 at = ImGui::GetCursorScreenPos();
  // Reserves the row's space and makes it the last item, which is what IsItemHovered asks about;
  // no other item may come between the two. The rest is painted without moving the layout cursor.
  ImGui::Dummy(ImVec2(width, kRowHeight));
  bool hovered = ImGui::IsItemHovered();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float bottom = at.y + kRowHeight;
  float mid = at.y + kRowHeight * 0.5f;
  if (hovered) dl->AddRectFilled(at, ImVec2(at.x + width, bottom), tokens.bg_hover, 4.0f);
  float right = at.x + width - 6.0f;
  std::string_view or_text = tr("or");
  // Runs from the last key to the first, because the chips are laid out leftwards from the right
  // edge and `right` marks where the next one ends. A row without keys skips the loop.
  for (std::size_t i = row.keys.size(); i-- > 0;) {
    const std::string& key = row.keys[i];
    ImVec2 size = measure(key, kKeySize);
    ImVec2 chip_min(right - size.x - 10.0f, mid - 10.0f), chip_max(right, mid + 10.0f);
    dl->AddRectFilled(chip_min, chip_max, tokens.bg_field, 4.0f);
    dl->AddRect(chip_min, chip_max, tokens.border, 4.0f, 0, 1.0f);
    text_at(dl, ImVec2(chip_min.x + 5.0f, mid - size.y * 0.5f), tokens.text, key, kKeySize);
    right = chip_min.x;
    if (i == 0) break;
    ImVec2 or_size = measure(or_text, kOrSize);
    right -= 4.0f + or_size.x;
    text_at(dl, ImVec2(right, mid - or_size.y * 0.5f), tokens.text_tertiary, or_text, kOrSize);
    right -= 4.0f;
  }
  // Leaves a 6-point inset on the left and 14 points before the keys. In a row 300 wide with one
  // 20-point key text, the chip takes 30, `right` stands at 264 and the label gets 244.
  float room = std::max(right - (at.x + 6.0f) - 14.0f, 20.0f);
  std::string shown = fit_label(row.label, room, [](std::string_view t) { return measure(t, kLabelSize).x; });
  text_at(dl, ImVec2(at.x + 6.0f, mid - measure(shown, kLabelSize).y * 0.5f), tokens.text, shown, kLabelSize);
  // Only a shortened label needs a tooltip, and tooltip_due is asked only for a hovered row of
  // that kind.
  if (hovered && shown != row.label && tooltip_due(widget_memory(ImGui::GetCurrentContext()), row.label)) {
    // The "%s" keeps a percent sign in a label from being read as a format.
    ImGui::SetTooltip("%s", row.label.c_str());
  }
}

void shortcuts_list(ShortcutsWindowState& state, float width, const UiTokens& tokens, bool not_mac,
                    const MenuLabelOf& menu_label) {
  shortcuts_header(state, width, tokens);
  ImGui::Dummy(ImVec2(width, 10.0f));
  // Has to follow the header, so that a clicked pill or typed character already counts in this
  // frame.
  ShortcutFilter filter = shortcut_filter(state.group, state.query);
  std::vector<ShortcutRow> rows = shortcut_rows(engine::shortcut_table(), filter, not_mac, menu_label);
  for (ShortcutRow& row : gesture_rows(engine::gesture_table(), filter, not_mac))
    rows.push_back(std::move(row));
  float height = shortcuts_list_height(engine::shortcut_table(), engine::gesture_table());
  if (rows.empty()) {
    ImVec2 at = ImGui::GetCursorScreenPos();
    // Takes the same height as the list, so the window does not shrink when nothing matches.
    ImGui::Dummy(ImVec2(width, height));
    text_at(ImGui::GetWindowDrawList(), at, tokens.text_secondary, tr("No shortcuts match"), kLabelSize);
    return;
  }
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, height), ImVec2(width, height));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  // The result is ignored because EndChild is required whatever BeginChild returns. Rows beyond
  // the fixed height scroll inside the child.
  ImGui::BeginChild("shortcut_list", ImVec2(width, height), false);
  // The 48 and the 3 repeat two gaps of kColumnGap and the count kColumns; change them together.
  shortcut_columns(kColumnGap, rows, rows_per_column(rows.size()), (width - 48.0f) / 3.0f, tokens);
  ImGui::EndChild();
  ImGui::PopStyleVar();
}

void shortcuts_window(ShortcutsWindowState& state, float os_width, float os_height, const UiTokens& tokens,
                      bool not_mac, const MenuLabelOf& menu_label) {
  if (!state.open) return;
  float width = shortcuts_window_width(os_width);
  // The pivot makes this point the window's bottom centre: on a 1100 by 420 screen it is (550,
  // 404). It is set in every frame, so the window follows a resize.
  ImGui::SetNextWindowPos(ImVec2(os_width * 0.5f, os_height - 16.0f), ImGuiCond_Always, ImVec2(0.5f, 1.0f));
  bool open = true;
  {
    const ThemedWindow window(tr("Keyboard shortcuts"), "shortcuts_window", &open, tokens, ImGuiWindowFlags_NoMove);
    if (window.visible()) shortcuts_list(state, width, tokens, not_mac, menu_label);
  }
  if (!open) state.open = false;
}

}  // namespace sketvane::ui
