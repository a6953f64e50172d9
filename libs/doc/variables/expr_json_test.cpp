#include "doc/variables/expr_json.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/content.hpp"
#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

constexpr std::string_view kKinds = "one of `value`, `op`, `mode`, `inMode`";
constexpr std::string_view kOps =
    "one of `add`, `subtract`, `multiply`, `divide`, `equals`, `notEqual`, `less`, `lessOrEqual`, `greater`, "
    "`greaterOrEqual`, `and`, `or`, `not`, `negate`";
constexpr std::string_view kSingleKey = "invalid value: map, expected map with a single key";

Expr count_at_least_3() { return Expr::op(ExprOp::GreaterOrEqual, {Expr::alias("V1"), Expr::number(3)}); }

// ---- writing

TEST(ExprJson, WrittenForms) {
  struct Case {
    Expr expr;
    std::string_view value;  // keys in byte order
    std::string_view file;   // keys in declaration order
  };
  const std::vector<Case> cases = {
      {Expr::op(ExprOp::Add, {Expr::number(3), Expr::number(4)}),
       R"({"op":{"args":[{"value":{"type":"number","value":3.0}},{"value":{"type":"number","value":4.0}}],"op":"add"}})",
       R"({"op":{"op":"add","args":[{"value":{"type":"number","value":3.0}},{"value":{"type":"number","value":4.0}}]}})"},
      {count_at_least_3(),
       R"({"op":{"args":[{"value":{"type":"alias","value":"V1"}},{"value":{"type":"number","value":3.0}}],"op":"greaterOrEqual"}})",
       R"({"op":{"op":"greaterOrEqual","args":[{"value":{"type":"alias","value":"V1"}},{"value":{"type":"number","value":3.0}}]}})"},
      // No operands: "args" is still written.
      {Expr::op(ExprOp::Not, {}), R"({"op":{"args":[],"op":"not"}})", R"({"op":{"op":"not","args":[]}})"},
      {Expr::mode("C1"), R"({"mode":{"collection":"C1"}})", R"({"mode":{"collection":"C1"}})"},
      {Expr::in_mode("V2", "m2"), R"({"inMode":{"mode":"m2","variable":"V2"}})",
       R"({"inMode":{"variable":"V2","mode":"m2"}})"},
      {Expr::in_mode("", ""), R"({"inMode":{"mode":"","variable":""}})",
       R"({"inMode":{"variable":"","mode":""}})"},
      {Expr::boolean(true), R"({"value":{"type":"boolean","value":true}})",
       R"({"value":{"type":"boolean","value":true}})"},
      {Expr::string("a\"b"), R"({"value":{"type":"string","value":"a\"b"}})",
       R"({"value":{"type":"string","value":"a\"b"}})"},
      {Expr::color(Color{1, 0, 0.5f, 1}),
       R"({"value":{"type":"color","value":{"a":1.0,"b":0.5,"g":0.0,"r":1.0}}})",
       R"({"value":{"type":"color","value":{"r":1.0,"g":0.0,"b":0.5,"a":1.0}}})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_text(c.expr), c.value);
    EXPECT_EQ(file_text(c.expr), c.file);
    expect_round_trip(c.expr);
  }
}

// Every operator is written as its name inside an operation and read back.
TEST(ExprJson, EveryOperatorByName) {
  const std::vector<std::string_view> names = {
      "add",         "subtract", "multiply",       "divide", "equals", "notEqual", "less",
      "lessOrEqual", "greater",  "greaterOrEqual", "and",    "or",     "not",      "negate"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Expr e = Expr::op(static_cast<ExprOp>(i), {Expr::mode("C")});
    const std::string file =
        R"({"op":{"op":")" + std::string(names[i]) + R"(","args":[{"mode":{"collection":"C"}}]}})";
    EXPECT_EQ(file_text(e), file);
    for (Via via : {Via::Value, Via::Content, Via::Text}) EXPECT_EQ(read_ok<Expr>(via, file), e) << file;
  }
}

// ---- reading

