/*
 * Checks what points and rectangles hit, which layer a click selects, and when the outlines of
 * long vectors are reused. Most tests build a small tree under node 1 with TestDoc, change layers
 * through edit, and compare the ids a query returns with expected ones; siblings added later lie
 * on top unless the layout reverses them. Two tests instead compare two ways to one answer: a
 * rectangle's reach against the box of its outline, and a kept outline against one made afresh.
 * The last test counts rounds, so the order of its picks and edits matters.
 */
#include "doc/tree/hit_testing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "doc/tree/geometry_outline.hpp"
#include "doc/vector/vector_network.hpp"
#include "geom/segment.hpp"

#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::doc {
namespace {

using testing::TestDoc;
using Ids = std::vector<NodeId>;
using Hit = std::optional<NodeId>;

Paint black() { return solid_paint({0, 0, 0, 1}); }

// The reach of a rectangle, whose box is found without making its outline
// when its corners are square, is the one its outline's box gives: sizes
// of every sign, of no area, not finite, square and rounded corners, with
// and without a stroke.
TEST(HitReach, RectangleBoxIsItsOutlinesBox) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double w, h;
    std::array<double, 4> radii;
    double weight;
  };
  // No row states an expected box: the outline is the reference, so a new row needs only the
  // inputs. A row whose sizes give no outline or no box expects the default HitReach, which is
  // Kind::None without growth.
  const Case cases[] = {
      {100, 50, {0, 0, 0, 0}, 0},    {100, 50, {0, 0, 0, 0}, 6},  {100, 0, {0, 0, 0, 0}, 2},
      {0, 50, {0, 0, 0, 0}, 0},      {0, 0, {0, 0, 0, 0}, 4},     {-10, 30, {0, 0, 0, 0}, 0},
      {-10, -30, {0, 0, 0, 0}, 0},   {nan, 30, {0, 0, 0, 0}, 0},  {40, inf, {0, 0, 0, 0}, 0},
      {100, 50, {-0.0, 0, 0, 0}, 1}, {100, 50, {8, 0, 0, 0}, 1},  {100, 50, {-3, 0, 0, 0}, 0},
      {100, 50, {nan, 0, 0, 0}, 0},  {30, 30, {99, 99, 99, 99}, 2},
  };
  for (const Case& c : cases) {
    Node n = Node::make(1, NodeKind::of_type(NodeType::Rectangle), "R", 1, 1);
    n.width = c.w;
    n.height = c.h;
    n.cold_mut().corners.radii = c.radii;
    n.stroke.mut().weight = c.weight;
    // The reference: the box of the outline itself, grown by half the
    // stroke.
    HitReach want;
    if (const std::optional<geom::BezierPath> outline = shape_path(n)) {
      if (const std::optional<geom::Bounds> b = geom::path_bounding_box(*outline)) {
        // Half the stroke lies outside the outline, so a weight of 6 moves each side out by 3. The
        // max keeps a negative weight from shrinking the box.
        const double by = std::max(c.weight / 2, 0.0);
        want = {HitReach::Kind::Box, {b->x0 - by, b->y0 - by, b->x1 + by, b->y1 + by}, true};
      }
    }
    const HitReach got = hit_reach(n);
    const std::string what = std::to_string(c.w) + " x " + std::to_string(c.h) + ", radius " +
                             std::to_string(c.radii[0]) + ", stroke " + std::to_string(c.weight);
    EXPECT_EQ(got.kind, want.kind) << what;
    EXPECT_EQ(got.grows, want.grows) << what;
    // The box means something only for Kind::Box, and a difference in kind has already failed
    // above. The boxes must be equal exactly, not nearly, so the shortcut for square corners may
    // not round differently from the outline.
    if (got.kind == HitReach::Kind::Box && want.kind == HitReach::Kind::Box) {
      EXPECT_EQ(got.box, want.box) << what;
    }
  }
}

