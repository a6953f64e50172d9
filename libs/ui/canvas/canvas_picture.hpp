#pragma once

// The canvas's side of the render worker: the request that describes what
// the canvas wants to see, the key that decides whether it is sent (only
// when it changed), the reception of pictures into one texture, and where
// the last picture is drawn: at the page area it was drawn for, moved and
// scaled with the view until a newer one arrives.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/engine.hpp"
#include "ui/canvas/view_state.hpp"
#include "ui/render_worker.hpp"

namespace sketvane::ui {

inline constexpr std::uint32_t kMaxPictureSide = 16384;
// Fits a 32-bit size before the per-side limit.
inline constexpr double kMaxPictureSize = 4294967295.0;

// A render request in comparable form. Origin and scale are fixed-point
// (thousandths and ten-thousandths), so movements below that send nothing.
// The key holds the document snapshot itself: its identity is what counts,
// and while the key holds it the engine cannot change it in place.
struct RequestKey {
  std::shared_ptr<const doc::Document> document;
  doc::NodeId page = 0;
  std::int64_t origin_x = 0;
  std::int64_t origin_y = 0;
  std::int64_t scale = 0;
  // Before the 16384 limit.
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t font_generation = 0;
  bool outlines = false;
  bool outline_hidden = false;
  bool outline_bounds = false;
  bool canvas_flag = false;
  std::uint8_t proof = 0;
  std::vector<doc::NodeId> outline_ids;
  std::vector<doc::NodeId> extra_ids;
  std::optional<doc::NodeId> focus;
  friend bool operator==(const RequestKey&, const RequestKey&) = default;
};

// value × factor as a signed 64-bit integer: truncated toward zero,
// saturating at the limits, 0 for a value that is not a number.
std::int64_t fixed_point(double value, double factor);

// What the request is built from in one frame.
struct PictureInputs {
  const engine::OpenDoc* tab = nullptr;
  // The canvas's size in screen points.
  double canvas_width = 0;
  double canvas_height = 0;
  double pixels_per_point = 1;
  // The document with the text being typed, while a text edit shows one.
  std::shared_ptr<const doc::Document> text_preview;
  std::uint64_t font_generation = 0;
};

struct PlannedRequest {
  RenderRequest request;
  RequestKey key;
};

// The pixel scale of pixel preview: 0 reads as 1, more than 2 as 2.
std::uint8_t effective_pixel_scale(const engine::ViewState& view);

// The request for the active tab; none without a tab or a current page.
std::optional<PlannedRequest> plan_render_request(const PictureInputs& inputs);

// Sends the request when its key differs from the last one sent and keeps
// the new key; true when it was sent.
bool send_when_changed(std::optional<RequestKey>& last_request, PlannedRequest planned,
                       RenderWorkerHandle& worker);

// Where pictures go on the graphics side: one texture created on the first
// picture and updated in place after that.
class CanvasTextures {
 public:
  virtual ~CanvasTextures() = default;
  virtual std::uint64_t create(const ColorImage& image, bool nearest) = 0;
  virtual void update(std::uint64_t texture, const ColorImage& image, bool nearest) = 0;
};

// The shown picture.
struct PictureState {
  std::optional<std::uint64_t> texture;
  bool received = false;
  double origin_x = 0;
  double origin_y = 0;
  double scale = 1;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool nearest = false;
  RenderWork work;
  double render_ms = 0;
};

// Nearest-neighbour filtering: pixel preview on, the zoom above the pixel
// scale, and the picture drawn at that scale.
bool picture_filter_nearest(const engine::OpenDoc* tab, double picture_scale);

// Takes the picture into the state and its texture.
void receive_picture(PictureState& picture, RenderResult result, const engine::OpenDoc* tab,
                     CanvasTextures& textures);

struct ScreenRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The picture's rectangle on screen now: its recorded origin through the
// current view, its pixel size divided by its scale and times the current
// zoom. None until a picture was received.
std::optional<ScreenRect> picture_screen_rect(const PictureState& picture, const engine::ViewState* view,
                                              ScreenPoint canvas);

}  // namespace sketvane::ui
