#pragma once

// The document the style and variable command tests start from.
//
// Page 1 holds frame 2 "Card" with rectangle 3 "Box" (red, linked to paint
// style S:1) and text 4 "Label" ("Hello world"), frame 5 "Other" with
// rectangle 6 "Box 2", component set 7 "Button" with the variants 8
// "Size=Small" (properties "Label": text, "Show": boolean, "Icon":
// instance swap) and 9 "Size=Large", and instance 10 of variant 8.
//
// Collection "VariableCollectionId:1" "Theme" has the modes "Light"
// (".../mode1") and "Dark" (".../mode2"); its variables are
// "VariableID:1" "brand" (red, blue), "VariableID:2" "space" (8, 16),
// "VariableID:3" "title" ("Hi", "Yo"), "VariableID:4" "flag" (true,
// false) and "VariableID:5" "accent" (an alias of brand in Light, green in
// Dark). Collection "VariableCollectionId:3" "Brand B" extends Theme and
// inherits brand as "VariableID:6" (red in Light). Styles: S:1 "Brand" (paint, solid red), S:2 "Body" (text), S:3
// "Shadow" (a drop shadow), S:4 "Columns" (a column grid).
//
// From a team library come collection "VariableCollectionId:9" "Lib" with
// its variable "VariableID:9" "libColor", and style "S:9" "Lib/Primary".

#include <string>
#include <utility>

#include "doc/text/text.hpp"
#include "doc/tree/document_library.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/engine.hpp"
#include "engine/styles/styles_test_support.hpp"

namespace sketvane::engine::testing {

inline doc::VariableValue color_value(float r, float g, float b) { return {doc::VariableValue::Color{{r, g, b, 1}}}; }

inline doc::Document styles_document() {
  using doc::NodeKind;
  using doc::NodeType;
  using doc::VariableValue;
  doc::Document d("Styles");
  auto add = [&](NodeId parent, NodeKind kind, std::string_view name, double x, double w) {
    return doc::insert_new_node(d, parent, std::move(kind), name, x, 0, w, 50).value();
  };
  const NodeId card = add(1, NodeKind::of_type(NodeType::Frame), "Card", 0, 200);
  const NodeId box = add(card, NodeKind::of_type(NodeType::Rectangle), "Box", 10, 50);
  doc::TextData text;
  text.characters = "Hello world";
  const NodeId label = add(card, NodeKind{NodeKind::Text{text}}, "Label", 70, 80);
  const NodeId other = add(1, NodeKind::of_type(NodeType::Frame), "Other", 300, 200);
  add(other, NodeKind::of_type(NodeType::Rectangle), "Box 2", 10, 50);
  const NodeId set = add(1, NodeKind::of_type(NodeType::ComponentSet), "Button", 600, 200);
  NodeKind::Component small;
  small.props = {{"Label", doc::TextProp{"OK"}}, {"Show", doc::BooleanProp{true}}, {"Icon", doc::InstanceSwapProp{}}};
  const NodeId small_id = add(set, NodeKind{small}, "Size=Small", 0, 80);
  add(set, NodeKind::of_type(NodeType::Component), "Size=Large", 100, 80);
  add(1, NodeKind{NodeKind::Instance{small_id, {}}}, "Button", 900, 80);

  d.get_node_mut(box)->fills = {doc::solid_paint({1, 0, 0, 1})};
  d.get_node_mut(box)->rare_mut().styles.fill = "S:1";
  (void)label;

  const std::string theme = "VariableCollectionId:1";
  const std::string light = theme + "/mode1";
  const std::string dark = theme + "/mode2";
  d.variables.collections = {make_collection(theme, "Theme", {{light, "Light"}, {dark, "Dark"}}),
                             make_collection("VariableCollectionId:9", "Lib", {{"VariableCollectionId:9/mode1", "Default"}})};
  auto variable = [&](std::string id, std::string name, doc::VariableType type, VariableValue a, VariableValue b) {
    doc::Variable v = make_variable(std::move(id), std::move(name), theme, {{light, std::move(a)}, {dark, std::move(b)}});
    v.resolved_type = type;
    d.variables.variables.push_back(std::move(v));
  };
  variable("VariableID:1", "brand", doc::VariableType::Color, color_value(1, 0, 0), color_value(0, 0, 1));
  variable("VariableID:2", "space", doc::VariableType::Number, {VariableValue::Number{8}}, {VariableValue::Number{16}});
  variable("VariableID:3", "title", doc::VariableType::String, {VariableValue::String{"Hi"}},
           {VariableValue::String{"Yo"}});
  variable("VariableID:4", "flag", doc::VariableType::Boolean, {VariableValue::Boolean{true}},
           {VariableValue::Boolean{false}});
  variable("VariableID:5", "accent", doc::VariableType::Color, {VariableValue::Alias{"VariableID:1"}},
           color_value(0, 1, 0));
  // Collection 3 "Brand B" extends Theme and inherits brand as "VariableID:6".
  doc::Collection extended = make_collection("VariableCollectionId:3", "Brand B", {{light, "Light"}, {dark, "Dark"}});
  extended.extends = theme;
  d.variables.collections.mut().insert(d.variables.collections.begin() + 1, std::move(extended));
  doc::Variable inherited =
      make_variable("VariableID:6", "brand", "VariableCollectionId:3", {{light, color_value(1, 0, 0)}});
  inherited.extends = "VariableID:1";
  d.variables.variables.push_back(std::move(inherited));
  doc::Variable lib = make_variable("VariableID:9", "libColor", "VariableCollectionId:9",
                                    {{"VariableCollectionId:9/mode1", color_value(0, 1, 1)}});
  d.variables.variables.push_back(std::move(lib));

  doc::TextStyle body;
  body.font_size = 20;
  doc::LayoutGrid columns;
  columns.kind = doc::GridKind::Columns;
  d.styles = {make_style("S:1", "Brand", {doc::StyleKind::Paint{{doc::solid_paint({1, 0, 0, 1})}}}),
              make_style("S:2", "Body", {doc::StyleKind::Text{body}}),
              make_style("S:3", "Shadow", {doc::StyleKind::Effect{{doc::Effect{doc::DropShadow{}}}}}),
              make_style("S:4", "Columns", {doc::StyleKind::Grid{{columns}}}),
              make_style("S:9", "Lib/Primary", {doc::StyleKind::Paint{{doc::solid_paint({0, 1, 1, 1})}}})};
  doc::Libraries& libraries = d.libraries.make_mut();
  libraries.collections = {{"lib", "C1", "VariableCollectionId:9", 1}};
  libraries.variables = {{"lib", "V1", "VariableID:9", 1}};
  libraries.styles = {{"lib", "S1", "S:9", 1}};
  d.changed.clear();
  return d;
}

inline Engine styles_engine() { return Engine::from_document(styles_document()); }

}  // namespace sketvane::engine::testing
