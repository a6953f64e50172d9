/*
 * Draws one variable font axis as a label, slider and numeric field, and the menu of a face's
 * named instances. The axis row changes nothing itself: the slider and then the field each may
 * produce an AxisChange, and the field's replaces the slider's when both report in one frame.
 * Pointer state that must outlast a frame lives in WidgetMemory under an id made from the axis
 * tag. The instance menu acts directly on the app, running a command or setting node properties on
 * a click and previewing on hover.
 */
#include "ui/typography/variable_axes.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "ui/a11y/describe.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/typography/entry_values.hpp"
#include "ui/typography/font_menus.hpp"
#include "ui/typography/type_settings_values.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/field_number.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr float kRowHeight = 24.0f;
constexpr float kGap = 6.0f;
constexpr Rgba kWhite = IM_COL32(255, 255, 255, 255);

// The slider's pointer state between frames: whether it was being dragged,
// and whether the press began with a double click (its release is then no
// click of its own).
struct SliderState {
  bool dragging = false;
  bool double_clicked = false;
};

json::Value number(double v) { return json::Value::f64_or_null(v); }

// Works out the frame's change from the item's active state now and the SliderState of the frame
// before. The order of the branches at the end matters, since one release can count as both the
// end of a drag and a click.
std::optional<AxisChange> slider(const text::FontAxis& axis, const Rect& cell, std::optional<double> current,
                                 const UiTokens& tokens) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const WidgetId id = widget_id("ty_axis_slider", axis.tag);
  const auto im = static_cast<ImGuiID>(id);
  const ImRect bb({cell.min_x, cell.min_y}, {cell.max_x, cell.max_y});
  SliderState state = memory.get<SliderState>(id).value_or(SliderState{});
  bool hovered = false, held = false, clicked = false;
  // When the item is clipped away the three flags stay false, so the code below reports no click
  // or hover.
  if (ImGui::ItemAdd(bb, im)) {
    // A drag lasts only while the slider keeps its id alive every frame.
    ImGui::KeepAliveID(im);
    clicked = ImGui::ButtonBehavior(bb, im, &hovered, &held, ImGuiButtonFlags_PressedOnClickRelease);
  }
  // Read after ButtonBehavior, which takes the active id on the press and drops it on the release,
  // so the release frame already sees false here.
  const bool active = ImGui::GetActiveID() == im;

  A11yNode node = a11y_node_for({.id = id, .rect = cell, .hovered = hovered, .clicked = clicked}, A11yRole::Button,
                                axis.name);
  if (current) node.value = hundredths_text(axis_round(axis, *current));
  a11y_publish(memory, std::move(node));

  // Track, default mark, fill and knob.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The 6 point inset equals the knob's radius, which keeps a knob at either end of the track
  // inside the cell: a cell 40 wide leaves a track of 28.
  const float cy = (cell.min_y + cell.max_y) * 0.5f;
  const float left = cell.min_x + 6.0f, w = std::max(cell.max_x - cell.min_x - 12.0f, 0.0f);
  dl->AddRectFilled({left, cy - 2.0f}, {left + w, cy + 2.0f}, tokens.border_color(), 2.0f);
  const float mark = left + axis_fraction(axis, axis.default_) * w;
  dl->AddLine({mark + 0.5f, cy - 5.0f}, {mark + 0.5f, cy + 5.0f}, tokens.border_strong, 1.0f);
  if (current) {
    const float knob = left + axis_fraction(axis, *current) * w;
    dl->AddRectFilled({left, cy - 2.0f}, {knob, cy + 2.0f}, tokens.accent_color(), 2.0f);
    dl->AddCircleFilled({knob, cy}, 6.0f, kWhite, 20);
    dl->AddCircle({knob, cy}, 6.0f, hovered || active ? tokens.accent_color() : tokens.border_strong, 20, 1.0f);
  }

  const ImGuiIO& io = ImGui::GetIO();
  const bool pointer_known = ImGui::IsMousePosValid(&io.MousePos);
  // With left at 100 and w at 28, a pointer at 114 gives 0.5. The fraction is not limited here, so
  // a pointer beyond the track passes less than 0 or more than 1. The lower bound of 1 avoids
  // dividing by zero in a cell no wider than 12.
  const auto at_pointer = [&] { return number(axis_value_at(axis, (io.MousePos.x - left) / std::max(w, 1.0f))); };
  std::optional<AxisChange> out;
  const bool double_click = hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  const bool dragging = active && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
  const bool drag_ended = state.dragging && !active;
  // The first click of the pair has already reported the value under the pointer; this second
  // press then reports null, a finished change back to the value the font style implies.
  if (double_click) {
    state.double_clicked = true;
    out = AxisChange{json::Value(), true};
  } else if (state.double_clicked) {
    // The rest of a double click: its release is not a click.
    if (!active) state.double_clicked = false;
  } else if (dragging && pointer_known) {
    out = AxisChange{at_pointer(), false};
  } else if (drag_ended) {
    // A drag must still end with a final change when the pointer's position is lost, so the shown
    // value is reported instead. With no single shown value either, nothing is reported.
    if (pointer_known) {
      out = AxisChange{at_pointer(), true};
    } else if (current) {
      out = AxisChange{number(*current), true};
    }
  } else if (clicked && pointer_known) {
    out = AxisChange{at_pointer(), true};
  }
  // Once begun, a drag counts as such until the active id is gone. The release frame stores false,
  // so drag_ended is true for one frame only.
  state.dragging = dragging || (active && state.dragging);
  memory.store(id, state);
  return out;
}

}  // namespace

