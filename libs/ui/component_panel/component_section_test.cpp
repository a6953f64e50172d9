#include "ui/component_panel/component_section.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "doc/tree/tree.hpp"
#include "ui/component_panel/description_edit.hpp"
#include "ui/component_panel/section_test_support.hpp"

namespace sketvane::ui::component_panel {
namespace {

using doc::NodeType;
using testing::SectionFixture;

std::string ids_text(std::vector<NodeId> ids) {
  std::string out;
  for (NodeId id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
  return out;
}

// A main component "Card" (a text "Label" and a slot frame "Holder"), a
// component "Dot" (a frame with a rectangle), a set of two variants, an
// instance of Card at the top of the page, and a main component "Outer"
// holding another instance of Card whose slot was filled with a Dot and
// whose slot frame was also made semi-transparent.
struct ComponentStructure : SectionFixture {
  NodeId card = 0, label = 0, holder = 0, dot = 0, set = 0, small = 0, large = 0;
  NodeId top_instance = 0, outer = 0, inner = 0, inner_label = 0, inner_holder = 0, content = 0, extra = 0;

  NodeId make(std::string_view type, std::string_view name, std::string_view extra_args = "") {
    const NodeId id = exec_id("node.create", R"({"type":")" + std::string(type) + R"(","name":")" +
                                                 std::string(name) + R"(","width":40,"height":40)" +
                                                 std::string(extra_args) + "}");
    EXPECT_NE(id, 0u) << name;
    return id;
  }
  NodeId componentize(NodeId id) { return exec_id("component.create", R"({"ids":[)" + std::to_string(id) + "]}"); }
  NodeId copy_of(NodeId instance, NodeId main_layer) {
    for (NodeId id : doc::subtree_ids(document(), instance))
      if (const doc::Node* n = document().node(id); n && n->cold().source == main_layer) return id;
    ADD_FAILURE() << "no copy of " << main_layer;
    return 0;
  }
  std::string parent(NodeId id) { return R"(,"parent":)" + std::to_string(id); }

  void SetUp() override {
    SectionFixture::SetUp();
    const NodeId frame = make("frame", "Card");
    label = make("text", "Label", parent(frame) + R"(,"text":"Hi")");
    holder = make("frame", "Holder", parent(frame));
    card = componentize(frame);
    exec("component.makeSlot", R"({"id":)" + std::to_string(holder) + "}");
    const NodeId dot_frame = make("frame", "Dot", R"(,"x":200)");
    make("rectangle", "Spot", parent(dot_frame));
    dot = componentize(dot_frame);
    small = componentize(make("rectangle", "Size=Small", R"(,"x":400)"));
    large = componentize(make("rectangle", "Size=Large", R"(,"x":500)"));
    set = exec_id("component.combineVariants", R"({"ids":[)" + ids_text({small, large}) + "]}");
    top_instance = exec_id("instance.create", R"({"component":)" + std::to_string(card) + R"(,"x":600})");
    const NodeId outer_frame = make("frame", "Outer", R"(,"x":800,"width":300,"height":300)");
    inner = exec_id("instance.create", R"({"component":)" + std::to_string(card) + parent(outer_frame) + "}");
    outer = componentize(outer_frame);
    inner_label = copy_of(inner, label);
    inner_holder = copy_of(inner, holder);
    exec("node.set", R"({"id":)" + std::to_string(inner_holder) + R"(,"props":{"opacity":0.5}})");
    content = exec_id("instance.slotInsert",
                      R"({"id":)" + std::to_string(inner_holder) + R"(,"component":)" + std::to_string(dot) + "}");
    // A layer of the slot's content that, copied from elsewhere, carries
    // overrides of its own.
    doc::Document& d = edit();
    extra = *doc::insert_new_node(d, inner_holder, doc::NodeKind::of_type(NodeType::Rectangle), "Extra", 0, 0, 5, 5);
    d.node_mut(extra).value()->cold_mut().source = label;
    d.node_mut(extra).value()->rare_mut().overrides.insert("fills");
  }
};

TEST_F(ComponentStructure, SubSectionsFollowTheOneSelectedLayer) {
  ASSERT_TRUE(document().node(inner_holder)->rare().overrides.contains("slot"));
  ASSERT_TRUE(document().node(inner_holder)->rare().overrides.contains("opacity"));
  struct Case {
    std::string_view what;
    std::vector<NodeId> ids;
    std::optional<NodeId> properties = {}, description = {};
    bool header = false;
    std::optional<std::string> slot = {};
    bool overrides = false, component_property = false;
  };
  const Case cases[] = {
      {"nothing selected", {}, {}, {}},
      {"two layers", {card, top_instance}, {}, {}},
      {"a missing layer", {987654}, {}, {}},
      {"a component not in a set", {card}, card, card},
      {"a variant: the set's properties, its own description", {small}, set, small},
      {"a set", {set}, set, set},
      {"an instance at the top of the page", {top_instance}, {}, {}, true},
      {"a slot frame of an instance with overrides", {inner_holder}, {}, {}, false, "Holder", true},
      {"a layer inside an instance without overrides", {copy_of(top_instance, label)}, {}, {}},
      {"a layer inside a main component", {label}, {}, {}, false, {}, false, true},
      {"a layer of an instance inside a main component", {inner_label}, {}, {}},
      {"replaced slot content starts its own scope", {extra}, {}, {}, false, {}, false, true},
      {"an instance in slot content inside a main component", {content}, {}, {}, true, {}, false, true},
  };
  for (const Case& c : cases) {
    const SectionPlan plan = plan_component_section(document(), c.ids);
    EXPECT_EQ(plan.properties_target, c.properties) << c.what;
    EXPECT_EQ(plan.description_target, c.description) << c.what;
    EXPECT_EQ(plan.instance_header, c.header) << c.what;
    EXPECT_EQ(plan.slot ? std::optional<std::string>(plan.slot->name) : std::nullopt, c.slot) << c.what;
    EXPECT_EQ(plan.overrides, c.overrides) << c.what;
    EXPECT_EQ(plan.component_property, c.component_property) << c.what;
  }
}

// The set stands for its variants, and components copied into instances
// are not offered.
TEST_F(ComponentStructure, LocalComponentsInDocumentOrder) {
  std::vector<NodeId> ids;
  for (const LocalComponent& c : build_local_components(document())) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<NodeId>{card, dot, set, outer}));
}

