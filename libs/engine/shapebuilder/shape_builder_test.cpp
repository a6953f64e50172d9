/*
 * Checks the shape builder on small documents, partly through dispatched commands and partly
 * through direct calls for states, stroke areas and hits. A test fills a Sheet with layers, turns
 * it into an Engine, sends commands as JSON text and compares the answer or the error text.
 * Expected ids follow the order in which layers are added, and expected region indexes follow the
 * sort by top edge and then left edge, so reordering the setup changes both. Tests that edit
 * either take a fresh engine or undo before the next case.
 */
#include "engine/shapebuilder/shape_builder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeKind;
using doc::NodeType;

// Page 1. Callers add their layers; ids count up from 2.
struct Sheet {
  doc::Document d{"Doc"};

  NodeId add(NodeType type, double x, double y, double w, double h, NodeId parent = 1) {
    return add_kind(NodeKind::of_type(type), x, y, w, h, parent);
  }
  NodeId add_kind(NodeKind kind, double x, double y, double w, double h, NodeId parent = 1) {
    auto id = doc::insert_new_node(d, parent, std::move(kind), "L", x, y, w, h);
    EXPECT_TRUE(id.has_value());
    // A failed insert is reported without stopping the test, and 0 stands in for the id.
    return id.value_or(0);
  }
  // The id must name a layer of this sheet, since the pointer is dereferenced without a check.
  doc::Node& node(NodeId id) { return *d.get_node_mut(id); }
  // Gives the layer one opaque red stroke paint and replaces its stroke properties as a whole, so
  // anything but the alignment and weight is back at its default.
  void stroke(NodeId id, doc::StrokeAlign align, double weight = 2) {
    node(id).strokes = doc::SharedList<doc::Paint>{doc::solid_paint({1, 0, 0, 1})};
    doc::StrokeProps s;
    s.align = align;
    s.weight = weight;
    node(id).stroke = s;
  }
  Engine engine() {
    // Building the sheet leaves entries in `changed`; they are cleared so that the engine starts
    // from a document with none.
    d.changed.clear();
    return testing::engine_with(d);
  }
};

// Success and failure both come back as text, so one comparison can expect either JSON or an error
// message. Arguments that don't parse fail the test but the command still runs, with a default
// value.
std::string run(Engine& e, std::string_view id, std::string_view args = "{}") {
  auto parsed = base::json::parse(args);
  EXPECT_TRUE(parsed.has_value()) << args;
  auto r = execute_command(e, id, parsed ? *parsed : base::json::Value());
  return r ? base::json::to_string(*r) : r.error().to_string();
}

// The key must be present, as the result of the lookup is dereferenced directly.
const base::json::Value& field(const base::json::Value& v, std::string_view key) { return *v.find(key); }

// For commands that are expected to succeed: an error message is not JSON, so there would be no
// parsed value to take.
base::json::Value answer(Engine& e, std::string_view id, std::string_view args) {
  return base::json::parse(run(e, id, args)).value();
}

// Two overlapping squares: A (2) at 0,0 below and B (3) at 5,5 above.
Sheet two_squares() {
  Sheet s;
  s.add(NodeType::Rectangle, 0, 0, 10, 10);
  s.add(NodeType::Rectangle, 5, 5, 10, 10);
  return s;
}

TEST(ShapeBuilderRegions, TwoOverlappingSquaresGiveThreeRegionsTopMostFirst) {
  Engine e = two_squares().engine();
  // A alone, the overlap (B's fill over A's) and B alone; the overlap and
  // B alone share their top-left corner and keep the arrangement's order.
  EXPECT_EQ(run(e, "shapeBuilder.regions", R"({"ids":[2,3]})"),
            R"({"regions":[)"
            R"({"bounds":[0.0,0.0,10.0,10.0],"index":0,"parts":[{"id":2,"stroke":false}],)"
            R"("path":"M10,5 L5,5 L5,10 L0,10 L0,0 L10,0 Z","point":[5.0,3.001234567],"sources":[2]},)"
            R"({"bounds":[5.0,5.0,5.0,5.0],"index":1,"parts":[{"id":3,"stroke":false},{"id":2,"stroke":false}],)"
            R"("path":"M10,10 L5,10 L5,5 L10,5 Z","point":[7.5,7.5006172835000005],"sources":[3,2]},)"
            R"({"bounds":[5.0,5.0,10.0,10.0],"index":2,"parts":[{"id":3,"stroke":false}],)"
            R"("path":"M15,15 L5,15 L5,10 L10,10 L10,5 L15,5 Z","point":[10.0,10.001234567000001],"sources":[3]}],)"
            R"("sources":[2,3]})");
}

