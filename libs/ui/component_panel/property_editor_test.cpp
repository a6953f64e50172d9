/*
 * Checks the naming helpers on plain values and then drives the drawn block through its labels.
 * PropertyBlock makes one component, and VariantBlock adds a set of two variants on top of it.
 * Each test clicks or types, then compares the commands sent, the resulting document and the
 * fields shown. Fields that share a label are told apart by their position, which follows the
 * order of the rows, so adding or removing a property shifts the positions used later.
 */
#include "ui/component_panel/property_editor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/component_panel/section_test_support.hpp"
#include "ui/component_panel/variant_editor.hpp"

namespace sketvane::ui::component_panel {
namespace {

using testing::SectionFixture;
using Sent = std::vector<std::pair<std::string, std::string>>;

// The gap at 2 is filled first. Once a variant property takes "Property 2", the definitions 1 and
// 3 push the result to 4.
TEST(PropertyNames, SmallestUnusedNumber) {
  PropDefs defs;
  EXPECT_EQ(new_property_name(defs, {}), "Property 1");
  defs["Property 1"] = doc::BooleanProp{};
  defs["Property 3"] = doc::TextProp{};
  EXPECT_EQ(new_property_name(defs, {}), "Property 2");
  const std::vector<engine::VariantProperty> variants{{"Property 2", {"a"}}};
  EXPECT_EQ(new_property_name(defs, variants), "Property 4");
  defs["property 4"] = doc::TextProp{};
  EXPECT_EQ(new_property_name(defs, variants), "Property 4") << "compared byte for byte";
}

TEST(VariantValues, NewValueNamesAndShownDefault) {
  // The cases fit a number that starts one past the count of values and rises while the name is
  // taken. Two values with "Value 3" among them start at 3 and move to 4; three values with "Value
  // 4" and "Value 5" taken end at 6.
  const std::pair<std::vector<std::string>, std::string> names[] = {
      {{}, "Value 1"},
      {{"Value 3", "Small"}, "Value 4"},
      {{"Value 3", "Small", "x"}, "Value 4"},
      {{"Value 2", "x"}, "Value 3"},
      {{"Value 4", "Value 5", "x"}, "Value 6"},
      {{"Value 1"}, "Value 2"},
  };
  for (const auto& [values, want] : names) EXPECT_EQ(new_value_name(values), want);
  const engine::VariantProperty size{"Size", {"Small", "Large"}};
  // The default variant's own value wins; without one the property's first value is shown, and a
  // property with no values gives an empty text.
  EXPECT_EQ(shown_default_value(size, {{"Size", "Large"}}), "Large");
  EXPECT_EQ(shown_default_value(size, {{"State", "On"}}), "Small") << "the default variant lacks the property";
  EXPECT_EQ(shown_default_value({"Empty", {}}, {}), "");
  // Three values share a row: three fill one, a fourth begins the second, and no values take no
  // row.
  EXPECT_EQ(value_row_count(3), 1u);
  EXPECT_EQ(value_row_count(4), 2u);
  EXPECT_EQ(value_row_count(0), 0u);
}

// A component made by command, its Properties block drawn alone.
struct PropertyBlock : SectionFixture {
  // The second id stays zero until a test makes another component.
  NodeId card = 0, other = 0;
  void SetUp() override {
    SectionFixture::SetUp();
    const NodeId frame = exec_id("node.create", R"({"type":"frame","name":"Card","width":100,"height":100})");
    card = exec_id("component.create", R"({"ids":[)" + std::to_string(frame) + "]}");
  }
  // The target is captured by value and the document is fetched on each draw, so the block follows
  // the changes its own clicks cause.
  void show_block(NodeId target) {
    show([this, target] { component_properties_section(*app, document(), target); });
  }
  std::string c() const { return std::to_string(card); }
  // Read afresh on each call, so it reflects the latest command. It dereferences without a test
  // and needs card to be an existing main component.
  const doc::NodeKind::Component& main() const { return *document().node(card)->as<doc::NodeKind::Component>(); }
  // Collects the values in the order the nodes are reported, so index 1 belongs to the second row
  // with that label. A node without a value adds an empty text, which keeps the positions in step.
  std::vector<std::string> field_values(std::string_view label) {
    std::vector<std::string> out;
    for (const A11yNode& n : nodes())
      if (n.label == label) out.push_back(n.value.value_or(""));
    return out;
  }
};

// Without properties: the header and the hint; with only the component
// itself, the instance swap entry can't be chosen. "Boolean" adds
// "Property 1", the checkbox toggles it, the name field renames it.
TEST_F(PropertyBlock, CreateToggleAndRename) {
  show_block(card);
  const auto all = nodes();
  EXPECT_NE(find(all, A11yRole::Heading, "Properties"), nullptr);
  EXPECT_NE(find(all, A11yRole::Status, "Add properties to make instances configurable"), nullptr);
  click("Create component property");
  // "Instance swap" is missing from the lines because the only local component is the target
  // itself; the menu draws a label in its place.
  EXPECT_EQ(menu_lines(), (std::vector<std::string>{"Variant", "Boolean", "Text"}));
  click("Boolean");
  EXPECT_TRUE(std::get<doc::BooleanProp>(main().props.at("Property 1")).default_value);
  EXPECT_FALSE(has(A11yRole::Status, "Add properties to make instances configurable"));
  // The checkbox is labelled with its current value, so it is found as "True" before the click and
  // as "False" after it.
  click("True");
  EXPECT_FALSE(std::get<doc::BooleanProp>(main().props.at("Property 1")).default_value);
  EXPECT_TRUE(has(A11yRole::Button, "False"));
  type_into("Name", "Shown");
  EXPECT_TRUE(main().props.contains("Shown"));
  // The rename still addresses the property by its old name and carries the new one separately.
  EXPECT_EQ(sent(), (Sent{{"component.addProperty",
                           R"({"default":true,"id":)" + c() + R"(,"name":"Property 1","type":"boolean"})"},
                          {"component.editProperty", R"({"default":false,"id":)" + c() + R"(,"name":"Property 1"})"},
                          {"component.editProperty", R"({"id":)" + c() + R"(,"name":"Property 1","newName":"Shown"})"}}));
}

// A name committed unchanged is still sent, and the dispatcher records no
// undo step for it.
TEST_F(PropertyBlock, UnchangedNameIsSentButNoStep) {
  exec("component.addProperty", R"({"id":)" + c() + R"(,"name":"Title","type":"text","default":"T"})");
  show_block(card);
  // Counted after the property was added, so only steps caused by typing could change the number.
  const std::size_t steps = app->engine.active_tab()->undo.size();
  type_into("Name", "Title");
  EXPECT_EQ(sent(), (Sent{{"component.editProperty", R"({"id":)" + c() + R"(,"name":"Title","newName":"Title"})"}}));
  EXPECT_EQ(app->engine.active_tab()->undo.size(), steps);
  type_into("Default", "T");
  // The count includes the name edit above, so the default accounts for one command.
  EXPECT_EQ(sent().size(), 2u) << "a text default is sent unchanged too";
  EXPECT_EQ(app->engine.active_tab()->undo.size(), steps);
}

// Rows in byte order; an instance swap default whose layer is gone shows
// "Missing"; the preferred field counts its components.
TEST_F(PropertyBlock, RowsAndSwapFields) {
  // A second component is needed before an instance swap property can have a default other than
  // its owner.
  const NodeId rect = exec_id("node.create", R"({"type":"rectangle","name":"Icon","x":300})");
  other = exec_id("component.create", R"({"ids":[)" + std::to_string(rect) + "]}");
  const std::string o = std::to_string(other);
  exec("component.addProperty", R"({"id":)" + c() + R"(,"name":"b","type":"text","default":"x"})");
  exec("component.addProperty", R"({"id":)" + c() + R"(,"name":"A","type":"text","default":"y"})");
  exec("component.addProperty",
       R"({"id":)" + c() + R"(,"name":"Icon","type":"instanceSwap","default":)" + o + R"(,"preferred":[)" + o + "]}");
  show_block(card);
  // Upper case sorts before lower case, so "b" comes last although it was created first.
  EXPECT_EQ(field_values("Name"), (std::vector<std::string>{"A", "Icon", "b"}));
  EXPECT_EQ(field_values("Default")[1], "Icon");
  // One preferred component also exercises the singular form of the text.
  EXPECT_EQ(field_values("Offered first when swapping the instance (any component is allowed)"),
            std::vector<std::string>{"1 preferred component"});
  click("Create component property");
  click("Instance swap");
  // The target comes first among the components but is passed over, so the new property starts
  // with the other one.
  EXPECT_EQ(std::get<doc::InstanceSwapProp>(main().props.at("Property 1")).default_value, other);
  // The new "Property 1" sorts after "Icon", so the rows are now A, Icon, Property 1, b, and
  // position 1 is still the field of "Icon".
  click("Default", 1);
  EXPECT_EQ(menu_lines(), (std::vector<std::string>{"Card", "Icon"})) << "the target is listed too";
  click("Card");
  EXPECT_EQ(std::get<doc::InstanceSwapProp>(main().props.at("Icon")).default_value, card);
  // Deleting the default's layer leaves "Missing".
  doc::Document& d = edit();
  // The record is changed directly in the document, which leaves a default that names no layer
  // while the property itself stays. Clearing the preferred list at the same time brings out the
  // text for an empty one.
  auto* icon = &std::get<doc::InstanceSwapProp>(d.node_mut(card).value()->as<doc::NodeKind::Component>()->props.at("Icon"));
  icon->default_value = 999999;
  icon->preferred.clear();
  show_block(card);
  EXPECT_EQ(field_values("Default")[1], "Missing");
  EXPECT_EQ(field_values("Offered first when swapping the instance (any component is allowed)")[0],
            "No preferred components");
  // Position 0 is the first row, "A".
  click("Delete property", 0);
  EXPECT_FALSE(main().props.contains("A"));
}

// A set: the conflict warning, a block per variant property and "Add
// variant"; value fields send only changed texts.
struct VariantBlock : PropertyBlock {
  NodeId set = 0, small = 0, large = 0;
  // The base part runs first and makes its own component, which is not part of the set. The small
  // variant lies at x = 0 and the large one at 200, so the small one is the top-left and gives the
  // defaults.
  void SetUp() override {
    PropertyBlock::SetUp();
    small = make_variant("Size=Small, State=Default", 0);
    large = make_variant("Size=Large, State=Default", 200);
    set = exec_id("component.combineVariants", R"({"ids":[)" + std::to_string(small) + "," + std::to_string(large) + "]}");
  }
  // The name is given to the rectangle, and the component made from it carries the name on; its
  // "Property=Value" pieces are what the set's properties are read from.
  NodeId make_variant(std::string_view name, int x) {
    const NodeId r = exec_id("node.create", R"({"type":"rectangle","name":")" + std::string(name) + R"(","x":)" +
                                                std::to_string(x) + "}");
    return exec_id("component.create", R"({"ids":[)" + std::to_string(r) + "]}");
  }
  std::string s() const { return std::to_string(set); }
};

TEST_F(VariantBlock, PropertiesValuesAndConflicts) {
  show_block(set);
  const std::string warning = "Some variants have the same property values: give each one a unique combination";
  // The variants share a State but differ in Size, and one difference is enough to make a
  // combination unique.
  EXPECT_FALSE(has(A11yRole::Status, warning));
  EXPECT_EQ(field_values("Name"), (std::vector<std::string>{"Size", "State"}));
  EXPECT_EQ(field_values("Default value (the top-left variant)"), (std::vector<std::string>{"Small", "Default"}));
  ASSERT_TRUE(has(A11yRole::Button, "Add variant with a new value"));
  // A value field is labelled with the value it holds, so after the rename it would be found as
  // "Tiny".
  type_into("Small", "Small");
  EXPECT_TRUE(sent().empty()) << "an unchanged value sends nothing";
  type_into("Small", "Tiny");
  EXPECT_EQ(sent(), (Sent{{"component.editProperty",
                           R"({"id":)" + s() + R"(,"name":"Size","newValue":"Tiny","value":"Small"})"}}));
  // Renaming a value rewrites the matching piece of the variant's name and leaves the others
  // alone.
  EXPECT_EQ(document().node(small)->name, "Size=Tiny, State=Default");
  forget_sent();
  click("Add variant with a new value", 0);
  // Position 0 is the button of the Size block. Its values are Tiny and Large, so the count of two
  // gives "Value 3".
  EXPECT_EQ(sent(), (Sent{{"component.addVariant", R"({"id":)" + s() + R"(,"property":"Size","value":"Value 3"})"}}));
  forget_sent();
  click("Add variant");
  // The general button names neither property nor value and leaves the choice to the command.
  EXPECT_EQ(sent(), (Sent{{"component.addVariant", R"({"id":)" + s() + "}"}}));
  // Pieces in another order with other spaces give the same values.
  edit().node_mut(small).value()->name = "State=Default ,Size = Large";
  // The small variant now reads as Size Large and State Default, the same as the large one. The
  // warning appears without another show_block() call, so the block is redrawn from the edited
  // document.
  EXPECT_TRUE(has(A11yRole::Status, warning));
}

// Four values take two rows, the add button after the fourth; the default
// list sends the value chosen, even the current one.
TEST_F(VariantBlock, ValueRowsAndDefaultList) {
  // Both additions go to Size, which takes it from two values to four.
  for (const char* v : {"Medium", "Huge"})
    exec("component.addVariant", R"({"id":)" + s() + R"(,"property":"Size","value":")" + v + R"("})");
  show_block(set);
  const auto all = nodes();
  const A11yNode* huge = find(all, A11yRole::Button, "Huge");
  const A11yNode* small_field = find(all, A11yRole::Button, "Small");
  const A11yNode* add = find(all, A11yRole::Button, "Add variant with a new value");
  // The comparisons below dereference all three, so a missing button must stop the test here.
  ASSERT_TRUE(huge && small_field && add);
  EXPECT_GT(huge->bounds.min_y, small_field->bounds.max_y) << "the fourth value starts a row";
  // The sums are twice the vertical centres, so a tolerance of 1 allows the centres to differ by
  // half a point; this puts the button on the fourth value's row.
  EXPECT_NEAR(add->bounds.min_y + add->bounds.max_y, huge->bounds.min_y + huge->bounds.max_y, 1.0f);
  EXPECT_GT(add->bounds.min_x, huge->bounds.max_x);
  click("Default value (the top-left variant)");
  // The list keeps the order in which the variants were made instead of sorting the values by
  // name.
  EXPECT_EQ(menu_lines(), (std::vector<std::string>{"Small", "Large", "Medium", "Huge"}));
  click("Small");
  EXPECT_EQ(sent(), (Sent{{"component.editProperty", R"({"default":"Small","id":)" + s() + R"(,"name":"Size"})"}}));
}

}  // namespace
}  // namespace sketvane::ui::component_panel
