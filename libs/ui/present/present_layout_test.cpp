/*
 * Checks the stage layout by its numbers: each test builds a small document or a table of cases,
 * calls the layout functions and compares the result with values worked out by hand. The pure
 * functions for bezels, directions, tints, scales and zooms run from tables. The tests of
 * present_layout need a playing state, and they call it repeatedly on that one state because it
 * writes zoom, pan and pan range back; the order of the steps within such a test therefore
 * matters.
 */
#include "ui/present/present_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/present/present_test_support.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;

// Dereferences the lookup without a check, so the name has to be one the device table knows. The
// preset is returned by value, which lets the tests keep it in a local and point their cases at
// it.
doc::DevicePreset preset(std::string name) {
  doc::PrototypeSettings s;
  s.device = std::move(name);
  return *doc::device_preset(s);
}

TEST(PresentLayout, DeviceBezels) {
  const doc::DevicePreset phone = preset("iPhone 16"), desktop = preset("Desktop"), laptop = preset("MacBook Air"),
                          tablet = preset("iPad mini");
  struct Case {
    const doc::DevicePreset* device;
    float w, h;
    bool landscape;
    BezelInsets want;
  };
  // Three different values, so a result with two insets swapped cannot pass for the fallback.
  const BezelInsets fallback{1, 2, 3};
  const Case cases[] = {
      {&phone, 393, 852, false, {26.58f, 23.58f, 23.58f}},
      // Turned, the side buttons lie on the long edges: above and below.
      {&phone, 852, 393, true, {23.58f, 26.58f, 26.58f}},
      {&desktop, 1440, 1024, false, {28.8f, 28.8f, 150.0f}},
      {&laptop, 1000, 650, false, {105.0f, 25.0f, 47.0f}},
      {&tablet, 100, 150, false, {11.0f, 8.0f, 8.0f}},
      {nullptr, 393, 852, false, fallback},
  };
  for (const Case& c : cases) {
    const BezelInsets b = device_bezel(c.device, fallback, c.w, c.h, c.landscape);
    const std::string name = c.device ? c.device->name : "none";
    EXPECT_NEAR(b.side, c.want.side, 1e-3) << name;
    EXPECT_NEAR(b.top, c.want.top, 1e-3) << name;
    EXPECT_NEAR(b.bottom, c.want.bottom, 1e-3) << name;
  }
}

