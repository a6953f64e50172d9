#pragma once

// A small design file to publish as a team library, shared by the tests of
// library versions, publishing and swapping.
//
// "Kit" holds, on its one page:
// - the component set "Button" with the variants "State=Default" (holding
//   the rectangle "Body", linked to the fill style S:red and bound to
//   V:brand) and "State=Hover";
// - the component "Icon" (holding the rectangle "Glyph") and the component
//   "_Draft" (hidden from publishing by its name);
// - the styles S:red ("Red", paint), S:shadow ("Shadow", effect) and S:_old
//   ("_Old", paint);
// - the collections C:colours ("Colours", modes m:light Light, m:dark Dark)
//   and C:space ("Space", mode m:one One);
// - the variables V:brand (Brand, colour, in Colours), V:secret (Secret,
//   colour, in Colours, hidden from publishing), V:gap (Gap, number, in
//   Space) and V:link (Link, number, in Colours, an alias of V:gap).

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "doc/tree/document.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::engine::testing {

using doc::NodeId;

inline doc::Style kit_paint_style(std::string id, std::string name) {
  doc::Style s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.kind.value = doc::StyleKind::Paint{{doc::solid_paint(doc::Color{1, 0, 0, 1})}};
  return s;
}

inline doc::Variable kit_variable(std::string id, std::string name, std::string collection,
                                  doc::VariableType type, doc::VariableValues values) {
  doc::Variable v;
  v.id = std::move(id);
  v.name = std::move(name);
  v.collection = std::move(collection);
  v.resolved_type = type;
  v.values = std::move(values);
  return v;
}

inline doc::VariableValue kit_color(float r, float g, float b) {
  return doc::VariableValue{doc::VariableValue::Color{doc::Color{r, g, b, 1}}};
}
inline doc::VariableValue kit_number(double n) { return doc::VariableValue{doc::VariableValue::Number{n}}; }
inline doc::VariableValue kit_alias(std::string id) {
  return doc::VariableValue{doc::VariableValue::Alias{std::move(id)}};
}

struct KitFile {
  doc::testing::TestDoc file;
  NodeId button = 0, variant_default = 0, body = 0, variant_hover = 0;
  NodeId icon = 0, glyph = 0, draft = 0;

  KitFile() {
    doc::Document& d = file.doc;
    d.name = "Kit";
    const NodeId page = file.page;
    button = file.add(doc::NodeType::ComponentSet, page, 0, 0, 200, 60, "Button");
    variant_default = file.add(doc::NodeType::Component, button, 10, 10, 80, 40, "State=Default");
    body = file.add(doc::NodeType::Rectangle, variant_default, 0, 0, 80, 40, "Body");
    variant_hover = file.add(doc::NodeType::Component, button, 110, 10, 80, 40, "State=Hover");
    icon = file.add(doc::NodeType::Component, page, 300, 0, 24, 24, "Icon");
    glyph = file.add(doc::NodeType::Rectangle, icon, 0, 0, 24, 24, "Glyph");
    draft = file.add(doc::NodeType::Component, page, 400, 0, 24, 24, "_Draft");

    doc::Style shadow;
    shadow.id = "S:shadow";
    shadow.name = "Shadow";
    shadow.kind.value = doc::StyleKind::Effect{};
    d.styles = {kit_paint_style("S:red", "Red"), shadow, kit_paint_style("S:_old", "_Old")};

    d.variables.collections = {
        doc::Collection{"C:colours", "Colours", {{"m:light", "Light"}, {"m:dark", "Dark"}}, std::nullopt},
        doc::Collection{"C:space", "Space", {{"m:one", "One"}}, std::nullopt},
    };
    doc::Variable secret = kit_variable("V:secret", "Secret", "C:colours", doc::VariableType::Color,
                                        {{"m:light", kit_color(0, 0, 0)}});
    secret.hidden_from_publishing = true;
    d.variables.variables = {
        kit_variable("V:brand", "Brand", "C:colours", doc::VariableType::Color,
                     {{"m:light", kit_color(0, 0, 1)}, {"m:dark", kit_color(0, 0, 0.5f)}}),
        secret,
        kit_variable("V:gap", "Gap", "C:space", doc::VariableType::Number, {{"m:one", kit_number(8)}}),
        kit_variable("V:link", "Link", "C:colours", doc::VariableType::Number,
                     {{"m:light", kit_alias("V:gap")}, {"m:dark", kit_alias("V:gap")}}),
    };

    doc::NodeRare& rare = file.edit(body).rare_mut();
    rare.styles.fill = "S:red";
    rare.bound["fills/0/color"] = "V:brand";
    d.changed.clear();
  }

  doc::Document& doc() { return file.doc; }
};

// Each manifest entry's version by a readable key: "component Button",
// "style S:red", "collection C:colours", "variable V:brand".
inline std::map<std::string, std::uint64_t> entry_versions(const doc::LibraryManifest& m) {
  std::map<std::string, std::uint64_t> out;
  for (const auto& e : m.components) out["component " + e.name] = e.version;
  for (const auto& e : m.styles) out["style " + e.id] = e.version;
  for (const auto& e : m.collections) out["collection " + e.id] = e.version;
  for (const auto& e : m.variables) out["variable " + e.id] = e.version;
  return out;
}

}  // namespace sketvane::engine::testing
