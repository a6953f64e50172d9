#include "ui/widgets/segmented_tabs.hpp"

#include <vector>

#include "ui/a11y/describe.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/kit_draw_p.hpp"

namespace sketvane::ui {

using namespace kit;

void pill_row(const UiTokens& tokens, std::uint8_t& selected, std::span<const std::uint8_t> options,
              const std::function<std::string_view(std::uint8_t)>& label_of) {
  if (options.empty()) return;
  const KitFont font = semibold_font(kTextSize);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v2(2.0f, ImGui::GetStyle().ItemSpacing.y));
  std::optional<std::uint8_t> clicked;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const std::uint8_t option = options[i];
    const std::string_view label = label_of(option);
    const bool is_selected = option == selected;
    if (i > 0) ImGui::SameLine();
    const ImVec2 size = text_size(label, kTextSize, font);
    const Rect r = allocate(size.x + 16.0f, kRowHeight);
    const ItemResponse response = sense_area(r, region_part_id("pill", option));
    describe_selectable(memory(), response, label, is_selected);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (is_selected || response.hovered) fill(dl, r, tokens.hover_fill());
    if (!label.empty()) {
      draw_text(dl, r.min_x + 8.0f, centre_y(r), Anchor::LeftCentre,
                is_selected ? tokens.text_color() : tokens.muted_text_color(), label, kTextSize, font);
    }
    if (response.clicked) clicked = option;
  }
  ImGui::PopStyleVar();
  if (clicked) selected = *clicked;
}

void segmented_tabs(const UiTokens& tokens, std::span<const TabOption> options, std::uint8_t& selected) {
  std::vector<std::uint8_t> values;
  values.reserve(options.size());
  for (const TabOption& option : options) values.push_back(option.value);
  pill_row(tokens, selected, values, [&](std::uint8_t value) {
    for (const TabOption& option : options)
      if (option.value == value) return tr(option.english);
    return std::string_view();
  });
}

}  // namespace sketvane::ui