// Frames without edits share one list; an edit that moves a layer keeps
// the list, one that renames a component or adds one rebuilds it, and
// each rebuilt list equals a list built from scratch.
TEST_F(ComponentStructure, LocalComponentsAreCachedPerEdit) {
  WidgetMemory& memory = kit->memory();
  const LocalComponentList first = local_components(*app, memory);
  EXPECT_EQ(local_components(*app, memory), first) << "no edit: the same list";
  exec("node.set", R"({"id":)" + std::to_string(label) + R"(,"props":{"x":7}})");
  EXPECT_EQ(local_components(*app, memory), first) << "a move changes no entry";
  const std::pair<std::string_view, std::string> edits[] = {
      {"node.set", R"({"id":)" + std::to_string(dot) + R"(,"props":{"name":"Spot"}})"},
      {"node.create", R"({"type":"rectangle","name":"Loose"})"},
      {"component.create", R"({"ids":[)" + std::to_string(label) + "]}"},
      {"edit.delete", R"({"ids":[)" + std::to_string(set) + "]}"},
  };
  LocalComponentList before = first;
  for (const auto& [command, args] : edits) {
    exec(command, args);
    const LocalComponentList now = local_components(*app, memory);
    EXPECT_EQ(*now, build_local_components(document())) << command << " " << args;
    before = now;
  }
  EXPECT_EQ(before->front().name, "Card");
  // Another tab gets its own list.
  exec("file.new");
  EXPECT_TRUE(local_components(*app, memory)->empty());
}

// Texts of the slot field by what the slot holds.
TEST_F(ComponentStructure, SlotFieldTexts) {
  const NodeId empty_slot = copy_of(top_instance, holder);
  EXPECT_EQ(slot_content_text(document(), empty_slot), "Empty");
  EXPECT_EQ(slot_content_text(document(), inner_holder), "2 layers") << "the inserted Dot and Extra";
  doc::Document& d = edit();
  (void)doc::insert_new_node(d, holder, doc::NodeKind::of_type(NodeType::Rectangle), "Default", 0, 0, 5, 5);
  d.node_mut(empty_slot).value()->rare_mut().overrides.insert("slot");
  EXPECT_EQ(slot_content_text(document(), empty_slot), "0 layers") << "replaced by nothing";
  d.node_mut(empty_slot).value()->rare_mut().overrides.erase("slot");
  (void)doc::insert_new_node(d, empty_slot, doc::NodeKind::of_type(NodeType::Rectangle), "Copy", 0, 0, 5, 5);
  EXPECT_EQ(slot_content_text(document(), empty_slot), "Default content");
  d.node_mut(empty_slot).value()->rare_mut().overrides.insert("slot");
  EXPECT_EQ(slot_content_text(document(), empty_slot), "1 layer");
}

