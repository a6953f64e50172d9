#pragma once
// Animated GIFs on image paints: the frames decoded once into a
// process-wide cache, the frame shown at a time, and when the next frame
// change of a subtree is due.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "render/image/decode.hpp"

namespace sketvane::render {

// The byte budget of all cached animations' frames.
inline constexpr std::uint64_t kAnimationCacheBytes = 0x10000000;
// What one GIF may keep: frames, canvas pixels, and frame bytes.
inline constexpr std::size_t kMaxGifFrames = 500;
inline constexpr std::uint64_t kMaxGifCanvasPixels = 33'554'432;
inline constexpr std::uint64_t kGifFrameBytes = 134'217'728;

// Frames of the full canvas size, and their cumulative end times in
// seconds (entry i: the sum of the delays of frames 0..i).
struct Animation {
  std::vector<std::shared_ptr<const ImagePixmap>> frames;
  std::vector<double> end_times;
};

using GifFrames = std::vector<std::pair<ImagePixmap, double>>;

// The premultiplied frames of an animated GIF with their delays in
// seconds; none for anything but a GIF of two frames or more within the
// budgets (a damaged frame ends the list at the frames before it).
std::optional<GifFrames> decode_gif_frames(std::span<const std::uint8_t> bytes);

// Filters (when any is set) and the conversion from sRGB into the
// document's profile, frame by frame, with the running end times.
Animation prepare_frames(GifFrames frames, const doc::ImageFilters& filters, doc::ColorProfile profile);

// The cached animation of an image paint; none for an image that is not an
// animated GIF (cached too) or a missing one (`entry` null: not cached).
std::shared_ptr<const Animation> animated_image(std::string_view key, const doc::ImageValue* entry,
                                                const doc::ImageFilters& filters, doc::ColorProfile profile);

// The frame to draw at `time` (seconds) instead of the still image; none
// when the still image (the first frame) is to be drawn.
std::shared_ptr<const ImagePixmap> image_frame_at(std::string_view key, const doc::ImageValue* entry,
                                                  const doc::ImageFilters& filters, doc::ColorProfile profile,
                                                  double time);

// Which frames a subtree shows and when that next changes.
struct AnimationState {
  std::uint64_t signature = 0;
  double next_change = 0;
  friend bool operator==(const AnimationState&, const AnimationState&) = default;
};

// None when no visible image paint of the subtree is animated.
std::optional<AnimationState> animation_state(const doc::Document& document, doc::NodeId root, double time);

// For tests: the number of cached entries, and emptying the cache.
std::size_t animation_cache_size();
void clear_animation_cache();

}  // namespace sketvane::render
