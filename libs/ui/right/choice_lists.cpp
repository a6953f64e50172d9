/*
 * Draws short lists of texts as menu items or radio rows and hands a click back through widget
 * memory, a caller's value or the return value. The two menus close the current popup, so they
 * must run inside one; the radio rows close nothing.
 */
#include "ui/right/choice_lists.hpp"

#include <imgui.h>

#include <string>

#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

namespace json = base::json;

std::uint8_t inspect_color_format(const WidgetMemory& memory, WidgetId id) {
  const std::optional<std::uint8_t> stored = memory.get<std::uint8_t>(id);
  // With five formats a stored 4 is kept and a stored 5 gives 0, so the result can index the table
  // unchecked.
  return stored && *stored < kInspectColorFormats.size() ? *stored : 0;
}

void color_format_menu(WidgetMemory& memory, WidgetId id) {
  bool chosen = false;
  // Every item is drawn, also after the one clicked.
  for (std::size_t i = 0; i < kInspectColorFormats.size(); ++i) {
    if (menu_item(kInspectColorFormats[i])) {
      memory.store<std::uint8_t>(id, static_cast<std::uint8_t>(i));
      chosen = true;
    }
  }
  if (chosen) ImGui::CloseCurrentPopup();
}

bool select_param_menu(const engine::Param& param, json::Value& value) {
  bool chosen = false;
  for (std::size_t i = 0; i < param.options.size(); ++i) {
    // The index as ID keeps two options with the same text apart.
    ImGui::PushID(static_cast<int>(i));
    if (menu_item(param.options[i])) {
      value = json::Value(std::string(param.options[i]));
      chosen = true;
    }
    ImGui::PopID();
  }
  if (chosen) ImGui::CloseCurrentPopup();
  return chosen;
}

std::optional<json::Value> list_param_options(const engine::Param& param, std::optional<std::string_view> current) {
  std::optional<json::Value> pick;
  for (std::size_t i = 0; i < param.options.size(); ++i) {
    const std::string& option = param.options[i];
    const bool selected = current && *current == option;
    ImGui::PushID(static_cast<int>(i));
    // radio_row is called first so that the selected row is drawn too; only then is its click
    // dropped.
    if (radio_row(selected, option) && !selected) pick = json::Value(std::string(option));
    ImGui::PopID();
  }
  return pick;
}

}  // namespace sketvane::ui