// The slot list: preferred components that exist, then every component
// but the slot's own ancestors, "Select slot", and "Reset slot" only for
// replaced content; each entry runs its command and closes the list.
TEST_F(ComponentStructure, SlotContentList) {
  const std::vector<NodeId> preferred{dot, 424242, set};
  show([&] {
    slot_content_field(*app, document(), inner_holder, preferred, *local_components(*app, kit->memory()), 200);
  });
  click("Add content to this slot");
  EXPECT_EQ(menu_lines(), (std::vector<std::string>{"[Preferred]", "Dot", "Size", "[All components]", "Card", "Dot", "Size",
                                                    "Select slot", "Reset slot"}))
      << "Outer holds the slot and is left out; the missing preferred id is skipped";
  click("Select slot");
  EXPECT_EQ(app->engine.active_tab()->selection, std::vector<NodeId>{inner_holder});
  EXPECT_FALSE(has(A11yRole::MenuItem, "Select slot")) << "closed";
  click("Add content to this slot");
  click("Reset slot");
  EXPECT_EQ(sent(), (std::vector<std::pair<std::string, std::string>>{
                        {"select.set", "{\"ids\":[" + std::to_string(inner_holder) + "]}"},
                        {"instance.resetSlot", "{\"id\":" + std::to_string(inner_holder) + "}"}}));
  EXPECT_FALSE(document().node(inner_holder)->rare().overrides.contains("slot"));

  // Default content: no "Reset slot", no "Preferred" without preferred ids.
  show([&] { slot_content_field(*app, document(), inner_holder, {}, *local_components(*app, kit->memory()), 200); });
  click("Add content to this slot");
  EXPECT_EQ(menu_lines(), (std::vector<std::string>{"[All components]", "Card", "Dot", "Size", "Select slot"}));
  click("Dot");
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].first, "instance.slotInsert");
  EXPECT_TRUE(document().node(inner_holder)->rare().overrides.contains("slot"));
}

// A description is stored when the field is left, cut to 10,000
// characters (not bytes); typing alone sends nothing, and each component
// keeps its own pending text.
TEST_F(ComponentStructure, DescriptionIsStoredWhenLeft) {
  std::string long_text;
  for (int i = 0; i < 12000; ++i) long_text += i % 2 ? "é" : "a";
  EXPECT_EQ(base::utf8::char_count(cut_description(long_text)), 10000u);
  EXPECT_EQ(cut_description(long_text), long_text.substr(0, 15000));
  EXPECT_EQ(cut_description("short"), "short");

  show([&] {
    component_description(*app, card, document().node(card)->as<doc::NodeKind::Component>()->description);
    component_description(*app, dot, document().node(dot)->as<doc::NodeKind::Component>()->description);
  });
  const std::string hint = "Describe how and when to use this component";
  click(hint, 0);
  kit->type("Use for cards", draw());
  kit->frames(2, draw());
  EXPECT_TRUE(sent().empty()) << "nothing until the field is left";
  click(hint, 1);
  EXPECT_EQ(document().node(card)->as<doc::NodeKind::Component>()->description, "Use for cards");
  EXPECT_EQ(document().node(dot)->as<doc::NodeKind::Component>()->description, "");
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0], (std::pair<std::string, std::string>{
                           "node.set", "{\"id\":" + std::to_string(card) +
                                           R"(,"props":{"description":"Use for cards"}})"}));
}

// A click that deselects the component before the panel is drawn takes
// the area away while it still holds the keyboard: the typed text is
// stored once, at the end of the first frame without the area, also when
// another component's area is drawn in its place; text typed back to what
// was stored sends nothing.
TEST_F(ComponentStructure, DescriptionIsStoredWhenItsAreaVanishesWhileTyping) {
  const std::string hint = "Describe how and when to use this component";
  struct Case {
    std::string what;
    std::string typed;
    bool dot_instead;  // the next frames draw the other component's area
    std::string stored;
  };
  const Case cases[] = {
      {"the section is gone", "Use for cards", false, "Use for cards"},
      {"another component is selected", "Use for cards", true, "Use for cards"},
      {"nothing was changed", "", false, ""},
  };
  for (const Case& c : cases) {
    exec("node.set", "{\"id\":" + std::to_string(card) + R"(,"props":{"description":""}})");
    std::optional<NodeId> shown = card;
    show([&] {
      if (shown) component_description(*app, *shown, document().node(*shown)->as<doc::NodeKind::Component>()->description);
      store_description_left_unfinished(*app);
    });
    click(hint, 0);
    if (!c.typed.empty()) kit->type(c.typed, draw());
    kit->frames(2, draw());
    ASSERT_TRUE(sent().empty()) << c.what << ": nothing while typing";
    shown = c.dot_instead ? std::optional(dot) : std::nullopt;
    kit->frames(3, draw());
    EXPECT_EQ(document().node(card)->as<doc::NodeKind::Component>()->description, c.stored) << c.what;
    EXPECT_EQ(sent().size(), c.typed.empty() ? 0u : 1u) << c.what << ": stored once";
    EXPECT_EQ(document().node(dot)->as<doc::NodeKind::Component>()->description, "") << c.what;
  }
}

}  // namespace
}  // namespace sketvane::ui::component_panel
