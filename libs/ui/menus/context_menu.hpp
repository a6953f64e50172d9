#pragma once

// The canvas context menu: the layers under the point in a "Select layer"
// submenu, then the rows for the selection it opened with (or for an
// empty one), with a section row and a guide row where they apply.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/menu_entries.hpp"
#include "ui/menus/menu_bar.hpp"

namespace sketvane::engine {
struct OpenDoc;
}

namespace sketvane::ui {

// One row of the context menu: an English label ("-" for a separator) and
// its command.
struct ContextRow {
  std::string_view label;
  std::string_view command;
  friend bool operator==(const ContextRow&, const ContextRow&) = default;
};

// The 32 rows for a selection and the 8 for none, in order.
std::span<const ContextRow> context_rows_for_selection();
std::span<const ContextRow> context_rows_for_nothing();

// The section row for the ids: none when no id names a section; "Hide
// section contents" when one of them shows its contents; "Show section
// contents" when all hide them.
std::optional<ContextRow> section_row(const doc::Document& document, std::span<const doc::NodeId> ids);

// The rows shown: the list for the selection (or none), the section row
// after "Lock/Unlock", and with nothing selected but a guide, "Remove
// guide" and a separator first.
std::vector<ContextRow> context_menu_rows(bool has_ids, const std::optional<ContextRow>& section, bool guide_selected);

// Whether the row's command has something to act on among the menu's
// layers: "Ungroup" needs a group, a boolean group or a section, "Detach
// instance" an instance; every other row applies to any layer.
bool context_row_applies(const doc::Document& document, std::span<const doc::NodeId> ids, std::string_view command);

// The layers under the page point, topmost first, as the "Select layer"
// submenu shows them: what "select.layersAt" answers, each layer tested
// against its own outline as the tab's hit test does (a text on its glyphs
// unless it is selected).
std::vector<LayerMenuEntry> layers_at_point(const engine::OpenDoc& tab, doc::NodeId page, double x, double y,
                                            double tolerance);

// 12 points per level, the depth taken as at most 8.
float layer_row_indent(std::size_t depth);

// The body of the "Select layer" submenu: one row per layer, checked when
// selected; the layer clicked (the last one when several were), if any.
std::optional<doc::NodeId> select_layer_menu(std::span<const LayerMenuEntry> layers,
                                             std::span<const doc::NodeId> selection, const UiTokens& tokens);

// The body of the canvas context menu opened at `anchor` (screen points)
// for the layers `ids`; sets `close` after a click.
void canvas_context_menu(const MenuBodyHost& host, const UiTokens& tokens, std::array<float, 2> anchor,
                         std::span<const doc::NodeId> ids, bool& close);

}  // namespace sketvane::ui
