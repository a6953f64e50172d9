/*
 * Checks the instance header and the property rows through what they publish and send. The fixture
 * builds a small document by commands, a test draws one layer through show_header or
 * show_properties, then clicks by label and compares the accessibility nodes, the log of sent
 * commands and the document. forget_sent separates the stages of a test, so that each expectation
 * covers only the clicks since. Some tests write to nodes directly through edit() to set up a
 * state before drawing.
 */
#include "ui/component_panel/instance_header.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/tree/tree.hpp"
#include "ui/component_panel/instance_properties.hpp"
#include "ui/component_panel/section_test_support.hpp"
#include "ui/variable_ui/picker_state.hpp"

namespace sketvane::ui::component_panel {
namespace {

namespace json = base::json;
using doc::NodeType;
using testing::SectionFixture;
using Sent = std::pair<std::string, std::string>;

// Ids are made at run time, so the expected JSON is put together with this.
std::string num(NodeId id) { return std::to_string(id); }

// A main component "Card" with a boolean, a text and an instance-swap
// property (and two more booleans named "a" and "B"), a component "Dot",
// a set "Buttons" of two variants and an instance of each main; "Outer"
// is a main component holding an exposed instance of Card.
struct InstanceHeader : SectionFixture {
  NodeId card = 0, dot = 0, small = 0, large = 0, set = 0;
  NodeId card_instance = 0, large_instance = 0, outer = 0, inner = 0, outer_instance = 0;

