// The interaction editor's action list in the real editor, with real input
// at the places the accessibility tree gives: on a page with frames A and
// B and a rectangle R in A whose interaction navigates to B, the action's
// kind becomes "Open overlay" (to B, centred, closing on an outside click),
// its position "Manual" and 40 is typed into Y; "Set variable" and "Back"
// are added from "Add action" and open at once; "Back" is dragged by its
// grip to the top with its editor still open; one undo takes back exactly
// the move. A kind the document has nothing for shows its hint and sends
// nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sketvane/interaction_editor_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class PrototypeActionsWindowTest : public InteractionEditorWindowTest {
 protected:
  // With a collection State holding label (text) and count (a number).
  void an_open_interaction_with_variables() {
    an_open_interaction([&] {
      exec("variable.createCollection", R"({"name":"State"})");
      exec("variable.create", R"({"collection":"State","name":"label","type":"string","value":"x"})");
      exec("variable.create", R"({"collection":"State","name":"count","type":"number","value":0})");
    });
  }

  json::Value actions() { return member(prop(r_, "interactions").as_array()[0], "actions"); }
  std::size_t action_count() { return actions().as_array().size(); }
  std::string action(std::size_t i, std::string_view key) {
    const json::Value list = actions();
    if (i >= list.as_array().size()) return "";
    return json::to_string(member(list.as_array()[i], key));
  }
  std::string kind_shown() { return json::to_string(member(wait_steady("comboBox", "Action").node, "value")); }

  // The n-th "Add action" from the top: the interaction's own list comes
  // after those of an open conditional's blocks.
  void add_action(std::string_view kind, int n = 0) {
    rest_hand();
    hand().click(wait_steady("button", "Add action", n).centre());
    hand().click(wait_steady("menuItem", kind).centre());
  }

  void pick_variable(std::string_view combo_value, std::string_view variable) {
    rest_hand();
    Widget combo;
    ASSERT_TRUE(wait_until([&] {
      for (int n = 0; n < 4; ++n) {
        const std::optional<Widget> w = find_in(a11y(), "comboBox", "Variable", n);
        if (w && json::to_string(member(w->node, "value")) == "\"" + std::string(combo_value) + "\"") {
          combo = *w;
          return true;
        }
      }
      return false;
    }));
    hand().click(combo.centre());
    hand().click(wait_steady("menuItem", variable).centre());
  }
  bool shows_text_starting(std::string_view start) {
    const json::Value nodes = a11y();
    if (!nodes.is_array()) return false;
    for (const json::Value& n : nodes.as_array()) {
      const json::Value* label = n.find("label");
      if (label && label->is_string() && std::string(label->as_string()).starts_with(start)) return true;
    }
    return false;
  }

};

TEST_F(PrototypeActionsWindowTest, KindOverlayOffsetAddingAndDraggingActions) {
  an_open_interaction_with_variables();

  // One action: always open, its kind a drop-down without chevron or "More".
  EXPECT_EQ(kind_shown(), R"("Navigate to")");
  EXPECT_FALSE(find("button", "More").has_value());
  EXPECT_FALSE(find("button", "Close", 1).has_value()) << "no chevron beside the editor's own Close";

  // "Open overlay" keeps B, centred, closing on an outside click.
  choose("Action", "Open overlay");
  ASSERT_TRUE(wait_until([&] { return action(0, "type") == R"("openOverlay")"; }));
  EXPECT_EQ(action(0, "dest"), b_);
  EXPECT_EQ(action(0, "position"), R"("center")");
  EXPECT_EQ(action(0, "close_on_outside"), "true");

  // "Manual" shows the offset fields, "Auto" until one is typed; 40 into Y.
  choose("Overlay position", "Manual");
  ASSERT_TRUE(wait_until([&] { return action(0, "position") == R"("manual")"; }));
  const Widget y = wait_steady("button", "Y");
  rest_hand();
  hand().click(y.centre());
  hand().key("a", {.ctrl = true});
  hand().type("40");
  hand().key("Return");
  ASSERT_TRUE(wait_until([&] { return action(0, "offset") == "[0.0,40.0]"; })) << action(0, "offset");
  EXPECT_EQ(action(0, "position"), R"("manual")") << "the other fields stay";

  // "Set variable" is added after it, of the document's variable, and open.
  add_action("Set variable");
  ASSERT_TRUE(wait_until([&] { return action_count() == 2; }));
  EXPECT_EQ(action(1, "type"), R"("setVariable")");
  ASSERT_TRUE(wait_until([&] { return find("comboBox", "Overlay position") == std::nullopt; }))
      << "the first action closes as the new one opens";

  // "Back" added third, then dragged by its grip to the top, still open.
  add_action("Back");
  ASSERT_TRUE(wait_until([&] { return action_count() == 3 && action(2, "type") == R"("back")"; }));
  ASSERT_TRUE(wait_until([&] { return kind_shown() == R"("Back")"; }));
  const std::uint64_t before = undo_depth();
  const Widget chevron = wait_steady("button", "Close", 1);
  const Widget first = wait_steady("button", "Open overlay B");
  rest_hand();
  hand().drag({chevron.bounds[0] - 8, chevron.centre()[1]}, {chevron.bounds[0] - 8, first.bounds[1] + 2});
  ASSERT_TRUE(wait_until([&] { return action(0, "type") == R"("back")"; }));
  EXPECT_EQ(action(1, "type"), R"("openOverlay")");
  EXPECT_EQ(action(2, "type"), R"("setVariable")");
  ASSERT_TRUE(wait_until([&] { return kind_shown() == R"("Back")"; })) << "the dragged action stays open";
  EXPECT_TRUE(find("button", "Open overlay B").has_value());
  EXPECT_EQ(undo_depth(), before + 1);

  // One undo takes back the move alone.
  exec("edit.undo");
  ASSERT_TRUE(wait_until([&] { return action(2, "type") == R"("back")"; }));
  EXPECT_EQ(action(0, "type"), R"("openOverlay")");
  EXPECT_EQ(action(0, "offset"), "[0.0,40.0]");
}

