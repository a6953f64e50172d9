#pragma once

// A small published library and a file that uses it, shared by the tests of
// linked copies, component imports and the library asset commands.
//
// The library document ("LIB", version 3) holds:
// - styles "S:red" (Red) and "S:picture" (Picture, image paints of the keys
//   "pic", "kept" and "absent"; the library's store has "pic" and "kept");
// - collections "C:colours" (Colours: modes m:light Light, m:dark Dark) and
//   "C:dense" (Dense, extending C:colours);
// - variables "V:brand" (Brand, a colour in C:colours), "V:button" (Button:
//   light aliases V:brand, dark aliases a variable that does not exist),
//   "V:orphan" (in a collection the library lacks) and "V:size" (Size, a
//   number in C:colours); published in the manifest but for V:orphan;
// - on its page: the component set "Button" with the variants
//   "State=Default" (a rectangle linked to S:red and bound to V:brand, with
//   the dark mode of C:colours) and "State=Hover"; the component "Icon"
//   (marked as the file's thumbnail); the component "Card" holding an
//   instance of Icon, an instance of a component the library lacks and an
//   instance-swap property whose default is Icon; the unpublished component
//   "Hidden"; and the plain frame "Loose".

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/tree.hpp"
#include "engine/styles/styles_test_support.hpp"

namespace sketvane::engine::testing {

using doc::NodeId;

inline doc::Style paint_style(std::string id, std::string name, std::vector<std::string> images = {}) {
  doc::Style s;
  s.id = std::move(id);
  s.name = std::move(name);
  doc::StyleKind::Paint paint;
  paint.paints.push_back(doc::solid_paint(doc::Color{1, 0, 0, 1}));
  for (std::string& key : images) {
    doc::Paint p;
    doc::ImagePaint image;
    image.image = std::move(key);
    p.kind = image;
    paint.paints.push_back(p);
  }
  s.kind.value = std::move(paint);
  return s;
}

inline doc::VariableValue color_value(float r, float g, float b) {
  return doc::VariableValue{doc::VariableValue::Color{doc::Color{r, g, b, 1}}};
}
inline doc::VariableValue alias_value(std::string id) {
  return doc::VariableValue{doc::VariableValue::Alias{std::move(id)}};
}

struct LibraryFixture {
  doc::Document doc{"File"};
  doc::testing::TestDoc lib;
  std::shared_ptr<doc::PublishedLibrary> library = std::make_shared<doc::PublishedLibrary>();

  NodeId button_set = 0, variant_default = 0, variant_hover = 0, styled_rect = 0;
  NodeId icon = 0, icon_rect = 0;
  NodeId card = 0, card_icon = 0, card_stray = 0, card_label = 0;
  NodeId hidden = 0, loose = 0;

  LibraryFixture() {
    doc::Document& d = lib.doc;
    d.name = "Library";
    d.styles = {paint_style("S:red", "Red"), paint_style("S:picture", "Picture", {"pic", "kept", "absent"})};
    const auto bytes = [](std::uint8_t b) {
      return std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{b});
    };
    d.images.insert_or_assign("pic", doc::ImageValue{1, 1, bytes(1)});
    d.images.insert_or_assign("kept", doc::ImageValue{1, 1, bytes(2)});
    d.variables.collections = {
        doc::Collection{"C:colours", "Colours", {{"m:light", "Light"}, {"m:dark", "Dark"}}, std::nullopt},
        doc::Collection{"C:dense", "Dense", {{"m:light", "Light"}, {"m:dark", "Dark"}}, "C:colours"},
    };
    doc::Variable size;
    size.id = "V:size";
    size.name = "Size";
    size.collection = "C:colours";
    size.resolved_type = doc::VariableType::Number;
    size.values = {{"m:light", doc::VariableValue{doc::VariableValue::Number{4}}}};
    d.variables.variables = {
        make_variable("V:brand", "Brand", "C:colours",
                       {{"m:light", color_value(0, 0, 1)}, {"m:dark", color_value(0, 0, 0.5f)}}),
        make_variable("V:button", "Button", "C:colours",
                       {{"m:light", alias_value("V:brand")}, {"m:dark", alias_value("V:missing")}}),
        make_variable("V:orphan", "Orphan", "C:gone", {{"m:light", color_value(1, 1, 1)}}),
        size,
    };