  // `extra` is pasted in as raw JSON members after the height, so it must start with a comma. The
  // name is not escaped and must hold no quotes.
  NodeId make(std::string_view type, std::string_view name, std::string_view extra = "") {
    return exec_id("node.create", R"({"type":")" + std::string(type) + R"(","name":")" + std::string(name) +
                                      R"(","width":40,"height":40)" + std::string(extra) + "}");
  }
  // The tests go on with the id the command returns, not with the one passed in.
  NodeId componentize(NodeId id) { return exec_id("component.create", R"({"ids":[)" + num(id) + "]}"); }
  // `value` is raw JSON: a text brings its own quotes, as in "Hi" for Title, while true or a
  // component's id stands bare.
  void add_property(NodeId id, std::string_view name, std::string_view type, std::string_view value) {
    exec("component.addProperty", R"({"id":)" + num(id) + R"(,"name":")" + std::string(name) + R"(","type":")" +
                                      std::string(type) + R"(","default":)" + std::string(value) + "}");
  }
  // std::to_string writes 600 as 600.000000, which is still a valid JSON number.
  NodeId instance_of(NodeId main, double x, std::string_view extra = "") {
    return exec_id("instance.create",
                   R"({"component":)" + num(main) + R"(,"x":)" + std::to_string(x) + std::string(extra) + "}");
  }

  void SetUp() override {
    SectionFixture::SetUp();
    const NodeId frame = make("frame", "Card");
    // Put inside the frame before it becomes a component, so the label is part of Card.
    make("text", "Label", R"(,"text":"Hi","parent":)" + num(frame));
    card = componentize(frame);
    dot = componentize(make("frame", "Dot", R"(,"x":200)"));
    // Added in an order that is not the order of the names, so that the tests of row order can
    // tell the two apart.
    add_property(card, "Show", "boolean", "true");
    add_property(card, "Title", "text", R"("Hi")");
    add_property(card, "Icon", "instanceSwap", num(dot));
    add_property(card, "a", "boolean", "false");
    add_property(card, "B", "boolean", "false");
    // The names carry the variant properties as "Name=Value" pieces, which the variant rows read
    // later.
    small = componentize(make("rectangle", "Size=Small, State=Default", R"(,"x":400)"));
    large = componentize(make("rectangle", "Size=Large, State=Hover", R"(,"x":500)"));
    set = exec_id("component.combineVariants", R"({"ids":[)" + num(small) + "," + num(large) + "]}");
    // The blanks around "Pick one" are there for the trimming that DerivedValues expects.
    exec("node.set", R"({"id":)" + num(set) + R"(,"props":{"name":"Buttons","description":"  Pick one\n"}})");
    card_instance = instance_of(card, 600);
    large_instance = instance_of(large, 700);
    const NodeId outer_frame = make("frame", "Outer", R"(,"x":800,"width":300,"height":300)");
    // Placed in Outer while that is still a plain frame, so that it ends up inside the main
    // component.
    inner = instance_of(card, 0, R"(,"parent":)" + num(outer_frame));
    outer = componentize(outer_frame);
    // Without an "exposed" member the command exposes the instance. Outer is instanced after this,
    // and DerivedValues finds the copy in it exposed.
    exec("component.exposeInstance", R"({"id":)" + num(inner) + "}");
    outer_instance = instance_of(outer, 1200);
  }
  // Dereferences without a check, so the id must exist; a test that expects a missing node asks
  // document().node itself.
  const doc::Node& at(NodeId id) { return *document().node(id); }
  void show_header(NodeId id) {
    // A command may take the layer away (a restored main takes its place).
    show([this, id] {
      // The id is captured and looked up on every draw, since a node reference could outlive its
      // node.
      if (const doc::Node* layer = document().node(id)) instance_header(*app, document(), *layer);
    });
  }
  // Draws the property section alone, without the swap field or the buttons, so rows() lists only
  // properties. The component list is built anew on every draw.
  void show_properties(NodeId id) {
    show([this, id] {
      const auto components = build_local_components(document());
      instance_properties_section(*app, document(), at(id), components);
    });
  }
  // The rows' controls, top to bottom: "name=value" for the fields and
  // "name[x]" or "name[ ]" for the check boxes.
  std::vector<std::string> rows() {
    // Text fields are neither combo boxes nor toggles, so Title never shows up in these lists. The
    // expose check box is left out by its label because it is not a property.
    std::vector<std::string> out;
    for (const A11yNode& n : nodes()) {
      if (n.role == A11yRole::ComboBox) out.push_back(n.label + "=" + n.value.value_or(""));
      if (n.role == A11yRole::Button && n.toggled && n.label != "Expose properties to instances")
        out.push_back(n.label + (*n.toggled ? "[x]" : "[ ]"));
    }
    return out;
  }
  // The labels of the open menu's entries.
  std::vector<std::string> entries() {
    std::vector<std::string> out;
    for (const A11yNode& n : nodes())
      if (n.role == A11yRole::MenuItem) out.push_back(n.label);
    return out;
  }
  // Copies the instance's own values into a JSON object to compare them as text. The layer must be
  // an instance, as the pointer is not checked.
  std::string props_of(NodeId id) {
    const auto* data = at(id).as<doc::NodeKind::Instance>();
    json::Object o;
    for (const auto& [k, v] : data->props) o.insert(k, v);
    return json::to_string(json::Value(std::move(o)));
  }
};

