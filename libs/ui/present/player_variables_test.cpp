/*
 * Checks how the player assigns variables, switches modes, picks conditional blocks and keeps its
 * changes apart from the editor's document. The tests share one fixture in which an id of one
 * entry equals the name of another, so the order of look-ups shows in the results. The earlier
 * tests call the player functions directly on copied documents and compare the returned bool with
 * the stored values. The last one goes through run_prototype_actions and a PresentState, where a
 * new document version and a restart must both bring the authored values back.
 */
#include "ui/present/player_variables.hpp"

#include <gtest/gtest.h>

#include "doc/variables/expr_parser.hpp"
#include "engine/styles/resolution.hpp"
#include "ui/present/present_actions.hpp"
#include "ui/present/present_test_support.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;
using doc::VariableType;
using doc::VariableValue;

VariableValue num(double v) { return {VariableValue::Number{v}}; }
VariableValue text(std::string v) { return {VariableValue::String{std::move(v)}}; }
VariableValue flag(bool v) { return {VariableValue::Boolean{v}}; }

// A page with a theme collection (Light, Dark) and a few variables.
struct Vars : Proto {
  NodeId screen = frame("Screen", 0, 0, 400, 800);
  NodeId group = add(screen, doc::NodeKind::Group{}, "Group", 0, 0, 10, 10);
  NodeId box = rect(group, "Box", 0, 0, 10, 10);
  Vars() {
    // Pairs are id, then name. "Dark" is the id of the second mode and the name of the third, so a
    // look-up by that text could land on either.
    d.variables.collections = {doc::Collection{"c", "Theme", {{"light", "Light"}, {"Dark", "Other"}, {"dark", "Dark"}},
                                               std::nullopt}};
    // "count" is the name of v1 and also the id of the third variable. The modes of alpha hold
    // 100, 25 and 50, so a bound opacity of 1, 0.25 or 0.5 tells which mode was used.
    d.variables.variables = {
        make_variable("v1", "count", VariableType::Number, {{"light", num(2)}, {"dark", num(2)}}),
        make_variable("v2", "label", VariableType::String, {{"light", text("a")}}),
        make_variable("count", "shadow", VariableType::Number, {{"light", num(9)}}),
        make_variable("v4", "alpha", VariableType::Number, {{"light", num(100)}, {"Dark", num(25)}, {"dark", num(50)}}),
    };
  }
  // The source must parse, because the result is dereferenced unchecked. Names resolve against the
  // fixture's variables, not those of a copy a test has edited.
  doc::Expr expr(std::string_view source) { return *doc::parse_expr(source, d.variables); }
};

TEST(PlayerVariables, ValuesAreReadInTheVariablesType) {
  struct Row {
    VariableType type;
    VariableValue in;
    std::optional<VariableValue> want;
  };
  // An empty want means the value cannot be read in that type. Units are dropped without scaling,
  // so 50% gives 50 and not 0.5, and the text "true" has to match in case to count as true.
  const Row rows[] = {
      {VariableType::Number, text("12px"), num(12)},
      {VariableType::Number, text("50%"), num(50)},
      {VariableType::Number, flag(true), std::nullopt},
      {VariableType::String, num(3), text("3")},
      {VariableType::String, num(2.5), text("2.5")},
      {VariableType::String, flag(false), text("false")},
      {VariableType::Boolean, text("yes"), flag(false)},
      {VariableType::Boolean, text("TRUE"), flag(false)},
      {VariableType::Boolean, text("true"), flag(true)},
      {VariableType::Boolean, num(0), flag(false)},
      {VariableType::Boolean, num(-2), flag(true)},
      {VariableType::Color, num(5), std::nullopt},
      {VariableType::Color, text("#FF0000"), VariableValue{VariableValue::Color{{1, 0, 0, 1}}}},
      {VariableType::Color, VariableValue{VariableValue::Alias{"v1"}}, std::nullopt},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(value_for_variable(r.type, r.in), r.want) << VariableValue::display(r.in);
  }
}

