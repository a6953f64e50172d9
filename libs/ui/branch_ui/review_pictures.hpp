#pragma once

// The two pictures of the frame the review window compares, rendered on a
// thread of their own ("review-pictures") from the documents' shared
// snapshots, only when the shown frame or the review changes. The UI
// thread never waits: the pictures shown stay until the new pair arrives,
// and only the newest request is rendered when several wait.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/assets_panel/asset_thumbnails.hpp"
#include "ui/branch_ui/branch_review_state.hpp"
#include "ui/render_worker.hpp"

namespace sketvane::ui {

inline constexpr const char* kReviewPicturesThreadName = "review-pictures";
// The larger side of a picture, in pixels (never more than twice the
// frame's own size).
inline constexpr std::uint32_t kReviewPictureSize = 1400;

// A changed layer whose outline a picture may carry.
struct MarkerSource {
  doc::NodeId node = 0;
  ChangeKind kind = ChangeKind::Changed;
};

// A picture before it is a texture.
struct PictureImage {
  ColorImage image;
  geom::Bounds bounds;
  std::vector<ChangeMarker> markers;
};

// The frame in one document: none when the document lacks it, it has no
// visual bounds or it cannot be rendered. Its markers are the changes,
// then the conflicts' layers (as changed), that lie inside the frame (not
// the frame itself) and have bounds.
std::optional<PictureImage> frame_picture(const doc::Document& document, doc::NodeId frame,
                                          std::span<const MarkerSource> changes,
                                          std::span<const doc::NodeId> conflict_ids);

struct ReviewPicturesJob {
  std::uint64_t generation = 0;
  doc::NodeId frame = 0;
  std::shared_ptr<const doc::Document> main, branch;
  std::vector<MarkerSource> main_changes, branch_changes;
  std::vector<doc::NodeId> conflict_ids;
};

struct ReviewPicturesDone {
  std::uint64_t generation = 0;
  doc::NodeId frame = 0;
  std::optional<PictureImage> main, branch;
};

// Both pictures of a job, as the worker makes them.
ReviewPicturesDone review_frame_pictures(const ReviewPicturesJob& job);

// The job for a frame of a review computed from these documents.
ReviewPicturesJob review_pictures_job(const BranchReview& review, std::shared_ptr<const doc::Document> main,
                                      std::shared_ptr<const doc::Document> branch, doc::NodeId frame);

class ReviewPictures {
 public:
  // `wake` is called on the worker thread after each pair.
  ReviewPictures(std::function<void()> wake, std::unique_ptr<ThumbnailTextures> textures);
  ~ReviewPictures();
  ReviewPictures(const ReviewPictures&) = delete;
  ReviewPictures& operator=(const ReviewPictures&) = delete;

  // Asks for a pair; its generation is returned. An earlier request not yet
  // rendered is skipped.
  std::uint64_t request(ReviewPicturesJob job);
  // The pair of the newest request once it has arrived, as textures; none
  // before (older pairs that arrive are dropped).
  std::optional<ReviewFrame> take();
  // Destroys the frame's textures.
  void release(ReviewFrame& frame);
  // Whether the newest request is still being rendered.
  bool waiting() const { return waiting_; }

 private:
  void start_worker(std::function<void()> wake);
  struct Channels;
  std::shared_ptr<Channels> channels_;
  std::unique_ptr<ThumbnailTextures> textures_;
  std::set<std::uint64_t> live_;
  std::uint64_t generation_ = 0;
  bool waiting_ = false;
  std::jthread thread_;
};

}  // namespace sketvane::ui
