// How a variable picked for a prototype action or condition is written,
// and the small editors of those actions.

#include "ui/variable_ui/prototype_variables.hpp"

#include <gtest/gtest.h>

#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/variable_ui/variable_ui_test_support.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;
using Type = doc::VariableType;
using doc::Action;
using doc::Expr;
using doc::ExprOp;

// Builds the same tree as builder_condition_expr, an alias on the left and a plain value on the
// right, so expected conditions can be compared with ==.
Expr compare(ExprOp op, std::string variable, doc::VariableValue right) {
  return Expr::op(op, {Expr::alias(std::move(variable)), Expr{Expr::Value{std::move(right)}}});
}
doc::VariableValue text(std::string s) { return {doc::VariableValue::String{std::move(s)}}; }
doc::VariableValue flag(bool b) { return {doc::VariableValue::Boolean{b}}; }

// One layer whose first interaction runs: 0 "set count to 5", 1 a
// conditional of three blocks (no condition; count == 3 with a nested
// "set count"; not flag).
struct ProtoFixture {
  doc::Document d;
  doc::NodeId layer = 0;
  ProtoFixture() {
    // The id is kept because every target and address in these tests has to name this layer.
    layer = add_rectangle(d);
    d.variables.collections = {collection("C:1", "State")};
    // "total" is an alias of "count", so it resolves to 10 and shares its type; that lets a test
    // tell a kept value (5 or 3) from a freshly read one (10). "label" and "flag" supply the other
    // types.
    d.variables.variables = {variable("V:count", "count", "C:1", Type::Number, number(10)),
                             variable("V:total", "total", "C:1", Type::Number, alias("V:count")),
                             variable("V:label", "label", "C:1", Type::String, text("hi")),
                             variable("V:flag", "flag", "C:1", Type::Boolean, flag(true))};
    Action::Conditional conditional;
    // Block 0 is left without condition or actions, for the picks that find no condition to
    // change.
    conditional.blocks.resize(3);
    conditional.blocks[1].condition = compare(ExprOp::Equals, "V:count", number(3));
    // Reached by path {1, 1, 0}: action 1, its block 1, then action 0 in there.
    conditional.blocks[1].actions = {Action{Action::SetVariable{"V:count", number(1), std::nullopt}}};
    // The "not" shape, which has no right side for a pick to fill.
    conditional.blocks[2].condition = Expr::op(ExprOp::Not, {Expr::alias("V:flag")});
    doc::Interaction interaction;
    interaction.actions = {Action{Action::SetVariable{"V:count", number(5), std::nullopt}}, Action{conditional}};
    d.node_mut(layer).value()->rare_mut().interactions = {interaction};
  }
  // For the condition slots the path ends at the conditional, {1}, and `block` chooses the block;
  // the action slot ignores `block`.
  PickerTarget::Prototype target(PrototypeSlot slot, std::vector<std::size_t> path, std::size_t block = 0) const {
    return {.kind = slot, .block = block, .path = std::move(path), .layer = layer, .interaction = 0};
  }
};

// The expression is left empty, so comparing with this edit also checks that the pick brought none
// along.
ProtoEdit set_variable(std::string variable, doc::VariableValue value) {
  return ProtoActionEdit{Action{Action::SetVariable{std::move(variable), std::move(value), std::nullopt}}};
}
// Expects an edit of one block's condition; the index is part of the comparison, so a right
// condition on the wrong block fails.
ProtoEdit condition(std::size_t block, Expr e) { return ProtoConditionEdit{block, std::move(e)}; }

