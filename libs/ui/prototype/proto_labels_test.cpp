// The words the prototype editor shows: trigger labels, action summaries
// (names looked up, deleted layers, variables and modes) and the
// transition of a menu label.

#include "ui/prototype/proto_labels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/tree/tree.hpp"

namespace sketvane::ui {
namespace {

using doc::Action;
using doc::Trigger;
using T = doc::Transition;

// The expected texts are the English keys themselves, so these cases hold only while no
// translation replaces them.
TEST(TriggerLabel, EveryKindAsTheTabShowsIt) {
  // The key cases cover each branch of the key press text: empty, a controller button, and another
  // key. The last one has a modifier before the button name and so takes the prefixed form.
  const std::vector<std::pair<Trigger, std::string>> cases = {
      {{Trigger::OnClick{}}, "On click"},
      {{Trigger::OnHover{}}, "While hovering"},
      {{Trigger::OnPress{}}, "While pressing"},
      {{Trigger::OnDrag{}}, "On drag"},
      {{Trigger::MouseEnter{}}, "Mouse enter"},
      {{Trigger::MouseLeave{}}, "Mouse leave"},
      {{Trigger::MouseDown{}}, "Mouse down"},
      {{Trigger::MouseUp{}}, "Mouse up"},
      {{Trigger::AfterDelay{1500}}, "After delay 1500ms"},
      {{Trigger::KeyPress{""}}, "Key/Gamepad"},
      // A controller button is shown as stored, in any letter case.
      {{Trigger::KeyPress{"gamepad a"}}, "gamepad a"},
      {{Trigger::KeyPress{"Gamepad Home"}}, "Gamepad Home"},
      {{Trigger::KeyPress{"Enter"}}, "Key/Gamepad Enter"},
      {{Trigger::KeyPress{"Shift+Gamepad A"}}, "Key/Gamepad Shift+Gamepad A"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong label.
  for (const auto& [trigger, label] : cases) EXPECT_EQ(trigger_label(trigger), label);
}

TEST(ActionSummary, NamesDestinationsVariablesAndModes) {
  doc::Document d("Plan");
  // The insertion picks the id, so the cases use the returned one. The id 999 stands for a layer
  // the document does not hold.
  const doc::NodeId home =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Home", 0, 0, 10, 10).value();
  doc::Variable count;
  count.id = "VariableID:1";
  count.name = "count";
  count.resolved_type = doc::VariableType::Number;
  // The vector takes a copy, so count must be filled in before this line; later changes to it
  // would not reach the document.
  d.variables.variables = std::vector<doc::Variable>{count};
  // The ids differ from the names, so a case shows which of the two was printed: "m2" must come
  // out as "Dark".
  d.variables.collections = {doc::Collection{"C:1", "Theme", {{"m1", "Light"}, {"m2", "Dark"}}, {}}};
  // The expression refers to the variable by id, while the expected text "count + 1" has its name.
  // This checks that the document's variables reach the expression's display.
  const doc::Expr plus_one =
      doc::Expr::op(doc::ExprOp::Add, {doc::Expr::alias("VariableID:1"), doc::Expr::number(1)});
  // The first SetVariable case stores the number 3 but no expression, and the 3 must not show up.
  // The two empty Conditional cases differ: one has no block at all, the other a block without a
  // condition.
  const std::vector<std::pair<Action, std::string>> cases = {
      {{Action::Navigate{home, false}}, "Navigate to Home"},
      {{Action::Navigate{999, false}}, "Navigate to Missing layer"},
      {{Action::Back{}}, "Back"},
      {{Action::ScrollTo{home, {}}}, "Scroll to Home"},
      {{Action::OpenOverlay{home}}, "Open overlay Home"},
      {{Action::SwapOverlay{home}}, "Swap overlay Home"},
      {{Action::CloseOverlay{}}, "Close overlay"},
      {{Action::OpenUrl{""}}, "Open link"},
      {{Action::OpenUrl{"https://example.com"}}, "Open link https://example.com"},
      {{Action::ChangeTo{home}}, "Change to Home"},
      {{Action::SetVariable{"VariableID:1", doc::VariableValue{doc::VariableValue::Number{3}}, {}}},
       "Set variable count"},
      // Named by its name rather than its id; a variable that is gone.
      {{Action::SetVariable{"count", {}, {}}}, "Set variable count"},
      {{Action::SetVariable{"VariableID:77", {}, {}}}, "Set variable VariableID:77"},
      {{Action::SetVariable{"VariableID:1", {}, plus_one}}, "Set count to count + 1"},
      {{Action::SetVariableMode{"C:1", "m2"}}, "Set Theme to Dark"},
      {{Action::SetVariableMode{"Theme", "Dark"}}, "Set Theme to Dark"},
      {{Action::SetVariableMode{"C:9", "m2"}}, "Set C:9 to m2"},
      {{Action::Conditional{}}, "Conditional"},
      {{Action::Conditional{{doc::ConditionalBlock{std::nullopt, {}}}}}, "Conditional"},
      {{Action::Conditional{{doc::ConditionalBlock{doc::Expr::boolean(true), {}}}}}, "If true"},
  };
  for (const auto& [action, text] : cases) EXPECT_EQ(action_summary(d, action), text);
  // Two different actions show both the separator and that the order of the list is kept.
  EXPECT_EQ(actions_summary(d, {Action{Action::Back{}}, Action{Action::Navigate{home, false}}}),
            "Back, Navigate to Home");
}

TEST(TransitionFromLabel, ExactLabelsAndTheDirectionOfMovingKinds) {
  // The lower-case label matches nothing, and the result is instant even though the previous kind
  // was itself a push.
  EXPECT_EQ(transition_from_label("push", T{T::Push{doc::Direction::Right}}), T{T::Instant{}});
  EXPECT_EQ(transition_from_label("Instant", T{T::Dissolve{}}), T{T::Instant{}});
  EXPECT_EQ(transition_from_label("Dissolve", T{T::Instant{}}), T{T::Dissolve{}});
  EXPECT_EQ(transition_from_label("Smart animate", T{T::Instant{}}), T{T::SmartAnimate{}});
  // Bottom is not the default, so this fails if the direction is reset to left instead of being
  // carried over.
  EXPECT_EQ(transition_from_label("Move out", T{T::MoveIn{doc::Direction::Bottom}}),
            T{T::MoveOut{doc::Direction::Bottom}});
  // A dissolve has no direction to hand on, so the result gets left.
  EXPECT_EQ(transition_from_label("Move out", T{T::Dissolve{}}), T{T::MoveOut{doc::Direction::Left}});
  EXPECT_EQ(transition_from_label("Slide in", T{T::Push{doc::Direction::Right}}),
            T{T::SlideIn{doc::Direction::Right}});
  // The direction also passes between kinds of another pair, here from slide in to slide out with
  // top.
  EXPECT_EQ(transition_from_label("Slide out", T{T::SlideIn{doc::Direction::Top}}),
            T{T::SlideOut{doc::Direction::Top}});
  // Smart animate has no direction either, which checks the default with a second kind that does
  // not move.
  EXPECT_EQ(transition_from_label("Push", T{T::SmartAnimate{}}), T{T::Push{doc::Direction::Left}});
}

}  // namespace
}  // namespace sketvane::ui
