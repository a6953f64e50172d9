/*
 * Turns the bytes of an animated GIF into premultiplied, filtered and colour-converted frames,
 * keeps them in a process-wide cache and picks the frame for a given time. On a miss,
 * animated_image runs decode_gif_frames, then prepare_frames, and stores the result even when it
 * is null. image_frame_at and animation_state both choose through frame_index after wrapping the
 * time at the last end time, so they agree on the frame showing and animations loop.
 */
#include "render/image/animation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "doc/paint/color_profile.hpp"
#include "doc/tree/tree.hpp"
#include "render/image/cache.hpp"
#include "render/image/codecs_p.hpp"
#include "render/image/filters.hpp"
#include "render/image/locked_map_p.hpp"

namespace sketvane::render {
namespace {

// A null value records an image that is not an animated GIF.
using AnimationCache = image_detail::LockedMap<ImageCacheKey, std::shared_ptr<const Animation>, ImageCacheKeyHash>;

AnimationCache& animation_cache() {
  static AnimationCache cache;
  return cache;
}

std::uint64_t frame_bytes(const Animation* animation) {
  std::uint64_t total = 0;
  if (!animation) return 0;
  for (const auto& frame : animation->frames) total += frame ? frame->pixels.size() : 0;
  return total;
}

// The product is taken in 64 bits because two 32-bit sides can overflow 32. At 4 bytes a pixel,
// 4096 × 4096 gives 134,217,728 / 67,108,864 = 2 frames, while 2 × 1 is held to 500.
std::size_t gif_budget(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels > kMaxGifCanvasPixels) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(kMaxGifFrames, kGifFrameBytes / (pixels * 4)));
}

// Delays of 0 or 10 ms become 0.1 s and 20 ms stays 0.02 s, so no frame has zero length.
double delay_seconds(std::uint32_t delay_ms) { return delay_ms < 20 ? 0.1 : delay_ms / 1000.0; }

// The index among n end times of the frame shown at tt (end times ≤ tt have
// passed), at most n − 1.
std::size_t frame_index(const std::vector<double>& end_times, double tt) {
  // An end time equal to tt counts as passed: with ends 0.1, 0.2 and 0.25, tt = 0.2 gives frame 2.
  // The list must not be empty, or size() − 1 wraps around.
  const auto passed = static_cast<std::size_t>(std::upper_bound(end_times.begin(), end_times.end(), tt) -
                                               end_times.begin());
  return std::min(passed, end_times.size() - 1);
}

}  // namespace

std::optional<GifFrames> decode_gif_frames(std::span<const std::uint8_t> bytes) {
  if (image_detail::sniff_format(bytes) != image_detail::ImageFormat::Gif) return std::nullopt;
  auto gif = image_detail::read_gif(bytes, gif_budget);
  if (!gif || gif->frames.size() < 2) return std::nullopt;
  GifFrames frames;
  frames.reserve(gif->frames.size());
  for (image_detail::GifFrame& frame : gif->frames) {
    auto pixmap = premultiply_pixmap(gif->width, gif->height, std::move(frame.rgba));
    if (!pixmap) return std::nullopt;
    frames.emplace_back(std::move(*pixmap), delay_seconds(frame.delay_ms));
  }
  return frames;
}

Animation prepare_frames(GifFrames frames, const doc::ImageFilters& filters, doc::ColorProfile profile) {
  Animation animation;
  const auto conversion = doc::profile_conversion(doc::ColorProfile::Srgb, profile);
  double end = 0;
  for (auto& [pixmap, delay] : frames) {
    // Filters work on the sRGB values, so they have to run before the conversion.
    if (has_filters(filters)) apply_image_filters(pixmap.pixels, filters);
    doc::ColorConversion::convert_pixels(conversion, pixmap.pixels);
    end += delay;
    animation.frames.push_back(std::make_shared<const ImagePixmap>(std::move(pixmap)));
    animation.end_times.push_back(end);
  }
  return animation;
}