TEST_F(InstanceHeader, DerivedValues) {
  struct Case {
    std::string_view what;
    std::function<NodeId()> layer;
    std::string shown;
    bool deleted, nested, expose;
    std::optional<std::string> description;
  };
  // The subtree includes its root, which is an instance as well, so the root is skipped to reach
  // the copy of inner.
  const NodeId inner_copy = [&] {
    for (NodeId id : doc::subtree_ids(document(), outer_instance))
      if (id != outer_instance && at(id).is(NodeType::Instance)) return id;
    return NodeId{0};
  }();
  // Zero means that no copy was found; stopping here keeps `at` from dereferencing a null node.
  ASSERT_NE(inner_copy, 0u);
  // `inner` lies in a main component, so it has the expose row and is not nested; its copy lies in
  // an instance, so it is the other way round. Card has no description, and a variant takes the
  // set's.
  const std::vector<Case> cases{
      {"plain instance", [&] { return card_instance; }, "Card", false, false, false, std::nullopt},
      {"variant: the set's name and description", [&] { return large_instance; }, "Buttons", false, false, false,
       "Pick one"},
      {"inside a main component", [&] { return inner; }, "Card", false, false, true, std::nullopt},
      {"nested in an instance", [&] { return inner_copy; }, "Card", false, true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto facts = instance_header_facts(document(), at(c.layer()));
    ASSERT_TRUE(facts) << c.what;
    EXPECT_EQ(facts->shown_name, c.shown) << c.what;
    EXPECT_EQ(facts->main_deleted, c.deleted) << c.what;
    EXPECT_EQ(facts->nested, c.nested) << c.what;
    EXPECT_EQ(facts->expose_row, c.expose) << c.what;
    EXPECT_EQ(facts->description, c.description) << c.what;
  }
  // The same copy seen from both sides: the outer instance lists it, while selected itself it
  // lists nothing.
  EXPECT_EQ(instance_header_facts(document(), at(outer_instance))->exposed, std::vector<NodeId>{inner_copy});
  EXPECT_TRUE(instance_header_facts(document(), at(inner_copy))->exposed.empty()) << "nested: no list";
  EXPECT_FALSE(instance_header_facts(document(), at(card)));
  EXPECT_EQ(instance_header_facts(document(), at(large_instance))->variant_set, set);
}

// The variant's own description wins over the set's; one of white space
// only is passed over, and one with blanks around it is trimmed.
TEST_F(InstanceHeader, DescriptionsAreTrimmedAndBlankOnesSkipped) {
  struct Case {
    std::string variant;
    std::optional<std::string> shown;
  };
  // A blank or empty text on the variant falls through to the set's, while "\n Large one \n" wins
  // and loses its blanks.
  for (const Case& c : {Case{" \n\t ", "Pick one"}, Case{"\n Large one \n", "Large one"}, Case{"", "Pick one"}}) {
    edit().node_mut(large).value()->as<doc::NodeKind::Component>()->description = c.variant;
    EXPECT_EQ(instance_header_facts(document(), at(large_instance))->description, c.shown) << c.variant;
  }
  // U+3000 is the ideographic space, so trimming has to know more than ASCII blanks. With both
  // texts blank there is no description at all.
  edit().node_mut(set).value()->as<doc::NodeKind::ComponentSet>()->description = "\u3000\n";
  edit().node_mut(large).value()->as<doc::NodeKind::Component>()->description = " ";
  EXPECT_EQ(instance_header_facts(document(), at(large_instance))->description, std::nullopt);
  edit().node_mut(large).value()->as<doc::NodeKind::Component>()->description = "Wide";
  // The description must also reach the drawn header, where it is published as a status.
  show_header(large_instance);
  EXPECT_TRUE(has(A11yRole::Status, "Wide"));
}

TEST(InstanceHeaderWidths, NarrowPanelsKeepTheMinimums) {
  struct Case {
    float row, field, popup;
  };
  // 111 - 32 is 79 and is raised to 80; 150 - 32 is 118, enough for the field but raised to 200
  // for the pop-up; 300 passes both floors and gives 268 twice. Whole numbers this small are exact
  // in a float, so plain equality holds.
  for (const Case c : {Case{50, 80, 200}, Case{111, 80, 200}, Case{150, 118, 200}, Case{300, 268, 268}}) {
    EXPECT_EQ(main_field_width(c.row), c.field) << c.row;
    EXPECT_EQ(swap_popup_width(c.row), c.popup) << c.row;
  }
}

// The buttons and what each sends; the swap list marks the set for an
// instance of a variant and swaps to another entry.
TEST_F(InstanceHeader, ActionsSendTheirCommands) {
  show_header(large_instance);
  EXPECT_TRUE(has(A11yRole::Heading, "Instance"));
  click("Reset all changes");
  click("Go to main component");
  const std::vector<Sent> want{{"component.resetInstance", R"({"ids":[)" + num(large_instance) + "]}"},
                               {"component.goToMain", R"({"id":)" + num(large_instance) + "}"}};
  EXPECT_EQ(sent(), want);
  forget_sent();
  click("Swap instance");
  const std::vector<std::string> lines = menu_lines();
  // The check mark stands before the set's name, not the variant's, because the list offers the
  // set as one entry.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\u2713 Buttons"), lines.end()) << ::testing::PrintToString(lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Card"), lines.end());
  click("Card");
  EXPECT_EQ(sent(), (std::vector<Sent>{{"instance.swap", R"({"component":)" + num(card) + R"(,"ids":[)" +
                                                             num(large_instance) + "]}"}}));
  // The swap has to reach the document as well as the log.
  EXPECT_EQ(at(large_instance).as<doc::NodeKind::Instance>()->component, card);
  forget_sent();
  // Gives the instance a difference from its main before the push.
  exec("node.set", R"({"id":)" + num(card_instance) + R"(,"props":{"opacity":0.5}})");
  show_header(card_instance);
  click("More instance actions");
  // Compares the whole list, so an extra entry or a changed order fails too.
  EXPECT_EQ(entries(), (std::vector<std::string>{"Go to main component", "Push changes to main component",
                                                 "Reset all changes", "Detach instance"}));
  click("Push changes to main component");
  EXPECT_EQ(sent(), (std::vector<Sent>{{"component.pushChanges", R"({"id":)" + num(card_instance) + "}"}}));
  EXPECT_TRUE(entries().empty()) << "the menu closes after a choice";
  forget_sent();
  click("Detach instance");
  EXPECT_EQ(sent(), (std::vector<Sent>{{"component.detach", R"({"ids":[)" + num(card_instance) + "]}"}}));
  // Detaching keeps the id: the same node is now a frame.
  EXPECT_TRUE(at(card_instance).is(NodeType::Frame));
}

TEST_F(InstanceHeader, ADeletedMainOffersItsRestoration) {
  exec("edit.delete", R"({"ids":[)" + num(card) + "]}");
  // The main is really gone while its instance is still there to be shown.
  ASSERT_EQ(document().node(card), nullptr);
  show_header(card_instance);
  EXPECT_FALSE(has(A11yRole::Status, "Pick one"));
  // Kept in a variable because `find` returns a pointer, which is read after the call.
  const std::vector<A11yNode> all = nodes();
  const A11yNode* field = find(all, A11yRole::ComboBox, "Swap instance");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value, "Main component deleted");
  // One button serves both cases, so the "go to" label must be absent while the restore label is
  // there.
  EXPECT_EQ(find(all, A11yRole::Button, "Go to main component"), nullptr);
  click("Restore main component");
  EXPECT_EQ(sent(), (std::vector<Sent>{{"component.restoreMain", R"({"id":)" + num(card_instance) + "}"}}));
}