TEST_F(PrototypeActionsWindowTest, SetVariableExpressionsAndAConditionalBuiltWithTheBuilder) {
  an_open_interaction_with_variables();

  // "Set variable" starts on the first variable; count is picked instead.
  add_action("Set variable");
  ASSERT_TRUE(wait_until([&] { return action_count() == 2; }));
  pick_variable("label", "count");
  ASSERT_TRUE(wait_until([&] { return action(1, "value") == R"({"type":"number","value":0.0})"; }))
      << action(1, "value");
  const std::string count_id = action(1, "variable");

  // The switch starts the expression from the variable itself.
  rest_hand();
  hand().click(wait_steady("button", "Use an expression, e.g. count + 1").centre());
  ASSERT_TRUE(wait_until([&] { return action(1, "expr") != "null" && action(1, "expr") != ""; }));
  const std::string just_count = action(1, "expr");
  type_in("e.g. count + 1", "count + 1");
  ASSERT_TRUE(wait_until([&] { return action(1, "expr") != just_count; }));
  const std::string plus_one = action(1, "expr");
  const std::uint64_t steps = undo_depth();
  // A comparison is no number: its message shows, nothing is sent.
  type_in("e.g. count + 1", "count > 1");
  ASSERT_TRUE(wait_until([&] { return shows_text_starting("This gives "); }));
  EXPECT_EQ(action(1, "expr"), plus_one);
  EXPECT_EQ(undo_depth(), steps);
  // An undo shows the stored expression again and hides the draft's message.
  exec("edit.undo");
  ASSERT_TRUE(wait_until([&] { return action(1, "expr") == just_count; }));
  ASSERT_TRUE(wait_until([&] { return !shows_text_starting("This gives "); }));
  EXPECT_EQ(json::to_string(member(wait_steady("button", "e.g. count + 1").node, "value")), R"("count")");

  // A conditional: its builder row set to count >= 3, then an "Else" block.
  add_action("Conditional");
  ASSERT_TRUE(wait_until([&] { return action_count() == 3 && action(2, "type") == R"("conditional")"; }));
  pick_variable("label", "count");
  ASSERT_TRUE(wait_until([&] { return action(2, "blocks").find(count_id.substr(1, count_id.size() - 2)) != std::string::npos; }))
      << action(2, "blocks");
  rest_hand();
  hand().click(wait_steady("comboBox", "Comparison").centre());
  hand().click(wait_steady("checkMenuItem", ">=").centre());
  ASSERT_TRUE(wait_until([&] { return action(2, "blocks").find(R"("op":"greaterOrEqual")") != std::string::npos; }));
  type_in("Value", "3");
  ASSERT_TRUE(wait_until([&] { return action(2, "blocks").find(R"({"type":"number","value":3.0})") != std::string::npos; }))
      << action(2, "blocks");
  rest_hand();
  hand().click(wait_steady("button", "Else").centre());
  ASSERT_TRUE(wait_until([&] { return actions().as_array()[2].find("blocks")->as_array().size() == 2; }));
}

