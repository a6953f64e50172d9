#include "ui/layout_panel/compare_view.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <limits>

#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

CompareSide side(double w, double h, std::string caption = "Before") {
  return {.texture = 0, .min_x = 10, .min_y = 20, .max_x = 10 + w, .max_y = 20 + h, .caption = std::move(caption)};
}

TEST(CompareView, SizesAndFits) {
  EXPECT_EQ(compare_side_size(side(100, 50)), (Point{100, 50}));
  EXPECT_EQ(compare_side_size(side(0, 0)), (Point{1e-6f, 1e-6f})) << "an empty layer counts as 1e-6";
  EXPECT_EQ(compare_side_size(side(-5, std::numeric_limits<double>::quiet_NaN())), (Point{1e-6f, 1e-6f}));
  struct Case {
    Point size;
    Rect box;
    float scale;
    Point origin;
  };
  const Case cases[] = {
      {{100, 50}, {0, 0, 400, 400}, 2.0f, {100, 150}},     // never above twice the size
      {{800, 200}, {0, 0, 400, 400}, 0.5f, {0, 150}},       // the narrower axis decides
      {{1e-6f, 1e-6f}, {0, 0, 400, 400}, 2.0f, {200, 200}},  // an empty layer: twice 1e-6
      {{1e9f, 10}, {0, 0, 400, 400}, 0.001f, {-499800, 199.995f}},  // never below 0.001
  };
  for (const Case& c : cases) {
    const CompareFit fit = compare_fit(c.size, c.box);
    EXPECT_FLOAT_EQ(fit.scale, c.scale);
    EXPECT_NEAR(fit.origin.x, c.origin.x, 1e-3f * std::max(1.0f, std::abs(c.origin.x)));
    EXPECT_NEAR(fit.origin.y, c.origin.y, 1e-3f);
    EXPECT_FLOAT_EQ(fit.size.x, c.size.x * c.scale);
  }
}

// A layer 100 wide before and 200 wide now, in a 548 × 362 view: overlaid
// both use the fit of 200; side by side each fits its own size.
TEST(CompareView, OverlayFitsTheLargerSizeSideBySideEachItsOwn) {
  const Rect view{0, 0, 548, 362};  // picture area 500 × 300 from (24, 42)
  const CompareLayout overlay = compare_layout(view, {100, 100}, {200, 100}, true, 0.5f);
  EXPECT_EQ(overlay.picture, (Rect{24, 42, 524, 342}));
  EXPECT_FLOAT_EQ(overlay.first.scale, 2.0f);
  EXPECT_EQ(overlay.first, overlay.second);
  EXPECT_FLOAT_EQ(overlay.first.size.x, 400);
  EXPECT_FLOAT_EQ(overlay.split_x, overlay.first.origin.x + 200);

  const CompareLayout sides = compare_layout(view, {100, 100}, {200, 100}, false, 0.5f);
  EXPECT_EQ(sides.left_pane, (Rect{24, 42, 262, 342}));
  EXPECT_EQ(sides.right_pane, (Rect{286, 42, 524, 342}));
  EXPECT_FLOAT_EQ(sides.first.scale, 2.0f);
  EXPECT_FLOAT_EQ(sides.second.scale, 238.0f / 200.0f);

  // Split 0: the first picture covers nothing; 1: all of it.
  EXPECT_FLOAT_EQ(compare_layout(view, {100, 100}, {200, 100}, true, 0).split_x, overlay.first.origin.x);
  EXPECT_FLOAT_EQ(compare_layout(view, {100, 100}, {200, 100}, true, 1).split_x,
                  overlay.first.origin.x + overlay.first.size.x);
}

// A press on the overlaid picture moves the split to the pointer; a drag
// past either edge leaves it at 0 or 1; side by side nothing moves it.
TEST(CompareView, TheSplitFollowsAClickAndADragWithinZeroAndOne) {
  testing::KitFrames kit;
  const Rect view{20, 20, 568, 382};
  float split = 0.5f;
  bool overlaid = true;
  const CompareStyle style{.background = rgba(30, 30, 30), .caption = rgba(200, 200, 200)};
  const CompareSide first = side(100, 100, "Before"), second = side(200, 100, "Now");
  const auto body = [&] { compare_view(style, view, first, second, overlaid, split); };
  const CompareFit fit = compare_layout(view, {100, 100}, {200, 100}, true, split).first;
  const float y = fit.origin.y + fit.size.y / 2;

  kit.click(fit.origin.x + fit.size.x / 4, y, body);
  EXPECT_FLOAT_EQ(split, 0.25f);

  struct Case {
    float to_x;
    float split;
  };
  const Case drags[] = {{fit.origin.x - 300, 0.0f}, {fit.origin.x + fit.size.x + 300, 1.0f},
                        {fit.origin.x + fit.size.x * 0.75f, 0.75f}};
  for (const Case& d : drags) {
    kit.move_to(fit.origin.x + fit.size.x / 2, y);
    kit.frame(body);
    kit.io().MouseDown[0] = true;
    kit.frame(body);
    kit.move_to(d.to_x, y);
    kit.frames(2, body);
    EXPECT_FLOAT_EQ(split, d.split) << d.to_x;
    kit.io().MouseDown[0] = false;
    kit.frame(body);
    EXPECT_FLOAT_EQ(split, d.split) << "the release keeps it";
  }

  overlaid = false;
  split = 0.3f;
  kit.click(fit.origin.x + 10, y, body);
  EXPECT_FLOAT_EQ(split, 0.3f);
}

}  // namespace
}  // namespace sketvane::ui
