// Conditions as builder rows and as checked text, and the set-variable
// editor's switches between a fixed value and an expression.

#include "ui/prototype/proto_conditions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/variables/expr_eval.hpp"
#include "doc/variables/expr_parser.hpp"

namespace sketvane::ui {
namespace {

using doc::Action;
using doc::Expr;
using doc::ExprOp;
using VV = doc::VariableValue;

// count (a number, 2), done (a boolean, false), tint (a colour), label (text).
struct Vars {
  // Mutable only while the constructor fills it; the tests hold the fixture as const and pass this
  // member to the functions under test.
  doc::Variables v;
  Vars() {
    doc::Collection c;
    c.id = "C:1";
    c.name = "State";
    c.modes = {{"M:1", "Default"}};
    v.collections.mut().push_back(std::move(c));
    // Files each variable under collection C:1 with a single value for mode M:1. Both ids must
    // match the collection built above, as that mode is the only one holding a value.
    const auto add = [&](std::string id, std::string name, doc::VariableType type, VV value) {
      doc::Variable var;
      var.id = std::move(id);
      var.name = std::move(name);
      var.collection = "C:1";
      var.resolved_type = type;
      var.values.emplace("M:1", std::move(value));
      v.variables.push_back(std::move(var));
    };
    // These starting values are what the fallbacks return later: where a test expects the current
    // value of count it gets 2, and for done it gets false.
    add("V:count", "count", doc::VariableType::Number, VV{VV::Number{2}});
    add("V:done", "done", doc::VariableType::Boolean, VV{VV::Boolean{false}});
    add("V:tint", "tint", doc::VariableType::Color, VV{VV::Color{doc::Color{0, 1, 0, 1}}});
    add("V:label", "label", doc::VariableType::String, VV{VV::String{"hi"}});
  }
  // Takes the result without checking it, so it suits only text known to parse. Names are resolved
  // against this fixture's variables, which lets tests write count and compare with V:count.
  Expr parse(std::string_view text) const { return doc::parse_expr(text, v).value(); }
  // Dereferences the lookup directly, so the id must exist. The reference points into the fixture
  // and must not outlive it.
  const doc::Variable& var(std::string_view id) const { return *doc::variable_by_id(v, id); }
};

TEST(ConditionBlocks, LabelsAndTheElseBlock) {
  // Three blocks start without a condition and only the first two are given one, which leaves the
  // last as the else block.
  std::vector<doc::ConditionalBlock> blocks(3);
  blocks[0].condition = Expr::boolean(true);
  blocks[1].condition = Expr::boolean(false);
  EXPECT_EQ(block_label(blocks, 0), "If");
  EXPECT_EQ(block_label(blocks, 1), "Else if");
  EXPECT_EQ(block_label(blocks, 2), "Else");
  EXPECT_TRUE(has_else_block(blocks));
  // Dropping the last block leaves one with a condition at the end, so the same list no longer has
  // an else block.
  blocks.pop_back();
  EXPECT_FALSE(has_else_block(blocks));
  EXPECT_FALSE(has_else_block({}));
  // A missing condition outweighs the position: block 0 would be "If", yet without a condition it
  // reads "Else".
  const std::vector<doc::ConditionalBlock> only_else(1);
  EXPECT_EQ(block_label(only_else, 0), "Else");
}

TEST(ConditionBuilder, WhichConditionsHaveARowAndTheRoundTrip) {
  const Vars f;
  struct Case {
    const char* text;
    bool row;
  };
  // A row holds one operator with a variable on its left. So a bare "done" has no row, nor has a
  // sum or a constant on the left, a nested "not", or two comparisons joined by "and". The right
  // side may be another variable, as in "count == label".
  const Case cases[] = {
      {"count >= 3", true},      {"not done", true},         {"done and done", true},  {"count == label", true},
      {"done", false},           {"not not done", false},    {"count + 1 > 2", false}, {"3 < count", false},
      {"count >= 3 and not done", false},
  };
  for (const Case& c : cases) {
    const Expr e = f.parse(c.text);
    const std::optional<ConditionRow> row = condition_row(e);
    EXPECT_EQ(row.has_value(), c.row) << c.text;
    if (row) {
      // The way back must give an equal expression, otherwise merely showing a condition as a row
      // and writing it again would alter it.
      EXPECT_EQ(builder_condition_expr(*row), e) << c.text;
    }
  }
  EXPECT_EQ(condition_row(f.parse("not done")), (ConditionRow{"V:done", ExprOp::Not, std::nullopt}));
}

TEST(ConditionBuilder, OperatorsByTypeAndTheRightSideTheyLeave) {
  const Vars f;
  EXPECT_EQ(builder_operators(doc::VariableType::Number).size(), 6u);
  EXPECT_EQ(builder_operators(doc::VariableType::Boolean).size(), 5u);
  EXPECT_EQ(builder_operators(doc::VariableType::Color).size(), 2u);
  EXPECT_EQ(builder_operators(doc::VariableType::String).size(), 2u);
  // A missing variable still gets two operators, as many as a colour or a text, so the list is not
  // empty.
  EXPECT_EQ(builder_operators(std::nullopt).size(), 2u);
  EXPECT_EQ(operator_label(ExprOp::GreaterOrEqual), ">=");
  EXPECT_EQ(operator_label(ExprOp::Not), "not");

  const ConditionRow ge{"V:count", ExprOp::GreaterOrEqual, VV{VV::Number{3}}};
  EXPECT_EQ(builder_row_with_op(ge, ExprOp::Less, f.v), (ConditionRow{"V:count", ExprOp::Less, VV{VV::Number{3}}}));
  const ConditionRow not_done{"V:done", ExprOp::Not, std::nullopt};
  // A "not" row has no right side to carry over, so the comparison takes the current value of
  // done, which is false.
  EXPECT_EQ(builder_row_with_op(not_done, ExprOp::Equals, f.v),
            (ConditionRow{"V:done", ExprOp::Equals, VV{VV::Boolean{false}}}));
  // No variable has the id "gone", so there is no current value to take and the right side becomes
  // true.
  EXPECT_EQ(builder_row_with_op(ConditionRow{"gone", ExprOp::Not, std::nullopt}, ExprOp::Equals, f.v).right,
            (VV{VV::Boolean{true}}));
  // Moving to "not" discards the 3, since that operator takes no right side.
  EXPECT_EQ(builder_row_with_op(ge, ExprOp::Not, f.v).right, std::nullopt);
  // Detaching a bound right side puts the left variable's value back.
  EXPECT_EQ(detached_value(ConditionRow{"V:count", ExprOp::GreaterOrEqual, VV{VV::Alias{"V:label"}}}, f.v),
            (VV{VV::Number{2}}));
  EXPECT_EQ(detached_value(ConditionRow{"gone", ExprOp::Equals, VV{VV::Alias{"V:label"}}}, f.v), (VV{VV::Boolean{true}}));
}

TEST(ConditionText, OnlyNewTrueOrFalseConditionsAreStored) {
  const Vars f;
  const std::optional<Expr> stored = f.parse("count >= 3");
  struct Case {
    const char* typed;
    bool stores;
    // "-" means that no error may be set; otherwise an error must be present and begin with this
    // text.
    std::string error_start;
  };
  const Case cases[] = {
      {"count + 1", false, "A condition must be true or false, not a number"},
      {"tint", false, "A condition must be true or false, not a colour"},
      {"label", false, "A condition must be true or false, not text"},
      {"count >=", false, ""},  // the parser's own message
      {"nobody > 1", false, ""},
      {"count  >=   3", false, "-"},  // the stored condition again: nothing, no error
      {"count >= 4", true, "-"},
  };
  for (const Case& c : cases) {
    // The comparison with the stored condition is made on parsed expressions, not on text, so
    // "count  >=   3" with its extra spaces counts as unchanged.
    const ExprCheck check = check_condition_text(c.typed, f.v, stored);
    EXPECT_EQ(check.store.has_value(), c.stores) << c.typed;
    if (c.error_start == "-") {
      EXPECT_FALSE(check.error) << c.typed;
    } else {
      // Must be an ASSERT, because the next line dereferences the error; a failure here leaves the
      // test and skips the remaining cases.
      ASSERT_TRUE(check.error) << c.typed;
      EXPECT_TRUE(check.error->starts_with(c.error_start)) << *check.error;
    }
  }
  // The loop checks only that something is stored; this checks that it is the typed condition.
  EXPECT_EQ(check_condition_text("count >= 4", f.v, stored).store, f.parse("count >= 4"));
}

TEST(SetVariable, ExpressionsFitTheVariablesType) {
  const Vars f;
  EXPECT_EQ(check_value_text("count + 1", f.v, doc::VariableType::Number, f.parse("count")).store,
            f.parse("count + 1"));
  // A comparison gives true or false, which does not fit a number variable, so the result carries
  // a message and nothing to store.
  const ExprCheck wrong = check_value_text("count > 1", f.v, doc::VariableType::Number, f.parse("count"));
  EXPECT_FALSE(wrong.store);
  ASSERT_TRUE(wrong.error);
  EXPECT_TRUE(wrong.error->starts_with("This gives ")) << *wrong.error;
  // Typing the stored expression again yields neither an expression nor an error, which is how a
  // caller can tell that there is nothing to send.
  EXPECT_EQ(check_value_text("count", f.v, doc::VariableType::Number, f.parse("count")), ExprCheck{});
}

TEST(SetVariable, SwitchingBetweenAFixedValueAndAnExpression) {
  const Vars f;
  const doc::Variable& count = f.var("V:count");
  // By name: every write names the variable by id; the expression starts as the variable.
  const Action::SetVariable by_name{"count", VV{VV::Number{7}}, std::nullopt};
  // The fixed 7 stays beside the new expression, so switching back can return to it when the
  // expression is not a constant.
  EXPECT_EQ(with_expression_start(by_name, count),
            (Action{Action::SetVariable{"V:count", VV{VV::Number{7}}, Expr::alias("V:count")}}));
  struct Case {
    const char* name;
    Action::SetVariable set;
    VV fixed;
  };
  // The cases follow the order of preference. The constant 5 wins over the stored 7; "count + 1"
  // is no constant, so 7 is kept; with nothing stored the current 2 is used, and the text "x"
  // cannot serve as a number, so it also ends at 2.
  const Case cases[] = {
      {"a constant expression", {"V:count", VV{VV::Number{7}}, Expr::number(5)}, VV{VV::Number{5}}},
      {"keeps the stored value", {"V:count", VV{VV::Number{7}}, f.parse("count + 1")}, VV{VV::Number{7}}},
      {"else the current value", {"V:count", std::nullopt, f.parse("count + 1")}, VV{VV::Number{2}}},
      {"a constant of another type", {"V:count", std::nullopt, Expr::string("x")}, VV{VV::Number{2}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(with_fixed_value(c.set, count, f.v), (Action{Action::SetVariable{"V:count", c.fixed, std::nullopt}}))
        << c.name;
  // The value shown: read as the variable's type, else its current value.
  EXPECT_EQ(shown_fixed_value(VV{VV::String{"abc"}}, count, f.v), (VV{VV::Number{2}}));
  // Text that reads as a number is converted, so "12" shows as 12, while "abc" above falls back to
  // 2.
  EXPECT_EQ(shown_fixed_value(VV{VV::String{"12"}}, count, f.v), (VV{VV::Number{12}}));
  EXPECT_EQ(shown_fixed_value(VV{VV::Number{4}}, count, f.v), (VV{VV::Number{4}}));
  EXPECT_EQ(shown_fixed_value(std::nullopt, count, f.v), (VV{VV::Number{2}}));
}

TEST(SetVariable, ATypedColourCountsOnlyWhenItChangesTheHexDigits) {
  const doc::Color green{0, 1, 0, 1};
  EXPECT_FALSE(typed_colour("#00ff00", green));
  EXPECT_FALSE(typed_colour("not a colour", green));
  // Three digits without "#" are accepted, each standing for a doubled one: f00 is ff0000, full
  // red.
  EXPECT_EQ(typed_colour("f00", green), (doc::Color{1, 0, 0, 1}));
}

// The field shows six digits only: a see-through value keeps its opacity
// when its colour is typed, and a text with its own opacity brings it.
TEST(SetVariable, ATypedColourKeepsTheValuesOpacity) {
  const doc::Color veil{0, 1, 0, 0.5f};
  EXPECT_EQ(typed_colour("f00", veil), (doc::Color{1, 0, 0, 0.5f}));
  EXPECT_FALSE(typed_colour("00FF00", veil)) << "the same colour at the same opacity is no change";
  // The last two digits are the opacity: hex 40 is 64 of 255, about 0.25. The colour digits equal
  // the shown ones, so the opacity alone makes this a change.
  const std::optional<doc::Color> quarter = typed_colour("00FF0040", veil);
  ASSERT_TRUE(quarter);
  EXPECT_NEAR(quarter->a, 64.0f / 255.0f, 1e-6f);
}

}  // namespace
}  // namespace sketvane::ui
