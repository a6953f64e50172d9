#pragma once

// The render worker of one editor window: a thread named "sketvane-render"
// that turns canvas render requests into pictures with the renderer's
// retained canvas scene. The UI thread talks to it over two unbounded
// channels and never waits on it: sending a request and taking a result
// both return at once. A request carries its own shared reference to the
// document snapshot, so the worker draws a consistent document while the
// engine copies on write and moves on.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "doc/tree/document.hpp"
#include "render/pixel_buffer.hpp"
#include "render/text_services.hpp"

namespace sketvane::ui {

inline constexpr const char* kRenderThreadName = "sketvane-render";

// What the canvas asks the worker to draw.
struct RenderRequest {
  // The dev-mode focus layer on the current page: only its subtree is drawn.
  std::optional<doc::NodeId> focus;
  // Layers drawn as outlines.
  std::vector<doc::NodeId> outline_ids;
  // A second id list for the renderer's options; empty from the canvas.
  std::vector<doc::NodeId> extra_ids;
  std::shared_ptr<const doc::Document> document;
  doc::NodeId page = 0;
  // Top-left page point, device pixels per page unit, size in device pixels
  // (1 … 16384 each).
  render::CanvasViewport viewport;
  bool outlines = false;
  bool outline_hidden = false;
  bool outline_bounds = false;
  // A renderer flag the canvas always sends false.
  bool canvas_flag = false;
  // 0, or the document's colour profile: not 0 marks colours outside sRGB.
  std::uint8_t gamut_profile = 0;
};

// What the retained scene did for a picture.
enum class RenderWorkKind : std::uint8_t { Reused = 0, Partial = 1, Full = 2 };

struct RenderWork {
  RenderWorkKind kind = RenderWorkKind::Full;
  // For a partial render: how many pixels were drawn again.
  std::uint64_t pixels = 0;
  friend bool operator==(const RenderWork&, const RenderWork&) = default;
};

// Straight-alpha RGBA bytes, rows from the top, ready for a texture.
struct ColorImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

struct RenderResult {
  RenderWork work;
  ColorImage image;
  // The viewport actually drawn (origin snapped to device pixels).
  render::CanvasViewport viewport;
  double render_ms = 0;
};

// One direction of the worker's conversation: an unbounded first-in,
// first-out queue that either end may close. Sends after closing are
// dropped; a receiver sees the messages already queued, then the close.
template <class T>
class Channel {
 public:
  // False when the channel is closed (the message is dropped).
  bool send(T message) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      queue_.push_back(std::move(message));
    }
    ready_.notify_one();
    return true;
  }
  // Waits for a message; none once the channel is closed and empty.
  std::optional<T> receive() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    return pop_locked();
  }
  std::optional<T> try_receive() {
    std::lock_guard lock(mutex_);
    return pop_locked();
  }
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }
  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  std::optional<T> pop_locked() {
    if (queue_.empty()) return std::nullopt;
    T front = std::move(queue_.front());
    queue_.pop_front();
    return front;
  }
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> queue_;
  bool closed_ = false;
};

// Draws one request on the worker thread; none when it yields no picture.
// Called only from that thread, so it may keep state (the retained scene)
// between calls.
using CanvasRenderer = std::function<std::optional<RenderResult>(const RenderRequest&)>;

struct RenderWorkerSetup {
  // The default draws with the retained canvas scene (make_scene_renderer).
  CanvasRenderer renderer;
  // Asks the window to draw a frame soon; called on the worker thread after
  // every request, so it must be safe from any thread.
  std::function<void()> request_repaint;
};

// The window's ends of the two channels and the thread that owns the
// others. Dropping the handle closes the request channel; the worker ends
// after the render in hand and is joined.
class RenderWorkerHandle {
 public:
  RenderWorkerHandle();
  ~RenderWorkerHandle();
  RenderWorkerHandle(RenderWorkerHandle&&) noexcept = default;
  RenderWorkerHandle& operator=(RenderWorkerHandle&&) noexcept;
  RenderWorkerHandle(const RenderWorkerHandle&) = delete;
  RenderWorkerHandle& operator=(const RenderWorkerHandle&) = delete;

  // False when the thread could not be started or has ended.
  bool running() const;

 private:
  friend RenderWorkerHandle start_render_worker(RenderWorkerSetup setup);
  friend void send_render_request(RenderWorkerHandle& handle, RenderRequest request);
  friend std::optional<RenderResult> take_render_result(RenderWorkerHandle& handle);
  void shut_down();

  std::shared_ptr<Channel<RenderRequest>> requests_;
  std::shared_ptr<Channel<RenderResult>> results_;
  std::thread thread_;
};

// Starts the worker thread. When the thread cannot be started the error is
// logged ("render thread: " and the system's text) and the handle is still
// returned: the window then works without pictures.
RenderWorkerHandle start_render_worker(RenderWorkerSetup setup = {});

// Queues the request; dropped silently when the worker is gone.
void send_render_request(RenderWorkerHandle& handle, RenderRequest request);

// Every waiting result is taken without blocking; only the newest is kept.
std::optional<RenderResult> take_render_result(RenderWorkerHandle& handle);

// The text services the canvas draws with (the text module's layout).
// Every other picture of a layer in the editor draws with these too, so a
// thumbnail shows the same text as the canvas. They keep no state of their
// own, so any thread may use them.
const render::TextServices& canvas_text_services();

// The renderer of the editor: the retained canvas scene owned by the
// returned function, the document's pixels converted for the screen and,
// when the request asks for it, the gamut warning stripes. Text is laid
// out by the text module.
CanvasRenderer make_scene_renderer();

// The pixels of a picture ready for upload: converted from `profile` to
// sRGB and unpremultiplied. With `gamut_warning`, each pixel whose colour
// lies outside sRGB at row r, column c with (r + c) mod 8 < 4 becomes
// opaque grey #808080: diagonal stripes four pixels wide.
ColorImage screen_image(const render::PixelBuffer& pixels, doc::ColorProfile profile, bool gamut_warning);

}  // namespace sketvane::ui
