/*
 * Checks the operator codec both ways: an operator must write as its exact quoted name and read
 * back from it, while other spellings, numbers and null must fail with a precise error.
 */
#include "doc/variables/expr_op_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

// Compared verbatim inside the expected errors, so its order must be that of the codec's name
// list.
constexpr std::string_view kOps =
    "one of `add`, `subtract`, `multiply`, `divide`, `equals`, `notEqual`, `less`, `lessOrEqual`, `greater`, "
    "`greaterOrEqual`, `and`, `or`, `not`, `negate`";

// The operators' names follow their stored codes.
TEST(ExprOpJson, NamesFollowTheStoredCodes) {
  // Pairs are spelled out instead of cast from an index, so a shift between enumerators and names
  // fails here.
  const std::vector<std::pair<ExprOp, std::string_view>> ops = {
      {ExprOp::Add, "add"},
      {ExprOp::Subtract, "subtract"},
      {ExprOp::Multiply, "multiply"},
      {ExprOp::Divide, "divide"},
      {ExprOp::Equals, "equals"},
      {ExprOp::NotEqual, "notEqual"},
      {ExprOp::Less, "less"},
      {ExprOp::LessOrEqual, "lessOrEqual"},
      {ExprOp::Greater, "greater"},
      {ExprOp::GreaterOrEqual, "greaterOrEqual"},
      {ExprOp::And, "and"},
      {ExprOp::Or, "or"},
      {ExprOp::Not, "not"},
      {ExprOp::Negate, "negate"},
  };
  for (const auto& [op, name] : ops) {
    const std::string quoted = "\"" + std::string(name) + "\"";
    EXPECT_EQ(value_text(op), quoted);
    EXPECT_EQ(file_text(op), quoted);
    EXPECT_EQ(read_value<ExprOp>(quoted), op) << name;
    EXPECT_EQ(read_text<ExprOp>(quoted), op) << name;
    // A one-key object with null content is also accepted: {"add":null} reads as Add.
    EXPECT_EQ(read_content<ExprOp>("{" + quoted + ":null}"), op) << name;
  }
}

TEST(ExprOpJson, RefusedShapesAndNames) {
  // `Add` fails on case alone. {"add":[]} gets past the name and fails on its content, and 2 is
  // not taken as an operator's index.
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {R"("+")", "unknown variant `+`, expected " + std::string(kOps)},
      {R"("Add")", "unknown variant `Add`, expected " + std::string(kOps)},
      {R"("not_equal")", "unknown variant `not_equal`, expected " + std::string(kOps)},
      {R"({"add":[]})", "invalid type: sequence, expected unit"},
      {"2", "invalid type: integer `2`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
  };
  for (const auto& [input, error] : cases) EXPECT_EQ(error_of(read_value<ExprOp>(input)), error) << input;
}

}  // namespace
}  // namespace sketvane::doc
