#pragma once

// The right panel's Design tab: the column of property sections for the
// selection of the active document, and the right panel's body that shows
// it. Each frame reads one snapshot of the active tab's document (the one
// kept aside while a text preview runs, so previewed steps do not show in
// the fields) and one copy of its selection, and hands both to every
// section, so a command run mid-frame changes neither.

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/export/export_names.hpp"
#include "ui/layout_panel/layout_facts.hpp"
#include "ui/right/alignment_section.hpp"
#include "ui/right/appearance_section.hpp"
#include "ui/right/common_values.hpp"
#include "ui/right/paint_lists.hpp"
#include "ui/right/selected_layers.hpp"
#include "ui/right/selection_header.hpp"
#include "ui/right/shape_geometry.hpp"
#include "ui/right/stroke_weight.hpp"

namespace sketvane::ui {

class EditorApp;

// What the sections of a selection depend on, worked out once per
// snapshot and selection (a large selection is walked once, not by every
// section on every frame).
struct SelectionSummary {
  SelectionKinds kinds;
  bool locked = false;          // a layer takes its position from a main component
  PositionFacts position;
  std::optional<std::vector<doc::ExportSetting>> exports;  // common_exports
  std::vector<engine::PlannedExportFile> export_files;     // engine::plan_export_files
  bool any_text = false;        // at least one text layer
  bool status_rows = false;     // sections and top-level frames: the handoff status block
  bool all_containers = false;  // every id a frame, component, component set or instance
  std::optional<ArcFields> arc;
  std::optional<PointFields> points;
  LayoutFacts layout;
  AppearanceValues appearance;
  CommonPaints fills;
  CommonPaints strokes;
  StrokeWeightValues stroke_weight;
};
// Each section's facts asked of the document on its own (the plain
// reference), and the same from the selection's layers (`selected_layers`
// of `ids`), worked out once for all of them.
SelectionSummary summarize_selection(const doc::Document& document, std::span<const doc::NodeId> ids);
SelectionSummary summarize_selection(const doc::Document& document, std::span<const doc::NodeId> ids,
                                     std::span<const SelectedLayer> layers);

// The summary of this window's last one when the snapshot and selection are
// the same, else a new one (kept for the next frame). A selection that only
// gained layers at its end is summed up from the kept summary's state and
// the added layers. The styles the sections' style rows show (but the text
// one) and the shared effects are made in the same pass and kept where
// those sections look.
std::shared_ptr<const SelectionSummary> cached_selection_summary(const engine::DocHandle& document,
                                                                 const std::vector<doc::NodeId>& ids);
// The same kept in `memory`.
std::shared_ptr<const SelectionSummary> cached_selection_summary(WidgetMemory& memory,
                                                                 const engine::DocHandle& document,
                                                                 const std::vector<doc::NodeId>& ids);

// The sections the tab draws for a selection, in order, by their English
// titles ("|" stands for a separator); for tests and the benchmark.
struct DesignTabInput {
  bool vector_edit = false;
  bool vector_parts_selected = false;
  bool scale_tool = false;
};
std::vector<std::string_view> design_tab_plan(const SelectionSummary& summary, const DesignTabInput& input);

// The tab for this frame, in the current layout.
void design_tab(EditorApp& app);

// The content of the right panel's scroll area: the tab that `right_tab`
// names, then 80 points of space.
void right_panel_body(EditorApp& app);

}  // namespace sketvane::ui
