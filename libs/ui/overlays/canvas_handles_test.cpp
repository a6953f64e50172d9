// Dragging handles on the canvas: padding and gap bands, gradient points
// and stops, crop corners; each drag is one undo step.

#include <gtest/gtest.h>

#include "ui/overlays/overlay_test_support.hpp"
#include "ui/overlays/canvas_handles.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeType;
using namespace testing;

struct Handles : OverlayScene {
  WidgetMemory memory;
  HandleTargets targets;
  Rect canvas{0, 0, 1000, 800};

  const doc::Node& node(NodeId id) { return *tab().document->node(id); }
  HandleFrame frame(Vec2 p, bool pressed, bool down, bool released = false, bool shift = false) {
    return canvas_handles(*engine, memory, canvas, HandleInput{p, pressed, released, down, shift}, targets);
  }
  // Press at a, move through the points, release at the last one.
  void drag(Vec2 a, std::vector<Vec2> path, bool shift = false) {
    frame(a, true, true);
    for (std::size_t i = 0; i < path.size(); ++i) frame(path[i], false, true, i + 1 == path.size(), shift);
  }
};

NodeId layout_frame(Handles& h, double zoom) {
  const NodeId f = h.t.add(NodeType::Frame, 1, 0, 0, 200 / zoom, 100 / zoom);
  h.t.edit(f).layout = doc::AutoLayout{};
  h.open(zoom);
  h.tab().selection = {f};
  return f;
}

TEST(CanvasHandles, PaddingDragsScaleWithZoomAndStopAtZero) {
  Handles h;
  const NodeId f = layout_frame(h, 2);
  const auto undo_before = h.tab().undo.size();
  // The left band at zoom 2 covers 20 screen points (10 units of padding).
  EXPECT_FALSE(h.frame({5, 50}, false, false).taken);  // hover: resize cursor only
  EXPECT_EQ(h.frame({5, 50}, false, false).cursor, HandleCursor::ResizeHorizontal);
  h.drag({5, 50}, {{10, 50}, {15, 50}});
  EXPECT_EQ(h.node(f).layout->padding[3], 15);  // 10 + 10 / 2
  EXPECT_EQ(h.node(f).layout->padding[1], 10);
  ASSERT_EQ(h.tab().undo.size(), undo_before + 1);
  EXPECT_EQ(h.tab().undo.back().title, "Padding");
  // Dragging the top band up past the edge: 0, not negative.
  h.drag({100, 5}, {{100, -200}});
  EXPECT_EQ(h.node(f).layout->padding[0], 0);
  // Shift moves both sides of the axis together.
  h.drag({5, 50}, {{25, 50}}, true);
  EXPECT_EQ(h.node(f).layout->padding[3], 25);
  EXPECT_EQ(h.node(f).layout->padding[1], 25);
}

TEST(CanvasHandles, BandsOnlyForTheMoveToolWithoutAnEngineDrag) {
  Handles h;
  layout_frame(h, 1);
  h.engine->tool = engine::Tool::Scale;
  EXPECT_EQ(h.frame({5, 50}, false, false).cursor, HandleCursor::None);
  h.engine->tool = engine::Tool::Move;
  h.targets.engine_drag_active = true;
  EXPECT_EQ(h.frame({5, 50}, false, false).cursor, HandleCursor::None);
}

TEST(CanvasHandles, SpacedGapDragFixesTheGapInOneStep) {
  Handles h;
  const NodeId f = h.t.add(NodeType::Frame, 1, 0, 0, 300, 100);
  doc::AutoLayout layout;
  layout.main_align = doc::MainAlign::SpaceBetween;
  h.t.edit(f).layout = layout;
  h.t.add(NodeType::Rectangle, f, 10, 10, 50, 80);
  h.t.add(NodeType::Rectangle, f, 240, 10, 50, 80);
  h.open();
  h.tab().selection = {f};
  const auto undo_before = h.tab().undo.size();
  h.drag({150, 50}, {{160, 50}});
  EXPECT_EQ(h.node(f).layout->gap, 190);  // the laid-out 180, plus 10
  EXPECT_EQ(h.node(f).layout->main_align, doc::MainAlign::Min);
  EXPECT_EQ(h.tab().undo.size(), undo_before + 1);
  EXPECT_EQ(h.tab().undo.back().title, "Gap");
}

struct GradientScene : Handles {
  NodeId rect = 0;
  explicit GradientScene(doc::GradientKind kind = doc::GradientKind::Linear) {
    rect = t.add(NodeType::Rectangle, 1, 100, 100, 200, 100);
    doc::Gradient g;
    g.kind = kind;
    g.from = {0, 0.5};
    g.to = {1, 0.5};
    g.width = {0, 1};
    g.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}, {0.5f, {0, 1, 0, 1}}};
    doc::Paint paint;
    paint.kind = g;
    t.edit(rect).fills.mut().assign({paint});
    open();
    tab().selection = {rect};
    targets.picker_paint = PaintEditRef{rect, true, 0};
  }
  const doc::Gradient& gradient() { return std::get<doc::Gradient>(node(rect).fills[0].kind); }
};