TEST(ShapeBuilderRegions, CountsAndCoveringLayersOfEdgeShapes) {
  struct Case {
    const char* name;
    Sheet sheet;
    std::vector<std::string> parts;  // per region, as "id" or "id stroke", top-most first
  };
  // Turns each region into one string, for example "2 stroke, 2" where the stroke of layer 2 lies
  // over its own fill. The strings keep the order of the regions, so the cases check the sort as
  // well.
  auto parts_of = [](Engine& e, std::string_view ids) {
    std::vector<std::string> out;
    const base::json::Value a = answer(e, "shapeBuilder.regions", ids);
    for (const base::json::Value& r : field(a, "regions").as_array()) {
      std::string text;
      for (const base::json::Value& p : field(r, "parts").as_array()) {
        if (!text.empty()) text += ", ";
        text += std::to_string(field(p, "id").as_u64()) + (field(p, "stroke").as_bool() ? " stroke" : "");
      }
      out.push_back(text);
    }
    return out;
  };
  // Both outlines enclose the same face, so there is one region with two covering parts and not
  // two regions.
  Sheet identical;
  identical.add(NodeType::Rectangle, 0, 0, 10, 10);
  identical.add(NodeType::Rectangle, 0, 0, 10, 10);
  Sheet ring;
  {
    geom::BezierPath p;
    geom::polygon_from_points(p, std::vector<geom::Point>{{0, 0}, {30, 0}, {30, 30}, {0, 30}});
    geom::polygon_from_points(p, std::vector<geom::Point>{{10, 10}, {20, 10}, {20, 20}, {10, 20}});
    doc::VectorNetwork net = doc::VectorNetwork::from_path(p);
    // Both squares are drawn in the same direction, so a non-zero rule would fill the inner one
    // too. Even-odd leaves it empty.
    for (doc::Region& r : net.regions) r.winding = doc::Winding::EvenOdd;
    ring.add_kind(NodeKind{NodeKind::Vector{net}}, 0, 0, 30, 30);
  }
  Sheet stroked;
  // The stroke is 2 wide and lies inside the square, over the fill. The band starts at the top
  // edge 0 and is covered by both parts; the inside, 16 by 16, starts at 2 and comes second.
  stroked.stroke(stroked.add(NodeType::Rectangle, 0, 0, 20, 20), doc::StrokeAlign::Inside);
  Sheet line;  // a stroked line across a square splits it and gives its band outside
  line.add(NodeType::Rectangle, 0, 0, 20, 20);
  // The band covers y 9 to 11 and x -10 to 30. By top edge the square's upper piece (0) comes
  // first, then the three band pieces (9) from left to right at x -10, 0 and 20, then the lower
  // piece (11), which gives the five entries expected below.
  line.stroke(line.add(NodeType::Line, -10, 10, 40, 0), doc::StrokeAlign::Center);
  Sheet sliver;  // an overlap of 5e-6 by 10: too small for a region
  sliver.add(NodeType::Rectangle, 0, 0, 10, 10);
  // The overlap's area is 0.000005 times 10, or 0.00005, which is under the limit of 0.0001.
  sliver.add(NodeType::Rectangle, 9.999995, 0, 10, 10);
  Case cases[] = {
      {"identical squares are one region", std::move(identical), {"3, 2"}},
      {"a ring's hole is not a region", std::move(ring), {"2"}},
      {"an inside stroke gives the band and the inside", std::move(stroked), {"2 stroke, 2", "2"}},
      {"a stroked line splits the square it crosses",
       std::move(line),
       {"2", "3 stroke", "3 stroke, 2", "3 stroke", "2"}},
      {"a sliver overlap is dropped", std::move(sliver), {"2", "3"}},
  };
  for (Case& c : cases) {
    Engine e = c.sheet.engine();
    std::string ids = "{\"ids\":[";
    // Requests each layer of the sheet: ids run from 2 to just below `next_id`.
    for (NodeId id = 2; id < c.sheet.d.next_id; ++id) ids += (id > 2 ? "," : "") + std::to_string(id);
    ids += "]}";
    EXPECT_EQ(parts_of(e, ids), c.parts) << c.name;
  }
}