TEST(PlayerVariables, SetVariableWritesEveryModeItHolds) {
  Vars v;
  doc::Document d = v.d;
  // The literal text is converted once and stored as the number 12 in both modes of v1, though no
  // mode was named.
  EXPECT_TRUE(player_set_variable(d, v.box, "count", text("12px"), std::nullopt, nullptr));
  EXPECT_EQ(d.variables.variables[0].values.at("light"), num(12)) << "the name of v1 comes first in order";
  EXPECT_EQ(d.variables.variables[0].values.at("dark"), num(12));
  EXPECT_EQ(d.variables.variables[2].values.at("light"), num(9));
  EXPECT_TRUE(player_set_variable(d, v.box, "label", text("b"), std::nullopt, nullptr));
  EXPECT_FALSE(d.variables.variables[1].values.contains("dark")) << "a mode without a value gets none";
  EXPECT_FALSE(player_set_variable(d, v.box, "missing", num(1), std::nullopt, nullptr));
  // A boolean has no reading as a number, so the assignment is refused.
  EXPECT_FALSE(player_set_variable(d, v.box, "count", flag(true), std::nullopt, nullptr));
}

TEST(PlayerVariables, ExpressionsAreSilentWhenTheyFail) {
  Vars v;
  doc::Document d = v.d;
  d.variables.variables.edit()[1].values = {{"light", text("a")}};
  // With one mode left for count and for label, the results below do not depend on which mode is
  // in force: count is 2, so count + 1 is 3.
  d.variables.variables.edit()[0].values = {{"light", num(2)}};
  EXPECT_TRUE(player_set_variable(d, v.box, "label", std::nullopt, v.expr("count + 1"), nullptr));
  EXPECT_EQ(d.variables.variables[1].values.at("light"), text("3")) << "a number result into a text variable";
  const doc::Document before = d;
  EXPECT_FALSE(player_set_variable(d, v.box, "count", std::nullopt, v.expr("count / 0"), nullptr));
  // By now label holds the text 3. Literal text such as 12px converts to a number, but text that
  // comes out of an expression is refused for a number variable.
  EXPECT_FALSE(player_set_variable(d, v.box, "count", std::nullopt, v.expr("label"), nullptr)) << "type mismatch";
  EXPECT_EQ(d.variables, before.variables);
}

TEST(PlayerVariables, ModesApplyToThePageAndItsTopLevelChoices) {
  Vars v;
  v.node(v.screen).rare_mut().var_modes["c"] = "light";
  // The group lies inside the screen, so it stands for the deeper layers whose choice must
  // survive, while the screen's own choice is replaced.
  v.node(v.group).rare_mut().var_modes["c"] = "light";
  doc::Document d = v.d;
  EXPECT_TRUE(player_set_variable_mode(d, v.screen, "Theme", "Dark", nullptr));
  EXPECT_EQ(d.node(1)->rare().var_modes.at("c"), "Dark") << "the id match wins over the name";
  EXPECT_EQ(d.node(v.screen)->rare().var_modes.at("c"), "Dark");
  EXPECT_EQ(d.node(v.group)->rare().var_modes.at("c"), "light") << "deeper layers keep their own choice";
  EXPECT_FALSE(player_set_variable_mode(d, v.screen, "Theme", "Sepia", nullptr));
  EXPECT_FALSE(player_set_variable_mode(d, v.screen, "Nope", "Dark", nullptr));
}

TEST(PlayerVariables, ConditionalsTakeTheFirstTrueBlock) {
  Vars v;
  const Action first = navigate(1), second = back(), third = close_overlay();
  // The first condition fails on the division by zero and the second yields the number 1, which
  // does not count as true. The block without a condition is the Else.
  const std::vector<doc::ConditionalBlock> blocks = {
      {v.expr("count / 0 > 1"), {first}}, {v.expr("count - 1"), {second}}, {std::nullopt, {third}}};
  auto chosen = choose_conditional_actions(v.d, v.box, blocks);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], third) << "an error and a number pass on to the Else block";
  const std::vector<doc::ConditionalBlock> always = {{std::nullopt, {first}}, {std::nullopt, {second}}};
  EXPECT_EQ(choose_conditional_actions(v.d, v.box, always), std::vector<Action>{first});
  // The condition 2 > 5 is false and there is no Else block, which leaves no actions.
  EXPECT_TRUE(choose_conditional_actions(v.d, v.box, {{v.expr("count > 5"), {first}}}).empty());
}

