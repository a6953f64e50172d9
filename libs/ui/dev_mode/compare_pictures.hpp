#pragma once

// The two pictures of the compare changes window, made away from the UI
// thread: a rebuild hands the layer's documents to one named worker
// ("sketvane-compare") and waits for the reply at most a frame's budget;
// a slower reply is shown once it arrives, the pictures of the previous
// version staying on screen meanwhile. Only the newest request is rendered
// when several wait; the worker is joined when its owner goes.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/dev_mode/dev_mode_state.hpp"
#include "ui/render_worker.hpp"

namespace sketvane::ui::dev_mode {

inline constexpr const char* kComparePicturesThreadName = "sketvane-compare";

// A picture before it is a texture.
struct ComparePicture {
  ColorImage image;
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  std::vector<CompareMarker> markers;
};

struct ComparePicturesJob {
  std::uint64_t generation = 0;
  std::shared_ptr<const doc::Document> document;
  doc::NodeId layer = 0;
  engine::LayerChangeList compare;
};

struct ComparePicturesDone {
  std::uint64_t generation = 0;
  std::optional<ComparePicture> before, now;
};

// Both pictures of a job: "Before" from the layer's snapshot, only for a
// layer ready for dev and flagged changed, with the removed layers marked;
// "Now" from the document with the added and changed ones marked.
ComparePicturesDone compare_pictures(const ComparePicturesJob& job);

class ComparePictureWorker {
 public:
  using Render = std::function<ComparePicturesDone(const ComparePicturesJob&)>;
  // `wake` asks for a frame once a reply is there (from the worker).
  // Without a thread the pictures are made in place, on the request.
  explicit ComparePictureWorker(std::function<void()> wake, Render render = compare_pictures,
                                bool use_thread = true);
  ~ComparePictureWorker();
  ComparePictureWorker(const ComparePictureWorker&) = delete;
  ComparePictureWorker& operator=(const ComparePictureWorker&) = delete;

  // Asks for the pictures of a job; its generation is returned. A request
  // not yet started is dropped for this one.
  std::uint64_t request(ComparePicturesJob job);
  // The reply to `generation`, waiting for it at most `budget`; none when
  // it is not there by then or another request came after it.
  std::optional<ComparePicturesDone> take(std::uint64_t generation, std::chrono::milliseconds budget);

 private:
  void run();
  Render render_;
  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable job_ready_, done_ready_;
  std::optional<ComparePicturesJob> job_;
  std::optional<ComparePicturesDone> done_;
  std::uint64_t generation_ = 0;
  bool closed_ = false;
  std::jthread thread_;
};

}  // namespace sketvane::ui::dev_mode
