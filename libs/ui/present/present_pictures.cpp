/*
 * Draws frame pictures on a worker thread and turns them into textures on the thread that calls
 * receive(). picture() and in_between() queue a job and return at once with whatever picture
 * exists, even an outdated one. The worker answers with pixels through a second channel, and
 * receive() uploads them and stores them for later calls, so it has to be called regularly. The
 * pending jobs record what was last asked for, which keeps an unchanged request from being queued
 * again each UI frame.
 */
#include "ui/present/present_pictures.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <mutex>

#include "base/log.hpp"
#include "doc/tree/geometry.hpp"
#include "render/image/animation.hpp"
#include "ui/assets_panel/asset_thumbnails.hpp"
#include "render/render.hpp"
#include "ui/present/present_layout.hpp"
#include "ui/render_worker.hpp"

namespace sketvane::ui {

namespace {

// One picture's texture: linear filtering, clamped edges, no mipmaps, as
// the asset tiles make theirs; deleted with its last holder.
struct GlPicture {
  std::unique_ptr<ThumbnailTextures> owner;
  std::uint64_t id = 0;
};

}  // namespace

// Runs on the worker and works from the job alone. No document, no bounds or an empty pixel buffer
// gives nothing, which the worker turns into an empty answer.
std::optional<PictureDone> render_picture(const PictureJob& job) {
  if (!job.document) return std::nullopt;
  const auto start = std::chrono::steady_clock::now();
  const std::optional<geom::Bounds> bounds = doc::render_bounds(*job.document, job.frame);
  if (!bounds) return std::nullopt;
  const double scale = picture_scale(bounds->width(), bounds->height(), job.zoom, job.max_side);
  const doc::NodeId ids[] = {job.frame};
  std::optional<render::PixelBuffer> pixels = render::render_pixmap(*job.document, ids, *bounds, scale, job.time, &canvas_text_services());
  if (!pixels || pixels->width == 0 || pixels->height == 0) return std::nullopt;
  PictureDone done;
  done.job = job;
  done.image = screen_image(*pixels, job.document->color_profile, false);
  done.bounds = *bounds;
  done.render_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return done;
}

PlayerTexture upload_gl_picture(const ColorImage& image, NodeId frame) {
  (void)frame;  // the driver names textures by number; "present-" + id is the label in diagnostics
  // Four bytes a pixel: 100 by 50 needs 20000. Widening to size_t first keeps the product from
  // overflowing in 32 bits.
  if (image.width == 0 || image.height == 0 || image.rgba.size() < std::size_t{image.width} * image.height * 4) {
    return nullptr;
  }
  auto texture = std::make_shared<GlPicture>();
  texture->owner = gl_thumbnail_textures();
  texture->id = texture->owner->create(image);
  return texture;
}

void* gl_texture_id(const PlayerTexture& texture) {
  if (!texture) return nullptr;
  // The cast takes the texture to be a GlPicture, so only textures from upload_gl_picture may come
  // here, not those of another upload function.
  const auto* gl = static_cast<const GlPicture*>(texture.get());
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(gl->id));
}

// Owned jointly by the object and its thread, so the channels live as long as either uses them.
struct PresentPictures::Shared {
  Channel<PictureJob> jobs;
  Channel<PictureDone> done;
  std::function<void()> wake;
};

PresentPictures::PresentPictures(std::function<void()> wake, PictureUpload upload)
    : shared_(std::make_shared<Shared>()), upload_(std::move(upload)) {
  shared_->wake = std::move(wake);
  try {
    thread_ = std::thread([shared = shared_] {
      while (std::optional<PictureJob> job = shared->jobs.receive()) {
        // Only the newest job of each frame is worth drawing.
        std::vector<PictureJob> batch{std::move(*job)};
        while (std::optional<PictureJob> more = shared->jobs.try_receive()) {
          // A newer job drops the waiting one for the same frame: A1, B1, A2 leaves B1, A2.
          // In-between jobs are left to the next step.
          std::erase_if(batch, [&](const PictureJob& j) { return !j.in_between && !more->in_between && j.frame == more->frame; });
          batch.push_back(std::move(*more));
        }
        // The in-between pictures share one slot.
        for (auto it = batch.begin(); it != batch.end(); ++it) {
          if (!it->in_between) continue;
          auto later = std::find_if(std::next(it), batch.end(), [](const PictureJob& j) { return j.in_between; });
          // An in-between job with a later one behind it is only marked, by losing its document;
          // erasing it here would upset the iterators of the loop.
          if (later != batch.end()) it->document.reset();
        }
        std::erase_if(batch, [](const PictureJob& j) { return !j.document; });
        for (const PictureJob& j : batch) {
          std::optional<PictureDone> done = render_picture(j);
          if (!done) {
            // Nothing to show: the answer still clears the waiting job.
            done = PictureDone{j, {}, {}, 0};
          }
          shared->done.send(std::move(*done));
        }
        if (shared->wake) shared->wake();
      }
    });
  } catch (const std::system_error& e) {
    // Without a thread the player goes on: thread_ is not joinable, so the request methods queue
    // nothing.
    base::logger("sketvane::ui")->error("player picture thread: {}", e.what());
  }
}

