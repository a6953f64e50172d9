#pragma once

// The player's frame pictures: each shown frame rendered alone, at the
// scale the stage shows it, by a worker thread of its own, and kept as a
// texture until the state, the zoom or its animated images change. The UI
// thread never waits: until the new picture arrives the previous one of
// the frame stays in use, so a still player renders nothing and a change
// costs one render off the UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>

#include "doc/tree/document.hpp"
#include "geom/bounds.hpp"
#include "ui/present/present_state.hpp"
#include "ui/render_worker.hpp"

namespace sketvane::ui {

// What one picture is made from.
struct PictureJob {
  std::shared_ptr<const doc::Document> document;
  NodeId frame = 0;
  std::uint64_t generation = 0;
  // Device pixels per document unit the stage asks for.
  double zoom = 1;
  std::uint64_t anim_key = 0;
  // Seconds since the frame was entered, for animated images.
  double time = 0;
  // The largest texture side of the graphics driver.
  double max_side = 8192;
  // Where the picture goes: the frame's own entry, or the in-between slot.
  bool in_between = false;
};

struct PictureDone {
  PictureJob job;
  ColorImage image;
  geom::Bounds bounds;
  double render_ms = 0;
};

// Renders a job: the frame's visual bounds at the capped picture scale,
// converted for the screen. None without bounds or when rendering fails.
std::optional<PictureDone> render_picture(const PictureJob& job);

// Where the pictures become textures: "present-" and the frame id, linear
// filtering, clamped edges, no mipmaps. The default uploads through OpenGL.
using PictureUpload = std::function<PlayerTexture(const ColorImage& image, NodeId frame)>;
PlayerTexture upload_gl_picture(const ColorImage& image, NodeId frame);
// The toolkit texture id of a texture made by upload_gl_picture.
void* gl_texture_id(const PlayerTexture& texture);

class PresentPictures {
 public:
  // `wake` is called on the worker thread after each picture.
  explicit PresentPictures(std::function<void()> wake, PictureUpload upload = upload_gl_picture);
  ~PresentPictures();
  PresentPictures(const PresentPictures&) = delete;
  PresentPictures& operator=(const PresentPictures&) = delete;

  // The frame's picture for `zoom` at `now`: the current one, else the last
  // one the frame had while the new one is rendered. Asks for a repaint
  // (through `repaint`) when an animated image will change.
  std::optional<FramePicture> picture(PresentState& state, const std::shared_ptr<const doc::Document>& document,
                                      NodeId frame, double zoom, double now,
                                      const std::function<void(double)>& repaint, double max_side);

  // The smart-animate in-between `document` of the frame at eased progress
  // `progress`: the newest one rendered so far ("present-anim"), reused in
  // place while the transition runs.
  std::optional<FramePicture> in_between(PresentState& state, const std::shared_ptr<const doc::Document>& document,
                                         NodeId frame, double zoom, double progress, double max_side);

  // Takes the finished pictures into the state's cache.
  void receive(PresentState& state);

  // Renders waiting in the worker.
  std::size_t pending() const { return pending_.size(); }

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  PictureUpload upload_;
  // Per frame, the job last sent, so the same one is not sent twice.
  std::unordered_map<NodeId, PictureJob> pending_;
  std::optional<PictureJob> pending_between_;
  std::optional<FramePicture> between_;
};

}  // namespace sketvane::ui