// A nested instance keeps Reset and the menu but has no Detach, no expose
// row and no exposed instances below its own properties.
TEST_F(InstanceHeader, ANestedInstanceHasFewerParts) {
  NodeId copy = 0;
  for (NodeId id : doc::subtree_ids(document(), outer_instance))
    if (id != outer_instance && at(id).is(NodeType::Instance)) copy = id;
  ASSERT_NE(copy, 0u);
  // A name of its own tells the nested title apart from anything that shows the main's name, Card.
  exec("node.set", R"({"id":)" + num(copy) + R"(,"props":{"name":"Inner card"}})");
  show_header(outer_instance);
  EXPECT_TRUE(has(A11yRole::Button, "Detach instance"));
  EXPECT_TRUE(has(A11yRole::Heading, "Inner card")) << "the exposed instance's title";
  // Outer has no properties, so the four rows after the swap field belong to the exposed copy
  // below it.
  EXPECT_EQ(rows(), (std::vector<std::string>{"Swap instance=Outer", "B[ ]", "Icon=Dot", "Show[x]", "a[ ]"}));
  show_header(copy);
  EXPECT_TRUE(has(A11yRole::Heading, "Nested instance"));
  EXPECT_FALSE(has(A11yRole::Button, "Detach instance"));
  EXPECT_TRUE(has(A11yRole::Button, "Reset all changes"));
  EXPECT_TRUE(has(A11yRole::Button, "More instance actions"));
  EXPECT_FALSE(has(A11yRole::Button, "Expose properties to instances"));
  // Selected directly, the copy shows the same four rows, now under a swap field that names its
  // own main.
  EXPECT_EQ(rows(), (std::vector<std::string>{"Swap instance=Card", "B[ ]", "Icon=Dot", "Show[x]", "a[ ]"}));
}

