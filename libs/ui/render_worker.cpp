/*
 * Draws canvas pictures on a thread of its own, fed by one queue and answering through another.
 * start_render_worker moves the thread's ends into it; the loop there skips to the newest request,
 * calls the renderer, queues the result and only then asks for a repaint, so the frame that
 * follows can find the picture. The default renderer keeps its retained slot between calls and
 * passes each frame through screen_image. Closing the queues is what stops the loop, and both the
 * handle and the ending thread do so.
 */
#include "ui/render_worker.hpp"

#include <chrono>
#include <exception>
#include <system_error>
#include <utility>
#include <variant>

#include "base/log.hpp"
#include "base/thread.hpp"
#include "doc/paint/color_profile.hpp"
#include "render/encode/image_encode.hpp"
#include "render/retained_scene.hpp"
#include "render/text_layout_adapter.hpp"

namespace sketvane::ui {

namespace {

constexpr std::uint8_t kStripeGrey = 0x80;

// Moved into the thread whole, so after the start only the worker touches these two function
// objects; the queues are shared with the handle and do their own locking.
struct WorkerEnds {
  std::shared_ptr<Channel<RenderRequest>> requests;
  std::shared_ptr<Channel<RenderResult>> results;
  CanvasRenderer renderer;
  std::function<void()> request_repaint;
};

// The thread body: wait for a request, keep only the newest of those
// waiting, draw it, send the picture back, ask for a repaint.
void render_worker(WorkerEnds ends) {
  // Ends only when the queue is closed and empty: a request queued before the close is still
  // handed out.
  while (std::optional<RenderRequest> request = ends.requests->receive()) {
    while (std::optional<RenderRequest> newer = ends.requests->try_receive()) request = std::move(newer);
    std::optional<RenderResult> result;
    try {
      result = ends.renderer(*request);
    } catch (const std::exception& e) {
      // A failed render must not take the window's pictures with it.
      base::logger("sketvane_ui::render_worker")->error("render failed: {}", e.what());
    } catch (...) {
      base::logger("sketvane_ui::render_worker")->error("render failed");
    }
    // A refused send means the results queue is closed, so nobody is left to repaint for. A render
    // without a picture skips the send but still asks for a repaint.
    if (result && !ends.results->send(std::move(*result))) return;
    if (ends.request_repaint) ends.request_repaint();
  }
}

// The pixel count is filled in for a partial redraw only; a 0 beside Full does not mean that
// nothing was drawn.
RenderWork work_of(const render::FrameRedraw& redraw) {
  if (std::holds_alternative<render::RedrawUnchanged>(redraw)) return {RenderWorkKind::Reused, 0};
  if (const auto* partial = std::get_if<render::RedrawPartial>(&redraw)) {
    return {RenderWorkKind::Partial, partial->pixels};
  }
  return {RenderWorkKind::Full, 0};
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  auto end = std::chrono::steady_clock::now();
  if (end <= start) return 0;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

RenderWorkerHandle::RenderWorkerHandle()
    : requests_(std::make_shared<Channel<RenderRequest>>()),
      results_(std::make_shared<Channel<RenderResult>>()) {}

RenderWorkerHandle::~RenderWorkerHandle() { shut_down(); }

// The old worker must be joined before its thread object is replaced: assigning over a joinable
// std::thread ends the program.
RenderWorkerHandle& RenderWorkerHandle::operator=(RenderWorkerHandle&& o) noexcept {
  if (this == &o) return *this;
  shut_down();
  requests_ = std::move(o.requests_);
  results_ = std::move(o.results_);
  thread_ = std::move(o.thread_);
  return *this;
}

// Both closes come before the join. The first wakes a worker waiting for requests, the second
// makes its next send fail; without them the join could wait forever. A moved-from handle has null
// queues and no thread, so nothing happens.
void RenderWorkerHandle::shut_down() {
  if (requests_) requests_->close();
  if (results_) results_->close();
  if (thread_.joinable()) thread_.join();
}

// A thread that has finished stays joinable until it is joined, so the closed results queue is
// what tells that the loop has ended.
bool RenderWorkerHandle::running() const { return thread_.joinable() && results_ && !results_->closed(); }

RenderWorkerHandle start_render_worker(RenderWorkerSetup setup) {
  RenderWorkerHandle handle;
  WorkerEnds ends{handle.requests_, handle.results_, std::move(setup.renderer),
                  std::move(setup.request_repaint)};
  if (!ends.renderer) ends.renderer = make_scene_renderer();
  try {
    handle.thread_ = std::thread([ends = std::move(ends)]() mutable {
      base::set_current_thread_name(kRenderThreadName);
      // Copies of the pointers, because ends is moved away on the next lines and the queues must
      // still be closed afterwards.
      auto requests = ends.requests;
      auto results = ends.results;
      render_worker(std::move(ends));
      // Whatever ended the loop, the window's sends now go nowhere.
      requests->close();
      results->close();
    });
  } catch (const std::system_error& e) {
    base::logger("sketvane_ui::render_worker")->error("render thread: {}", e.what());
    // Without a thread nobody would empty the queue, so closing it makes later sends drop their
    // requests instead of piling up.
    handle.requests_->close();
    handle.results_->close();
  }
  return handle;
}

void send_render_request(RenderWorkerHandle& handle, RenderRequest request) {
  if (handle.requests_) (void)handle.requests_->send(std::move(request));
}

std::optional<RenderResult> take_render_result(RenderWorkerHandle& handle) {
  if (!handle.results_) return std::nullopt;
  std::optional<RenderResult> newest;
  while (std::optional<RenderResult> r = handle.results_->try_receive()) newest = std::move(r);
  return newest;
}

ColorImage screen_image(const render::PixelBuffer& pixels, doc::ColorProfile profile, bool gamut_warning) {
  std::vector<std::uint8_t> marks;
  // Marks are taken from the pixels before conversion, while they still hold the profile's own
  // colours.
  if (gamut_warning) {
    marks = doc::gamut_mask(doc::profile_conversion(profile, doc::ColorProfile::Srgb), pixels.pixels);
  }
  ColorImage image{pixels.width, pixels.height, {}};
  if (profile == doc::ColorProfile::Srgb) {
    image.rgba = render::unpremultiply(pixels);
  } else {
    render::PixelBuffer converted = pixels;
    converted.to_srgb(profile);
    image.rgba = render::unpremultiply(converted);
  }
  // Without the warning marks is empty, so the count is 0 and the loop does not run.
  const std::size_t count = std::min(marks.size(), image.rgba.size() / 4);
  for (std::size_t i = 0; i < count; ++i) {
    if (!marks[i]) continue;
    // At width 16, pixel 18 is row 1, column 2: the sum 3 is below 4, so it is painted. Pixel 21
    // is column 5: the sum 6 leaves it alone.
    const std::size_t row = i / pixels.width, column = i % pixels.width;
    if ((row + column) % 8 >= 4) continue;
    std::uint8_t* p = &image.rgba[i * 4];
    p[0] = p[1] = p[2] = kStripeGrey;
    p[3] = 255;
  }
  return image;
}

// Built on the first call; the language makes that happen once even when threads arrive together.
const render::TextServices& canvas_text_services() {
  static const render::TextServices text_services = render::text_layout_services();
  return text_services;
}

CanvasRenderer make_scene_renderer() {
  // Every worker shares the one set of text services.
  const render::TextServices* text = &canvas_text_services();
  // std::function must be copyable, so the slot is shared: copies of one renderer draw with the
  // same retained scene, and must not run at the same time.
  auto slot = std::make_shared<render::RetainedSlot>();
  return [slot, text](const RenderRequest& request) -> std::optional<RenderResult> {
    if (!request.document) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    render::RenderOptions options;
    options.only_node = request.focus;
    options.outline_ids = request.outline_ids;
    options.skip_ids = request.extra_ids;
    options.outline_all = request.outlines;
    options.outline_hidden = request.outline_hidden;
    options.outline_bounds = request.outline_bounds;
    options.canvas_flag = request.canvas_flag;
    std::optional<render::CanvasFrame> frame =
        render::render_canvas_frame(*slot, request.document, request.page, request.viewport, options, text);
    if (!frame || !frame->pixels) return std::nullopt;
    RenderResult result;
    result.work = work_of(frame->redraw);
    result.viewport = frame->viewport;
    // gamut_profile only switches the stripes on; the conversion goes by the document's own
    // profile.
    result.image = screen_image(*frame->pixels, request.document->color_profile, request.gamut_profile != 0);
    result.render_ms = milliseconds_since(start);
    return result;
  };
}

}  // namespace sketvane::ui
