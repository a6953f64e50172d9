// Typed numeric entries: numbers with units, arithmetic, relative operators
// and percentages, and everything the parser refuses.

#include "ui/typography/numeric_entry.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sketvane::ui {
namespace {

constexpr NumericEntry set(double v) { return {NumericOp::Set, v}; }
constexpr NumericEntry add(double v) { return {NumericOp::Add, v}; }
constexpr NumericEntry mul(double v) { return {NumericOp::Multiply, v}; }
constexpr NumericEntry div(double v) { return {NumericOp::Divide, v}; }
constexpr NumericEntry rejected() { return {}; }

void expect_entry(const std::string& text, bool unit_is_percent, NumericEntry expected) {
  const NumericEntry got = parse_numeric_entry(text, unit_is_percent);
  ASSERT_EQ(got.op, expected.op) << '"' << text << "\" percent unit " << unit_is_percent;
  if (!expected.rejected()) { EXPECT_DOUBLE_EQ(got.operand, expected.operand) << '"' << text << '"'; }
}

TEST(ParseNumericEntry, SetsAddsMultipliesDividesOrRejects) {
  const struct {
    const char* text;
    bool unit_is_percent;
    NumericEntry expected;
  } cases[] = {
      // Numbers and units.
      {"12", false, set(12)},
      {"  12px  ", false, set(12)},
      {"45\xC2\xB0", false, set(45)},
      {"12abc", false, set(12)},  // any letters count as a unit
      {"120px", false, set(120)},
      {"7", false, set(7)},
      {".5", false, set(0.5)},
      {"1,5", false, set(1.5)},
      {"1,000", false, set(1)},  // the comma is a decimal point
      {"1.2.3", false, rejected()},
      {"1e3", false, rejected()},    // "e" is a unit, then "3" is left over
      {"1e5", false, rejected()},
      {"1 000", false, rejected()},  // "000" is left over
      {"5 5", false, rejected()},
      {"abc", false, rejected()},
      {"\xE2\x80\x83" "8\xC2\xA0", false, set(8)},  // Unicode white space around it
      // Arithmetic, left to right with products first.
      {"2+3*4", false, set(14)},
      {"(2+3)*4", false, set(20)},
      {"(1+2)*3", false, set(9)},
      {"10-4-3", false, set(3)},
      {"2--3", false, set(5)},
      {"--5", false, set(5)},
      {"2*-3", false, set(-6)},
      {"- (2)", false, set(-2)},
      {"100/4+5", false, set(30)},
      {"1/0.5", false, set(2)},
      {"(1+2", false, rejected()},
      {"1+2)", false, rejected()},
      {"()", false, rejected()},
      {"2++3", false, rejected()},  // no unary plus inside
      // Division by exactly zero, and results that are not finite.
      {"1/0", false, rejected()},
      {"1/(2-2)", false, rejected()},
      {"0/0", false, rejected()},
      {"1/-0", false, rejected()},
      {"5/(0,0)", false, rejected()},
      {"5+1/(1/0)", false, rejected()},  // not 5: the inner division fails
      // Leading operators.
      {"-5", false, set(-5)},  // a sign, not an operation
      {"  -5 ", false, set(-5)},
      {"+5", false, add(5)},
      {"*2", false, mul(2)},
      {"/4", false, div(4)},
      {"+-2", false, add(-2)},
      {"++2", false, rejected()},
      {"++5", false, rejected()},
      {"+", false, rejected()},
      {"*", false, rejected()},
      {"", false, rejected()},
      {"   ", false, rejected()},
      // A trailing percent sign in a field of another unit scales the value.
      {"50%", false, mul(0.5)},
      {"-10%", false, mul(0.9)},
      {"+10%", false, mul(1.1)},
      {"*200%", false, mul(2)},
      {"*50%", false, mul(0.5)},
      {"/50%", false, div(0.5)},
      {"50 %", false, mul(0.5)},
      {"50%px", false, rejected()},
      {"50%%", false, rejected()},
      {"%", false, rejected()},
      // In a percent field "%" is only the unit.
      {"50%", true, set(50)},
      {"+10%", true, add(10)},
      {"+5%", true, add(5)},
  };
  for (const auto& c : cases) expect_entry(c.text, c.unit_is_percent, c.expected);
}

TEST(ParseNumericEntry, BoundsLengthAndNesting) {
  const auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {std::string(256, '1'), true},
      {"  " + std::string(256, '1') + "  ", true},  // white space around does not count
      {std::string(257, '1'), false},
      {std::string(256, '1') + "%", false},  // 257 bytes whatever they hold
      {"1" + std::string(255, ' ') + "+1", false},
      {nested(32), true},
      {nested(33), false},
      {std::string(32, '-') + "1", true},
      {std::string(33, '-') + "1", false},
      {"-((((" + std::string(28, '-') + "1))))", false},  // minus signs and parentheses add up
      {std::string(200, '(') + "1", false},  // far beyond the limit, without exhausting the stack
  };
  for (const auto& c : cases) EXPECT_EQ(!parse_numeric_entry(c.text, false).rejected(), c.accepted) << c.text;
}

TEST(ParseNumericEntry, RejectsAnOverflowingResult) {
  const std::string nines(100, '9');
  EXPECT_EQ(parse_numeric_entry(nines + "*" + nines, false).op, NumericOp::Set);  // 1e200 is finite
  EXPECT_TRUE(parse_numeric_entry(nines + "*" + nines + "*" + nines + "*" + nines, false).rejected());
  EXPECT_TRUE(parse_numeric_entry("(" + nines + "*" + nines + "*" + nines + ")-1", false).rejected());
  // The relative operation of a valid entry keeps its code.
  EXPECT_EQ(add(1).arith(), ArithOp::Add);
  EXPECT_EQ(div(1).arith(), ArithOp::Divide);
  EXPECT_FALSE(set(1).arith());
  EXPECT_FALSE(rejected().arith());
}

}  // namespace
}  // namespace sketvane::ui
