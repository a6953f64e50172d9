// The variable picker of the real editor, used as people use it: the W
// field of a selected rectangle is hovered, its "Apply variable" button
// clicked, the picker searched and a row clicked; the field then shows the
// variable's chip, whose detach button unbinds it. Controls are found by
// role and label in the accessibility tree of "ui.inspect" and driven
// through "ui.input"; the document is read back through the control
// protocol.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

constexpr int kFrames = kPanelFrames;

class VariablePickerWindowTest : public PanelWindowTest {
 protected:
  Box wait_for(std::string_view role, std::string_view label) {
    for (int i = 0; i < kFrames; ++i) {
      if (auto all = find_all(role, label); !all.empty()) return all.front();
    }
    ADD_FAILURE() << "no " << role << " \"" << label << "\"";
    return {};
  }
  // The "Apply variable" button inside the field's row.
  std::optional<Box> bind_button_of(const Box& field) {
    for (const Box& b : find_all("button", "Apply variable")) {
      const auto c = b.centre();
      if (c[1] >= field.b[1] && c[1] <= field.b[3] && c[0] >= field.b[0] && c[0] <= field.b[2] + 1) return b;
    }
    return std::nullopt;
  }
  json::Value picker() { return member(inspect(), "variablePicker"); }
  bool picker_open() { return !picker().is_null(); }
  bool wait_picker(bool open) {
    for (int i = 0; i < kFrames; ++i)
      if (picker_open() == open) return true;
    return false;
  }

  // A rectangle 100 wide, selected, and a number variable "space/md" = 48.
  std::string rectangle_and_variable() {
    exec("file.new");
    const json::Value made =
        exec("node.create", R"({"type":"rectangle","x":100,"y":100,"width":100,"height":60})");
    const std::string id = std::to_string(member(made, "id").as_u64());
    exec("variable.createCollection", R"({"name":"Space"})");
    exec("variable.create", R"({"collection":"Space","name":"space/md","type":"number","value":48})");
    exec("variable.create", R"({"collection":"Space","name":"space/lg","type":"number","value":64})");
    exec("select.set", R"({"ids":[)" + id + "]}");
    input(R"({"move":[640,700]})");
    return id;
  }

  // Hovers the W field and clicks its "Apply variable" button.
  void open_from_width() {
    const Box width = wait_for("button", "Width");
    hover(width.centre());
    std::optional<Box> button;
    for (int i = 0; i < kFrames && !button; ++i) button = bind_button_of(width);
    ASSERT_TRUE(button) << "no Apply variable button in the W field";
    click(button->centre());
    ASSERT_TRUE(wait_picker(true)) << "the picker did not open";
  }
};

TEST_F(VariablePickerWindowTest, PickBindsTheWidthAndTheChipDetachesIt) {
  const std::string rect = rectangle_and_variable();
  ASSERT_NO_FATAL_FAILURE(open_from_width());
  const json::Value target = member(picker(), "target");
  EXPECT_EQ(json::to_string(target), R"({"field":"width","ids":[)" + rect + R"(],"kind":"layers"})");

  // Typing goes to the search field at once.
  input(R"({"text":"md"})");
  frames(3);
  EXPECT_EQ(json::to_string(member(picker(), "query")), R"("md")");
  EXPECT_TRUE(find_all("menuItem", "space/lg").empty()) << "the search leaves space/lg out";
  const std::size_t steps = undo_steps();
  click(wait_for("menuItem", "space/md").centre());
  ASSERT_TRUE(wait_picker(false));

  const json::Value bound = node(rect);
  EXPECT_EQ(member(bound, "width").number_as_f64(), 48.0) << json::to_string(bound);
  EXPECT_TRUE(member(member(bound, "boundVariables"), "width").is_string()) << json::to_string(bound);
  EXPECT_EQ(undo_steps(), steps + 1);

  // The field shows the chip; its detach button shows on hover and unbinds.
  const Box chip = wait_for("button", "Width");
  hover(chip.centre());
  const Box detach = wait_for("button", "Detach variable");
  EXPECT_TRUE(chip.holds(detach.centre()));
  click(detach.centre());
  for (int i = 0; i < kFrames && !member(member(node(rect), "boundVariables"), "width").is_null(); ++i) {
  }
  const json::Value after = node(rect);
  EXPECT_TRUE(member(member(after, "boundVariables"), "width").is_null()) << json::to_string(after);
  EXPECT_EQ(member(after, "width").number_as_f64(), 48.0);
  EXPECT_FALSE(picker_open()) << "detaching does not open the picker";
}

TEST_F(VariablePickerWindowTest, EscapeAndAPressOutsideCloseWithoutACommand) {
  const std::string rect = rectangle_and_variable();
  const std::size_t steps = undo_steps();
  ASSERT_NO_FATAL_FAILURE(open_from_width());
  input(R"({"text":"zz"})");
  frames(2);
  input(R"({"key":"Escape"})");
  ASSERT_TRUE(wait_picker(false)) << "Escape closes";

  ASSERT_NO_FATAL_FAILURE(open_from_width());
  EXPECT_EQ(json::to_string(member(picker(), "query")), R"("")") << "the search was dropped on closing";
  // A press on the title stays inside; one on the toolbar's far side does not.
  const Box row = wait_for("menuItem", "space/md");
  click({row.b[0] + 30, row.b[1] - 40});
  EXPECT_TRUE(picker_open()) << "a press inside keeps it open";
  click({640, 20});
  ASSERT_TRUE(wait_picker(false)) << "a press outside closes";
  EXPECT_EQ(undo_steps(), steps);
  EXPECT_TRUE(member(member(node(rect), "boundVariables"), "width").is_null());
}

// The picker over the Design tab, searched, and the W field's chip.
TEST_F(VariablePickerWindowTest, PickerAndChipScreenshots) {
  rectangle_and_variable();
  ASSERT_NO_FATAL_FAILURE(open_from_width());
  input(R"({"move":[640,700]})");
  ASSERT_NO_FATAL_FAILURE(expect_scene("variable_picker"));
  click(wait_for("menuItem", "space/md").centre());
  ASSERT_TRUE(wait_picker(false));
  input(R"({"move":[640,700]})");
  (void)wait_for("button", "Detach variable");
  ASSERT_NO_FATAL_FAILURE(expect_scene("variable_chip"));
}

}  // namespace
}  // namespace sketvane::app
