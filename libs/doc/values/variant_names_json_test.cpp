/*
 * Runs the variant name readers on parsed JSON text and compares each outcome as a string: the
 * index for an accepted name, the error message otherwise. A table pairs every reader with its
 * names in order, and one test derives good, miscased, padded, empty and wrongly typed inputs from
 * it. The other test fixes the wording for each kind of JSON value, mostly with a single reader.
 */
#include "doc/values/variant_names_json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/json/reader.hpp"

namespace sketvane::doc {
namespace {

using Reader = std::function<std::expected<std::size_t, base::json::Error>(const base::json::Value&)>;

// Folds three outcomes into one string. The "syntax: " prefix keeps a mistake in the test's own
// JSON from being taken for a reader's message.
std::string read(const Reader& reader, std::string_view text) {
  auto v = base::json::parse(text);
  if (!v) return "syntax: " + v.error().message;
  auto r = reader(*v);
  return r ? std::to_string(*r) : r.error().message;
}

// Builds the end of the expected message. Two names are joined by "or"; a longer list becomes "one
// of" and the names separated by commas, each in backquotes.
std::string quoted_list(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::string_view n : names) out += (out.empty() ? "`" : ", `") + std::string(n) + "`";
  return names.size() == 2 ? "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`"
                           : "one of " + out;
}

// Holding the reader as a std::function lets plain functions and the lambda for boolean operations
// share one table.
struct Table {
  std::string_view what;
  Reader reader;
  std::vector<std::string_view> names;
};

// Every name gives its index; the names are matched exactly; anything but a
// string expects a variant identifier, a one-key object included.
TEST(VariantNamesJson, EachReaderKnowsItsNamesInOrder) {
  const std::vector<Table> tables = {
      {"letter spacing unit", letter_spacing_unit_from_value, {"pixels", "percent"}},
      {"line height unit", line_height_unit_from_value, {"auto", "pixels", "percent"}},
      {"export size by", export_size_by_from_value, {"scale", "width", "height"}},
      {"transition type",
       transition_type_from_value,
       {"instant", "dissolve", "smartAnimate", "moveIn", "moveOut", "push", "slideIn", "slideOut"}},
      {"action type",
       action_type_from_value,
       {"navigate", "back", "scrollTo", "openOverlay", "swapOverlay", "closeOverlay", "openUrl", "changeTo",
        "setVariable", "setVariableMode", "conditional"}},
      {"trigger type",
       trigger_type_from_value,
       {"onClick", "onHover", "onPress", "onDrag", "mouseEnter", "mouseLeave", "mouseDown", "mouseUp", "afterDelay",
        "keyPress"}},
      {"variable value type", variable_value_type_from_value, {"color", "number", "string", "boolean", "alias"}},
      {"bool op",
       [](const base::json::Value& v) -> std::expected<std::size_t, base::json::Error> {
         // Turns the enumerator back into a number to fit the common signature. It equals the
         // row's index only if the values of BoolOp follow the order of the names.
         auto r = bool_op_variant_from_value(v);
         if (!r) return std::unexpected(r.error());
         return static_cast<std::size_t>(*r);
       },
       {"union", "subtract", "intersect", "exclude"}},
  };
  for (const Table& t : tables) {
    // Adds the reader's name to failures inside the loop, which would otherwise not tell which
    // table row they came from.
    SCOPED_TRACE(std::string(t.what));
    for (std::size_t i = 0; i < t.names.size(); ++i) {
      EXPECT_EQ(read(t.reader, "\"" + std::string(t.names[i]) + "\""), std::to_string(i));
    }
    const std::string list = quoted_list(t.names);
    std::string upper(t.names[0]);
    // ASCII arithmetic that needs the first name of each row to start with a lowercase letter:
    // "pixels" becomes "Pixels".
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    EXPECT_EQ(read(t.reader, "\"" + upper + "\""), "unknown variant `" + upper + "`, expected " + list);
    EXPECT_EQ(read(t.reader, "\" " + std::string(t.names[0]) + "\""),
              "unknown variant ` " + std::string(t.names[0]) + "`, expected " + list);
    EXPECT_EQ(read(t.reader, R"("")"), "unknown variant ``, expected " + list);
    EXPECT_EQ(read(t.reader, "{\"" + std::string(t.names[0]) + "\":null}"),
              "invalid type: map, expected variant identifier");
    // 0 would be a valid index, yet a number is refused because only names are read.
    EXPECT_EQ(read(t.reader, "0"), "invalid type: integer `0`, expected variant identifier");
  }
}

TEST(VariantNamesJson, WhatWasFoundIsDescribed) {
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {R"("Pixels")", "unknown variant `Pixels`, expected `pixels` or `percent`"},
      {"3", "invalid type: integer `3`, expected variant identifier"},
      {"-3", "invalid type: integer `-3`, expected variant identifier"},
      {"1.5", "invalid type: floating point `1.5`, expected variant identifier"},
      {"true", "invalid type: boolean `true`, expected variant identifier"},
      {"null", "invalid type: null, expected variant identifier"},
      {R"(["pixels"])", "invalid type: sequence, expected variant identifier"},
      {"{}", "invalid type: map, expected variant identifier"},
  };
  for (const auto& [input, error] : cases) EXPECT_EQ(read(letter_spacing_unit_from_value, input), error) << input;
  // Eight names take the "one of" form of the list, in contrast to the two joined by "or" above.
  EXPECT_EQ(read(transition_type_from_value, R"("fast")"),
            "unknown variant `fast`, expected one of `instant`, `dissolve`, `smartAnimate`, `moveIn`, `moveOut`, "
            "`push`, `slideIn`, `slideOut`");
  EXPECT_EQ(read(trigger_type_from_value, "3"), "invalid type: integer `3`, expected variant identifier");
}

}  // namespace
}  // namespace sketvane::doc