TEST(ExprJson, AcceptedVariations) {
  const Expr sum = Expr::op(ExprOp::Add, {Expr::number(1), Expr::mode("C")});
  const std::vector<std::pair<std::string_view, Expr>> cases = {
      // No operand count is checked.
      {R"({"op":{"op":"not","args":[]}})", Expr::op(ExprOp::Not, {})},
      {R"({"op":{"op":"and","args":[]}})", Expr::op(ExprOp::And, {})},
      {R"({"op":{"op":"not","args":[{"mode":{"collection":"a"}},{"mode":{"collection":"b"}}]}})",
       Expr::op(ExprOp::Not, {Expr::mode("a"), Expr::mode("b")})},
      {R"({"op":{"op":"add","args":[{"mode":{"collection":"a"}}]}})",
       Expr::op(ExprOp::Add, {Expr::mode("a")})},
      // Keys in any order; unknown keys skipped.
      {R"({"op":{"args":[{"value":{"type":"number","value":1}},{"mode":{"collection":"C"}}],"op":"add","note":1}})",
       sum},
      {R"({"mode":{"collection":"Theme","extra":1}})", Expr::mode("Theme")},
      {R"({"inMode":{"mode":"m","variable":"v"}})", Expr::in_mode("v", "m")},
      // The array forms.
      {R"({"op":["add",[{"value":{"type":"number","value":1}},{"mode":["C"]}]]})", sum},
      {R"({"inMode":["v","m"]})", Expr::in_mode("v", "m")},
      // The operator as a one-key object.
      {R"({"op":{"op":{"not":null},"args":[]}})", Expr::op(ExprOp::Not, {})},
      // Integers are number literals too.
      {R"({"value":{"type":"number","value":-2}})", Expr::number(-2)},
  };
  for (const auto& [text, expected] : cases) {
    for (Via via : {Via::Value, Via::Content, Via::Text})
      EXPECT_EQ(read_ok<Expr>(via, text), expected) << text;
  }
}

// Operands keep their order at every depth: [a, b] of subtract stays a - b.
TEST(ExprJson, NestedOperandsKeepTheirOrder) {
  const Expr e =
      Expr::op(ExprOp::Subtract,
               {Expr::op(ExprOp::Divide,
                         {Expr::alias("a"), Expr::op(ExprOp::Subtract, {Expr::number(1), Expr::alias("b")})}),
                Expr::in_mode("c", "m"), Expr::op(ExprOp::Negate, {Expr::mode("d")})});
  expect_round_trip(e);
  const std::string text = file_text(e);
  EXPECT_LT(text.find(R"("a")"), text.find(R"("b")"));
  EXPECT_LT(text.find(R"("b")"), text.find(R"("c")"));
  auto swapped = Expr::op(ExprOp::Subtract, {Expr::in_mode("c", "m"), std::get<Expr::Op>(e.value).args[0],
                                             Expr::op(ExprOp::Negate, {Expr::mode("d")})});
  EXPECT_NE(read_ok<Expr>(Via::Value, text), swapped);
}

