/*
 * Draws the whole Layout section anew each frame from precomputed facts and turns clicks and edits
 * into commands. The header comes first, then the direction row, the dimensions, the layout body,
 * the grid child controls and the clip row, most of them depending on which facts are present.
 * Nothing is kept here between frames, so an edit shows once the facts have been computed again.
 * Rows are disabled in scoped areas, with separate facts for a locked selection and for layers
 * inside an instance.
 */
#include "ui/layout_panel/layout_section.hpp"

#include <imgui.h>

#include <array>
#include <string>

#include "ui/editor_app.hpp"
#include "ui/layout_panel/layout_rows_p.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/property_field.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

namespace json = base::json;
using layout_rows::menu_dropdown;
using layout_rows::menu_entry;

namespace {

constexpr Rgba kAccent = hex(0x0D99FF);

// An empty selection still yields the key, as {"ids": []}.
json::Value ids_args(const std::vector<doc::NodeId>& ids) {
  json::Array list;
  list.reserve(ids.size());
  for (const doc::NodeId id : ids) list.emplace_back(id);
  return json::Value(json::Object{{"ids", json::Value(std::move(list))}});
}

// Offers at most one button: Plus for a frame-like selection without auto layout, Minus where auto
// layout exists, and none when locked. A selection that is not frame-like and has no auto layout
// gets the title alone.
void header(EditorApp& app, const std::vector<doc::NodeId>& ids, const LayoutFacts& facts) {
  const bool has = facts.has_auto_layout();
  std::vector<SectionAction> actions;
  if (!facts.locked && facts.frame_like && !has) {
    actions.push_back({Icon::Plus, std::string(label_with_shortcut(tr("Add auto layout"), "layout.add"))});
  } else if (!facts.locked && has) {
    actions.push_back({Icon::Minus, std::string(label_with_shortcut(tr("Remove auto layout"), "layout.remove"))});
  }
  // The action list is tested as well, so a header without a button can run no command. The flag
  // that chose the icon also chooses the command, which keeps the two in step.
  if (section_header(tr(has ? "Auto layout" : "Layout"), false, actions) && !actions.empty()) {
    (void)app.run_command(has ? "layout.remove" : "layout.add", ids_args(ids));
  }
}

void direction_row(EditorApp& app, const std::vector<doc::NodeId>& ids, const doc::AutoLayout& layout) {
  right::PropertyRow row;
  row.next(96.0f);
  const std::vector<SegmentOption> options = {{Icon::LayoutV, std::string(tr("Vertical"))},
                                              {Icon::LayoutH, std::string(tr("Horizontal"))},
                                              {Icon::LayoutGrid, std::string(tr("Grid"))}};
  // Indexed by the clicked segment, so the order has to match options above and the indices in
  // selected: the third segment gives 2, which is "grid".
  constexpr std::array<std::string_view, 3> kValues = {"vertical", "horizontal", "grid"};
  // Whatever is neither vertical nor horizontal selects index 2, the grid segment.
  const std::size_t selected = layout.mode == doc::LayoutMode::Vertical     ? 0
                               : layout.mode == doc::LayoutMode::Horizontal ? 1
                                                                            : 2;
  ImGui::PushID("al_direction");
  const std::optional<std::size_t> clicked = segmented(options, true, selected, 32.0f);
  ImGui::PopID();
  if (clicked) set_node_prop(app, ids, "layout", json::Value(kValues[*clicked]));
  if (layout.mode != doc::LayoutMode::Grid) {
    row.next(24.0f);
    if (layout_rows::toggle_icon(widget_id("al_wrap"), Icon::LayoutWrap, tr("Wrap"), layout.wrap)) {
      set_node_prop(app, ids, "wrap", json::Value(!layout.wrap));
    }
  }
}

// Both arguments index arrays of three without a check and must lie in 0..2. Column 2 and row 0
// give "Align top right", which serves as the key for tr.
std::string cell_label(int c, int r) {
  constexpr std::array<std::string_view, 3> kRows = {"top", "middle", "bottom"};
  constexpr std::array<std::string_view, 3> kColumns = {"left", "center", "right"};
  return "Align " + std::string(kRows[r]) + " " + std::string(kColumns[c]);
}

// Draws nine click targets at absolute positions over a 72 by 64 field. Columns stand for
// horizontal and rows for vertical placement in all modes; align_cell_look and align_cell_click
// map them to the main and cross axes.
void alignment_grid(EditorApp& app, const std::vector<doc::NodeId>& ids, const doc::AutoLayout& layout) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(at, {at.x + 72.0f, at.y + 64.0f}, tokens.bg_field, 5.0f);
  const bool vertical = layout.mode == doc::LayoutMode::Vertical;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Centres fall at 12, 36 and 60 across and at 10, 32 and 54 down. Targets of 22 by 20 around
      // them leave 2 points between neighbours, so no point belongs to two cells.
      const float cx = at.x + 12.0f + 24.0f * static_cast<float>(c);
      const float cy = at.y + 10.0f + 22.0f * static_cast<float>(r);
      const Rect target{cx - 11.0f, cy - 10.0f, cx + 11.0f, cy + 10.0f};
      // The index c * 3 + r is unique over 0..8, for example 7 for column 2 and row 1.
      const ItemResponse response =
          sense_area(target, widget_id("al_grid", static_cast<std::uint64_t>(c * 3 + r)));
      const bool bar = align_cell_look(layout, c, r) == AlignCellLook::Bar;
      describe_toggle(memory, response, tr(cell_label(c, r)), bar);
      if (bar) {
        // Half extents: the bar is 12 wide and 4 high in a vertical layout, and 4 wide and 12 high
        // otherwise.
        const float hw = vertical ? 6.0f : 2.0f;
        const float hh = vertical ? 2.0f : 6.0f;
        dl->AddRectFilled({cx - hw, cy - hh}, {cx + hw, cy + hh}, kAccent, 1.0f);
      } else if (response.hovered) {
        dl->AddCircleFilled({cx, cy}, 2.5f, kAccent, 12);
      } else {
        dl->AddCircleFilled({cx, cy}, 1.5f, tokens.text_tertiary, 12);
      }
      if (response.clicked) {
        // The click is worked out from the current layout and not from the cell alone, which lets
        // an automatic gap survive it. Both alignments then go out in one object, so they change
        // together.
        const AlignClick click = align_cell_click(layout, c, r);
        json::Object props;
        props.insert("mainAlign", json::Value(click.main_align));
        props.insert("crossAlign", json::Value(click.cross_align));
        set_node_props(app, ids, json::Value(std::move(props)));
      }
    }
  }
  // Draw list calls take up no layout space, so the field's size is claimed here for the items
  // that follow.
  ImGui::Dummy({72.0f, 64.0f});
}

