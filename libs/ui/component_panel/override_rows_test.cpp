/*
 * Plain tests hand layers and property maps straight to the functions that list override rows,
 * bindable fields, candidates and free names. The fixture tests build a real component with
 * commands, draw one section, click it by its labels, and then compare the menu lines, the
 * document and the commands sent. Commands run through exec() while preparing a test are not among
 * those sent() returns, so the expected lists hold only what the widgets sent. Most steps continue
 * from the state the previous click left, so their order within a test matters.
 */
#include "ui/component_panel/override_rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/tree/tree.hpp"
#include "ui/component_panel/section_test_support.hpp"

namespace sketvane::ui::component_panel {
namespace {

using doc::NodeType;
using testing::SectionFixture;
using Sent = std::vector<std::pair<std::string, std::string>>;

// Rows come in the byte order of the keys, not of their labels; keys of no
// group are dropped.
TEST(OverrideRows, KeyOrderAndUnknownKeys) {
  // Keys are listed as inserted and labels as expected back. The first case goes in as visible,
  // fills, characters and comes out as characters, fills, visible, which is why "Text content"
  // leads.
  struct Case {
    std::vector<std::string> keys;
    std::vector<std::string> labels;
  } cases[] = {
      {{"visible", "fills", "characters"}, {"Text content", "Fill", "Visibility"}},
      {{"textStyle", "slot", "props", "Fills", "colour"}, {"Instance properties", "Slot content", "Text style"}},
      {{"Fills", "colour"}, {}},
      {{"alignment", "component", "corners", "effects", "exports", "gap", "grids", "interactions", "name", "opacity",
        "padding", "position", "size", "strokes"},
       {"Alignment", "Swapped instance", "Corner radius", "Effects", "Export settings", "Gap", "Layout grids",
        "Interactions", "Layer name", "Opacity & blend", "Padding", "Position", "Size", "Stroke"}},
  };
  // Matching is by exact bytes: "Fills" with a capital names no group and is dropped, while
  // "fills" gives "Fill".
  for (const Case& c : cases) {
    doc::Node node = doc::Node::make(5, doc::NodeKind::of_type(NodeType::Rectangle), "R", 1, 1);
    for (const std::string& k : c.keys) node.rare_mut().overrides.insert(k);
    std::vector<std::string> labels;
    // Dereferencing the label relies on override_rows() returning only keys that have one; a key
    // without a group in its result would make this undefined.
    for (std::string_view key : override_rows(node)) labels.emplace_back(*override_group_label(key));
    EXPECT_EQ(labels, c.labels);
  }
}

// A component gets only "visible" although a frame also gets "slot", so the kind decides, not
// whether the layer can hold children.
TEST(OverrideRows, BindableFieldsByKind) {
  const std::pair<NodeType, std::vector<std::string_view>> cases[] = {
      {NodeType::Text, {"visible", "characters"}},
      {NodeType::Frame, {"visible", "slot"}},
      {NodeType::Instance, {"visible", "mainComponent"}},
      {NodeType::Rectangle, {"visible"}},
      {NodeType::Component, {"visible"}},
  };
  for (const auto& [type, keys] : cases) {
    const doc::Node node = doc::Node::make(5, doc::NodeKind::of_type(type), "L", 1, 1);
    std::vector<std::string_view> got;
    for (const BindableField& f : bindable_fields(node)) got.push_back(f.key);
    EXPECT_EQ(got, keys);
  }
  // The loop above compares keys alone, so one entry is compared whole, with its label and type.
  // Index 1 is the field of the layer's kind, because "visible" comes first.
  EXPECT_EQ(bindable_fields(doc::Node::make(5, doc::NodeKind::of_type(NodeType::Instance), "I", 1, 1))[1],
            (BindableField{"mainComponent", "Instance", "instanceSwap"}));
}

// "Create property…" takes the label, then "label 2", ..., against the
// properties of every type.
TEST(OverrideRows, NewBoundPropertyNames) {
  // A null map and an empty one both leave the plain label free.
  PropDefs defs;
  EXPECT_EQ(new_bound_property_name("Visibility", nullptr), "Visibility");
  EXPECT_EQ(new_bound_property_name("Visibility", &defs), "Visibility");
  defs["Visibility"] = doc::BooleanProp{};
  EXPECT_EQ(new_bound_property_name("Visibility", &defs), "Visibility 2");
  // The two taken names belong to a boolean and a slot, so neither type matters: "Text" and "Text
  // 2" are used, and the next try is "Text 3".
  defs["Text"] = doc::BooleanProp{};
  defs["Text 2"] = doc::SlotProp{};
  EXPECT_EQ(new_bound_property_name("Text", &defs), "Text 3");
  defs["b"] = doc::TextProp{};
  defs["A"] = doc::TextProp{};
  // Upper case sorts before lower case, so "A" precedes "b" though it was added later. A type that
  // no definition has gives an empty list.
  EXPECT_EQ(binding_candidates(defs, "text"), (std::vector<std::string>{"A", "b"}));
  EXPECT_TRUE(binding_candidates(defs, "variant").empty());
}

// A main component "Card" with a text, a frame and a rectangle, two text
// properties, a boolean and a slot; an instance of it.
struct BindingRows : SectionFixture {
  NodeId card = 0, text = 0, frame = 0, rect = 0, instance = 0;
  // The three children go into the plain frame first, and the component is then made from that
  // frame, so they are its layers when the properties and the instance are added. Properties are
  // added with "title" before "Label", which lets the menu tests tell name order from creation
  // order.
  void SetUp() override {
    SectionFixture::SetUp();
    const NodeId base = exec_id("node.create", R"({"type":"frame","name":"Card","width":100,"height":100})");
    const std::string in = R"(,"parent":)" + std::to_string(base);
    text = exec_id("node.create", R"({"type":"text","text":"Hi")" + in + "}");
    frame = exec_id("node.create", R"({"type":"frame","name":"Box")" + in + "}");
    rect = exec_id("node.create", R"({"type":"rectangle")" + in + "}");
    card = exec_id("component.create", R"({"ids":[)" + std::to_string(base) + "]}");
    const std::string id = std::to_string(card);
    exec("component.addProperty", R"({"id":)" + id + R"(,"name":"title","type":"text","default":"T"})");
    exec("component.addProperty", R"({"id":)" + id + R"(,"name":"Label","type":"text","default":"L"})");
    exec("component.addProperty", R"({"id":)" + id + R"(,"name":"Shown","type":"boolean","default":true})");
    instance = exec_id("instance.create", R"({"component":)" + id + R"(,"x":300})");
  }
  // The layer is captured by id and looked up on each draw, so a redraw after a command sees the
  // changed document.
  void show_rows(NodeId layer) {
    show([this, layer] { component_property_rows(*app, document(), *document().node(layer)); });
  }
  // The node list is kept in a local because the found pointer refers into it. "(none)" marks a
  // field that is absent or has no value, which differs from a field showing "Not bound".
  std::string field_value(std::string_view label) {
    const std::vector<A11yNode> all = nodes();
    const A11yNode* n = find(all, A11yRole::ComboBox, label);
    return n && n->value ? *n->value : "(none)";
  }
};

TEST_F(BindingRows, TextLayerMenuBindsCreatesAndDetaches) {
  show_rows(text);
  EXPECT_EQ(field_value("Visibility"), "Not bound");
  EXPECT_EQ(field_value("Text"), "Not bound");
  click("Text");
  // The boolean "Shown" is left out, since a text field takes only text properties.
  EXPECT_EQ(menu_lines(), (std::vector<std::string>{"Label", "title", "Create property\u2026"}));
  click("title");
  EXPECT_EQ(document().node(text)->rare().prop_refs.at("characters"), "title");
  EXPECT_EQ(field_value("Text"), "title");
  click("Text");
  // Being bound adds "Detach property"; the candidates stay, so the field can be bound to another
  // one directly.
  EXPECT_EQ(menu_lines(), (std::vector<std::string>{"Label", "title", "Create property\u2026", "Detach property"}));
  click("Detach property");
  EXPECT_FALSE(document().node(text)->rare().prop_refs.contains("characters"));
  // The field is unbound again at this point, and "Text" is still free among the component's
  // properties, so the new property gets the bare label as its name.
  click("Text");
  click("Create property\u2026");
  EXPECT_EQ(document().node(text)->rare().prop_refs.at("characters"), "Text");
  const std::string t = std::to_string(text), c = std::to_string(card);
  // Detaching is a bind with a null property. Creating sends a single command carrying the layer's
  // own id, and the layer is bound after it with no separate bind command.
  EXPECT_EQ(sent(), (Sent{{"component.bindProperty", R"({"field":"characters","layer":)" + t + R"(,"property":"title"})"},
                          {"component.bindProperty", R"({"field":"characters","layer":)" + t + R"(,"property":null})"},
                          {"component.addProperty", R"({"id":)" + t + R"(,"name":"Text","type":"text"})"}}));
}

// With no boolean candidates the Visibility menu offers only "Create
// property…"; a second layer then gets "Visibility 2".
TEST_F(BindingRows, VisibilityNamesCountUp) {
  // "Shown" is the only boolean, so removing it leaves the Visibility field without candidates.
  exec("component.deleteProperty", R"({"id":)" + std::to_string(card) + R"(,"name":"Shown"})");
  show_rows(rect);
  click("Visibility");
  EXPECT_EQ(menu_lines(), (std::vector<std::string>{"Create property\u2026"}));
  click("Create property\u2026");
  show_rows(text);
  click("Visibility");
  // The property created from the rectangle belongs to the shared component, so the text layer is
  // offered it as well.
  EXPECT_EQ(menu_lines(), (std::vector<std::string>{"Visibility", "Create property\u2026"}));
  click("Create property\u2026");
  EXPECT_EQ(document().node(rect)->rare().prop_refs.at("visible"), "Visibility");
  EXPECT_EQ(document().node(text)->rare().prop_refs.at("visible"), "Visibility 2");
}

// A frame makes and removes a slot; it never offers creating or detaching.
TEST_F(BindingRows, FrameSlotEntries) {
  show_rows(frame);
  click("Slot");
  // No slot property is defined yet, so there is no candidate line above the entry.
  EXPECT_EQ(menu_lines(), (std::vector<std::string>{"Make slot"}));
  click("Make slot");
  // The slot property takes the name of the frame, "Box", rather than the field's label.
  EXPECT_EQ(field_value("Slot"), "Box");
  click("Slot");
  EXPECT_EQ(menu_lines(), (std::vector<std::string>{"Box", "Remove slot"}));
  click("Remove slot");
  EXPECT_FALSE(document().node(frame)->rare().prop_refs.contains("slot"));
  const std::string f = std::to_string(frame);
  EXPECT_EQ(sent(), (Sent{{"component.makeSlot", R"({"id":)" + f + "}"}, {"component.removeSlot", R"({"id":)" + f + "}"}}));
}

// A binding to a property the component no longer defines still shows its
// stored name.
TEST_F(BindingRows, StaleBindingShowsItsName) {
  // The reference is written straight into the document, because the name must belong to no
  // definition of the component.
  edit().node_mut(rect).value()->rare_mut().prop_refs["visible"] = "Gone";
  show_rows(rect);
  EXPECT_EQ(field_value("Visibility"), "Gone");
}

// Overrides of an instance's layer, each reset on its own, then all at
// once without a group.
TEST_F(BindingRows, OverrideResets) {
  // The instance holds its own copies of the component's layers, each with a new id; the copy of
  // the rectangle is the one whose source is the rectangle. Zero means that none was found, and
  // the assertion stops the test before a command could address it.
  NodeId copy = 0;
  for (NodeId id : doc::subtree_ids(document(), instance))
    if (document().node(id)->cold().source == rect) copy = id;
  ASSERT_NE(copy, 0u);
  exec("node.set", R"({"id":)" + std::to_string(copy) + R"(,"props":{"opacity":0.5,"name":"Renamed"}})");
  // One command that sets two properties records two separate groups, which the rows then list as
  // name, opacity.
  ASSERT_EQ(document().node(copy)->rare().overrides, (std::set<std::string, std::less<>>{"name", "opacity"}));
  show([&] { overrides_section(*app, *document().node(copy)); });
  EXPECT_TRUE(has(A11yRole::Heading, "Overrides"));
  // Positions count from zero, so 1 is the second reset button, the one for opacity.
  click("Reset this override", 1);
  EXPECT_EQ(document().node(copy)->rare().overrides, (std::set<std::string, std::less<>>{"name"}));
  EXPECT_EQ(sent(), (Sent{{"component.resetOverride", R"({"group":"opacity","id":)" + std::to_string(copy) + "}"}}));
  // Opacity is overridden again so that the full reset has two groups to clear, and the earlier
  // reset is dropped from the record so that the next comparison sees one command.
  exec("node.set", R"({"id":)" + std::to_string(copy) + R"(,"props":{"opacity":0.5}})");
  forget_sent();
  click("Reset all overrides on this layer");
  EXPECT_TRUE(document().node(copy)->rare().overrides.empty());
  EXPECT_EQ(sent(), (Sent{{"component.resetOverride", R"({"id":)" + std::to_string(copy) + "}"}}));
  show([&] { overrides_section(*app, *document().node(copy)); });
  EXPECT_FALSE(has(A11yRole::Heading, "Overrides")) << "nothing left to list";
}

}  // namespace
}  // namespace sketvane::ui::component_panel