TEST(ShapeBuilderRegions, RingRegionHoldsBothBoundariesAndItsHoleIsNotPicked) {
  Sheet s;
  geom::BezierPath p;
  geom::polygon_from_points(p, std::vector<geom::Point>{{0, 0}, {30, 0}, {30, 30}, {0, 30}});
  geom::polygon_from_points(p, std::vector<geom::Point>{{10, 10}, {20, 10}, {20, 20}, {10, 20}});
  doc::VectorNetwork net = doc::VectorNetwork::from_path(p);
  for (doc::Region& r : net.regions) r.winding = doc::Winding::EvenOdd;
  s.add_kind(NodeKind{NodeKind::Vector{net}}, 0, 0, 30, 30);
  Engine e = s.engine();
  const base::json::Value a = answer(e, "shapeBuilder.regions", R"({"ids":[2]})");
  const std::string path(field(field(a, "regions").as_array()[0], "path").as_string());
  // Each boundary of an SVG path starts with one M, so two of them mean the outer edge and the
  // hole are both in the region's outline.
  EXPECT_EQ(std::count(path.begin(), path.end(), 'M'), 2) << path;
  // The point 15,15 lies within the region's bounds of 0 to 30, so it is the winding test that
  // turns it away and leaves nothing picked.
  EXPECT_EQ(run(e, "shapeBuilder.remove", R"({"ids":[2],"points":[[15,15]]})"),
            "invalid parameters for `shapeBuilder.remove`: no region picked: pass `regions` (indexes from "
            "shapeBuilder.regions) or `points` inside regions");
}

TEST(ShapeBuilderSources, WhichLayersTakePart) {
  Sheet s;
  const NodeId frame = s.add(NodeType::Frame, 0, 0, 100, 100);        // 2
  s.add(NodeType::Rectangle, 0, 0, 10, 10, frame);                      // 3
  const NodeId group = s.add(NodeType::Group, 0, 0, 100, 100);        // 4
  const NodeId inner = s.add(NodeType::Group, 0, 0, 100, 100, group);  // 5
  s.add(NodeType::Rectangle, 0, 0, 10, 10, inner);                      // 6
  const NodeId hidden_group = s.add(NodeType::Group, 0, 0, 10, 10);   // 7
  s.node(hidden_group).visible = false;
  s.add(NodeType::Rectangle, 0, 0, 10, 10, hidden_group);              // 8
  const NodeId hidden = s.add(NodeType::Rectangle, 0, 0, 10, 10);     // 9
  s.node(hidden).visible = false;
  const NodeId locked = s.add(NodeType::Rectangle, 0, 0, 10, 10);     // 10
  s.node(locked).locked = true;
  const NodeId boolean = s.add(NodeType::BooleanOp, 0, 0, 10, 10);    // 11
  s.add(NodeType::Rectangle, 0, 0, 10, 10, boolean);                    // 12
  // No stroke is set here, yet this line is expected to take part below: a new line comes with a
  // visible stroke of its own.
  const NodeId line = s.add(NodeType::Line, 0, 0, 10, 0);             // 13
  const NodeId bare_line = s.add(NodeType::Line, 0, 0, 10, 0);        // 14
  // Replaces the line's paints with a single invisible one. The list is not empty, so this checks
  // that a paint's visibility counts and not just its presence.
  s.node(bare_line).strokes = doc::SharedList<doc::Paint>{[] {
    doc::Paint p = doc::solid_paint({0, 0, 0, 1});
    p.visible = false;
    return p;
  }()};
  Engine e = s.engine();
  struct Case {
    const char* name;
    std::vector<NodeId> requested;
    std::vector<NodeId> sources;
  };
  const Case cases[] = {
      {"a frame gives nothing", {frame}, {}},
      {"groups are opened, nested ones too", {group}, {6}},
      {"a group and its child give the child once", {6, group}, {6}},
      {"a hidden group is opened anyway", {hidden_group}, {8}},
      {"hidden and locked shapes are left out", {hidden, locked}, {}},
      {"a boolean group takes part, its operands never", {boolean, 12}, {11}},
      {"a line with a visible stroke takes part, one without does not", {bare_line, line}, {13}},
      {"ids naming no layer are dropped", {999, line}, {13}},
  };
  // The cases can share one engine because nothing edits the document, and each request differs
  // from the one before, so no answer comes from the cache. The state's sources are those that
  // gave an outline, so both the choice of layers and the gathering are checked.
  for (const Case& c : cases) {
    auto state = shape_builder_state(e, c.requested);
    ASSERT_TRUE(state.has_value()) << c.name;
    EXPECT_EQ((*state)->sources, c.sources) << c.name;
  }
  auto state = shape_builder_state(e, std::vector<NodeId>{line});
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ((*state)->parts, (std::vector<BuilderPart>{{line, true}})) << "a line has only its stroke";
}