std::shared_ptr<const Animation> animated_image(std::string_view key, const doc::ImageValue* entry,
                                                const doc::ImageFilters& filters, doc::ColorProfile profile) {
  ImageCacheKey cache_key = image_cache_key(key, filters, profile);
  // A hit may hold null and still returns here, so a still image is not decoded again while its
  // entry lasts.
  if (auto cached = animation_cache().find(cache_key)) return *cached;
  if (!entry) return nullptr;
  std::shared_ptr<const Animation> animation;
  if (entry->bytes) {
    if (auto frames = decode_gif_frames(*entry->bytes))
      animation = std::make_shared<const Animation>(prepare_frames(std::move(*frames), filters, profile));
  }
  // The callback sees the map before the new entry goes in, so the new animation's bytes are added
  // separately and the map can reach one entry above kImageCacheEntries. Clearing drops only the
  // cache's references; frames a caller holds stay alive.
  animation_cache().insert(std::move(cache_key), animation, [&animation](auto& map) {
    std::uint64_t total = frame_bytes(animation.get());
    for (const auto& [k, cached] : map) total += frame_bytes(cached.get());
    if (total > kAnimationCacheBytes || map.size() > kImageCacheEntries) map.clear();
  });
  return animation;
}

std::shared_ptr<const ImagePixmap> image_frame_at(std::string_view key, const doc::ImageValue* entry,
                                                  const doc::ImageFilters& filters, doc::ColorProfile profile,
                                                  double time) {
  // This form turns NaN away too, and it comes before the lookup, so time 0 decodes nothing.
  if (!(time > 0)) return nullptr;
  const auto animation = animated_image(key, entry, filters, profile);
  if (!animation || animation->end_times.empty() || std::isinf(time)) return nullptr;
  const double total = animation->end_times.back();
  if (!(total > 0)) return nullptr;
  // With a total of 0.25, time 0.45 wraps to 0.2 and gives frame 2, while 0.3 wraps to 0.05 and
  // frame 0, for which the still image serves.
  const std::size_t i = frame_index(animation->end_times, std::fmod(time, total));
  if (i == 0 || i >= animation->frames.size()) return nullptr;
  return animation->frames[i];
}

std::optional<AnimationState> animation_state(const doc::Document& document, doc::NodeId root, double time) {
  std::optional<AnimationState> state;
  auto visit = [&](const doc::Paint& paint) {
    const auto* image = std::get_if<doc::ImagePaint>(&paint.kind);
    if (!image || !paint.visible) return;
    const auto animation = animated_image(image->image, image_entry(document, image->image), image->filters,
                                          document.color_profile);
    if (!animation) return;
    const std::vector<double>& ends = animation->end_times;
    std::uint64_t index = 0;
    double next = std::numeric_limits<double>::infinity();
    if (!ends.empty()) {
      const double total = ends.back();
      if (!(time > 0) || !std::isfinite(time) || !(total > 0)) {
        next = ends.front();
      } else {
        const double tt = std::fmod(time, total);
        index = frame_index(ends, tt);
        // The seconds left from now, not a point in time: 0.25 − 0.2 = 0.05.
        next = ends[index] - tt;
      }
    }
    if (!state) {
      state = AnimationState{index + 1, next};
      return;
    }
    // The order of paints counts: frames 2 then 0 give 3 × 31 + 1 = 94, frames 0 then 2 give 1 ×
    // 31 + 3 = 34.
    state->signature = state->signature * 31 + (index + 1);
    if (!std::isnan(next) && (std::isnan(state->next_change) || next < state->next_change))
      state->next_change = next;
  };
  for (doc::NodeId id : doc::subtree_ids(document, root)) {
    const doc::Node* node = document.node(id);
    if (!node || !node->visible) continue;
    for (const doc::Paint& paint : *node->fills) visit(paint);
    for (const doc::Paint& paint : *node->strokes) visit(paint);
  }
  return state;
}

std::size_t animation_cache_size() { return animation_cache().size(); }

void clear_animation_cache() { animation_cache().clear(); }

}  // namespace sketvane::render
