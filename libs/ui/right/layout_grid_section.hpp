#pragma once

// The Design tab's "Layout grid" section: the grids every selected frame
// shares, one row each with the highest index on top, to add, retype,
// hide, remove, reorder by dragging and open the settings of under its
// row. Every change is one command; the section keeps only the open flag
// of each grid's settings (by index) and the list's drag in the window's
// widget memory.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doc/layout/layout.hpp"
#include "doc/tree/document.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

class EditorApp;

// The grids that every selected layer found in the document has, compared
// field by field (a NaN never agrees); none when the lists differ or no
// layer is found.
std::optional<std::vector<doc::LayoutGrid>> common_grids(const doc::Document& document,
                                                         std::span<const doc::NodeId> ids);

// "Grid (10)", "3 columns", "Auto rows", ...
std::string grid_summary(const doc::LayoutGrid& grid);
// "Grid 10", "Columns 12", "Rows 0".
std::string grid_style_summary(const doc::LayoutGrid& grid);
// What a type menu entry resets a grid to.
doc::LayoutGrid grid_type_defaults(doc::GridKind kind);

// The open flags of the grids' settings, under ("grid_open", index).
bool grid_settings_open(const WidgetMemory& memory, std::size_t index);
void set_grid_settings_open(WidgetMemory& memory, std::size_t index, bool open);
// After "grid.move" succeeded: each flag goes with its grid.
void move_grid_open_flags(WidgetMemory& memory, std::size_t count, std::size_t from, std::size_t to);
// After "grid.remove" succeeded: the removed grid's flag goes, the later
// ones move down one, so no other grid's settings open by themselves.
void remove_grid_open_flag(WidgetMemory& memory, std::size_t count, std::size_t removed);

// The section, drawn at the layout cursor.
void layout_grid_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids);

}  // namespace sketvane::ui