TEST(PresentLayout, DirectionsAndTints) {
  struct Case {
    std::uint8_t direction;
    float dx, dy, x, y;
  };
  // A direction from 0 to 3 decides alone: 0 gives left even for a drag of (9, 9). With 255 the
  // longer axis wins, so (-3, 5) goes down; the tie (4, -4) goes to the horizontal axis, and -0.0
  // still counts as left because its sign is kept.
  const Case cases[] = {{0, 9, 9, -1, 0}, {1, 0, 0, 1, 0}, {2, 0, 0, 0, -1}, {3, 0, 0, 0, 1},
                        {255, -3, 5, 0, 1}, {255, 4, -4, 1, 0}, {255, -0.0f, 0, -1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(direction_vector(c.direction, c.dx, c.dy), std::pair(c.x, c.y)) << int(c.direction) << " " << c.dx;
  }
  // Stands outside the table because NaN never compares equal, not even to itself.
  EXPECT_TRUE(std::isnan(direction_vector(255, 0, NAN).second)) << "no sign for a value that is not a number";
  // 0.5 × 255 is 127.5, which rounds up to 128. Opacities outside 0 to 1 are clamped, and NaN ends
  // at 0.
  EXPECT_EQ(tint_alpha(0.5f), 128);
  EXPECT_EQ(tint_alpha(2.0f), 255);
  EXPECT_EQ(tint_alpha(-1.0f), 0);
  EXPECT_EQ(tint_alpha(NAN), 0);
}

TEST(PresentLayout, PictureScalesStayWithinTheTextureLimits) {
  struct Case {
    double w, h, zoom, want;
  };
  // With 16,777,216 pixels for a 100 × 100 picture the scale is at most 4096 / 100 = 40.96. A side
  // may take 8192 - 2 = 8190 pixels, which gives 0.0819 for a width of 100000.
  const Case cases[] = {
      {100, 100, 2, 2},
      {100, 100, 1000, 40.96},            // the pixel limit, not the zoom
      {100000, 10, 1, 8190.0 / 100000},   // the side limit
      {0, 100, 2, 2},                     // no width counts as 1
      {100, 100, 0, 0.001},
      {100, 100, -3, 0.001},
      {100, 100, NAN, 40.96},             // a zoom that is not a number is passed over
  };
  for (const Case& c : cases) EXPECT_NEAR(picture_scale(c.w, c.h, c.zoom, 8192), c.want, 1e-9) << c.w << " " << c.zoom;
}

TEST(PresentLayout, OverlayPlacements) {
  Proto p;
  const NodeId home = p.frame("Home", 0, 0, 400, 800);
  const NodeId menu = p.frame("Menu", 1000, 0, 100, 50);
  (void)home;
  const Rect area{0, 0, 400, 800};
  struct Case {
    std::uint8_t position;
    bool hotspot;
    std::optional<ScrollPair> offset;
    Rect want;
  };
  // Menu is 100 × 50, so it covers 200 × 100 at zoom 2. Centred in 400 × 800 it starts at (100,
  // 350). In the manual position the offset counts in document units from the hotspot's corner: 10
  // + 5 × 2 = 20 and 20 + 5 × 2 = 30. Without an offset it starts at (10, 40), the first and last
  // numbers given to at_rect.
  const Case cases[] = {
      {0, false, {}, {100, 350, 300, 450}},
      {1, false, {}, {0, 0, 200, 100}},
      {3, false, {}, {200, 0, 400, 100}},
      {5, false, {}, {100, 700, 300, 800}},
      {6, false, {}, {200, 700, 400, 800}},
      {7, true, ScrollPair{5, 5}, {20, 30, 220, 130}},
      {7, true, {}, {10, 40, 210, 140}},
      {7, false, {}, {100, 350, 300, 450}},  // manual without a hotspot: centred
  };
  for (const Case& c : cases) {
    OverlayEntry o;
    o.frame = menu;
    o.position = c.position;
    o.offset = c.offset;
    if (c.hotspot) o.hotspot = at_rect(10, 20, 60, 40);
    const auto placed = place_overlay(p.d, 2, area, o);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->rect, c.want) << int(c.position);
    // The origin stays in document units, where Menu begins at x = 1000; the zoom does not touch
    // it.
    EXPECT_EQ(placed->origin_x, 1000);
  }
  // No node has the id 999, so there are no bounds to place and the result is empty.
  OverlayEntry gone;
  gone.frame = 999;
  EXPECT_FALSE(place_overlay(p.d, 2, area, gone));
}