TEST(ShapeBuilderSources, OnlyTheLowest128StrokedShapesGiveBothOutlines) {
  Sheet s;
  std::vector<NodeId> ids;
  for (int i = 0; i < 200; ++i) {
    // The squares are 10 wide and 20 apart, and a centred stroke of weight 1 adds only half a unit
    // on each side, so no two shapes touch.
    ids.push_back(s.add(NodeType::Rectangle, i * 20.0, 0, 10, 10));
    s.stroke(ids.back(), doc::StrokeAlign::Center, 1);
  }
  Engine e = s.engine();
  auto state = shape_builder_state(e, ids);
  ASSERT_TRUE(state.has_value());
  // 200 shapes with a fill and a stroke would give 400 outlines. The limit of 256 is used up after
  // 128 shapes, two each. The limit on sources, also 256, is not reached by 200 shapes, so it
  // plays no part here.
  EXPECT_EQ((*state)->parts.size(), 256u);
  EXPECT_EQ((*state)->sources, std::vector<NodeId>(ids.begin(), ids.begin() + 128));
}

TEST(ShapeBuilderSources, StrokeFillRules) {
  struct Case {
    doc::StrokeAlign align;
    bool dashed;
    bool even_odd;
  };
  const Case cases[] = {{doc::StrokeAlign::Center, false, false},
                        {doc::StrokeAlign::Inside, false, true},
                        {doc::StrokeAlign::Outside, false, true},
                        {doc::StrokeAlign::Inside, true, false}};
  for (const Case& c : cases) {
    Sheet s;
    const NodeId r = s.add(NodeType::Rectangle, 0, 0, 10, 10);
    s.stroke(r, c.align);
    if (c.dashed) {
      // The properties are copied out, changed and assigned back as a whole; the dashes are the
      // only difference from the undashed inside case.
      doc::StrokeProps p = s.node(r).stroke.get();
      p.dashes = {2, 2};
      s.node(r).stroke = p;
    }
    // This works on the document alone, so no engine is needed.
    auto area = node_stroke_area(s.d, *s.d.node(r));
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->second, c.even_odd) << static_cast<int>(c.align) << " dashed " << c.dashed;
  }
  Sheet text;
  const NodeId t = text.add(NodeType::Text, 0, 0, 10, 10);
  // The text has a visible stroke paint and a weight of 2, so the missing area can only come from
  // the kind of layer.
  text.stroke(t, doc::StrokeAlign::Center);
  EXPECT_FALSE(node_stroke_area(text.d, *text.d.node(t)).has_value()) << "text never gives a stroke outline";
}

TEST(ShapeBuilderRegions, TheCacheIsKeptUntilTheDocumentOrTheRequestChanges) {
  Engine e = two_squares().engine();
  const std::vector<NodeId> ids{2, 3};
  auto first = shape_builder_state(e, ids);
  auto again = shape_builder_state(e, ids);
  ASSERT_TRUE(first && again);
  // The same address means that the second call returned the cached state and computed nothing.
  EXPECT_EQ(first->get(), again->get());
  auto other = shape_builder_state(e, std::vector<NodeId>{3, 2});
  ASSERT_TRUE(other);
  // `first` still holds its state although the cache has moved on, so the new state can't have
  // been given the same address by chance.
  EXPECT_NE(other->get(), first->get()) << "the ids are compared in order";
  // A rename leaves the shapes as they were, but it still makes a new document value, and that
  // alone must end the use of the cached state.
  ASSERT_EQ(run(e, "node.set", R"({"ids":[2],"props":{"name":"X"}})").find("invalid"), std::string::npos);
  // The same ids in the same order as `other`, so the document is the only thing that differs.
  auto after = shape_builder_state(e, std::vector<NodeId>{3, 2});
  ASSERT_TRUE(after);
  EXPECT_NE(after->get(), other->get()) << "an edit makes a new document value";
  // Without `ids` the request falls back on the selection, which is empty here. That is an empty
  // answer and not an error.
  EXPECT_EQ(run(e, "shapeBuilder.regions", "{}"), R"({"regions":[],"sources":[]})") << "no selection, no ids";
}

TEST(ShapeBuilderRegions, RegionsWithTheSameTopAreListedLeftToRight) {
  Sheet s;
  // The tops are all 0 and the left edges are 40, 0 and 20 for ids 2, 3 and 4, so the order from
  // left to right is 3, 4, 2, unlike the order of adding.
  s.add(NodeType::Rectangle, 40, 0, 10, 10);
  s.add(NodeType::Rectangle, 0, 0, 10, 10);
  s.add(NodeType::Rectangle, 20, 0, 10, 10);
  Engine e = s.engine();
  auto state = shape_builder_state(e, std::vector<NodeId>{2, 3, 4});
  ASSERT_TRUE(state);
  std::vector<NodeId> order;
  for (const BuilderRegion& r : (*state)->regions) order.push_back(r.sources.front());
  EXPECT_EQ(order, (std::vector<NodeId>{3, 4, 2}));
}