// The errors of the in-memory value and buffered content readers (the
// change history and the document file's actions).
TEST(ExprJson, RefusedInput) {
  const std::string unknown_op = "unknown variant `plus`, expected " + std::string(kOps);
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      // The single-key rule.
      {R"({"value":{"type":"number","value":1},"op":{"op":"not","args":[]}})", std::string(kSingleKey)},
      {R"({"mode":{"collection":"C"},"value":{"type":"boolean","value":true}})", std::string(kSingleKey)},
      {"{}", std::string(kSingleKey)},
      // Kind names: exact and case-sensitive; a bare name has no content.
      {R"({"Value":{"type":"number","value":1}})",
       "unknown variant `Value`, expected " + std::string(kKinds)},
      {R"({"inmode":["v","m"]})", "unknown variant `inmode`, expected " + std::string(kKinds)},
      {R"("add")", "unknown variant `add`, expected " + std::string(kKinds)},
      {R"("value")", "invalid type: unit variant, expected newtype variant"},
      {R"("op")", "invalid type: unit variant, expected struct variant"},
      {R"("mode")", "invalid type: unit variant, expected struct variant"},
      {R"("inMode")", "invalid type: unit variant, expected struct variant"},
      {"3", "invalid type: integer `3`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {"[]", "invalid type: sequence, expected string or map"},
      {"true", "invalid type: boolean `true`, expected string or map"},
      // Operator names.
      {R"({"op":{"op":"plus","args":[]}})", unknown_op},
      {R"({"op":{"op":"Add","args":[]}})", "unknown variant `Add`, expected " + std::string(kOps)},
      {R"({"op":{"op":"notequal","args":[]}})", "unknown variant `notequal`, expected " + std::string(kOps)},
      {R"({"op":{"op":"ne","args":[]}})", "unknown variant `ne`, expected " + std::string(kOps)},
      {R"({"op":{"op":3,"args":[]}})", "invalid type: integer `3`, expected string or map"},
      // Every key is required.
      {R"({"op":{"op":"not"}})", "missing field `args`"},
      {R"({"op":{"args":[]}})", "missing field `op`"},
      {R"({"mode":{}})", "missing field `collection`"},
      {R"({"inMode":{"variable":"v"}})", "missing field `mode`"},
      {R"({"inMode":{"mode":"m"}})", "missing field `variable`"},
      // The array forms hold exactly their fields.
      {R"({"op":["add"]})", "invalid length 1, expected struct variant Expr::Op with 2 elements"},
      {R"({"mode":[]})", "invalid length 0, expected struct variant Expr::Mode with 1 element"},
      {R"({"inMode":["v"]})", "invalid length 1, expected struct variant Expr::InMode with 2 elements"},
      // Field types.
      {R"({"op":{"op":"add","args":{}}})", "invalid type: map, expected a sequence"},
      {R"({"mode":{"collection":7}})", "invalid type: integer `7`, expected a string"},
      {R"({"op":"add"})", "invalid type: string \"add\", expected struct variant Expr::Op"},
      // The literal's own errors.
      {R"({"value":{"type":"number"}})", "missing field `value`"},
      // An error at any depth fails the whole expression.
      {R"({"op":{"op":"and","args":[{"mode":{"collection":"C"}},{"op":{"op":"or","args":[{"op":{"op":"plus","args":[]}}]}}]}})",
       unknown_op},
      {R"({"op":{"op":"add","args":[1]}})", "invalid type: integer `1`, expected string or map"},
  };
  for (const auto& [text, error] : cases) {
    EXPECT_EQ(error_of(read_value<Expr>(text)), error) << text;
    EXPECT_EQ(error_of(read_content<Expr>(text)), error) << text;
    // The text reader refuses the same input (its wording of some errors is
    // the text reader's own).
    EXPECT_FALSE(read_text<Expr>(text).has_value()) << text;
  }
}

TEST(ExprJson, RefusedOnlyWhereTheFormIsSeen) {
  // A string where a number literal belongs is the literal's type error.
  EXPECT_TRUE(
      error_of(read_value<Expr>(R"({"value":{"type":"number","value":"2"}})")).starts_with("invalid type: "));
  // A surplus element in an array form.
  EXPECT_EQ(error_of(read_content<Expr>(R"({"mode":["C",1]})")),
            "invalid length 2, expected 1 element in sequence");
  EXPECT_NE(error_of(read_value<Expr>(R"({"op":["add",[],1]})")), "ok");
  // A key given twice is seen only where the object keeps both.
  EXPECT_EQ(error_of(read_content<Expr>(R"({"op":{"op":"add","args":[],"op":"or"}})")),
            "duplicate field `op`");
  EXPECT_EQ(error_of(read_content<Expr>(R"({"inMode":{"variable":"v","mode":"m","mode":"n"}})")),
            "duplicate field `mode`");
}

// A conditional block's condition: null is no condition.
TEST(ExprJson, OptionalCondition) {
  auto none = read_value<std::optional<Expr>>("null");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  auto some = read_content<std::optional<Expr>>(R"({"mode":{"collection":"C"}})");
  ASSERT_TRUE(some.has_value());
  EXPECT_EQ(*some, std::optional<Expr>(Expr::mode("C")));
  EXPECT_EQ(value_text(std::optional<Expr>()), "null");
  expect_round_trip(std::optional<Expr>(count_at_least_3()));
  EXPECT_EQ(error_of(read_value<std::optional<Expr>>(R"({"op":{"op":"not"}})")), "missing field `args`");
}

