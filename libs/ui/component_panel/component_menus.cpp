/*
 * Draws the menu entries and turns a click into a JSON argument object that send hands to the
 * command runner. Grouping, ticks and what is offered come from helpers that use no ImGui
 * (page_holding, swap_menu_lines, toggled_preferred, slot_may_take), so they can be tested without
 * a frame. Nothing is kept between frames: the lines are worked out again from the arguments, so a
 * tick moves once the caller passes new values. The menu bodies have to be called inside an open
 * popup, because their entries close the current one.
 */
#include "ui/component_panel/component_menus.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ui/a11y/a11y_state.hpp"
#include "ui/command_runner.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui::component_panel {

namespace json = base::json;

namespace {

// Parent links followed from a layer, at most this many.
constexpr int kMaxWalk = 10000;

// Commands that take "ids" expect an array even for a single layer: id 7 becomes [7].
json::Value one_id(doc::NodeId id) { return json::Value(json::Array{json::Value(id)}); }

// The runner's result is discarded, so a menu behaves the same whether or not the command
// succeeded.
void send(EditorApp& app, std::string_view command, json::Object args) {
  (void)run_command(app, command, json::Value(std::move(args)));
}

// An entry that runs its command and closes the menu.
bool closing_entry(std::string_view label, std::string_view shortcut = {}) {
  // Closing does not cut the frame short: the caller still sends its command after this returns
  // true, and must still reach its PopID.
  if (!menu_item(label, shortcut)) return false;
  ImGui::CloseCurrentPopup();
  return true;
}

// Keeps the order of the ids, which matters for the preferred list. No ids give an empty array, as
// when the last preferred component is switched off.
json::Value id_list(std::span<const doc::NodeId> ids) {
  json::Array out;
  out.reserve(ids.size());
  for (const doc::NodeId id : ids) out.emplace_back(id);
  return json::Value(std::move(out));
}

}  // namespace

// The tick is part of the text, so the label published for accessibility carries it too: a marked
// "A2" is found as "✓ A2".
std::string entry_label(std::string_view name, bool current) {
  return current ? std::string(kCheckMark) + std::string(name) : std::string(name);
}

// Testing !nested before closing_entry matters, because closing_entry is what draws: the other way
// round a nested instance would show the entry and merely ignore the click.
void component_menu(bool main_missing, EditorApp& app, doc::NodeId instance, bool nested) {
  if (main_missing) {
    if (!nested && closing_entry(tr("Restore main component"))) {
      send(app, "component.restoreMain", {{"id", json::Value(instance)}});
    }
  } else {
    if (closing_entry(tr("Go to main component"))) send(app, "component.goToMain", {{"id", json::Value(instance)}});
    if (closing_entry(tr("Push changes to main component"))) {
      send(app, "component.pushChanges", {{"id", json::Value(instance)}});
    }
  }
  if (closing_entry(tr("Reset all changes"))) send(app, "component.resetInstance", {{"ids", one_id(instance)}});
  if (!nested && closing_entry(tr("Detach instance"), "Alt+Cmd+B")) {
    send(app, "component.detach", {{"ids", one_id(instance)}});
  }
}

std::optional<doc::NodeId> page_holding(const doc::Document& document, doc::NodeId id) {
  // The walk starts at the layer itself, so a page is its own answer. For layer 5 in frame 3 on
  // page 1 it visits 5, 3, 1 and returns 1. The step limit ends the loop even if parent links
  // formed a ring.
  doc::NodeId at = id;
  for (int step = 0; step < kMaxWalk; ++step) {
    const doc::Node* node = document.node(at);
    if (!node) return std::nullopt;
    if (node->is(doc::NodeType::Page)) return at;
    if (!node->parent) return std::nullopt;
    at = *node->parent;
  }
  return std::nullopt;
}

