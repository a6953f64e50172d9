#include "engine/vectoredit/region_hatching.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/vectoredit/vector_test_fixture.hpp"

namespace sketvane::engine::vectoredit {
namespace {

using geom::Point;
using testing::vector_answer;
using Indices = std::vector<std::uint64_t>;

// A square ring: the outer loop (0, 0)..(100, 100) and a hole
// (25, 25)..(75, 75) running the same way, one region of both loops.
doc::VectorNetwork ring(doc::Winding winding) {
  doc::VectorNetwork n;
  for (Point p : std::vector<Point>{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {25, 25}, {75, 25}, {75, 75}, {25, 75}})
    n.vertices.push_back({.x = p.x, .y = p.y});
  for (std::uint64_t base : {0u, 4u})
    for (std::uint64_t i = 0; i < 4; ++i) n.segments.push_back({.a = base + i, .b = base + (i + 1) % 4});
  n.regions.push_back({.loops = {{0, 1, 2, 3}, {4, 5, 6, 7}}, .winding = winding});
  return n;
}

// Layer 19 (at (0, 200) on the page) holds the network; its region 0 is
// selected.
Engine editing(doc::VectorNetwork network) {
  Engine e = testing::vector_edit_engine();
  e.active_tab()->document.make_mut().get_node_mut(19)->as<doc::NodeKind::Vector>()->network = std::move(network);
  EXPECT_EQ(vector_answer(e, "vector.edit.begin", R"({"id": 19})").substr(0, 6), R"({"id":)");
  EXPECT_EQ(vector_answer(e, "vector.edit.select", R"({"regions": [0]})"), R"({"ok":true})");
  return e;
}

double total_length(const std::vector<HatchSegment>& segments) {
  double sum = 0;
  for (const HatchSegment& s : segments) sum += std::hypot(s.x1 - s.x0, s.y1 - s.y0);
  return sum;
}

// The distinct offsets of the stripes along their normal (y down: the
// stripes run from lower left to upper right).
std::vector<double> stripe_offsets(const std::vector<HatchSegment>& segments) {
  std::set<double> offsets;
  for (const HatchSegment& s : segments) offsets.insert(std::round((s.x0 + s.y0) * std::sqrt(0.5) * 1e6) / 1e6);
  return {offsets.begin(), offsets.end()};
}

TEST(RegionHatching, SpacingFollowsThePowerOfTwoStep) {
  Engine e = editing(ring(doc::Winding::NonZero));
  for (const auto& [zoom, spacing] : std::vector<std::pair<double, double>>{{1, 8}, {1.4, 11.2}, {1.5, 6}, {0.25, 8}}) {
    const geom::Transform view{zoom, 0, 0, zoom, 0, 0};
    const std::vector<double> offsets = stripe_offsets(vector_region_hatching(e, view, std::nullopt));
    ASSERT_GT(offsets.size(), 2u) << zoom;
    for (std::size_t i = 1; i < offsets.size(); ++i) EXPECT_NEAR(offsets[i] - offsets[i - 1], spacing, 1e-6) << zoom;
  }
  // Panning moves the stripes with the content.
  const std::vector<HatchSegment> here = vector_region_hatching(e, {1, 0, 0, 1, 0, 0}, std::nullopt);
  const std::vector<HatchSegment> there = vector_region_hatching(e, {1, 0, 0, 1, 3, 5}, std::nullopt);
  ASSERT_EQ(here.size(), there.size());
  for (std::size_t i = 0; i < here.size(); ++i) {
    EXPECT_NEAR(there[i].x0, here[i].x0 + 3, 1e-6);
    EXPECT_NEAR(there[i].y0, here[i].y0 + 5, 1e-6);
  }
}

TEST(RegionHatching, FillRulesAndLimits) {
  // Even-odd hatches the ring only; non-zero with both loops the same way
  // hatches the hole as well: 10,000 against 7,500 square units.
  Engine even = editing(ring(doc::Winding::EvenOdd));
  Engine nonzero = editing(ring(doc::Winding::NonZero));
  const geom::Transform view{1, 0, 0, 1, 0, 0};
  const double ring_length = total_length(vector_region_hatching(even, view, std::nullopt));
  const double square_length = total_length(vector_region_hatching(nonzero, view, std::nullopt));
  EXPECT_NEAR(square_length / ring_length, 4.0 / 3.0, 0.05);
  // A hidden fill does not stop the hatching.
  doc::Paint hidden = doc::solid_paint({0, 0, 0, 1});
  hidden.visible = false;
  even.active_tab()->document.make_mut().get_node_mut(19)->fills = {hidden};
  EXPECT_NEAR(total_length(vector_region_hatching(even, view, std::nullopt)), ring_length, 1e-6);
  // Only the stripes that cross the visible part of the box are drawn.
  const std::size_t all = stripe_offsets(vector_region_hatching(nonzero, view, std::nullopt)).size();
  const std::size_t visible = stripe_offsets(vector_region_hatching(nonzero, view, geom::Bounds{0, 200, 20, 220})).size();
  EXPECT_GT(visible, 2u);
  EXPECT_LT(visible * 3, all);
  EXPECT_TRUE(vector_region_hatching(nonzero, view, geom::Bounds{500, 500, 600, 600}).empty());
  // A box spanning more than 20,000 stripes is not hatched at all; a stale
  // region index is skipped; a view that is not invertible draws nothing.
  EXPECT_TRUE(vector_region_hatching(nonzero, {1500, 0, 0, 1500, 0, 0}, std::nullopt).empty());
  EXPECT_FALSE(vector_region_hatching(nonzero, {1000, 0, 0, 1000, 0, 0}, std::nullopt).empty());
  const VectorEditSession& session = *nonzero.active_tab()->edit.vector_edit;
  const Indices stale{7, 0, 0};
  EXPECT_NEAR(total_length(region_hatching(*nonzero.active_tab()->document, session, stale, view, std::nullopt)),
              square_length, 1e-6);
  EXPECT_TRUE(vector_region_hatching(nonzero, {0, 0, 0, 0, 0, 0}, std::nullopt).empty());
  // Outside vector edit mode there is nothing to hatch.
  Engine plain = testing::vector_edit_engine();
  EXPECT_TRUE(vector_region_hatching(plain, view, std::nullopt).empty());
}

TEST(RegionHatching, HighlightedRegionsAndLines) {
  VectorEditSession session;
  session.regions = {3, 1, 3};
  session.region_hover = 2;
  EXPECT_EQ(highlighted_regions(session, false), (Indices{1, 2, 3}));
  // During a drag the hovered region is not hatched.
  EXPECT_EQ(highlighted_regions(session, true), (Indices{1, 3}));
  // Lines across a box, counted from the anchor.
  const std::vector<HatchLine> lines = hatch_lines({0, 0, 10, 10}, {0, 0}, {1, 0}, 4);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.front().k, 0);
  EXPECT_EQ(lines.back().k, 3);
  EXPECT_NEAR(lines[1].y0, 4, 1e-12);
  EXPECT_TRUE(hatch_lines({0, 0, 10, 10}, {0, 0}, {0, 0}, 4).empty());
  EXPECT_TRUE(hatch_lines({0, 0, 10, 10}, {0, 0}, {1, 0}, 0).empty());
  EXPECT_TRUE(hatch_lines({0, 0, 1e9, 1e9}, {0, 0}, {1, 0}, 1).empty());
  // A segment across a square keeps its inside part only.
  const std::vector<std::vector<Point>> square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  EXPECT_EQ(clip_segment_to_fill(square, {-10, 5, 20, 5}, false), (std::vector<HatchSegment>{{0, 5, 10, 5}}));
  EXPECT_TRUE(clip_segment_to_fill(square, {-10, 50, 20, 50}, false).empty());
  EXPECT_TRUE(clip_segment_to_fill(square, {1, 1, 1, 1}, false).empty());
}

TEST(RegionHatching, HoveredRegion) {
  Engine e = editing(ring(doc::Winding::EvenOdd));
  const doc::Document& d = *e.active_tab()->document;
  const VectorEditSession& session = *e.active_tab()->edit.vector_edit;
  struct Case {
    Point at;
    double zoom;
    std::optional<std::uint64_t> expected;
  };
  const std::vector<Case> cases{
      {{10, 250}, 1, 0},
      {{50, 250}, 1, std::nullopt},  // the hole
      {{2, 202}, 1, std::nullopt},   // within 3.5 screen points of a point
      {{4, 205}, 0.5, std::nullopt},
      {{4, 205}, 1, 0},
      {{10, 201}, 1, std::nullopt},  // within 2 of a segment
      {{10, 203}, 1, 0},
      {{10, 250}, 0, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hovered_region(d, session, c.at.x, c.at.y, c.zoom), c.expected) << c.at.x << " " << c.at.y;
  // Regions only show when the layer is filled.
  e.active_tab()->document.make_mut().get_node_mut(19)->fills = {};
  EXPECT_EQ(hovered_region(*e.active_tab()->document, session, 10, 250, 1), std::nullopt);
}

}  // namespace
}  // namespace sketvane::engine::vectoredit