PresentPictures::~PresentPictures() {
  // Closing comes first, as it ends the worker's wait for jobs; joining before that would hang.
  shared_->jobs.close();
  if (thread_.joinable()) thread_.join();
}

std::optional<FramePicture> PresentPictures::picture(PresentState& state,
                                                     const std::shared_ptr<const doc::Document>& document,
                                                     NodeId frame, double zoom, double now,
                                                     const std::function<void(double)>& repaint, double max_side) {
  if (!document) return std::nullopt;
  const double t = std::max(now - state.entered_at, 0.0) + 0.005;
  // Stays 0 for a frame without animation, so the passing of time alone never makes its picture
  // outdated.
  std::uint64_t key = 0;
  if (const auto anim = render::animation_state(*document, frame, t)) {
    key = anim->signature;
    // Asks for a repaint one 60th of a second after the next change, so that the change has surely
    // happened by then: a change in 0.5 s gives about 0.517.
    if (repaint && std::isfinite(anim->next_change)) repaint(std::max(anim->next_change - t, 0.0) + 1.0 / 60);
  }
  const auto it = state.pictures.find(frame);
  if (it != state.pictures.end() && it->second.generation == state.generation && it->second.zoom == zoom &&
      it->second.anim_key == key) {
    return it->second;
  }
  const auto sent = pending_.find(frame);
  const bool same = sent != pending_.end() && sent->second.generation == state.generation &&
                    sent->second.zoom == zoom && sent->second.anim_key == key;
  if (!same && thread_.joinable()) {
    PictureJob job{document, frame, state.generation, zoom, key, t, max_side};
    pending_[frame] = job;
    shared_->jobs.send(std::move(job));
  }
  // The outdated picture bridges the wait; nothing is returned only before a frame's first
  // picture.
  if (it != state.pictures.end()) return it->second;
  return std::nullopt;
}

std::optional<FramePicture> PresentPictures::in_between(PresentState& state,
                                                        const std::shared_ptr<const doc::Document>& document,
                                                        NodeId frame, double zoom, double progress, double max_side) {
  if (!document) return std::nullopt;
  // The bits of the progress serve as the key, so any change in it, however small, asks for a new
  // picture.
  const auto key = std::bit_cast<std::uint64_t>(progress);
  const bool same = pending_between_ && pending_between_->frame == frame && pending_between_->anim_key == key &&
                    pending_between_->zoom == zoom;
  if (!same && thread_.joinable()) {
    PictureJob job{document, frame, state.generation, zoom, key, 0.005, max_side, true};
    pending_between_ = job;
    shared_->jobs.send(std::move(job));
  }
  // The latest finished picture is returned whatever progress it was drawn for, so the motion may
  // trail a little but does not go blank.
  if (between_ && between_->texture) {
    state.anim_texture = between_->texture;
    return between_;
  }
  return std::nullopt;
}

void PresentPictures::receive(PresentState& state) {
  while (std::optional<PictureDone> done = shared_->done.try_receive()) {
    const PictureJob& job = done->job;
    if (job.in_between) {
      if (done->image.width == 0) continue;
      if (PlayerTexture texture = upload_(done->image, job.frame)) {
        state.render_ms = done->render_ms;
        between_ = FramePicture{std::move(texture), job.generation, job.zoom, job.anim_key, done->bounds};
      }
      continue;
    }
    const auto sent = pending_.find(job.frame);
    const bool newest = sent != pending_.end() && sent->second.generation == job.generation &&
                        sent->second.zoom == job.zoom && sent->second.anim_key == job.anim_key;
    // Only the answer to the latest request clears it; an older answer leaves it waiting, so it is
    // not queued twice. This comes before the test for an empty image, or a frame with nothing to
    // draw would stay pending.
    if (newest) pending_.erase(sent);
    if (done->image.width == 0) continue;
    // An older picture still replaces an older one; never a newer one.
    const auto it = state.pictures.find(job.frame);
    // With generation 5 stored, an answer of 4 is dropped, while 5 or 6 replaces it; an equal
    // generation may bring a new zoom or animation step.
    if (it != state.pictures.end() && it->second.generation > job.generation) continue;
    PlayerTexture texture = upload_(done->image, job.frame);
    // A failed upload leaves the stored picture in place.
    if (!texture) continue;
    state.render_ms = done->render_ms;
    state.pictures[job.frame] =
        FramePicture{std::move(texture), job.generation, job.zoom, job.anim_key, done->bounds};
  }
}

}  // namespace sketvane::ui