TEST(ShapeBuilderCommands, PickingRegions) {
  Engine e = two_squares().engine();
  struct Case {
    const char* args;
    const char* picked;  // the "regions" of the answer, or the error
  };
  const char* none = "invalid parameters for `shapeBuilder.remove`: no region picked: pass `regions` (indexes from "
                     "shapeBuilder.regions) or `points` inside regions";
  // Repeated indexes count once. Negative, fractional and too large ones are skipped (the valid
  // ones are 0 to 2), a number in a string is accepted, and a value that is no array picks
  // nothing. The points 10,1 and 1,10 lie on the first square's right and bottom edges, which are
  // outside. With both arguments the indexes come first: 2 is picked, 1,1 adds 0, and 14,14 finds
  // 2 again, giving 2, 0.
  const Case cases[] = {
      {R"({"regions":[0,0,2]})", "[0,2]"},
      {R"({"regions":[-1,1.5,3,1e9]})", none},
      {R"({"regions":["2"]})", "[2]"},
      {R"({"regions":4})", none},
      {R"({"points":[[0,0]]})", "[0]"},
      {R"({"points":[[10,1]]})", none},
      {R"({"points":[[1,10]]})", none},
      {R"({"points":[[7,7],[8,8]]})", "[1]"},
      {R"({"regions":[2],"points":[[1,1],[14,14]]})", "[2,0]"},
      {R"({"points":[[1],["x",1],[1,null]]})", none},
  };
  for (const Case& c : cases) {
    std::string args(c.args);
    // Puts the ids directly after the opening brace; the trailing comma is valid because each case
    // has a member of its own.
    args.insert(1, R"("ids":[2,3],)");
    const std::string got = run(e, "shapeBuilder.remove", args);
    if (std::string_view(c.picked).starts_with("[")) {
      auto parsed = base::json::parse(got);
      ASSERT_TRUE(parsed.has_value()) << c.args << ": " << got;
      EXPECT_EQ(base::json::to_string(field(*parsed, "regions")), c.picked) << c.args;
      // The cases share one engine, so a successful removal is undone to give the next case the
      // same three regions. The failing cases edit nothing and need no undo.
      ASSERT_EQ(run(e, "edit.undo"), R"({"undone":true})") << c.args;
    } else {
      EXPECT_EQ(got, c.picked) << c.args;
    }
  }
}

