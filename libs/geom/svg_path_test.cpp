#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geom/segment.hpp"
#include "geom/svg_path.hpp"

namespace sketvane::geom {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string reparsed(std::string_view data) {
  auto p = parse_svg_path(data);
  if (!p) return "error: " + p.error().message;
  return to_svg_path(*p);
}

TEST(SvgPath, ReadsEveryCommandForm) {
  struct Case {
    std::string_view in;
    std::string_view want;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"M10 20", "M10,20"},
      {"M10,20L30,40", "M10,20 L30,40"},
      {"M 10 , 20 , 30 40", "M10,20 L30,40"},
      {"M1 2 3 4 5 6", "M1,2 L3,4 L5,6"},
      {"m1 2 3 4", "M1,2 L4,6"},
      {"m10 20 l5 5 5 5", "M10,20 L15,25 L20,30"},
      {"M0 0 H10 V10 h-5 v-5", "M0,0 L10,0 L10,10 L5,10 L5,5"},
      {"M0 0 C1 2 3 4 5 6 S9 10 11 12", "M0,0 C1,2 3,4 5,6 C7,8 9,10 11,12"},
      {"M0 0 c1 2 3 4 5 6 s4 4 6 6", "M0,0 C1,2 3,4 5,6 C7,8 9,10 11,12"},
      {"M0 0 S1 1 2 2", "M0,0 C0,0 1,1 2,2"},
      {"M0 0 Q1 1 2 0 T4 0", "M0,0 Q1,1 2,0 Q3,-1 4,0"},
      {"M0 0 q1 1 2 0 t2 0", "M0,0 Q1,1 2,0 Q3,-1 4,0"},
      {"M0 0 L2 2 T4 0", "M0,0 L2,2 Q2,2 4,0"},  // T without a quadratic before it
      {"M0 0 L10 0 Z l5 5", "M0,0 L10,0 Z L5,5"},
      {"M3 3 l1 0z m1 1 l1 0", "M3,3 L4,3 Z M4,4 L5,4"},
      {"M0.5.5-1e1+2E-1", "M0.5,0.5 L-10,0.2"},
      {"M1..5", "M1,0.5"},
      {"M1e-400 5", "M0,5"},
      {"M0.001e-400 5", "M0,5"},
      {"M-1e-400 5", "M0,5"},
      {"M0 0 A0 5 0 0 1 10 0", "M0,0 L10,0"},  // zero radius: a straight line
      {"M0 0 A5 5 0 0 1 0 0", "M0,0"},         // same end point: nothing
      {"M0 0z", "M0,0 Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(reparsed(c.in), c.want) << c.in;
}

TEST(SvgPath, RefusesMalformedDataWithItsPosition) {
  struct Case {
    std::string_view in;
    std::string_view message;
  };
  const Case cases[] = {
      {"L10 10", "path data must begin with a move command at byte 0"},
      {"10 10", "path data must begin with a move command at byte 0"},
      {"  x", "path data must begin with a move command at byte 2"},
      {"M10", "expected a number at byte 3"},
      {"M10 20 L", "expected a number at byte 8"},
      {"M-", "expected a number at byte 1"},
      {"M1e", "expected a number at byte 2"},
      {"M,10 20", "expected a number at byte 1"},
      {"M10,20,", "expected a number at byte 7"},
      {"M10 20 K5", "unknown path command `K` at byte 7"},
      {"M0 0 Z 5 5", "expected a path command at byte 7"},
      {"M0 0 L1 #", "expected a number at byte 8"},
      {std::string_view("M0 0\0", 5), "expected a path command at byte 4"},
      {"M0 0 L1 1 \xc3\xa9", "expected a path command at byte 10"},
      {"M1e999 0", "number out of range at byte 1"},
      {"M0 0 L5 -100e307", "number out of range at byte 8"},
      {"M 1e308 0 l 1e308 0", "coordinate out of range at byte 12"},
      {"M0 0 A5 5 0 2 0 10 10", "expected an arc flag (0 or 1) at byte 12"},
      {"M0 0 A5 5 0 1", "expected an arc flag (0 or 1) at byte 13"},
  };
  for (const Case& c : cases) {
    const auto got = parse_svg_path(c.in);
    ASSERT_FALSE(got.has_value()) << c.in;
    EXPECT_EQ(got.error().message, c.message) << c.in;
  }
}

TEST(SvgPath, ArcsBecomeCurvesOnTheEllipse) {
  // A half circle of radius 10 about (10, 0); the sweep flag takes the
  // positive-angle way, above the chord on screen.
  for (std::string_view d : {"M0 0 A10 10 0 0 1 20 0", "M0 0 A1 1 0 0 1 20 0",
                             "M0 0 a10 10 0 0120 0"}) {
    const auto p = parse_svg_path(d);
    ASSERT_TRUE(p.has_value()) << d;
    const auto segs = path_segments(*p);
    ASSERT_EQ(segs.size(), 2u) << d;
    EXPECT_EQ(end_point(segs.back()), (Point{20, 0}));
    for (const PathSegment& s : segs) {
      for (double t = 0; t <= 1.0; t += 0.05) {
        EXPECT_NEAR(distance(eval(s, t), {10, 0}), 10, 0.003);
      }
    }
    EXPECT_NEAR(eval(segs[0], 1).y, -10, 1e-9);
  }
  // The other sweep goes below; the large-arc flag picks the long way round.
  const auto below = parse_svg_path("M0 0 A10 10 0 0 0 20 0");
  EXPECT_NEAR(eval(path_segments(*below)[0], 1).y, 10, 1e-9);
  const auto big = parse_svg_path("M0 0 A10 10 0 1 1 10 10");
  const auto small = parse_svg_path("M0 0 A10 10 0 0 1 10 10");
  EXPECT_EQ(path_segments(*big).size(), 3u);
  EXPECT_EQ(path_segments(*small).size(), 1u);
  // A rotated ellipse whose radii are too small is scaled about the chord's
  // midpoint: in its own axes the points keep the 2 : 1 shape.
  const auto rot = parse_svg_path("M0 0 A2 1 45 0 1 10 10");
  ASSERT_TRUE(rot.has_value());
  const double c = std::cos(std::numbers::pi / 4), s = std::sin(std::numbers::pi / 4);
  double lo = 1e300, hi = 0;
  for (const PathSegment& seg : path_segments(*rot)) {
    for (double t = 0; t <= 1.0; t += 0.05) {
      const Point q = eval(seg, t) - Point{5, 5};
      const double u = c * q.x + s * q.y, v = -s * q.x + c * q.y;
      const double r = std::sqrt(u * u / 4 + v * v);
      lo = std::min(lo, r);
      hi = std::max(hi, r);
    }
  }
  EXPECT_LT(hi - lo, 1e-3 * hi);
  // Radii and coordinates whose squares overflow fall back to a line.
  for (std::string_view d : {"M0 0 A1e-300 1e-300 0 0 1 1e300 1e300",
                             "M-1e300 0 A1e200 1e200 30 1 0 1e300 1e300",
                             "M0 0 A5 5 1e308 0 1 10 0"}) {
    const auto p = parse_svg_path(d);
    ASSERT_TRUE(p.has_value()) << d;
    for (const PathSegment& seg : path_segments(*p)) {
      for (double t : {0.0, 0.5, 1.0}) EXPECT_TRUE(is_finite(eval(seg, t))) << d;
    }
  }
}

TEST(SvgPath, WritesShortestNumbersWithoutExponent) {
  BezierPath p;
  p.move_to({0, -0.0});
  p.line_to({1.5, -2});
  p.quad_to({0.1, 0.2}, {3, 4});
  p.curve_to({1e21, 1e-7}, {kNaN, 1.0 / 3.0}, {-123456.789, 5});
  p.close_path();
  EXPECT_EQ(to_svg_path(p),
            "M0,0 L1.5,-2 Q0.1,0.2 3,4 C1000000000000000000000,0.0000001 "
            "0,0.3333333333333333 -123456.789,5 Z");
  EXPECT_EQ(to_svg_path(BezierPath{}), "");
}

TEST(SvgPath, WrittenPathsReadBackExactly) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> expo(-300, 300);
  std::uniform_int_distribution<int> kind(0, 4);
  auto num = [&] { return std::ldexp(mant(rng), expo(rng)); };
  for (int round = 0; round < 200; ++round) {
    BezierPath p;
    p.move_to({num(), num()});
    for (int i = 0; i < 8; ++i) {
      switch (kind(rng)) {
        case 0: p.move_to({num(), num()}); break;
        case 1: p.line_to({num(), num()}); break;
        case 2: p.quad_to({num(), num()}, {num(), num()}); break;
        case 3: p.curve_to({num(), num()}, {num(), num()}, {num(), num()}); break;
        default: p.close_path(); break;
      }
    }
    const auto back = parse_svg_path(to_svg_path(p));
    ASSERT_TRUE(back.has_value()) << back.error().message;
    EXPECT_EQ(*back, p) << to_svg_path(p);
  }
}

TEST(SvgPath, HostileInputNeverCrashes) {
  std::mt19937 rng(3);
  const std::string alphabet = "MmLlHhVvCcSsQqTtAaZz0123456789.,-+eE \t01";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> len(0, 48);
  std::uniform_int_distribution<int> byte(0, 255);
  int parsed = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string s = i % 2 ? "M" : "";
    const int n = len(rng);
    for (int k = 0; k < n; ++k) {
      s += (k % 17 == 16) ? static_cast<char>(byte(rng)) : alphabet[pick(rng)];
    }
    const auto got = parse_svg_path(s);
    if (!got) {
      EXPECT_LE(got.error().offset, s.size());
      EXPECT_NE(got.error().message.find(" at byte "), std::string::npos);
      continue;
    }
    ++parsed;
    for (const PathSegment& seg : path_segments(*got)) {
      ASSERT_TRUE(is_finite(start_point(seg)) && is_finite(end_point(seg))) << s;
    }
  }
  EXPECT_GT(parsed, 100);
  // Very long numbers are read, or refused when out of range.
  EXPECT_EQ(reparsed("M0." + std::string(5000, '0') + "1 2"), "M0,2");
  EXPECT_EQ(reparsed("M" + std::string(5000, '9') + " 2"), "error: number out of range at byte 1");
  // A long run of repeats reads in one pass.
  std::string many = "M0 0";
  for (int i = 0; i < 100000; ++i) many += " 1 1";
  const auto big = parse_svg_path(many);
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->size(), 100001u);
}

}  // namespace
}  // namespace sketvane::geom