std::optional<AxisChange> variable_font_axes(const text::FontAxis& axis, const AxisColumns& columns,
                                             Rgba label_colour, std::optional<double> current) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  ImFont* font = ImGui::GetFont();

  // Label, wrapped at its width, with the axis explained on hover.
  const Rect label{start.x, start.y, start.x + columns.label, start.y + kRowHeight};
  // The wrapped height centres the label in the row: one line of 11 starts 6.5 below the top,
  // floored to a whole pixel, and two lines of 22 start 1 below.
  const ImVec2 ls = font->CalcTextSizeA(11.0f, FLT_MAX, columns.label, axis.name.data(),
                                        axis.name.data() + axis.name.size());
  ImGui::GetWindowDrawList()->AddText(
      face_for_size(font, 11.0f), 11.0f, {label.min_x, std::floor(start.y + (kRowHeight - ls.y) * 0.5f)},
      label_colour, axis.name.data(), axis.name.data() + axis.name.size(), columns.label);
  if (ImGui::IsMouseHoveringRect({label.min_x, label.min_y}, {label.max_x, label.max_y})) {
    show_tooltip(axis_hover_text(axis));
  }

  // With the default columns and a row starting at x = 0, the slider spans 90 to 130 and the field
  // 136 to 188.
  const float slider_x = label.max_x + kGap;
  std::optional<AxisChange> out =
      slider(axis, {slider_x, start.y, slider_x + columns.slider, start.y + kRowHeight}, current, tokens);

  const float field_x = slider_x + columns.slider + kGap;
  ImGui::SetCursorScreenPos({field_x, start.y});
  const double step = axis_is_coarse(axis) ? 1.0 : 0.1;
  const std::optional<double> shown = current ? std::optional<double>(axis_round(axis, *current)) : std::nullopt;
  const ScrubResult field =
      scrub_field(widget_id("ty_axis_field", axis.tag), LeadHidden{tr_fill("{name} value", {{"name", axis.name}})},
                  shown, "", columns.field, step, NotBindable{}, tr("Mixed"));
  if (const auto* edit = std::get_if<FieldEdit>(&field.change)) {
    // A typed value is final at once; a scrub is final only in the frame that releases it.
    out = AxisChange{number(axis_entry_value(axis, edit->value)), !edit->scrubbing || edit->released};
  } else if (const auto* op = std::get_if<FieldArithmetic>(&field.change); op && op->op == ArithOp::Add) {
    // The operand itself is taken as the entry and is not summed with the shown value. Other
    // operators leave the slider's result in place.
    out = AxisChange{number(axis_entry_value(axis, op->value)), true};
  }
  // The cursor goes back so that one Dummy covers the whole row, and the layout moves on as if the
  // row were a single item.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy({field_x + columns.field - start.x, kRowHeight});
  return out;
}

void named_instance_list(EditorApp& app, const text::FontFace& face, std::string_view shown,
                         std::span<const doc::NodeId> ids, const EditedTextRange& range, bool& open) {
  // Label i must belong to face.instances[i], because props uses the row's index to look up the
  // instance.
  const std::vector<std::string> labels = instance_labels(face, shown);
  std::optional<std::size_t> clicked, hovered;
  // Every row is drawn even after a click is found, and the first clicked or hovered row wins.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const HoverRow row = hover_menu_row(labels[i]);
    if (row.clicked && !clicked) clicked = i;
    if (row.hovered && !hovered) hovered = i;
  }
  const auto props = [&](std::size_t i) {
    json::Object out;
    out.insert("fontStyle", json::Value(face.instances[i].name));
    // The null clears axis values set earlier, which would otherwise override those of the chosen
    // instance.
    out.insert("fontVariations", json::Value());
    return out;
  };
  if (clicked) {
    if (range.usable()) {
      (void)run_command(app, "text.style", text_range_args(ids, range, props(*clicked)));
    } else {
      set_node_props(app, ids, json::Value(props(*clicked)));
    }
    // Closing and returning here keeps the clicked row, which is also hovered, from starting a
    // preview after its change was applied.
    open = false;
    return;
  }
  if (hovered) preview_command(app, "text.style", text_range_args(ids, range, props(*hovered)), {});
}

}  // namespace sketvane::ui
