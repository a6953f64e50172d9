/*
 * Pins down the fallbacks and clamps of the REST name readers with tables of inputs and expected
 * results. JSON fixtures go through one parse helper, and the readers get pointers into values the
 * test keeps alive in locals.
 */
#include "format/rest/rest_names.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/json/reader.hpp"

namespace sketvane::format {
namespace {

using base::json::Value;
using E = doc::Easing;

Value parse(std::string_view text) {
  auto v = base::json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  // EXPECT_TRUE lets the test run on after a failure, so an empty result must not be dereferenced;
  // a default Value takes its place.
  return v ? *v : Value();
}

TEST(RestNames, EasingsWithTheirParameters) {
  struct Case {
    std::optional<std::string_view> name;
    std::string_view holder;
    doc::Easing want;
  };
  // Spring parameters stand or fall together: a mass of 0 or a missing damping gives 1, 100, 15
  // even where the stiffness was readable. Too large values are clamped instead, 1e9 to 1e4 for
  // mass and 1e6 for stiffness. For curves, x1 = 2 becomes 1 and y2 = -20 becomes -10.
  const Case cases[] = {
      {"EASE_OUT", "{}", {E::EaseOut{}}},
      {std::nullopt, "{}", {E::EaseOut{}}},
      {"ease_in", "{}", {E::EaseOut{}}},
      {"EASE_IN_AND_OUT", "{}", {E::EaseInOut{}}},
      {"GENTLE_SPRING", "{}", {E::Gentle{}}},
      {"CUSTOM_SPRING", R"({"easingFunctionSpring": {"mass": 0, "stiffness": 5, "damping": 1}})",
       {E::CustomSpring{1, 100, 15}}},
      {"CUSTOM_SPRING", R"({"easingFunctionSpring": {"mass": 1e9, "stiffness": 1e9, "damping": 0}})",
       {E::CustomSpring{1e4, 1e6, 0}}},
      {"CUSTOM_SPRING", R"({"easingFunctionSpring": {"mass": 2, "stiffness": 3}})", {E::CustomSpring{1, 100, 15}}},
      {"CUSTOM_CUBIC_BEZIER", R"({"easingFunctionCubicBezier": {"x1": 2, "y1": 0, "x2": 0.5, "y2": -20}})",
       {E::CustomBezier{1, 0, 0.5, -10}}},
      {"CUSTOM_CUBIC_BEZIER", "{}", {E::CustomBezier{0.42, 0, 0.58, 1}}},
  };
  for (const Case& c : cases) {
    const Value holder = parse(c.holder);
    EXPECT_EQ(rest_easing(c.name, &holder), c.want) << c.name.value_or("none") << " " << c.holder;
  }
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ(rest_easing("CUSTOM_SPRING", nullptr), (doc::Easing{E::CustomSpring{1, 100, 15}}));
}

TEST(RestNames, KeysOverlaysFieldsAndIds) {
  // Fractions are cut off, not rounded: 65.7 reads as 65, "A". F1 to F12 are 112 to 123, so 124 is
  // the first code past them.
  const std::pair<double, std::optional<std::string>> keys[] = {
      {65.7, "A"}, {112, "F1"}, {123, "F12"}, {124, std::nullopt}, {256, std::nullopt},
      {-1, std::nullopt}, {32, "Space"}, {48, "0"}, {NAN, std::nullopt}};
  for (const auto& [code, want] : keys) EXPECT_EQ(key_name_from_code(code), want) << code;
  EXPECT_EQ(overlay_position_from_name("BOTTOM_RIGHT"), doc::OverlayPosition::BottomRight);
  EXPECT_EQ(overlay_position_from_name("center"), std::nullopt);
  EXPECT_EQ(typography_field_name("paragraphSpacing"), "paragraphSpacing");
  EXPECT_EQ(typography_field_name("fills"), std::nullopt);
  EXPECT_EQ(typography_field_name("FontSize"), std::nullopt);

  // "a" is not in the table and keeps its key.
  EXPECT_EQ(rekey_entries(std::map<std::string, std::string, std::less<>>{{"a", "1"}, {"b", "2"}}, {{"b", "z"}}),
            (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"z", "2"}}));

  const Value entry = parse(R"({"description": ")" + std::string(500, 'd') + R"("})");
  // The map holds only a pointer, so `entry` must outlive it.
  const std::map<std::string, const Value*, std::less<>> components{{"1:2", &entry}};
  EXPECT_EQ(rest_component_description(components, parse(R"({"id": "1:2"})")), std::string(200, 'd'));
  EXPECT_EQ(rest_component_description(components, parse(R"({"id": "1:3"})")), "");
}

}  // namespace
}  // namespace sketvane::format
