/*
 * Checks that the four variable types are written and read under one lower-case name each by all
 * the form helpers, and that other input gives an exact error text.
 */
#include "doc/variables/variable_tags_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;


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
    // Here the name is the single key of an object with a null value, as in {"color":null}, and
    // must give the same type as the bare string.
    EXPECT_EQ(read_content<VariableType>("{" + quoted + ":null}"), type);
  }
  // "alias" is a tag of a value, never a variable's type.
  EXPECT_EQ(error_of(read_value<VariableType>(R"("alias")")),
            "unknown variant `alias`, expected one of `color`, `number`, `string`, `boolean`");
  // A number is neither of the forms a name may take, so the message lists both.
  EXPECT_EQ(error_of(read_value<VariableType>("1")), "invalid type: integer `1`, expected string or map");
}

}  // namespace
}  // namespace sketvane::doc