std::vector<SwapMenuLine> swap_menu_lines(std::span<const ComponentCandidate> candidates,
                                          const doc::Document& document, std::optional<doc::NodeId> main_set,
                                          doc::NodeId main_component) {
  std::vector<SwapMenuLine> out;
  // Page of the last caption written, empty before the first one and after an empty caption.
  // Candidates are not sorted here, so pages A, B, A give three captions, A appearing twice.
  std::optional<doc::NodeId> current_page;
  for (const ComponentCandidate& c : candidates) {
    const std::optional<doc::NodeId> page = page_holding(document, c.id);
    if (page && page != current_page) {
      const doc::Node* node = document.node(*page);
      out.push_back({.caption = true, .text = node ? node->name : std::string(), .id = *page, .current = false});
      current_page = page;
    } else if (!page && current_page) {
      out.push_back({.caption = true, .text = {}, .id = 0, .current = false});
      // Forgetting the page lets the next candidate on it get its caption again: A, no page, A
      // gives "A", "" and "A". Candidates without a page at the very start get no caption.
      current_page.reset();
    }
    // A variant and the set around it can both be marked when both are among the candidates.
    const bool current = c.id == main_component || (main_set && c.id == *main_set);
    out.push_back({.caption = false, .text = c.name, .id = c.id, .current = current});
  }
  return out;
}

void swap_instance_menu(std::span<const ComponentCandidate> candidates, const doc::Document& document,
                        Rgba caption_colour, std::optional<doc::NodeId> main_set, doc::NodeId main_component,
                        EditorApp& app, doc::NodeId instance) {
  // The line number serves as ImGui id, since a page captioned twice would repeat its node id
  // within the list.
  std::size_t line_index = 0;
  for (const SwapMenuLine& line : swap_menu_lines(candidates, document, main_set, main_component)) {
    ImGui::PushID(static_cast<int>(line_index++));
    if (line.caption) {
      menu_group_label(line.text, caption_colour);
    } else if (menu_item(entry_label(line.text, line.current)) && !line.current) {
      send(app, "instance.swap", {{"ids", one_id(instance)}, {"component", json::Value(line.id)}});
      ImGui::CloseCurrentPopup();
    }
    ImGui::PopID();
  }
}

void property_value_menu(std::span<const std::string> values, EditorApp& app, doc::NodeId instance,
                         std::string_view property) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The index keeps two equal value texts apart as ImGui items.
    ImGui::PushID(static_cast<int>(i));
    if (closing_entry(values[i])) {
      json::Object properties;
      properties.insert(property, json::Value(values[i]));
      send(app, "instance.setProperties", {{"ids", one_id(instance)}, {"properties", json::Value(std::move(properties))}});
    }
    ImGui::PopID();
  }
}

void swap_property_entry(std::optional<doc::NodeId> current, EditorApp& app, doc::NodeId instance,
                         std::string_view property, doc::NodeId component, std::string_view name) {
  // With no current value the comparison is false for every component, so nothing is ticked and a
  // click sets the property.
  const bool is_current = current == component;
  ImGui::PushID(static_cast<int>(component));
  if (menu_item(entry_label(name, is_current))) {
    if (!is_current) {
      json::Object properties;
      // The value goes out as a node id number, unlike the text that property_value_menu sends.
      properties.insert(property, json::Value(component));
      send(app, "instance.setProperties", {{"ids", one_id(instance)}, {"properties", json::Value(std::move(properties))}});
    }
    ImGui::CloseCurrentPopup();
  }
  ImGui::PopID();
}

void swap_property_entries(std::span<const ComponentCandidate> candidates, std::optional<doc::NodeId> current,
                           EditorApp& app, doc::NodeId instance, std::string_view property) {
  for (const ComponentCandidate& c : candidates) swap_property_entry(current, app, instance, property, c.id, c.name);
}

std::vector<doc::NodeId> toggled_preferred(std::span<const doc::NodeId> preferred, doc::NodeId component) {
  std::vector<doc::NodeId> out(preferred.begin(), preferred.end());
  if (auto it = std::find(out.begin(), out.end(), component); it != out.end()) {
    // Removes every copy, not just the one found: {5, 6, 5} without 5 is {6}.
    out.erase(std::remove(out.begin(), out.end(), component), out.end());
  } else {
    out.push_back(component);
  }
  return out;
}

