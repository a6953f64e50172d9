#include "engine/vectoredit/vector_hits.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "doc/tree/tree.hpp"
#include "engine/core/pointer_state.hpp"
#include "engine/vectoredit/session.hpp"
#include "engine/vectoredit/vector_test_fixture.hpp"

namespace sketvane::engine::vectoredit {
namespace {

using Indices = std::vector<std::uint64_t>;

// A page with one vector layer, its network and transform given.
struct OneVector {
  doc::Document document{"Hits"};
  NodeId id = 0;
  OneVector(doc::VectorNetwork network, geom::Transform transform) {
    id = doc::insert_new_node(document, 1, doc::NodeKind{doc::NodeKind::Vector{std::move(network)}}, "V", 0, 0, 10,
                              10)
             .value();
    document.get_node_mut(id)->transform = transform;
  }
};

doc::Vertex at(double x, double y) { return doc::Vertex{.x = x, .y = y}; }

std::string hover_text(const std::optional<VectorHover>& hover) {
  return hover ? base::json::to_string(vector_hover_to_value(*hover)) : "none";
}

// 6 screen points at any zoom, whatever the layer's scale: 5 points from a
// vertex or a segment is a hit, 7 is not. Offsets are in page units.
TEST(VectorHits, ToleranceIsSixScreenPointsAtAnyZoomAndScale) {
  doc::VectorNetwork line;
  line.vertices = {at(0, 0), at(200, 0)};
  line.segments = {doc::Segment{.a = 0, .b = 1}};
  for (const double zoom : {0.25, 1.0, 8.0}) {
    for (const double scale : {1.0, 3.0}) {
      SCOPED_TRACE(::testing::Message() << "zoom " << zoom << ", scale " << scale);
      const OneVector v(line, geom::Transform{scale, 0, 0, scale, 100, 100});
      const VectorEditSession session{.id = v.id};
      const double tol = screen_tolerance(kHitScreenPoints, zoom);
      const auto hit = [&](double x, double y) { return hover_text(vector_hit_test(v.document, session, x, y, tol)); };
      EXPECT_EQ(hit(100 - 5 / zoom, 100), R"({"index":0,"kind":"vertex"})");
      EXPECT_EQ(hit(100 - 7 / zoom, 100), "none");
      EXPECT_EQ(hit(100, 100 + 5 / zoom), R"({"index":0,"kind":"vertex"})");
      const auto on_segment = vector_hit_test(v.document, session, 100 + 50 * scale, 100 + 5 / zoom, tol);
      ASSERT_TRUE(on_segment);
      const auto* segment = std::get_if<VectorHover::Segment>(&on_segment->value);
      ASSERT_TRUE(segment);
      EXPECT_EQ(segment->seg, 0u);
      // Handles at the ends: x(t) = 200 (3t² − 2t³), which is 50 at t = 0.3263.
      EXPECT_NEAR(segment->t, 0.3263, 0.01);
      EXPECT_EQ(hit(100 + 50 * scale, 100 - 7 / zoom), "none");
    }
  }
  EXPECT_EQ(screen_tolerance(6, 0), 6 / 0.000001);
}

// A shown handle beats the vertex under it, a vertex beats its segment, the
// nearer vertex wins and the lower index on a tie.
TEST(VectorHits, OrderOfPreference) {
  doc::VectorNetwork n;
  n.vertices = {at(0, 0), at(100, 0), at(50, 50), at(54, 50)};
  n.segments = {doc::Segment{.a = 0, .b = 1, .ta = {50, 50}}};
  const OneVector v(n, geom::Transform{});
  struct Case {
    double x, y;
    std::string_view want;
  };
  const VectorEditSession shows{.vertices = {0}, .id = v.id};
  const Case cases[] = {
      {50, 50, R"({"kind":"handle","seg":0,"start":true})"},
      {0, 0, R"({"index":0,"kind":"vertex"})"},
      {51, 50, R"({"kind":"handle","seg":0,"start":true})"},
      {53, 50, R"({"kind":"handle","seg":0,"start":true})"},
      {100, 3, R"({"index":1,"kind":"vertex"})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hover_text(vector_hit_test(v.document, shows, c.x, c.y, 6)), c.want) << c.x << ", " << c.y;
  // Without the handle shown the vertices compete: nearer wins, ties go low.
  const VectorEditSession hides{.id = v.id};
  EXPECT_EQ(hover_text(vector_hit_test(v.document, hides, 51, 50, 6)), R"({"index":2,"kind":"vertex"})");
  EXPECT_EQ(hover_text(vector_hit_test(v.document, hides, 53, 50, 6)), R"({"index":3,"kind":"vertex"})");
  EXPECT_EQ(hover_text(vector_hit_test(v.document, hides, 52, 50, 6)), R"({"index":2,"kind":"vertex"})");
  // A point selected only through a region shows no handle and can't hit one.
  const VectorEditSession region{.vertices = {0}, .regions = {0}, .region_vertices = {0}, .id = v.id};
  EXPECT_TRUE(visible_handles(n, region).empty());
  EXPECT_EQ(hover_text(vector_hit_test(v.document, region, 50, 50, 6)), R"({"index":2,"kind":"vertex"})");
  // Not a vector, or a transform that can't be undone: nothing.
  doc::Document flat = v.document;
  flat.get_node_mut(v.id)->transform = geom::Transform{0, 0, 0, 0, 5, 5};
  EXPECT_EQ(hover_text(vector_hit_test(flat, shows, 5, 5, 6)), "none");
  EXPECT_EQ(hover_text(vector_hit_test(v.document, VectorEditSession{.id = 999}, 0, 0, 6)), "none");
}

// The first shown handle in segment order wins even when a later one is
// nearer; zero tangents have no handle even on a selected segment.
TEST(VectorHits, ShownHandles) {
  doc::VectorNetwork n;
  n.vertices = {at(0, 0), at(100, 0), at(200, 0)};
  n.segments = {doc::Segment{.a = 0, .b = 1, .ta = {10, 10}, .tb = {0, 0}},
                doc::Segment{.a = 1, .b = 2, .ta = {12, 10}, .tb = {std::nan(""), 0}}};
  const VectorEditSession s{.vertices = {0}, .segments = {1}, .id = 0};
  EXPECT_EQ(visible_handles(n, s), (std::vector<HandleRef>{{0, true}, {1, true}, {1, false}}));
  const VectorEditSession by_point{.vertices = {1}, .id = 0};
  EXPECT_EQ(visible_handles(n, by_point), (std::vector<HandleRef>{{1, true}})) << "tb of segment 0 is zero";

  n.segments[1].a = 0;
  n.segments[1].tb = {1, 0};
  const OneVector v(n, geom::Transform{});
  const VectorEditSession both{.vertices = {0}, .id = v.id};
  EXPECT_EQ(hover_text(vector_hit_test(v.document, both, 11.5, 10, 6)), R"({"kind":"handle","seg":0,"start":true})");
}

TEST(VectorHits, HoverOverEveryEditedLayer) {
  Engine e = testing::vector_edit_engine();
  ASSERT_TRUE(enter_vector_edit(e, std::vector<NodeId>{19, 21}).has_value());
  const doc::Document& d = *e.active_tab()->document;
  const VectorEditSession& s = *e.active_tab()->edit.vector_edit;
  // Inner's (0, 0) lies on the page at (100, 400).
  const auto far = vector_hover(d, s, 101, 401, 6);
  ASSERT_TRUE(far);
  EXPECT_EQ(far->first, 21u);
  EXPECT_EQ(hover_text(far->second), R"({"index":0,"kind":"vertex"})");
  const auto near = vector_hover(d, s, 100, 201, 6);
  ASSERT_TRUE(near);
  EXPECT_EQ(near->first, 19u);
  EXPECT_FALSE(vector_hover(d, s, 500, 500, 6).has_value());
}

TEST(VectorHits, BoxAroundTheSelectedPoints) {
  Engine e = testing::vector_edit_engine();
  EXPECT_FALSE(vertex_selection_box(e).has_value());
  ASSERT_TRUE(enter_vector_edit(e, std::vector<NodeId>{19, 21}).has_value());
  VectorEditSession& s = *e.active_tab()->edit.vector_edit;
  s.vertices = {1};
  EXPECT_FALSE(vertex_selection_box(e).has_value()) << "one point";
  s.vertices = {1, 2};
  const auto box = vertex_selection_box(e);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->vertices, (Indices{1, 2}));
  EXPECT_EQ(box_corners(*box), (std::array<geom::Point, 4>{{{100, 200}, {100, 200}, {100, 300}, {100, 300}}}));
  EXPECT_EQ(vector_points_box(e), box_corners(*box));
  s.tool = VectorTool::Pen;
  EXPECT_FALSE(vertex_selection_box(e).has_value()) << "the pen";
  s.tool = VectorTool::Move;
  s.anchor = 1;
  EXPECT_FALSE(vertex_selection_box(e).has_value()) << "an open pen path";
  s.anchor.reset();
  s.others[0].segments = {0};
  EXPECT_FALSE(vertex_selection_box(e).has_value()) << "points selected on another layer";

  // Resizing: the box rectangle onto the one from p to q; a flat axis stays.
  const TouchedVertices flat{.vertices = {1, 2}, .frame = {1, 0, 0, 1, 100, 200}, .width = 0, .height = 100};
  const geom::Transform m = box_resize_transform(flat, {5, 10}, {5, 60});
  EXPECT_EQ(m.apply({100, 200}), (geom::Point{100, 210}));
  EXPECT_EQ(m.apply({100, 300}), (geom::Point{100, 260}));
}

// While the selected points are being turned the canvas shows their box
// turned by the drag's angle about its centre; the box of the press, not of
// the points as they are now.
TEST(VectorHits, TheBoxTurnsWithARotateDrag) {
  Engine e = testing::vector_edit_engine();
  ASSERT_TRUE(enter_vector_edit(e, std::vector<NodeId>{19}).has_value());
  e.active_tab()->edit.vector_edit->vertices = {0, 2};
  const auto standing = vector_points_box(e);
  ASSERT_TRUE(standing);
  EXPECT_EQ(*standing, (std::array<geom::Point, 4>{{{0, 200}, {100, 200}, {100, 300}, {0, 300}}}));
  struct Case {
    double angle;
    std::array<geom::Point, 4> corners;
  };
  // A 40 × 20 box at (10, 20): its centre is (30, 30).
  const Case cases[] = {
      {0, {{{10, 20}, {50, 20}, {50, 40}, {10, 40}}}},
      {90, {{{40, 10}, {40, 50}, {20, 50}, {20, 10}}}},
      {-90, {{{20, 50}, {20, 10}, {40, 10}, {40, 50}}}},
      {180, {{{50, 40}, {10, 40}, {10, 20}, {50, 20}}}},
  };
  for (const Case& c : cases) {
    pointer_state(e).drag = VectorEditDrag{RotatePointsDrag{
        .vertices = {0, 2}, .frame = {1, 0, 0, 1, 10, 20}, .width = 40, .height = 20, .angle = c.angle}};
    const auto turned = vector_points_box(e);
    ASSERT_TRUE(turned) << c.angle;
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR((*turned)[i].x, c.corners[i].x, 1e-9) << c.angle << " corner " << i;
      EXPECT_NEAR((*turned)[i].y, c.corners[i].y, 1e-9) << c.angle << " corner " << i;
    }
  }
  pointer_state(e).drag = std::monostate{};
  EXPECT_EQ(vector_points_box(e), standing) << "the drag over, the box stands again";
  Engine none;
  EXPECT_FALSE(vector_points_box(none).has_value());
}

TEST(VectorHits, OverlayInPageCoordinates) {
  doc::VectorNetwork n;
  n.vertices = {at(0, 0), at(10, 0), at(10, 10)};
  n.segments = {doc::Segment{.a = 0, .b = 1, .tb = {0, 5}}, doc::Segment{.a = 1, .b = 7},
                doc::Segment{.a = 1, .b = 2}};
  const OneVector v(n, geom::Transform{2, 0, 0, 2, 100, 0});
  const VectorEditSession s{.anchor = 2, .vertices = {1, 2}, .segments = {2}, .handles = {{0, false}},
                            .regions = {0}, .region_vertices = {2}, .id = v.id};
  const auto overlay = vector_edit_overlay(v.document, s);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(base::json::to_string(vector_edit_overlay_to_value(*overlay)),
            R"({"anchor":2,"handles":[{"handle":[120.0,10.0],"seg":0,"start":false,"vertex":[120.0,0.0]}],)"
            R"("segments":[[[100.0,0.0],[100.0,0.0],[120.0,10.0],[120.0,0.0]],)"
            R"([[120.0,0.0],[120.0,0.0],[120.0,20.0],[120.0,20.0]]],)"
            R"("selectedHandles":[[0,false]],"selectedSegments":[2],"selectedVertices":[1],)"
            R"("vertices":[[100.0,0.0],[120.0,0.0],[120.0,20.0]]})");
  EXPECT_FALSE(vector_edit_overlay(v.document, VectorEditSession{.id = 1}).has_value()) << "a page";
}

}  // namespace
}  // namespace sketvane::engine::vectoredit
