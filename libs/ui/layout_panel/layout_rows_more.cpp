// The rows the Layout section hosts for an auto layout and its children:
// the gap fields with the gap mode, the advanced settings with the grid
// track editor, and a grid child's cell, spans and alignment.

#include <imgui.h>

#include <array>
#include <string>

#include "engine/json/arg_writers.hpp"
#include "ui/editor_app.hpp"
#include "ui/layout_panel/layout_rows_p.hpp"
#include "ui/layout_panel/layout_section.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/property_field.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

namespace json = base::json;
using layout_rows::menu_dropdown;
using layout_rows::menu_entry;

namespace {

// Equals the 96-point cell that layout_body reserves beside the alignment grid, so the two widths
// have to change together.
constexpr float kGapFieldWidth = 96.0f;

// The gap mode has no property of its own here: it is part of the main alignment. Choosing "Fixed"
// therefore writes Min and replaces whatever main alignment was set before.
void gap_mode_menu(EditorApp& app, const std::vector<doc::NodeId>& ids) {
  struct Entry {
    std::string_view label;
    doc::MainAlign value;
  };
  constexpr std::array<Entry, 4> kEntries = {Entry{"Fixed", doc::MainAlign::Min},
                                             Entry{"Auto (space between)", doc::MainAlign::SpaceBetween},
                                             Entry{"Auto (space evenly)", doc::MainAlign::SpaceEvenly},
                                             Entry{"Auto (space around)", doc::MainAlign::SpaceAround}};
  for (const Entry& e : kEntries) {
    // menu_entry is evaluated first, so the entry is drawn and closes its menu even when there are
    // no ids; only the command is skipped then.
    if (!menu_entry(tr(e.label)) || ids.empty()) continue;
    if (auto args = engine::main_align_args(ids, e.value)) (void)app.run_command("node.set", *args);
  }
}

// Mixed is tested before the value, so a disagreeing selection reads "Mixed" whatever value holds.
// The end labels come from the caller because one enum serves both axes: Max reads "Right"
// horizontally and "Bottom" vertically. The result is untranslated, and callers pass it through
// tr.
std::string_view cell_align_text(const CellAlignFacts& facts, std::string_view min_label,
                                 std::string_view max_label) {
  if (facts.mixed) return "Mixed";
  if (!facts.value) return "Auto";
  switch (*facts.value) {
    case doc::GridCellAlign::Min: return min_label;
    case doc::GridCellAlign::Center: return "Center";
    case doc::GridCellAlign::Max: return max_label;
  }
  return "Auto";
}

// "Auto" sends an empty JSON value, which unsets the property instead of storing a word for it;
// cell_align_text then shows the missing value as "Auto" again. The labels differ by axis, but the
// stored words are "min", "center" and "max" for both.
void grid_align_menu(EditorApp& app, const std::vector<doc::NodeId>& ids, std::string_view key,
                     std::string_view min_label, std::string_view max_label) {
  if (menu_entry(tr("Auto"))) set_node_prop(app, ids, key, json::Value());
  if (menu_entry(tr(min_label))) set_node_prop(app, ids, key, json::Value("min"));
  if (menu_entry(tr("Center"))) set_node_prop(app, ids, key, json::Value("center"));
  if (menu_entry(tr(max_label))) set_node_prop(app, ids, key, json::Value("max"));
}

// A missing common span stays nullopt instead of turning into 0, which would look like a real
// number in the field.
std::optional<double> span_value(const Common<std::uint32_t>& span) {
  return span ? std::optional<double>(static_cast<double>(*span)) : std::nullopt;
}

// How a track's sizing appears in its row: text and icon go to the dropdown, unit and step to the
// number field. The text is a key still to be passed through tr.
struct SizingLook {
  std::string_view text;
  Icon icon;
  std::string_view unit;
  double step;
};
SizingLook sizing_look(doc::Sizing sizing) {
  switch (sizing) {
    case doc::Sizing::Hug: return {"Hug", Icon::Hug, "", 1.0};
    // Fill tracks are edited in fr, where a step of 1 would already double a 1fr track, hence the
    // finer step of 0.1.
    case doc::Sizing::Fill: return {"Fill|sizing", Icon::FillContainer, "fr", 0.1};
    // Fixed leaves the switch for the return below, which also answers for a value outside the
    // enumerators.
    case doc::Sizing::Fixed: break;
  }
  return {"Fixed", Icon::Fixed, "", 1.0};
}

// The arguments that identify one track. Frame 7, axis "columns" and index 0 give {"ids": [7],
// "axis": "columns", "index": 0}. The index counts from 0, although track_rows labels the same
// track 1.
json::Value track_base(doc::NodeId frame, std::string_view axis, std::size_t index) {
  json::Array ids;
  ids.emplace_back(frame);
  return json::Value(json::Object{{"ids", json::Value(std::move(ids))},
                                  {"axis", json::Value(axis)},
                                  {"index", json::Value(static_cast<std::uint64_t>(index))}});
}

// A track's sizing, sent without a value: the command keeps a fixed
// track's laid-out size and gives a fill track 1fr.
void track_sizing_menu(EditorApp& app, const json::Value& base) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kEntries = {
      std::pair{"Fixed", "fixed"}, std::pair{"Hug contents", "hug"}, std::pair{"Fill (fr)", "fill"}};
  for (const auto& [label, value] : kEntries) {
    if (!menu_entry(tr(label))) continue;
    // The sizing goes into a copy, so the base arguments keep naming the track without any change
    // attached.
    json::Value args = base;
    args.mut_object().insert("sizing", json::Value(value));
    (void)app.run_command("layout.setTrack", args);
  }
}

