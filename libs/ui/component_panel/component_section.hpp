#pragma once

// The component section of the Design tab, drawn under the selection
// header for exactly one selected layer: the Properties block and the
// description of a main component or a set, then, each tested on its own,
// the Slot sub-section of an instance's slot frame, the Overrides of a
// layer copied into an instance and the Component property rows of a layer
// inside a main component. It keeps nothing between frames but the text
// being typed into the description (description_edit.hpp): every change is
// a command, and the next frame shows the document as it is.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/components/instance_rules.hpp"
#include "ui/component_panel/local_components.hpp"
#include "ui/icons.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::component_panel {

// Which parts the section draws for a selection, in drawing order.
struct SectionPlan {
  std::optional<doc::NodeId> properties_target;  // a set, or a component not in one
  std::optional<doc::NodeId> description_target;  // the selected component or set itself
  bool instance_header = false;
  std::optional<engine::SlotBinding> slot;
  bool overrides = false;
  bool component_property = false;
};
SectionPlan plan_component_section(const doc::Document& document, std::span<const doc::NodeId> ids);

// Draws the section for this frame.
void component_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids);

// The text of a slot's content field: "{n} layers" for replaced content,
// "Default content" for the main component's own, else "Empty" (English).
std::string slot_content_text(const doc::Document& document, doc::NodeId slot);

// A description as stored: its first 10,000 characters.
std::string cut_description(std::string_view text);

// The icon and a name in a chip 84 × 20 points.
void icon_name_chip(std::string_view text, Icon icon);

// The field that shows what a slot holds; a click opens its list.
void slot_content_field(EditorApp& app, const doc::Document& document, doc::NodeId slot,
                        std::span<const doc::NodeId> preferred, std::span<const LocalComponent> components,
                        float width);
// The list: the preferred components that exist, all components the slot
// may take, "Select slot", and "Reset slot" for replaced content.
void slot_content_menu(EditorApp& app, const doc::Document& document, doc::NodeId slot,
                       std::span<const doc::NodeId> preferred, std::span<const LocalComponent> components,
                       bool replaced);

// The Description block of a component or set.
void component_description(EditorApp& app, doc::NodeId component, std::string_view description);

}  // namespace sketvane::ui::component_panel
