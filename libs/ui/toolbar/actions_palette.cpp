/*
 * Gathers commands from the registry and the menu table, filters and ranks them by the typed text,
 * and draws the best ones as rows to click. `palette_body` goes through all of this in every
 * frame, so the rows follow the search text at once and no list is kept between frames. Shortcuts
 * are filled in after matching and so cannot be searched for. The search text and `chosen` belong
 * to the caller; `chosen` is written only when a row is picked and is not cleared here.
 */
#include "ui/toolbar/actions_palette.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <optional>

#include "base/utf8.hpp"
#include "engine/core/registry.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/menu_entries.hpp"
#include "ui/text_faces.hpp"
#include "ui/toolbar/toolbar_draw_p.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

// `label` may be an empty function; it is tested first because calling an empty one throws.
PaletteEntry entry(std::string_view id, std::string_view english, const CommandLabelFn& label) {
  std::optional<std::string> translated;
  if (label) translated = label(id);
  return {translated ? *translated : std::string(english), std::string(english), std::string(id), {}};
}

}  // namespace

// Duplicates are kept: an id found in both sources gives two entries, each with its own English
// label.
std::vector<PaletteEntry> palette_entries(std::span<const engine::CommandEntry> registry,
                                          std::span<const MenuEntryRow> menu, const CommandLabelFn& label) {
  std::vector<PaletteEntry> out;
  out.reserve(registry.size() + menu.size());
  for (const engine::CommandEntry& c : registry) out.push_back(entry(c.id, c.label, label));
  for (const MenuEntryRow& row : menu)
    if (is_palette_menu_command(row)) out.push_back(entry(row.command, row.label, label));
  return out;
}

std::vector<PaletteEntry> match_palette(std::vector<PaletteEntry> entries, std::string_view query) {
  const std::string q = base::utf8::to_lower(query);
  struct Ranked {
    PaletteEntry e;
    bool starts;
  };
  std::vector<Ranked> kept;
  kept.reserve(entries.size());
  for (PaletteEntry& e : entries) {
    const std::string label = base::utf8::to_lower(e.label);
    const bool found = q.empty() || label.find(q) != std::string::npos ||
                       base::utf8::to_lower(e.english).find(q) != std::string::npos ||
                       base::utf8::to_lower(e.id).find(q) != std::string::npos;
    if (!found) continue;
    // Only the translated label counts here, so an entry found by its id or English label ranks
    // with the later group. An empty query starts every label, which leaves length to decide.
    const bool starts = label.starts_with(q);
    kept.push_back({std::move(e), starts});
  }
  // For "exp", "Export as SVG" (13 bytes) comes before "Quick export" (12), because the start of
  // the label outweighs length. The sort has to be stable to keep ties in collection order.
  std::stable_sort(kept.begin(), kept.end(), [](const Ranked& a, const Ranked& b) {
    if (a.starts != b.starts) return a.starts;
    return a.e.label.size() < b.e.label.size();
  });
  std::vector<PaletteEntry> out;
  out.reserve(kept.size());
  for (Ranked& r : kept) out.push_back(std::move(r.e));
  return out;
}

PaletteColours palette_colours(const UiTokens& tokens) {
  // These indexes follow the field order of `UiTokens`: `text`, `text_secondary` and `bg_hover`. A
  // field inserted before them would shift the colours.
  return {token_colour(tokens, 5), token_colour(tokens, 6), token_colour(tokens, 10)};
}

