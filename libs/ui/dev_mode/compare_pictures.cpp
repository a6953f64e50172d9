/*
 * Renders the two pictures of a comparison and carries them between the UI thread and a worker
 * thread. A request puts a job in a one-place slot, the worker takes it out, renders it without
 * holding the lock and stores the reply in another one-place slot, from which the caller takes it.
 * Both slots, the closing flag and the newest generation number are shared under one mutex. The
 * generation ties a reply to its request, so a reply to an older request is neither stored nor
 * handed out.
 */
#include "ui/dev_mode/compare_pictures.hpp"

#include <system_error>
#include <utility>

#include "base/log.hpp"
#include "base/thread.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/devmode/dev_compare.hpp"
#include "ui/dev_mode/compare_window.hpp"
#include "ui/export_panel/layer_thumbnail.hpp"

namespace sketvane::ui::dev_mode {

namespace {

std::optional<ComparePicture> picture_of(const doc::Document& document, doc::NodeId layer,
                                         const engine::LayerChangeList& compare, bool removed_side) {
  const std::optional<geom::Bounds> bounds = doc::render_bounds(document, layer);
  if (!bounds) return std::nullopt;
  std::optional<ColorImage> image = export_panel::layer_thumbnail(document, layer, kComparePicturePixels);
  if (!image || image->width == 0 || image->height == 0) return std::nullopt;
  ComparePicture out{.image = std::move(*image),
                     .min_x = bounds->x0,
                     .min_y = bounds->y0,
                     .max_x = bounds->x1,
                     .max_y = bounds->y1,
                     .markers = {}};
  for (const engine::LayerChange& change : compare.changes) {
    if (change.depth == 0) continue;
    // Removed layers go on the earlier picture, where they can still be found; added and changed
    // ones go on the current picture.
    const bool wanted = removed_side ? change.change == engine::ChangeKind::Removed
                                     : change.change != engine::ChangeKind::Removed;
    if (!wanted) continue;
    const std::optional<geom::Bounds> b = doc::render_bounds(document, change.id);
    if (!b) continue;
    out.markers.push_back({change.id, change.change, b->x0, b->y0, b->x1, b->y1});
  }
  return out;
}

// The reply to a job; a side that cannot be rendered counts as absent.
ComparePicturesDone reply_to(const ComparePictureWorker::Render& render, const ComparePicturesJob& job) {
  ComparePicturesDone done{.generation = job.generation, .before = {}, .now = {}};
  try {
    done = render(job);
  } catch (...) {
  }
  // Set again because a render that threw, or a supplied function that returned another number,
  // must still answer this request, or the caller would wait on.
  done.generation = job.generation;
  return done;
}

}  // namespace

ComparePicturesDone compare_pictures(const ComparePicturesJob& job) {
  ComparePicturesDone done{.generation = job.generation, .before = {}, .now = {}};
  if (!job.document) return done;
  const doc::Document& document = *job.document;
  const doc::Node* node = document.node(job.layer);
  if (!node) return done;
  if (node->rare().dev_status == doc::DevStatus::ReadyForDev && node->rare().dev_changed) {
    if (const std::optional<doc::Document> snapshot = engine::dev_snapshot_document(document, job.layer))
      done.before = picture_of(*snapshot, job.layer, job.compare, true);
  }
  done.now = picture_of(document, job.layer, job.compare, false);
  return done;
}

ComparePictureWorker::ComparePictureWorker(std::function<void()> wake, Render render, bool use_thread)
    : render_(std::move(render)), wake_(std::move(wake)) {
  if (!use_thread) return;
  try {
    thread_ = base::start_named_thread(kComparePicturesThreadName, [this] { run(); });
  } catch (const std::system_error& e) {
    base::logger("sketvane_ui::dev_mode::compare_pictures")
        ->warn("compare pictures: no worker thread ({}); they are made on the UI thread", e.what());
  }
}

ComparePictureWorker::~ComparePictureWorker() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that the worker can't miss it between testing its condition and going
    // to sleep.
    closed_ = true;
  }
  job_ready_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ComparePictureWorker::run() {
  for (;;) {
    ComparePicturesJob job;
    {
      std::unique_lock lock(mutex_);
      job_ready_.wait(lock, [&] { return closed_ || job_; });
      // Closing wins over a waiting job, so the destructor waits at most for the render already
      // running.
      if (closed_) return;
      job = std::move(*job_);
      job_.reset();
    }
    ComparePicturesDone done = reply_to(render_, job);
    {
      std::lock_guard lock(mutex_);
      // A reply that a newer request made stale is dropped.
      if (done.generation == generation_) done_ = std::move(done);
    }
    done_ready_.notify_all();
    if (wake_) wake_();
  }
}

std::uint64_t ComparePictureWorker::request(ComparePicturesJob job) {
  std::unique_lock lock(mutex_);
  // The first request gets 1, which leaves 0 free to mean that nothing is awaited.
  job.generation = ++generation_;
  done_.reset();
  if (!thread_.joinable()) {
    // Rendering runs without the lock here too, so the generation has to be compared again
    // afterwards.
    lock.unlock();
    ComparePicturesDone done = reply_to(render_, job);
    lock.lock();
    if (done.generation == generation_) done_ = std::move(done);
    return job.generation;
  }
  // Copied out first, since the job is moved into the slot and may be taken by the worker at once.
  const std::uint64_t generation = job.generation;
  job_ = std::move(job);
  lock.unlock();
  job_ready_.notify_one();
  return generation;
}

std::optional<ComparePicturesDone> ComparePictureWorker::take(std::uint64_t generation,
                                                              std::chrono::milliseconds budget) {
  std::unique_lock lock(mutex_);
  const auto arrived = [&] { return done_ && done_->generation == generation; };
  if (!arrived() && budget.count() > 0) done_ready_.wait_for(lock, budget, arrived);
  if (!arrived()) return std::nullopt;
  std::optional<ComparePicturesDone> out = std::move(done_);
  // Moving from an optional leaves it engaged, so it is emptied here; a second take then finds
  // nothing.
  done_.reset();
  return out;
}

}  // namespace sketvane::ui::dev_mode
