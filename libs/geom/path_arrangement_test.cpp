/*
 * Checks arrange_outlines by building small rectangle paths, arranging them and reducing the faces
 * to covering set, area and loop count. Comparing these summaries rather than points leaves the
 * tests independent of where a contour starts and which way it runs. The order of the faces still
 * counts, since the summaries are compared as lists. Separate tests cover refused inputs and the
 * cap on faces.
 */
#include "geom/path_arrangement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geom/segment.hpp"

namespace sketvane::geom {
namespace {

// The corners run in the same order for every ascending rectangle, so one nested in another winds
// its area twice: filled under non-zero, a hole under even-odd.
BezierPath rect(double x0, double y0, double x1, double y1) {
  BezierPath p;
  p.move_to({x0, y0});
  p.line_to({x1, y0});
  p.line_to({x1, y1});
  p.line_to({x0, y1});
  p.close_path();
  return p;
}

BezierPath join(BezierPath a, const BezierPath& b) {
  a.elements.insert(a.elements.end(), b.elements.begin(), b.elements.end());
  return a;
}

// Each contour of a face starts with one MoveTo, so a face with one hole counts 2.
std::size_t loop_count(const BezierPath& p) {
  std::size_t n = 0;
  for (const PathEl& el : p.elements) n += std::holds_alternative<MoveTo>(el);
  return n;
}

struct FaceSummary {
  std::vector<std::uint32_t> covering;
  double area = 0;
  std::size_t loops = 0;
  friend bool operator==(const FaceSummary&, const FaceSummary&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FaceSummary.
void PrintTo(const FaceSummary& f, std::ostream* os) {
  *os << "{[";
  for (auto i : f.covering) *os << i << ' ';
  *os << "] area " << f.area << " loops " << f.loops << '}';
}

std::vector<FaceSummary> summary(const std::vector<ArrangeInput>& inputs) {
  auto faces = arrange_outlines(inputs);
  EXPECT_TRUE(faces.has_value()) << (faces ? "" : faces.error().message);
  std::vector<FaceSummary> out;
  // The failure is already recorded above; the empty list lets the remaining cases run.
  if (!faces) return out;
  for (const ArrangedFace& f : *faces) {
    // Holes run against the outer boundary, so the sum is the face's area.
    out.push_back({f.covering, std::round(std::fabs(signed_area(f.path)) * 1000) / 1000, loop_count(f.path)});
  }
  return out;
}

TEST(PathArrangement, FacesAndTheirCoveringSets) {
  const BezierPath a = rect(0, 0, 10, 10);
  const BezierPath b = rect(5, 5, 15, 15);
  const BezierPath ring = join(rect(0, 0, 30, 30), rect(10, 10, 20, 20));
  struct Case {
    const char* name;
    std::vector<ArrangeInput> inputs;
    std::vector<FaceSummary> faces;
  };
  // For the overlapping squares, 100 - 25 leaves 75 for each alone, and {0} sorts before {0, 1} as
  // its prefix. The ring has 900 - 100 = 800 in two loops.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"two overlapping squares: each alone and the overlap, sets in ascending order",
       {{a}, {b}},
       {{{0}, 75, 1}, {{0, 1}, 25, 1}, {{1}, 75, 1}}},
      {"identical squares are one face", {{a}, {a}}, {{{0, 1}, 100, 1}}},
      {"a ring under even-odd keeps its hole uncovered", {{ring, FillRule::EvenOdd}}, {{{0}, 800, 2}}},
      {"the same loops under non-zero fill the hole too", {{ring, FillRule::NonZero}}, {{{0}, 900, 1}}},
      {"one input in two pieces gives two faces of one set",
       {{join(rect(0, 0, 1, 1), rect(5, 0, 6, 1)), FillRule::EvenOdd}},
       {{{0}, 1, 1}, {{0}, 1, 1}}},
      {"a square inside a ring's hole is an island of its own",
       {{ring, FillRule::EvenOdd}, {rect(12, 12, 18, 18)}},
       {{{0}, 800, 1 + 1}, {{1}, 36, 1}}},
      {"a later square over the middle of an earlier one leaves it a hole",
       {{rect(0, 0, 30, 30)}, {rect(10, 10, 20, 20)}},
       {{{0}, 800, 2}, {{0, 1}, 100, 1}}},
      {"an input without area takes no part", {{rect(0, 0, 10, 0)}, {a}}, {{{1}, 100, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(summary(c.inputs), c.faces) << c.name;
}

TEST(PathArrangement, RefusesTooManyInputsAndUnusableCoordinates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<ArrangeInput> many(kMaxArrangeInputs + 1, ArrangeInput{rect(0, 0, 1, 1)});
  EXPECT_EQ(arrange_outlines(many).error().message, "path contains invalid coordinates");
  // Identical squares stay one cell at every step, so the largest allowed count is cheap to run.
  many.pop_back();
  EXPECT_TRUE(arrange_outlines(many).has_value()) << "256 inputs are allowed";
  const std::vector<ArrangeInput> bad{{rect(0, 0, nan, 1)}};
  EXPECT_EQ(arrange_outlines(bad).error().message, "path contains invalid coordinates");
}

TEST(PathArrangement, StopsAtTheFaceLimit) {
  // 70 thin vertical and 70 thin horizontal bars cross in 4,900 squares,
  // more faces than the limit.
  std::vector<ArrangeInput> bars;
  for (int i = 0; i < 70; ++i) bars.push_back({rect(i * 2, 0, i * 2 + 1, 140)});
  BezierPath across;
  for (int i = 0; i < 70; ++i) across = join(across, rect(0, i * 2, 140, i * 2 + 1));
  // All horizontal bars form one input, index 70, which keeps the count at 71, below the input
  // limit.
  bars.push_back({across});
  auto faces = arrange_outlines(bars);
  ASSERT_TRUE(faces.has_value());
  // Each vertical bar yields 70 pieces alone and 70 crossings. After 29 bars that is 4,060 faces,
  // so the limit falls 36 pieces into the next cell and tests the stop inside a cell.
  EXPECT_EQ(faces->size(), kMaxArrangeFaces);
}

}  // namespace
}  // namespace sketvane::geom
