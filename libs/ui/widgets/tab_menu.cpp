#include "ui/widgets/tab_menu.hpp"

#include <imgui.h>

#include "ui/menus/menu_rows.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

void tab_context_menu(const UiTokens& tokens, std::optional<TabWindowRequest>& request, std::uint64_t tab) {
  ImGui::PushItemWidth(kTabMenuWidth);
  ImGui::Dummy({kTabMenuWidth, 0.0f});
  const bool clicked = menu_row(tr("Open in new window"), "", true, false, 0.0f, tokens);
  ImGui::PopItemWidth();
  if (!clicked) return;
  request = TabWindowRequest{.index = tab, .origin = 0, .drop_x = 0, .drop_y = 0};
  ImGui::CloseCurrentPopup();
}

std::vector<std::string_view> variant_options(const base::json::Value& definition) {
  std::vector<std::string_view> out;
  const base::json::Value* options = definition.is_object() ? definition.find("options") : nullptr;
  if (!options || !options->is_array()) return out;
  for (const base::json::Value& option : options->as_array()) {
    if (auto text = option.if_string()) out.push_back(*text);
  }
  return out;
}

void variant_options_menu(const base::json::Value& definition, std::optional<VariantChoice>& pending,
                          std::string_view name) {
  for (std::string_view option : variant_options(definition)) {
    if (!menu_item(option)) continue;
    pending = VariantChoice{std::string(name), std::string(option)};
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace sketvane::ui