TEST(PresentLayout, ZoomFactors) {
  const doc::DevicePreset phone = preset("iPhone 16");
  const Rect stage{0, 0, 1000, 800};
  struct Case {
    const char* what;
    Rect stage;
    std::uint8_t mode;
    const doc::DevicePreset* device;
    bool responsive;
    ScrollPair content;
    bool frame;
    double want;
  };
  // Fit works on the stage less 32 on both sides: 936 / 1872 and 736 / 1472 are both 0.5. Fit
  // width and fill use the full stage, so a width of 100 gives 1000 / 100 = 10, and 10 × 10
  // content would give 100 but stops at 16. A stage of 10 less 64 is negative and ends at the
  // floor of 0.01.
  const Case cases[] = {
      {"fit never enlarges", stage, 0, nullptr, false, {100, 100}, false, 1.0},
      {"fit shrinks to the padded area", stage, 0, nullptr, false, {1872, 1472}, false, 0.5},
      {"fit width fills the width", stage, 1, nullptr, false, {100, 50}, false, 10.0},
      {"fill takes the larger axis, up to 16", stage, 2, nullptr, false, {10, 10}, false, 16.0},
      {"actual is 1", stage, 3, nullptr, false, {5000, 5000}, false, 1.0},
      {"responsive without a device is 1", stage, 2, nullptr, true, {10, 10}, false, 1.0},
      {"an empty stage is not a number", {NAN, 0, NAN, 0}, 1, nullptr, false, {100, 100}, false, 0.01},
      {"a stage narrower than the padding", {0, 0, 10, 10}, 0, nullptr, false, {100, 100}, false, 0.01},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(zoom_factor(c.stage, 32, c.mode, c.device, false, c.responsive, c.content, c.frame), c.want, 1e-6)
        << c.what;
  }
  // With the phone drawn, its outer size (screen and bezel) is what fits.
  const double z = zoom_factor(stage, 32, 0, &phone, false, false, {393, 852}, true);
  // The insets depend on the screen's size, so they are measured on the zoomed screen. Screen and
  // bezel together should come to 800 - 2 × 32 = 736; the tolerance of 2 leaves room for rounding
  // in that fit.
  const BezelInsets b = device_bezel(&phone, {}, float(393 * z), float(852 * z), false);
  EXPECT_NEAR(852 * z + b.top + b.bottom, 736, 2.0) << "the device's height fills the padded height";
  EXPECT_LT(z, zoom_factor(stage, 32, 0, &phone, false, false, {393, 852}, false));
}

// The frames lie apart so that none overlaps another. The two wide ones straddle half a point over
// 936, the room a stage 1000 wide leaves inside a padding of 32.
struct Stage : Proto {
  NodeId home = frame("Home", 0, 0, 400, 800);
  NodeId wide = frame("Wide", 1000, 0, 936.4, 100);
  NodeId wider = frame("Wider", 3000, 0, 936.6, 100);
};

TEST(PresentLayout, SmallFramesCentreAndOverhangPans) {
  Stage p;
  PresentState s = playing(p, p.home);
  const Rect stage{0, 40, 1000, 1040};
  // A pan that must have no effect, since the frame fits the stage on both axes.
  s.pan = ScrollPair{50, 50};
  auto l = present_layout(s, stage, 32, false);
  ASSERT_TRUE(l);
  // At zoom 1 the margins are (1000 - 400) / 2 = 300 and (1000 - 800) / 2 = 100, the latter
  // counted from the stage's top at 40.
  EXPECT_EQ(l->frame_rect, (Rect{300, 140, 700, 940})) << "centred, the pan ignored";
  EXPECT_EQ(s.pan_range, (ScrollPair{0, 0}));
  EXPECT_EQ(l->clip_rect, stage) << "without a device the whole stage";
  EXPECT_EQ(l->placement.offset_x, 300);

  // Actual size keeps the zoom at 1, so the overhang is simply the frame's width less 936.
  s.zoom_mode = 3;
  restart_at(s, p.wide, 0);
  l = present_layout(s, stage, 32, false);
  EXPECT_EQ(s.pan_range.x, 0) << "0.4 points of overhang stays centred";
  EXPECT_NEAR(l->frame_rect.min_x, 500 - 936.4 / 2, 1e-3);
  restart_at(s, p.wider, 0);
  l = present_layout(s, stage, 32, false);
  EXPECT_NEAR(s.pan_range.x, 0.6, 1e-3) << "0.6 points makes it pannable";
  EXPECT_NEAR(l->frame_rect.min_x, 32 - 0.3, 1e-3) << "an unset pan starts half way";
  // Far beyond the range of 0.6, to show that the layout writes the clamped pan back to the state
  // and places the frame by it.
  s.pan = ScrollPair{5, 0};
  l = present_layout(s, stage, 32, false);
  EXPECT_NEAR(s.pan->x, 0.6, 1e-3) << "the pan is kept in its range";
  EXPECT_NEAR(l->placement.offset_x, 32 - 0.6, 1e-3);
}

