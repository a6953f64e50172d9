// The spacing overlay of an auto-layout frame as shapes: its colour and
// alphas, the value labels rounded to two decimals, and when it shows.

#include "ui/overlays/edit_handles.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/pointer_state.hpp"
#include "ui/overlays/overlay_test_support.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeType;

constexpr Rgba kSpacing = rgba(242, 72, 140);

// A row frame at (40, 50) with padding 8.5 all round and a gap of 12.004
// between two children, selected.
struct Row {
  testing::OverlayScene s;
  NodeId row = 0;
  Row() {
    row = s.t.add(NodeType::Frame, 1, 40, 50, 320, 140, "Row");
    doc::AutoLayout layout;
    layout.padding = {8.5, 8.5, 8.5, 8.5};
    layout.gap = 12.004;
    s.t.edit(row).layout = layout;
    s.t.add(NodeType::Rectangle, row, 8.5, 8.5, 80, 92);
    s.t.add(NodeType::Rectangle, row, 100.504, 8.5, 80, 92);
    s.open();
    s.tab().selection = {row};
  }
  ShapeList paint(const std::optional<HandleDrag>& drag = std::nullopt, const HandleTargets& targets = {}) {
    ShapeList out;
    paint_edit_handles(s.ctx, out, targets, drag);
    return out;
  }
};

std::vector<std::string> labels(const ShapeList& list) {
  std::vector<std::string> out;
  for (const Shape& shape : list.shapes())
    if (const auto* t = std::get_if<TextShape>(&shape)) out.push_back(t->text);
  return out;
}

std::vector<Rgba> fills(const ShapeList& list) {
  std::vector<Rgba> out;
  for (const Shape& shape : list.shapes())
    if (const auto* r = std::get_if<RectShape>(&shape)) out.push_back(r->fill);
  return out;
}

TEST(SpacingOverlay, BandsInTheSpacingColourWithRoundedLabels) {
  Row r;
  r.s.ctx.pointer = Vec2{44, 120};  // in the left padding
  ShapeList padding = r.paint();
  EXPECT_EQ(labels(padding), std::vector<std::string>{"8.5"});
  EXPECT_EQ(fills(padding), (std::vector<Rgba>{with_alpha(kSpacing, 64), kSpacing})) << "the band, then the pill";
  for (const Shape& shape : padding.shapes()) {
    if (const auto* t = std::get_if<TextShape>(&shape)) {
      EXPECT_EQ(t->size, 10);
      EXPECT_EQ(t->face, FontFace::Semibold);
      EXPECT_EQ(t->colour, kWhite);
    }
  }
  r.s.ctx.pointer = Vec2{40 + 8.5f + 80 + 6, 120};  // in the gap
  ShapeList gap = r.paint();
  EXPECT_EQ(labels(gap), std::vector<std::string>{"12"});
  EXPECT_EQ(fills(gap), (std::vector<Rgba>{with_alpha(kSpacing, 77), kSpacing}));
  // A dragged band shows wherever the pointer is.
  r.s.ctx.pointer = Vec2{900, 700};
  EXPECT_TRUE(labels(r.paint()).empty());
  EXPECT_EQ(labels(r.paint(HandleDrag{HandleDrag::Gap{false, r.row, {}, 12.004, "gap"}})),
            std::vector<std::string>{"12"});
  EXPECT_EQ(labels(r.paint(HandleDrag{HandleDrag::Padding{r.row, 3, {}, 8.5}})), std::vector<std::string>{"8.5"});
}

TEST(SpacingOverlay, MoveToolWithAHoverTargetAndOtherTools) {
  Row r;
  r.s.ctx.pointer = Vec2{44, 120};
  ASSERT_FALSE(labels(r.paint()).empty());
  // The Move tool over a layer, nothing dragged: no spacing overlay.
  r.s.engine->pointer = std::make_shared<engine::PointerState>();
  r.s.engine->pointer->hovered = std::pair{r.s.tab().id, r.row};
  EXPECT_TRUE(r.paint().shapes().empty());
  EXPECT_FALSE(labels(r.paint(HandleDrag{HandleDrag::Padding{r.row, 3, {}, 8.5}})).empty()) << "but while dragging";
  r.s.engine->pointer->hovered.reset();
  r.s.engine->tool = engine::Tool::Rectangle;
  EXPECT_TRUE(r.paint().shapes().empty()) << "another tool without a drag";
  EXPECT_FALSE(labels(r.paint(HandleDrag{HandleDrag::Padding{r.row, 3, {}, 8.5}})).empty());
}