TEST(CanvasHandles, GradientEndPointsBeforeStops) {
  GradientScene s;
  // From lies on stop 0: the end point is taken and moved.
  EXPECT_TRUE(s.frame({100, 150}, false, false).taken);  // hovering takes the pointer
  s.drag({100, 150}, {{150, 150}});
  EXPECT_NEAR(s.gradient().from.x, 0.25, 1e-9);
  EXPECT_EQ(s.gradient().stops[0].position, 0);
  // The linear width point follows, perpendicular to the axis.
  EXPECT_NEAR(s.gradient().width.x, 0.25, 1e-9);
  // A linear gradient's width point is no handle (100, 200 is from's old
  // width point, now far from any handle or the line).
  EXPECT_FALSE(s.frame({150, 200}, false, false).taken);
}

TEST(CanvasHandles, PressNearTheLineAddsAStopAndDragsIt) {
  GradientScene s;
  const auto undo_before = s.tab().undo.size();
  // 4 points off the line at a quarter of it (from is at 100, to at 300).
  s.drag({150, 154}, {{350, 154}});
  ASSERT_EQ(s.gradient().stops.size(), 4u);
  EXPECT_EQ(s.gradient().stops[3].position, 1);  // dragged past the end: 1
  EXPECT_NEAR(s.gradient().stops[3].color.r, 0.5, 0.02);  // red to green at a quarter
  EXPECT_EQ(s.tab().undo.size(), undo_before + 1);
  EXPECT_EQ(s.tab().undo.back().title, "Add gradient stop");
  EXPECT_EQ(s.memory.get<std::size_t>(widget_id("cp_stop")), 3u);
}

TEST(CanvasHandles, RadialWidthPointIsAHandleAndStaysPut) {
  GradientScene s(doc::GradientKind::Radial);
  EXPECT_TRUE(s.frame({100, 200}, false, false).taken);
  s.drag({300, 150}, {{280, 150}});
  EXPECT_NEAR(s.gradient().to.x, 0.9, 1e-9);
  EXPECT_EQ(s.gradient().width, (geom::Point{0, 1}));
}

TEST(CanvasHandles, CropCornersKeepProportionsAndNeverFlip) {
  Handles h;
  const NodeId rect = h.t.add(NodeType::Rectangle, 1, 100, 100, 200, 100);
  h.t.doc.images.insert_or_assign("img", doc::ImageValue{200, 100, nullptr});
  doc::ImagePaint image;
  image.image = "img";
  image.scale_mode = doc::ScaleMode::Crop;
  image.crop = geom::Transform{1, 0, 0, 1, 0, 0};
  doc::Paint paint;
  paint.kind = image;
  h.t.edit(rect).fills.mut().assign({paint});
  h.open();
  h.tab().selection = {rect};
  h.targets.picker_paint = PaintEditRef{rect, true, 0};
  auto crop = [&] { return *std::get<doc::ImagePaint>(h.node(rect).fills[0].kind).crop; };
  // Corner 2 (bottom right) pulled out by 100 × 10: the larger share wins
  // and both sides grow by half.
  EXPECT_EQ(h.frame({300, 200}, false, false).cursor, HandleCursor::ResizeNwSe);
  h.drag({300, 200}, {{400, 210}});
  EXPECT_NEAR(crop().a, 1 / 1.5, 1e-9);
  EXPECT_NEAR(crop().d, 1 / 1.5, 1e-9);
  // Inside, away from the corners: the move handle.
  EXPECT_EQ(h.frame({250, 175}, false, false).cursor, HandleCursor::Move);
  // With Shift the corner is free, but pulled over its anchor it sends
  // nothing, so the image never flips.
  const geom::Transform before = crop();
  h.drag({400, 250}, {{50, 50}}, true);
  EXPECT_EQ(crop(), before);
  // Without Shift the proportions hold even past the anchor: still no flip.
  h.drag({400, 250}, {{50, 50}});
  EXPECT_GT(crop().a, 0);
  EXPECT_GT(crop().d, 0);
  EXPECT_NEAR(crop().a, crop().d, 1e-9);
}

TEST(CanvasHandles, ReleaseInTheSameFrameAsTheLastMoveAppliesIt) {
  Handles h;
  const NodeId f = layout_frame(h, 1);
  h.frame({5, 50}, true, true);
  h.frame({25, 50}, false, true, true);
  EXPECT_EQ(h.node(f).layout->padding[3], 30);
  EXPECT_FALSE(h.memory.get<HandleDrag>(widget_id("sketvane_handle_drag")));
  // A slow frame sees the moves and the release together: the button is
  // already up, and the drag still ends where the pointer did.
  h.frame({5, 50}, true, true);
  h.frame({45, 50}, false, false, true);
  EXPECT_EQ(h.node(f).layout->padding[3], 70);
  EXPECT_FALSE(h.memory.get<HandleDrag>(widget_id("sketvane_handle_drag")));
}

}  // namespace
}  // namespace sketvane::ui