TEST(HitNode, VisibilityLockAndModes) {
  TestDoc t;
  const NodeId r = t.add(NodeType::Rectangle, 1, 0, 0, 100, 100);
  t.edit(r).visible = false;
  struct Case {
    HitMode mode;
    geom::Point p;
    Hit want;
  };
  // With a tolerance of 1, (0.5, 50) is near the left edge and (50, 50) is far from every edge.
  // The hidden rectangle is therefore found only by OutlineHidden at the edge; its middle stays a
  // miss because that mode does not count fills.
  const Case cases[] = {
      {HitMode::Normal, {50, 50}, {}},
      {HitMode::Outline, {0.5, 50}, {}},
      {HitMode::OutlineHidden, {0.5, 50}, r},
      {HitMode::OutlineHidden, {50, 50}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hit_node(t.doc, r, c.p, 1, 0, {}, c.mode, false), c.want) << static_cast<int>(c.mode);
  }
  t.edit(r).visible = true;
  const NodeId locked = t.add(NodeType::Frame, 1, 200, 0, 100, 100);
  const NodeId inner = t.add(NodeType::Rectangle, locked, 0, 0, 100, 100);
  t.edit(locked).locked = true;
  // The point also lies in the unlocked rectangle inside the frame, so a miss here shows that a
  // lock on a container covers its descendants too.
  EXPECT_EQ(hit_pick(t.doc, 1, {250, 50}, 0), std::nullopt);
  (void)inner;
  // The two limits differ by one: hit_node still answers at a depth of kMaxHitDepth (512) and
  // gives up at 513, while point_in_subtree already gives up at 512.
  EXPECT_EQ(hit_node(t.doc, r, {50, 50}, 0, 513, {}, HitMode::Normal, false), std::nullopt);
  EXPECT_EQ(hit_node(t.doc, r, {50, 50}, 0, 512, {}, HitMode::Normal, false), r);
  EXPECT_FALSE(point_in_subtree(t.doc, t.get(r), {50, 50}, 512));
  EXPECT_TRUE(point_in_subtree(t.doc, t.get(r), {50, 50}, 511));
}

