// The spacing overlay of an auto-layout frame as shapes: its colour and
// alphas, the value labels rounded to two decimals, and when it shows.

#include "ui/overlays/edit_handles.hpp"

#include <gtest/gtest.h>

#include <string>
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
  ShapeList paint(const std::optional<HandleDrag>& drag = std::nullopt) {
    ShapeList out;
    paint_edit_handles(s.ctx, out, HandleTargets{}, drag);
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

}  // namespace
}  // namespace sketvane::ui
