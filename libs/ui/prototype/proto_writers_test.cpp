// The editor's prototype JSON read back by the engine's argument readers:
// every variant written and read back equal, the same JSON the document's
// own forms give, the keys left out, and null for numbers that are not
// finite.

#include "ui/prototype/proto_writers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/prototype/easing_json.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/variables/expr_json.hpp"
#include "engine/json/optional_arg.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;
using doc::Action;
using doc::Expr;

// The outer result says whether the read succeeded, the inner one whether the argument was
// present. With either missing a default T comes back, so the caller's comparison can still run
// without touching an empty value.
template <class T>
T read_back(const json::Value& written) {
  // The key here and the name given to optional_arg must stay the same text, or the reader finds
  // no argument.
  const json::Value args(json::Object{{"arg", written}});
  auto read = engine::optional_arg<T>("test.write", args, "arg");
  EXPECT_TRUE(read) << (read ? "" : read.error().to_string()) << " reading " << json::to_string(written);
  if (!read || !*read) return T{};
  return **read;
}

// Written, read back equal, and the same value the document's form writes.
template <class T, class Writer>
void expect_round_trip(const T& value, Writer write) {
  // Written once and used for both checks, so the value that reads back is the very one compared
  // with the document's form.
  const json::Value written = write(value);
  // Equality is T's own operator==. A NaN never equals itself, so values that are not finite
  // cannot pass through this helper and have a test of their own.
  EXPECT_EQ(read_back<T>(written), value) << json::to_string(written);
  const auto document_form = json::to_value(value);
  // A failed ASSERT returns from this helper only, so the loop in the calling test goes on to its
  // next value.
  ASSERT_TRUE(document_form);
  // Comparing text is stricter than comparing values: a number written as 0 on one side and 0.0 on
  // the other fails.
  EXPECT_EQ(json::to_string(written), json::to_string(*document_form));
}

// The list is kept by hand: a new trigger kind is covered only once it is added here. AfterDelay
// and KeyPress are the two entries with data to carry through.
TEST(ProtoWriters, EveryTriggerReadsBack) {
  using T = doc::Trigger;
  const std::vector<T> all = {{T::OnClick{}},    {T::OnHover{}},    {T::OnPress{}},   {T::OnDrag{}},
                              {T::MouseEnter{}}, {T::MouseLeave{}}, {T::MouseDown{}}, {T::MouseUp{}},
                              {T::AfterDelay{800}}, {T::KeyPress{"Shift+A"}}};
  for (const T& t : all) expect_round_trip(t, trigger_to_value_in_ui);
  EXPECT_EQ(json::to_string(trigger_to_value_in_ui({T::AfterDelay{800}})), R"({"ms":800,"type":"afterDelay"})");
}

// The five moving kinds between them use all four directions, so a mix-up of two directions shows
// in the round trip.
TEST(ProtoWriters, EveryTransitionReadsBackAndOnlyMovingKindsHaveADirection) {
  using T = doc::Transition;
  using D = doc::Direction;
  const std::vector<T> all = {{T::Instant{}},          {T::Dissolve{}},       {T::SmartAnimate{}},
                              {T::MoveIn{D::Left}},    {T::MoveOut{D::Right}}, {T::Push{D::Top}},
                              {T::SlideIn{D::Bottom}}, {T::SlideOut{D::Left}}};
  for (const T& t : all) expect_round_trip(t, transition_to_value_in_ui);
  EXPECT_EQ(json::to_string(transition_to_value_in_ui({T::Dissolve{}})), R"({"type":"dissolve"})");
  EXPECT_EQ(json::to_string(transition_to_value_in_ui({T::Push{D::Top}})), R"({"direction":"top","type":"push"})");
}

// Eleven easings are bare texts and two carry numbers. The bezier's y2 is 1.5, so the round trip
// also shows that a value above 1 is kept and not clamped.
TEST(ProtoWriters, EveryEasingReadsBack) {
  using E = doc::Easing;
  const std::vector<E> all = {{E::Linear{}},     {E::EaseIn{}},      {E::EaseOut{}},        {E::EaseInOut{}},
                              {E::EaseInBack{}}, {E::EaseOutBack{}}, {E::EaseInOutBack{}}, {E::Gentle{}},
                              {E::Quick{}},      {E::Bouncy{}},      {E::Slow{}},
                              {E::CustomBezier{0.25, 0.1, 0.25, 1.5}}, {E::CustomSpring{1, 250, 18.5}}};
  for (const E& e : all) expect_round_trip(e, easing_to_value_in_ui);
  EXPECT_EQ(json::to_string(easing_to_value_in_ui({E::Gentle{}})), R"("gentle")");
}