TEST(HitNode, FillsStrokesAndOutlines) {
  struct Case {
    const char* what;
    bool fill;
    bool stroke;
    double weight;
    geom::Point p;
    double tol;
    bool want;
  };
  // A layer with neither fill nor stroke is hit in its middle as if it were filled, but one with
  // only a stroke is not. The outline reaches out by half the weight even when no stroke is
  // painted: with weight 1 that is 0.5, so x = -0.4 hits and -0.6 misses. A tolerance of 3 brings
  // x = -2.5 within reach.
  const Case cases[] = {
      {"stroke only, middle", false, true, 1, {50, 50}, 0, false},
      {"stroke only, edge", false, true, 1, {0.2, 50}, 0, true},
      {"filled, middle", true, true, 1, {50, 50}, 0, true},
      {"nothing, middle", false, false, 1, {50, 50}, 0, true},
      {"no stroke, just outside", true, false, 1, {-0.4, 50}, 0, true},
      {"no stroke, outside the reach", true, false, 1, {-0.6, 50}, 0, false},
      {"tolerance reach", true, false, 1, {-2.5, 50}, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoc t;
    const NodeId r = t.add(NodeType::Rectangle, 1, 0, 0, 100, 100);
    t.edit(r).fills = c.fill ? std::vector<Paint>{black()} : std::vector<Paint>{};
    t.edit(r).strokes = c.stroke ? std::vector<Paint>{black()} : std::vector<Paint>{};
    t.edit(r).stroke.mut().weight = c.weight;
    EXPECT_EQ(hit_pick(t.doc, 1, c.p, c.tol).has_value(), c.want);
  }
}

TEST(HitNode, KindsByTheirShape) {
  TestDoc t;
  const NodeId line = t.add(NodeType::Line, 1, 0, 0, 100, 0);
  t.edit(line).stroke.mut().weight = 10;
  const NodeId text = t.add(NodeType::Text, 1, 200, 0, 50, 20);
  // Without fills the text is still hit at (210, 10), because a text layer is tested on its box,
  // here x from 200 to 250 and y from 0 to 20.
  t.edit(text).fills.mut().clear();
  const NodeId group = t.add(NodeType::Group, 1, 300, 0, 50, 50);
  struct Case {
    geom::Point p;
    Hit want;
  };
  // The line of weight 10 reaches 5 to each side, so y = 4 hits and y = 6 misses. The last point
  // lies in the box of the group, which has no children: a group's own box does not count as a
  // hit.
  for (const Case& c : {Case{{50, 4}, line}, Case{{50, 6}, {}}, Case{{210, 10}, text}, Case{{320, 20}, {}}}) {
    EXPECT_EQ(hit_pick(t.doc, 1, c.p, 0), c.want) << c.p.x << "," << c.p.y;
  }
  (void)group;
}

TEST(HitNode, StackingClippingAndMasks) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1, 0, 0, 100, 100);
  const NodeId lower = t.add(NodeType::Rectangle, frame, 0, 0, 50, 50);
  const NodeId upper = t.add(NodeType::Rectangle, frame, 0, 0, 50, 50);
  // Both rectangles cover the point, and so does the frame. The deepest layer wins over its
  // container, and among siblings the later one wins until reverse_z turns the order round.
  EXPECT_EQ(hit_pick(t.doc, 1, {10, 10}, 0), upper);
  t.edit(frame).layout = AutoLayout{};
  t.edit(frame).layout.mut()->reverse_z = true;
  EXPECT_EQ(hit_pick(t.doc, 1, {10, 10}, 0), lower);
  t.edit(frame).layout.reset();

  const NodeId outside = t.add(NodeType::Rectangle, frame, 150, 0, 20, 20);
  // The child starts at x = 150, beyond the frame's width of 100. A clipping frame hides it from
  // the pick; once clip is off, the same point finds it.
  EXPECT_EQ(hit_pick(t.doc, 1, {160, 10}, 0), std::nullopt);
  t.edit(frame).clip = false;
  EXPECT_EQ(hit_pick(t.doc, 1, {160, 10}, 0), outside);

  TestDoc m;
  const NodeId g = m.add(NodeType::Group, 1, 0, 0, 100, 100);
  const NodeId below = m.add(NodeType::Rectangle, g, 0, 0, 100, 100);
  const NodeId mask = m.add(NodeType::Rectangle, g, 0, 0, 20, 20);
  const NodeId shape = m.add(NodeType::Rectangle, g, 0, 0, 100, 100);
  // A mask limits the siblings that come after it and leaves those before it alone. At (50, 50),
  // outside the 20 by 20 mask, the shape above it is cut away and the layer below is found; at
  // (10, 10) the shape is hit.
  m.edit(mask).is_mask = true;
  EXPECT_EQ(hit_pick(m.doc, 1, {50, 50}, 0), below);
  EXPECT_EQ(hit_pick(m.doc, 1, {10, 10}, 0), shape);
  // A hidden mask masks nothing, so the shape is found again at a point outside the mask's box.
  m.edit(mask).visible = false;
  EXPECT_EQ(hit_pick(m.doc, 1, {50, 50}, 0), shape);
}