// One field stands for two opposite sides. Left and right both at 8 show 8, while 8 and 12 give
// nullopt; an edit then writes one number through the combined property.
void padding_row(EditorApp& app, const std::vector<doc::NodeId>& ids, const doc::AutoLayout& layout, float w) {
  const std::string_view mixed = tr("Mixed");
  const auto& p = layout.padding;  // top, right, bottom, left
  right::PropertyRow row;
  row.next(w);
  const FieldResponse h = property_field(
      app, ids, "paddingHorizontal", widget_id("al_padh"), LeadIcon{Icon::PaddingH, std::string(tr("Horizontal padding"))},
      p[3] == p[1] ? std::optional<double>(p[3]) : std::nullopt, "", w, mixed);
  commit_field_edit(app, ids, "paddingHorizontal", node_set_args_non_negative, h);
  row.next(w);
  const FieldResponse v = property_field(
      app, ids, "paddingVertical", widget_id("al_padv"), LeadIcon{Icon::PaddingV, std::string(tr("Vertical padding"))},
      p[0] == p[2] ? std::optional<double>(p[0]) : std::nullopt, "", w, mixed);
  commit_field_edit(app, ids, "paddingVertical", node_set_args_non_negative, v);
}

// The line gap's mode: a fixed gap, or the lines spread with space between.
void cross_gap_mode_menu(EditorApp& app, const std::vector<doc::NodeId>& ids) {
  // The words cross over here: the property value "auto" means a fixed gap, while the menu's
  // "Auto" entry stores "spaceBetween".
  if (menu_entry(tr("Fixed"))) set_node_prop(app, ids, "contentAlign", json::Value("auto"));
  if (menu_entry(tr("Auto (space between)"))) set_node_prop(app, ids, "contentAlign", json::Value("spaceBetween"));
}

// The caption names the gap across the direction: a wrapped horizontal layout stacks its lines as
// rows and shows "Row gap", a vertical one shows "Column gap".
void cross_gap_rows(EditorApp& app, const std::vector<doc::NodeId>& ids, const doc::AutoLayout& layout, float w) {
  const bool horizontal = layout.mode == doc::LayoutMode::Horizontal;
  const std::string_view caption = tr(horizontal ? "Row gap" : "Column gap");
  list_row(caption, std::nullopt);
  right::PropertyRow row;
  row.next(w);
  // ContentAlign::Auto is the fixed gap, so any other value counts as automatic and hides the
  // stored number.
  const bool automatic = layout.content_align != doc::ContentAlign::Auto;
  const FieldLead lead = LeadIcon{horizontal ? Icon::DistributeV : Icon::Gap,
                                  std::string(tr(horizontal ? "Gap between rows" : "Gap between columns"))};
  const FieldResponse gap =
      property_field(app, ids, "crossGap", widget_id("al_crossgap"), lead,
                     automatic ? std::nullopt : std::optional<double>(layout.cross_gap), "", w, tr("Auto"));
  // With no ids the field is still drawn, but its edit is dropped before any arguments are built.
  if (!ids.empty()) commit_field_command(app, gap, "node.set", [&](double x) { return cross_gap_args(ids, x); });
  row.next(w);
  const std::string_view shown = tr(automatic ? "Space between" : "Fixed gap");
  menu_dropdown("al_crossgap_mode", caption, shown, w, DropdownNone{}, [&] { cross_gap_mode_menu(app, ids); });
}