// The two options of one flag of the advanced settings, each its menu text
// and the value it sets.
struct FlagOption {
  std::string_view label;
  bool value;
};

// The entries write absolute values and do not toggle, so choosing the option already in force
// sends the same value again.
void layout_flag_menu(const std::array<FlagOption, 2>& options, EditorApp& app, const std::vector<doc::NodeId>& ids,
                      std::string_view key) {
  for (const FlagOption& option : options) {
    if (menu_entry(tr(option.label))) set_node_prop(app, ids, key, json::Value(option.value));
  }
}

// Draws a number field and a sizing dropdown for each track under one caption. Edits address the
// given frame, not the selection, because a track index has meaning within a single frame only.
// Without tracks the caption stands alone.
void track_rows(EditorApp& app, doc::NodeId frame, std::string_view axis, std::string_view caption,
                const std::vector<TrackFacts>& tracks) {
  list_row(tr(caption), std::nullopt);
  const float w = right::standard_field_width();
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const TrackFacts& t = tracks[i];
    const SizingLook look = sizing_look(t.setting.sizing);
    // The number shown depends on the sizing: a fill track shows its own setting, such as 1 with
    // the unit fr, while fixed and hug tracks show their laid-out size.
    const bool fill = t.setting.sizing == doc::Sizing::Fill;
    const json::Value base = track_base(frame, axis, i);
    right::PropertyRow row;
    row.next(w);
    const std::string key = "al_track_" + std::string(axis);
    const ScrubResult r = scrub_field(widget_id(key, i), LeadText{std::to_string(i + 1)},
                                      fill ? t.setting.value : t.size, look.unit, w, look.step, NotBindable{},
                                      tr("Mixed"));
    commit_field_command(app, r.change, "layout.setTrack",
                         [&](double x) { return track_sizing_args(base, fill, x); });
    row.next(w);
    // The key is the same for all tracks of an axis, so the index is pushed to keep their
    // dropdowns and open menus apart. The number field gets the index through widget_id instead.
    ImGui::PushID(static_cast<int>(i));
    menu_dropdown(key, tr(caption), tr(look.text), w, DropdownIcon{look.icon},
                  [&] { track_sizing_menu(app, base); });
    ImGui::PopID();
  }
}

}  // namespace

void gap_controls(EditorApp& app, const std::vector<doc::NodeId>& ids, const doc::AutoLayout& layout) {
  // In a grid, gap is the column gap and cross_gap the row gap, both plain numbers without a mode
  // menu. The id "al_gap" is used again for the single gap field below; the early return keeps the
  // two from being drawn in the same call.
  if (layout.mode == doc::LayoutMode::Grid) {
    const FieldResponse column =
        property_field(app, ids, "columnGap", widget_id("al_gap"), LeadIcon{Icon::Gap, std::string(tr("Column gap"))},
                       layout.gap, "", kGapFieldWidth, tr("Mixed"));
    commit_field_edit(app, ids, "columnGap", node_set_args_non_negative, column);
    right::vertical_space(8.0f);
    const FieldResponse row = property_field(app, ids, "rowGap", widget_id("al_rowgap"),
                                             LeadIcon{Icon::DistributeV, std::string(tr("Row gap"))},
                                             layout.cross_gap, "", kGapFieldWidth, tr("Mixed"));
    commit_field_edit(app, ids, "rowGap", node_set_args_non_negative, row);
    return;
  }
  // An automatic gap withholds the stored number: with layout.gap at 10 the field still gets
  // nullopt, and "Auto" takes the place that "Mixed" has in the grid fields.
  const bool automatic = is_automatic_gap(layout.main_align);
  const Icon icon = layout.mode == doc::LayoutMode::Vertical ? Icon::DistributeV : Icon::Gap;
  const FieldResponse gap = property_field(app, ids, "gap", widget_id("al_gap"),
                                           LeadIcon{icon, std::string(tr("Gap between items"))},
                                           automatic ? std::nullopt : std::optional<double>(layout.gap), "",
                                           kGapFieldWidth, tr("Auto"));
  commit_field_edit(app, ids, "gap", node_set_args_plain, gap);
  right::vertical_space(8.0f);
  menu_dropdown("al_gap_mode", tr("Auto gap"), tr(gap_mode_text(layout.main_align)), kGapFieldWidth,
                DropdownNone{}, [&] { gap_mode_menu(app, ids); });
}