// ---- random expressions in every form

VariableValue random_literal(Rand& r) {
  switch (r.below(5)) {
    case 0:
      return {VariableValue::Color{Color{r.f32(), r.f32(), r.f32(), r.f32()}}};
    case 1:
      return {VariableValue::Number{r.f64()}};
    case 2:
      return {VariableValue::String{r.text()}};
    case 3:
      return {VariableValue::Boolean{r.flip()}};
    default:
      return {VariableValue::Alias{r.text()}};
  }
}

Expr random_expr(Rand& r, int levels_left) {
  const int kind = levels_left <= 1 ? (r.flip() ? 0 : 2 + r.below(2)) : r.below(5);
  switch (kind) {
    case 0:
      return {Expr::Value{random_literal(r)}};
    case 2:
      return Expr::mode(r.text());
    case 3:
      return Expr::in_mode(r.text(), r.text());
    default: {
      std::vector<Expr> args;
      const int n = r.below(4);
      for (int i = 0; i < n; ++i) args.push_back(random_expr(r, levels_left - 1));
      return Expr::op(r.pick<ExprOp>(14), std::move(args));
    }
  }
}

// The written value with every operation, mode and value-in-mode content in
// its array form (fields by position).
base::json::Value to_array_form(const base::json::Value& e) {
  namespace j = base::json;
  const j::Member& kind = e.as_object()[0];
  if (kind.key == "value") return e;
  const j::Value& c = kind.value;
  j::Array fields;
  if (kind.key == "op") {
    fields.push_back(*c.find("op"));
    j::Array args;
    for (const j::Value& a : c.find("args")->as_array()) args.push_back(to_array_form(a));
    fields.push_back(j::Value(std::move(args)));
  } else if (kind.key == "mode") {
    fields.push_back(*c.find("collection"));
  } else {
    fields.push_back(*c.find("variable"));
    fields.push_back(*c.find("mode"));
  }
  j::Object out;
  out.insert(std::string(kind.key), j::Value(std::move(fields)));
  return j::Value(std::move(out));
}

TEST(ExprJson, RandomExpressionsRoundTrip) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    Rand r(seed);
    const Expr e = random_expr(r, 1 + r.below(7));
    SCOPED_TRACE(seed);
    expect_round_trip(e);
    // The pretty text and the array forms read back too.
    auto pretty = base::json::to_pretty_text(e);
    ASSERT_TRUE(pretty.has_value());
    EXPECT_EQ(read_ok<Expr>(Via::Text, *pretty), e);
    const std::string arrays = base::json::to_string(to_array_form(*base::json::to_value(e)));
    EXPECT_EQ(arrays.find(R"("args")"), std::string::npos) << arrays;
    for (Via via : {Via::Value, Via::Content, Via::Text}) EXPECT_EQ(read_ok<Expr>(via, arrays), e) << arrays;
    // Conditions, present or not.
    expect_round_trip(r.flip() ? std::optional<Expr>(e) : std::optional<Expr>());
  }
}

// ---- depth

// A chain of `levels` expressions: negations around a colour literal, the
// deepest leaf there is.
Expr chain(int levels) {
  Expr e = Expr::color(Color{0, 0, 0, 1});
  for (int i = 1; i < levels; ++i) {
    // Not an initializer list: that would copy the whole tree every level.
    std::vector<Expr> args;
    args.push_back(std::move(e));
    e = Expr::op(ExprOp::Negate, std::move(args));
  }
  return e;
}

constexpr std::string_view kColorLeaf = R"({"value":{"type":"color","value":{"r":0,"g":0,"b":0,"a":1}}})";

// The same chain as an in-memory value built level by level (so no text
// reader's bound stands in front of the expression reader's), around `leaf`.
base::json::Value chain_value(int levels, std::string_view leaf = kColorLeaf) {
  namespace j = base::json;
  j::Value e = *j::parse(leaf);
  for (int i = 1; i < levels; ++i) {
    j::Object inner;
    inner.insert("op", j::Value("negate"));
    j::Array args;
    args.push_back(std::move(e));
    inner.insert("args", j::Value(std::move(args)));
    j::Object outer;
    outer.insert("op", j::Value(std::move(inner)));
    e = j::Value(std::move(outer));
  }
  return e;
}

