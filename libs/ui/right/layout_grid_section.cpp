/*
 * Draws one row for each layout grid that the selected layers share and turns edits into editor
 * commands. Every frame the shared list is copied out of the document first, the rows are drawn
 * from that copy, last index first, and a drop or removal runs only once the loop is over. Type
 * and visibility changes send the whole edited list with node.set, while add, move and remove have
 * commands of their own. The open state of a grid's settings is kept by index, so it is renumbered
 * after each move or removal that succeeded.
 */
#include "ui/right/layout_grid_section.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "base/json/value.hpp"
#include "engine/json/arg_writers.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/layout_panel/layout_rows_p.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/layout_grid_settings.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/style_picker/style_picker.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/reorder.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// The index is the grid's only identity here, so a flag belongs to a position and stays there
// until one of the two renumbering functions moves it.
WidgetId open_id(std::size_t index) { return widget_id("grid_open", static_cast<std::uint64_t>(index)); }

// The size in its shortest decimal form: 10 gives "10", 10.5 "10.5".
std::string shortest(double v) { return format_field_number(v); }

// Replaces the full grid list of the given layers. Without layers, or when grids_args yields no
// arguments, no command runs.
void send_grids(EditorApp& app, std::span<const doc::NodeId> ids, std::span<const doc::LayoutGrid> grids) {
  if (ids.empty()) return;
  if (auto args = engine::grids_args(ids, grids)) (void)app.run_command("node.set", *args);
}

void layout_grid_type_menu(EditorApp& app, std::span<const doc::NodeId> ids, std::span<const doc::LayoutGrid> grids,
                           std::size_t index) {
  constexpr std::array<std::pair<std::string_view, doc::GridKind>, 3> entries = {{
      {"Grid", doc::GridKind::Grid},
      {"Columns", doc::GridKind::Columns},
      {"Rows", doc::GridKind::Rows},
  }};
  for (const auto& [label, kind] : entries) {
    if (!layout_rows::menu_entry(tr(label))) continue;
    // The span is read-only and the command takes a whole list, so the edit is made in a copy. The
    // entry is replaced outright: a hidden columns grid turned into rows comes back visible, blue
    // and with 5 rows.
    std::vector<doc::LayoutGrid> list(grids.begin(), grids.end());
    if (index < list.size()) list[index] = grid_type_defaults(kind);
    send_grids(app, ids, list);
  }
}

// A 24-point icon button at the layout cursor.
bool row_icon(WidgetId id, Icon icon, std::string_view tip, bool selected) {
  return layout_rows::toggle_icon(id, icon, tip, selected);
}

}  // namespace

std::optional<std::vector<doc::LayoutGrid>> common_grids(const doc::Document& document,
                                                         std::span<const doc::NodeId> ids) {
  std::optional<std::vector<doc::LayoutGrid>> candidate;
  for (const doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    // An id the document does not know is skipped: it neither counts as a difference nor supplies
    // the list.
    if (!node) continue;
    const std::vector<doc::LayoutGrid>& grids = node->rare().grids;
    // The first layer found sets the list to compare with. The optional tells "nothing found yet"
    // from "found, but without grids", so an empty list still conflicts with a later filled one.
    if (!candidate) {
      candidate = grids;
    } else if (!(*candidate == grids)) {
      return std::nullopt;
    }
  }
  return candidate;
}

std::string grid_summary(const doc::LayoutGrid& grid) {
  switch (grid.kind) {
    case doc::GridKind::Grid:
      return fill_placeholders(tr("Grid ({size})"), {{"size", shortest(grid.size)}});
    case doc::GridKind::Columns:
    case doc::GridKind::Rows: {
      const bool columns = grid.kind == doc::GridKind::Columns;
      // Count 0 is automatic unless the grid is stretched, where it reads as 1: columns with 0 at
      // Min give "Auto columns", at Stretch "1 column".
      if (grid.count == 0 && grid.align != doc::GridAlign::Stretch) {
        return std::string(tr(columns ? "Auto columns" : "Auto rows"));
      }
      const std::uint64_t n = grid.count == 0 ? 1 : grid.count;
      return columns ? tr_plural("{n} columns", "{n} column", static_cast<std::int64_t>(n))
                     : tr_plural("{n} rows", "{n} row", static_cast<std::int64_t>(n));
    }
  }
  return {};
}

