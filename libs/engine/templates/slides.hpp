#pragma once

// The slide-deck starter: five 1920 × 1080 slides of a season review on a
// grid of three columns, the middle three numbered by instances of one
// "Footer" component, and a bar chart drawn by the kit.

#include <optional>
#include <span>

#include "engine/templates/kit.hpp"

namespace sketvane::engine {

std::span<const KitTextStyle> slide_type_scale();

[[nodiscard]] KitDone template_slides(TemplateKit& kit);

// The "Footer" component on the page, with its text property "Page".
[[nodiscard]] KitResult slides_footer(TemplateKit& kit, NodeId page);
// One slide at its grid cell; returns its "Content" frame. With a footer
// component the slide ends with an instance of it showing index + 1.
[[nodiscard]] KitResult slides_frame(TemplateKit& kit, NodeId page, std::string_view name, int index, bool dark,
                                     std::optional<NodeId> footer);
// {"sizingH": "fill", "textAutoResize": "height"}.
base::json::Value slides_paragraph_props();

[[nodiscard]] KitDone slides_title(TemplateKit& kit, NodeId page);
[[nodiscard]] KitDone slides_agenda(TemplateKit& kit, NodeId page, NodeId footer);
[[nodiscard]] KitDone slides_figure(TemplateKit& kit, NodeId page, NodeId footer);
[[nodiscard]] KitDone slides_chart(TemplateKit& kit, NodeId page, NodeId footer);
[[nodiscard]] KitDone slides_closing(TemplateKit& kit, NodeId page);

}  // namespace sketvane::engine