// The two flags are written to the whole selection, the track rows to facts.track_frame alone.
// Without that frame the function ends after the dropdowns.
void strokes_and_tracks(EditorApp& app, const std::vector<doc::NodeId>& ids, const doc::AutoLayout& layout,
                        const LayoutFacts& facts) {
  list_row(tr("Strokes"), tr("Canvas stacking"));
  {
    const float w = right::standard_field_width();
    right::PropertyRow row;
    row.next(w);
    menu_dropdown("al_strokes", tr("Strokes"), tr(layout.strokes_included ? "Included" : "Excluded"), w,
                  DropdownNone{}, [&] {
                    layout_flag_menu({{{"Included in layout", true}, {"Excluded from layout", false}}}, app, ids,
                                     "strokesIncluded");
                  });
    row.next(w);
    menu_dropdown("al_stacking", tr("Canvas stacking"), tr(layout.reverse_z ? "First on top" : "Last on top"), w,
                  DropdownNone{}, [&] {
                    // This menu lists false first and the strokes menu lists true first, so the
                    // value travels with its label and is not taken from the position.
                    layout_flag_menu({{{"Last on top", false}, {"First on top", true}}}, app, ids, "reverseZ");
                  });
  }
  if (!facts.track_frame) return;
  track_rows(app, *facts.track_frame, "columns", "Column sizes", facts.column_tracks);
  track_rows(app, *facts.track_frame, "rows", "Row sizes", facts.row_tracks);
}

void grid_cell_controls(bool editable, EditorApp& app, const std::vector<doc::NodeId>& ids,
                        const LayoutFacts& facts) {
  // Must be paired with the EndDisabled at the end under the same condition. An early return added
  // in between would leave ImGui's disabled state on for whatever is drawn next.
  if (!editable) ImGui::BeginDisabled();
  const float w = right::standard_field_width();
  const std::string_view mixed = tr("Mixed");
  if (const std::optional<GridCellFacts>& cell = facts.cell) {
    list_row(tr("Column"), tr("Row"));
    right::PropertyRow row;
    // The facts count cells from 0 and the fields from 1: column 0 and row 2 appear as 1 and 3.
    // Edited numbers are passed to grid_cell_args in the same form as shown.
    const double c = static_cast<double>(cell->column) + 1;
    const double r = static_cast<double>(cell->row) + 1;
    row.next(w);
    const ScrubResult col = scrub_field(widget_id("al_cell_col"), LeadHidden{std::string(tr("Column"))}, c, "", w,
                                        1.0, NotBindable{}, mixed);
    // A cell is sent as a pair, so editing the column passes the row along unchanged: typing 4 for
    // the cell shown as 1, 3 passes 4 and 3.
    commit_field_command(app, col.change, "node.set", [&](double x) { return grid_cell_args(cell->id, x, r); });
    row.next(w);
    const ScrubResult rw = scrub_field(widget_id("al_cell_row"), LeadHidden{std::string(tr("Row"))}, r, "", w, 1.0,
                                       NotBindable{}, mixed);
    commit_field_command(app, rw.change, "node.set", [&](double x) { return grid_cell_args(cell->id, c, x); });
    if (cell->pinned) {
      row.next(24.0f);
      const ImVec2 at = ImGui::GetCursorScreenPos();
      if (icon_button_at({at.x, at.y, at.x + 24.0f, at.y + 24.0f}, widget_id("al_cell_auto"), Icon::Reset,
                         tr("Place automatically"))) {
        // Both coordinates are cleared together, also when just one of them was set, so neither
        // keeps the layer pinned.
        json::Object props;
        props.insert("gridColumn", json::Value());
        props.insert("gridRow", json::Value());
        set_node_props(app, ids, json::Value(std::move(props)));
      }
    }
  }
  // From here on the controls address the whole selection, so they are drawn even when there is no
  // single cell to show.
  list_row(tr("Column span"), tr("Row span"));
  {
    right::PropertyRow row;
    row.next(w);
    const ScrubResult c = scrub_field(widget_id("al_span_c"), LeadHidden{std::string(tr("Column span"))},
                                      span_value(facts.column_span), "", w, 1.0, NotBindable{}, mixed);
    commit_field_edit(app, ids, "gridColumnSpan", node_set_args_at_least_one, c.change);
    row.next(w);
    const ScrubResult r = scrub_field(widget_id("al_span_r"), LeadHidden{std::string(tr("Row span"))},
                                      span_value(facts.row_span), "", w, 1.0, NotBindable{}, mixed);
    commit_field_edit(app, ids, "gridRowSpan", node_set_args_at_least_one, r.change);
  }
  list_row(tr("Horizontal align"), tr("Vertical align"));
  {
    right::PropertyRow row;
    row.next(w);
    menu_dropdown("al_cell_h", tr("Horizontal align"), tr(cell_align_text(facts.align_h, "Left", "Right")), w,
                  DropdownNone{}, [&] { grid_align_menu(app, ids, "gridAlignH", "Left", "Right"); });
    row.next(w);
    menu_dropdown("al_cell_v", tr("Vertical align"), tr(cell_align_text(facts.align_v, "Top", "Bottom")), w,
                  DropdownNone{}, [&] { grid_align_menu(app, ids, "gridAlignV", "Top", "Bottom"); });
  }
  if (!editable) ImGui::EndDisabled();
}

}  // namespace sketvane::ui
