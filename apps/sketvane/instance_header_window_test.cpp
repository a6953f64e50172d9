// The instance header of the Design tab and the frame tool's presets in
// the real editor, driven as a user drives them: controls are found by
// role and label in the accessibility tree, clicked and typed into through
// "ui.input", and the document is read back through the control protocol.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class InstanceHeaderWindowTest : public PanelWindowTest {
 protected:
  std::string id_of(const json::Value& made) {
    EXPECT_EQ(member(made, "id").kind(), json::Kind::U64) << json::to_string(made);
    return made.is_object() ? std::to_string(member(made, "id").as_u64()) : "0";
  }
  std::string component(double x, const std::string& name) {
    const std::string frame = make("frame", x, 100, 120, 80, R"(,"name":")" + name + R"(")");
    return id_of(exec("component.create", R"({"ids":[)" + frame + "]}"));
  }
  std::string text(const json::Value& v) { return json::to_string(v); }
  std::string field(const std::string& id, const std::string& key) { return text(member(node(id), key)); }
  template <class Read>
  void wait_until(Read read, std::string_view what) {
    for (int i = 0; i < kPanelFrames; ++i)
      if (read()) return;
    ADD_FAILURE() << "waited for " << what;
  }
  // A set "Buttons" of the variants Size=Small and Size=Large with a
  // boolean "Shown" and a text "Label", a component "Badge", and an
  // instance of Badge, selected.
  struct Scene {
    std::string small, large, set, badge, instance;
  };
  Scene build_scene() {
    Scene s;
    s.small = component(100, "Size=Small");
    s.large = component(300, "Size=Large");
    s.set = id_of(exec("component.combineVariants", R"({"ids":[)" + s.small + "," + s.large + "]}"));
    exec("node.set", R"({"id":)" + s.set + R"(,"props":{"name":"Buttons"}})");
    exec("component.addProperty", R"({"id":)" + s.set + R"(,"name":"Shown","type":"boolean","default":false})");
    exec("component.addProperty", R"({"id":)" + s.set + R"(,"name":"Label","type":"text","default":"Hi"})");
    s.badge = component(600, "Badge");
    s.instance = id_of(exec("instance.create", R"({"component":)" + s.badge + R"(,"x":100,"y":400})"));
    select({s.instance});
    return s;
  }
  // The "Apply variable" button on the row of the widget.
  Widget apply_button_beside(const Widget& control) {
    const json::Value nodes = a11y();
    const float cy = control.centre()[1];
    for (int n = 0;; ++n) {
      const std::optional<Widget> w = find_in(nodes, "button", "Apply variable", n);
      if (!w) break;
      if (std::abs(w->centre()[1] - cy) < 4.0f) return *w;
    }
    ADD_FAILURE() << "no Apply variable button beside the control";
    return {};
  }
};

// Swap, a variant value, a boolean, a text, reset and detach: each one
// command and one undo step, read back from the document; and the
// Component button goes to the main.
TEST_F(InstanceHeaderWindowTest, SwapPropertiesResetGoToMainAndDetach) {
  exec("file.new");
  const Scene s = build_scene();
  (void)wait_for("heading", "Instance");
  auto step = [&](std::string_view what, const std::function<void()>& act, const std::function<bool()>& done) {
    const std::size_t steps = undo_titles().size();
    act();
    wait_until(done, what);
    EXPECT_EQ(undo_titles().size(), steps + 1) << what;
  };
  step("swap to the set", [&] {
    click(wait_for("comboBox", "Swap instance").centre());
    click(wait_for("menuItem", "Buttons").centre());
  }, [&] { return field(s.instance, "mainComponent") == s.small; });
  step("the Large variant", [&] {
    click(wait_for("comboBox", "Size").centre());
    click(wait_for("menuItem", "Large").centre());
  }, [&] { return field(s.instance, "mainComponent") == s.large; });
  step("tick Shown", [&] { click(wait_for("button", "Shown").centre()); },
       [&] { return text(member(member(node(s.instance), "componentProperties"), "Shown")) == "true"; });
  step("type a Label", [&] { type_into(wait_for("button", "Label"), "Hello"); },
       [&] { return text(member(member(node(s.instance), "componentProperties"), "Label")) == R"("Hello")"; });
  EXPECT_EQ(text(member(wait_for("comboBox", "Swap instance").node, "value")), R"("Buttons")")
      << "a variant shows its set";
  exec("node.set", R"({"id":)" + s.instance + R"(,"props":{"opacity":0.5}})");
  ASSERT_EQ(field(s.instance, "overrides"), R"(["opacity"])");
  step("reset", [&] { click(wait_for("button", "Reset all changes").centre()); }, [&] {
    const json::Value props = member(node(s.instance), "componentProperties");
    return text(member(props, "Label")) != R"("Hello")" && text(member(props, "Shown")) != "true" &&
           (field(s.instance, "overrides") == "null" || field(s.instance, "overrides") == "[]");
  });
  EXPECT_EQ(field(s.instance, "opacity"), "null") << "back to the main's full opacity: " << text(node(s.instance));

  click(wait_for("button", "Go to main component").centre());
  wait_until([&] { return selection() == "[" + s.large + "]"; }, "the main component selected");

  select({s.instance});
  step("detach", [&] { click(wait_for("button", "Detach instance").centre()); },
       [&] { return field(s.instance, "type") == R"("FRAME")"; });
}

