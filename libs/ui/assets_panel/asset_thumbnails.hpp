#pragma once

// The pictures on the Assets view's component tiles. They are rendered on a
// thread of their own from the documents' shared snapshots, so the frame
// never waits for one; the frame asks for at most 8 a frame, uploads what
// came back, and drops a component's picture when its layers change.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/assets_panel/asset_listing.hpp"
#include "ui/assets_panel/asset_tiles.hpp"
#include "ui/render_worker.hpp"

namespace sketvane::ui {

// Where thumbnails are uploaded: textures of the window's graphics
// context.
class ThumbnailTextures {
 public:
  virtual ~ThumbnailTextures() = default;
  virtual std::uint64_t create(const ColorImage& image) = 0;
  virtual void destroy(std::uint64_t texture) = 0;
};
// Through OpenGL, the window's context current.
std::unique_ptr<ThumbnailTextures> gl_thumbnail_textures();

inline constexpr const char* kThumbnailThreadName = "asset-thumbs";
inline constexpr std::size_t kThumbnailsPerFrame = 8;
inline constexpr std::size_t kThumbnailCacheMax = 600;
inline constexpr double kLocalCheckSeconds = 0.4;

using ThumbnailKey = WantedThumbnail;
struct ThumbnailKeyLess {
  bool operator()(const ThumbnailKey& a, const ThumbnailKey& b) const {
    return std::tie(a.source, a.component) < std::tie(b.source, b.component);
  }
};

// A texture, or a render that failed (tried again only once the entry is
// dropped).
struct Thumbnail {
  std::optional<std::uint64_t> texture;
  std::uint32_t width = 0, height = 0;
};

struct ThumbnailJob {
  ThumbnailKey key;
  std::shared_ptr<const doc::Document> document;
  std::uint32_t pixels = 0;
};
struct ThumbnailDone {
  ThumbnailKey key;
  std::shared_ptr<const doc::Document> document;
  std::optional<ColorImage> image;
};

// The thread that renders thumbnails, and its two queues.
class ThumbnailWorker {
 public:
  using Render = std::function<std::optional<ColorImage>(const doc::Document&, doc::NodeId, std::uint32_t)>;
  ThumbnailWorker(Render render, std::function<void()> wake);
  ~ThumbnailWorker();
  ThumbnailWorker(const ThumbnailWorker&) = delete;
  ThumbnailWorker& operator=(const ThumbnailWorker&) = delete;
  void send(ThumbnailJob job) { jobs_->send(std::move(job)); }
  std::vector<ThumbnailDone> take();

 private:
  std::shared_ptr<Channel<ThumbnailJob>> jobs_;
  std::shared_ptr<Channel<ThumbnailDone>> done_;
  std::jthread thread_;
};

struct ThumbnailCache {
  std::map<ThumbnailKey, Thumbnail, ThumbnailKeyLess> entries;
  // Asked for and not uploaded yet; what came back waits in `arrived`
  // for its frame's share of uploads.
  std::set<ThumbnailKey, ThumbnailKeyLess> pending;
  std::vector<ThumbnailDone> arrived;
  // The document each source's thumbnails were made from.
  std::map<std::optional<std::string>, std::shared_ptr<const doc::Document>> documents;
  std::optional<double> last_local_check;
  std::shared_ptr<ThumbnailWorker> worker;
  std::unique_ptr<ThumbnailTextures> textures;
};

// The component (a set's default variant) as `export_panel::layer_thumbnail`
// renders it into a square of `pixels` device pixels; none when it is gone
// or draws nothing.
std::optional<ColorImage> component_thumbnail(const doc::Document& document, doc::NodeId id, std::uint32_t pixels);

// Whether the component's layers are the very same shared records in both
// documents; false past 20,000 layers.
bool subtree_unchanged(const doc::Document& older, const doc::Document& newer, doc::NodeId id);

// What the frame hands the cache update.
struct ThumbnailFrame {
  double now = 0;
  float width = 0;
  float pixels_per_point = 1;
  ThumbnailTextures* textures = nullptr;
  std::function<void(double)> repaint;
};

// The step after the listing: drops pictures of changed components and
// libraries, takes finished renders, asks for the wanted ones and bounds
// the cache.
void update_thumbnails(ThumbnailCache& cache, const AssetListing& listing,
                       const std::shared_ptr<const doc::Document>& active, const std::vector<WantedThumbnail>& wanted,
                       const ThumbnailFrame& frame);

}  // namespace sketvane::ui