TEST(ShapeBuilderCommands, OnlyTheFirst10000PointsAreTried) {
  Engine e = two_squares().engine();
  std::string points = "[";
  // The regions end at 15, so 100,100 hits none of them and only uses up one try.
  for (int i = 0; i < 10'000; ++i) points += "[100,100],";
  // The point 1,1 would pick the first region, but it is number 10,001 and is not looked at, so
  // the command reports that nothing was picked.
  points += "[1,1]]";
  EXPECT_NE(run(e, "shapeBuilder.remove", R"({"ids":[2,3],"points":)" + points + "}").find("no region picked"),
            std::string::npos);
}

TEST(ShapeBuilderCommands, MergeAndRemoveOfTwoSquares) {
  struct Case {
    const char* name;
    const char* command;
    const char* args;
    const char* result;
    std::vector<NodeId> children;  // of the page afterwards
  };
  // The overlap is covered by both squares, so both are changed; the first region is covered by
  // layer 2 alone, so layer 3 stays as it is. When all three regions are merged, neither square
  // has any area left, and both are listed as removed and not as changed.
  const Case cases[] = {
      {"merge of the overlap: a new layer above B, both squares lose it", "shapeBuilder.merge",
       R"({"ids":[2,3],"regions":[1]})", R"({"changed":[2,3],"id":4,"outlines":[],"regions":[1],"removed":[]})",
       {2, 3, 4}},
      {"remove of the overlap", "shapeBuilder.remove", R"({"ids":[2,3],"regions":[1]})",
       R"({"changed":[2,3],"id":null,"outlines":[],"regions":[1],"removed":[]})", {2, 3}},
      {"merge of all three regions removes both squares", "shapeBuilder.merge", R"({"ids":[2,3],"regions":[0,1,2]})",
       R"({"changed":[],"id":4,"outlines":[],"regions":[0,1,2],"removed":[2,3]})", {4}},
      {"remove of A alone leaves B untouched", "shapeBuilder.remove", R"({"ids":[2,3],"regions":[0]})",
       R"({"changed":[2],"id":null,"outlines":[],"regions":[0],"removed":[]})", {2, 3}},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case, so that a merged shape gets id 4 each time and the undo count
    // starts from nothing.
    Engine e = two_squares().engine();
    EXPECT_EQ(run(e, c.command, c.args), c.result) << c.name;
    const doc::Document& d = *e.active_tab()->document;
    EXPECT_EQ(d.node(1)->children, c.children) << c.name;
    // A merge adds a layer and cuts two others, yet one undo must take all of it back.
    EXPECT_EQ(e.active_tab()->undo.size(), 1u) << c.name << ": one undo step";
    ASSERT_EQ(run(e, "edit.undo"), R"({"undone":true})");
    const doc::Document& undone = *e.active_tab()->document;
    EXPECT_EQ(undone.node(1)->children, (std::vector<NodeId>{2, 3})) << c.name << ": undo restores the squares";
    EXPECT_TRUE(undone.node(2)->is(NodeType::Rectangle) && undone.node(3)->is(NodeType::Rectangle)) << c.name;
  }
}

TEST(ShapeBuilderCommands, MergedShapeTakesTheTopMostStyleAndTheSquaresBecomeVectors) {
  Sheet s = two_squares();
  // The upper square is made blue so that its paint is its own and can be told from that of the
  // square below.
  s.node(3).fills = doc::SharedList<doc::Paint>{doc::solid_paint({0, 0, 1, 1})};
  Engine e = s.engine();
  // Keys are sorted, so a successful answer begins with "changed", whereas an error message
  // doesn't start with a brace.
  ASSERT_EQ(run(e, "shapeBuilder.merge", R"({"ids":[2,3],"regions":[1]})").substr(0, 10), R"({"changed")");
  const doc::Document& d = *e.active_tab()->document;
  const doc::Node& merged = *d.node(4);
  EXPECT_TRUE(merged.is(NodeType::Vector));
  EXPECT_EQ(merged.fills.get(), d.node(3)->fills.get());
  // The overlap runs from 5,5 to 10,10, so the new layer sits at its top-left corner and is 5 by
  // 5.
  EXPECT_EQ(merged.transform, (geom::Transform{1, 0, 0, 1, 5, 5}));
  EXPECT_EQ(std::pair(merged.width, merged.height), std::pair(5.0, 5.0));
  EXPECT_TRUE(d.node(2)->is(NodeType::Vector));
  EXPECT_TRUE(d.node(3)->is(NodeType::Vector));
  // What is left of the upper square is an L that still reaches its old left and top edges, so its
  // origin stays at 5,5.
  EXPECT_EQ(d.node(3)->transform, (geom::Transform{1, 0, 0, 1, 5, 5})) << "B keeps its place";
  // The layers that were changed and the new one are selected afterwards.
  EXPECT_EQ(e.active_tab()->selection, (std::vector<NodeId>{2, 3, 4}));
  // The overlap is gone from both: a point there hits only the new shape.
  auto regions = shape_builder_state(e, std::vector<NodeId>{2, 3});
  ASSERT_TRUE(regions);
  // The point is still within the bounds of both remaining L shapes, so this relies on the winding
  // test. The merged layer 4 is left out of the request, as it would cover the point.
  EXPECT_FALSE(builder_region_at(**regions, {7.5, 7.5}).has_value());
}

TEST(ShapeBuilderCommands, MergingEveryRegionOfALoneShapeChangesNothing) {
  Sheet s;
  s.add(NodeType::Rectangle, 0, 0, 10, 10);
  Engine e = s.engine();
  // The merge would only replace the shape by itself, so no layer is made, no undo step is added,
  // and the answer has no "outlines" key.
  EXPECT_EQ(run(e, "shapeBuilder.merge", R"({"ids":[2],"regions":[0]})"),
            R"({"changed":[],"id":null,"regions":[0],"removed":[]})");
  EXPECT_TRUE(e.active_tab()->undo.empty());
  // The merge left the document untouched, so the same square is still there to be removed, and
  // removing its only region deletes it.
  EXPECT_EQ(run(e, "shapeBuilder.remove", R"({"ids":[2],"regions":[0]})"),
            R"({"changed":[],"id":null,"outlines":[],"regions":[0],"removed":[2]})");
}

TEST(ShapeBuilderCommands, StrokesBecomeOutlinedLayers) {
  Sheet s;
  const NodeId rect = s.add(NodeType::Rectangle, 0, 0, 20, 20);
  s.stroke(rect, doc::StrokeAlign::Inside);
  Engine e = s.engine();
  // Region 0 is the band, region 1 the inside: removing the inside leaves
  // the band as its own layer.
  EXPECT_EQ(run(e, "shapeBuilder.remove", R"({"ids":[2],"regions":[1]})"),
            R"({"changed":[2],"id":null,"outlines":[3],"regions":[1],"removed":[]})");
  // The fill covered the band too, so cutting the inside leaves the rectangle with the band's
  // area. The stroke's outline did not lose anything and becomes layer 3.
  const doc::Document& d = *e.active_tab()->document;
  EXPECT_TRUE(d.node(3)->is(NodeType::Vector));
  // The sheet still has the rectangle as it was before the edit, so its strokes serve as the
  // expected paints.
  EXPECT_EQ(d.node(3)->fills.get(), s.node(rect).strokes.get()) << "the band is filled with the stroke's paints";
  EXPECT_TRUE(d.node(3)->strokes.empty());
  EXPECT_TRUE(d.node(2)->is(NodeType::Vector)) << "the rectangle keeps the band's area as its fill";
  EXPECT_TRUE(d.node(2)->strokes.empty());
  EXPECT_EQ(e.active_tab()->selection, (std::vector<NodeId>{2, 3}));

  Sheet line_sheet;
  line_sheet.add(NodeType::Rectangle, 0, 0, 20, 20);
  const NodeId line = line_sheet.add(NodeType::Line, -10, 10, 40, 0);
  // The band covers y 9 to 11 and x -10 to 30. The square's upper piece is region 0 and the part
  // of the band to the left of the square is region 1, which is the one that -5,10 picks.
  line_sheet.stroke(line, doc::StrokeAlign::Center);
  Engine le = line_sheet.engine();
  // The line's band left of the square is picked: the line goes, the rest
  // of its band becomes one layer, and the square is not touched.
  EXPECT_EQ(run(le, "shapeBuilder.remove", R"({"ids":[2,3],"points":[[-5,10]]})"),
            R"({"changed":[],"id":null,"outlines":[4],"regions":[1],"removed":[3]})");
  EXPECT_TRUE(le.active_tab()->document->node(2)->is(NodeType::Rectangle));
}

TEST(ShapeBuilderCommands, MergingAStrokeRegionFillsWithTheStrokePaints) {
  Sheet s;
  const NodeId rect = s.add(NodeType::Rectangle, 0, 0, 20, 20);
  s.stroke(rect, doc::StrokeAlign::Inside);
  Engine e = s.engine();
  // Region 0 is the band, where the stroke lies above the fill. The stroke is therefore the
  // top-most part and its paints become the fill of the new layer 3.
  ASSERT_NE(run(e, "shapeBuilder.merge", R"({"ids":[2],"regions":[0]})").find(R"("id":3)"), std::string::npos);
  const doc::Node& merged = *e.active_tab()->document->node(3);
  EXPECT_EQ(merged.fills.get(), s.node(rect).strokes.get());
  // The paints moved to the fill, so the new layer must not carry them as a stroke as well.
  EXPECT_TRUE(merged.strokes.empty());
}

TEST(ShapeBuilderCommands, BooleanGroupsRotatedLayersAndContainers) {
  {
    Sheet s;
    const NodeId u = s.add(NodeType::BooleanOp, 0, 0, 20, 20);  // 2
    s.add(NodeType::Rectangle, 0, 0, 20, 20, u);                 // 3
    s.add(NodeType::Rectangle, 10, 0, 20, 20);                   // 4
    Engine e = s.engine();
    // The boolean group covers x 0 to 20 and the rectangle 10 to 30, so 15,5 lies in their overlap
    // and both lose it.
    ASSERT_NE(run(e, "shapeBuilder.remove", R"({"ids":[2,4],"points":[[15,5]]})").find(R"("changed":[2,4])"),
              std::string::npos);
    const doc::Document& d = *e.active_tab()->document;
    EXPECT_TRUE(d.node(2)->is(NodeType::Vector));
    EXPECT_TRUE(d.node(2)->children.empty());
    EXPECT_EQ(d.node(3), nullptr) << "the operands go with the group";
  }
  {
    Sheet s;
    const NodeId turned = s.add(NodeType::Rectangle, 0, 0, 20, 20);
    // Maps x, y to 20 - y, x, so the layer still covers 0 to 20 on the page although its own axes
    // are turned.
    s.node(turned).transform = geom::Transform{0, 1, -1, 0, 20, 0};  // a quarter turn, still 0..20
    s.add(NodeType::Rectangle, 10, 0, 20, 20);
    Engine e = s.engine();
    ASSERT_NE(run(e, "shapeBuilder.remove", R"({"ids":[2,3],"points":[[15,5]]})").find(R"("changed":[2,3])"),
              std::string::npos);
    const doc::Node& n = *e.active_tab()->document->node(turned);
    EXPECT_EQ(std::pair(n.transform.a, n.transform.b), std::pair(0.0, 1.0)) << "it keeps its rotation";
    // The cut takes page x from 10 to 20, which is y from 0 to 10 in the layer's own axes. What
    // remains is 20 wide and 10 high; measured on the page it would be 10 by 20.
    EXPECT_EQ(std::pair(n.width, n.height), std::pair(20.0, 10.0)) << "its network is in its own coordinates";
  }
  {
    Sheet s;
    const NodeId frame = s.add(NodeType::Frame, 0, 0, 100, 100);
    s.node(frame).layout = doc::AutoLayout{};
    s.add(NodeType::Rectangle, 0, 0, 20, 20, frame);  // 3
    s.add(NodeType::Rectangle, 10, 0, 20, 20, frame);  // 4
    Engine e = s.engine();
    ASSERT_NE(run(e, "shapeBuilder.merge", R"({"ids":[3,4],"points":[[15,5]]})").find(R"("id":5)"),
              std::string::npos);
    // Left in the flow, the new shape would be moved by the frame's layout and no longer lie over
    // the merged area.
    EXPECT_TRUE(e.active_tab()->document->node(5)->child_layout.get().absolute)
        << "a merged shape in an auto-layout frame is placed absolutely";
  }
  {
    Sheet s;
    const NodeId squashed = s.add(NodeType::Frame, 0, 0, 100, 100);
    // The scale of 0.0000001 brings a side of a million down to 0.1 on the page. The shape is big
    // enough to give regions there, but its transform is too small to map an outline back into the
    // layer.
    s.node(squashed).transform = geom::Transform{1e-7, 0, 0, 1e-7, 0, 0};
    s.add(NodeType::Rectangle, 0, 0, 1e6, 1e6, squashed);  // 3: 0.1 by 0.1 on the page
    s.add(NodeType::Rectangle, 0.05, 0, 1, 1);             // 4
    Engine e = s.engine();
    // The point lies in the overlap, x 0.05 to 0.1 and y 0 to 0.1. Its area of 0.005 is above the
    // sliver limit, so a region is picked and the failure comes from the edit itself.
    EXPECT_EQ(run(e, "shapeBuilder.remove", R"({"ids":[3,4],"points":[[0.07,0.05]]})"),
              "can't reshape a layer scaled to nothing");
    EXPECT_TRUE(e.active_tab()->undo.empty()) << "the failed edit is rolled back";
    // Layer 4 has an ordinary scale and could be cut, but it must stay a rectangle because the
    // edit fails as a whole.
    EXPECT_TRUE(e.active_tab()->document->node(4)->is(NodeType::Rectangle));
  }
}

TEST(ShapeBuilderCommands, Mode) {
  Engine e = two_squares().engine();
  const std::uint64_t counter = e.active_tab()->change_counter;
  // Mode names are matched with their case, so a capital letter is refused with the same message
  // as a missing mode.
  EXPECT_EQ(run(e, "shapeBuilder.mode", R"({"mode":"Merge"})"),
            "invalid parameters for `shapeBuilder.mode`: mode: merge or remove");
  EXPECT_EQ(run(e, "shapeBuilder.mode", "{}"), "invalid parameters for `shapeBuilder.mode`: mode: merge or remove");
  EXPECT_EQ(run(e, "shapeBuilder.mode", R"({"mode":"remove"})"), R"({"mode":"remove"})");
  EXPECT_TRUE(e.shape_builder_mode);
  EXPECT_TRUE(e.overlay.builder_remove);
  EXPECT_GT(e.active_tab()->change_counter, counter);
  // An engine with no tab still accepts a mode, since that is the engine's own state, while the
  // regions need an open document.
  Engine empty;
  EXPECT_EQ(run(empty, "shapeBuilder.mode", R"({"mode":"remove"})"), R"({"mode":"remove"})");
  EXPECT_EQ(run(empty, "shapeBuilder.regions"), "no open document");
}

}  // namespace
}  // namespace sketvane::engine
