// Numbers in fields: how they are written, what a typed entry does to the
// value, and the arithmetic of dragging and stepping.

#include "ui/widgets/field_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sketvane::ui {
namespace {

// The rows reach each kind of result: a rounded fraction, a whole number, both saturated ends and
// the empty text. -0.001 guards against printing "-0".
TEST(FormatFieldNumber, RoundsToTwoDecimalsAndDropsWholeFractions) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {12, "12"},
      {12.3456, "12.35"},
      {0.1 + 0.2, "0.3"},
      {-0.001, "0"},
      {-2.5, "-2.5"},
      {0.12345, "0.12"},
      {1.005, "1"},  // 1.005 is stored just below: rounds down
      {99.999999999, "100"},
      {1e300, "9223372036854775807"},  // whole, saturated
      {-1e300, "-9223372036854775808"},
      {1234567.25, "1234567.25"},
      {inf, ""},
      {std::nan(""), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(format_field_number(c.value), c.text) << c.value;
}

// Finite operands are not enough: 1e308 times 10 overflows to infinity, so the result has to be
// checked as well as the operand.
TEST(ApplyFieldOp, RefusesDivisionByZeroAndResultsThatAreNotFinite) {
  EXPECT_EQ(apply_field_op(10, ArithOp::Add, 5), 15.0);
  EXPECT_EQ(apply_field_op(10, ArithOp::Multiply, 0.5), 5.0);
  EXPECT_EQ(apply_field_op(10, ArithOp::Divide, 4), 2.5);
  EXPECT_FALSE(apply_field_op(10, ArithOp::Divide, 0));
  EXPECT_FALSE(apply_field_op(10, ArithOp::Add, std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(apply_field_op(1e308, ArithOp::Multiply, 10));
}

// The exact comparisons rely on the final rounding to six decimals; without it 0.1 + 0.2 would
// miss 0.3.
TEST(ScrubValue, SnapsToTheQuantumAndFallsBackToTheStart) {
  EXPECT_EQ(scrub_value(5, 10, 1, false), 15);
  EXPECT_EQ(scrub_value(5, 10.4, 1, false), 15);      // whole steps only
  EXPECT_EQ(scrub_value(5, 0.96, 1, true), 6);        // Alt: quantum 0.1
  EXPECT_EQ(scrub_value(0.1, 0.2, 0.1, false), 0.3);  // six decimals: 0.1 + 0.2 is 0.3
  // Step 0.1 with Alt gives a quantum of 0.01, so 0.03 is three quanta. The comparison allows a
  // few units in the last place.
  EXPECT_DOUBLE_EQ(scrub_value(1, 0.03, 0.1, true), 1.03);
  // Zero, negative and NaN steps all fail the same "greater than zero" test and leave the start
  // value.
  EXPECT_EQ(scrub_value(5, 10, 0, false), 5);
  EXPECT_EQ(scrub_value(5, 10, -1, false), 5);
  EXPECT_EQ(scrub_value(5, 10, std::nan(""), false), 5);
  EXPECT_EQ(scrub_value(1e308, 1e308, 1e308, false), 1e308);  // overflow keeps the start
  EXPECT_EQ(scrub_rate(false, false), 1);
  EXPECT_EQ(scrub_rate(true, false), 10);
  EXPECT_EQ(scrub_rate(false, true), 0.1);
  EXPECT_EQ(scrub_rate(true, true), 1);
}

// After the first row, each field_steps row breaks one condition for using the nudge: the unit,
// the step, the presence of a pair, a positive small amount, a finite large amount. The fallback
// is then step and ten times step.
TEST(FieldSteps, NudgeAmountsOnlyForPlainUnitlessFieldsOfStepOne) {
  const std::pair<double, double> nudge{2, 20};
  EXPECT_EQ(field_steps(1, "", nudge), (FieldSteps{2, 20}));
  EXPECT_EQ(field_steps(1, "%", nudge), (FieldSteps{1, 10}));
  EXPECT_EQ(field_steps(10, "", nudge), (FieldSteps{10, 100}));
  EXPECT_EQ(field_steps(1, "", std::nullopt), (FieldSteps{1, 10}));
  EXPECT_EQ(field_steps(1, "", std::pair{0.0, 20.0}), (FieldSteps{1, 10}));
  EXPECT_EQ(field_steps(1, "", std::pair{2.0, std::numeric_limits<double>::infinity()}), (FieldSteps{1, 10}));
  EXPECT_EQ(stepped_value(0.1, 0.2), 0.3);
  // The sum overflows to infinity, so the old value must survive the step.
  EXPECT_EQ(stepped_value(1e308, 1e308), 1e308);
}

// The steps share one memory and build on each other, so their order matters: each flag check
// follows a call that had to flip the flag left by the previous one.
TEST(FieldEditMemory, BeginStoresBufferKeptTextAndSelectAll) {
  WidgetMemory memory;
  const WidgetId field = widget_id("f"), edit = child_id(field, "editing"), kept = child_id(field, "kept");
  begin_field_edit(memory, edit, std::string("12.5"), kept, 12.5, field, false);
  EXPECT_EQ(memory.get<std::string>(edit), "12.5");
  EXPECT_EQ(memory.get<std::string>(kept), "12.5");
  EXPECT_TRUE(read_select_all(memory, field));

  // Starting again under the same ids must overwrite the earlier "12.5" texts with empty ones, not
  // leave them behind. Starting by typing clears the flag, since a selected buffer would lose its
  // first character to the next one.
  begin_field_edit(memory, edit, std::nullopt, kept, std::nullopt, field, true);
  EXPECT_EQ(memory.get<std::string>(edit), "");
  EXPECT_EQ(memory.get<std::string>(kept), "");
  EXPECT_FALSE(read_select_all(memory, field));

  store_field_edit_text(memory, kept, "11", field);
  EXPECT_EQ(memory.get<std::string>(kept), "11");
  EXPECT_TRUE(read_select_all(memory, field));

  // Has to run before the store below, as it checks that a memory without amounts yields none.
  EXPECT_FALSE(read_field_nudge(memory));
  store_field_nudge(memory, 1, 10);
  EXPECT_EQ(read_field_nudge(memory), (std::pair<double, double>{1, 10}));
}

}  // namespace
}  // namespace sketvane::ui
