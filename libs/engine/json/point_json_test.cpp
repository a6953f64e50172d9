/*
 * Checks that points become two-number arrays, with null for a NaN coordinate and ".0" kept on
 * whole numbers, and that four points nest in their given order.
 */
#include "engine/json/point_json.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "base/json/writer.hpp"

namespace sketvane::engine {
namespace {

TEST(PointJson, PointsAreTwoNumberArrays) {
  using base::json::to_string;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(to_string(point_to_value({1.5, -2})), "[1.5,-2.0]");
  EXPECT_EQ(to_string(point_to_value({nan, 3})), "[null,3.0]");
  EXPECT_EQ(to_string(four_points_to_value({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}})),
            "[[0.0,0.0],[1.0,0.0],[1.0,1.0],[0.0,1.0]]");
}

}  // namespace
}  // namespace sketvane::engine