TEST(PresentLayout, DevicesTurnAndThePaneAlwaysDrawsOne) {
  Stage p;
  p.device("iPhone 16", "Pink");
  PresentState s = playing(p, p.home);
  s.device_frame = false;
  const Rect stage{0, 0, 1200, 1000};
  auto l = present_layout(s, stage, 32, false);
  ASSERT_TRUE(l);
  EXPECT_FALSE(l->bezel_variant) << "the window follows the device-frame option";
  EXPECT_EQ(l->clip_rect, l->frame_rect) << "the picture is cut to the screen all the same";
  l = present_layout(s, stage, 12, true);
  ASSERT_TRUE(l->bezel_variant) << "the pane draws the device whatever the option";
  EXPECT_EQ(l->bezel_variant->name, "Pink");
  EXPECT_NEAR((l->frame_rect.max_x - l->frame_rect.min_x) / (l->frame_rect.max_y - l->frame_rect.min_y), 393.0 / 852,
              1e-4);
  EXPECT_NEAR(l->placement.offset_x, l->frame_rect.min_x, 1e-3) << "a 400 × 800 frame is cut to the 393 screen";
  // The screen is 852 high and the frame 800, so (852 - 800) / 2 = 26 document units stay free
  // above it, scaled by the zoom.
  EXPECT_NEAR(l->placement.offset_y, l->frame_rect.min_y + 26 * s.zoom, 1e-3) << "and centred on its height";

  p.device("iPhone 16", "Nonesuch", true);
  s = playing(p, p.home);
  l = present_layout(s, stage, 32, false);
  ASSERT_TRUE(l);
  EXPECT_TRUE(l->landscape);
  EXPECT_EQ(l->bezel_variant->name, "Black") << "an unknown colour takes the first";
  EXPECT_NEAR((l->frame_rect.max_x - l->frame_rect.min_x) / (l->frame_rect.max_y - l->frame_rect.min_y), 852.0 / 393,
              1e-4)
      << "landscape swaps the screen for the zoom";
  // The thicker side-button edges have moved above and below the turned screen.
  EXPECT_GT(l->bezel.top, l->bezel.side);
}

TEST(PresentLayout, ResponsiveTakesTheStageOnce) {
  Stage p;
  p.node(1).as<doc::NodeKind::Page>()->prototype.responsive = true;
  PresentState s = playing(p, p.home);
  const Rect stage{0, 40, 900.4, 640};
  auto l = present_layout(s, stage, 32, false);
  ASSERT_TRUE(l);
  ASSERT_TRUE(s.responsive_size);
  // The size is taken in whole points, 900 of 900.4, and 640 - 40 = 600 high, with no padding
  // taken off. The 0.4 left over is split by centring, hence the left edge at 0.2 below.
  EXPECT_EQ(*s.responsive_size, (ScrollPair{900, 600}));
  EXPECT_EQ(s.zoom, 1.0);
  EXPECT_EQ(s.pan_range, (ScrollPair{0, 0})) << "the frame resized to the stage fits it";
  EXPECT_NEAR(l->frame_rect.min_y, 40, 1e-3) << "from the stage's top, nothing of it cut";
  EXPECT_NEAR(l->frame_rect.max_y, 640, 1e-3);
  EXPECT_NEAR(l->frame_rect.min_x, 0.2, 1e-3);
  // The generation serves as the witness here: a second layout with an unchanged size must leave
  // it alone.
  const std::uint64_t g = s.generation;
  (void)present_layout(s, stage, 32, false);
  EXPECT_EQ(s.generation, g) << "the same stage rebuilds nothing";
}

