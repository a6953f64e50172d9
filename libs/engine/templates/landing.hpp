#pragma once

// The landing-page starter: one product page built twice from the same
// section builders, 1440 wide for a desktop screen and 390 wide for a
// phone, side by side.

#include "engine/templates/kit.hpp"

namespace sketvane::engine {

[[nodiscard]] KitDone template_landing_page(TemplateKit& kit);

// One top-level frame with all seven sections.
[[nodiscard]] KitResult landing_build_page(TemplateKit& kit, NodeId page, std::string_view name, double x,
                                           double width, bool phone);

// The paddings of a section: top, bottom, and the gap of its Container.
struct LandingSpacing {
  double top = 0;
  double bottom = 0;
  double gap = 0;
};
// A full-width band holding one centred "Container" at most 1120 wide;
// returns the Container. The phone halves the top and bottom paddings.
[[nodiscard]] KitResult landing_section(TemplateKit& kit, NodeId parent, std::string_view name, bool phone,
                                        std::string_view direction, LandingSpacing spacing,
                                        const base::json::Value& extra);
[[nodiscard]] KitResult landing_button(TemplateKit& kit, NodeId parent, std::string_view label, bool primary);
[[nodiscard]] KitResult landing_logo(TemplateKit& kit, NodeId parent);

[[nodiscard]] KitDone landing_figures(TemplateKit& kit, NodeId frame, bool phone);
[[nodiscard]] KitDone landing_quote(TemplateKit& kit, NodeId frame, bool phone);
[[nodiscard]] KitDone landing_call_to_action(TemplateKit& kit, NodeId frame, bool phone);
// Returns the small-print text.
[[nodiscard]] KitResult landing_footer(TemplateKit& kit, NodeId frame, bool phone);

}  // namespace sketvane::engine
