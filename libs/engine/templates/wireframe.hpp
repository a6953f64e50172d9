#pragma once

// The wireframe starter: a palette of five greys, nine greyscale
// components on a "Components" page, and a phone and a desktop screen on
// the "Wireframes" page assembled from their instances.

#include <span>

#include "engine/templates/kit.hpp"

namespace sketvane::engine {

// The ids of the nine components, handed from their builders to the
// screens.
struct WireComponents {
  NodeId button = 0;  // the "Button" set, not one variant
  NodeId input = 0;
  NodeId image = 0;
  NodeId paragraph = 0;
  NodeId avatar = 0;
  NodeId list_item = 0;
  NodeId card = 0;
  NodeId navigation_bar = 0;
  NodeId tab_bar = 0;
};

std::span<const KitPaintStyle> wire_palette();

[[nodiscard]] KitDone template_wireframes(TemplateKit& kit);

// An auto-layout component on the page at (x, y); a coordinate that is not
// finite is left to the engine's default.
[[nodiscard]] KitResult wire_component_stack(TemplateKit& kit, NodeId parent, std::string_view name,
                                             std::string_view direction, double gap, double x, double y,
                                             const base::json::Value& padding, const base::json::Value& extra);
// {"sizingH": "fill"}.
base::json::Value wire_fill_width_props();
// The grey bar of one line of text, 120 × 8; the extra properties win.
[[nodiscard]] KitResult wire_line(TemplateKit& kit, NodeId parent, const base::json::Value& extra);

[[nodiscard]] KitResult wire_button_set(TemplateKit& kit, NodeId page);
[[nodiscard]] KitResult wire_input(TemplateKit& kit, NodeId page);
[[nodiscard]] KitResult wire_image(TemplateKit& kit, NodeId page);
[[nodiscard]] KitResult wire_paragraph(TemplateKit& kit, NodeId page);
[[nodiscard]] KitResult wire_avatar(TemplateKit& kit, NodeId page);
[[nodiscard]] KitResult wire_list_item(TemplateKit& kit, NodeId page, NodeId avatar);
[[nodiscard]] KitResult wire_card(TemplateKit& kit, NodeId page, NodeId image, NodeId paragraph, NodeId button);
[[nodiscard]] KitResult wire_navigation_bar(TemplateKit& kit, NodeId page, NodeId button);
[[nodiscard]] KitResult wire_tab_bar(TemplateKit& kit, NodeId page);

[[nodiscard]] KitResult wire_screen_frame(TemplateKit& kit, NodeId page, std::string_view name, double x,
                                          double width, double height);
[[nodiscard]] KitDone wire_phone_screen(TemplateKit& kit, NodeId page, const WireComponents& components);
[[nodiscard]] KitDone wire_desktop_screen(TemplateKit& kit, NodeId page, const WireComponents& components);

}  // namespace sketvane::engine
