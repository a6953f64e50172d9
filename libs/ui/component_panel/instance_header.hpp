#pragma once

// The head of the component section for a selected instance: whether it is
// nested in another instance, the main component it comes from (swapped
// through its field), the actions on it (go to or restore the main, detach,
// reset, the "More instance actions" menu), the main's description, the
// row that exposes a nested instance of a main component, and then the
// properties of the instance and of each exposed nested instance inside
// it. It reads the document each frame and changes it only by commands.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::component_panel {

// What the header shows for an instance, worked out each frame.
struct InstanceHeaderFacts {
  doc::NodeId main_id = 0;
  bool main_deleted = false;
  std::optional<doc::NodeId> variant_set;  // the set that holds the main
  doc::NodeId shown_id = 0;                // the set when there is one, else the main
  std::string shown_name;                  // English "Main component deleted" without it
  bool nested = false;                     // inside another instance
  std::optional<std::string> description;  // the first non-blank one, trimmed
  bool expose_row = false;                 // not nested and inside a main component
  std::vector<doc::NodeId> exposed;        // exposed nested instances that exist, in order
};
// None for a layer that is not an instance.
std::optional<InstanceHeaderFacts> instance_header_facts(const doc::Document& document, const doc::Node& layer);

// The width of the main component's field and of its swap pop-up for a
// row whose content is `row_width` wide.
float main_field_width(float row_width);
float swap_popup_width(float row_width);

// Draws the header; nothing for a layer that is not an instance.
void instance_header(EditorApp& app, const doc::Document& document, const doc::Node& layer);

// The description under the main component's row: indented 16 points,
// wrapped, 11 points, in the colour; 4 points of space follow.
void description_label(std::string_view text, Rgba colour);

}  // namespace sketvane::ui::component_panel
