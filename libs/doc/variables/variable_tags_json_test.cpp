#include "doc/variables/variable_tags_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

constexpr std::string_view kTags = "one of `color`, `number`, `string`, `boolean`, `alias`";

TEST(VariableTypeJson, NamesInDeclarationOrder) {
  const std::vector<std::pair<VariableType, std::string_view>> types = {
      {VariableType::Color, "color"},
      {VariableType::Number, "number"},
      {VariableType::String, "string"},
      {VariableType::Boolean, "boolean"},
  };
  for (const auto& [type, name] : types) {
    const std::string quoted = "\"" + std::string(name) + "\"";
    EXPECT_EQ(value_text(type), quoted);
    EXPECT_EQ(file_text(type), quoted);
    EXPECT_EQ(read_value<VariableType>(quoted), type);
    EXPECT_EQ(read_text<VariableType>(quoted), type);
    EXPECT_EQ(read_content<VariableType>("{" + quoted + ":null}"), type);
  }
  // "alias" is a tag of a value, never a variable's type.
  EXPECT_EQ(error_of(read_value<VariableType>(R"("alias")")),
            "unknown variant `alias`, expected one of `color`, `number`, `string`, `boolean`");
  EXPECT_EQ(error_of(read_value<VariableType>("1")), "invalid type: integer `1`, expected string or map");
}

std::string tag_of_value(std::string_view text) {
  auto v = base::json::parse(text);
  if (!v) return "syntax: " + v.error().message;
  auto r = variable_value_tag_from_value(*v);
  return r ? std::to_string(*r) : r.error().message;
}

std::string tag_of_content(std::string_view text) {
  auto c = base::json::parse_content(text);
  if (!c) return "syntax: " + c.error().message;
  auto r = variable_value_tag_from_content(*c);
  return r ? std::to_string(*r) : r.error().message;
}

// The index of the variant in VariableValue, or the error's message; the
// value and content readers differ only in indexes and {name: {}}.
TEST(VariableValueTagJson, ReadsFromValueAndContent) {
  struct Case {
    std::string_view input;
    std::string from_value;
    std::string from_content;
  };
  const std::string unknown_color = "unknown variant `Color`, expected " + std::string(kTags);
  const std::vector<Case> cases = {
      {R"("color")", "0", "0"},
      {R"("number")", "1", "1"},
      {R"("string")", "2", "2"},
      {R"("boolean")", "3", "3"},
      {R"("alias")", "4", "4"},
      {R"({"alias":null})", "4", "4"},
      {R"({"number":{}})", "invalid type: map, expected unit", "1"},
      {R"({"number":{"x":1}})", "invalid type: map, expected unit", "invalid type: map, expected unit"},
      {R"({"number":1})", "invalid type: integer `1`, expected unit", "invalid type: integer `1`, expected unit"},
      {R"({"Color":null})", unknown_color, unknown_color},
      {R"("Color")", unknown_color, unknown_color},
      {R"("")", "unknown variant ``, expected " + std::string(kTags),
       "unknown variant ``, expected " + std::string(kTags)},
      {"0", "invalid type: integer `0`, expected string or map", "0"},
      {"4", "invalid type: integer `4`, expected string or map", "4"},
      {"5", "invalid type: integer `5`, expected string or map",
       "invalid value: integer `5`, expected variant index 0 <= i < 5"},
      {"-1", "invalid type: integer `-1`, expected string or map",
       "invalid type: integer `-1`, expected string or map"},
      {"1.0", "invalid type: floating point `1.0`, expected string or map",
       "invalid type: floating point `1.0`, expected string or map"},
      {"{}", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key"},
      {R"({"color":null,"alias":null})", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key"},
      {"null", "invalid type: null, expected string or map", "invalid type: null, expected string or map"},
      {"true", "invalid type: boolean `true`, expected string or map",
       "invalid type: boolean `true`, expected string or map"},
      {R"(["color"])", "invalid type: sequence, expected string or map",
       "invalid type: sequence, expected string or map"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tag_of_value(c.input), c.from_value) << c.input;
    EXPECT_EQ(tag_of_content(c.input), c.from_content) << c.input;
  }
}

// The tags are the variants of VariableValue, in its order.
TEST(VariableValueTagJson, IndexesAreTheVariantsOfAValue) {
  EXPECT_EQ(tag_of_value(R"("number")"), std::to_string(VariableValue{VariableValue::Number{}}.value.index()));
  EXPECT_EQ(tag_of_value(R"("alias")"), std::to_string(VariableValue{VariableValue::Alias{}}.value.index()));
  EXPECT_EQ(std::variant_size_v<decltype(VariableValue::value)>, 5u);
}

}  // namespace
}  // namespace sketvane::doc