void palette_body(std::string& search, const PaletteColours& colours, std::optional<std::string>& chosen,
                  const PaletteSources& sources) {
  ImGui::Dummy(ImVec2(520, 0));
  // Has to be the same string, at the same ID level, as the input below, or the field would never
  // be recognised as active.
  const ImGuiID field = ImGui::GetID("##palette_search");
  // Typing always goes to the field. Focus is asked for only while the field
  // is not active (asking again would restart it), and the text that the
  // toolkit selects when it gives focus on request is unselected, so that a
  // search the palette was opened with is typed on instead of replaced.
  bool refocus = ImGui::GetActiveID() != field;
  if (refocus) ImGui::SetKeyboardFocusHere();
  ImGui::SetNextItemWidth(500);
  const std::string hint(tr("Search actions, layers and tools"));
  std::optional<ScopedTextSize> search_text(14.0f);
  ImGui::InputTextWithHint(
      "##palette_search", hint.c_str(), &search, ImGuiInputTextFlags_CallbackAlways,
      [](ImGuiInputTextCallbackData* data) {
        bool* first = static_cast<bool*>(data->UserData);
        if (*first) {
          data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
          *first = false;
        }
        return 0;
      },
      &refocus);
  // Ends the larger text size before the rows are drawn.
  search_text.reset();
  ImGui::Dummy(ImVec2(0, 4));

  std::vector<PaletteEntry> kept =
      match_palette(palette_entries(sources.registry, sources.menu, sources.label), search);
  if (sources.shortcut)
    for (PaletteEntry& e : kept)
      if (auto s = sources.shortcut(e.id)) e.shortcut = *s;
  const bool enter = enter_pressed();
  palette_rows(kept, colours, enter, chosen, sources.key_label);
}

void palette_rows(std::span<const PaletteEntry> entries, const PaletteColours& colours, bool enter,
                  std::optional<std::string>& chosen,
                  const std::function<std::string(std::string_view)>& key_label) {
  const std::size_t n = std::min(entries.size(), kPaletteRowLimit);
  const float content = 30.0f * static_cast<float>(n);
  // No rows or one give 64, five give 150, and from twelve on the height stays at 360 and the rest
  // scrolls.
  const float height = std::clamp(content, 64.0f, 360.0f);
  // Without spacing the rows touch, so their total height is exactly the 30 per row reckoned
  // above.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  if (ImGui::BeginChild("##palette_rows", ImVec2(520, height), false)) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float width = ImGui::GetContentRegionAvail().x;
    for (std::size_t i = 0; i < n; ++i) {
      const PaletteEntry& e = entries[i];
      // The index tells rows apart, since two entries can share a command id.
      ImGui::PushID(static_cast<int>(i));
      const ImVec2 p = ImGui::GetCursorScreenPos();
      const bool clicked = ImGui::InvisibleButton("##row", ImVec2(width, 30));
      const bool hovered = ImGui::IsItemHovered();
      const WidgetId row_id = ImGui::GetItemID();
      ImGui::PopID();
      const Rect r{p.x, p.y, p.x + width, p.y + 30};
      const float cy = p.y + 15;
      const std::string keys = e.shortcut.empty() ? std::string() : key_label ? key_label(e.shortcut) : e.shortcut;
      // A reader hears each row as the label and shortcut it shows.
      A11yNode node{.id = row_id, .role = A11yRole::MenuItem, .bounds = r, .label = e.label};
      if (!keys.empty()) node.shortcut = keys;
      a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));
      if (hovered) {
        fill_rect(dl, r, hex(0x0D99FF), 5);
      } else if (i == 0) {
        fill_rect(dl, r, colours.first_row, 5);
      }
      const Rgba white = hex(0xFFFFFF);
      text_left(dl, r.min_x + 10, cy, e.label, 12, hovered ? white : colours.label);
      if (!keys.empty()) {
        text_right(dl, r.max_x - 10, cy, keys, 11, hovered ? white : colours.shortcut);
      }
      // Enter takes the first row even while another is hovered. Without entries the loop does not
      // run and `chosen` stays as it was.
      if (clicked || (i == 0 && enter)) chosen = e.id;
    }
  }
  // Needed even when `BeginChild` returns false, hence outside the `if`.
  ImGui::EndChild();
  ImGui::PopStyleVar();
}

}  // namespace sketvane::ui
