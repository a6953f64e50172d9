#include "engine/canvas/canvas_rules.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::engine {
namespace {
using doc::NodeType;
constexpr double kRight = std::numbers::pi / 2;  // sin = 1

TEST(CanvasRules, PressureWidths) {
  const std::vector<double> lengths = {0, 10, 20};
  struct Case {
    const char* what;
    std::vector<std::optional<float>> pressures;
    std::vector<WidthStation> want;
  };
  const Case cases[] = {
      {"no pressure", {std::nullopt, std::nullopt, std::nullopt}, {{0, 1}, {0.25, 1}, {0.5, 1}, {0.75, 1}, {1, 1}}},
      {"interpolated", {0.0f, 0.5f, 1.0f}, {{0, 0.1}, {0.25, 0.5}, {0.5, 1}, {0.75, 1.5}, {1, 2}}},
      {"clamped and not finite", {-3.0f, std::numeric_limits<float>::infinity(), 7.0f},
       {{0, 0.1}, {0.25, 0.5}, {0.5, 1}, {0.75, 1.5}, {1, 2}}},
  };
  for (const Case& c : cases) {
    const auto got = pressure_widths(c.pressures, lengths, 20, 5, 0, 5);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_DOUBLE_EQ(got[i].t, c.want[i].t) << c.what << " " << i;
      EXPECT_NEAR(got[i].factor, c.want[i].factor, 1e-6) << c.what << " " << i;
    }
  }
  const std::vector<std::optional<float>> low = {0.02f};
  const std::vector<double> one = {0};
  EXPECT_NEAR(pressure_widths(low, one, 0, 2, 0, 2)[1].factor, 0.1, 1e-9);
  // A sub-range of stations, and an empty stroke.
  EXPECT_EQ(pressure_widths(low, one, 5, 5, 3, 9).size(), 2u);
  EXPECT_EQ(pressure_widths({}, {}, 5, 3, 0, 3).front().factor, 1.0);
}

TEST(CanvasRules, StylesAndRuns) {
  doc::testing::TestDoc t;
  const NodeId shown = t.add(NodeType::Rectangle, t.page);
  t.edit(shown).rare_mut().styles.text = "S:9";
  EXPECT_TRUE(uses_any_style(t.get(shown), {"S:1", "S:9"}));
  EXPECT_FALSE(uses_any_style(t.get(shown), {"S:1"}));
  EXPECT_FALSE(uses_any_style(t.get(t.page), {"S:9"}));

  doc::StyleRun run;
  EXPECT_FALSE(style_run_json(0, 4, run.style).has_value());
  run.style.style_id = "S:2";
  EXPECT_EQ(base::json::to_string(*style_run_json(0, 4, run.style)), R"([0,4,"S:2"])");
}

}  // namespace
}  // namespace sketvane::engine
