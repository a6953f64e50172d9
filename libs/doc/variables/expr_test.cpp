/*
 * Pins down the value semantics of Expr trees: copies share no nodes, equality walks the whole
 * tree, and the numeric codes of operators and variant alternatives stay put. Trees are built
 * through the factory functions of Expr, and a nested sample tree serves the copy test and the
 * first equality case.
 */
#include "doc/variables/expr.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

// (count + 1) * -x == theme[dark] and mode(Theme)
Expr sample() {
  return Expr::op(ExprOp::And,
                  {Expr::op(ExprOp::Equals,
                            {Expr::op(ExprOp::Multiply,
                                      {Expr::op(ExprOp::Add, {Expr::alias("V:1"), Expr::number(1)}),
                                       Expr::op(ExprOp::Negate, {Expr::alias("V:2")})}),
                             Expr::in_mode("V:3", "C:1/mode2")}),
                   Expr::mode("C:1")});
}

// Walks And, Equals, Multiply and Add to turn the 1 of (count + 1) into 2. A copy that shared a
// node on this path would change the original too, so the original is compared with a freshly
// built sample.
TEST(Expr, CopyIsDeep) {
  const Expr original = sample();
  Expr copy = original;
  ASSERT_EQ(copy, original);
  auto& and_node = std::get<Expr::Op>(copy.value);
  auto& eq = std::get<Expr::Op>(and_node.args[0].value);
  auto& mul = std::get<Expr::Op>(eq.args[0].value);
  std::get<Expr::Op>(mul.args[0].value).args[1] = Expr::number(2);
  EXPECT_NE(copy, original);
  EXPECT_EQ(original, sample());
}

TEST(Expr, EqualityComparesVariantAndPartsRecursively) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string name;
    Expr a;
    Expr b;
    bool equal;
  };
  // Numbers compare as doubles do: 0.0 equals -0.0, while a tree holding NaN differs even from its
  // own copy.
  const std::vector<Case> cases = {
      {"same tree", sample(), sample(), true},
      {"different operator", Expr::op(ExprOp::Add, {Expr::number(1), Expr::number(2)}),
       Expr::op(ExprOp::Subtract, {Expr::number(1), Expr::number(2)}), false},
      {"different operand count", Expr::op(ExprOp::Add, {Expr::number(1), Expr::number(2)}),
       Expr::op(ExprOp::Add, {Expr::number(1), Expr::number(2), Expr::number(3)}), false},
      {"operand order matters", Expr::op(ExprOp::Add, {Expr::number(1), Expr::number(2)}),
       Expr::op(ExprOp::Add, {Expr::number(2), Expr::number(1)}), false},
      {"NaN never equals", Expr::number(nan), Expr::number(nan), false},
      {"zero equals minus zero", Expr::number(0.0), Expr::number(-0.0), true},
      {"text is not a number", Expr::string("1"), Expr::number(1), false},
      {"alias is not text", Expr::alias("V:1"), Expr::string("V:1"), false},
      {"mode vs in-mode", Expr::mode("C:1"), Expr::in_mode("C:1", ""), false},
      {"in-mode compares both ids", Expr::in_mode("V:1", "m1"), Expr::in_mode("V:1", "m2"), false},
      {"empty operators", Expr::op(ExprOp::Or, {}), Expr::op(ExprOp::Or, {}), true},
  };
  // The trace names the failing row, which the two bools alone would not tell.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
  }
}

// Giving these operators other values, or reordering the alternatives of Expr::value, fails here:
// alias sits at 0, op at 1, mode at 2 and in_mode at 3.
TEST(Expr, OperatorCodesAreStable) {
  EXPECT_EQ(static_cast<int>(ExprOp::Add), 0);
  EXPECT_EQ(static_cast<int>(ExprOp::Equals), 4);
  EXPECT_EQ(static_cast<int>(ExprOp::Or), 11);
  EXPECT_EQ(static_cast<int>(ExprOp::Negate), 13);
  EXPECT_EQ(Expr::alias("x").value.index(), 0u);
  EXPECT_EQ(Expr::op(ExprOp::Not, {}).value.index(), 1u);
  EXPECT_EQ(Expr::mode("c").value.index(), 2u);
  EXPECT_EQ(Expr::in_mode("v", "m").value.index(), 3u);
}

}  // namespace
}  // namespace sketvane::doc