// The pixels of a field's text line, between `from` and `to` points from
// its left edge, that stand out from the field's own fill (taken from its
// empty middle).
int ink_in_field(RealInput& hand, const Widget& field, float from, float to) {
  const float cy = (field.bounds[1] + field.bounds[3]) / 2;
  const std::vector<std::uint32_t> fill = hand.shown(
      {(field.bounds[0] + field.bounds[2]) / 2, cy, (field.bounds[0] + field.bounds[2]) / 2 + 1, cy + 1});
  if (fill.size() != 1) return -1;
  const std::vector<std::uint32_t> line =
      hand.shown({field.bounds[0] + from, cy - 6, field.bounds[0] + to, cy + 6});
  return static_cast<int>(std::count_if(line.begin(), line.end(), [&](std::uint32_t p) {
    int d = 0;
    for (const int shift : {0, 8, 16})
      d += std::abs(int((p >> shift) & 0xff) - int((fill[0] >> shift) & 0xff));
    return d > 90;
  }));
}

// The destination of a navigation is picked in a field that leads with
// the frame mark, the frame's name after it; the other drop-downs of the
// action lead with their text.
TEST_F(PrototypeActionsWindowTest, TheDestinationPickerLeadsWithTheFrameMark) {
  an_open_interaction_with_variables();
  const Widget destination = wait_steady("comboBox", "Destination");
  ASSERT_EQ(json::to_string(member(destination.node, "value")), R"("B")");
  rest_hand();
  // The mark fills the square where a plain field's text begins, and the
  // one-letter name stands after it, where a plain field shows nothing.
  EXPECT_TRUE(wait_until([&] {
    frames(1);
    return ink_in_field(hand(), destination, 24, 36) > 0;
  })) << "no name after the mark";
  EXPECT_GT(ink_in_field(hand(), destination, 8, 21), 0);
  const Widget kind = wait_steady("comboBox", "Action");
  EXPECT_GT(ink_in_field(hand(), kind, 8, 16), 0) << "a plain drop-down's text starts at its edge";
}

