/*
 * Renders a frame from the main and the branch document on a worker thread and turns the results
 * into textures for the review window. A job goes out through one channel and its pair of images
 * comes back through another; the generation number tells the newest pair from older ones. The
 * worker touches only documents, images and the channels, while textures are created and destroyed
 * by the methods the owner calls. Each texture handed out is recorded in `live_` until release()
 * or the destructor destroys it.
 */
#include "ui/branch_ui/review_pictures.hpp"

#include <cmath>
#include <system_error>
#include <utility>

#include "base/log.hpp"
#include "base/thread.hpp"
#include "doc/tree/geometry.hpp"
#include "ui/export_panel/layer_thumbnail.hpp"

namespace sketvane::ui {

namespace {

// Whether walking up from `node` ends at `frame` (as finding a top-level
// frame walks: at most 10,000 links).
bool inside_frame(const doc::Document& document, doc::NodeId node, doc::NodeId frame) {
  // A node with no top-level frame gives an empty optional, which equals no id.
  return top_level_frame(document, node) == frame;
}

}  // namespace

std::optional<PictureImage> frame_picture(const doc::Document& document, doc::NodeId frame,
                                          std::span<const MarkerSource> changes,
                                          std::span<const doc::NodeId> conflict_ids) {
  if (!document.node(frame)) return std::nullopt;
  const std::optional<geom::Bounds> bounds = doc::render_bounds(document, frame);
  if (!bounds) return std::nullopt;
  std::optional<ColorImage> image = export_panel::layer_thumbnail(document, frame, kReviewPictureSize);
  if (!image) return std::nullopt;
  PictureImage out{.image = std::move(*image), .bounds = *bounds, .markers = {}};
  // Uses this document's own bounds, so a layer that was moved on the branch is outlined at a
  // different place in each picture. A layer that this document lacks gets no marker.
  auto mark = [&](doc::NodeId node, ChangeKind kind) {
    if (node == frame || !inside_frame(document, node, frame)) return;
    if (const auto b = doc::render_bounds(document, node)) out.markers.push_back({node, kind, *b});
  };
  for (const MarkerSource& c : changes) mark(c.node, c.kind);
  // A layer that is both changed and in conflict gets two markers, with the conflict's one later
  // in the list and so painted on top.
  for (const doc::NodeId id : conflict_ids) mark(id, ChangeKind::Changed);
  return out;
}

ReviewPicturesDone review_frame_pictures(const ReviewPicturesJob& job) {
  ReviewPicturesDone out{.generation = job.generation, .frame = job.frame, .main = {}, .branch = {}};
  // A null document leaves its side empty. The conflicts' layers go to both sides, the changes
  // only to their own.
  if (job.main) out.main = frame_picture(*job.main, job.frame, job.main_changes, job.conflict_ids);
  if (job.branch) out.branch = frame_picture(*job.branch, job.frame, job.branch_changes, job.conflict_ids);
  return out;
}

ReviewPicturesJob review_pictures_job(const BranchReview& review, std::shared_ptr<const doc::Document> main,
                                      std::shared_ptr<const doc::Document> branch, doc::NodeId frame) {
  // The generation stays 0 here; request() sets the real one.
  ReviewPicturesJob job{.frame = frame, .main = std::move(main), .branch = std::move(branch)};
  for (const ReviewLayerChange& c : review.main.layers) job.main_changes.push_back({c.node, c.kind});
  for (const ReviewLayerChange& c : review.branch.layers) job.branch_changes.push_back({c.node, c.kind});
  for (const BranchConflict& c : review.conflicts)
    if (c.id) job.conflict_ids.push_back(*c.id);
  return job;
}

// Held by shared pointer by both the owner and the worker's lambda, so the worker needs no access
// to the ReviewPictures object.
struct ReviewPictures::Channels {
  Channel<ReviewPicturesJob> jobs;
  Channel<ReviewPicturesDone> done;
};

ReviewPictures::ReviewPictures(std::function<void()> wake, std::unique_ptr<ThumbnailTextures> textures)
    : channels_(std::make_shared<Channels>()), textures_(std::move(textures)) {
  // Without a thread the review still works: its pictures stay absent.
  try {
    start_worker(std::move(wake));
  } catch (const std::system_error& e) {
    base::logger("sketvane_ui::branch_ui::review_pictures")
        ->warn("review pictures: no worker thread ({}); the review shows no pictures", e.what());
  }
}

void ReviewPictures::start_worker(std::function<void()> wake) {
  thread_ = base::start_named_thread(kReviewPicturesThreadName, [channels = channels_,
                                                                 wake = std::move(wake)] {
    while (std::optional<ReviewPicturesJob> job = channels->jobs.receive()) {
      // Only the newest waiting request is worth rendering.
      while (std::optional<ReviewPicturesJob> newer = channels->jobs.try_receive()) job = std::move(newer);
      // Filled in before rendering so that a job that throws still answers with its generation.
      // Without an answer, take() would never clear `waiting_` for it.
      ReviewPicturesDone done{.generation = job->generation, .frame = job->frame, .main = {}, .branch = {}};
      try {
        done = review_frame_pictures(*job);
      } catch (...) {
        // A side that cannot be rendered counts as absent.
      }
      channels->done.send(std::move(done));
      if (wake) wake();
    }
  });
}

ReviewPictures::~ReviewPictures() {
  // Closing comes before joining: the worker may be blocked in receive(), and the join would then
  // wait for ever. A rendering under way is finished first.
  channels_->jobs.close();
  if (thread_.joinable()) thread_.join();
  if (textures_)
    for (const std::uint64_t t : live_) textures_->destroy(t);
}

std::uint64_t ReviewPictures::request(ReviewPicturesJob job) {
  job.generation = ++generation_;
  waiting_ = true;
  channels_->jobs.send(std::move(job));
  return generation_;
}

std::optional<ReviewFrame> ReviewPictures::take() {
  std::optional<ReviewPicturesDone> newest;
  // With requests 1, 2 and 3, where 2 and 3 arrive while 1 is rendered, the worker answers 1 and
  // 3; `generation_` is 3, so answer 1 is dropped here.
  while (std::optional<ReviewPicturesDone> d = channels_->done.try_receive())
    if (d->generation == generation_) newest = std::move(d);
  if (!newest) return std::nullopt;
  // Cleared even if both sides turn out empty, since the request has been answered.
  waiting_ = false;
  auto upload = [&](std::optional<PictureImage>& side) -> std::optional<ReviewPicture> {
    if (!side || !textures_ || side->image.width == 0 || side->image.height == 0) return std::nullopt;
    const std::uint64_t texture = textures_->create(side->image);
    if (texture == 0) return std::nullopt;
    live_.insert(texture);
    return ReviewPicture{.texture = texture,
                         .width = side->image.width,
                         .height = side->image.height,
                         .bounds = side->bounds,
                         .markers = std::move(side->markers)};
  };
  ReviewFrame frame{.id = newest->frame, .main = upload(newest->main), .branch = upload(newest->branch)};
  return frame;
}

void ReviewPictures::release(ReviewFrame& frame) {
  for (std::optional<ReviewPicture>* side : {&frame.main, &frame.branch}) {
    if (!*side) continue;
    // erase() returns how many entries it removed, so a texture that was already released is not
    // destroyed twice.
    if (textures_ && live_.erase((*side)->texture)) textures_->destroy((*side)->texture);
    side->reset();
  }
}

}  // namespace sketvane::ui
