#pragma once

// The bodies of the popups and menus that the components section opens for
// an instance and for component properties: the instance actions, the
// swap list grouped by page, property values, the entries of an
// instance-swap property, the toggle list of preferred components and the
// components a slot can take. The caller opens the popup and decides when
// a menu shows; these draw its entries each frame and change the document
// only through the command runner. An entry that closes the menu closes
// the nearest enclosing popup at the end of the frame.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/node_id.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::component_panel {

// A component offered in a menu, drawn in the caller's order.
struct ComponentCandidate {
  doc::NodeId id = 0;
  std::string name;
  friend bool operator==(const ComponentCandidate&, const ComponentCandidate&) = default;
};

// "✓ " and the name for the current choice, else the name.
std::string entry_label(std::string_view name, bool current);

// "More instance actions": with the main component missing only "Restore
// main component" (not for a nested instance), else "Go to main component"
// and "Push changes to main component"; then "Reset all changes", and
// "Detach instance" unless nested.
void component_menu(bool main_missing, EditorApp& app, doc::NodeId instance, bool nested);

// The page that holds a layer: its parents followed up to a page, giving up
// after 10000 steps or at a missing layer or parent.
std::optional<doc::NodeId> page_holding(const doc::Document& document, doc::NodeId id);

// One line of the swap list: a page caption (empty for candidates on no
// page after ones on a page) or a candidate, current when it is the main
// component or the set that holds it.
struct SwapMenuLine {
  bool caption = false;
  std::string text;
  doc::NodeId id = 0;
  bool current = false;
  friend bool operator==(const SwapMenuLine&, const SwapMenuLine&) = default;
};
std::vector<SwapMenuLine> swap_menu_lines(std::span<const ComponentCandidate> candidates,
                                          const doc::Document& document, std::optional<doc::NodeId> main_set,
                                          doc::NodeId main_component);
// The swap list: a click on another entry runs "instance.swap" and closes
// the menu; the current entry does nothing and the list stays open.
void swap_instance_menu(std::span<const ComponentCandidate> candidates, const doc::Document& document,
                        Rgba caption_colour, std::optional<doc::NodeId> main_set, doc::NodeId main_component,
                        EditorApp& app, doc::NodeId instance);

// One entry per value text; a click sets the property to it and closes.
void property_value_menu(std::span<const std::string> values, EditorApp& app, doc::NodeId instance,
                         std::string_view property);

// A component of an instance-swap property's value menu: a click on it
// sets the property unless it is the current value; any click closes.
void swap_property_entry(std::optional<doc::NodeId> current, EditorApp& app, doc::NodeId instance,
                         std::string_view property, doc::NodeId component, std::string_view name);
void swap_property_entries(std::span<const ComponentCandidate> candidates, std::optional<doc::NodeId> current,
                           EditorApp& app, doc::NodeId instance, std::string_view property);

// The preferred list after a click on `component`: without it when it was
// in the list, else with it appended.
std::vector<doc::NodeId> toggled_preferred(std::span<const doc::NodeId> preferred, doc::NodeId component);
// A toggle per candidate but the owner and the excluded id; each click
// sends "component.editProperty" with the new list and the menu stays open.
void preferred_components_menu(std::span<const ComponentCandidate> candidates, doc::NodeId owner,
                               std::optional<doc::NodeId> excluded, std::span<const doc::NodeId> preferred,
                               EditorApp& app, std::string_view property);

// Whether a slot may take the component: never the slot itself or one of
// its ancestors (up to 10000 of them).
bool slot_may_take(const doc::Document& document, doc::NodeId slot, doc::NodeId component);
// An entry per component the slot may take; a click inserts it and closes.
void slot_insert_menu(std::span<const ComponentCandidate> candidates, const doc::Document& document,
                      doc::NodeId slot, EditorApp& app);
// "instance.slotInsert" with the slot and the component, on top and
// without clearing the slot.
void run_slot_insert(doc::NodeId slot, EditorApp& app, doc::NodeId component);

// The caption of a group of entries: semibold, 11 points, in the colour.
void menu_group_label(std::string_view text, Rgba colour);

}  // namespace sketvane::ui::component_panel
