#include "geom/cut_line.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace sketvane::geom {
namespace {


// The shape of a vector network as the cut reads it.
struct TestVertex {
  double x = 0;
  double y = 0;
};
struct TestSegment {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::pair<double, double> ta{0, 0};
  std::pair<double, double> tb{0, 0};
};
struct TestNetwork {
  std::vector<TestVertex> vertices;
  std::vector<TestSegment> segments;
};

// Vertices 0 (0,0), 1 (100,0), 2 (100,100).
// Segment 0: straight 0 -> 1. Segment 1: straight 1 -> 2.
// Segment 2: 0 -> 1 with handles on the thirds (parameter proportional to x).
// Segment 3: an arch 0 -> 1 peaking at y = -30 for t = 0.5.
// Segment 4: an S-curve 0 -> 1, y(t) = 300·t·(1 − t)·(1 − 2t).
// Segment 5: ends at a vertex that does not exist.
TestNetwork network() {
  TestNetwork n;
  n.vertices = {{0, 0}, {100, 0}, {100, 100}};
  n.segments = {
      {0, 1, {0, 0}, {0, 0}},
      {1, 2, {0, 0}, {0, 0}},
      {0, 1, {100.0 / 3, 0}, {-100.0 / 3, 0}},
      {0, 1, {0, -40}, {0, -40}},
      {0, 1, {100.0 / 3, 100}, {-100.0 / 3, -100}},
      {0, 3, {0, 0}, {0, 0}},
  };
  return n;
}

TEST(CutCrossings, Cases) {
  const TestNetwork net = network();
  struct Case {
    const char* name;
    CutLine cut;
    std::size_t segment;
    std::vector<double> expected;  // empty: no result
  };
  const Case cases[] = {
      {"crosses the middle", {{50, -10}, {50, 10}}, 2, {0.5}},
      {"ends before the segment", {{50, -10}, {50, -5}}, 2, {}},
      {"through the shared vertex", {{100, -10}, {100, 10}}, 0, {}},
      {"through the shared vertex, other segment", {{90, -10}, {110, 10}}, 1, {}},
      {"crossing at 0.995 is dropped", {{99.5, -10}, {99.5, 10}}, 2, {}},
      {"crossing at exactly 0.99 counts", {{99, -10}, {99, 10}}, 2, {0.99}},
      {"crossing at exactly 0.01 counts", {{1, -10}, {1, 10}}, 2, {0.01}},
      {"a touching cut gives one parameter", {{-10, -30}, {110, -30}}, 3, {0.5}},
      {"segment index out of range", {{50, -10}, {50, 10}}, 6, {}},
      {"vertex index out of range", {{50, -10}, {50, 10}}, 5, {}},
      {"a cut of zero length", {{50, 0}, {50, 0}}, 0, {}},
      {"a cut along the segment", {{-10, 0}, {110, 0}}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = cut_crossings(net, c.cut, c.segment);
    if (c.expected.empty()) {
      EXPECT_FALSE(r);
      continue;
    }
    ASSERT_TRUE(r);
    EXPECT_EQ(r->segment, c.segment);
    ASSERT_EQ(r->params.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(r->params[i], c.expected[i], 1e-9);
  }
}

TEST(CutCrossings, SeveralCrossingsAreAscendingAndOnTheCut) {
  const TestNetwork net = network();
  // y = -10 cuts the S-curve twice in its lower lobe (t in 0.5..1); y = 0 at
  // t = 0, 0.5 and 1 leaves only the middle once the ends are dropped.
  auto r = cut_crossings(net, CutLine{{-10, 10}, {110, 10}}, 4);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->params.size(), 2u);
  EXPECT_LT(r->params[0], r->params[1]);
  for (double t : r->params) {
    EXPECT_NEAR(300 * t * (1 - t) * (1 - 2 * t), 10, 1e-6);
  }
  auto mid = cut_crossings(net, CutLine{{-10, 0}, {110, 0}}, 4);
  ASSERT_TRUE(mid);
  EXPECT_THAT(mid->params, ::testing::ElementsAre(::testing::DoubleNear(0.5, 1e-9)));
}

}  // namespace
}  // namespace sketvane::geom