TEST(ProtoWriters, ANumberThatIsNotFiniteIsWrittenAsNullAndRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const json::Value bezier = easing_to_value_in_ui({doc::Easing::CustomBezier{nan, 0, 1, 1}});
  // The initializer's order is x1, y1, x2, y2, while the text has its keys sorted; only the NaN in
  // x1 turns to null.
  EXPECT_EQ(json::to_string(bezier), R"({"customBezier":{"x1":null,"x2":1.0,"y1":0.0,"y2":1.0}})");
  const json::Value args(json::Object{{"easing", bezier}});
  // One null component is enough to make the whole easing fail to read; it is not taken as 0 or as
  // a missing argument.
  EXPECT_FALSE(engine::optional_arg<doc::Easing>("test.write", args, "easing")) << "the engine refuses it";
  const json::Value scroll = action_to_value_in_ui(
      {Action::ScrollTo{4, geom::Point{std::numeric_limits<double>::infinity(), 0}}});
  EXPECT_EQ(json::to_string(scroll), R"({"dest":4,"offset":[null,0.0],"type":"scrollTo"})")
      << "a component that is not finite is not 0: the offset is written";
  // The null lands inside the typed value, which still says "number". That differs from an action
  // with no value at all, where "value" itself is null.
  const json::Value set = action_to_value_in_ui({Action::SetVariable{"V:1", doc::VariableValue{{doc::VariableValue::Number{nan}}}, std::nullopt}});
  EXPECT_EQ(json::to_string(set), R"({"type":"setVariable","value":{"type":"number","value":null},"variable":"V:1"})");
}

// An alpha of 0.5 is exact in float and in double, so the colour can be compared for equality
// after the trip through text.
doc::Color red() { return {1, 0, 0, 0.5f}; }

TEST(ProtoWriters, EveryActionReadsBackWithItsOmissions) {
  // Stands for V:count + 1, an operator whose arguments are an alias and a literal.
  const Expr count_plus_one = Expr::op(doc::ExprOp::Add, {Expr::alias("V:count"), Expr::number(1)});
  Action::Conditional conditional;
  // Two blocks: go back while V:count < 3, otherwise close the overlay. The second has no
  // condition, which makes it the else block.
  conditional.blocks = {{Expr::op(doc::ExprOp::Less, {Expr::alias("V:count"), Expr::number(3)}),
                         {Action{Action::Back{}}}},
                        {std::nullopt, {Action{Action::CloseOverlay{}}}}};
  // Kinds with optional parts appear both with and without them, since each omission is a separate
  // path through writer and reader.
  const std::vector<Action> all = {
      {Action::Navigate{12, false}},
      {Action::Navigate{12, true}},
      {Action::Back{}},
      {Action::ScrollTo{5, std::nullopt}},
      {Action::ScrollTo{5, geom::Point{0, 20}}},
      {Action::OpenOverlay{7, doc::OverlayPosition::Center, true, std::nullopt, std::nullopt}},
      {Action::OpenOverlay{7, doc::OverlayPosition::Manual, false, red(), geom::Point{10, -4}}},
      {Action::SwapOverlay{8}},
      {Action::CloseOverlay{}},
      {Action::OpenUrl{"https://example.com/a?b=1"}},
      {Action::ChangeTo{9}},
      {Action::SetVariable{"V:count", doc::VariableValue{{doc::VariableValue::Number{5}}}, std::nullopt}},
      {Action::SetVariable{"V:count", std::nullopt, count_plus_one}},
      {Action::SetVariable{"V:name", doc::VariableValue{{doc::VariableValue::String{"hi"}}}, std::nullopt}},
      {Action::SetVariable{"V:on", doc::VariableValue{{doc::VariableValue::Boolean{true}}}, std::nullopt}},
      {Action::SetVariable{"V:c", doc::VariableValue{{doc::VariableValue::Color{red()}}}, std::nullopt}},
      {Action::SetVariable{"V:c", doc::VariableValue{{doc::VariableValue::Alias{"V:d"}}}, std::nullopt}},
      {Action::SetVariableMode{"C:1", "M:2"}},
      {conditional},
  };
  for (const Action& a : all) expect_round_trip(a, action_to_value_in_ui);

  const auto text = [](const Action& a) { return json::to_string(action_to_value_in_ui(a)); };
  EXPECT_EQ(text({Action::Navigate{12, false}}), R"({"dest":12,"type":"navigate"})");
  // The point (0, 0) is checked as text only and is not in the list above: its key is left out, so
  // the JSON no longer carries the point.
  EXPECT_EQ(text({Action::ScrollTo{5, geom::Point{0, 0}}}), R"({"dest":5,"type":"scrollTo"})");
  // One component that is not 0 brings back the whole pair, so the zero x is written too.
  EXPECT_EQ(text({Action::ScrollTo{5, geom::Point{0, 20}}}), R"({"dest":5,"offset":[0.0,20.0],"type":"scrollTo"})");
  EXPECT_EQ(text({Action::OpenOverlay{7, doc::OverlayPosition::TopLeft, true, std::nullopt, std::nullopt}}),
            R"({"background":null,"close_on_outside":true,"dest":7,"position":"topLeft","type":"openOverlay"})");
  // With neither a value nor an expression the key stays and holds null.
  EXPECT_EQ(text({Action::SetVariable{"V:1", std::nullopt, std::nullopt}}),
            R"({"type":"setVariable","value":null,"variable":"V:1"})");
  const json::Value written = action_to_value_in_ui({conditional});
  const json::Value* blocks = written.find("blocks");
  // find gives a null pointer for a missing key, so the pointer is tested before the array is
  // used.
  ASSERT_TRUE(blocks && blocks->is_array());
  ASSERT_EQ(blocks->as_array().size(), 2u);
  EXPECT_TRUE(blocks->as_array()[0].find("condition"));
  EXPECT_FALSE(blocks->as_array()[1].find("condition")) << "the else block has no condition";
}