TEST(HitNode, BooleanOutlineAndHiddenSections) {
  TestDoc t;
  const NodeId boolean = t.add(NodeType::BooleanOp, 1, 0, 0, 100, 100);
  const NodeId operand = t.add(NodeType::Rectangle, boolean, 0, 0, 100, 100);
  t.edit(boolean).fills = {black()};
  // Gives the same 10 by 10 square for every layer it is asked about, much smaller than the
  // boolean's operand, so that the two answers can be told apart.
  BooleanOutline small = [](const Node&) {
    geom::BezierPath p;
    p.move_to({0, 0});
    p.line_to({10, 0});
    p.line_to({10, 10});
    p.line_to({0, 10});
    p.close_path();
    return std::optional<geom::BezierPath>(p);
  };
  // Without an outline function the boolean acts like a group and its operand is hit. With one,
  // the result's outline decides first: (50, 50) misses although the operand lies there, and (5,
  // 5) gives the operand, not the boolean itself.
  EXPECT_EQ(hit_pick(t.doc, 1, {50, 50}, 0), operand);
  EXPECT_EQ(hit_pick(t.doc, 1, {50, 50}, 0, small), std::nullopt);
  EXPECT_EQ(hit_pick(t.doc, 1, {5, 5}, 0, small), operand);

  const NodeId section = t.add(NodeType::Section, 1, 200, 0, 100, 100);
  t.add(NodeType::Rectangle, section, 0, 0, 10, 10);
  // The point lies in the child as well, but with its contents hidden the section answers for
  // itself, and nodes_at_point lists it alone. Its depth is 0 because depths count from the root's
  // children.
  t.edit(section).as<NodeKind::Section>()->contents_hidden = true;
  EXPECT_EQ(hit_pick(t.doc, 1, {205, 5}, 0), section);
  EXPECT_EQ(nodes_at_point(t.doc, 1, {205, 5}, 0), (std::vector<std::pair<NodeId, std::size_t>>{{section, 0}}));
}

TEST(HitNode, NodesAtPointAndBorders) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1, 0, 0, 100, 100);
  const NodeId lower = t.add(NodeType::Rectangle, frame, 0, 0, 50, 50);
  const NodeId upper = t.add(NodeType::Rectangle, frame, 10, 10, 50, 50);
  EXPECT_EQ(nodes_at_point(t.doc, 1, {20, 20}, 0),
            (std::vector<std::pair<NodeId, std::size_t>>{{frame, 0}, {upper, 1}, {lower, 1}}));
  EXPECT_TRUE(near_box_border(t.doc, frame, 100, 100, {1, 50}, 2));
  EXPECT_FALSE(near_box_border(t.doc, frame, 100, 100, {50, 50}, 2));
  // The width is the argument, not the frame's own 100. In a box 3 wide the middle is 1.5 from
  // both sides, so with a tolerance of 2 no point across it is away from the border.
  EXPECT_TRUE(near_box_border(t.doc, frame, 3, 100, {1.5, 50}, 2));
  const NodeId group = t.add(NodeType::Group, 1, 200, 0, 100, 100);
  t.add(NodeType::Rectangle, group, 0, 0, 1, 1);
  // The point is 1 from the group's left side and far from its 1 by 1 child. Only the border flag
  // lets the group itself be hit there.
  EXPECT_EQ(hit_node(t.doc, group, {201, 50}, 2, 0, {}, HitMode::Outline, true), group);
  EXPECT_EQ(hit_node(t.doc, group, {201, 50}, 2, 0, {}, HitMode::Outline, false), std::nullopt);
}