// The fixed value of a colour variable shows in the kit's swatch: a
// see-through colour lies over the checkerboard, so its squares show
// through, instead of being blended into the panel as one flat colour.
TEST_F(PrototypeActionsWindowTest, ASeeThroughColourValueShowsOverTheCheckerboard) {
  an_open_interaction([&] {
    exec("variable.createCollection", R"({"name":"State"})");
    exec("variable.create", R"({"collection":"State","name":"tint","type":"color","value":"#FF000040"})");
  });
  add_action("Set variable");
  ASSERT_TRUE(wait_until([&] { return action_count() == 2; }));
  rest_hand();
  const Widget swatch = wait_steady("colorWell", "Color");
  const std::vector<std::uint32_t> inside =
      hand().shown({swatch.bounds[0] + 3, swatch.bounds[1] + 3, swatch.bounds[2] - 3, swatch.bounds[3] - 3});
  ASSERT_FALSE(inside.empty());
  const auto [lightest, darkest] = std::minmax_element(inside.begin(), inside.end(), [](std::uint32_t a, std::uint32_t b) {
    return (a & 0xff) + ((a >> 8) & 0xff) + ((a >> 16) & 0xff) < (b & 0xff) + ((b >> 8) & 0xff) + ((b >> 16) & 0xff);
  });
  int spread = 0;
  for (const int shift : {0, 8, 16}) spread += std::abs(int((*lightest >> shift) & 0xff) - int((*darkest >> shift) & 0xff));
  EXPECT_GT(spread, 12) << "the swatch is one flat colour: no checkerboard under the see-through red";
  // The field beside it shows the six colour digits: a colour typed there
  // keeps the value's opacity.
  const auto channel = [&](std::string_view c) {
    return number(member(member(member(actions().as_array()[1], "value"), "value"), c));
  };
  type_in("Value", "0000FF");
  ASSERT_TRUE(wait_until([&] { return channel("b") == 1.0 && channel("r") == 0.0; })) << action(1, "value");
  EXPECT_NEAR(channel("a"), 64.0 / 255.0, 1e-6) << action(1, "value");
}

// A boolean value is picked from a drop-down of "true" and "false" with the
// current one marked: the other one sets it, the marked one changes
// nothing.
TEST_F(PrototypeActionsWindowTest, ABooleanValueIsPickedWithTheCurrentOneMarked) {
  an_open_interaction([&] {
    exec("variable.createCollection", R"({"name":"State"})");
    exec("variable.create", R"({"collection":"State","name":"on","type":"boolean","value":true})");
  });
  add_action("Set variable");
  ASSERT_TRUE(wait_until([&] { return action_count() == 2; }));
  ASSERT_TRUE(wait_until([&] { return action(1, "value") == R"({"type":"boolean","value":true})"; }))
      << action(1, "value");
  rest_hand();
  hand().click(wait_steady("comboBox", "Value").centre());
  (void)wait_steady("checkMenuItem", "true");
  hand().click(wait_steady("menuItem", "false").centre());
  ASSERT_TRUE(wait_until([&] { return action(1, "value") == R"({"type":"boolean","value":false})"; }))
      << action(1, "value");
  const std::uint64_t steps = undo_depth();
  rest_hand();
  hand().click(wait_steady("comboBox", "Value").centre());
  (void)wait_steady("menuItem", "true");
  hand().click(wait_steady("checkMenuItem", "false").centre());
  EXPECT_TRUE(wait_until([&] { return !find_in(a11y(), "checkMenuItem", "false"); })) << "the popup closes";
  EXPECT_EQ(action(1, "value"), R"({"type":"boolean","value":false})");
  EXPECT_EQ(undo_depth(), steps);
}

// The overlay's background: a colour typed into its six-digit field keeps
// the opacity of the field beside it (the veil stays see-through), and
// eight digits bring their own.
TEST_F(PrototypeActionsWindowTest, TypingTheOverlayBackgroundColourKeepsItsOpacity) {
  an_open_interaction();
  choose("Action", "Open overlay");
  ASSERT_TRUE(wait_until([&] { return action(0, "type") == R"("openOverlay")"; }));
  rest_hand();
  hand().click(wait_steady("button", "Add background behind overlay").centre());
  ASSERT_TRUE(wait_until([&] { return action(0, "background") != "null" && action(0, "background") != ""; }));
  const auto background = [&](std::string_view channel) {
    return number(member(member(actions().as_array()[0], "background"), channel));
  };
  const double veil = background("a");
  ASSERT_GT(veil, 0.0);
  ASSERT_LT(veil, 1.0);
  type_in("Background", "FFFFFF");
  ASSERT_TRUE(wait_until([&] { return background("r") == 1.0; })) << action(0, "background");
  EXPECT_NEAR(background("a"), veil, 1e-6) << action(0, "background");
  type_in("Background", "00000080");
  ASSERT_TRUE(wait_until([&] { return background("r") == 0.0; })) << action(0, "background");
  EXPECT_NEAR(background("a"), 128.0 / 255.0, 1e-3);
}

TEST_F(PrototypeActionsWindowTest, AKindWithoutATargetShowsItsHintAndSendsNothing) {
  an_open_interaction();
  exec("variable.createCollection", R"({"name":"Empty"})");
  const std::uint64_t before = undo_depth();
  choose("Action", "Change to");
  expect_notice("Change to needs a layer inside a variant");
  EXPECT_EQ(action(0, "type"), R"("navigate")");
  EXPECT_EQ(undo_depth(), before);
}

// Reference pictures: an overlay placed by hand; a conditional with a
// builder row and an expression block showing its message; the set-variable
// editor with its expression, in English and in German.
TEST_F(PrototypeActionsWindowTest, Screenshots) {
  an_open_interaction_with_variables();
  choose("Action", "Open overlay");
  choose("Overlay position", "Manual");
  type_in("Y", "40");
  ASSERT_TRUE(wait_until([&] { return action(0, "offset") == "[0.0,40.0]"; }));
  rest_hand();
  ASSERT_NO_FATAL_FAILURE(expect_scene("proto_action_overlay"));

  add_action("Conditional");
  ASSERT_TRUE(wait_until([&] { return action_count() == 2; }));
  pick_variable("label", "count");
  rest_hand();
  hand().click(wait_steady("button", "Else if").centre());
  ASSERT_TRUE(wait_until([&] { return actions().as_array()[1].find("blocks")->as_array().size() == 2; }));
  rest_hand();
  hand().click(wait_steady("button", "Edit as an expression", 1).centre());
  type_in("e.g. count >= 3 and not done", "count + 1");
  ASSERT_TRUE(wait_until([&] { return shows_text_starting("A condition must be true or false, not a number"); }));
  rest_hand();
  ASSERT_NO_FATAL_FAILURE(expect_scene("proto_conditional_editor"));

  add_action("Set variable", 2);
  ASSERT_TRUE(wait_until([&] { return action_count() == 3; }));
  pick_variable("label", "count");
  ASSERT_TRUE(wait_until([&] { return action(2, "value") == R"({"type":"number","value":0.0})"; }));
  rest_hand();
  hand().click(wait_steady("button", "Use an expression, e.g. count + 1").centre());
  type_in("e.g. count + 1", "count + 1");
  ASSERT_TRUE(wait_until([&] { return action(2, "expr").find("add") != std::string::npos; })) << action(2, "expr");
  rest_hand();
  ASSERT_NO_FATAL_FAILURE(expect_scene("proto_set_variable"));
  exec("pref.language", R"({"language":"de"})");
  (void)wait_for("comboBox", "Aktion");
  rest_hand();
  ASSERT_NO_FATAL_FAILURE(expect_scene("proto_set_variable_de"));
  exec("pref.language", R"({"language":"en"})");
}

}  // namespace
}  // namespace sketvane::app