// Covers each expression form once, with a nested operator to show that arguments are written
// recursively, then every operator by number.
TEST(ProtoWriters, EveryExpressionAndBlockReadsBack) {
  const std::vector<Expr> all = {
      Expr::number(2.5),
      Expr::string("a"),
      Expr::boolean(false),
      Expr::color(red()),
      Expr::alias("V:1"),
      Expr::mode("C:1"),
      Expr::in_mode("V:1", "M:1"),
      Expr::op(doc::ExprOp::Not, {Expr::op(doc::ExprOp::Equals, {Expr::alias("V:1"), Expr::number(3)})}),
  };
  for (const Expr& e : all) expect_round_trip(e, expr_to_value_in_ui);
  // Relies on the operators being numbered from 0 without gaps and on Negate being the last. An
  // operator added after Negate is not reached until this bound moves.
  for (int op = 0; op <= static_cast<int>(doc::ExprOp::Negate); ++op) {
    // Two arguments go to every operator, even to Not and Negate, so the round trip holds only
    // while neither side checks the argument count.
    const Expr e = Expr::op(static_cast<doc::ExprOp>(op), {Expr::number(1), Expr::number(2)});
    expect_round_trip(e, expr_to_value_in_ui);
  }
  EXPECT_EQ(json::to_string(expr_op_to_value(doc::ExprOp::LessOrEqual)), R"("lessOrEqual")");
  EXPECT_EQ(json::to_string(overlay_position_to_value(doc::OverlayPosition::BottomCenter)), R"("bottomCenter")");
  EXPECT_EQ(json::to_string(direction_to_value(doc::Direction::Bottom)), R"("bottom")");

  // The blocks of a conditional, each read back as written; an else block
  // has no "condition".
  const doc::ConditionalBlock with{Expr::boolean(true), {Action{Action::Back{}}}};
  // An else block with nothing to do: its "actions" must still be written, as an empty array.
  const doc::ConditionalBlock without{std::nullopt, {}};
  const Action conditional{Action::Conditional{{with, without}}};
  const json::Value written = action_to_value_in_ui(conditional);
  // Read straight from the value this time, without the argument wrapper that read_back puts
  // around it.
  auto read = json::from_value<Action>(written);
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, conditional);
  const json::Value* blocks = written.find("blocks");
  ASSERT_TRUE(blocks && blocks->is_array() && blocks->as_array().size() == 2);
  EXPECT_EQ(json::to_string(blocks->as_array()[1]), R"({"actions":[]})");
}

}  // namespace
}  // namespace sketvane::ui
