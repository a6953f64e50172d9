#pragma once

// Small helpers that give menus of other panels their entries: which rows
// of the main menu the actions palette offers, the text of a layer in the
// canvas context menu's "Select layer" submenu, and the true/false popup of
// a boolean value field. None keeps state or changes the document.

#include <cstdint>
#include <optional>
#include <string>

#include "doc/tree/document.hpp"
#include "engine/core/menu_table.hpp"

namespace sketvane::ui {

// Whether the actions palette offers this main-menu row besides the
// registry's commands: its command id is exactly one of the 13 desktop
// actions (opening, saving, importing, exporting, copying as, importing a
// plugin). Separators and every other id do not count.
bool is_palette_menu_command(const engine::MenuEntry& row);

// A layer under the pointer and its depth below the page (0 for the page's
// children).
struct LayerHit {
  doc::NodeId id = 0;
  std::uint64_t depth = 0;
};

struct LayerMenuEntry {
  doc::NodeId id = 0;
  std::uint64_t depth = 0;
  std::string text;
  friend bool operator==(const LayerMenuEntry&, const LayerMenuEntry&) = default;
};

// The entry of a layer hit: its name exactly as stored, or for an unnamed
// layer its kind's type name in lower case ("rectangle",
// "boolean_operation"); none when the layer is no longer in the document.
std::optional<LayerMenuEntry> layer_menu_entry(const doc::Document& document, LayerHit hit);

// The contents of a boolean value field's popup: the rows "true" and
// "false" (shown as they stand), the current value's row marked. A click on
// the other value's row sets `outcome` to it, on the current one empties
// it; either closes the popup. Draws into the current toolkit window.
void boolean_value_popup(bool current, std::optional<bool>& outcome);

}  // namespace sketvane::ui
