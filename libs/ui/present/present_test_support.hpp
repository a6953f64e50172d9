/*
 * Builds a small document in memory through Proto's helpers and hands a PresentState a frozen copy
 * of it to play. A test adds frames and layers first, then interactions by layer id, and calls
 * playing() last. share() copies the document, so edits made to the Proto afterwards do not reach
 * a state that already holds a copy. The free functions at the end build the actions and
 * transitions that Proto::on takes.
 */
#pragma once

// Small prototypes for the player's tests: frames and layers on page 1 with
// their interactions, shared as the editor shares document versions.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "ui/present/present_state.hpp"

namespace sketvane::ui::testing {

using doc::Action;
using doc::Interaction;
using doc::NodeType;
using doc::Trigger;

struct Proto {
  doc::Document d;

  // The insert result is dereferenced unchecked, so the parent must exist and the insert must
  // succeed. The returned id is what the other helpers take.
  NodeId add(NodeId parent, doc::NodeKind kind, std::string_view name, double x, double y, double w, double h) {
    return *doc::insert_new_node(d, parent, std::move(kind), name, x, y, w, h);
  }
  NodeId frame(std::string_view name, double x, double y, double w, double h, NodeId parent = 1) {
    return add(parent, doc::NodeKind::Frame{}, name, x, y, w, h);
  }
  NodeId rect(NodeId parent, std::string_view name, double x, double y, double w, double h) {
    return add(parent, doc::NodeKind::Rectangle{}, name, x, y, w, h);
  }
  // The id must name an existing node, since the pointer is dereferenced without a test.
  doc::Node& node(NodeId id) { return *d.get_node_mut(id); }
  // Adds an interaction to the layer; returns its index.
  std::size_t on(NodeId layer, Trigger trigger, std::vector<Action> actions,
                 doc::Transition transition = {doc::Transition::Instant{}}, std::uint32_t duration_ms = 300,
                 std::uint32_t delay_ms = 0) {
    auto& list = node(layer).rare_mut().interactions;
    Interaction i;
    i.trigger = std::move(trigger);
    i.actions = std::move(actions);
    i.transition = transition;
    i.duration_ms = duration_ms;
    i.delay_ms = delay_ms;
    list.push_back(std::move(i));
    // The list only grows here, so the first interaction of a layer gets 0, the second 1.
    return list.size() - 1;
  }
  void scrolls(NodeId layer, doc::Overflow overflow = doc::Overflow::Vertical) {
    node(layer).rare_mut().overflow = overflow;
  }
  void device(std::string name, std::string color = {}, bool landscape = false) {
    // Relies on node 1 being the page, the same node that frame() uses as its default parent.
    auto* page = node(1).as<doc::NodeKind::Page>();
    page->prototype.device = std::move(name);
    page->prototype.color = std::move(color);
    page->prototype.rotation = landscape ? doc::DeviceRotation::Landscape : doc::DeviceRotation::Portrait;
  }
  // One collection "c" ("Theme") with the single mode "m" and one number
  // variable "v" of that name and value.
  void number_variable(std::string name, double value) {
    // Both lists are replaced, not extended: a second call drops the variable of the first.
    d.variables.collections = {doc::Collection{"c", "Theme", {doc::Mode{"m", "Default"}}, std::nullopt}};
    // The value is stored under mode id "m", which must match the mode of the collection above.
    d.variables.variables = {make_variable("v", std::move(name), doc::VariableType::Number,
                                           {{"m", doc::VariableValue{doc::VariableValue::Number{value}}}})};
  }
  std::shared_ptr<const doc::Document> share() const { return std::make_shared<const doc::Document>(d); }

  // Static, so a test can build further variables without a Proto. The default collection "c" is
  // the one number_variable creates.
  static doc::Variable make_variable(std::string id, std::string name, doc::VariableType type,
                                     doc::VariableValues values, std::string collection = "c") {
    doc::Variable v;
    v.id = std::move(id);
    v.name = std::move(name);
    v.collection = std::move(collection);
    v.resolved_type = type;
    v.values = std::move(values);
    return v;
  }
};

inline Action navigate(NodeId dest, bool preserve_scroll = false) { return {Action::Navigate{dest, preserve_scroll}}; }
inline Action back() { return {Action::Back{}}; }
inline Action open_overlay(NodeId dest) {
  // Built field by field, so that all settings but the destination keep their defaults.
  Action::OpenOverlay o;
  o.dest = dest;
  return {o};
}
inline Action close_overlay() { return {Action::CloseOverlay{}}; }
inline Action scroll_to(NodeId dest, std::optional<geom::Point> offset = std::nullopt) {
  return {Action::ScrollTo{dest, offset}};
}
inline doc::Transition slide_in(doc::Direction d) { return {doc::Transition::SlideIn{d}}; }
inline doc::Transition dissolve() { return {doc::Transition::Dissolve{}}; }

// A state playing `start` of the document.
inline PresentState playing(const Proto& p, NodeId start, double now = 0) {
  // The state is created on its start frame first and given the document second, at time `now`.
  PresentState s = present_new(start);
  present_set_document(s, p.share(), now);
  return s;
}

// Takes two corners, not a corner and a size: (10, 20, 30, 60) is 20 wide and 40 high.
inline HotspotRect at_rect(float x0, float y0, float x1, float y1) { return {true, {x0, y0, x1, y1}}; }

}  // namespace sketvane::ui::testing