TEST(ClickSelection, Rules) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1, 0, 0, 500, 500);
  const NodeId group = t.add(NodeType::Group, frame);
  const NodeId rect = t.add(NodeType::Rectangle, group);
  const NodeId sibling = t.add(NodeType::Rectangle, group);
  const NodeId direct = t.add(NodeType::Rectangle, frame);
  const NodeId section = t.add(NodeType::Section, 1);
  const NodeId in_section = t.add(NodeType::Frame, section);
  const NodeId deep_rect = t.add(NodeType::Rectangle, in_section);
  const NodeId loose = t.add(NodeType::Rectangle, 1);
  struct Case {
    NodeId hit;
    Ids selection;
    bool deep;
    NodeId want;
  };
  // A click passes through a frame directly under the page or in a section, and stops at the first
  // layer inside it: rect gives group, while direct and deep_rect give themselves. Clicking such a
  // frame itself selects it. With sibling selected the selection is already inside the group, so
  // rect is selected directly, and the page gives itself.
  const Case cases[] = {
      {rect, {}, false, group},          {rect, {}, true, rect},
      {direct, {}, false, direct},       {deep_rect, {}, false, deep_rect},
      {frame, {}, false, frame},         {rect, {sibling}, false, rect},
      {in_section, {}, false, in_section}, {loose, {}, false, loose},
      {1, {}, false, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(selectable_ancestor(t.doc, c.hit, c.selection, c.deep), c.want) << c.hit;
  // Stepping in goes one level down from the selected layer towards the hit: from group to rect,
  // but from frame only to group. With the hit already selected it stays; with nothing selected
  // the answer is that of a plain click.
  EXPECT_EQ(click_step_into(t.doc, rect, Ids{group}), rect);
  EXPECT_EQ(click_step_into(t.doc, rect, Ids{frame}), group);
  EXPECT_EQ(click_step_into(t.doc, rect, Ids{rect}), rect);
  EXPECT_EQ(click_step_into(t.doc, rect, Ids{}), group);
}

TEST(Marquee, TouchingVisibleUnlockedLayers) {
  TestDoc t;
  const NodeId a = t.add(NodeType::Rectangle, 1, 0, 0, 10, 10);
  const NodeId hidden = t.add(NodeType::Rectangle, 1, 0, 0, 10, 10);
  const NodeId locked = t.add(NodeType::Rectangle, 1, 0, 0, 10, 10);
  const NodeId far = t.add(NodeType::Rectangle, 1, 100, 100, 10, 10);
  const NodeId group = t.add(NodeType::Group, 1, 0, 0, 50, 50);
  const NodeId g1 = t.add(NodeType::Rectangle, group, 5, 5, 5, 5);
  const NodeId g2 = t.add(NodeType::Rectangle, group, 40, 40, 5, 5);
  t.edit(hidden).visible = false;
  t.edit(locked).locked = true;
  (void)far;
  (void)g2;
  // Layers a and g1 both end at (10, 10) and meet this rectangle only in that corner, so they are
  // found only because edges count. The hidden and locked layers have the same box as a and must
  // be left out.
  const geom::Bounds touch{10, 10, 20, 20};
  EXPECT_EQ(marquee_children(t.doc, 1, std::nullopt, touch), (Ids{a, group}));
  EXPECT_EQ(marquee_children(t.doc, 1, group, touch), (Ids{g1}));
  // An unknown container gives nothing; it does not fall back to the page's children.
  EXPECT_TRUE(marquee_children(t.doc, 1, NodeId{999}, touch).empty());
  Ids deep;
  // The deep marquee puts the touched child g1 in place of its group, and leaves out g2, which
  // starts at 40.
  marquee_deep(t.doc, 1, touch, 0, deep);
  EXPECT_EQ(deep, (Ids{a, g1}));
}

// A long vector's kept outline answers every test as the outline made
// afresh does: walks of lines and of curves, open and closed, several
// sub-paths, a NaN point among them; fills and strokes, with and without
// the fill counted, at points spread over and around the path and level
// with its vertices (where the ray towards +x passes through them).
TEST(KeptOutlines, AnswerAsTheOutlineMadeAfresh) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    int subpaths;
    bool curves;
    bool closed;
    bool with_nan;
  };
  const Case cases[] = {
      {"an open walk of lines", 1, false, false, false},
      {"a closed walk of lines", 1, false, true, false},
      {"closed walks of curves", 3, true, true, false},
      {"open walks of curves", 4, true, false, false},
      {"closed walks with a NaN point", 2, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> step(-6, 6), across(0, 300);
    geom::BezierPath path;
    for (int sub = 0; sub < c.subpaths; ++sub) {
      geom::Point at{across(random), across(random)};
      path.move_to(at);
      // The 720 steps are shared among the sub-paths, so every case stays above kFewestPoints.
      // With two sub-paths each has 360 steps, which leaves room for the NaN point at step 350.
      for (int i = 0; i < 720 / c.subpaths; ++i) {
        const geom::Point next{std::clamp(at.x + step(random), 0.0, 300.0),
                               std::clamp(at.y + step(random), 0.0, 300.0)};
        if (c.curves && i % 2 == 0) {
          path.curve_to({at.x + step(random), at.y + step(random)},
                        {next.x + step(random), next.y + step(random)}, next);
        } else {
          path.line_to(c.with_nan && sub == 1 && i == 350 ? geom::Point{nan, next.y} : next);
        }
        // The walk goes on from the finite point even where a NaN was written into the path;
        // otherwise every later point would be NaN too.
        at = next;
      }
      if (c.closed) path.close_path();
    }
    TestDoc t;
    const NodeId v = t.add(NodeType::Vector, 1, 20, 10, 300, 300);
    t.edit(v).as<NodeKind::Vector>()->network = VectorNetwork::from_path(path);
    t.edit(v).fills = std::vector<Paint>{black()};
    t.edit(v).strokes = std::vector<Paint>{black()};
    t.edit(v).stroke.mut().weight = 1.5;
    // A shorter vector would not be kept at all, and the comparison below would then say nothing
    // about kept outlines.
    ASSERT_GE(t.get(v).as<NodeKind::Vector>()->network.vertices.size(), KeptOutlines::kFewestPoints);
    // The plain test made the outline each time; beyond a few points the
    // outline is made once here, and tested as the plain test does.
    const Node& n = t.get(v);
    const geom::BezierPath outline = shape_path(n).value();
    // A network without regions has no fill to hit, so the winding number is asked only when there
    // is one.
    const bool fillable = !n.as<NodeKind::Vector>()->network.regions.empty();
    const auto plain_hit = [&](geom::Point p, double tol, bool skip_fill) {
      const geom::Point local{p.x - 20, p.y - 10};
      return path_hit(n, outline, local, tol,
                      !skip_fill && fillable && geom::winding_number(outline, local) != 0);
    };
    const std::vector<geom::PathSegment> segments = geom::path_segments(outline);
    KeptOutlines kept;
    int hits = 0, misses = 0;
    for (int i = 0; i < 300; ++i) {
      // Anywhere; near a segment (closes included); level with a vertex.
      geom::Point p{across(random) * 1.2 - 10, across(random) * 1.2 - 10};
      const geom::PathSegment& seg = segments[static_cast<std::size_t>(random()) % segments.size()];
      // Points near a segment lie up to 3 from it in x and in y, on both sides of where the stroke
      // ends. The added 20 and 10 are the layer's position, which turns local coordinates into
      // page ones.
      if (i % 3 == 1) {
        const geom::Point on = geom::eval(seg, static_cast<double>(random() % 1000) / 1000);
        p = {on.x + 20 + step(random) / 2, on.y + 10 + step(random) / 2};
      } else if (i % 3 == 2) {
        p.y = geom::eval(seg, i % 2 ? 0 : 1).y + 10;
      }
      for (const double tol : {0.0, 3.0}) {
        for (const bool skip_fill : {false, true}) {
          kept.begin_round();
          const bool plain = i < 20 ? node_hit(t.doc, n, p, tol, skip_fill) : plain_hit(p, tol, skip_fill);
          // The first 20 points tie plain_hit to node_hit without kept outlines, so that plain_hit
          // can stand in for it at the other points.
          if (i < 20) {
            ASSERT_EQ(plain_hit(p, tol, skip_fill), plain);
          }
          ASSERT_EQ(node_hit(t.doc, n, p, tol, skip_fill, &kept), plain)
              << p.x << "," << p.y << " tolerance " << tol << (skip_fill ? " without the fill" : "");
          (plain ? hits : misses)++;
        }
      }
    }
    // All 1200 tests, each in a round of its own, share one outline: neither the tolerance nor
    // skip_fill may cause another to be made.
    EXPECT_EQ(kept.made(), 1u);
    // Agreement would show little if nearly all answers were the same, so both outcomes must occur
    // often.
    EXPECT_GT(hits, 50);
    EXPECT_GT(misses, 50);
  }
}