TEST(PrototypePick, WritesTheSlotItNames) {
  const ProtoFixture f;
  using S = PrototypeSlot;
  // An `edit` of nullopt means the pick must be refused. The kept values are 5 in the action and 3
  // in the condition, while "total" itself resolves to 10, so a wrong choice between keeping and
  // starting afresh shows up in the number.
  const struct {
    const char* name;
    PickerTarget::Prototype target;
    const char* picked;
    std::optional<ProtoEdit> edit;
  } cases[] = {
      {"same type keeps the value", f.target(S::ActionVariable, {0}), "V:total", set_variable("V:total", number(5))},
      {"by name", f.target(S::ActionVariable, {0}), "total", set_variable("V:total", number(5))},
      {"another type takes its current value", f.target(S::ActionVariable, {0}), "V:label",
       set_variable("V:label", text("hi"))},
      {"inside a block", f.target(S::ActionVariable, {1, 1, 0}), "V:flag", set_variable("V:flag", flag(true))},
      {"not a set-variable action", f.target(S::ActionVariable, {1}), "V:count", std::nullopt},
      {"deleted variable", f.target(S::ActionVariable, {0}), "V:gone", std::nullopt},
      {"no such action", f.target(S::ActionVariable, {5}), "V:count", std::nullopt},
      {"a pair through an action that is not conditional", f.target(S::ActionVariable, {0, 0, 0}), "V:count",
       std::nullopt},
      {"left of no condition compares with its value", f.target(S::ConditionLeft, {1}, 0), "V:total",
       condition(0, compare(ExprOp::Equals, "V:total", number(10)))},
      {"left of a row keeps operator and right side", f.target(S::ConditionLeft, {1}, 1), "V:total",
       condition(1, compare(ExprOp::Equals, "V:total", number(3)))},
      {"left of another type starts afresh", f.target(S::ConditionLeft, {1}, 1), "V:label",
       condition(1, compare(ExprOp::Equals, "V:label", text("hi")))},
      {"left of a not row of the same type keeps not", f.target(S::ConditionLeft, {1}, 2), "V:flag",
       condition(2, Expr::op(ExprOp::Not, {Expr::alias("V:flag")}))},
      {"left of a not row of another type starts afresh", f.target(S::ConditionLeft, {1}, 2), "V:total",
       condition(2, compare(ExprOp::Equals, "V:total", number(10)))},
      {"right side becomes the variable", f.target(S::ConditionRight, {1}, 1), "V:total",
       condition(1, compare(ExprOp::Equals, "V:count", alias("V:total")))},
      {"right of a not row, which has no right side", f.target(S::ConditionRight, {1}, 2), "V:flag", std::nullopt},
      {"right of a block past the end", f.target(S::ConditionRight, {1}, 9), "V:flag", std::nullopt},
      {"right of no condition", f.target(S::ConditionRight, {1}, 0), "V:flag", std::nullopt},
  };
  // Compares whole edits, so the kind of edit, the block and every operand must match, and the
  // case's name is printed on failure.
  for (const auto& c : cases) EXPECT_EQ(prototype_pick_edit(f.d, c.target, c.picked), c.edit) << c.name;
  // A layer or interaction that is gone.
  PickerTarget::Prototype gone = f.target(S::ActionVariable, {0});
  // The layer has a single interaction, so index 3 is past the end.
  gone.interaction = 3;
  EXPECT_FALSE(prototype_pick_edit(f.d, gone, "V:count"));
  // The interaction is still 3, but the layer is looked up first, so this case stops at the
  // missing node.
  gone.layer = 4242;
  EXPECT_FALSE(prototype_pick_edit(f.d, gone, "V:count"));
}

// The value and the expression follow the same rule: a pick of the same type keeps both, a pick of
// another type replaces the value and clears the expression.
TEST(PrototypePick, AnExpressionIsDroppedOnlyWithTheType) {
  ProtoFixture f;
  auto& actions = f.d.node_mut(f.layer).value()->rare_mut().interactions[0].actions;
  // Gives "set count" the expression count + 1 beside its fixed value of 5.
  std::get<Action::SetVariable>(actions[0].value).expr = Expr::op(ExprOp::Add, {Expr::alias("V:count"), Expr::number(1)});
  const auto same = prototype_pick_edit(f.d, f.target(PrototypeSlot::ActionVariable, {0}), "V:total");
  ASSERT_TRUE(same);
  EXPECT_TRUE(std::get<Action::SetVariable>(std::get<ProtoActionEdit>(*same).action.value).expr);
  // Starts from the same action as the pick before it, because prototype_pick_edit only returns an
  // edit and leaves the document alone.
  const auto other = prototype_pick_edit(f.d, f.target(PrototypeSlot::ActionVariable, {0}), "V:flag");
  ASSERT_TRUE(other);
  EXPECT_FALSE(std::get<Action::SetVariable>(std::get<ProtoActionEdit>(*other).action.value).expr);
}

