/*
 * Picks rows, texts and outcomes for menus drawn elsewhere, working only from its arguments and,
 * for the popup, the current toolkit window's theme.
 */
#include "ui/menu_entries.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/support/result_rows.hpp"
#include "ui/menus/menu_rows.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

constexpr std::array<std::string_view, 13> kPaletteMenuCommands{
    "file.open",      "file.import",    "file.placeImage", "file.save",      "file.saveAs",
    "file.export",    "file.exportSvg", "edit.copyAsText", "edit.copyAsCss", "edit.copyAsSvg",
    "edit.copyAsPng", "edit.copyLink",  "plugin.import"};

// Changes only the bytes A to Z, so other UTF-8 text passes through whole and the locale plays no
// part.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

bool is_palette_menu_command(const engine::MenuEntry& row) {
  return std::find(kPaletteMenuCommands.begin(), kPaletteMenuCommands.end(), row.command) !=
         kPaletteMenuCommands.end();
}

std::optional<LayerMenuEntry> layer_menu_entry(const doc::Document& document, LayerHit hit) {
  const doc::Node* node = document.node(hit.id);
  if (!node) return std::nullopt;
  // Only an empty name falls back to the kind; a name of blanks is kept. For example,
  // BOOLEAN_OPERATION gives "boolean_operation".
  std::string text = node->name.empty() ? ascii_lower(engine::node_type_upper_name(node->type())) : node->name;
  return LayerMenuEntry{hit.id, hit.depth, std::move(text)};
}

void boolean_value_popup(bool current, std::optional<bool>& outcome) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  // Both rows are drawn on each frame, even after a click on the first. Without a click, `outcome`
  // is left exactly as the caller passed it.
  for (const bool value : {true, false}) {
    if (!menu_row(value ? "true" : "false", "", true, current == value, 0, tokens)) continue;
    // Choosing the value the field holds already changes nothing.
    outcome = current == value ? std::nullopt : std::optional<bool>(value);
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace sketvane::ui
