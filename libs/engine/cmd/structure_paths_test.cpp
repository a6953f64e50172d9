/*
 * Runs the path commands of the engine (flatten, boolean, outline, offset, simplify, reverse and
 * join) and two page commands, and checks the layers they leave behind. A test usually takes the
 * shared structure document, changes a few layers by hand, moves the document into an engine and
 * then runs a command by its name on a list of ids. Hand edits come before that move, because the
 * engine owns the document afterwards. Results are read back through the node ids: the first layer
 * created in the shared document gets id 13, so tests can name new layers in advance. Curved
 * results are compared by area and box within a tolerance, straight ones almost exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/tree.hpp"
#include "doc/vector/vector_path.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/args.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "geom/path_boolean.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {
namespace {

using testing::ids_args;
using testing::node;

using base::json::Array;
using base::json::Object;
using base::json::Value;
using doc::NodeKind;
using doc::NodeType;

// The id must exist, since the pointer is dereferenced unchecked. Use the reference before the
// document is moved into an engine.
doc::Node& edit(doc::Document& d, NodeId id) { return *d.get_node_mut(id); }

// Answers a reference into the engine's document, so a later command can change what it shows;
// take a copy to compare before and after. The static empty network gives the reference something
// to point at when the layer is no vector, so a wrong kind is reported as a failure and the test
// goes on.
const doc::VectorNetwork& network_of(const Engine& e, NodeId id) {
  static const doc::VectorNetwork none;
  const auto* v = node(e, id).as<NodeKind::Vector>();
  EXPECT_NE(v, nullptr) << id << " is not a vector";
  return v ? v->network : none;
}

// Measures by the even-odd rule, so a loop inside another counts as a hole: a ring gives its band
// and not its outer box. When the area can't be computed the answer is -1, which no expected area
// in these tests comes near.
double area_of(const doc::VectorNetwork& net) {
  auto a = geom::filled_area(doc::fill_path(net), geom::FillRule::EvenOdd);
  EXPECT_TRUE(a.has_value());
  return a.value_or(-1);
}

void give_stroke(doc::Node& n, double weight, doc::StrokeAlign align) {
  n.strokes = {doc::solid_paint(doc::Color{0, 0, 1, 1})};
  n.stroke.mut().weight = weight;
  n.stroke.mut().align = align;
}

// Each case runs on a fresh engine, so no case sees what an earlier one did. The lower bound on
// the count keeps the test from passing with an empty or cut-off case list.
TEST(StructurePathCommands, Table) {
  const auto cases = testing::load_command_cases("engine/structure_paths.cases");
  ASSERT_GT(cases.size(), 30u);
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

// A rotated rectangle flattens into a vector placed by a pure translation,
// its vertices the rotated corners in the frame's space.
TEST(StructurePathCommands, FlattenBakesRotationIntoVertices) {
  doc::Document d = testing::structure_document();
  doc::Node& title = edit(d, 3);  // (10, 10) 20 x 20 in frame 2, centre (20, 20)
  // The turn is about the centre, so the centre stays at (20, 20) and the corners move onto the
  // axes through it, 10 * sqrt(2), about 14.14, away. The flattened box therefore starts near
  // (5.86, 5.86) and is about 28.28 wide and high.
  title.transform = geom::rotate_about(title.transform, 20, 20, 45);
  Engine e = testing::engine_with(std::move(d));
  auto r = execute_command(e, "vector.flatten", ids_args({3}));
  ASSERT_TRUE(r) << r.error().to_string();
  const doc::Node& v = node(e, 13);
  EXPECT_EQ(v.parent, NodeId{2});
  const double half = 10 * std::sqrt(2.0);
  EXPECT_EQ(v.transform.a, 1);
  EXPECT_EQ(v.transform.b, 0);
  EXPECT_EQ(v.transform.c, 0);
  EXPECT_EQ(v.transform.d, 1);
  EXPECT_NEAR(v.transform.e, 20 - half, 1e-9);
  EXPECT_NEAR(v.transform.f, 20 - half, 1e-9);
  EXPECT_NEAR(v.width, 2 * half, 1e-9);
  EXPECT_NEAR(v.height, 2 * half, 1e-9);
  const doc::VectorNetwork& net = network_of(e, 13);
  ASSERT_GE(net.vertices.size(), 4u);
  // Adding the translation brings a vertex back into the frame's space, where it must lie on the
  // circle through the corners. This also catches an extra vertex put halfway along an edge, which
  // would be only 10 from the centre.
  for (const doc::Vertex& p : net.vertices) {
    EXPECT_NEAR(std::hypot(p.x + v.transform.e - 20, p.y + v.transform.f - 20), half, 1e-9);
  }
}

// A text layer flattens into its glyph outlines: the vector covers the ink
// of the letters (inside the text box), not the box itself.
TEST(StructurePathCommands, FlattenTextGivesGlyphOutlines) {
  doc::Document d = testing::structure_document();
  const auto label = doc::insert_new_node(d, NodeId{1}, doc::NodeKind::of_type(NodeType::Text), "Label", 0, 0, 100, 40);
  ASSERT_TRUE(label);
  doc::Node& text = edit(d, *label);
  text.fills = {doc::solid_paint(doc::Color{0, 0, 0, 1})};
  // The pointer leads into the node held by `d`, so the text is filled in before the document
  // moves into the engine.
  auto* data = text.as<NodeKind::Text>();
  data->characters = "HI";
  data->style.font_family = "Liberation Sans";
  data->style.font_size = 24;
  Engine e = testing::engine_with(std::move(d));
  auto r = execute_command(e, "vector.flatten", ids_args({*label}));
  ASSERT_TRUE(r) << r.error().to_string();
  const NodeId made = value_as_node_id(*r->find("id")).value_or(0);
  const doc::VectorNetwork& net = network_of(e, made);
  ASSERT_GE(net.vertices.size(), 8u);  // two letters of at least four corners each
  // The bounds are wide because the exact ink depends on the font's outlines. The text box covers
  // 100 * 40 = 4000, so a result that filled the box would exceed the upper limit of 2000, while a
  // degenerate outline would fall below 20.
  const double area = area_of(net);
  EXPECT_GT(area, 20.0);
  EXPECT_LT(area, 100.0 * 40.0 / 2);  // letters, not the filled box
}

// A boolean group flattens into its computed result, filled even-odd, with
// the group's look; the operands' own operations shape the result.
TEST(StructurePathCommands, BooleanGroupOperationsAndFlatten) {
  Engine e = testing::structure_engine();
  // Group 4's two 10 x 10 squares; make them overlap by moving 6 to (5, 5).
  {
    // The block ends the life of the document handle before the next command runs. The list of
    // changes is emptied after the hand edit, so the commands below start with none recorded.
    auto d = active_doc_mut(e);
    edit(**d, 6).transform = geom::Transform{1, 0, 0, 1, 5, 5};
    (*d)->changed.clear();
  }
  ASSERT_TRUE(execute_command(e, "bool.union", ids_args({5, 6})));  // group 13
  // Layer 6 is now an operand of group 13, so the command sets that operand's own operation and
  // does not wrap it in another group.
  ASSERT_TRUE(execute_command(e, "bool.subtract", ids_args({6})));
  EXPECT_EQ(node(e, 6).bool_op, doc::BoolOp::Subtract);
  // The group already unites its operands. Asking 6 for that same operation leaves it with none of
  // its own, not with a stored Union.
  ASSERT_TRUE(execute_command(e, "bool.union", ids_args({6})));
  EXPECT_FALSE(node(e, 6).bool_op.has_value());
  // Gives 6 an operation again, so that the next step has something to clear.
  ASSERT_TRUE(execute_command(e, "bool.subtract", ids_args({6})));
  // Setting the group's own operation clears every operand's.
  ASSERT_TRUE(execute_command(e, "bool.intersect", ids_args({13})));
  EXPECT_FALSE(node(e, 6).bool_op.has_value());
  EXPECT_EQ(node(e, 13).name, "Intersect");

  struct Row {
    doc::BoolOp op;
    double area;
  };
  // Two 10 x 10 squares overlapping in a 5 x 5 square.
  const Row rows[] = {{doc::BoolOp::Union, 175}, {doc::BoolOp::Subtract, 75}, {doc::BoolOp::Intersect, 25},
                      {doc::BoolOp::Exclude, 150}};
  // The kind is written straight into group 4 of a new document for each row, so flattening is
  // tested apart from the commands that make boolean groups. The name "Intersect" is used for all
  // four operations, which shows that the result takes the group's name and not one derived from
  // the operation.
  for (const Row& row : rows) {
    doc::Document d = testing::structure_document();
    edit(d, 6).transform = geom::Transform{1, 0, 0, 1, 5, 5};
    edit(d, 4).kind = NodeKind{NodeKind::BooleanOp{row.op}};
    edit(d, 4).name = "Intersect";
    Engine copy = testing::engine_with(std::move(d));
    auto r = execute_command(copy, "bool.flatten", ids_args({4}));
    ASSERT_TRUE(r) << r.error().to_string();
    const NodeId id = *value_as_node_id(*r->find("id"));
    const doc::VectorNetwork& net = network_of(copy, id);
    ASSERT_FALSE(net.regions.empty());
    for (const doc::Region& region : net.regions) EXPECT_EQ(region.winding, doc::Winding::EvenOdd);
    // The squares have 100 each and share 25: union 100 + 100 - 25 = 175, subtract 100 - 25 = 75,
    // intersect 25, exclude 175 - 25 = 150.
    EXPECT_NEAR(area_of(net), row.area, 1e-6) << static_cast<int>(row.op);
    EXPECT_EQ(node(copy, id).name, "Intersect");
  }
}

// A filled rectangle with an inside stroke keeps its fill and is grouped
// with the ring its stroke painted.
TEST(StructurePathCommands, OutlineOfFilledLayerIsGroupedWithIt) {
  doc::Document d = testing::structure_document();
  doc::Node& r9 = edit(d, 9);  // 100 x 50
  r9.fills = {doc::solid_paint(doc::Color{0.5f, 0.5f, 0.5f, 1})};
  give_stroke(r9, 4, doc::StrokeAlign::Inside);
  Engine e = testing::engine_with(std::move(d));
  auto r = execute_command(e, "vector.outlineStroke", ids_args({9}));
  ASSERT_TRUE(r) << r.error().to_string();
  // 13 is the outline, 14 the group.
  const auto ids = r->find("ids")->as_array();
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(value_as_node_id(ids[0]), NodeId{14});
  const doc::Node& group = node(e, 14);
  EXPECT_TRUE(group.is(NodeType::Group));
  EXPECT_EQ(group.name, "R1");
  // The fill stays below the ring, as an inside stroke is painted over the fill. Layer 9 keeps its
  // id and loses only its stroke, so the stroke isn't painted twice.
  EXPECT_EQ(group.children, (std::vector<NodeId>{9, 13}));
  EXPECT_TRUE(node(e, 9).strokes.empty());
  EXPECT_EQ(node(e, 9).fills.size(), 1u);
  const doc::Node& outline = node(e, 13);
  EXPECT_EQ(outline.fills.size(), 1u);
  EXPECT_TRUE(outline.strokes.empty());
  // The stroke lies wholly inside, so the outer edge stays 100 x 50 and the hole loses 4 on each
  // side: 92 x 42. The band is 5000 - 3864 = 1136.
  EXPECT_NEAR(area_of(network_of(e, 13)), 100 * 50 - 92 * 42, 1e-6);
  EXPECT_NEAR(outline.width, 100, 1e-9);
  EXPECT_EQ(e.active_tab()->selection, (std::vector<NodeId>{14}));
}

// A line is replaced by its capsule, keeping its look.
TEST(StructurePathCommands, OutlineOfLineReplacesIt) {
  doc::Document d = testing::structure_document();
  const NodeId line = *doc::insert_new_node(d, 1, NodeKind::of_type(NodeType::Line), "L", 0, 500, 100, 0);
  doc::Node& l = edit(d, line);
  give_stroke(l, 2, doc::StrokeAlign::Center);
  l.stroke.mut().cap_start = doc::StrokeCap::Round;
  l.stroke.mut().cap_end = doc::StrokeCap::Round;
  l.opacity = 0.5f;
  Engine e = testing::engine_with(std::move(d));
  auto r = execute_command(e, "vector.outlineStroke", ids_args({line}));
  ASSERT_TRUE(r) << r.error().to_string();
  // The outline is the first layer made after the line, so it gets the next id. With no fill to
  // keep, the line itself is gone and no group is made.
  const NodeId id = line + 1;
  EXPECT_EQ(e.active_tab()->document->node(line), nullptr);
  const doc::Node& v = node(e, id);
  EXPECT_FLOAT_EQ(v.opacity, 0.5f);
  EXPECT_EQ(v.fills.size(), 1u);
  // Round caps are flattened, so the capsule is a polygon inside the true one.
  EXPECT_NEAR(v.width, 102, 0.15);
  EXPECT_NEAR(v.height, 2, 0.01);
  // The stroke is 2 wide, so each round cap reaches 1 past its end: x runs from -1 to 101 and y
  // from 499 to 501. A flattened cap may fall short by up to 0.075 here, and the width allows
  // twice that because it has two caps. The true area is 100 * 2 plus a full circle of radius 1.
  EXPECT_NEAR(v.transform.e, -1, 0.075);
  EXPECT_NEAR(v.transform.f, 499, 0.01);
  EXPECT_NEAR(area_of(network_of(e, id)), 200 + M_PI, 0.3);
}

// Outlining a group with its own child handles the group's layers once and
// does not fail on the child.
TEST(StructurePathCommands, OutlineReducesTargetsToTopmost) {
  doc::Document d = testing::structure_document();
  // Only the child has a stroke, and the call names both it and its group. The group must still
  // have two children at the end, so the outline neither drops a layer nor adds one beside them.
  give_stroke(edit(d, 5), 1, doc::StrokeAlign::Center);
  Engine e = testing::engine_with(std::move(d));
  auto r = execute_command(e, "vector.outlineStroke", ids_args({4, 5}));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(node(e, 4).children.size(), 2u);  // the group itself has no stroke
}

// Offset grows (rounded corners) or shrinks (square corners) the area.
TEST(StructurePathCommands, OffsetGrowsAndShrinks) {
  struct Row {
    double offset, x, y, w, h, area;
  };
  // Each of the four corners loses the part of a 10 x 10 square outside a quarter circle. Together
  // that is (4 - pi) * 100, about 85.8, taken from 8400.
  const double grown = 120 * 70 - (4 - M_PI) * 100;  // corners of radius 10
  const Row rows[] = {{10, 10, 20, 120, 70, grown}, {-10, 30, 40, 80, 30, 80 * 30}};
  for (const Row& row : rows) {
    doc::Document d = testing::structure_document();
    edit(d, 9).transform = geom::Transform{1, 0, 0, 1, 20, 30};  // 100 x 50
    Engine e = testing::engine_with(std::move(d));
    const Value args = ids_args({9}, Object{{"offset", testing::table_detail::number(row.offset)}});
    auto r = execute_command(e, "vector.offset", args);
    ASSERT_TRUE(r) << r.error().to_string();
    // The result is read from layer 9 itself: offsetting turns the rectangle into a vector in
    // place, with its id and name kept. Growing by 10 moves the origin from (20, 30) to (10, 20);
    // shrinking moves it to (30, 40).
    const doc::Node& v = node(e, 9);
    // Round joins are flattened within 0.05.
    EXPECT_NEAR(v.transform.e, row.x, 0.06) << row.offset;
    EXPECT_NEAR(v.transform.f, row.y, 0.06);
    EXPECT_NEAR(v.width, row.w, 0.1);
    EXPECT_NEAR(v.height, row.h, 0.1);
    EXPECT_NEAR(area_of(network_of(e, 9)), row.area, 3) << row.offset;  // flattened corner arcs
    EXPECT_EQ(v.name, "R1");
  }
}

// Puts the layer on node 1 with a fixed 100 x 10 box, whatever the points span. Tests that use it
// look at the network, not at the box.
NodeId add_vector(doc::Document& d, std::vector<geom::Point> points, bool closed) {
  return *doc::insert_new_node(d, 1, NodeKind{NodeKind::Vector{doc::VectorNetwork::from_points(points, closed)}},
                               "V", 0, 600, 100, 10);
}

// A tolerance below 0.01 counts as 0.01; an unreadable one as 0.5. An open
// path stays open. A gentle wave of many nearly collinear points is refitted
// with few curves; the corners of a zigzag all stay.
TEST(StructurePathCommands, SimplifyToleranceRules) {
  std::vector<geom::Point> wave;
  // One full sine period of height 3 in 401 points, so neighbouring points are nearly in line and
  // most can go.
  for (int i = 0; i <= 400; ++i) wave.push_back({i * 1.0, 3 * std::sin(i * std::numbers::pi / 200)});
  std::vector<geom::Point> zigzag;
  // The peaks are 0.3 high, below the tolerance of 0.5 used later. Dropping points by distance
  // alone would flatten them, so this shows that corners are kept for being corners.
  for (int i = 0; i <= 20; ++i) zigzag.push_back({i * 5.0, i % 2 ? 0.3 : 0.0});
  auto simplified = [&](const std::vector<geom::Point>& points, Value tolerance) {
    doc::Document d = testing::structure_document();
    const NodeId id = add_vector(d, points, false);
    Engine e = testing::engine_with(std::move(d));
    Object extra;
    // A null tolerance leaves the argument out altogether, which tests the default and not a null
    // that was passed in.
    if (!tolerance.is_null()) extra.insert("tolerance", std::move(tolerance));
    EXPECT_TRUE(execute_command(e, "vector.simplify", ids_args({id}, std::move(extra))));
    const doc::VectorNetwork& net = network_of(e, id);
    EXPECT_TRUE(net.regions.empty());
    return net.vertices.size();
  };
  const std::size_t fine = simplified(wave, Value(0));
  const std::size_t coarse = simplified(wave, Value::f64_or_null(0.5));
  EXPECT_LT(coarse, fine);
  EXPECT_LT(fine, 40u);
  EXPECT_GE(coarse, 2u);
  // Text without a number and a missing argument must both act as 0.5, hence the same vertex count
  // as `coarse`.
  EXPECT_EQ(simplified(wave, Value("abc")), coarse);
  EXPECT_EQ(simplified(wave, Value()), coarse);
  // Holds whether the text is read as 1 or falls back to 0.5, since a looser tolerance should not
  // need more vertices.
  EXPECT_LE(simplified(wave, Value("1px")), coarse);
  EXPECT_EQ(simplified(wave, Value::f64_or_null(0.001)), fine);
  EXPECT_EQ(simplified(zigzag, Value::f64_or_null(0.5)), 21u);
}

TEST(StructurePathCommands, ReverseTwiceRestoresTheNetwork) {
  doc::Document d = testing::structure_document();
  const NodeId id = add_vector(d, {{0, 0}, {10, 0}, {10, 10}}, true);
  Engine e = testing::engine_with(std::move(d));
  // A copy, because `network_of` answers a reference into the document that the command is about
  // to change. The final comparison covers the whole network, so a reversal that upset anything
  // besides the direction would show.
  const doc::VectorNetwork before = network_of(e, id);
  ASSERT_TRUE(execute_command(e, "vector.reverse", ids_args({id})));
  EXPECT_EQ(network_of(e, id).segments.front().a, before.segments.front().b);
  ASSERT_TRUE(execute_command(e, "vector.reverse", ids_args({id})));
  EXPECT_EQ(network_of(e, id), before);
}

// The layer join closes one open chain; several open chains are refused.
TEST(StructurePathCommands, JoinClosesASingleOpenChain) {
  doc::Document d = testing::structure_document();
  const NodeId poly = add_vector(d, {{0, 0}, {10, 0}, {10, 10}}, false);
  const NodeId two = add_vector(d, {{0, 0}, {10, 0}}, false);
  doc::VectorNetwork split = doc::VectorNetwork::from_points(std::vector<geom::Point>{{0, 0}, {10, 0}}, false);
  // Adds a second chain, vertices 2 and 3 at y = 5, that shares no vertex with the first. The same
  // variable serves for both, so only x changes between them.
  doc::Vertex v;
  v.y = 5;
  split.vertices.push_back(v);
  v.x = 10;
  split.vertices.push_back(v);
  split.segments.push_back(doc::Segment{.a = 2, .b = 3});
  const NodeId chains =
      *doc::insert_new_node(d, 1, NodeKind{NodeKind::Vector{split}}, "Two paths", 0, 700, 10, 5);
  Engine e = testing::engine_with(std::move(d));

  ASSERT_TRUE(execute_command(e, "vector.smoothJoin", ids_args({poly})));
  const doc::VectorNetwork& closed = network_of(e, poly);
  // The open path had segments 0-1 and 1-2. Joining adds 2-0 and, as the outline is now closed, a
  // region whose loop runs 0, 1, 2.
  ASSERT_EQ(closed.segments.size(), 3u);
  EXPECT_EQ(closed.segments[2].a, 2u);
  EXPECT_EQ(closed.segments[2].b, 0u);
  ASSERT_EQ(closed.regions.size(), 1u);
  EXPECT_EQ(closed.regions[0].loops, (std::vector<std::vector<std::uint64_t>>{{0, 1, 2}}));

  // A two-point line has no area to enclose: a closing segment would only run back over it. The
  // command succeeds and changes nothing.
  const doc::VectorNetwork line_before = network_of(e, two);
  ASSERT_TRUE(execute_command(e, "vector.join", ids_args({two})));
  EXPECT_EQ(network_of(e, two), line_before);

  auto r = execute_command(e, "vector.join", ids_args({chains}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(),
            "invalid parameters for `vector.join`: \"Two paths\" has more than one open path; join its points in "
            "vector edit mode");
}

TEST(StructurePathCommands, ThumbnailMarkMoves) {
  doc::Document d = testing::structure_document();
  edit(d, 3).rare_mut().plugin_data["sketvane.thumbnail"] = "true";
  Engine e = testing::engine_with(std::move(d));
  // A refused call must leave the old mark alone, so the target has to be found before the mark is
  // taken off layer 3.
  ASSERT_FALSE(execute_command(e, "object.setThumbnail", Value(Object{{"id", Value(99)}})));
  EXPECT_TRUE(node(e, 3).rare().plugin_data.contains("sketvane.thumbnail"));
  ASSERT_TRUE(execute_command(e, "object.setThumbnail", Value(Object{{"id", Value(7)}})));
  EXPECT_FALSE(node(e, 3).rare().plugin_data.contains("sketvane.thumbnail"));
  EXPECT_EQ(node(e, 7).rare().plugin_data.at("sketvane.thumbnail"), "true");
  // Marking a layer does not select it.
  EXPECT_TRUE(e.active_tab()->selection.empty());
}

// Only pages of the page list take layers: dividers and the hidden page of
// library components are refused.
TEST(StructurePathCommands, MoveToPageRefusesDividersAndHiddenPages) {
  doc::Document d = testing::structure_document();
  // A page named "-" is a divider. It exists as a page, so it gets its own message, while the
  // library page is reported as no page at all.
  const NodeId divider = *doc::add_page(d, "-");
  const NodeId library = *doc::library_components_page(d);
  Engine e = testing::engine_with(std::move(d));
  auto r = execute_command(e, "object.moveToPage", ids_args({7}, Object{{"page", Value(divider)}}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "invalid parameters for `object.moveToPage`: a divider holds no layers");
  r = execute_command(e, "object.moveToPage", ids_args({7}, Object{{"page", Value(library)}}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(),
            fmt::format("invalid parameters for `object.moveToPage`: {} is not a page", library));
  // Both refusals leave the layer on its page, so the checks come before the move.
  EXPECT_EQ(node(e, 7).parent, NodeId{1});
}

}  // namespace
}  // namespace sketvane::engine
