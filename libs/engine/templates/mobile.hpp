#pragma once

// The mobile-app starter: four phone screens of a trail app in a row,
// made from a Button, a Trail card and a Tab bar set, and wired into the
// "Onboarding" prototype flow.

#include "engine/templates/kit.hpp"

namespace sketvane::engine {

[[nodiscard]] KitDone template_mobile_app(TemplateKit& kit);

[[nodiscard]] KitResult mobile_button(TemplateKit& kit, NodeId page);
[[nodiscard]] KitResult mobile_trail_card(TemplateKit& kit, NodeId page);
[[nodiscard]] KitResult mobile_tab_bar(TemplateKit& kit, NodeId page);

// A 390 × 844 phone screen at x = 470 × index.
[[nodiscard]] KitResult mobile_screen_frame(TemplateKit& kit, NodeId page, std::string_view name, int index);
// The padded "Content" column that fills what the screen's other children
// leave.
[[nodiscard]] KitResult mobile_content(TemplateKit& kit, NodeId parent, double gap, double top);
[[nodiscard]] KitResult mobile_avatar(TemplateKit& kit, NodeId parent);

// What a screen builder hands to the prototype: the screen and the layers
// that lead away from it.
struct MobileScreen {
  NodeId screen = 0;
  NodeId first = 0;
  NodeId second = 0;
};
using MobileResult = std::expected<MobileScreen, CommandError>;

// (screen, "Get started" instance)
[[nodiscard]] MobileResult mobile_welcome(TemplateKit& kit, NodeId page, NodeId button);
// (screen, first trail card instance, tab bar instance)
[[nodiscard]] MobileResult mobile_explore(TemplateKit& kit, NodeId page, NodeId trail_card, NodeId tab_bar);
// (screen, "Back" tile)
[[nodiscard]] MobileResult mobile_trail(TemplateKit& kit, NodeId page, NodeId button);
// (screen, tab bar instance)
[[nodiscard]] MobileResult mobile_profile(TemplateKit& kit, NodeId page, NodeId tab_bar);

}  // namespace sketvane::engine
