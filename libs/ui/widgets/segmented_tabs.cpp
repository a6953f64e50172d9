#include "ui/widgets/segmented_tabs.hpp"

#include "ui/a11y/describe.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/kit_draw_p.hpp"

namespace sketvane::ui {

using namespace kit;

void segmented_tabs(const UiTokens& tokens, std::span<const TabOption> options, std::uint8_t& selected) {
  if (options.empty()) return;
  const KitFont font = semibold_font(kTextSize);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v2(2.0f, ImGui::GetStyle().ItemSpacing.y));
  std::optional<std::uint8_t> clicked;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const TabOption& option = options[i];
    const std::string_view label = tr(option.english);
    const bool is_selected = option.value == selected;
    if (i > 0) ImGui::SameLine();
    const ImVec2 size = text_size(label, kTextSize, font);
    const Rect r = allocate(size.x + 16.0f, kRowHeight);
    const ItemResponse response = sense_area(r, region_part_id("segmented_tab", option.english, i));
    WidgetMemory& mem = memory();
    if (response.has_focus) a11y_set_label(mem, label);
    A11yNode node = kit_node(response.id, A11yRole::ListItem, r, std::string(label));
    node.selected = is_selected;
    a11y_publish(mem, std::move(node));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (is_selected || response.hovered) fill(dl, r, tokens.hover_fill());
    if (!label.empty()) {
      draw_text(dl, r.min_x + 8.0f, centre_y(r), Anchor::LeftCentre,
                is_selected ? tokens.text_color() : tokens.muted_text_color(), label, kTextSize, font);
    }
    if (response.clicked) clicked = option.value;
  }
  ImGui::PopStyleVar();
  if (clicked) selected = *clicked;
}

}  // namespace sketvane::ui
