// The variable picker of the real editor, used as people use it: the W
// field of a selected rectangle is hovered, its "Apply variable" button
// clicked, the picker searched and a row clicked; the field then shows the
// variable's chip, whose detach button unbinds it. Controls are found by
// role and label in the accessibility tree of "ui.inspect" and driven
// through "ui.input"; the document is read back through the control
// protocol.

#include <gtest/gtest.h>

#include <algorithm>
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

// The visibility of a layer: bound through the Appearance header's button,
// shown in the section's "Visible" row, and detached there. A visibility
// bound by command shows the same row.
TEST_F(VariablePickerWindowTest, VisibilityBoundFromTheAppearanceHeaderShowsItsRowAndDetaches) {
  const std::string rect = rectangle_and_variable();
  exec("variable.createCollection", R"({"name":"Flags"})");
  exec("variable.create", R"({"collection":"Flags","name":"hidden","type":"boolean","value":false})");
  const std::size_t steps = undo_steps();
  EXPECT_TRUE(find_all("button", "Visible").empty()) << "no row while nothing is bound";

  const Box apply = wait_for("button", "Apply variable to visibility");
  click(apply.centre());
  ASSERT_TRUE(wait_picker(true)) << "the header's button opens the picker";
  EXPECT_EQ(json::to_string(member(picker(), "target")), R"({"field":"visible","ids":[)" + rect + R"(],"kind":"layers"})");
  EXPECT_EQ(json::to_string(member(picker(), "expectedType")), "3") << "booleans only";
  EXPECT_TRUE(find_all("menuItem", "space/md").empty()) << "a number variable is not offered";
  click(wait_for("menuItem", "hidden").centre());
  ASSERT_TRUE(wait_picker(false));
  const json::Value bound = node(rect);
  EXPECT_TRUE(member(member(bound, "boundVariables"), "visible").is_string()) << json::to_string(bound);
  EXPECT_EQ(json::to_string(member(bound, "visible")), "false") << "the variable's value applies";
  EXPECT_EQ(undo_steps(), steps + 1);

  // The row shows the bound variable; its detach button unbinds it.
  const Box row = wait_for("button", "Visible");
  hover(row.centre());
  const Box detach = wait_for("button", "Detach variable");
  EXPECT_TRUE(row.holds(detach.centre()));
  click(detach.centre());
  for (int i = 0; i < kFrames && !member(member(node(rect), "boundVariables"), "visible").is_null(); ++i) {
  }
  EXPECT_TRUE(member(member(node(rect), "boundVariables"), "visible").is_null()) << json::to_string(node(rect));
  EXPECT_EQ(undo_steps(), steps + 2);
  for (int i = 0; i < kFrames && !find_all("button", "Visible").empty(); ++i) {
  }
  EXPECT_TRUE(find_all("button", "Visible").empty()) << "the row goes with the binding";
  EXPECT_FALSE(picker_open());

  exec("variable.bind", R"({"ids":[)" + rect + R"(],"field":"visible","variable":"hidden"})");
  (void)wait_for("button", "Visible");
}

// A drop shadow's colour: bound through the "Apply variable" button at
// the end of its colour row; the row then shows the variable's chip.
TEST_F(VariablePickerWindowTest, ShadowColourBoundFromItsSettings) {
  const std::string rect = rectangle_and_variable();
  exec("variable.createCollection", R"({"name":"Colours"})");
  exec("variable.create", R"({"collection":"Colours","name":"shade","type":"color","value":"#FF0000"})");
  exec("effect.add", R"({"ids":[)" + rect + R"(]})");
  click(wait_for("button", "Effect settings").centre());
  // The colour row is the lowest with a "Color" (the fill's is above it);
  // its button sits at the row's end.
  std::optional<Box> button;
  for (int i = 0; i < kFrames && !button; ++i) {
    const std::vector<Box> colours = find_all("button", "Color");
    if (colours.empty()) continue;
    const Box lowest = *std::max_element(colours.begin(), colours.end(),
                                         [](const Box& a, const Box& b) { return a.cy() < b.cy(); });
    for (const Box& b : find_all("button", "Apply variable")) {
      if (std::abs(b.cy() - lowest.cy()) < 12 && b.cx() > lowest.cx()) button = b;
    }
  }
  ASSERT_TRUE(button) << "no Apply variable button in the colour row";
  hover(button->centre());
  const std::size_t steps = undo_steps();
  click(button->centre());
  ASSERT_TRUE(wait_picker(true));
  EXPECT_EQ(json::to_string(member(picker(), "target")),
            R"({"field":"effects/0/color","ids":[)" + rect + R"(],"kind":"layers"})");
  EXPECT_EQ(json::to_string(member(picker(), "expectedType")), "0") << "colours only";
  click(wait_for("menuItem", "shade").centre());
  ASSERT_TRUE(wait_picker(false));
  const json::Value bound = node(rect);
  EXPECT_TRUE(member(member(bound, "boundVariables"), "effects/0/color").is_string()) << json::to_string(bound);
  const json::Value effects = member(bound, "effects");
  ASSERT_TRUE(effects.is_array() && !effects.as_array().empty()) << json::to_string(bound);
  EXPECT_EQ(json::to_string(member(effects.as_array()[0], "color")), R"({"a":1.0,"b":0.0,"g":0.0,"r":1.0})")
      << "the variable's colour, not the shadow's black";
  EXPECT_EQ(undo_steps(), steps + 1);
  // The row shows the chip in place of the colour; its detach unbinds.
  const Box chip = wait_for("button", "shade");
  hover(chip.centre());
  click(wait_for("button", "Detach variable").centre());
  for (int i = 0; i < kFrames && !member(member(node(rect), "boundVariables"), "effects/0/color").is_null(); ++i) {
  }
  EXPECT_TRUE(member(member(node(rect), "boundVariables"), "effects/0/color").is_null());
}

}  // namespace
}  // namespace sketvane::app
