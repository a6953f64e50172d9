/*
 * Checks the argument readers with small JSON texts, going from colours to single paints to lists.
 * The table-driven tests print the JSON text with a failure, so the failing row can be found from
 * the output.
 */
#include "engine/core/cmd_args.hpp"

#include <gtest/gtest.h>

#include "base/json/reader.hpp"

namespace sketvane::engine {
namespace {

using doc::Color;

// For valid JSON only: the cases test the argument readers, not the parser.
base::json::Value json(std::string_view text) { return base::json::parse(text).value(); }

TEST(ValueAsColor, FormsAndRanges) {
  // The row [2, -1, 0.5, 0.5] covers both ends of the clamp; 0.5 is exact in binary, so colours
  // can be compared with ==.
  const std::pair<const char*, std::optional<Color>> cases[] = {
      {"[1, 0, 0]", Color{1, 0, 0, 1}},
      {"[2, -1, 0.5, 0.5]", Color{1, 0, 0.5, 0.5}},
      {"[1, \"x\", 0, 0]", Color{1, 0, 0, 1}},  // non-numbers are skipped
      {"[\"1\", 0, 0]", std::nullopt},          // two numbers
      {"[1, 0, 0, 1, 1]", std::nullopt},
      {"[]", std::nullopt},
      {"[1e300, 0, 0]", Color{0, 0, 0, 1}},  // not finite as a 32-bit float
      {"\"#ff0000\"", Color{1, 0, 0, 1}},
      {"\"not a colour\"", std::nullopt},
      {"{\"r\": 2, \"g\": 0.5, \"b\": -1}", Color{1, 0.5, 0, 1}},
      {"{\"r\": 1, \"g\": 0}", std::nullopt},
      {"1", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(value_as_color(json(text)), want) << text;
}

TEST(ValueAsPaint, ColourAlphaBecomesOpacity) {
  auto p = value_as_paint(json("\"#FF000080\""));
  ASSERT_TRUE(p.has_value());
  const auto* solid = std::get_if<doc::SolidPaint>(&p->kind);
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->color, (Color{1, 0, 0, 1}));
  // The hex pair 80 is 128, and 128/255 has no exact float form, hence the tolerance.
  EXPECT_NEAR(p->opacity, 128.0 / 255, 1e-6);
  EXPECT_TRUE(p->visible);
  EXPECT_EQ(p->blend, doc::BlendMode::Normal);
}

TEST(ValueAsPaint, PaintObjectsHaveOpacityClamped) {
  const std::pair<const char*, float> cases[] = {
      {R"({"type":"solid","color":{"r":0,"g":1,"b":0,"a":1},"opacity":3})", 1.0f},
      {R"({"type":"solid","color":{"r":0,"g":1,"b":0,"a":1},"opacity":-1})", 0.0f},
      {R"({"type":"solid","color":{"r":0,"g":1,"b":0,"a":1},"opacity":0.25})", 0.25f},
  };
  for (const auto& [text, opacity] : cases) {
    auto p = value_as_paint(json(text));
    ASSERT_TRUE(p.has_value()) << text;
    EXPECT_EQ(p->opacity, opacity) << text;
  }
  EXPECT_FALSE(value_as_paint(json(R"({"type":"nope"})")).has_value());
  // Read as a colour, the outer array holds no numbers, and it is no object to read as a paint.
  EXPECT_FALSE(value_as_paint(json("[[1,0,0]]")).has_value());
}

TEST(ValueAsPaints, ListsAndSingles) {
  auto one = value_as_paints(json("\"#00ff00\""));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->size(), 1u);
  auto two = value_as_paints(json(R"(["#00ff00", [0, 0, 1, 0.5]])"));
  ASSERT_TRUE(two.has_value());
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1].opacity, 0.5f);
  // An empty list is a valid list of no paints, while the same text read as a colour gives none.
  EXPECT_EQ(value_as_paints(json("[]")), std::vector<doc::Paint>{});
  EXPECT_FALSE(value_as_paints(json(R"(["#00ff00", 5])")).has_value());
  EXPECT_FALSE(value_as_paints(json("5")).has_value());
}

}  // namespace
}  // namespace sketvane::engine
