// The style editor's properties list in the real editor, with real input:
// a paint style holding a solid colour and a gradient is opened from a
// rectangle's Fill section, its rows stand top first (the gradient, the
// last paint, above the solid one), a click on the solid row aims the
// colour picker at that paint of the style, and a hex typed there changes
// the style and every layer linked to it in one undo step while both
// pickers stay open. Reference pictures of the list, light and dark.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

constexpr std::string_view kSolidRow = "FF0000  100%";
constexpr std::string_view kGradientRow = "Linear  100%";

class StylePropertiesWindowTest : public RealInputWindowTest {
 protected:
  // Two rectangles linked to the paint style "Brand": a red solid under a
  // linear gradient. The style's id.
  std::string brand_style() {
    a_ = make("rectangle", 100, 100, 80, 60);
    b_ = make("rectangle", 260, 100, 80, 60);
    set_props(a_, R"({"fills":"#FF0000"})");
    exec("fill.add", R"({"ids":[)" + a_ +
                         R"(],"paint":{"type":"gradient","kind":"linear","from":[0,0],"to":[1,1],"width":[0,1],)"
                         R"("stops":[{"position":0,"color":[1,1,0,1]},{"position":1,"color":[0,0,1,1]}]}})");
    const json::Value made = exec("style.create", R"({"type":"paint","name":"Brand","from":)" + a_ + "}");
    const std::string id(member(made, "id").if_string().value_or(""));
    exec("style.apply", R"({"ids":[)" + a_ + "," + b_ + R"(],"style":")" + id + R"(","target":"fill"})");
    return id;
  }
  json::Value picker() { return member(inspect(), "stylePicker"); }
  std::string colour_picker() { return json::to_string(member(inspect(), "colorPicker")); }
  // The colour of paint `index` of a layer, as node.get writes it.
  std::string fill_colour(const std::string& id, std::size_t index) {
    const json::Value fills = member(node(id), "fills");
    if (!fills.is_array() || fills.as_array().size() <= index) return json::to_string(fills);
    return json::to_string(member(fills.as_array()[index], "color"));
  }
  void rest_hand() { hand().move({640, 700}); }
  // The Fill section's "Styles" button opens the picker; the hand rests on
  // the style's row and clicks the edit button that shows on it.
  void open_editor() {
    select({a_});
    rest_hand();
    hand().click(wait_steady("button", "Styles").centre());
    hand().move(wait_steady("menuItem", "Brand").centre());
    hand().click(wait_steady("button", "Edit style").centre());
    (void)wait_steady("heading", "Edit style");
  }

  std::string a_, b_;
};

TEST_F(StylePropertiesWindowTest, ASolidRowEditsTheStylesPaintInTheColourPicker) {
  new_file();
  const std::string id = brand_style();
  ASSERT_FALSE(id.empty());
  ASSERT_NO_FATAL_FAILURE(open_editor());

  // Rows from the last paint to the first, touching.
  const Widget gradient = wait_steady("button", kGradientRow);
  const Widget solid = wait_steady("button", kSolidRow);
  EXPECT_LT(gradient.bounds[1], solid.bounds[1]) << "the gradient, the last paint, is the top row";
  EXPECT_FLOAT_EQ(gradient.bounds[3], solid.bounds[1]);
  EXPECT_FALSE(find_in(a11y(), "button", "Edit color")) << "the stand-in's swatch button is gone";

  const std::size_t steps = undo_steps();
  // The row's left half, away from its variable badge.
  hand().click({solid.bounds[0] + 60, (solid.bounds[1] + solid.bounds[3]) / 2});
  ASSERT_TRUE(wait_until([&] {
    return colour_picker() == R"({"index":0,"kind":"stylePaint","style":")" + id + R"("})";
  })) << colour_picker();
  EXPECT_FALSE(picker().is_null()) << "the style editor stays open";

  // The field starts with the colour's text: all of it is typed over.
  hand().click(wait_steady("button", "Hex").centre());
  hand().key("a", {.ctrl = true});
  hand().type("00CC00");
  hand().key("Return");
  EXPECT_TRUE(wait_until([&] { return fill_colour(a_, 0) == R"("#00CC00")" && fill_colour(b_, 0) == R"("#00CC00")"; }))
      << fill_colour(a_, 0) << " " << fill_colour(b_, 0);
  EXPECT_EQ(undo_steps(), steps + 1);
  EXPECT_EQ(member(member(node(b_), "styles"), "fill").if_string(), std::optional<std::string_view>(id))
      << "the layers stay linked to the style";
  EXPECT_FALSE(picker().is_null()) << "presses in the colour picker count as inside the style picker";
  EXPECT_NE(colour_picker(), "null");
  (void)wait_steady("button", "00CC00  100%");

  exec("edit.undo");
  EXPECT_TRUE(wait_until([&] { return fill_colour(b_, 0) == R"("#FF0000")"; })) << fill_colour(b_, 0);
  // One Escape closes the colour picker, the next the style picker.
  hand().key("Escape");
  EXPECT_TRUE(wait_until([&] { return colour_picker() == "null"; }));
  EXPECT_FALSE(picker().is_null()) << "the style editor stays open";
  hand().key("Escape");
  EXPECT_TRUE(wait_until([&] { return picker().is_null(); }));
}

// The variable badge at the solid row's right end takes its own clicks:
// the "Apply variable" button opens the variable picker for the paint's
// colour and a bound variable's chip detaches it. Neither aims the colour
// picker at the paint, as a click on the rest of the row does.
TEST_F(StylePropertiesWindowTest, TheVariableBadgeTakesItsOwnClicks) {
  new_file();
  const std::string id = brand_style();
  ASSERT_FALSE(id.empty());
  exec("variable.createCollection", R"({"name":"Theme"})");
  exec("variable.create", R"({"collection":"Theme","name":"Brand/Primary","type":"color","value":"#00FF00"})");
  ASSERT_NO_FATAL_FAILURE(open_editor());
  const Widget solid = wait_steady("button", kSolidRow);
  const auto badge_in_row = [&](std::string_view label) -> std::optional<Box> {
    for (const Box& b : find_all("button", label))
      if (b.cx() > solid.bounds[0] && b.cx() < solid.bounds[2] && b.cy() > solid.bounds[1] && b.cy() < solid.bounds[3])
        return b;
    return std::nullopt;
  };
  std::optional<Box> apply;
  ASSERT_TRUE(wait_until([&] { return (apply = badge_in_row("Apply variable")).has_value(); }));
  hand().move({apply->cx(), apply->cy()});
  hand().click({apply->cx(), apply->cy()});
  ASSERT_TRUE(wait_until([&] { return !member(inspect(), "variablePicker").is_null(); }))
      << "the button opens the variable picker";
  EXPECT_EQ(json::to_string(member(member(inspect(), "variablePicker"), "target")),
            R"({"field":"fills/0/color","kind":"styleField","style":")" + id + R"("})");
  EXPECT_EQ(colour_picker(), "null") << "the row under the button took the click too";
  hand().click(wait_steady("menuItem", "Brand/Primary").centre());
  ASSERT_TRUE(wait_until([&] { return member(inspect(), "variablePicker").is_null(); }));

  // The chip of the bound variable, named by its last part, detaches it.
  const std::string hover = "Bound to Brand/Primary. Click to detach the variable.";
  std::optional<Box> chip;
  ASSERT_TRUE(wait_until([&] { return (chip = badge_in_row(hover)).has_value(); }));
  rest_hand();
  hand().click({chip->cx(), chip->cy()});
  EXPECT_TRUE(wait_until([&] { return badge_in_row("Apply variable").has_value(); })) << "the chip detached it";
  EXPECT_FALSE(badge_in_row(hover));
  EXPECT_EQ(colour_picker(), "null") << "the row under the chip took the click too";
  EXPECT_FALSE(picker().is_null()) << "the style editor stays open";
}

// The list as the editor shows it, in both themes.
TEST_F(StylePropertiesWindowTest, Screenshots) {
  new_file();
  ASSERT_FALSE(brand_style().empty());
  for (const std::string theme : {"Light", "Dark"}) {
    SCOPED_TRACE(theme);
    exec("view.theme" + theme);
    ASSERT_NO_FATAL_FAILURE(open_editor());
    (void)wait_steady("button", kSolidRow);
    rest_hand();
    ASSERT_NO_FATAL_FAILURE(expect_scene(std::string("style_properties_list_") + (theme == "Light" ? "light" : "dark")));
    hand().key("Escape");
    EXPECT_TRUE(wait_until([&] { return picker().is_null(); }));
  }
}

}  // namespace
}  // namespace sketvane::app
