/*
 * Draws a search field and a segmented picker, each taking its place at the layout cursor and
 * reporting what happened in this frame. The field passes the caller's string through the shared
 * text editor and copies the typed text back as it changes. The picker keeps no selection: the
 * caller passes the selected index in and acts on the one returned.
 */
#include "ui/home/search_box.hpp"

#include <imgui.h>

#include <cmath>

#include "ui/a11y/describe.hpp"
#include "ui/home/home_draw_p.hpp"
#include "ui/theme.hpp"
#include "ui/text_faces.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

using namespace home_draw;

SearchBoxResponse search_box(WidgetId id, std::string& text, float width, std::string_view hint) {
  const Rect rect = allocate(width, 24);
  SearchBoxResponse out;
  std::optional<std::string> now = text_edit(id, text, rect, hint, hint);
  out.committed = now.has_value();
  // Enter counts only in the frame the edit finishes, so the key pressed for another widget is not
  // reported here. The false leaves out key repeats.
  out.entered = out.committed && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                                  ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false));
  // While the edit goes on, the text typed so far stands in for the finished value.
  if (!now) now = text_edit_typed(id);
  if (now && *now != text) {
    text = std::move(*now);
    out.changed = true;
  }
  return out;
}

float segment_width(float width, std::size_t count) {
  // A count of 0 is treated as 1 to avoid dividing by zero.
  return std::floor(width / static_cast<float>(count > 0 ? count : 1));
}

std::optional<std::size_t> segment_picker(std::span<const std::string_view> labels, std::size_t selected,
                                          float width) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens t = ui_tokens(memory);
  const float s = segment_width(width, labels.size());
  // Rounding down can leave the row narrower than asked: 3 labels in 100 give 33 each, 99 in all.
  const Rect row = allocate(s * static_cast<float>(labels.size()), 24);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  fill(dl, row, t.bg_field, 5);
  std::optional<std::size_t> activated;
  // The segments' ids derive from where the picker is drawn, so that two
  // pickers with the same labels are two sets of widgets.
  const WidgetId picker = static_cast<WidgetId>(ImGui::GetID("seg"));
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const float x0 = row.min_x + static_cast<float>(i) * s;
    const Rect seg{x0, row.min_y, x0 + s, row.max_y};
    // The index in the id keeps two equal labels apart.
    const ItemResponse r = sense_area(seg, child_id(picker, std::string(labels[i]) + "#" + std::to_string(i)));
    const bool is_selected = i == selected;
    describe_toggle(memory, r, labels[i], is_selected);
    const Rect inner{seg.min_x + 2, seg.min_y + 2, seg.max_x - 2, seg.max_y - 2};
    if (is_selected) {
      fill(dl, inner, t.bg, 4);
      stroke(dl, inner, t.border, 4, 1);
    } else if (r.hovered) {
      fill(dl, inner, t.bg_hover, 4);
    }
    const KitFont font = is_selected ? semibold_font(11.0f) : ui_font(11.0f);
    text_centred(dl, font, (seg.min_x + seg.max_x) / 2, (seg.min_y + seg.max_y) / 2,
                 is_selected ? t.text : t.text_secondary, fit_label(labels[i], s - 12, font));
    if (r.clicked) activated = i;
  }
  return activated;
}

}  // namespace sketvane::ui