// An outline is kept while its layer stays as it was and rounds of tests
// keep asking for it; an edit of the layer is seen at once, and the old
// record, in no document any more, is let go; an outline no round asked
// for in a while is forgotten; a short vector is never kept.
TEST(KeptOutlines, FollowEditsAndForgetWhatNoRoundAsked) {
  std::vector<geom::Point> points;
  for (int i = 0; i < 1000; ++i) points.push_back({i * 0.1, 0});
  TestDoc t;
  const NodeId v = t.add(NodeType::Vector, 1, 0, 0, 100, 0);
  t.edit(v).as<NodeKind::Vector>()->network = VectorNetwork::from_points(points, false);
  t.edit(v).strokes = std::vector<Paint>{black()};
  t.edit(v).stroke.mut().weight = 2;
  const NodeId small = t.add(NodeType::Vector, 1, 0, 50, 10, 0);
  // Two points are far below kFewestPoints, so picks of this layer never add to made().
  t.edit(small).as<NodeKind::Vector>()->network =
      VectorNetwork::from_points(std::vector<geom::Point>{{0, 0}, {10, 0}}, false);
  t.edit(small).strokes = std::vector<Paint>{black()};
  KeptOutlines kept;
  // Each pick is one round, so the number of picks between two requests for an outline is also the
  // number of rounds.
  const auto pick = [&](geom::Point p) {
    kept.begin_round();
    return hit_pick(t.doc, 1, p, 0, {}, &kept);
  };
  EXPECT_EQ(pick({50, 0.5}), v);
  EXPECT_EQ(pick({60, -0.5}), v);
  EXPECT_EQ(kept.made(), 1u);
  // The line moved down by 10: the kept outline is not the layer's.
  for (Vertex& vertex : t.edit(v).as<NodeKind::Vector>()->network.vertices) vertex.y = 10;
  // The line now lies at y = 10 and reaches 1 to each side, so 0.5 misses and 10.5 hits. Both
  // picks together make one new outline.
  EXPECT_EQ(pick({50, 0.5}), std::nullopt);
  EXPECT_EQ(pick({50, 10.5}), v);
  EXPECT_EQ(kept.made(), 2u);
  // A weak pointer does not own the record, so it expires once the document has moved on to the
  // edited copy and the kept outlines have let go; a shared one would keep the record alive
  // itself.
  std::weak_ptr<const Node> before = t.doc.node_ref(v)->shared();
  for (Vertex& vertex : t.edit(v).as<NodeKind::Vector>()->network.vertices) vertex.x += 1;
  // The line now starts at x = 1, but the point would hit the earlier outline as well. It is the
  // count of 3 that shows a new one was made.
  EXPECT_EQ(pick({0.5, 10}), v);
  EXPECT_EQ(kept.made(), 3u);
  EXPECT_TRUE(before.expired());
  // Rounds that ask for other layers keep it for a while, then forget it.
  for (std::uint64_t round = 1; round < KeptOutlines::kRoundsKept; ++round) EXPECT_EQ(pick({5, 50}), small);
  // Seven rounds went by without a request for v, since small lies on top and is hit first. This
  // is the eighth round after the last request, and the outline is still there.
  EXPECT_EQ(pick({50, 10.5}), v);
  EXPECT_EQ(kept.made(), 3u);
  // One round more than before: eight pass without a request, so the ninth finds the outline
  // forgotten and makes the fourth.
  for (std::uint64_t round = 0; round < KeptOutlines::kRoundsKept; ++round) EXPECT_EQ(pick({5, 50}), small);
  EXPECT_EQ(pick({50, 10.5}), v);
  EXPECT_EQ(kept.made(), 4u);
}

}  // namespace
}  // namespace sketvane::doc