TEST_F(InstanceHeader, TheExposeRowSendsTheNegation) {
  // SetUp has exposed it, so this starts the test from the unticked state.
  exec("component.exposeInstance", R"({"id":)" + num(inner) + R"(,"exposed":false})");
  show_header(inner);
  click("Expose properties to instances");
  // The second click sends false because the row reads the document again after the first command;
  // a remembered state could send true twice.
  click("Expose properties to instances");
  EXPECT_EQ(sent(), (std::vector<Sent>{{"component.exposeInstance", R"({"exposed":true,"id":)" + num(inner) + "}"},
                                       {"component.exposeInstance", R"({"exposed":false,"id":)" + num(inner) + "}"}}));
  // This one does not lie in a main component, so there is nothing to expose it from.
  show_header(card_instance);
  EXPECT_FALSE(has(A11yRole::Button, "Expose properties to instances"));
}

TEST_F(InstanceHeader, PropertiesInNameOrderAfterTheVariants) {
  show_properties(card_instance);
  // Capitals sort before small letters, so "B" is first and "a" last. The order of creation would
  // start with Show, and one that ignores case with "a".
  EXPECT_EQ(rows(), (std::vector<std::string>{"B[ ]", "Icon=Dot", "Show[x]", "a[ ]"}));
  // A layer of the wrong kind draws nothing at all, not even an empty section.
  show([this] { instance_properties_section(*app, document(), at(card), {}); });
  EXPECT_TRUE(nodes().empty()) << "a main component is not an instance";
}

// The variant rows read the main's name by the piece rule, never the
// instance's own values; a property the name lacks shows empty, and any
// value, the current one too, is sent.
TEST_F(InstanceHeader, VariantRowsReadTheMainsName) {
  // The blanks around "=" are dropped, and "junk" has no "=" and so makes no row.
  exec("node.set", R"({"id":)" + num(large) + R"(,"props":{"name":"Size=Large, State = Hover, junk"}})");
  // Only the small variant has Tone, so the set has the property while the large one's name lacks
  // it.
  exec("node.set", R"({"id":)" + num(small) + R"(,"props":{"name":"Size=Small, State=Default, Tone=Dark"}})");
  // Contradicts the main's name on purpose: the Size row must go on showing Large.
  edit().node_mut(large_instance).value()->as<doc::NodeKind::Instance>()->props.insert_or_assign("Size",
                                                                                                 json::Value("Small"));
  show_properties(large_instance);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Size=Large", "State=Hover", "Tone="}));
  click("Size");
  // Large is already the current value and is sent all the same.
  click("Large");
  click("Tone");
  click("Dark");
  const std::vector<Sent> want{
      {"instance.setProperties", R"({"ids":[)" + num(large_instance) + R"(],"properties":{"Size":"Large"}})"},
      {"instance.setProperties", R"({"ids":[)" + num(large_instance) + R"(],"properties":{"Tone":"Dark"}})"}};
  EXPECT_EQ(sent(), want);
  // No variant is Large and Dark: the closest one, with the most values
  // kept, stays.
  EXPECT_EQ(at(large_instance).as<doc::NodeKind::Instance>()->component, large);
}

// A boolean stored as the text "true" shows unchecked, and ticking it
// stores the JSON boolean; a text committed unchanged sends nothing.
TEST_F(InstanceHeader, BooleanAndTextValues) {
  // Stores a JSON text where a boolean belongs, to show that only a real true counts as ticked.
  edit().node_mut(card_instance).value()->as<doc::NodeKind::Instance>()->props.insert_or_assign("Show",
                                                                                                json::Value("true"));
  show_properties(card_instance);
  // Index 2 is Show in the order B, Icon, Show, a.
  EXPECT_EQ(rows()[2], "Show[ ]");
  click("Show");
  EXPECT_EQ(props_of(card_instance).find(R"("Show":true)") != std::string::npos, true) << props_of(card_instance);
  forget_sent();
  // "Hi" is the property's default, which the field already shows.
  type_into("Title", "Hi");
  EXPECT_TRUE(sent().empty()) << "unchanged";
  type_into("Title", "Hello");
  EXPECT_EQ(sent(), (std::vector<Sent>{{"instance.setProperties", R"({"ids":[)" + num(card_instance) +
                                                                      R"(],"properties":{"Title":"Hello"}})"}}));
}

