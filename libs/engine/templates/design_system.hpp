#pragma once

// The design-system starter: Light and Dark theme variables and size
// variables, a Foundations page that shows them, Button and Input
// component sets and a Card, and one sign-in screen built twice, once per
// theme mode. Every coloured layer is made with a literal colour and then
// bound to a variable, so a frame's Theme mode recolours all it holds.

#include <span>
#include <string_view>

#include "engine/templates/kit.hpp"

namespace sketvane::engine {

// One colour variable of the "Theme" collection: its Light and Dark values.
struct DesignThemeColor {
  std::string_view name;
  std::string_view light;
  std::string_view dark;
};
// One number variable of the "Sizes" collection.
struct DesignSize {
  std::string_view name;
  double value = 0;
};

std::span<const DesignThemeColor> design_system_theme();
std::span<const DesignSize> design_system_sizes();
// The Type sheet's specimen line (24 characters) and the sign-in screen's
// sample address (22 characters).
extern const std::string_view kDesignSpecimen;
extern const std::string_view kDesignSampleEmail;

[[nodiscard]] KitDone template_design_system(TemplateKit& kit);

// A vertical auto-layout frame or component, white with a 1-wide
// "#D8DFDC" stroke until its bindings apply: fill to `fill_variable`,
// stroke to "Border", corner radius to "Radius/L". The caller's extra
// properties are laid over the panel's.
[[nodiscard]] KitResult design_system_panel(TemplateKit& kit, std::string_view type, NodeId parent,
                                            std::string_view name, double gap, const base::json::Value& padding,
                                            std::string_view fill_variable, const base::json::Value& extra);
// A documentation sheet with a "Heading" of the title and the caption; its
// content is appended by the caller.
[[nodiscard]] KitResult design_system_sheet(TemplateKit& kit, NodeId page, std::string_view title,
                                            std::string_view caption, double x, double width);
// The "Colours · <mode>" sheet: one swatch per Theme variable, resolved in
// that mode.
[[nodiscard]] KitDone design_system_colour_sheet(TemplateKit& kit, NodeId page, std::string_view mode, double x);
[[nodiscard]] KitDone design_system_type_sheet(TemplateKit& kit, NodeId page);
[[nodiscard]] KitDone design_system_sizes_sheet(TemplateKit& kit, NodeId page);

[[nodiscard]] KitResult design_system_button_set(TemplateKit& kit, NodeId page);
[[nodiscard]] KitResult design_system_input_set(TemplateKit& kit, NodeId page);
[[nodiscard]] KitResult design_system_card(TemplateKit& kit, NodeId page, NodeId button_set);
[[nodiscard]] KitDone design_system_example(TemplateKit& kit, NodeId page, std::string_view mode, double x,
                                            NodeId button_set, NodeId input_set);

}  // namespace sketvane::engine