// Covers the whole way from a target to the changed document, with the undo list showing how many
// commands ran.
TEST(PrototypePick, RunsTheActionCommandForTheInteraction) {
  ProtoFixture f;
  // From here on the result is read from the app's document; the fixture only supplies targets,
  // which need no more than the layer id.
  EditorApp app(engine::Engine::from_document(f.d), HostHooks{});
  apply_picked_to_prototype(app, f.target(PrototypeSlot::ActionVariable, {0}), "V:total");
  // Looks the list up again on each call, since a reference taken before a command may no longer
  // lead to the current document.
  const auto interactions = [&]() -> const std::vector<doc::Interaction>& {
    return app.engine.active_tab()->document->node(f.layer)->rare().interactions;
  };
  EXPECT_FALSE(app.last_error) << app.last_error.value_or("");
  EXPECT_EQ(interactions()[0].actions[0], (Action{Action::SetVariable{"V:total", number(5), std::nullopt}}));
  // The variable and its value are written by one command, so a single undo takes back the whole
  // pick.
  EXPECT_EQ(app.engine.active_tab()->undo.size(), 1u) << "one undo step per pick";
  // A condition's left side: the block's condition is set, one more step.
  apply_picked_to_prototype(app, f.target(PrototypeSlot::ConditionLeft, {1}, 1), "V:total");
  EXPECT_FALSE(app.last_error) << app.last_error.value_or("");
  EXPECT_EQ(std::get<Action::Conditional>(interactions()[0].actions[1].value).blocks[1].condition,
            compare(ExprOp::Equals, "V:total", number(3)));
  EXPECT_EQ(app.engine.active_tab()->undo.size(), 2u);
  // A deleted variable runs nothing.
  apply_picked_to_prototype(app, f.target(PrototypeSlot::ActionVariable, {0}), "V:gone");
  // The pick is dropped before a command is run, so there is neither an error nor a third undo
  // step.
  EXPECT_FALSE(app.last_error);
  EXPECT_EQ(app.engine.active_tab()->undo.size(), 2u);
}

// Covers a plain alias, an alias that leads back to itself, and a value whose type isn't the
// variable's.
TEST(VariableValueOrDefault, FollowsAliasesElseTheTypesDefault) {
  doc::Variables vars;
  vars.collections = {collection("C:1", "State")};
  vars.variables = {variable("V:1", "a", "C:1", Type::Number, number(3)),
                    variable("V:2", "b", "C:1", Type::Number, alias("V:1")),
                    variable("V:3", "loop", "C:1", Type::Color, alias("V:3")),
                    variable("V:4", "odd", "C:1", Type::Boolean, number(1))};
  // "b" holds no number of its own; the 3 comes from "a" through the alias.
  EXPECT_EQ(variable_value_or_default(vars, vars.variables[1]), number(3));
  // "loop" is an alias of itself. The lookup has to end all the same and give the default colour,
  // opaque black.
  EXPECT_EQ(variable_value_or_default(vars, vars.variables[2]),
            (doc::VariableValue{doc::VariableValue::Color{{0, 0, 0, 1}}}));
  // "odd" is a boolean that holds the number 1. The number isn't converted; the default for a
  // boolean, true, takes its place.
  EXPECT_EQ(variable_value_or_default(vars, vars.variables[3]), flag(true));
}

TEST(CollectionChoice, ACollectionWithoutModesCannotBeChosen) {
  doc::Collection none{.id = "C:0", .name = "Empty"};
  EXPECT_FALSE(collection_choice_action(none));
  // Two modes, so that the test shows it is the first one that is taken.
  doc::Collection themes{.id = "C:1", .name = "Theme", .modes = {{"m:light", "Light"}, {"m:dark", "Dark"}}};
  EXPECT_EQ(collection_choice_action(themes), (Action{Action::SetVariableMode{"C:1", "m:light"}}));
}

TEST(OverlayBackground, HexAndOpacityEdits) {
  // The opacity of 0.5 is neither 0 nor 1, so a kept opacity can't be mistaken for a default one.
  Action::OpenOverlay overlay{.dest = 3, .background = doc::Color{0, 0, 0, 0.5f}};
  EXPECT_FALSE(overlay_with_hex(overlay, "not a colour"));
  const auto red = overlay_with_hex(overlay, "FF0000");
  ASSERT_TRUE(red && red->background);
  EXPECT_EQ(red->background->r, 1.0f);
  // The other fields of the overlay must come through an edit of the background unchanged.
  EXPECT_EQ(red->dest, 3u);
  // Six digits take the colour and leave the opacity to its own field;
  // eight digits bring their own.
  const struct {
    std::string_view hex;
    float alpha;
  } typed[] = {{"FF0000", 0.5f}, {" #00FF00 ", 0.5f}, {"F00", 0.5f}, {"FF000033", 0.2f}, {"#00000000", 0.0f}};
  // The last pair of digits is the opacity: 33 is 51 of 255, which is 0.2, and 00 is fully
  // transparent. Spaces around the text, a leading # and the three-digit form are accepted too.
  for (const auto& t : typed) {
    const auto edited = overlay_with_hex(overlay, t.hex);
    ASSERT_TRUE(edited && edited->background) << t.hex;
    EXPECT_FLOAT_EQ(edited->background->a, t.alpha) << t.hex;
  }
  const struct {
    double percent;
    float alpha;
  } cases[] = {{150, 1.0f}, {-5, 0.0f}, {25, 0.25f}};
  // Percentages past either end stop at 0 or 1, and one inside the range is divided by 100.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(overlay_with_alpha(overlay, c.percent).background->a, c.alpha) << c.percent;
  // No background yet: black at the opacity.
  EXPECT_EQ(overlay_with_alpha(Action::OpenOverlay{}, 50).background, (doc::Color{0, 0, 0, 0.5f}));
}

