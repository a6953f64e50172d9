#include "ui/render_worker.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>

#include "doc/tree/tree.hpp"

namespace sketvane::ui {
namespace {

using namespace std::chrono_literals;

// A renderer that records what it draws and, while the gate is shut,
// blocks inside the render, as a slow render would.
struct GatedRenderer {
  std::mutex mutex;
  std::vector<double> drawn;  // viewport x of each render
  std::string thread_name;
  std::promise<void> first_started;
  std::shared_future<void> gate;
  bool started = false;

  explicit GatedRenderer(std::shared_future<void> g) : gate(std::move(g)) {}

  CanvasRenderer renderer() {
    return [this](const RenderRequest& request) -> std::optional<RenderResult> {
      {
        std::lock_guard lock(mutex);
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        thread_name = name;
        if (!started) {
          started = true;
          first_started.set_value();
        }
      }
      gate.wait();
      std::lock_guard lock(mutex);
      drawn.push_back(request.viewport.x);
      if (request.viewport.x < 0) return std::nullopt;  // no picture
      RenderResult r;
      r.viewport = request.viewport;
      return r;
    };
  }
};

// A worker over a fake whose gate is already open, counting repaints.
struct OpenWorker {
  std::promise<void> open_gate;
  GatedRenderer fake{[&] {
    open_gate.set_value();
    return open_gate.get_future().share();
  }()};
  std::atomic<int> repaints = 0;
  RenderWorkerHandle worker = start_render_worker({fake.renderer(), [this] { ++repaints; }});
  void wait_for_repaints(int n) const {
    while (repaints.load() < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

RenderRequest request_at(double x) {
  RenderRequest r;
  r.viewport.x = x;
  return r;
}

// Polls for a result the way frames do; the bound only stops a broken
// worker from hanging the test.
std::optional<RenderResult> wait_for_result(RenderWorkerHandle& worker) {
  for (int i = 0; i < 2000; ++i) {
    if (auto r = take_render_result(worker)) return r;
    std::this_thread::sleep_for(5ms);
  }
  return std::nullopt;
}

TEST(RenderWorker, SlowRenderNeverBlocksTheUiAndNewestRequestWins) {
  std::promise<void> open_gate;
  GatedRenderer fake(open_gate.get_future().share());
  std::atomic<int> repaints = 0;
  RenderWorkerHandle worker = start_render_worker({fake.renderer(), [&] { ++repaints; }});
  ASSERT_TRUE(worker.running());

  send_render_request(worker, request_at(0));
  fake.first_started.get_future().wait();  // the worker is now inside a render that cannot finish
  // Every UI-side call returns while that render is held: were any of them
  // to wait on the worker, this test would never get past them.
  for (int i = 1; i <= 10; ++i) send_render_request(worker, request_at(i));
  EXPECT_FALSE(take_render_result(worker));
  open_gate.set_value();

  auto first = wait_for_result(worker);
  ASSERT_TRUE(first);
  std::optional<RenderResult> second = first->viewport.x == 10 ? first : wait_for_result(worker);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->viewport.x, 10);
  worker = RenderWorkerHandle();  // joins the worker
  // The ten queued requests gave one further render: of the last of them.
  EXPECT_EQ(fake.drawn, (std::vector<double>{0, 10}));
  EXPECT_EQ(fake.thread_name, "sketvane-render");
  EXPECT_EQ(repaints.load(), 2);
}

TEST(RenderWorker, TakeKeepsOnlyTheNewestWaitingResult) {
  OpenWorker w;
  // One at a time, so that each is rendered.
  for (int i = 1; i <= 3; ++i) {
    send_render_request(w.worker, request_at(i));
    w.wait_for_repaints(i);
  }
  auto r = take_render_result(w.worker);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->viewport.x, 3);
  EXPECT_FALSE(take_render_result(w.worker));
}

TEST(RenderWorker, RequestWithoutPictureOnlyRepaints) {
  OpenWorker w;
  send_render_request(w.worker, request_at(-1));
  w.wait_for_repaints(1);
  EXPECT_FALSE(take_render_result(w.worker));
}

TEST(RenderWorker, DroppingTheHandleEndsTheThreadAndSendsAfterDoNothing) {
  RenderWorkerHandle worker =
      start_render_worker({[](const RenderRequest&) { return std::optional<RenderResult>(); }, {}});
  EXPECT_TRUE(worker.running());
  worker = RenderWorkerHandle();  // the old worker is joined here
  EXPECT_FALSE(worker.running());
  send_render_request(worker, request_at(1));  // no thread: dropped or queued, never a crash
  EXPECT_FALSE(take_render_result(worker));
}

TEST(RenderWorker, RendererFailureKeepsTheWorkerAlive) {
  std::atomic<int> calls = 0;
  RenderWorkerHandle worker =
      start_render_worker({[&](const RenderRequest& r) -> std::optional<RenderResult> {
                             if (++calls == 1) throw std::runtime_error("boom");
                             RenderResult out;
                             out.viewport = r.viewport;
                             return out;
                           },
                           {}});
  send_render_request(worker, request_at(1));
  while (calls.load() < 1) std::this_thread::sleep_for(1ms);
  send_render_request(worker, request_at(2));
  auto r = wait_for_result(worker);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->viewport.x, 2);
  EXPECT_TRUE(worker.running());
}

// The real renderer on a small document: a red rectangle on a white page.
TEST(SceneRenderer, DrawsThePictureAndReusesTheRetainedScene) {
  doc::Document d("Plan");
  const doc::NodeId rect =
      *doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Rect", 2, 2, 4, 4);
  doc::Paint red;
  red.kind = doc::SolidPaint{{1, 0, 0, 1}};
  (*d.node_mut(rect))->fills = {red};
  (*d.node_mut(rect))->strokes = {};
  (*d.node_mut(1))->as<doc::kinds::Page>()->background = {1, 1, 1, 1};
  d.take_changed();
  auto snapshot = std::make_shared<const doc::Document>(std::move(d));
  CanvasRenderer render = make_scene_renderer();
  RenderRequest request;
  request.document = snapshot;
  request.page = 1;
  request.viewport = {0, 0, 1, 8, 8};
  auto first = render(request);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->work.kind, RenderWorkKind::Full);
  // The renderer grows the snapped picture by a pixel to cover the
  // fraction it dropped; the image is the viewport it reports.
  EXPECT_EQ(first->image.width, first->viewport.width);
  EXPECT_EQ(first->image.height, first->viewport.height);
  ASSERT_EQ(first->image.rgba.size(), std::size_t{first->image.width} * first->image.height * 4);
  EXPECT_EQ(first->viewport.x, 0);
  auto px = [&](const RenderResult& r, int x, int y) {
    return &r.image.rgba[(std::size_t(y) * r.image.width + x) * 4];
  };
  EXPECT_EQ(px(*first, 4, 4)[0], 255);
  EXPECT_EQ(px(*first, 4, 4)[1], 0);
  EXPECT_EQ(px(*first, 4, 4)[3], 255);
  EXPECT_EQ(px(*first, 0, 0)[1], 255);  // page white
  EXPECT_GE(first->render_ms, 0);
  auto again = render(request);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->work.kind, RenderWorkKind::Reused);
}

