#pragma once

// The Design tab's "Layout" section ("Auto layout" when the selection
// shares one): auto layout added and removed, direction and wrap, the
// alignment grid, padding, gaps, grid counts, the advanced settings and
// grid tracks, a grid child's cell, spans and alignment, the Dimensions
// block and "Clip content". Everything shown comes from the facts of the
// frame's snapshot and selection; every change is one command through the
// command runner, a drag on a field one gesture.

#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/layout_panel/layout_facts.hpp"

namespace sketvane::ui {

class EditorApp;

inline constexpr std::string_view kFromMainComponentTip = "In an instance, this comes from the main component";

void auto_layout_section(EditorApp& app, const std::vector<doc::NodeId>& ids, const LayoutFacts& facts);

// The rows the section hosts.
void dimensions_section(EditorApp& app, const std::vector<doc::NodeId>& ids, const LayoutFacts& facts);
void gap_controls(EditorApp& app, const std::vector<doc::NodeId>& ids, const doc::AutoLayout& layout);
void strokes_and_tracks(EditorApp& app, const std::vector<doc::NodeId>& ids, const doc::AutoLayout& layout,
                        const LayoutFacts& facts);
void grid_cell_controls(bool editable, EditorApp& app, const std::vector<doc::NodeId>& ids,
                        const LayoutFacts& facts);

}  // namespace sketvane::ui
