#include "ui/canvas/canvas_picture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "ui/canvas/canvas_test_fixture.hpp"

namespace sketvane::ui {
namespace {

// A tab of a small document: a frame with a rectangle on page 1, and a
// second page with a frame.
struct PictureFixture : ::testing::Test {
  // Declared before the engine, which sets them while it is made.
  doc::NodeId frame = 0, rect = 0, other_page_frame = 0;
  engine::Engine engine = make_engine();

  engine::Engine make_engine() {
    doc::Document d("Plan");
    frame = testing::add_layer(d, 1, doc::NodeType::Frame, 0, 0, 200, 100);
    rect = testing::add_layer(d, frame, doc::NodeType::Rectangle, 10, 10, 50, 50);
    other_page_frame = testing::add_layer(d, *doc::add_page(d, "Page 2"), doc::NodeType::Frame, 0, 0, 10, 10);
    return testing::engine_with_view(std::move(d), 800, 600, 400, 300);
  }
  engine::OpenDoc& tab() { return engine.tabs[0]; }
  PictureInputs inputs(double ppp = 1) {
    PictureInputs in;
    in.tab = &tab();
    in.canvas_width = 800;
    in.canvas_height = 600;
    in.pixels_per_point = ppp;
    return in;
  }
  PlannedRequest plan(double ppp = 1) { return *plan_render_request(inputs(ppp)); }
};

TEST(FixedPoint, TruncatesSaturatesAndZeroesNaN) {
  EXPECT_EQ(fixed_point(1.23456, 1000), 1234);
  EXPECT_EQ(fixed_point(-1.23456, 1000), -1234);  // toward zero
  EXPECT_EQ(fixed_point(1e300, 1000), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(fixed_point(-1e300, 1000), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(fixed_point(std::numeric_limits<double>::quiet_NaN(), 1000), 0);
  EXPECT_EQ(fixed_point(std::numeric_limits<double>::infinity(), 1),
            std::numeric_limits<std::int64_t>::max());
}

TEST_F(PictureFixture, RequestDescribesTheViewAtDevicePixels) {
  PlannedRequest p = plan(2);
  EXPECT_EQ(p.request.page, 1u);
  EXPECT_EQ(p.request.document, tab().document.shared());
  EXPECT_DOUBLE_EQ(p.request.viewport.x, 0);
  EXPECT_DOUBLE_EQ(p.request.viewport.y, 0);
  EXPECT_DOUBLE_EQ(p.request.viewport.zoom, 2);
  EXPECT_EQ(p.request.viewport.width, 1600u);
  EXPECT_EQ(p.request.viewport.height, 1200u);
  EXPECT_TRUE(p.request.outline_ids.empty());
  EXPECT_FALSE(p.request.focus);
  EXPECT_EQ(p.request.gamut_profile, 0);
}

TEST_F(PictureFixture, SentOnlyWhenTheKeyChanges) {
  RenderWorkerHandle worker;  // never started: sends just queue
  std::optional<RequestKey> last;
  EXPECT_TRUE(send_when_changed(last, plan(), worker));
  EXPECT_FALSE(send_when_changed(last, plan(), worker));  // nothing changed
  // A move below a thousandth of a page unit, and a scale change below a
  // ten-thousandth, truncate to the same key.
  tab().view.center_x += 0.0004;
  EXPECT_FALSE(send_when_changed(last, plan(), worker));
  tab().view.center_x += 0.001;
  EXPECT_TRUE(send_when_changed(last, plan(), worker));

  struct Change {
    const char* what;
    std::function<void(PictureFixture&)> apply;
  };
  const Change changes[] = {
      {"zoom", [](PictureFixture& f) { f.tab().view.zoom = 1.5; }},
      {"outline flag", [](PictureFixture& f) { f.tab().view.outlines = true; }},
      {"outline selection",
       [](PictureFixture& f) {
         f.tab().view.outlines_selection = true;
         f.tab().selection = {f.rect};
       }},
      {"selection while outlined", [](PictureFixture& f) { f.tab().selection = {f.frame}; }},
      {"proof",
       [](PictureFixture& f) {
         f.tab().document.make_mut().color_profile = doc::ColorProfile::DisplayP3;
         f.tab().view.proof_srgb = true;
       }},
      {"document edit", [](PictureFixture& f) { f.tab().document.make_mut().name = "Renamed"; }},
      {"page", [](PictureFixture& f) { f.tab().page = f.engine.tabs[0].document->pages.back(); }},
  };
  for (const Change& c : changes) {
    c.apply(*this);
    EXPECT_TRUE(send_when_changed(last, plan(), worker)) << c.what;
    EXPECT_FALSE(send_when_changed(last, plan(), worker)) << c.what << " (again)";
  }
  PictureInputs fonts = inputs();
  fonts.font_generation = 7;
  EXPECT_TRUE(send_when_changed(last, *plan_render_request(fonts), worker)) << "font generation";
}

TEST_F(PictureFixture, KeyKeepsTheSnapshotFromBeingChangedInPlace) {
  // Were the key to remember only the address, an edit made in place (the
  // engine holding the only reference once the worker dropped the request)
  // would look like the same snapshot and send nothing.
  tab().document.make_mut().name = "Unshared";  // the tab alone holds this record now
  std::atomic<int> repaints = 0;
  RenderWorkerHandle worker = start_render_worker(
      {[](const RenderRequest&) { return std::optional<RenderResult>(); }, [&] { ++repaints; }});
  std::optional<RequestKey> last;
  ASSERT_TRUE(send_when_changed(last, plan(), worker));
  while (repaints.load() < 1) std::this_thread::yield();  // the worker is done with the request
  const doc::Document* before = tab().document.operator->();
  tab().document.make_mut().name = "Edited";
  EXPECT_NE(tab().document.operator->(), before);
  EXPECT_TRUE(send_when_changed(last, plan(), worker));
}

TEST_F(PictureFixture, TextPreviewDocumentIsDrawnInstead) {
  auto preview = std::make_shared<const doc::Document>(*tab().document);
  PictureInputs in = inputs();
  in.text_preview = preview;
  EXPECT_EQ(plan_render_request(in)->request.document, preview);
  auto typed = std::make_shared<const doc::Document>(*preview);
  RenderWorkerHandle worker;
  std::optional<RequestKey> last;
  EXPECT_TRUE(send_when_changed(last, *plan_render_request(in), worker));
  in.text_preview = typed;  // one more character typed: a new snapshot
  EXPECT_TRUE(send_when_changed(last, *plan_render_request(in), worker));
}

TEST_F(PictureFixture, PixelPreviewSnapsOriginAndGrowsByTwoPixels) {
  tab().view.pixel_preview = true;
  tab().view.zoom = 8;
  tab().view.center_x = 400.3;
  PlannedRequest p = plan(1);
  EXPECT_DOUBLE_EQ(p.request.viewport.zoom, 1);
  EXPECT_DOUBLE_EQ(p.request.viewport.x, std::floor(400.3 - 800 / 16.0));
  EXPECT_EQ(p.request.viewport.width, 800u / 8 + 2);
  EXPECT_EQ(p.request.viewport.height, 600u / 8 + 2);
  EXPECT_TRUE(picture_filter_nearest(&tab(), 1));
  // At pixel scale 2 the grid is half a unit.
  tab().view.pixel_scale = 5;  // read as 2
  p = plan(1);
  EXPECT_DOUBLE_EQ(p.request.viewport.zoom, 2);
  EXPECT_DOUBLE_EQ(p.request.viewport.x * 2, std::floor((400.3 - 800 / 16.0) * 2));
  EXPECT_FALSE(picture_filter_nearest(&tab(), 1));
  // At zoom 1 the normal path applies.
  tab().view.zoom = 1;
  tab().view.pixel_scale = 1;
  p = plan(1);
  EXPECT_EQ(p.request.viewport.width, 800u);
  EXPECT_FALSE(picture_filter_nearest(&tab(), 1));
}

TEST_F(PictureFixture, HugeCanvasIsLimitedPerSideButKeyedBeforeTheLimit) {
  PictureInputs in = inputs();
  in.canvas_width = 20000;
  in.canvas_height = 500;
  PlannedRequest p = *plan_render_request(in);
  EXPECT_EQ(p.request.viewport.width, 16384u);
  EXPECT_EQ(p.request.viewport.height, 500u);
  EXPECT_EQ(p.key.width, 20000u);
  in.canvas_width = 20001;
  EXPECT_NE(plan_render_request(in)->key, p.key);
  in.canvas_width = 0;
  EXPECT_EQ(plan_render_request(in)->request.viewport.width, 1u);
}

TEST_F(PictureFixture, FocusIsSentOnlyOnTheCurrentPage) {
  tab().edit.dev_focus = rect;
  EXPECT_EQ(plan().request.focus, rect);
  tab().edit.dev_focus = other_page_frame;
  EXPECT_FALSE(plan().request.focus);
  tab().edit.dev_focus = 9999;  // gone
  EXPECT_FALSE(plan().request.focus);
}

TEST(PictureRequest, NothingWithoutTabOrPage) {
  EXPECT_FALSE(plan_render_request({}));
  engine::OpenDoc tab = engine::open_document(doc::Document("x"));
  tab.page.reset();
  PictureInputs in;
  in.tab = &tab;
  in.canvas_width = in.canvas_height = 10;
  EXPECT_FALSE(plan_render_request(in));
}

struct CountingTextures : CanvasTextures {
  int created = 0, updated = 0;
  bool last_nearest = false;
  std::uint64_t create(const ColorImage&, bool nearest) override {
    ++created;
    last_nearest = nearest;
    return 42;
  }
  void update(std::uint64_t texture, const ColorImage&, bool nearest) override {
    EXPECT_EQ(texture, 42u);
    ++updated;
    last_nearest = nearest;
  }
};

RenderResult result_at(double x, double y, double scale, std::uint32_t w, std::uint32_t h) {
  RenderResult r;
  r.viewport = {x, y, scale, w, h};
  r.image = {w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  r.work = {RenderWorkKind::Partial, 17};
  r.render_ms = 3.5;
  return r;
}

TEST_F(PictureFixture, OldPictureIsDrawnMovedAndScaledUntilTheNewOneArrives) {
  PictureState picture;
  CountingTextures textures;
  EXPECT_FALSE(picture_screen_rect(picture, &tab().view, {0, 0}));
  // Drawn at zoom 1 with 2 device pixels per point, origin (0, 0).
  receive_picture(picture, result_at(0, 0, 2, 1600, 1200), &tab(), textures);
  EXPECT_EQ(textures.created, 1);
  EXPECT_EQ(picture.work, (RenderWork{RenderWorkKind::Partial, 17}));
  EXPECT_EQ(picture.render_ms, 3.5);
  const ScreenPoint canvas{50, 40};
  EXPECT_EQ(*picture_screen_rect(picture, &tab().view, canvas), (ScreenRect{50, 40, 850, 640}));
  // Zoom to 2 about the page point (100, 100): the old picture follows,
  // twice as large, with (100, 100) staying where it was.
  const ScreenPoint fixed_before = page_to_screen(tab().view, canvas, {100, 100});
  view_zoom_about(tab().view, 2, 100, 100);
  const ScreenRect r = *picture_screen_rect(picture, &tab().view, canvas);
  EXPECT_DOUBLE_EQ(r.x1 - r.x0, 1600);
  EXPECT_DOUBLE_EQ(r.y1 - r.y0, 1200);
  EXPECT_DOUBLE_EQ(r.x0 + 100 * 2, fixed_before.x);
  EXPECT_DOUBLE_EQ(r.y0 + 100 * 2, fixed_before.y);
  // A pan moves it by the panned screen distance.
  tab().view.center_x += 10;
  EXPECT_DOUBLE_EQ(picture_screen_rect(picture, &tab().view, canvas)->x0, r.x0 - 20);
  // The next picture replaces it in the same texture.
  receive_picture(picture, result_at(95, 95, 4, 800, 600), &tab(), textures);
  EXPECT_EQ(textures.created, 1);
  EXPECT_EQ(textures.updated, 1);
  EXPECT_DOUBLE_EQ(picture_screen_rect(picture, &tab().view, canvas)->x1 -
                       picture_screen_rect(picture, &tab().view, canvas)->x0,
                   800 / 4.0 * 2);
}

}  // namespace
}  // namespace sketvane::ui