TEST(SwapValues, IdsFromTextsAndWholeNumbersOnly) {
  struct Case {
    std::string_view json;
    std::optional<NodeId> id;
  };
  // Of "12:34" the part after the colon counts, and a text without a colon counts whole. Negative,
  // fractional and other values give no id.
  for (const Case& c : {Case{R"("12:34")", 34}, Case{"34", 34}, Case{R"("7")", 7}, Case{"-1", std::nullopt},
                        Case{"1.5", std::nullopt}, Case{R"("a:b")", std::nullopt}, Case{"true", std::nullopt},
                        Case{"null", std::nullopt}}) {
    EXPECT_EQ(swap_value_component(json::parse(c.json).value()), c.id) << c.json;
  }
}

// The picker lists the preferred components that exist under their
// heading and all components below; the current one carries the mark in
// both, and picking it closes the pop-up with no command.
TEST_F(InstanceHeader, SwapPickerWithAndWithoutPreferred) {
  show_properties(card_instance);
  click("Icon");
  std::vector<std::string> lines = menu_lines();
  // menu_lines puts captions in square brackets. Without preferred components that heading is
  // missing.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[Preferred]"), 0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\u2713 Dot"), lines.end());
  click("\u2713 Dot");
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(menu_lines().empty()) << "closed";

  // The list is set on the main's property, and the picker of the instance follows it.
  exec("component.editProperty", R"({"id":)" + num(card) + R"(,"name":"Icon","preferred":[)" + num(dot) + "]}");
  forget_sent();
  click("Icon");
  lines = menu_lines();
  // Guards the three-element slice below against a shorter list.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
            (std::vector<std::string>{"[Preferred]", "\u2713 Dot", "[All components]"}));
  // Once under each heading, with the mark both times.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "\u2713 Dot"), 2);
  // Card is not a preferred component, so this picks from the full list; its id is sent as a JSON
  // number.
  click("Card");
  EXPECT_EQ(sent(), (std::vector<Sent>{{"instance.setProperties", R"({"ids":[)" + num(card_instance) +
                                                                      R"(],"properties":{"Icon":)" + num(card) +
                                                                      "}}"}}));
  exec("edit.delete", R"({"ids":[)" + num(dot) + "]}");
  show_properties(card_instance);
  click("Icon");
  lines = menu_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[Preferred]"), 0) << "its only preferred one is gone";
}

// A bound property shows the variable's chip in place of both the field
// and the button; an unbound one's button opens the picker for the field.
TEST_F(InstanceHeader, BindingReplacesTheControl) {
  exec("variable.createCollection", R"({"name":"Words"})");
  // A string variable, to match the text property it is bound to.
  exec("variable.create", R"({"collection":"Words","name":"greeting","type":"string","value":"Hey"})");
  show_properties(card_instance);
  // Counted before binding, so the later check can ask for exactly one fewer. The instance swap
  // property has no such button.
  const std::size_t buttons = [&] {
    std::size_t n = 0;
    for (const A11yNode& node : nodes()) n += node.label == "Apply variable" ? 1 : 0;
    return n;
  }();
  EXPECT_EQ(buttons, 4u) << "the three booleans and the text";
  exec("variable.bind", R"({"ids":[)" + num(card_instance) + R"(],"field":"componentProperties/Title","variable":"greeting"})");
  // Draws again so that the nodes read below come from after the binding.
  kit->frames(2, draw());
  std::size_t left = 0;
  bool field = false;
  for (const A11yNode& node : nodes()) {
    left += node.label == "Apply variable" ? 1 : 0;
    field = field || node.label == "Title";
  }
  EXPECT_EQ(left, buttons - 1);
  // With the binding in place no node is labelled Title any more, and the chip carries the
  // variable's name instead.
  EXPECT_FALSE(field);
  EXPECT_TRUE(has(A11yRole::Button, "greeting"));
}

}  // namespace
}  // namespace sketvane::ui::component_panel