// The modes that fill the stage to its edges pan only where the frame
// overhangs the stage, not the padding the other modes keep free.
TEST(PresentLayout, FittedWidthAndFilledStagesPanOnlyTheirOverhang) {
  Stage p;
  PresentState s = playing(p, p.home);
  const Rect stage{0, 40, 1000, 1040};
  struct Case {
    std::uint8_t mode;
    double zoom;
    ScrollPair range;
  };
  // Home is 400 × 800: 2.5 times as wide as the stage is the width, so
  // twice the stage's height.
  const Case cases[] = {{1, 2.5, {0, 1000}}, {2, 2.5, {0, 1000}}};
  for (const Case& c : cases) {
    s.zoom_mode = c.mode;
    // The layout stores a pan in the state, and the end of the previous turn sets one too; without
    // the reset the second mode would start from the bottom.
    s.pan.reset();
    const auto l = present_layout(s, stage, 32, false);
    ASSERT_TRUE(l);
    EXPECT_NEAR(s.zoom, c.zoom, 1e-6) << int(c.mode);
    EXPECT_NEAR(s.pan_range.x, c.range.x, 1e-3) << int(c.mode);
    EXPECT_NEAR(s.pan_range.y, c.range.y, 1e-3) << int(c.mode);
    // 800 × 2.5 = 2000 points of height start at the stage's top at 40. An unset pan starts at the
    // top here, unlike the padded case, where it starts half way.
    EXPECT_EQ(l->frame_rect, (Rect{0, 40, 1000, 2040})) << "edge to edge from the top: " << int(c.mode);
    s.pan = ScrollPair{0, 1000};
    const auto end = present_layout(s, stage, 32, false);
    EXPECT_NEAR(end->frame_rect.max_y, 1040, 1e-3) << "the bottom reaches the stage's bottom: " << int(c.mode);
  }
}

TEST(PresentLayout, LayerAtPoint) {
  Proto p;
  const NodeId home = p.frame("Home", 0, 0, 400, 800);
  const NodeId group = p.frame("Group", 100, 100, 100, 100, home);
  // Child positions are relative to the parent, so Inner covers 100 to 150 on both axes and holds
  // the point (110, 110).
  const NodeId inner = p.rect(group, "Inner", 0, 0, 50, 50);
  const NodeId edge = p.rect(home, "Edge", 300, 300, 20, 20);
  StagePlacement id;
  EXPECT_EQ(layer_at_point(p.d, home, id, 110, 110), inner);
  EXPECT_EQ(layer_at_point(p.d, home, id, 300, 320), edge) << "an edge hits";
  EXPECT_EQ(layer_at_point(p.d, home, id, 5, 5), home);
  EXPECT_FALSE(layer_at_point(p.d, home, id, 500, 5));
  p.node(group).visible = false;
  EXPECT_EQ(layer_at_point(p.d, home, id, 110, 110), home) << "a hidden group hides its visible children";
  // Undone by the mapping, the point is (650 - 50) / 2 = 300 and (610 - 10) / 2 = 300, the top
  // left corner of Edge.
  const StagePlacement moved{0, 0, 50, 10, 2};
  EXPECT_EQ(layer_at_point(p.d, home, moved, 50 + 600, 10 + 600), edge) << "through the stage mapping";
}

TEST(PresentLayout, PressHotspotIsTheFirstWithAPress) {
  Proto p;
  const NodeId home = p.frame("Home", 0, 0, 400, 800);
  const NodeId a = p.rect(home, "A", 0, 0, 10, 10);
  const NodeId b = p.rect(home, "B", 0, 0, 10, 10);
  p.on(a, {Trigger::OnClick{}}, {});
  p.on(b, {Trigger::OnClick{}}, {});
  p.on(b, {Trigger::OnPress{}}, {});
  // The first entry names no node and the second has just a click, so both are passed over. The
  // press is B's second interaction, hence index 1.
  const std::vector<Hotspot> hs = {{999, {}}, {a, {1, 1, 2, 2}}, {b, {3, 3, 4, 4}}};
  const auto hit = press_hotspot(hs, p.d);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->layer, b);
  EXPECT_EQ(hit->index, 1u);
  EXPECT_EQ(hit->rect, (Rect{3, 3, 4, 4}));
  EXPECT_FALSE(press_hotspot({{a, {}}}, p.d));
}

}  // namespace
}  // namespace sketvane::ui