// One line per shape: its kind, with a rectangle's fill and a text's text.
std::vector<std::string> signature(const ShapeList& list) {
  std::vector<std::string> out;
  for (const Shape& shape : list.shapes()) {
    std::string line = std::to_string(shape.index());
    if (const auto* r = std::get_if<RectShape>(&shape)) line += " fill " + std::to_string(r->fill);
    if (const auto* t = std::get_if<TextShape>(&shape)) line += " text " + t->text;
    out.push_back(std::move(line));
  }
  return out;
}

// With a progressive blur open in the design panel and an image crop
// picked in the colour picker on the same frame, only the blur's handles
// draw: neither the crop's nor the spacing bands under the pointer.
TEST(EditHandlesTargets, OnlyTheFirstTargetThatExistsDraws) {
  Row r;
  doc::Effect blur;
  doc::LayerBlur layer_blur;
  layer_blur.blur_type = doc::BlurType::Progressive;
  layer_blur.radius = 8;
  blur.kind = layer_blur;
  r.s.document().node_mut(r.row).value()->cold_mut().effects = {blur};
  r.s.document().images.insert_or_assign("img", doc::ImageValue{200, 100, nullptr});
  doc::ImagePaint image;
  image.image = "img";
  image.scale_mode = doc::ScaleMode::Crop;
  image.crop = geom::Transform{1, 0, 0, 1, 0, 0};
  doc::Paint paint;
  paint.kind = image;
  r.s.document().node_mut(r.row).value()->fills.mut().assign({paint});
  r.s.ctx.pointer = Vec2{44, 120};  // in the left padding

  HandleTargets blur_open;
  blur_open.effect_row_open = [](NodeId, std::size_t) { return true; };
  HandleTargets crop_picked;
  crop_picked.picker_paint = PaintEditRef{r.row, true, 0};
  crop_picked.effect_row_open = [](NodeId, std::size_t) { return false; };
  HandleTargets both = crop_picked;
  both.effect_row_open = blur_open.effect_row_open;

  const std::vector<std::string> spacing = signature(r.paint());
  const std::vector<std::string> blur_alone = signature(r.paint(std::nullopt, blur_open));
  const std::vector<std::string> crop_alone = signature(r.paint(std::nullopt, crop_picked));
  ASSERT_FALSE(blur_alone.empty());
  ASSERT_FALSE(crop_alone.empty());
  EXPECT_NE(blur_alone, crop_alone);
  EXPECT_EQ(labels(r.paint()), std::vector<std::string>{"8.5"}) << "without a target the band shows";
  EXPECT_TRUE(labels(r.paint(std::nullopt, blur_open)).empty()) << "no band after the blur";
  EXPECT_EQ(signature(r.paint(std::nullopt, both)), blur_alone);
  EXPECT_NE(signature(r.paint(std::nullopt, both)), spacing);
}

// The accent rings around a gradient's stops: the outlines 16 points wide.
std::vector<Vec2> ringed_stops(const ShapeList& list) {
  std::vector<Vec2> out;
  for (const Shape& shape : list.shapes()) {
    const auto* r = std::get_if<RectShape>(&shape);
    if (!r || r->stroke.colour != kAccent || r->rect.max_x - r->rect.min_x != 16) continue;
    out.push_back({(r->rect.min_x + r->rect.max_x) / 2, (r->rect.min_y + r->rect.max_y) / 2});
  }
  return out;
}

