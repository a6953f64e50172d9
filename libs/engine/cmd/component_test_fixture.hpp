#pragma once

// A document of components, a component set and instances for the
// component commands' tests. The command scripts open the same document
// from tests/data/components/instances.json, which a test keeps equal to it.
//
// Page 1 (id 1):
//   2  frame "Card"        (0, 0) 100 x 100, fills white, holding 3 rectangle "Title"
//   4  group "G"           (200, 0) 20 x 20, holding 5 rectangle "R1"
//   6  rectangle "Icon"    (300, 0) 10 x 10
//   7  ellipse ""          (400, 0) 10 x 10
//   8  component "Button"  (0, 200) 100 x 110; props Show (boolean true),
//                          Title (text "Click"), Content (slot), Icon
//                          (instance swap, default 13)
//     9  text "Label" "Click", bound characters = Title
//     10 frame "Slot", bound slot = Content
//     11 instance "Nested" of 14, bound mainComponent = Icon; props
//        Label = "Nested" (a nested instance)
//   12 component set "Toggle" (0, 400) 290 x 90
//     13 component "State=On"  (20, 20) 100 x 50; props Label (text "On")
//       15 text "Caption", bound characters = Label
//     14 component "State=Off" (170, 20) 100 x 50; props Label (text "On")
//       16 text "Caption", bound characters = Label
//   17 instance "Toggle A" of 13 (400, 200); props Label = "A"; its
//      Label value bound to the variable "VariableID:1:1"; holding
//      18 text "Caption" (source 15)
//   19 instance "Toggle B" of 13 (400, 300); props Label = "B"
//   20 instance "Toggle C" of 14 (400, 400); no props; Label bound to
//      "VariableID:1:2"
//   21 instance "Button 1" of 8 (600, 200); props Show = false and Wide =
//      true (a value for a property Button doesn't define yet); holding
//      copies 22 (of 9), 23 (of 10) and 24 (of 11, an instance of 13 with
//      Label = "Nested": Button 1 gives Icon no value, so the copy shows
//      Icon's default, as the editor makes it)
// The instances' texts "Caption": 25 in 11 (source 16), 26 in 19 (source
// 15), 27 in 20 (source 16) and 28 in 24 (source 15).
// Instances 17, 19, 20 and 21 bear names of their own: they override "name".
// New ids start at 29.

#include <string>
#include <string_view>
#include <utility>

#include "base/json/value.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::testing {

