#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "engine/cmd/view_cmd_test_support.hpp"
#include "engine/cmd/view_p.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using testing::answer;

constexpr std::string_view kCoordinates =
    "invalid parameters for `view.zoomAt`: `x` and `y` (page coordinates) are required";
constexpr std::string_view kFarArea =
    "invalid parameters for `view.zoomAt`: `width` and `height` reach past the largest page coordinate";

TEST(ZoomSteps, SkipToTheNeighbouringStep) {
  struct Case {
    double zoom, up, down;
  };
  const Case cases[] = {
      {1, 2, 0.5},          {256, 256, 128},   {0.02, 0.03, 0.02}, {0.1, 0.13, 0.06},
      {0.9995, 2, 0.5},     {0.13, 0.25, 0.06}, {1000, 256, 256},  {0.001, 0.02, 0.02},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view_cmd::zoom_step_up(c.zoom), c.up) << c.zoom;
    EXPECT_EQ(view_cmd::zoom_step_down(c.zoom), c.down) << c.zoom;
  }
}

// Each row starts from the fixture's view (centre (50, 50), viewport
// 1200 × 800) at the row's zoom.
TEST(ZoomCommands, Table) {
  struct Case {
    double zoom;
    std::string_view id, args, answer;
  };
  const Case cases[] = {
      {1, "view.zoomIn", "{}", R"({"zoom":2.0})"},
      {1, "view.zoomOut", "{}", R"({"zoom":0.5})"},
      {256, "view.zoomIn", "{}", R"({"zoom":256.0})"},
      {0.02, "view.zoomOut", "{}", R"({"zoom":0.02})"},
      {0.1, "view.zoomIn", "{}", R"({"zoom":0.13})"},
      {3, "view.zoom50", "{}", R"({"zoom":0.5})"},
      {3, "view.zoom100", "{}", R"({"zoom":1.0})"},
      {3, "view.zoom200", "{}", R"({"zoom":2.0})"},
      // A step about the point: it keeps its place on screen.
      {1, "view.zoomAt", R"({"x": 150, "y": 50})", R"({"cx":100.0,"cy":50.0,"zoom":2.0})"},
      {1, "view.zoomAt", R"({"x": 150, "y": 50, "out": true})", R"({"cx":-50.0,"cy":50.0,"zoom":0.5})"},
      {1, "view.zoomAt", R"({"x": 150, "y": 50, "out": "sometimes"})", R"({"cx":100.0,"cy":50.0,"zoom":2.0})"},
      // An area without height is no area: a step, not a fit.
      {1, "view.zoomAt", R"({"x": 0, "y": 0, "width": 100, "height": 0})", R"({"cx":25.0,"cy":25.0,"zoom":2.0})"},
      // An area is fitted with 64 points around it: (1200 - 128) / 100.
      {1, "view.zoomAt", R"({"x": 0, "y": 0, "width": 100, "height": 50})", R"({"cx":50.0,"cy":25.0,"zoom":10.72})"},
      {1, "view.zoomAt", R"({"x": 10})", kCoordinates},
      {1, "view.zoomAt", R"({"x": 10, "y": "north"})", kCoordinates},
      {1, "view.zoomAt", R"({"x": null, "y": 3})", kCoordinates},
      // An area whose far corner is past the largest number has no middle.
      {1, "view.zoomAt", R"({"x": 1e308, "y": 0, "width": 1e308, "height": 10})", kFarArea},
      // One whose middle is, though its two edges add up to more than that.
      {1, "view.zoomAt", R"({"x": 1e308, "y": 0, "width": 5e307, "height": 10})",
       R"({"cx":1.25e+308,"cy":5.0,"zoom":0.02})"},
      // Twenty screen points a step, ten times that when big.
      {2, "view.pan", R"({"dx": 500})", R"({"cx":1050.0,"cy":50.0})"},
      {1, "view.pan", R"({"dx": 1, "big": true})", R"({"cx":250.0,"cy":50.0})"},
      {1, "view.pan", R"({"dy": -1, "big": "maybe", "dx": "left"})", R"({"cx":50.0,"cy":30.0})"},
      // Nothing to fit leaves the zoom alone.
      {3, "view.zoomSelection", "{}", R"({"zoom":3.0})"},
      // Page 1 spans (-500, -500) to (400, 500): (800 - 128) / 1000.
      {3, "view.zoomFit", "{}", R"({"zoom":0.672})"},
  };
  for (const Case& c : cases) {
    Engine engine = testing::frames_engine();
    engine.active_tab()->view.zoom = c.zoom;
    EXPECT_EQ(answer(engine, c.id, c.args), c.answer) << c.id << " " << c.args << " at zoom " << c.zoom;
    EXPECT_FALSE(engine.active_tab()->unsaved()) << c.id;
    EXPECT_TRUE(engine.active_tab()->undo.empty()) << c.id;
  }
}