TEST(ActionProblem, TheHintForEachKind) {
  const std::pair<const char*, const char*> cases[] = {
      {"Set variable mode", "Create a variable collection first"},
      {"Set variable", "Create a variable first"},
      {"Change to", "Change to needs a layer inside a variant"},
      {"Navigate to", "There's no destination for that action"},
  };
  // "Navigate to" has no hint of its own and stands for the labels that fall through to the
  // general one.
  for (const auto& [label, hint] : cases) EXPECT_EQ(action_problem(label), hint);
}

TEST(ChooseVariableDropdown, OpensThePickerForTheActionAnyType) {
  KitFrames ui;
  // A nested path, so the test would notice if only part of the address reached the picker's
  // target.
  const ProtoAddress address{.layer = 7, .interaction = 1, .path = {1, 0, 2}};
  const auto draw = [&] {
    a11y_begin_frame(ui.memory(), false);
    choose_variable_dropdown(nullptr, address);
  };
  // The first frame lays the control out, so that the click after it has something to land on.
  ui.frame(draw);
  ui.click(60, 22, draw);
  const std::optional<VariablePickerState> state = variable_picker_state(ui.memory());
  ASSERT_TRUE(state);
  EXPECT_EQ(state->expected_type, PickerType::Any);
  // Compares the whole target; the block is left out here as it is in the drop-down, so both have
  // the default 0.
  EXPECT_EQ(state->target, (PickerTarget{PickerTarget::Prototype{.kind = PrototypeSlot::ActionVariable,
                                                                 .path = {1, 0, 2},
                                                                 .layer = 7,
                                                                 .interaction = 1}}));
  // The left edge of the control; the popup lines up with it.
  EXPECT_EQ(state->anchor.x, 10.0f);
}

TEST(CollectionChoice, ListsEveryCollectionAndChoosesOnlyOneWithModes) {
  ProtoFixture f;
  // Added after "State", so the list has one collection that can be chosen and one that can't.
  f.d.variables.collections.mut().push_back({.id = "C:empty", .name = "Empty"});
  EditorApp app(engine::Engine::from_document(f.d), HostHooks{});
  KitFrames ui;
  const ProtoAddress address{.layer = f.layer, .interaction = 0, .path = {0}};
  // A separate copy, so the span that the drop-down reads stays valid when a command changes the
  // app's document.
  const std::vector<doc::Collection> collections = f.d.variables.collections;
  const auto draw = [&] {
    a11y_begin_frame(ui.memory(), false);
    // The empty action names no collection, so the control starts without a chosen one.
    collection_choice(app, address, {}, collections);
  };
  ui.frame(draw);
  ui.click(60, 22, draw);
  // One more frame draws the opened list, whose items are then found by their role and name.
  ui.frame(draw);
  const std::optional<Rect> empty = a11y_rect(ui.memory(), A11yRole::MenuItem, "Empty");
  ASSERT_TRUE(empty) << "a collection without modes is listed";
  ASSERT_TRUE(a11y_rect(ui.memory(), A11yRole::MenuItem, "State"));
  // Clicks the middle of the item, wherever the layout has put it.
  ui.click((empty->min_x + empty->max_x) / 2, (empty->min_y + empty->max_y) / 2, draw);
  EXPECT_FALSE(app.last_error) << "choosing it runs nothing";
  // Looked up anew after the click: finding the item again shows that the list is still drawn.
  const std::optional<Rect> state = a11y_rect(ui.memory(), A11yRole::MenuItem, "State");
  ASSERT_TRUE(state) << "and the list stays open";
  ui.click((state->min_x + state->max_x) / 2, (state->min_y + state->max_y) / 2, draw);
  // The action was written, as one undo step.
  const auto& now = app.engine.active_tab()->document->node(f.layer)->rare().interactions[0].actions[0];
  // The "set count" action at path {0} is replaced by one of another kind, with the first mode of
  // "State".
  EXPECT_EQ(now, (Action{Action::SetVariableMode{"C:1", "m1"}})) << app.last_error.value_or("");
  // The count also proves that the click on "Empty" ran no command.
  EXPECT_EQ(app.engine.active_tab()->undo.size(), 1u);
  // The list closes during the click, so another frame is needed before its items are gone from
  // the record.
  ui.frame(draw);
  EXPECT_FALSE(a11y_rect(ui.memory(), A11yRole::MenuItem, "State")) << "the list closed";
}

}  // namespace
}  // namespace sketvane::ui