inline doc::Document component_document() {
  using doc::NodeKind;
  using doc::NodeType;
  doc::Document d("Components");
  auto add = [&](NodeId parent, NodeKind kind, std::string_view name, double x, double y, double w, double h) {
    auto id = doc::insert_new_node(d, parent, std::move(kind), name, x, y, w, h);
    // The fixture's own ids never fail to insert; a failure throws.
    return id.value();
  };
  auto of = [](NodeType type) { return NodeKind::of_type(type); };
  auto instance = [](NodeId main, std::map<std::string, base::json::Value, std::less<>> props = {}) {
    return NodeKind{NodeKind::Instance{.component = main, .props = std::move(props)}};
  };
  auto text = [&](NodeId id, std::string_view characters) {
    d.get_node_mut(id)->as<NodeKind::Text>()->characters = std::string(characters);
  };
  auto bind = [&](NodeId id, std::string field, std::string property) {
    d.get_node_mut(id)->rare_mut().prop_refs.insert_or_assign(std::move(field), std::move(property));
  };

  add(1, of(NodeType::Frame), "Card", 0, 0, 100, 100);
  add(2, of(NodeType::Rectangle), "Title", 10, 10, 20, 20);
  add(1, of(NodeType::Group), "G", 200, 0, 20, 20);
  add(4, of(NodeType::Rectangle), "R1", 0, 0, 20, 20);
  add(1, of(NodeType::Rectangle), "Icon", 300, 0, 10, 10);
  add(1, of(NodeType::Ellipse), "", 400, 0, 10, 10);

  NodeKind::Component button;
  button.props = {{"Show", doc::BooleanProp{.default_value = true}},
                  {"Title", doc::TextProp{.default_value = "Click"}},
                  {"Content", doc::SlotProp{}},
                  {"Icon", doc::InstanceSwapProp{.default_value = 13}}};
  add(1, NodeKind{button}, "Button", 0, 200, 100, 110);
  text(add(8, of(NodeType::Text), "Label", 10, 10, 80, 20), "Click");
  bind(9, "characters", "Title");
  add(8, of(NodeType::Frame), "Slot", 0, 30, 100, 20);
  bind(10, "slot", "Content");
  add(8, instance(14, {{"Label", base::json::Value("Nested")}}), "Nested", 0, 55, 50, 25);
  bind(11, "mainComponent", "Icon");

  add(1, of(NodeType::ComponentSet), "Toggle", 0, 400, 290, 90);
  NodeKind::Component toggle;
  toggle.props = {{"Label", doc::TextProp{.default_value = "On"}}};
  add(12, NodeKind{toggle}, "State=On", 20, 20, 100, 50);
  add(12, NodeKind{toggle}, "State=Off", 170, 20, 100, 50);
  text(add(13, of(NodeType::Text), "Caption", 10, 10, 80, 20), "On");
  bind(15, "characters", "Label");
  text(add(14, of(NodeType::Text), "Caption", 10, 10, 80, 20), "On");
  bind(16, "characters", "Label");

  add(1, instance(13, {{"Label", base::json::Value("A")}}), "Toggle A", 400, 200, 100, 50);
  d.get_node_mut(17)->rare_mut().bound = {{"componentProperties/Label", "VariableID:1:1"}};
  text(add(17, of(NodeType::Text), "Caption", 10, 10, 80, 20), "A");
  d.get_node_mut(18)->cold_mut().source = 15;
  add(1, instance(13, {{"Label", base::json::Value("B")}}), "Toggle B", 400, 300, 100, 50);
  add(1, instance(14), "Toggle C", 400, 400, 100, 50);
  d.get_node_mut(20)->rare_mut().bound = {{"componentProperties/Label", "VariableID:1:2"}};

  add(1, instance(8, {{"Show", base::json::Value(false)}, {"Wide", base::json::Value(true)}}), "Button 1", 600, 200, 100, 110);
  d.get_node_mut(21)->cold_mut().source = 8;
  text(add(21, of(NodeType::Text), "Label", 10, 10, 80, 20), "Click");
  d.get_node_mut(22)->cold_mut().source = 9;
  add(21, of(NodeType::Frame), "Slot", 0, 30, 100, 20);
  d.get_node_mut(23)->cold_mut().source = 10;
  add(21, instance(13, {{"Label", base::json::Value("Nested")}}), "Nested", 0, 55, 50, 25);
  d.get_node_mut(24)->cold_mut().source = 11;
  d.get_node_mut(11)->cold_mut().source = 14;
  d.get_node_mut(17)->cold_mut().source = 13;
  d.get_node_mut(19)->cold_mut().source = 13;
  d.get_node_mut(20)->cold_mut().source = 14;
  // The rest of the instances' trees, so that every instance already is
  // what its main component makes of it.
  const struct {
    NodeId parent, source;
    std::string_view characters;
  } copies[] = {{11, 16, "Nested"}, {19, 15, "B"}, {20, 16, "On"}, {24, 15, "Nested"}};
  for (const auto& c : copies) {
    const NodeId copy = add(c.parent, of(NodeType::Text), "Caption", 10, 10, 80, 20);
    text(copy, c.characters);
    d.get_node_mut(copy)->cold_mut().source = c.source;
  }
  // The instances carry names of their own: they override "name".
  for (NodeId id : {17, 19, 20, 21}) d.get_node_mut(id)->rare_mut().overrides = {"name"};
  d.changed.clear();
  return d;
}

}  // namespace sketvane::engine::testing
