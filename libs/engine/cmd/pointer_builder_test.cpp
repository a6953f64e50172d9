/*
 * Drives the Shape builder and the canvas key handler without a window and checks what they leave
 * in the overlay, the document and the undo list. Pointer tests send JSON requests through
 * Builder, which turns each into pointer events for the current zoom and hands them one by one to
 * handle_pointer. Key tests call guide_keys on an engine whose guides were made with real
 * commands. In both, node 1 is the page and added layers count up from 2, which is why literal ids
 * appear in selections and expectations. Layers have to be in the test document before the engine
 * is built from it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "engine/cmd/canvas_keys.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/shapebuilder/shape_builder.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeType;

// The Shape builder over the layers of a test document, all selected, at
// the given zoom.
struct Builder {
  doc::testing::TestDoc t;
  Engine engine;

  // The order matters: reset_tool_state works out the regions for the selection it finds, so the
  // selection has to be set first. Selecting afterwards would leave the cache made for an empty
  // selection.
  void open(std::vector<NodeId> selection, double zoom = 1) {
    engine = Engine::from_document(t.doc);
    engine.active_tab()->view.zoom = zoom;
    set_selection(engine, std::move(selection));
    reset_tool_state(engine, Tool::ShapeBuilder);
  }
  OpenDoc& tab() { return *engine.active_tab(); }
  // Returns an empty string on success, otherwise the error's text, so a failed ASSERT_EQ prints
  // the reason. One request can stand for several events, as a click is a press and a release; the
  // first event that fails ends the request and the rest aren't sent.
  std::string send(std::string_view request) {
    auto params = base::json::parse(request);
    EXPECT_TRUE(params.has_value()) << request;
    auto events = pointer_events_for(*params, tab().view.zoom, {});
    if (!events) return events.error();
    for (const PointerEvent& e : *events) {
      if (auto done = handle_pointer(engine, e); !done) return done.error().to_string();
    }
    return "";
  }
  // The region under a page point in the current state.
  std::uint64_t region(double x, double y) {
    auto state = shape_builder_state(engine, tab().selection);
    EXPECT_TRUE(state.has_value());
    // 999 stands for "no region here", a number far above the few regions these tests make.
    return builder_region_at(**state, {x, y}).value_or(999);
  }
};

// Three bars in a row, 10 apart: left [0, 10), a thin middle [14, 16) and
// right [20, 40), all 10 high.
Builder three_bars() {
  Builder b;
  b.t.add(NodeType::Rectangle, b.t.page, 0, 0, 10, 10);   // 2
  b.t.add(NodeType::Rectangle, b.t.page, 14, 0, 2, 10);   // 3
  b.t.add(NodeType::Rectangle, b.t.page, 20, 0, 20, 10);  // 4
  return b;
}

TEST(ShapeBuilderPointer, AStrokeCollectsCrossedRegionsOnceInOrderAndMerges) {
  Builder b;
  b.t.add(NodeType::Rectangle, b.t.page, 0, 0, 10, 10);  // A 2
  b.t.add(NodeType::Rectangle, b.t.page, 5, 5, 10, 10);  // B 3
  b.open({2, 3});
  EXPECT_TRUE(b.engine.shape_builder_cache) << "choosing the tool computes the regions";
  // The squares cover 0 to 10 and 5 to 15 on both axes, so they overlap from 5 to 10: (2, 2) is in
  // A alone, (7, 7) in both and (13, 13) in B alone. The numbers are read before the stroke,
  // because the merge replaces the layers they belong to.
  const std::uint64_t a_alone = b.region(2, 2), overlap = b.region(7, 7), b_alone = b.region(13, 13);
  ASSERT_EQ(b.send(R"({"x":2,"y":2,"kind":"down"})"), "");
  // One move jumps from A to B. The overlap is collected only because the line between the two
  // points is sampled, not just its end.
  ASSERT_EQ(b.send(R"({"x":13,"y":13,"kind":"move"})"), "");
  ASSERT_EQ(b.send(R"({"x":7,"y":7,"kind":"move"})"), "") << "back across the overlap";
  EXPECT_EQ(b.engine.overlay.builder_regions, (std::vector<std::uint64_t>{a_alone, overlap, b_alone}));
  EXPECT_FALSE(b.engine.overlay.builder_remove);
  ASSERT_EQ(b.send(R"({"x":7,"y":7,"kind":"up"})"), "");
  EXPECT_TRUE(b.engine.overlay.builder_regions.empty());
  EXPECT_EQ(b.tab().undo.size(), 1u);
  EXPECT_EQ(b.tab().undo.back().title, "Merge regions");
  // Layers 2 and 3 are gone from the page and the merged shape takes the next id, 4.
  EXPECT_EQ(b.tab().document->node(1)->children, (std::vector<NodeId>{4})) << "all three merged into one";
}

TEST(ShapeBuilderPointer, AltAtThePressRemovesForTheWholeStroke) {
  Builder b;
  b.t.add(NodeType::Rectangle, b.t.page, 0, 0, 10, 10);
  b.t.add(NodeType::Rectangle, b.t.page, 5, 5, 10, 10);
  b.open({2, 3});
  ASSERT_EQ(b.send(R"({"x":2,"y":2,"kind":"hover","alt":true})"), "");
  EXPECT_TRUE(b.engine.overlay.builder_remove) << "between strokes the overlay shows what a press would do";
  ASSERT_EQ(b.send(R"({"x":7,"y":7,"kind":"down","alt":true})"), "");
  // This event carries no Alt, while the press did: the mode is fixed at the press and later
  // events don't change it.
  ASSERT_EQ(b.send(R"({"x":8,"y":8,"kind":"move"})"), "");
  EXPECT_TRUE(b.engine.overlay.builder_remove) << "letting go of Alt keeps the stroke's mode";
  ASSERT_EQ(b.send(R"({"x":8,"y":8,"kind":"up"})"), "");
  EXPECT_EQ(b.tab().undo.back().title, "Remove regions");
  // The first square loses its overlapped corner, a shape a Rectangle can't hold, so the layer
  // turns into a Vector under its old id.
  EXPECT_TRUE(b.tab().document->node(2)->is(NodeType::Vector));

  ASSERT_EQ(b.engine.tool, Tool::ShapeBuilder);
  // The mode set by command outlasts a tool reset, unlike the Alt key's, which belongs to a hover
  // or a stroke.
  ASSERT_TRUE(execute_command(b.engine, "shapeBuilder.mode", *base::json::parse(R"({"mode":"remove"})")));
  reset_tool_state(b.engine, Tool::ShapeBuilder);
  EXPECT_TRUE(b.engine.overlay.builder_remove) << "the chosen mode shows after a reset";
  reset_tool_state(b.engine, Tool::Move);
  EXPECT_FALSE(b.engine.overlay.builder_remove);
}

TEST(ShapeBuilderPointer, FastStrokesAreSampledEveryThreeScreenPoints) {
  struct Case {
    double zoom;
    std::size_t regions;
  };
  // 30 page units: at zoom 1 ten samples (one lands in the thin bar), at
  // zoom 0.5 five, which step over it.
  for (const Case c : {Case{1, 3}, Case{0.5, 2}}) {
    Builder b = three_bars();
    b.open({2, 3, 4}, c.zoom);
    ASSERT_EQ(b.send(R"({"x":5,"y":5,"kind":"down"})"), "");
    // The step is 3 screen points. At zoom 1 the samples fall at x = 8, 11, 14, 17 and on to 35,
    // and 14 is inside the thin bar. At zoom 0.5 the step is 6 page units, giving 11, 17, 23, 29
    // and 35, which misses 14 to 16.
    ASSERT_EQ(b.send(R"({"x":35,"y":5,"kind":"move"})"), "");
    EXPECT_EQ(b.engine.overlay.builder_regions.size(), c.regions) << "zoom " << c.zoom;
  }
}

TEST(ShapeBuilderPointer, ClicksSelectAndHoverHighlights) {
  Builder b = three_bars();
  b.t.add(NodeType::Frame, b.t.page, 100, 100, 50, 50);  // 5, no region
  b.open({2});
  const std::uint64_t before = b.tab().change_counter;
  ASSERT_EQ(b.send(R"({"x":5,"y":5,"kind":"hover"})"), "");
  // Only bar 2 is selected, so there is a single region and its number is 0.
  EXPECT_EQ(b.engine.overlay.builder_regions, (std::vector<std::uint64_t>{0}));
  ASSERT_EQ(b.send(R"({"x":500,"y":500,"kind":"hover"})"), "");
  EXPECT_TRUE(b.engine.overlay.builder_regions.empty());
  EXPECT_GT(b.tab().change_counter, before) << "moving off the regions redraws";

  // A request without a kind is a full click. With no region under it, it falls back to picking
  // the layer there, here the frame.
  ASSERT_EQ(b.send(R"({"x":120,"y":120})"), "") << "a click where no region is";
  EXPECT_EQ(b.tab().selection, (std::vector<NodeId>{5}));
  ASSERT_EQ(b.send(R"({"x":30,"y":5,"shift":true})"), "");
  EXPECT_EQ(b.tab().selection, (std::vector<NodeId>{5, 4})) << "the selection changed, so bar 4 has no region";
  ASSERT_EQ(b.send(R"({"x":121,"y":121,"shift":true})"), "");
  EXPECT_EQ(b.tab().selection, (std::vector<NodeId>{4})) << "Shift toggles";
  ASSERT_EQ(b.send(R"({"x":500,"y":500})"), "");
  EXPECT_EQ(b.tab().selection, (std::vector<NodeId>{4})) << "nothing there: the selection stays";
  EXPECT_TRUE(b.tab().undo.empty());

  // A release after another tool's drag only clears the drag.
  pointer_state(b.engine).drag = PanDrag{};
  ASSERT_EQ(b.send(R"({"x":5,"y":5,"kind":"up"})"), "");
  EXPECT_FALSE(pointer_drag_active(b.engine));
  EXPECT_TRUE(b.tab().undo.empty());
}

// Keys: a selected guide on the page at 100, or the frame's guide.
struct Keys {
  Engine engine;
  NodeId frame = 0;
  // The first guide is horizontal and goes on the page; the second is vertical and goes on the
  // frame. Both have index 0 in their own list, so the "frame" argument is what tells them apart.
  // The page's guide starts out selected.
  Keys() {
    doc::testing::TestDoc t;
    frame = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
    engine = Engine::from_document(t.doc);
    run("guide.add", R"({"vertical":false,"offset":100})");
    run("guide.add", R"({"vertical":true,"offset":10,"frame":)" + std::to_string(frame) + "}");
    run("guide.select", R"({"index":0})");
  }
  // ASSERT needs a function that returns void, and it ends only this helper: the constructor or
  // test that called it carries on after a failure.
  void run(std::string_view id, const std::string& args) {
    auto r = execute_command(engine, id, *base::json::parse(args));
    ASSERT_TRUE(r.has_value()) << id << ": " << r.error().to_string();
  }
  double offset() { return engine.active_tab()->document->node(1)->as<doc::NodeKind::Page>()->guides[0].offset; }
  // Keeps three outcomes apart: the key was used, it was left for someone else, or the command
  // behind it failed and its error text comes back.
  std::string key(std::string_view name, bool shift = false, bool alt = false) {
    auto r = guide_keys(engine, name, shift, alt, false);
    return r ? (*r ? "handled" : "not handled") : r.error().to_string();
  }
};

TEST(CanvasKeys, SelectedGuides) {
  Keys k;
  EXPECT_EQ(k.key("ArrowDown"), "handled");
  EXPECT_EQ(k.offset(), 101);
  // Shift makes the step 10 instead of 1: 101 becomes 111.
  EXPECT_EQ(k.key("ArrowDown", true), "handled");
  EXPECT_EQ(k.offset(), 111);
  EXPECT_EQ(k.key("Up"), "handled") << "key names are read as the editor writes them";
  EXPECT_EQ(k.offset(), 110);
  EXPECT_EQ(k.key("ArrowRight"), "not handled") << "across a horizontal guide";
  EXPECT_EQ(k.key("ArrowUp", false, true), "not handled") << "Alt+arrows are left to the editor";
  EXPECT_EQ(k.offset(), 110);
  EXPECT_EQ(k.key("Escape"), "handled");
  EXPECT_FALSE(selected_guide(*k.engine.active_tab()));
  EXPECT_EQ(k.key("ArrowDown"), "not handled") << "no guide selected";

  k.run("guide.select", R"({"index":0,"frame":)" + std::to_string(k.frame) + "}");
  EXPECT_EQ(k.key("ArrowLeft"), "handled");
  EXPECT_EQ(k.engine.active_tab()->document->node(k.frame)->rare().guides[0].offset, 9);
  EXPECT_EQ(k.key("Delete"), "handled");
  EXPECT_TRUE(k.engine.active_tab()->document->node(k.frame)->rare().guides.empty())
      << "the frame's guide is removed, the page's kept";
  EXPECT_EQ(k.engine.active_tab()->document->node(1)->as<doc::NodeKind::Page>()->guides.size(), 1u);
}

TEST(CanvasKeys, ReturnLeavesTheShapeBuilderOnly) {
  Keys k;
  k.run("guide.select", "{}");
  reset_tool_state(k.engine, Tool::Rectangle);
  EXPECT_EQ(k.key("Return"), "not handled");
  reset_tool_state(k.engine, Tool::ShapeBuilder);
  EXPECT_EQ(k.key("Return"), "handled");
  EXPECT_EQ(k.engine.tool, Tool::Move);
  // The tool has to be chosen again, since the Return above already went back to Move.
  reset_tool_state(k.engine, Tool::ShapeBuilder);
  EXPECT_EQ(k.key("Enter"), "handled");
  EXPECT_EQ(k.engine.tool, Tool::Move);
}

TEST(CanvasKeys, VectorEditModeTakesEveryKey) {
  doc::testing::TestDoc t;
  const NodeId path = t.add(NodeType::Vector, t.page, 0, 0, 10, 10);
  t.edit(path).kind = doc::NodeKind{doc::NodeKind::Vector{
      doc::VectorNetwork::from_points(std::vector<geom::Point>{{0, 0}, {10, 0}, {10, 10}}, true)}};
  Engine engine = Engine::from_document(t.doc);
  ASSERT_TRUE(execute_command(engine, "vector.edit.begin", *base::json::parse(R"({"ids":[2]})")));
  // Vertex 1 is the corner at (10, 0). Moving it down leaves vertex 0 at the top of the box, so
  // the layer's origin stays put and the nudge shows directly as y = 1.
  ASSERT_TRUE(execute_command(engine, "vector.edit.select", *base::json::parse(R"({"vertices":[1]})")));
  auto handled = guide_keys(engine, "ArrowDown", false, false, false);
  ASSERT_TRUE(handled.has_value());
  EXPECT_TRUE(*handled);
  const auto* net = engine.active_tab()->document->node(path)->as<doc::NodeKind::Vector>();
  EXPECT_EQ(net->network.vertices[1].y, 1) << "the point is nudged, not the layer";
}

}  // namespace
}  // namespace sketvane::engine
