#pragma once

// The document the prototype command tests start from.
//
// Page 1 holds frame 2 "Home" with rectangles 4 "Button", 5 "Card" and 6
// "Plain", and frame 3 "Detail" (Theme in Dark) with rectangle 7 "Inner".
//
// Button's interactions: 0 on click runs [navigate to 3, a conditional
// (if flag == true: [navigate to 3]; else: [back]), back]; 1 on mouse
// leave after 500 ms runs [navigate to 3, back, close overlay]. Card's
// only interaction, on click, runs [back, close overlay]. Plain has none.
//
// Collection "VariableCollectionId:1" "Theme" has the modes Light
// (".../mode1") and Dark (".../mode2"); its variables are "VariableID:1"
// "count" (2, 5), "VariableID:2" "flag" (true, false), "VariableID:3"
// "accent" (red, blue) and "VariableID:4" "label" ("Hi", "Yo").

#include <string>
#include <utility>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/engine.hpp"
#include "engine/styles/styles_test_support.hpp"

namespace sketvane::engine::testing {

inline constexpr std::string_view kTheme = "VariableCollectionId:1";

inline doc::Variables proto_variables() {
  using doc::VariableValue;
  const std::string theme(kTheme);
  const std::string light = theme + "/mode1";
  const std::string dark = theme + "/mode2";
  doc::Variables vars;
  vars.collections = {make_collection(theme, "Theme", {{light, "Light"}, {dark, "Dark"}})};
  auto add = [&](std::string id, std::string name, doc::VariableType type, VariableValue a, VariableValue b) {
    doc::Variable v = make_variable(std::move(id), std::move(name), theme, {{light, std::move(a)}, {dark, std::move(b)}});
    v.resolved_type = type;
    vars.variables.push_back(std::move(v));
  };
  add("VariableID:1", "count", doc::VariableType::Number, {VariableValue::Number{2}}, {VariableValue::Number{5}});
  add("VariableID:2", "flag", doc::VariableType::Boolean, {VariableValue::Boolean{true}},
      {VariableValue::Boolean{false}});
  add("VariableID:3", "accent", doc::VariableType::Color, {VariableValue::Color{{1, 0, 0, 1}}},
      {VariableValue::Color{{0, 0, 1, 1}}});
  add("VariableID:4", "label", doc::VariableType::String, {VariableValue::String{"Hi"}},
      {VariableValue::String{"Yo"}});
  return vars;
}

inline doc::Action navigate_to(NodeId dest) { return doc::Action{doc::Action::Navigate{dest, false}}; }

inline doc::Document proto_document() {
  using doc::Action;
  using doc::NodeKind;
  using doc::NodeType;
  doc::Document d("Prototype");
  auto add = [&](NodeId parent, NodeType type, std::string_view name, double x) {
    return doc::insert_new_node(d, parent, NodeKind::of_type(type), name, x, 0, 100, 100).value();
  };
  const NodeId home = add(1, NodeType::Frame, "Home", 0);
  const NodeId detail = add(1, NodeType::Frame, "Detail", 500);
  const NodeId button = add(home, NodeType::Rectangle, "Button", 10);
  const NodeId card = add(home, NodeType::Rectangle, "Card", 120);
  add(home, NodeType::Rectangle, "Plain", 240);
  add(detail, NodeType::Rectangle, "Inner", 10);
  d.variables = proto_variables();
  d.get_node_mut(detail)->rare_mut().var_modes = {{std::string(kTheme), std::string(kTheme) + "/mode2"}};

  Action::Conditional conditional;
  conditional.blocks.resize(2);
  conditional.blocks[0].condition = doc::Expr::op(
      doc::ExprOp::Equals, {doc::Expr::alias("VariableID:2"), doc::Expr::boolean(true)});
  conditional.blocks[0].actions = {navigate_to(detail)};
  conditional.blocks[1].actions = {Action{Action::Back{}}};
  doc::Interaction click;
  click.actions = {navigate_to(detail), Action{conditional}, Action{Action::Back{}}};
  doc::Interaction leave;
  leave.trigger = {doc::Trigger::MouseLeave{}};
  leave.delay_ms = 500;
  leave.actions = {navigate_to(detail), Action{Action::Back{}}, Action{Action::CloseOverlay{}}};
  d.get_node_mut(button)->rare_mut().interactions = {click, leave};
  doc::Interaction card_click;
  card_click.actions = {Action{Action::Back{}}, Action{Action::CloseOverlay{}}};
  d.get_node_mut(card)->rare_mut().interactions = {card_click};
  d.changed.clear();
  return d;
}

inline Engine proto_engine() { return Engine::from_document(proto_document()); }

}  // namespace sketvane::engine::testing