// Prints the stored count as it is, without the automatic case of grid_summary.
std::string grid_style_summary(const doc::LayoutGrid& grid) {
  switch (grid.kind) {
    case doc::GridKind::Grid:
      return fill_placeholders(tr("Grid {size}"), {{"size", shortest(grid.size)}});
    case doc::GridKind::Columns:
      return fill_placeholders(tr("Columns {count}"), {{"count", std::to_string(grid.count)}});
    case doc::GridKind::Rows:
      return fill_placeholders(tr("Rows {count}"), {{"count", std::to_string(grid.count)}});
  }
  return {};
}

doc::LayoutGrid grid_type_defaults(doc::GridKind kind) {
  doc::LayoutGrid g;
  g.kind = kind;
  // Columns and rows start stretched, a state whose settings show no width or height, so 0 will
  // do. with_grid_align puts in 60 once another alignment is picked.
  g.size = kind == doc::GridKind::Grid ? 10 : 0;
  g.color = kind == doc::GridKind::Rows ? doc::Color{0, 0.4f, 1, 0.1f} : doc::Color{1, 0, 0, 0.1f};
  g.count = 5;
  g.gutter = 20;
  g.offset = 0;
  g.align = doc::GridAlign::Stretch;
  g.visible = true;
  return g;
}

bool grid_settings_open(const WidgetMemory& memory, std::size_t index) {
  const auto flag = memory.get<bool>(open_id(index));
  return flag && *flag;
}

void set_grid_settings_open(WidgetMemory& memory, std::size_t index, bool open) {
  if (open) {
    memory.store<bool>(open_id(index), true);
  } else {
    // A missing entry reads as closed, so closing removes it and leaves nothing behind.
    memory.remove<bool>(open_id(index));
  }
}

void move_grid_open_flags(WidgetMemory& memory, std::size_t count, std::size_t from, std::size_t to) {
  if (from >= count || to >= count) return;
  // All flags are read before the first is written: old and new positions overlap, and writing in
  // place would lose flags still to be read.
  std::vector<bool> before(count);
  for (std::size_t k = 0; k < count; ++k) before[k] = grid_settings_open(memory, k);
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t moved = k;
    if (k == from) {
      moved = to;
    } else {
      // First closes the gap at from, then opens one at to. With 3 grids, from 0 and to 2, flag 1
      // goes to 0, flag 2 to 1 and flag 0 to 2.
      if (moved > from) --moved;
      if (moved >= to) ++moved;
    }
    set_grid_settings_open(memory, moved, before[k]);
  }
}

void remove_grid_open_flag(WidgetMemory& memory, std::size_t count, std::size_t removed) {
  if (removed >= count) return;
  // Going upwards, each slot is overwritten only after it was copied down, so no buffer is needed.
  // The last slot is then cleared, or it would keep the flag of a grid that has moved down.
  for (std::size_t k = removed; k + 1 < count; ++k) {
    set_grid_settings_open(memory, k, grid_settings_open(memory, k + 1));
  }
  set_grid_settings_open(memory, count - 1, false);
}