void grid_count_rows(EditorApp& app, const std::vector<doc::NodeId>& ids, const doc::AutoLayout& layout, float w) {
  const std::string_view mixed = tr("Mixed");
  list_row(tr("Columns"), tr("Rows"));
  right::PropertyRow row;
  row.next(w);
  const ScrubResult cols = scrub_field(widget_id("al_cols"), LeadHidden{std::string(tr("Columns"))},
                                       static_cast<double>(layout.grid_columns), "", w, 1.0, NotBindable{}, mixed);
  commit_field_edit(app, ids, "gridColumns", node_set_args_at_least_one, cols.change);
  row.next(w);
  const ScrubResult rows = scrub_field(widget_id("al_rows"), LeadHidden{std::string(tr("Rows"))},
                                       static_cast<double>(layout.grid_rows), "", w, 1.0, NotBindable{}, mixed);
  commit_field_edit(app, ids, "gridRows", node_set_args_at_least_one, rows.change);
}

void layout_body(EditorApp& app, const std::vector<doc::NodeId>& ids, const doc::AutoLayout& layout,
                 const LayoutFacts& facts) {
  const float w = right::standard_field_width();
  {
    // The alignment grid and, beside it, the gap fields one under the other.
    right::PropertyRow row(76.0f, 6.0f);
    row.next(72.0f);
    alignment_grid(app, ids, layout);
    row.next(96.0f);
    // The group makes the stacked gap fields start at this cell's left edge; without it the second
    // would fall back to the window's line start.
    ImGui::BeginGroup();
    gap_controls(app, ids, layout);
    ImGui::EndGroup();
  }
  if (layout.mode == doc::LayoutMode::Horizontal) {
    right::PropertyRow row(28.0f, 2.0f);
    row.next(200.0f);
    // Baseline is one of the cross alignments, so ticking the box replaces the current one, and
    // unticking writes "min" without restoring what was there before.
    const bool baseline = layout.cross_align == doc::CrossAlign::Baseline;
    if (check_row(baseline, tr("Align text baselines")))
      set_node_prop(app, ids, "crossAlign", json::Value(baseline ? "min" : "baseline"));
  }
  padding_row(app, ids, layout, w);
  // A wrap flag can still be set on a grid, so the mode is tested too; otherwise the line gap rows
  // would appear in place of the counts.
  if (layout.mode != doc::LayoutMode::Grid && layout.wrap) {
    cross_gap_rows(app, ids, layout, w);
  } else if (layout.mode == doc::LayoutMode::Grid) {
    grid_count_rows(app, ids, layout, w);
  }
  // Lasts until the function returns, so it covers the strokes and tracks alone. Created any
  // earlier, it would also disable the padding and gaps, which a selected instance may still edit.
  right::DisabledArea advanced(facts.locked, kFromMainComponentTip);
  strokes_and_tracks(app, ids, layout, facts);
}

}  // namespace

void auto_layout_section(EditorApp& app, const std::vector<doc::NodeId>& ids, const LayoutFacts& facts) {
  header(app, ids, facts);
  if (facts.shared) {
    right::DisabledArea area(facts.locked, kFromMainComponentTip);
    direction_row(app, ids, *facts.shared);
  }
  {
    // Tests inside_instance, not locked: a selected instance has its direction locked but may
    // still be resized, while a layer within one may not.
    right::DisabledArea area(facts.inside_instance, kFromMainComponentTip);
    dimensions_section(app, ids, facts);
  }
  if (facts.shared) layout_body(app, ids, *facts.shared, facts);
  if (facts.grid_children) {
    right::DisabledArea area(facts.inside_instance, kFromMainComponentTip);
    grid_cell_controls(!facts.inside_instance, app, ids, facts);
  }
  if (facts.frame_like) {
    right::PropertyRow row;
    row.next(200.0f);
    // Without a common value the box is shown unchecked, so a click then writes true to the whole
    // selection.
    const bool checked = facts.clip.value_or(false);
    if (check_row(checked, tr("Clip content"))) set_node_prop(app, ids, "clip", json::Value(!checked));
  }
  right::vertical_space(8.0f);
}

}  // namespace sketvane::ui
