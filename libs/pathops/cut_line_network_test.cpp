#include <gtest/gtest.h>

#include "doc/vector/vector_network.hpp"
#include "geom/cut_line.hpp"

// The cut reads the document's own vector networks.
namespace sketvane::pathops {
namespace {

using geom::CutLine;
using geom::Point;

TEST(CutCrossings, ReadsDocumentNetworks) {
  const Point pts[] = {{0, 0}, {100, 0}, {100, 100}};
  const doc::VectorNetwork net = doc::VectorNetwork::from_points(pts, false);
  auto r = geom::cut_crossings(net, CutLine{{-10, 50}, {110, 50}}, 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->segment, 1u);
  ASSERT_EQ(r->params.size(), 1u);
  // A straight segment is a cubic with its handles on its ends: y(t) = 100·(3t² − 2t³).
  const double t = r->params[0];
  EXPECT_NEAR(100 * (3 * t * t - 2 * t * t * t), 50, 1e-9);
  EXPECT_FALSE(geom::cut_crossings(net, CutLine{{-10, 50}, {110, 50}}, 0));
}

}  // namespace
}  // namespace sketvane::pathops