TEST(ZoomCommands, FixedZoomsKeepTheCentreAndCountAChange) {
  Engine engine = testing::frames_engine();
  OpenDoc& tab = *engine.active_tab();
  const auto before = tab.change_counter;
  ASSERT_EQ(answer(engine, "view.zoom200", "{}"), R"({"zoom":2.0})");
  EXPECT_EQ(tab.view.center_x, 50);
  EXPECT_EQ(tab.view.center_y, 50);
  EXPECT_GT(tab.change_counter, before);
}

TEST(ZoomCommands, SelectionIsFittedOverItsLayersWithBounds) {
  Engine engine = testing::frames_engine();
  OpenDoc& tab = *engine.active_tab();
  tab.selection = {4, 5};  // B (300, 0)-(400, 50) and D (0, 400)-(200, 500)
  ASSERT_EQ(answer(engine, "view.zoomSelection", "{}"), R"({"zoom":1.344})");
  EXPECT_EQ(tab.view.center_x, 200);
  EXPECT_EQ(tab.view.center_y, 250);
}

// With the view's bottom covered (the window's toolbar), a fitted rectangle
// fits into the rest and is centred there; a band past half the view, or
// one that is not a number, counts as half the view or none.
TEST(ZoomCommands, FittingLeavesTheCoveredBottomOut) {
  struct Case {
    double covered;
    std::string_view zoom;
    double center_y;
  };
  // B and D span (0, 0)-(400, 500): (800 - covered - 128) / 500.
  const Case cases[] = {
      {0, R"({"zoom":1.344})", 250},
      {72, R"({"zoom":1.2})", 250 + 36 / 1.2},
      {600, R"({"zoom":0.544})", 250 + 200 / 0.544},
      {NAN, R"({"zoom":1.344})", 250},
  };
  for (const Case& c : cases) {
    Engine engine = testing::frames_engine();
    OpenDoc& tab = *engine.active_tab();
    tab.view.covered_bottom = c.covered;
    tab.selection = {4, 5};
    EXPECT_EQ(answer(engine, "view.zoomSelection", "{}"), c.zoom) << c.covered;
    EXPECT_EQ(tab.view.center_x, 200) << c.covered;
    EXPECT_NEAR(tab.view.center_y, c.center_y, 1e-9) << c.covered;
  }
}

// Choosing a page fits it as zoom to fit does, at most 1:1, so the covered
// bottom band is left out there too: a page fitted on opening or on a page
// step kept its lowest layers under the toolbar.
TEST(ZoomCommands, APageFittedOnAPageStepLeavesTheCoveredBottomOut) {
  Engine engine = testing::frames_engine();
  OpenDoc& tab = *engine.active_tab();
  tab.view.covered_bottom = 72;
  // The first page's layers span (-500, -500)-(400, 500): (800 - 72 - 128) / 1000.
  ASSERT_EQ(answer(engine, "view.prevPage", "{}"), R"({"page":1})");
  EXPECT_NEAR(tab.view.zoom, 0.6, 1e-12);
  EXPECT_EQ(tab.view.center_x, -50);
  EXPECT_NEAR(tab.view.center_y, 36 / 0.6, 1e-9);
}

TEST(ZoomCommands, EmptyPageKeepsTheView) {
  Engine engine = testing::frames_engine();
  OpenDoc& tab = *engine.active_tab();
  tab.page = 7;
  tab.view.zoom = 3;
  EXPECT_EQ(answer(engine, "view.zoomFit", "{}"), R"({"zoom":3.0})");
  EXPECT_EQ(tab.view.center_x, 50);
}

TEST(ViewSetCommand, AppliesWhatReadsAsANumberWithinLimits) {
  struct Case {
    std::string_view args;
    double zoom, cx, vw, vh;
  };
  const Case cases[] = {
      {R"({"zoom": 1000})", 256, 50, 1200, 800},
      {R"({"zoom": 0})", 0.02, 50, 1200, 800},
      {R"({"vw": 5, "vh": 30000})", 1, 50, 10, 20000},
      {R"({"cx": "abc"})", 1, 50, 1200, 800},
      {R"({"cx": "12px", "zoom": "50%"})", 50, 12, 1200, 800},
      {R"({"cx": null, "vw": true})", 1, 50, 10, 800},
  };
  for (const Case& c : cases) {
    Engine engine = testing::frames_engine();
    const std::string out = answer(engine, "view.set", c.args);
    const ViewState& v = engine.active_tab()->view;
    EXPECT_EQ(v.zoom, c.zoom) << c.args;
    EXPECT_EQ(v.center_x, c.cx) << c.args;
    EXPECT_EQ(v.center_y, 50) << c.args;
    EXPECT_EQ(v.view_width, c.vw) << c.args;
    EXPECT_EQ(v.view_height, c.vh) << c.args;
    // The answer is the whole view, as "view.get" gives it.
    EXPECT_EQ(out, answer(engine, "view.get", "{}")) << c.args;
  }
}

