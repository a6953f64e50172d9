#pragma once

// The icon-set starter: 24 stroked icon components on a 24 px grid, a size
// preview of instances and an enlarged drawing of the grid with its
// keylines, all made with the template kit.

#include <span>

#include "engine/templates/kit.hpp"

namespace sketvane::engine {

// The template's 24 icons, in the order the "Set" lays them out.
std::span<const KitIcon> icon_set_icons();
// The icon of that name from the set, which the other starters draw their
// icons from; a name the set lacks gives an icon with no path.
KitIcon starter_icon(std::string_view name);

[[nodiscard]] KitDone template_icon_set(TemplateKit& kit);

// A section card: a vertical stack named by the title with a "Heading" of
// the title and the caption. Returns the card.
[[nodiscard]] KitResult icon_section(TemplateKit& kit, NodeId parent, std::string_view title,
                                     std::string_view caption, double width);
[[nodiscard]] KitDone icon_anatomy_section(TemplateKit& kit, NodeId page);
// Returns the first icon component, Icon/Home.
[[nodiscard]] KitResult icon_components_section(TemplateKit& kit, NodeId parent);
[[nodiscard]] KitDone icon_sizes_section(TemplateKit& kit, NodeId parent, NodeId component);

}  // namespace sketvane::engine
