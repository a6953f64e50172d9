// The component section of the Design tab in the real editor, driven as a
// user drives it: its fields, buttons and menus are found by role and
// label in the accessibility tree, clicked and typed into through
// "ui.input", and the document is read back through the control protocol.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class ComponentSectionWindowTest : public PanelWindowTest {
 protected:
  std::string id_of(const json::Value& made) {
    EXPECT_EQ(member(made, "id").kind(), json::Kind::U64) << json::to_string(made);
    return made.is_object() ? std::to_string(member(made, "id").as_u64()) : "0";
  }
  // A frame made into a main component by command.
  std::string component(double x, const std::string& name) {
    const std::string frame = make("frame", x, 100, 160, 120, R"(,"name":")" + name + R"(")");
    return id_of(exec("component.create", R"({"ids":[)" + frame + "]}"));
  }
  json::Value props(const std::string& id) { return member(node(id), "componentPropertyDefinitions"); }
  // Waits, a frame per question, until `read` holds.
  template <class Read>
  void wait_until(Read read, std::string_view what) {
    for (int i = 0; i < kPanelFrames; ++i)
      if (read()) return;
    ADD_FAILURE() << "waited for " << what;
  }
  std::string text(const json::Value& v) { return json::to_string(v); }
  // A layer's override groups; a layer without any lists none.
  std::string overrides(const std::string& id) {
    const json::Value v = member(node(id), "overrides");
    return v.is_array() ? text(v) : "[]";
  }
};

// "+" then "Boolean" adds "Property 1"; its name field renames it and its
// check box toggles the default.
TEST_F(ComponentSectionWindowTest, BooleanPropertyIsMadeRenamedAndToggled) {
  exec("file.new");
  const std::string card = component(100, "Card");
  select({card});
  click(wait_for("button", "Create component property").centre());
  click(wait_for("menuItem", "Boolean").centre());
  wait_until([&] { return text(props(card)).find(R"("Property 1")") != std::string::npos; }, "Property 1");
  // The first "Name" field is the file's, in the left panel.
  type_into(wait_for("button", "Name", 1), "Shown");
  wait_until([&] { return text(props(card)).find(R"("Shown")") != std::string::npos; }, "the new name");
  EXPECT_EQ(text(props(card)).find("Property 1"), std::string::npos) << text(props(card));
  const std::string before = text(props(card));
  click(wait_for("button", "True").centre());
  wait_until([&] { return text(props(card)) != before; }, "the default toggled");
  (void)wait_for("button", "False");
}

// "Add variant" on a set adds a variant; two variants with equal names
// bring the conflict warning.
TEST_F(ComponentSectionWindowTest, AddVariantAndConflictWarning) {
  exec("file.new");
  const std::string small = component(100, "Size=Small");
  const std::string large = component(300, "Size=Large");
  const std::string set = id_of(exec("component.combineVariants", R"({"ids":[)" + small + "," + large + "]}"));
  select({set});
  const std::size_t children = member(node(set), "children").as_array().size();
  click(wait_for("button", "Add variant").centre());
  wait_until([&] { return member(node(set), "children").as_array().size() == children + 1; }, "a third variant");
  exec("node.set", R"({"id":)" + small + R"(,"props":{"name":"Size=Large"}})");
  (void)wait_for("status", "Some variants have the same property values: give each one a unique combination");
}

// A text layer inside the main offers "Create property…" in its "Text" row;
// it creates a text property bound to the layer.
TEST_F(ComponentSectionWindowTest, TextRowCreatesABoundProperty) {
  exec("file.new");
  const std::string frame = make("frame", 100, 100, 200, 120, R"(,"name":"Card")");
  const std::string label = id_of(exec("node.create", R"({"type":"text","text":"Hi","parent":)" + frame + "}"));
  const std::string card = id_of(exec("component.create", R"({"ids":[)" + frame + "]}"));
  select({label});
  // The first "Text" field is the selection header's kind menu.
  click(wait_for("comboBox", "Text", 1).centre());
  click(wait_for("menuItem", "Create property\u2026").centre());
  wait_until([&] { return text(props(card)).find(R"("Text")") != std::string::npos; }, "the new property");
  // The row shows the binding: its field names the property.
  wait_until([&] { return text(member(wait_for("comboBox", "Text", 1).node, "value")) == R"("Text")"; }, "the binding");
}

// A description typed into the block is stored when the field is left.
TEST_F(ComponentSectionWindowTest, TypedDescriptionIsStored) {
  exec("file.new");
  const std::string card = component(100, "Card");
  select({card});
  const Widget area = wait_for("button", "Describe how and when to use this component");
  click(area.centre());
  frames(3);
  input(R"({"text":"Use on cards"})");
  frames(3);
  // Leaving the field (a click beside it in the panel) ends the edit.
  click(wait_for("heading", "Properties").centre());
  wait_until([&] { return text(member(node(card), "description")) == R"("Use on cards")"; },
             "the description");
}