TEST(PlayerVariables, ResolvingTheReachedLayersGivesTheWholeDocumentsResult) {
  Vars v;
  // Layers bound to the variable in several modes, and many that are not.
  std::vector<NodeId> bound;
  // Odd layers bind by id and even ones by name, and every third layer picks the dark mode itself,
  // so both kinds of binding meet both sources of a mode.
  for (int i = 0; i < 20; ++i) {
    const NodeId r = v.rect(v.screen, "R", i, 0, 1, 1);
    v.node(r).rare_mut().bound["opacity"] = i % 2 ? "v4" : "alpha";
    if (i % 3 == 0) v.node(r).rare_mut().var_modes["c"] = "dark";
    bound.push_back(r);
  }
  for (int i = 0; i < 50; ++i) v.rect(v.screen, "Plain", i, 5, 1, 1);
  // Resolving before the two copies are made gives them the same starting opacities, so a later
  // difference can come only from the steps under test.
  engine::resolve_variables(v.d, std::nullopt);
  engine::BindingReach reach;
  doc::Document scoped = v.d, whole = v.d;
  auto same = [&](const char* step) {
    for (NodeId id : bound) EXPECT_EQ(scoped.node(id)->opacity, whole.node(id)->opacity) << step << " " << id;
  };
  ASSERT_TRUE(player_set_variable_mode(scoped, v.screen, "c", "Dark", &reach));
  ASSERT_TRUE(player_set_variable_mode(whole, v.screen, "c", "Dark", nullptr));
  same("mode");
  EXPECT_EQ(scoped.node(bound[0])->opacity, 0.5f) << "its own choice";
  EXPECT_EQ(scoped.node(bound[1])->opacity, 0.25f) << "the page's new mode";
  // The same reach object serves a second change here, so this also checks that it still holds
  // after the mode switch.
  ASSERT_TRUE(player_set_variable(scoped, v.box, "alpha", num(75), std::nullopt, &reach));
  ASSERT_TRUE(player_set_variable(whole, v.box, "alpha", num(75), std::nullopt, nullptr));
  same("value");
  EXPECT_EQ(scoped.node(bound[1])->opacity, 0.75f);
  EXPECT_EQ(scoped.nodes().size(), whole.nodes().size());
}

TEST(PlayerVariables, PlayingNeverTouchesTheEditorsVersionAndRestartRestoresIt) {
  Vars v;
  const NodeId bound = v.rect(v.screen, "Bound", 0, 0, 10, 10);
  v.node(bound).rare_mut().bound["opacity"] = "alpha";
  engine::resolve_variables(v.d, std::nullopt);
  const auto editor = v.share();
  PresentState s = present_new(v.screen);
  present_set_document(s, editor, 0);
  ActionContext c{.source = v.box};
  EXPECT_TRUE(run_prototype_actions(s, {Action::SetVariable{"alpha", num(20), std::nullopt}}, c, 0));
  // The name Other belongs to the mode with id Dark. The assignment before wrote 20 into all three
  // modes of alpha, so the switch leaves the opacity at 0.2.
  EXPECT_TRUE(run_prototype_actions(s, {Action::SetVariableMode{"Theme", "Other"}}, c, 0));
  EXPECT_FLOAT_EQ(s.shown_document->node(bound)->opacity, 0.2f);
  // Without a chosen mode the editor's layer shows the light value, 100, as opacity 1.
  EXPECT_FLOAT_EQ(editor->node(bound)->opacity, 1.0f);
  EXPECT_EQ(editor->variables, v.d.variables);
  EXPECT_FALSE(editor->node(1)->rare().var_modes.contains("c"));
  // A new version of the document keeps the frame and resets the variables.
  v.node(v.box).name = "Renamed";
  present_set_document(s, v.share(), 1);
  EXPECT_EQ(s.current_frame, v.screen);
  EXPECT_EQ(s.player_document->variables, v.d.variables);
  // The variable is changed again first, since otherwise the restart would have nothing to
  // restore.
  EXPECT_TRUE(run_prototype_actions(s, {Action::SetVariable{"alpha", num(20), std::nullopt}}, c, 0));
  restart_at(s, v.screen, 1);
  EXPECT_EQ(s.player_document->variables, v.d.variables);
  EXPECT_FLOAT_EQ(s.shown_document->node(bound)->opacity, 1.0f);
}

}  // namespace
}  // namespace sketvane::ui
