/*
 * Checks the JSON of single layers against exact text, mostly one key at a time, on a small
 * document from the shared fixture. Tests change a layer directly through mut(), write it again
 * and compare, so the steps within a test build on each other and their order matters. In that
 * document layer 2 is a frame holding 3 and the group 4, layer 7 lies outside that frame, 8 is a
 * hidden ellipse, 10 a section and 11 a page. The last test goes through the command dispatcher
 * and covers its errors as well.
 */
#include "engine/devmode/node_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/devmode/dev_resources.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;
using doc::NodeKind;
using doc::NodeType;

// Comparing whole strings works because keys come out in a fixed byte order; it also pins the
// number format, such as 10.0 for a float and 10 for an integer.
std::string text_of(const doc::Document& d, NodeId id, std::uint64_t depth = 0) {
  return base::json::to_string(node_json(d, id, depth));
}

// The written value of one key, or "absent".
std::string key_of(const doc::Document& d, NodeId id, std::string_view key) {
  // Must stay alive while `found` is used, since find() returns a pointer into it.
  const Value v = node_json(d, id, 0);
  const Value* found = v.find(key);
  return found ? base::json::to_string(*found) : "absent";
}

// The result is dereferenced without a check, so the id has to name an existing layer.
doc::Node& mut(doc::Document& d, NodeId id) { return *d.get_node_mut(id); }