TEST(ViewGetCommand, WritesTheWholeViewInItsFixedForm) {
  Engine engine = testing::frames_engine();
  EXPECT_EQ(answer(engine, "view.get", "{}"),
            R"({"comments":true,"cx":50.0,"cy":50.0,"frame_outlines":false,"layout_grids":true,)"
            R"("mask_outlines":false,"multiplayer_cursors":true,"outline_bounds":false,"outline_hidden":false,)"
            R"("outlines":false,"outlines_selection":false,"pixel_grid":true,"pixel_preview":false,)"
            R"("pixel_scale":1,"proof_srgb":false,"rulers":false,"show_slices":false,"snap_geometry":true,)"
            R"("snap_objects":true,"snap_pixel":true,"ui_hidden":false,"vh":800.0,"vw":1200.0,"zoom":1.0})");
}

TEST(FrameSteps, WrapAroundFromTheSelectedLayersFrame) {
  struct Case {
    std::vector<NodeId> selection;
    std::string_view id, answer;
  };
  const Case cases[] = {
      {{}, "view.nextFrame", R"({"frame":2})"},
      {{}, "view.prevFrame", R"({"frame":2})"},
      {{3}, "view.nextFrame", R"({"frame":4})"},  // from the frame that holds the layer
      {{2}, "view.prevFrame", R"({"frame":5})"},
      {{5}, "view.nextFrame", R"({"frame":2})"},
      {{6, 4}, "view.nextFrame", R"({"frame":2})"},  // the first layer lies in no frame
  };
  for (const Case& c : cases) {
    Engine engine = testing::frames_engine();
    OpenDoc& tab = *engine.active_tab();
    tab.selection = c.selection;
    const std::string out = answer(engine, c.id, "{}");
    EXPECT_EQ(out, c.answer) << c.id << " from " << (c.selection.empty() ? 0 : c.selection[0]);
    ASSERT_EQ(tab.selection.size(), 1u);
    EXPECT_EQ("{\"frame\":" + std::to_string(tab.selection[0]) + "}", out);
  }
}

TEST(FrameSteps, FitTheFrameAndDoNothingOnAPageWithoutFrames) {
  Engine engine = testing::frames_engine();
  OpenDoc& tab = *engine.active_tab();
  tab.selection = {2};
  ASSERT_EQ(answer(engine, "view.nextFrame", "{}"), R"({"frame":4})");
  EXPECT_EQ(tab.view.center_x, 350);
  EXPECT_EQ(tab.view.center_y, 25);
  EXPECT_DOUBLE_EQ(tab.view.zoom, 10.72);
  tab.page = 7;
  tab.selection = {};
  EXPECT_EQ(answer(engine, "view.prevFrame", "{}"), R"({"ok":true})");
  EXPECT_TRUE(tab.selection.empty());
}

TEST(PageSteps, StopAtTheEndsAndRefitEachTime) {
  Engine engine = testing::frames_engine();
  OpenDoc& tab = *engine.active_tab();
  tab.selection = {2};
  ASSERT_EQ(answer(engine, "view.prevPage", "{}"), R"({"page":1})");
  EXPECT_TRUE(tab.selection.empty());
  EXPECT_DOUBLE_EQ(tab.view.zoom, 0.672);  // fitted, at most 1
  ASSERT_EQ(answer(engine, "view.nextPage", "{}"), R"({"page":7})");
  EXPECT_EQ(tab.page, 7u);
  // An empty page: zoom 1, its origin 100 points in from the top-left.
  EXPECT_EQ(tab.view.zoom, 1);
  EXPECT_EQ(tab.view.center_x, 500);
  EXPECT_EQ(tab.view.center_y, 300);
  EXPECT_EQ(answer(engine, "view.nextPage", "{}"), R"({"page":7})");
  EXPECT_EQ(answer(engine, "view.prevPage", "{}"), R"({"page":1})");
  EXPECT_FALSE(tab.unsaved());
}

TEST(ZoomCommands, NeedAnOpenDocumentAfterTheirOwnArgumentCheck) {
  Engine engine;
  for (std::string_view id : {"view.zoomIn", "view.zoomOut", "view.zoom50", "view.zoomFit", "view.zoomSelection",
                              "view.set", "view.get", "view.pan", "view.prevFrame", "view.nextFrame",
                              "view.prevPage", "view.nextPage"})
    EXPECT_EQ(answer(engine, id, "{}"), "no open document") << id;
  EXPECT_EQ(answer(engine, "view.zoomAt", R"({"x": 1, "y": 2})"), "no open document");
  EXPECT_EQ(answer(engine, "view.zoomAt", "{}"), kCoordinates);
  EXPECT_EQ(answer(engine, "view.zoomAt", R"({"x": 1e308, "y": 1, "width": 1e308, "height": 1})"), kFarArea);
}

}  // namespace
}  // namespace sketvane::engine