// A rectangle at (100, 100), 200 × 100, whose linear gradient runs across
// its middle with stops at 0, 0.5 and 1, open in the colour picker.
struct GradientRect {
  testing::OverlayScene s;
  NodeId rect = 0;
  HandleTargets targets;
  GradientRect() {
    rect = s.t.add(NodeType::Rectangle, 1, 100, 100, 200, 100);
    doc::Gradient g;
    g.from = {0, 0.5};
    g.to = {1, 0.5};
    g.stops = {{0, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 0.2f}}, {1, {0, 0, 1, 1}}};
    doc::Paint paint;
    paint.kind = g;
    s.t.edit(rect).fills.mut().assign({paint});
    s.open();
    s.tab().selection = {rect};
    targets.picker_paint = PaintEditRef{rect, true, 0};
  }
  ShapeList paint(std::size_t selected_stop) {
    ShapeList out;
    paint_edit_handles(s.ctx, out, targets, std::nullopt, selected_stop);
    return out;
  }
};

// The stop the colour picker edits is ringed on the canvas, and only that
// one; an index past the stops (the stop was removed) rings none.
TEST(GradientOverlay, TheSelectedStopIsRinged) {
  GradientRect g;
  const struct {
    std::size_t selected;
    std::vector<Vec2> rings;
  } cases[] = {
      {0, {{100, 150}}},
      {1, {{200, 150}}},
      {2, {{300, 150}}},
      {7, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ringed_stops(g.paint(c.selected)), c.rings) << "stop " << c.selected;
  }
}

// Each stop is a 12-point square of its colour made opaque in a white
// outline; the ends are white dots ringed in the accent, joined by a white
// line with a dark one over it.
TEST(GradientOverlay, StopsShowOpaqueInWhiteOutlines) {
  GradientRect g;
  const ShapeList out = g.paint(0);
  std::vector<Rgba> swatches;
  int outlines = 0;
  for (const Shape& shape : out.shapes()) {
    const auto* r = std::get_if<RectShape>(&shape);
    if (!r || r->rect.max_x - r->rect.min_x != 12) continue;
    if (r->fill != 0) swatches.push_back(r->fill);
    if (r->stroke == Stroke{2, kWhite}) ++outlines;
  }
  EXPECT_EQ(swatches, (std::vector<Rgba>{rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255)}))
      << "the translucent green shows opaque";
  EXPECT_EQ(outlines, 3);
  std::vector<std::pair<Vec2, Rgba>> ends;
  for (const Shape& shape : out.shapes()) {
    if (const auto* c = std::get_if<CircleShape>(&shape)) {
      EXPECT_EQ(c->stroke, (Stroke{1.5f, kAccent}));
      ends.emplace_back(c->centre, c->fill);
    }
  }
  EXPECT_EQ(ends, (std::vector<std::pair<Vec2, Rgba>>{{{100, 150}, kWhite}, {{300, 150}, kWhite}}))
      << "a linear gradient has no third handle";
  const auto* first = std::get_if<LineShape>(&out.shapes().front());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->stroke, (Stroke{2, kWhite}));
}

// A progressive blur's ends are drawn where their handles take the
// pointer: a coordinate that is no number at the default end's, a far one
// at 1000; the start white, the end in the accent.
TEST(BlurOverlay, EndsAreDrawnWhereTheHandlesAre) {
  Row r;
  doc::LayerBlur layer_blur;
  layer_blur.blur_type = doc::BlurType::Progressive;
  layer_blur.start = {std::numeric_limits<double>::quiet_NaN(), 0.25};
  layer_blur.end = {0.5, 5000};
  doc::Effect blur;
  blur.kind = layer_blur;
  r.s.document().node_mut(r.row).value()->cold_mut().effects = {blur};
  HandleTargets open;
  open.effect_row_open = [](NodeId, std::size_t) { return true; };
  const ShapeList out = r.paint(std::nullopt, open);
  std::vector<std::pair<Vec2, Rgba>> ends;
  for (const Shape& shape : out.shapes()) {
    if (const auto* c = std::get_if<CircleShape>(&shape)) ends.emplace_back(c->centre, c->fill);
  }
  // The row frame is at (40, 50), 320 × 140.
  EXPECT_EQ(ends,
            (std::vector<std::pair<Vec2, Rgba>>{{{200, 85}, kWhite}, {{200, 50 + 1000 * 140}, kAccent}}));
}

}  // namespace
}  // namespace sketvane::ui