TEST(NodeJson, MissingLayerIsNullAndPagesCarryOnlyTheirKeys) {
  doc::Document d = testing::structure_document();
  // No layer has id 999, which gives a plain null and not an error.
  EXPECT_EQ(text_of(d, 999), "null");
  // The exact text also proves what is missing: a page has no position, size or layout keys. Its
  // child shows as a count because text_of asks for depth 0 by default.
  EXPECT_EQ(text_of(d, 11),
            R"({"background":"#F5F5F5","childCount":1,"id":11,"name":"Page 2","type":"PAGE"})");
}

// Ruler guides, a frame's overflow and a layer's scroll position are not
// among the keys written, whatever they hold: a page with guides still
// writes only its own few keys.
TEST(NodeJson, GuidesOverflowAndScrollPositionAreNotWritten) {
  doc::Document d = testing::structure_document();
  mut(d, 11).as<doc::NodeKind::Page>()->guides = {doc::Guide{.vertical = true, .offset = 12.5}};
  mut(d, 2).rare_mut().guides = {doc::Guide{.vertical = false, .offset = 40}};
  mut(d, 2).rare_mut().overflow = doc::Overflow::Vertical;
  mut(d, 3).rare_mut().scroll_position = doc::ScrollPosition::Sticky;
  EXPECT_EQ(text_of(d, 11),
            R"({"background":"#F5F5F5","childCount":1,"id":11,"name":"Page 2","type":"PAGE"})");
  // The id and key are added to the failure message, as the loop would otherwise not tell which
  // pair failed.
  for (const NodeId id : {NodeId{2}, NodeId{3}}) {
    for (const char* key : {"guides", "overflow", "scrollPosition"}) EXPECT_EQ(key_of(d, id, key), "absent") << id << key;
  }
}

TEST(NodeJson, ChildrenToTheRequestedDepth) {
  doc::Document d = testing::structure_document();
  // Depth 0: only the count.
  const Value card0 = node_json(d, 2, 0);
  EXPECT_EQ(base::json::to_string(*card0.find("childCount")), "2");
  EXPECT_EQ(card0.find("children"), nullptr);
  // Depth 1: the children, the group summarised by its own count.
  const Value card1 = node_json(d, 2, 1);
  EXPECT_EQ(card1.find("childCount"), nullptr);
  const auto children = card1.find("children")->as_array();
  ASSERT_EQ(children.size(), 2u);
  // The depth drops by one per level: asked for 1, the frame lists its children, and the group
  // among them is left with 0 and reports its two children as a number.
  EXPECT_EQ(base::json::to_string(*children[1].find("childCount")), "2");
  EXPECT_EQ(children[1].find("children"), nullptr);
  // A child id naming no layer is null in its place.
  mut(d, 4).children.push_back(777);
  // The group had two children, so the unknown id 777 is the third and its null is expected at
  // index 2.
  const Value group = node_json(d, 4, 1);
  const auto kids = group.find("children")->as_array();
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_TRUE(kids[2].is_null());
}

// Nests 3000 frames, each inside the one before. That stays below the nesting limit of the writer,
// so no level is summarised and the full chain can be counted.
TEST(NodeJson, DeepTreesNeedNoDeepStack) {
  doc::Document d("Deep");
  NodeId parent = 1;
  for (int i = 0; i < 3000; ++i) {
    parent = doc::insert_new_node(d, parent, NodeKind::of_type(NodeType::Frame), "f", 0, 0, 1, 1).value();
  }
  // The largest depth possible stands for no limit; it is reduced by one per level and stays far
  // from zero here.
  const Value v = node_json(d, 1, std::numeric_limits<std::uint64_t>::max());
  int levels = 0;
  const Value* at = &v;
  // Follows the first child downwards. The innermost frame has no children and so no "children"
  // key, which ends the loop after one step per inserted frame.
  while (const Value* c = at->find("children")) {
    at = &c->as_array()[0];
    ++levels;
  }
  EXPECT_EQ(levels, 3000);
}

TEST(NodeJson, GeometryRoundsAndIsFrameRelative) {
  doc::Document d = testing::structure_document();
  // Page position (10.004, -0.001): x 10.0, y 0.0 (never -0).
  mut(d, 7).transform.e = 10.004;
  mut(d, 7).transform.f = -0.001;
  EXPECT_EQ(key_of(d, 7, "x"), "10.0");
  EXPECT_EQ(key_of(d, 7, "y"), "0.0");
  // Far out, a position has no hundredths to round and is written as it is
  // (rounding through x * 100 gave an infinity, written as null).
  mut(d, 7).transform.e = 1e307;
  // The value survives as it is, which shows that rounding does not overflow on the way.
  EXPECT_EQ(key_of(d, 7, "x"), "1e+307");
  mut(d, 7).transform.e = 10.004;
  // A layer in a group in a frame is placed relative to the frame.
  EXPECT_EQ(key_of(d, 6, "x"), "60.0");
  // The layer's frame-relative x and its x on the page are both 60 here, so this line checks the
  // box's form and size more than the difference between the two systems.
  EXPECT_EQ(key_of(d, 6, "absoluteBounds"), R"({"height":10.0,"width":10.0,"x":60.0,"y":60.0})");
  EXPECT_EQ(key_of(d, 7, "rotation"), "absent");
  // Exactly half a turn is 180, never -180; a turn of 1e-7 degrees writes nothing.
  auto turn = [&](double degrees) {
    // Builds the matrix for a turn by the given degrees, with b as the negative sine to match how
    // the writer reads the angle back. Only the four turning terms are replaced; the position set
    // above stays.
    const double r = degrees * std::numbers::pi / 180;
    geom::Transform& t = mut(d, 7).transform;
    t.a = std::cos(r);
    t.b = -std::sin(r);
    t.c = std::sin(r);
    t.d = std::cos(r);
    return key_of(d, 7, "rotation");
  };
  // Both spellings of half a turn must agree although they take different paths: 180 comes back
  // directly, while -180 comes back as -180 and is lifted by 360.
  EXPECT_EQ(turn(180), "180.0");
  EXPECT_EQ(turn(-180), "180.0");
  EXPECT_EQ(turn(30), "30.0");
  EXPECT_EQ(turn(1e-7), "absent");
}

TEST(NodeJson, StateKeysOnlyWhenTheyDiffer) {
  doc::Document d = testing::structure_document();
  const Value plain = node_json(d, 7, 0);
  // A layer in its usual state must have none of these keys, so the values checked below come from
  // the changes made here.
  for (auto key : {"visible", "locked", "opacity", "blend"}) EXPECT_EQ(plain.find(key), nullptr) << key;
  mut(d, 7).opacity = 0.3f;
  mut(d, 7).locked = true;
  mut(d, 7).blend = doc::BlendMode::Multiply;
  // Opacity is a 32-bit float; widened to a double, 0.3f is no longer 0.3, and the written text
  // shows the exact widened value.
  EXPECT_EQ(key_of(d, 7, "opacity"), "0.30000001192092896");
  EXPECT_EQ(key_of(d, 7, "locked"), "true");
  EXPECT_EQ(key_of(d, 7, "blend"), R"("multiply")");
  // The fixture already hides this layer, so no change is needed before the check.
  EXPECT_EQ(key_of(d, 8, "visible"), "false");
}

TEST(NodeJson, FillsStrokesAndCorners) {
  doc::Document d = testing::structure_document();
  doc::Node& n = mut(d, 7);
  doc::Paint half = doc::solid_paint(doc::Color{1, 0, 0, 1});
  half.visible = false;
  half.opacity = 0.5f;
  // Three ways to be less than solid: none, alpha inside the color, and opacity on the paint.
  // 128/255 gives the hex pair 80 at the end of the color, while the paint's 0.5 leaves the color
  // at six digits and gets a key of its own.
  n.fills = {doc::solid_paint(doc::Color{1, 0, 0, 1}), doc::solid_paint(doc::Color{1, 0, 0, 128.0f / 255.0f}), half};
  EXPECT_EQ(key_of(d, 7, "fills"),
            R"([{"color":"#FF0000","type":"solid"},{"color":"#FF000080","type":"solid"},)"
            R"({"color":"#FF0000","opacity":0.5,"type":"solid","visible":false}])");
  // Stroke settings without strokes write nothing.
  n.stroke.mut().join = doc::StrokeJoin::Round;
  EXPECT_EQ(key_of(d, 7, "strokeJoin"), "absent");
  EXPECT_EQ(key_of(d, 7, "strokeWeight"), "absent");
  // The round join set above was stored all along; adding a paint is what makes it and the default
  // weight of 1 appear.
  n.strokes = {doc::solid_paint(doc::Color{0, 0, 0, 1})};
  EXPECT_EQ(key_of(d, 7, "strokeJoin"), R"("round")");
  EXPECT_EQ(key_of(d, 7, "strokeWeight"), "1.0");
  n.stroke.mut().join = doc::StrokeJoin::Miter;
  struct Case {
    double limit;
    std::string angle;
  };
  // The angle is 2 * asin(1 / limit): for 10 that is 2 * 5.739 = 11.48 degrees, for 2 it is 2 * 30
  // and for 1 it is 2 * 90. The default of 4 writes nothing.
  for (const Case& c : {Case{4, "absent"}, Case{10, "11.48"}, Case{1, "180.0"}, Case{2, "60.0"}}) {
    n.stroke.mut().miter_limit = c.limit;
    EXPECT_EQ(key_of(d, 7, "miterAngle"), c.angle) << c.limit;
  }
  n.cold_mut().corners.radii = {8, 8, 8, 8};
  EXPECT_EQ(key_of(d, 7, "cornerRadius"), "8.0");
  n.cold_mut().corners.radii = {8, 0, 8, 0};
  EXPECT_EQ(key_of(d, 7, "cornerRadius"), "[8.0,0.0,8.0,0.0]");
  n.cold_mut().corners.radii = {0, 0, 0, 0};
  // With zero radii the corners are square, so smoothing alone must not bring back either key.
  n.cold_mut().corners.smoothing = 0.6;
  EXPECT_EQ(key_of(d, 7, "cornerRadius"), "absent");
  EXPECT_EQ(key_of(d, 7, "cornerSmoothing"), "absent");
}

TEST(NodeJson, SizingConstraintsAndGridCells) {
  doc::Document d = testing::structure_document();
  // A rectangle in a frame without auto layout: constraints, no sizing.
  EXPECT_EQ(key_of(d, 3, "sizing"), "absent");
  EXPECT_EQ(key_of(d, 3, "constraints"), R"({"horizontal":"left","vertical":"top"})");
  EXPECT_EQ(key_of(d, 2, "clip"), "true");
  // Layer 4 is a group, which is not frame-like, so it has no clip key at all, where a frame would
  // write true or false.
  EXPECT_EQ(key_of(d, 4, "clip"), "absent");
  // In an auto-layout frame: sizing, and constraints only once absolute.
  mut(d, 2).layout = doc::AutoLayout{};
  EXPECT_EQ(key_of(d, 3, "sizing"), R"({"horizontal":"fixed","vertical":"fixed"})");
  EXPECT_EQ(key_of(d, 3, "constraints"), "absent");
  // Looks for one key inside the record, to show that its names are written in camel case, without
  // fixing the rest of the layout text.
  EXPECT_NE(key_of(d, 2, "layout").find("\"crossGap\""), std::string::npos);
  mut(d, 3).child_layout.mut().absolute = true;
  EXPECT_EQ(key_of(d, 3, "absolute"), "true");
  // Taken out of the flow, the layer is positioned by its constraints again, even though the
  // parent still has auto layout.
  EXPECT_NE(key_of(d, 3, "constraints"), "absent");
  // A grid: the cell of an automatically placed child.
  mut(d, 3).child_layout.mut().absolute = false;
  doc::AutoLayout grid;
  grid.mode = doc::LayoutMode::Grid;
  mut(d, 2).layout = grid;
  // Layer 4 is the second child, and the first one takes column 0, so it lands in column 1 of row
  // 0. It asks for no cell itself, hence anchored false and null alignments.
  EXPECT_EQ(key_of(d, 4, "gridCell"),
            R"({"alignH":null,"alignV":null,"anchored":false,"column":1,"columnSpan":1,"row":0,"rowSpan":1})");
}

TEST(NodeJson, StylesDevDataAndKindFields) {
  doc::Document d = testing::structure_document();
  mut(d, 7).rare_mut().styles.fill = "S:1";
  // One applied style is enough to write the five roles, with null for those not in use.
  EXPECT_EQ(key_of(d, 7, "styles"), R"({"effect":null,"fill":"S:1","grid":null,"stroke":null,"text":null})");
  mut(d, 2).rare_mut().dev_status = doc::DevStatus::ReadyForDev;
  EXPECT_EQ(key_of(d, 2, "devStatus"), R"("readyForDev")");
  // For a section the key is present even when the contents are shown.
  EXPECT_EQ(key_of(d, 10, "sectionContentsHidden"), "false");
  // Ellipse arc: a full ellipse writes none; a half one writes degrees.
  EXPECT_EQ(key_of(d, 8, "arc"), "absent");
  // A sweep of pi radians is half an ellipse and must come out as 180 degrees.
  mut(d, 8).as<NodeKind::Ellipse>()->sweep = std::numbers::pi;
  EXPECT_EQ(key_of(d, 8, "arc"), R"({"inner":0.0,"start":0.0,"sweep":180.0})");
  // An instance whose main component is gone keeps its id, with a null name.
  const NodeId inst = doc::insert_new_node(d, 1, testing::instance_of(555), "I", 0, 0, 5, 5).value();
  EXPECT_EQ(key_of(d, inst, "mainComponent"), "555");
  EXPECT_EQ(key_of(d, inst, "mainComponentName"), "null");
}

TEST(NodeJson, TextKeys) {
  doc::Document d = testing::structure_document();
  doc::NodeKind::Text text;
  text.characters = "Hello text";
  const NodeId id = doc::insert_new_node(d, 2, NodeKind{text}, "T", 0, 0, 50, 20).value();
  const Value plain = node_json(d, id, 0);
  EXPECT_EQ(base::json::to_string(*plain.find("lineHeight")), R"("Auto")");
  EXPECT_EQ(base::json::to_string(*plain.find("letterSpacing")), R"("0%")");
  // The frame around it has no auto layout, so the key is here because the layer is text; the
  // rectangle in the same frame had none.
  EXPECT_NE(plain.find("sizing"), nullptr);
  for (auto key : {"textDecoration", "lineTypes", "listStyle", "styledRuns", "textStyleRanges", "textCase",
                   "paragraphIndent", "maxLines", "features"})
    EXPECT_EQ(plain.find(key), nullptr) << key;
  auto* t = mut(d, id).as<NodeKind::Text>();
  t->style.line_height.value = doc::LineHeight::Percent{150};
  // A look is stored while the decoration stays None, so the checks below can show that the two
  // are written independently.
  t->style.decoration_look = doc::DecorationLook{};
  t->style.decoration_look->color = doc::Color{1, 0, 0, 0.5f};
  // The paragraph record and the text-wide list style are both set on purpose: the record has to
  // win, giving "lineTypes" and no "listStyle".
  t->paragraphs = {{doc::ListStyle::None, 0}};
  t->list = doc::ListStyle::Bulleted;
  doc::StyleRun run;
  run.start = 0;
  run.end = 5;
  run.style = t->style;
  run.style.font_size = 30;
  run.style.style_id = "S:text";
  t->runs = {run};
  EXPECT_EQ(key_of(d, id, "lineHeight"), R"("150%")");
  EXPECT_EQ(key_of(d, id, "textDecoration"), "absent");
  EXPECT_EQ(key_of(d, id, "textDecorationColor"), R"("#FF0000")");
  EXPECT_EQ(key_of(d, id, "lineTypes"), R"(["none"])");
  EXPECT_EQ(key_of(d, id, "listStyle"), "absent");
  // The third item is the style id, although the run also changes the font size to 30.
  EXPECT_EQ(key_of(d, id, "textStyleRanges"), R"([[0,5,"S:text"]])");
  // The settings of the type settings popup, each only when it is set.
  t = mut(d, id).as<NodeKind::Text>();
  t->style.text_case = doc::TextCase::SmallCaps;
  t->paragraph_indent = 12;
  t->max_lines = 3;
  // Given in one order and written in another, since object keys are sorted; the feature that is
  // off must stay, as false.
  t->features = {{"tnum", true}, {"liga", false}};
  EXPECT_EQ(key_of(d, id, "textCase"), R"("smallCaps")");
  EXPECT_EQ(key_of(d, id, "paragraphIndent"), "12.0");
  EXPECT_EQ(key_of(d, id, "maxLines"), "3");
  EXPECT_EQ(key_of(d, id, "features"), R"({"liga":false,"tnum":true})");
}

TEST(NodeJson, DevResourcesOwnThenInherited) {
  doc::Document d = testing::structure_document();
  const NodeId set = doc::insert_new_node(d, 1, NodeKind::of_type(NodeType::ComponentSet), "Set", 0, 0, 50, 50).value();
  const NodeId main = doc::insert_new_node(d, set, NodeKind::of_type(NodeType::Component), "Main", 0, 0, 10, 10).value();
  const NodeId inst = doc::insert_new_node(d, 1, testing::instance_of(main), "I", 0, 0, 10, 10).value();
  // Three owners with one resource each, so the result shows the order: the instance's own, then
  // the main component's, then the set's. Own entries carry an index, and inherited ones the id of
  // the layer they come from.
  mut(d, set).rare_mut().dev_resources = {{"Docs", "https://a.example/docs"}};
  mut(d, main).rare_mut().dev_resources = {{"Ticket", "https://a.example/t/1"}};
  mut(d, inst).rare_mut().dev_resources = {{"Own", "https://a.example/own"}};
  EXPECT_EQ(key_of(d, inst, "devResources"),
            R"([{"index":0,"name":"Own","url":"https://a.example/own"},)"
            R"({"from":)" + std::to_string(main) + R"(,"name":"Ticket","url":"https://a.example/t/1"},)"
            R"({"from":)" + std::to_string(set) + R"(,"name":"Docs","url":"https://a.example/docs"}])");
}

TEST(NodeGet, ThroughTheDispatcher) {
  Engine e = testing::structure_engine();
  auto r = execute_command(e, "node.get", Value(Object{{"id", 4}}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  // No depth is passed, and the children are still listed, so the command's default goes at least
  // one level down, unlike the helpers above, which ask for 0.
  EXPECT_EQ(r->find("children")->as_array().size(), 2u);
  auto missing = execute_command(e, "node.get", Value(Object{{"id", 999}}));
  // An unknown id is a successful call with a null result. An id that is not given is an error, as
  // the next call shows.
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->is_null());
  auto bad = execute_command(e, "node.get", Value(Object{}));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().to_string(), "invalid parameters for `node.get`: `id` must be a node id");
  // An engine without a document fails before the id matters, with a message of its own.
  Engine empty;
  auto none = execute_command(empty, "node.get", Value(Object{{"id", 4}}));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().to_string(), "no open document");
}

}  // namespace
}  // namespace sketvane::engine