TEST(ScreenImage, GamutWarningStripesOnlyOutOfGamutPixels) {
  // A 16 × 1 strip: the left half a vivid Display P3 green outside sRGB,
  // the right half a grey that every profile holds.
  render::PixelBuffer pixels = *render::PixelBuffer::make(16, 1);
  for (std::uint32_t x = 0; x < 16; ++x) {
    std::uint8_t* p = pixels.row(0) + x * 4;
    const bool vivid = x < 8;
    p[0] = vivid ? 0 : 100;
    p[1] = vivid ? 255 : 100;
    p[2] = vivid ? 0 : 100;
    p[3] = 255;
  }
  ColorImage marked = screen_image(pixels, doc::ColorProfile::DisplayP3, true);
  for (std::uint32_t x = 0; x < 16; ++x) {
    const std::uint8_t* p = &marked.rgba[x * 4];
    const bool grey_stripe = x < 8 && x % 8 < 4;
    EXPECT_EQ(p[0] == 0x80 && p[1] == 0x80 && p[2] == 0x80, grey_stripe) << "column " << x;
  }
  // Without the warning, or in an sRGB document, nothing is marked.
  for (const ColorImage& plain : {screen_image(pixels, doc::ColorProfile::DisplayP3, false),
                                  screen_image(pixels, doc::ColorProfile::Srgb, true)}) {
    for (std::uint32_t x = 0; x < 4; ++x) EXPECT_NE(plain.rgba[x * 4 + 1], 0x80) << "column " << x;
  }
}

}  // namespace
}  // namespace sketvane::ui
