/*
 * Keeps component pictures as textures in a cache keyed by source and component, rendered by one
 * worker thread. Each frame the update first sets every source's document against the recorded one
 * and drops stale pictures, then uploads finished renders, sends new jobs, and trims last. Jobs
 * and results carry the document they were made from, so a late result can be told from a current
 * one. The worker never touches the cache: the two channels and the const documents are all that
 * both threads use.
 */
#include "ui/assets_panel/asset_thumbnails.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/thread.hpp"
#include "engine/components/variants.hpp"
#include "ui/export_panel/layer_thumbnail.hpp"

namespace sketvane::ui {

// The thread's function holds its own pointers to both channels and owns `render` and `wake`, so
// it never reads the worker object.
ThumbnailWorker::ThumbnailWorker(Render render, std::function<void()> wake)
    : jobs_(std::make_shared<Channel<ThumbnailJob>>()), done_(std::make_shared<Channel<ThumbnailDone>>()) {
  thread_ = base::start_named_thread(kThumbnailThreadName, [jobs = jobs_, done = done_, render = std::move(render),
                                                            wake = std::move(wake)] {
    // An empty receive is the only way out of the loop.
    while (std::optional<ThumbnailJob> job = jobs->receive()) {
      std::optional<ColorImage> image;
      try {
        image = render(*job->document, job->key.component, job->pixels);
      } catch (...) {
        image.reset();  // a failed render shows the component icon
      }
      // Sent for a failed render too, since only a result takes the key out of `pending`. The
      // moves come after the render, which still needs the job's document.
      done->send({std::move(job->key), std::move(job->document), std::move(image)});
      if (wake) wake();
    }
  });
}

ThumbnailWorker::~ThumbnailWorker() {
  // Closing comes before the join: an idle thread sits in receive, and joining first would wait on
  // it forever.
  jobs_->close();
  if (thread_.joinable()) thread_.join();
}

std::vector<ThumbnailDone> ThumbnailWorker::take() {
  std::vector<ThumbnailDone> out;
  while (std::optional<ThumbnailDone> d = done_->try_receive()) out.push_back(std::move(*d));
  return out;
}

std::optional<ColorImage> component_thumbnail(const doc::Document& document, doc::NodeId id, std::uint32_t pixels) {
  const doc::Node* node = document.node(id);
  if (!node) return std::nullopt;
  // From here `id` is the variant's, so the set's own frame is not what gets rendered.
  if (node->is(doc::NodeType::ComponentSet)) {
    const std::optional<doc::NodeId> variant = engine::default_variant(document, id);
    if (!variant) return std::nullopt;
    id = *variant;
  }
  return export_panel::layer_thumbnail(document, id, pixels);
}

// Walks the layers with an explicit stack, so deep nesting can't exhaust the call stack. A layer
// missing from either document counts as a change.
bool subtree_unchanged(const doc::Document& older, const doc::Document& newer, doc::NodeId id) {
  constexpr std::size_t kLimit = 20000;
  std::vector<doc::NodeId> stack{id};
  std::size_t seen = 0;
  while (!stack.empty()) {
    // The component itself counts, so visit 20,001 gives up. False only costs a new render, while
    // a wrong true would keep a stale picture.
    if (++seen > kLimit) return false;
    const doc::NodeId next = stack.back();
    stack.pop_back();
    const doc::NodeRef* a = older.nodes().find(next);
    const doc::NodeRef* b = newer.nodes().find(next);
    if (!a || !b || !a->same_record(*b)) return false;
    // One document's children are enough, as both sides were just found to be the same record.
    for (doc::NodeId child : b->get().children) stack.push_back(child);
  }
  return true;
}

namespace {

// Erasing invalidates `it`, so loops take the next iterator before calling this.
void free_entry(ThumbnailCache& cache, ThumbnailTextures* textures,
                std::map<ThumbnailKey, Thumbnail, ThumbnailKeyLess>::iterator it) {
  if (it->second.texture && textures) textures->destroy(*it->second.texture);
  cache.entries.erase(it);
}

// The source's document changed: drops what it no longer shows. False when
// the local check has to wait.
bool refresh_source(ThumbnailCache& cache, const std::optional<std::string>& source,
                    const std::shared_ptr<const doc::Document>& now, const ThumbnailFrame& frame) {
  auto recorded = cache.documents.find(source);
  if (recorded == cache.documents.end()) {
    cache.documents[source] = now;
    return true;
  }
  // Comparing pointers is enough for an unchanged snapshot and spares the walk on ordinary frames.
  if (recorded->second == now) return true;
  if (!source) {
    // With a check at 10.0, a frame at 10.1 waits and one at 10.5 goes on. Waiting leaves the old
    // document recorded, so the later check still compares with the one the pictures came from.
    if (cache.last_local_check && frame.now - *cache.last_local_check < kLocalCheckSeconds) {
      if (frame.repaint) frame.repaint(kLocalCheckSeconds);
      return false;
    }
    cache.last_local_check = frame.now;
  }
  const std::shared_ptr<const doc::Document> before = recorded->second;
  for (auto it = cache.entries.begin(); it != cache.entries.end();) {
    const auto next = std::next(it);
    // A changed library loses all its pictures; the local document loses only those whose layers
    // differ.
    if (it->first.source == source && (source || !before || !subtree_unchanged(*before, *now, it->first.component)))
      free_entry(cache, frame.textures, it);
    it = next;
  }
  // The surviving pictures match the new document as well, so it becomes the base of the next
  // comparison.
  cache.documents[source] = now;
  return true;
}

}  // namespace

void update_thumbnails(ThumbnailCache& cache, const AssetListing& listing,
                       const std::shared_ptr<const doc::Document>& active, const std::vector<WantedThumbnail>& wanted,
                       const ThumbnailFrame& frame) {
  std::map<std::optional<std::string>, std::shared_ptr<const doc::Document>> sources;
  if (active) sources[std::nullopt] = active;
  for (const LibrarySection& s : listing.sections)
    if (s.document) sources[s.library_id] = s.document;
  // Sources whose check was put off get no new jobs this frame, as their recorded document is
  // already out of date.
  std::set<std::optional<std::string>> waiting;
  for (const auto& [source, document] : sources)
    if (!refresh_source(cache, source, document, frame)) waiting.insert(source);

  // Finished renders, at most 8 uploads a frame: kept only when made from
  // the document now recorded.
  if (cache.worker)
    for (ThumbnailDone& done : cache.worker->take()) cache.arrived.push_back(std::move(done));
  // With 20 arrived, 8 are uploaded now and 12 stay for later frames.
  const std::size_t uploads = std::min(cache.arrived.size(), kThumbnailsPerFrame);
  std::vector<ThumbnailDone> now_done(std::make_move_iterator(cache.arrived.begin()),
                                      std::make_move_iterator(cache.arrived.begin() + static_cast<std::ptrdiff_t>(uploads)));
  cache.arrived.erase(cache.arrived.begin(), cache.arrived.begin() + static_cast<std::ptrdiff_t>(uploads));
  if (!cache.arrived.empty() && frame.repaint) frame.repaint(0.0);
  {
    for (ThumbnailDone& done : now_done) {
      // Cleared before any result is thrown away, so that the key can be asked for again further
      // down.
      cache.pending.erase(done.key);
      const auto recorded = cache.documents.find(done.key.source);
      if (recorded == cache.documents.end() || recorded->second != done.document) continue;
      Thumbnail thumb;
      if (done.image && frame.textures) {
        thumb.texture = frame.textures->create(*done.image);
        thumb.width = done.image->width;
        thumb.height = done.image->height;
      } else if (done.image) {
        continue;  // no graphics yet: asked for again
      }
      // `emplace` would leave an existing entry in place and the new texture without an owner.
      if (auto old = cache.entries.find(done.key); old != cache.entries.end()) free_entry(cache, frame.textures, old);
      cache.entries.emplace(done.key, thumb);
    }
  }

  // A 240-point panel at scale 2 gives (240 - 40) / 2 = 100 points, so 200 pixels.
  const auto pixels = static_cast<std::uint32_t>(
      std::max(1.0f, std::round(frame.pixels_per_point * std::max((frame.width - 40.0f) / 2.0f, 32.0f))));
  std::size_t asked = 0;
  bool left_over = false;
  for (const WantedThumbnail& want : wanted) {
    if (cache.entries.contains(want) || cache.pending.contains(want) || waiting.contains(want.source)) continue;
    const auto doc = cache.documents.find(want.source);
    if (doc == cache.documents.end() || !doc->second) continue;
    // Reached only when a ninth picture is needed, so exactly eight requests cause no extra
    // repaint.
    if (asked == kThumbnailsPerFrame) {
      left_over = true;
      break;
    }
    if (!cache.worker) continue;
    cache.worker->send({want, doc->second, pixels});
    cache.pending.insert(want);
    ++asked;
  }
  if (left_over && frame.repaint) frame.repaint(0.0);

  if (cache.entries.size() > kThumbnailCacheMax) {
    // Entries go in key order, not by age, and local ones sort first because an empty source is
    // less than any library id. Wanted pictures are skipped even if that leaves the cache above
    // its bound.
    const std::set<ThumbnailKey, ThumbnailKeyLess> keep(wanted.begin(), wanted.end());
    std::size_t excess = cache.entries.size() - kThumbnailCacheMax;
    for (auto it = cache.entries.begin(); it != cache.entries.end() && excess > 0;) {
      const auto next = std::next(it);
      if (!keep.contains(it->first)) {
        free_entry(cache, frame.textures, it);
        --excess;
      }
      it = next;
    }
  }
}

}  // namespace sketvane::ui