    const NodeId page = lib.page;
    button_set = lib.add(doc::NodeType::ComponentSet, page, 0, 0, 200, 100, "Button");
    variant_default = lib.add(doc::NodeType::Component, button_set, 0, 0, 80, 40, "State=Default");
    styled_rect = lib.add(doc::NodeType::Rectangle, variant_default, 0, 0, 80, 40, "Body");
    variant_hover = lib.add(doc::NodeType::Component, button_set, 100, 0, 80, 40, "State=Hover");
    icon = lib.add(doc::NodeType::Component, page, 300, 0, 24, 24, "Icon");
    icon_rect = lib.add(doc::NodeType::Rectangle, icon, 0, 0, 24, 24, "Glyph");
    card = lib.add(doc::NodeType::Component, page, 400, 0, 100, 100, "Card");
    card_icon = lib.add(doc::NodeType::Instance, card, 0, 0, 24, 24, "Icon");
    card_stray = lib.add(doc::NodeType::Instance, card, 30, 0, 24, 24, "Stray");
    card_label = lib.add(doc::NodeType::Text, card, 0, 50, 100, 20, "Label");
    hidden = lib.add(doc::NodeType::Component, page, 600, 0, 10, 10, "Hidden");
    loose = lib.add(doc::NodeType::Frame, page, 700, 0, 10, 10, "Loose");

    {
      doc::NodeRare& rare = lib.edit(styled_rect).rare_mut();
      rare.styles.fill = "S:red";
      rare.bound["fills/0/color"] = "V:brand";
      rare.var_modes["C:colours"] = "m:dark";
    }
    lib.edit(icon).rare_mut().plugin_data["sketvane.thumbnail"] = "1";
    lib.edit(icon).rare_mut().plugin_data["other"] = "kept";
    lib.edit(card_icon).template as<doc::NodeKind::Instance>()->component = icon;
    lib.edit(card_icon).template as<doc::NodeKind::Instance>()->props["Icon"] = base::json::Value(icon);
    lib.edit(card_stray).template as<doc::NodeKind::Instance>()->component = 9999;
    {
      auto* defs = lib.edit(card).template as<doc::NodeKind::Component>();
      defs->props["Icon"] = doc::InstanceSwapProp{icon, {icon, hidden, 9998}};
      defs->props["Gone"] = doc::InstanceSwapProp{9997, {}};
      defs->props["Slot"] = doc::SlotProp{{9996, icon}};
    }
    {
      doc::NodeRare& rare = lib.edit(card).rare_mut();
      doc::Interaction leave;
      leave.actions = {doc::Action{doc::Action::Navigate{loose, false}}, doc::Action{doc::Action::Back{}}};
      doc::Interaction only_away;
      only_away.actions = {doc::Action{doc::Action::Navigate{loose, false}}};
      doc::Interaction inside;
      inside.actions = {doc::Action{doc::Action::ScrollTo{card_label}}};
      rare.interactions = {leave, only_away, inside};
    }

    library->manifest.id = "LIB";
    library->manifest.name = "Kit";
    library->manifest.version = 3;
    library->manifest.components = {
        {button_set, "Button", true, 2, true},
        {icon, "Icon", false, 1, true},
        {card, "Card", false, 3, true},
        {hidden, "Hidden", false, 1, false},
    };
    library->manifest.styles = {{"S:red", "Red", "paint", 2, true}, {"S:picture", "Picture", "paint", 1, true}};
    library->manifest.collections = {{"C:colours", "Colours", 2, true}, {"C:dense", "Dense", 3, true}};
    library->manifest.variables = {{"V:brand", "Brand", "C:colours", "color", 2, true},
                                   {"V:button", "Button", "C:colours", "color", 2, true},
                                   {"V:orphan", "Orphan", "C:gone", "color", 1, false},
                                   {"V:size", "Size", "C:colours", "number", 1, true}};
    library->document = std::make_shared<const doc::Document>(lib.doc);
  }

  // After the library document changed: publishes it again.
  void republish() { library->document = std::make_shared<const doc::Document>(lib.doc); }
};

}  // namespace sketvane::engine::testing