// "ok" or the error of the value reader and the content reader, which must
// agree.
std::string chain_error(const base::json::Value& v) {
  namespace j = base::json;
  auto from_value = j::from_value<Expr>(v);
  auto from_content = j::from_content<Expr>(j::Content::from_value(v));
  const std::string a = from_value ? "ok" : from_value.error().message;
  const std::string b = from_content ? "ok" : from_content.error().message;
  return a == b ? a : a + " / " + b;
}

// The deepest chain the reading budget (127 nested containers) takes on its
// own: an operation opens three, the colour leaf three.
constexpr int kDeepestReadable = 42;

// Every tree the expression text parser makes, and every tree the readers
// take, is written and read back in every form.
TEST(ExprJson, DeepestReadableTreesRoundTrip) {
  for (int levels : {kMaxExprDepth + 1, kDeepestReadable}) {
    SCOPED_TRACE(levels);
    expect_round_trip(chain(levels));
    EXPECT_EQ(chain_error(chain_value(levels)), "ok");
  }
}

// The writers set no depth bound of their own: a tree past the readers'
// budget writes in full, and it is the reading back that refuses it.
TEST(ExprJson, TreesPastTheReadingBudgetWriteInFullAndReadBackRefused) {
  namespace j = base::json;
  for (int levels : {kDeepestReadable + 1, 100}) {
    SCOPED_TRACE(levels);
    const Expr deep = chain(levels);
    auto file = j::to_text(deep);
    ASSERT_TRUE(file.has_value()) << file.error().message;
    auto value = j::to_value(deep);
    ASSERT_TRUE(value.has_value()) << value.error().message;
    std::string expected;
    for (int i = 1; i < levels; ++i) expected += R"({"op":{"op":"negate","args":[)";
    expected += R"({"value":{"type":"color","value":{"r":0.0,"g":0.0,"b":0.0,"a":1.0}}})";
    for (int i = 1; i < levels; ++i) expected += "]}}";
    EXPECT_EQ(*file, expected);
    EXPECT_EQ(error_of(read_text<Expr>(*file)), "recursion limit exceeded");
    EXPECT_EQ(chain_error(*value), "recursion limit exceeded");
  }
  // Whatever its leaf, a chain one level past the budget is out of the
  // readers' reach, and one level less is not.
  for (std::string_view leaf : {kColorLeaf, std::string_view(R"({"mode":{"collection":"C"}})"),
                                std::string_view(R"({"op":{"op":"not","args":[]}})"),
                                std::string_view(R"({"value":{"type":"boolean","value":true}})")}) {
    EXPECT_EQ(chain_error(chain_value(kDeepestReadable + 1, leaf)), "recursion limit exceeded") << leaf;
    EXPECT_EQ(chain_error(chain_value(kDeepestReadable, leaf)), "ok") << leaf;
  }
}

// Values arrive from peers, scripts and plugins: a tree far deeper than the
// budget, read from text, from a value built in memory and from content,
// ends in an error, never a crash.
TEST(ExprJson, TenThousandLevels) {
  namespace j = base::json;
  constexpr int kLevels = 10'000;

  std::string text;
  for (int i = 1; i < kLevels; ++i) text += R"({"op":{"op":"negate","args":[)";
  text += kColorLeaf;
  for (int i = 1; i < kLevels; ++i) text += "]}}";
  EXPECT_EQ(error_of(read_text<Expr>(text)), "recursion limit exceeded");
  EXPECT_EQ(error_of(read_value<Expr>(text)).substr(0, 32), "syntax: recursion limit exceeded");

  const j::Value built = chain_value(kLevels);
  EXPECT_EQ(chain_error(built), "recursion limit exceeded");
  EXPECT_FALSE(j::from_value<std::optional<Expr>>(built).has_value());
}

}  // namespace
}  // namespace sketvane::doc