// Escape leaves the description as any other way out does: what was typed
// is stored, not taken back, and the component stays selected.
TEST_F(ComponentSectionWindowTest, EscapeStoresTheTypedDescription) {
  exec("file.new");
  const std::string card = component(100, "Card");
  select({card});
  click(wait_for("button", "Describe how and when to use this component").centre());
  frames(3);
  input(R"({"text":"Use on cards"})");
  frames(3);
  input(R"({"key":"Escape"})");
  wait_until([&] { return text(member(node(card), "description")) == R"("Use on cards")"; },
             "the description");
  EXPECT_EQ(text(member(editor_->result("document.inspect"), "selection")), "[" + card + "]");
}

// A click on the empty canvas deselects the component in the frame it
// takes the keyboard from the description, before the panel is drawn: the
// typed text is still stored, and the canvas click still deselects.
TEST_F(ComponentSectionWindowTest, DescriptionIsStoredWhenTheEmptyCanvasIsClicked) {
  exec("file.new");
  const std::string card = component(100, "Card");
  select({card});
  const std::size_t steps = undo_titles().size();
  click(wait_for("button", "Describe how and when to use this component").centre());
  frames(3);
  input(R"({"text":"Use on cards"})");
  frames(3);
  const json::Value rect = member(member(editor_->result("ui.inspect"), "canvas"), "rect");
  ASSERT_TRUE(rect.is_array() && rect.as_array().size() == 4) << text(rect);
  // Near the canvas's bottom right corner: left of the right panel, far
  // from the component at the top left of the page.
  const std::array<float, 2> empty{static_cast<float>(number(rect.as_array()[2])) - 60.0f,
                                   static_cast<float>(number(rect.as_array()[3])) - 30.0f};
  click(empty);
  wait_until([&] { return text(member(editor_->result("document.inspect"), "selection")) == "[]"; },
             "the click on the canvas deselects");
  wait_until([&] { return text(member(node(card), "description")) == R"("Use on cards")"; }, "the description");
  EXPECT_EQ(undo_titles().size(), steps + 1) << "one undo step for the description";
}

// On an instance's layer with two overrides each reset clears its group in
// one undo step.
TEST_F(ComponentSectionWindowTest, EachOverrideResetIsOneStep) {
  exec("file.new");
  const std::string frame = make("frame", 100, 100, 200, 120, R"(,"name":"Card")");
  const std::string box =
      id_of(exec("node.create", R"({"type":"rectangle","width":40,"height":40,"parent":)" + frame + "}"));
  const std::string card = id_of(exec("component.create", R"({"ids":[)" + frame + "]}"));
  const std::string instance = id_of(exec("instance.create", R"({"component":)" + card + R"(,"x":400,"y":100})"));
  const json::Value children = member(node(instance), "children");
  ASSERT_TRUE(children.is_array() && children.as_array().size() == 1) << json::to_string(children);
  const json::Value& c = children.as_array()[0];
  const std::string copy = c.is_object() ? std::to_string(member(c, "id").as_u64()) : std::to_string(c.as_u64());
  exec("node.set", R"({"id":)" + copy + R"(,"props":{"opacity":0.5,"name":"Renamed"}})");
  ASSERT_EQ(overrides(copy), R"(["name","opacity"])");
  select({copy});
  (void)wait_for("heading", "Overrides");
  for (const std::string left : {R"(["opacity"])", R"([])"}) {
    const std::size_t steps = undo_titles().size();
    click(wait_for("button", "Reset this override").centre());
    wait_until([&] { return overrides(copy) == left; }, left);
    EXPECT_EQ(undo_titles().size(), steps + 1) << left;
  }
}

// The blocks as they look: a set with two variant properties, and a layer
// of an instance with its overrides.
TEST_F(ComponentSectionWindowTest, Screenshots) {
  exec("file.new");
  rest_pointer();
  const std::string a = component(100, "Size=Small, State=Default");
  const std::string b = component(300, "Size=Large, State=Hover");
  const std::string set = id_of(exec("component.combineVariants", R"({"ids":[)" + a + "," + b + "]}"));
  select({set});
  (void)wait_for("button", "Add variant");
  ASSERT_NO_FATAL_FAILURE(expect_scene("component_section_variants"));

  const std::string frame = make("frame", 100, 400, 200, 120, R"(,"name":"Card")");
  exec("node.create", R"({"type":"rectangle","width":40,"height":40,"parent":)" + frame + "}");
  const std::string card = id_of(exec("component.create", R"({"ids":[)" + frame + "]}"));
  const std::string instance = id_of(exec("instance.create", R"({"component":)" + card + R"(,"x":400,"y":400})"));
  const json::Value children = member(node(instance), "children");
  const json::Value& c = children.as_array()[0];
  const std::string copy = c.is_object() ? std::to_string(member(c, "id").as_u64()) : std::to_string(c.as_u64());
  exec("node.set", R"({"id":)" + copy + R"(,"props":{"opacity":0.5,"name":"Renamed","visible":false}})");
  select({copy});
  (void)wait_for("heading", "Overrides");
  ASSERT_NO_FATAL_FAILURE(expect_scene("component_section_overrides"));
}

}  // namespace
}  // namespace sketvane::app
