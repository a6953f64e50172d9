/*
 * Walks the blend mode enumeration to build the menu's entries, then draws them and reports the
 * one clicked; the list is built anew on each call, so nothing is kept between frames.
 */
#include "ui/right/blend_mode_menu.hpp"

#include <imgui.h>

#include "ui/translate.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

namespace {

// The last mode of each group but the last group.
bool ends_group(doc::BlendMode mode) {
  using doc::BlendMode;
  return mode == BlendMode::Normal || mode == BlendMode::ColorBurn || mode == BlendMode::ColorDodge ||
         mode == BlendMode::HardLight || mode == BlendMode::Exclusion;
}

}  // namespace

std::vector<BlendMenuEntry> blend_menu_entries(bool with_pass_through) {
  std::vector<BlendMenuEntry> out;
  out.reserve(doc::kBlendModeCount);
  // Starting at 1 leaves out just the mode with value 0, so pass through must stay first in the
  // enumeration.
  for (int i = with_pass_through ? 0 : 1; i < doc::kBlendModeCount; ++i) {
    const auto mode = static_cast<doc::BlendMode>(i);
    out.push_back({mode, ends_group(mode)});
  }
  return out;
}

std::optional<doc::BlendMode> blend_mode_menu(bool with_pass_through) {
  std::optional<doc::BlendMode> picked;
  for (const BlendMenuEntry& entry : blend_menu_entries(with_pass_through)) {
    // menu_item stands before `!picked` so that the items after a click are still drawn.
    if (menu_item(tr(doc::blend_mode_label(entry.mode))) && !picked) {
      picked = entry.mode;
      ImGui::CloseCurrentPopup();
    }
    if (entry.separator_after) ImGui::Separator();
  }
  return picked;
}

}  // namespace sketvane::ui