void layout_grid_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // A copy, so that commands run from the rows below cannot change the list while it is being
  // walked.
  const std::optional<std::vector<doc::LayoutGrid>> common = common_grids(document, ids);
  const bool dimmed = !common || common->empty();
  const std::optional<std::size_t> action = section_header(
      tr("Layout grid"), dimmed,
      {SectionAction{Icon::Styles, std::string(tr("Styles"))},
       SectionAction{Icon::Plus, std::string(tr("Add layout grid"))}});
  // The number is the position in the action list above: 0 is Styles, 1 is the plus.
  if (action == 1u) {
    (void)app.run_command("grid.add", json::Value(json::Object{{"ids", node_ids_value(ids)}}));
  } else if (action == 0u) {
    open_style_picker(app, ids, StyleSlot::Grid);
  }
  style_label(app, document, ids, StyleSlot::Grid);
  // Differing lists give no rows, but the header is already drawn and its buttons have been
  // handled.
  if (!common) return;
  const std::vector<doc::LayoutGrid>& grids = *common;

  ReorderList reorder = begin_reorder_list(widget_id("list_drag", "grids"), true);
  std::optional<std::size_t> removed;
  // The test comes before the decrement, so index 0 is still drawn and an empty list draws
  // nothing.
  for (std::size_t step = grids.size(); step-- > 0;) {
    const std::size_t index = step;
    const doc::LayoutGrid& grid = grids[index];
    ImGui::PushID(static_cast<int>(index));
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    bool open = grid_settings_open(memory, index);
    {
      right::PropertyRow row;
      row.next(24.0f);
      if (row_icon(widget_id("grid_settings", static_cast<std::uint64_t>(index)), Icon::Grid,
                   tr("Layout grid settings"), open)) {
        open = !open;
        // The local copy changes too, so the settings below appear or vanish in this same frame.
        set_grid_settings_open(memory, index, open);
      }
      // Room left after the grip, the icon and the three 24-point buttons.
      const float summary_width = std::max(width - 32.0f - 32.0f - 56.0f - 16.0f, 40.0f);
      // A section 240 points wide leaves 104 for the summary; below 176 it stays at 40.
      row.next(summary_width);
      const std::string summary = grid_summary(grid);
      const ItemResponse menu = dropdown(summary, summary_width);
      describe_combo(memory, menu, tr("Layout grid type"), summary, is_popup_open(menu));
      PopupSettings settings = popup_below(menu);
      settings.min_width = 220.0f;
      show_popup(settings, [&] { layout_grid_type_menu(app, ids, grids, index); });
      row.next(24.0f);
      if (row_icon(widget_id("grid_visible", static_cast<std::uint64_t>(index)), grid.visible ? Icon::Eye : Icon::EyeOff,
                   tr("Toggle"), false)) {
        std::vector<doc::LayoutGrid> list = grids;
        list[index].visible = !list[index].visible;
        send_grids(app, ids, list);
      }
      row.next(24.0f);
      if (row_icon(widget_id("grid_remove", static_cast<std::uint64_t>(index)), Icon::Minus, tr("Remove"), false)) {
        // Only noted here. Renumbering the flags inside the loop would give the rows still to be
        // drawn the wrong ones.
        removed = index;
      }
    }
    const Rect row_rect{top.x, top.y, top.x + width, top.y + right::kPropertyRowHeight};
    if (open) layout_grid_settings(app, ids, grids, index);
    // Measured after the settings are drawn, so the drop area of an open row takes them in, while
    // row_rect covers the row alone.
    const Rect drop_rect{row_rect.min_x, row_rect.min_y, row_rect.max_x, ImGui::GetCursorScreenPos().y};
    reorder_row(reorder, index, row_rect, drop_rect, [&grid] { return grid_summary(grid); });
    ImGui::PopID();
  }
  if (const std::optional<ReorderMove> move = reorder_drop(reorder)) {
    const std::size_t from = static_cast<std::size_t>(move->key);
    const std::size_t to = move->index;
    const auto done = app.run_command(
        "grid.move", json::Value(json::Object{{"ids", node_ids_value(ids)},
                                              {"from", json::Value(static_cast<std::uint64_t>(from))},
                                              {"to", json::Value(static_cast<std::uint64_t>(to))}}));
    // A failed command leaves the grids in place, so their flags stay too. The target counts as
    // the final index: 2 of 3 grids is the last place.
    if (done) move_grid_open_flags(memory, grids.size(), from, to);
  }
  if (removed) {
    const auto done = app.run_command(
        "grid.remove",
        json::Value(json::Object{{"ids", node_ids_value(ids)},
                                 {"index", json::Value(static_cast<std::uint64_t>(*removed))}}));
    // The copied list still has its length from before the removal, which is the count needed to
    // clear the last slot.
    if (done) remove_grid_open_flag(memory, grids.size(), *removed);
  }
}

}  // namespace sketvane::ui