// "Apply variable" beside a text property opens the picker; picking a
// string variable binds the property and the chip takes the field's place.
TEST_F(InstanceHeaderWindowTest, TextPropertyBoundThroughThePicker) {
  exec("file.new");
  const Scene s = build_scene();
  exec("instance.swap", R"({"ids":[)" + s.instance + R"(],"component":)" + s.set + "}");
  exec("variable.createCollection", R"({"name":"Words"})");
  exec("variable.create", R"({"collection":"Words","name":"greeting","type":"string","value":"Hey"})");
  const Widget label = wait_for("button", "Label");
  const Widget apply = apply_button_beside(label);
  input(R"({"move":)" + at(label.centre()) + "}");
  frames(2);
  click(apply.centre());
  click(wait_for("menuItem", "greeting").centre());
  wait_until([&] {
    return text(member(member(node(s.instance), "boundVariables"), "componentProperties/Label")) != "null";
  }, "the binding");
  (void)wait_for("button", "greeting");
  EXPECT_FALSE(find_in(a11y(), "button", "Label")) << "the chip replaces the field";
}

// The frame tool's panel: "iPhone 16" makes a selected 393 × 852 frame,
// the move tool current and the view centred on it.
TEST_F(InstanceHeaderWindowTest, FramePresetMakesAFrameOfItsSize) {
  exec("file.new");
  make("frame", 0, 0, 100, 100);
  select({});
  input(R"({"move":[600,400]})");
  frames(2);
  input(R"({"key":"F"})");
  const Widget preset = wait_for("listItem", "iPhone 16");
  EXPECT_EQ(text(member(preset.node, "value")), "\"393\xC3\x97" "852\"");
  click(preset.centre());
  std::string selected;
  wait_until([&] {
    selected = selection();
    return selected.size() > 2;
  }, "a new selection");
  const std::string frame = selected.substr(1, selected.size() - 2);
  const json::Value made = node(frame);
  EXPECT_EQ(number(member(made, "width")), 393) << text(made);
  EXPECT_EQ(number(member(made, "height")), 852);
  EXPECT_EQ(text(member(made, "name")), R"("iPhone 16")");
  EXPECT_EQ(tool(), R"("move")");
  const json::Value view = exec("view.get");
  EXPECT_NEAR(number(member(view, "cx")), number(member(made, "x")) + 196.5, 1.0) << text(view);
  // Centred in the view above what covers its bottom: the floating
  // toolbar and the notice's place, 96 points.
  EXPECT_NEAR(number(member(view, "cy")), number(member(made, "y")) + 426 + 48 / number(member(view, "zoom")), 1.0)
      << text(view);
}

// The header with its properties, and the preset list, as they look.
TEST_F(InstanceHeaderWindowTest, Screenshots) {
  exec("file.new");
  rest_pointer();
  const Scene s = build_scene();
  exec("instance.swap", R"({"ids":[)" + s.instance + R"(],"component":)" + s.set + "}");
  (void)wait_for("comboBox", "Size");
  ASSERT_NO_FATAL_FAILURE(expect_scene("instance_header"));
  select({});
  exec("tool.set", R"({"tool":"frame"})");
  (void)wait_for("listItem", "iPhone 16");
  ASSERT_NO_FATAL_FAILURE(expect_scene("frame_presets_panel"));
}

}  // namespace
}  // namespace sketvane::app