void preferred_components_menu(std::span<const ComponentCandidate> candidates, doc::NodeId owner,
                               std::optional<doc::NodeId> excluded, std::span<const doc::NodeId> preferred,
                               EditorApp& app, std::string_view property) {
  for (const ComponentCandidate& c : candidates) {
    if (c.id == owner || (excluded && c.id == *excluded)) continue;
    // The ticks and the list sent both derive from the caller's preferred ids. A command carries
    // the complete new list rather than a change to it, so the caller has to pass the updated list
    // before the next click, or that click would undo the previous one.
    const bool current = std::find(preferred.begin(), preferred.end(), c.id) != preferred.end();
    ImGui::PushID(static_cast<int>(c.id));
    if (menu_item(entry_label(c.name, current))) {
      send(app, "component.editProperty",
           {{"id", json::Value(owner)},
            {"name", json::Value(property)},
            {"preferred", id_list(toggled_preferred(preferred, c.id))}});
    }
    ImGui::PopID();
  }
}

// Putting a component into a slot below it would make the component contain itself, so the walk
// goes from the slot upwards. For a slot in a frame in component C, it compares the slot, the
// frame and then C, where it refuses.
bool slot_may_take(const doc::Document& document, doc::NodeId slot, doc::NodeId component) {
  doc::NodeId at = slot;
  for (int compared = 0; compared <= kMaxWalk; ++compared) {
    // Compared before the lookup, so an id equal to the component is refused even if the document
    // has no such layer.
    if (at == component) return false;
    const doc::Node* node = document.node(at);
    if (!node || !node->parent) return true;
    at = *node->parent;
  }
  return true;
}

void slot_insert_menu(std::span<const ComponentCandidate> candidates, const doc::Document& document,
                      doc::NodeId slot, EditorApp& app) {
  for (const ComponentCandidate& c : candidates) {
    if (!slot_may_take(document, slot, c.id)) continue;
    ImGui::PushID(static_cast<int>(c.id));
    if (closing_entry(c.name)) run_slot_insert(slot, app, c.id);
    ImGui::PopID();
  }
}

void run_slot_insert(doc::NodeId slot, EditorApp& app, doc::NodeId component) {
  send(app, "instance.slotInsert", {{"id", json::Value(slot)}, {"component", json::Value(component)}});
}

void menu_group_label(std::string_view text, Rgba colour) {
  const KitFont font = semibold_font(11.0f);
  ImFont* face = font.font ? font.font : ImGui::GetFont();
  const ImVec2 size = face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // At least the text plus 8 on both sides, so a popup that sizes itself to its content does not
  // cut the caption.
  const float width = std::max(ImGui::GetContentRegionAvail().x, size.x + 16.0f);
  // Reserves the row and moves the cursor on, which is why the position was read before it.
  ImGui::Dummy({width, 22.0f});
  // Centred on the 22 high row and floored to whole pixels to keep the glyphs sharp: a text 12
  // high starts 5 below the top.
  ImGui::GetWindowDrawList()->AddText(face_for_size(face, font.size), font.size,
                                      {std::floor(at.x + 8.0f), std::floor(at.y + 11.0f - size.y / 2)},
                                      colour, text.data(), text.data() + text.size());
  // Text put straight into the draw list is no ImGui item, so the caption is published by hand as
  // a heading that covers the whole row.
  A11yNode node;
  // Named by its text too: two captions in one list are two headings.
  ImGui::PushID("menu_group_label");
  node.id = static_cast<WidgetId>(ImGui::GetID(text.data(), text.data() + text.size()));
  ImGui::PopID();
  node.role = A11yRole::Heading;
  node.bounds = {at.x, at.y, at.x + width, at.y + 22.0f};
  node.label = std::string(text);
  a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));
}

}  // namespace sketvane::ui::component_panel
