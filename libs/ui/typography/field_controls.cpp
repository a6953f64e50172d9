/*
 * Draws the metric field and the segmented control in the panel's 24-high rows and returns what
 * the user did, leaving the caller to apply it. The metric field has three forms: a plain field
 * during text editing, a variable chip when bound, or a field with a button over it that opens the
 * variable picker. Both controls place things by absolute position, so they save the cursor after
 * taking their space and restore it at the end.
 */
#include "ui/typography/field_controls.hpp"

#include <imgui.h>

#include <cfloat>
#include <cmath>

#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/typography/glyph_field.hpp"
#include "ui/variable_ui/binding_controls.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/text_fields.hpp"
#include "ui/widgets/variable_chip.hpp"

namespace sketvane::ui {

namespace {

constexpr float kRowHeight = 24.0f;

// Folds the layers into the id one after another, so another selection, or the same layers in
// another order, gives the button another id.
WidgetId bind_button_id(std::string_view field, const std::vector<doc::NodeId>& ids) {
  WidgetId id = widget_id("bind_button", field);
  for (const doc::NodeId layer : ids) id = widget_id(std::to_string(id), layer);
  return id;
}

}  // namespace

std::optional<std::string> typography_metric_field(const MetricFieldDescriptor& descriptor, std::string_view shown,
                                                   float width) {
  return glyph_field(widget_id(descriptor.widget_id), descriptor.glyph, shown, width, descriptor.label);
}

std::optional<std::string> bindable_metric_field(EditorApp& app, const std::vector<doc::NodeId>& ids,
                                                 const MetricFieldDescriptor& descriptor, std::string_view shown,
                                                 float width, bool text_editing) {
  // Read before anything is drawn, because the field moves the cursor and the chip and button need
  // its original place.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rect rect{at.x, at.y, at.x + width, at.y + kRowHeight};
  // Returns ahead of the binding controls, so neither chip nor button appears during text editing.
  if (text_editing) return typography_metric_field(descriptor, shown, width);
  if (variable_binding_control(app, ids, descriptor.binding_field, PickerType::Float, rect)) {
    // Takes the space the field would have had, so the panel keeps its layout when a property is
    // bound. There is no typed text to return.
    ImGui::Dummy({width, kRowHeight});
    return std::nullopt;
  }
  std::optional<std::string> out = typography_metric_field(descriptor, shown, width);
  const ImVec2 after = ImGui::GetCursorScreenPos();
  // The open entry is tested first, so while the user types the button is not called at all and
  // cannot cover the text or take a click.
  if (!typed_entry_open(widget_id(descriptor.widget_id)) &&
      apply_variable_button(rect, bind_button_id(descriptor.binding_field, ids))) {
    open_binding_picker(widget_memory(ImGui::GetCurrentContext()), ids, descriptor.binding_field, PickerType::Float,
                        {rect.min_x, rect.max_y});
  }
  ImGui::SetCursorScreenPos(after);
  return out;
}

// Matches the untranslated key, so the lines appear in any interface language. For a label from y
// 4 to 18 the underline lies at 16.5 and the strikethrough at 11.5, just below the middle.
std::optional<DecorationLine> segment_decoration_line(std::string_view tooltip_key, const LabelBox& label) {
  if (tooltip_key == "Underline") return DecorationLine{label.min_x, label.max_x, label.max_y - 1.5f};
  if (tooltip_key == "Strikethrough") {
    return DecorationLine{label.min_x - 1.0f, label.max_x + 1.0f, (label.min_y + label.max_y) * 0.5f + 0.5f};
  }
  return std::nullopt;
}

std::optional<std::size_t> segmented_text_control(std::string_view id_salt, std::span<const SegmentItem> items,
                                                  std::optional<std::size_t> selected, float width) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({width, kRowHeight});
  const ImVec2 after = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(at, {at.x + width, at.y + kRowHeight}, token_colour(tokens, 12), 5.0f);
  // Must come before the division by the item count. The empty track is still drawn and its space
  // taken.
  if (items.empty()) return std::nullopt;
  const float segment = width / static_cast<float>(items.size());
  ImFont* font = ImGui::GetFont();
  std::optional<std::size_t> chosen;
  const bool released = ImGui::IsMouseReleased(0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const SegmentItem& item = items[i];
    const float x = at.x + segment * static_cast<float>(i);
    const Rect r{x, at.y, x + segment, at.y + kRowHeight};
    // The id is built from the salt and the index, so two controls shown together need different
    // salts.
    const ItemResponse response = sense_area(r, widget_id(std::string("ty_seg/") + std::string(id_salt), i));
    const std::string_view tip = tr(item.tooltip_key);
    hover_text_with_shortcut(memory, response, tip);
    const bool is_selected = selected && *selected == i;
    const ImVec2 in0{r.min_x + 2.0f, r.min_y + 2.0f}, in1{r.max_x - 2.0f, r.max_y - 2.0f};
    if (is_selected) {
      dl->AddRectFilled(in0, in1, token_colour(tokens, 1), 4.0f);
      dl->AddRect(in0, in1, token_colour(tokens, 3), 4.0f, 0, 1.0f);
    } else if (response.hovered) {
      dl->AddRectFilled(in0, in1, token_colour(tokens, 10), 4.0f);
    }
    const Rgba colour = is_selected ? token_colour(tokens, 5) : token_colour(tokens, 6);
    const ImVec2 s = font->CalcTextSizeA(11.5f, FLT_MAX, 0.0f, item.label.data(), item.label.data() + item.label.size());
    // Adding 0.5 before `floor` rounds to a whole pixel, which keeps small text sharp: a centred
    // start of 13.3 becomes 13, and 13.8 becomes 14.
    const float lx = std::floor((r.min_x + r.max_x) * 0.5f - s.x * 0.5f + 0.5f);
    const float ly = std::floor((r.min_y + r.max_y) * 0.5f - s.y * 0.5f + 0.5f);
    dl->AddText(face_for_size(font, 11.5f), 11.5f, {lx, ly}, colour, item.label.data(),
                item.label.data() + item.label.size());
    // Uses the label's measured box and colour, so the line follows the text and its selected
    // state.
    if (const auto line = segment_decoration_line(item.tooltip_key, {lx, ly, lx + s.x, ly + s.y})) {
      dl->AddLine({line->x0, line->y}, {line->x1, line->y}, colour, 1.0f);
    }
    // A mouse release over a hovered segment counts as well as a reported click. If two segments
    // answer in one frame, the later one wins.
    if (response.clicked || (response.hovered && released)) chosen = i;
  }
  ImGui::SetCursorScreenPos(after);
  return chosen;
}

}  // namespace sketvane::ui
