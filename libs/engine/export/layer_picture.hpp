#pragma once

// Pictures of single layers as PNG bytes, for commands that turn layers into
// images. Every picture is paid for from a pixel budget, checked before any
// pixel is allocated, so one command can't claim more memory than one
// picture or the whole command may use.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "geom/bounds.hpp"

namespace sketvane::engine {

// The most pixels one picture may have: 8192 × 8192, a 256 MiB buffer.
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{8192} * 8192;
// The most pixels the pictures of one command may have together.
inline constexpr std::uint64_t kMaxCommandPixels = 4 * kMaxPicturePixels;

struct PixelBudget {
  std::uint64_t per_picture = kMaxPicturePixels;
  std::uint64_t per_command = kMaxCommandPixels;
  // What the command's pictures have taken so far.
  std::uint64_t used = 0;
};

struct LayerPicture {
  // The layer's visual bounds on its page, which the picture covers.
  geom::Bounds bounds;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // A PNG file without a colour-profile chunk.
  std::vector<std::uint8_t> png;
};

// The scale a picture is drawn at: one that is not a positive normal number
// counts as 1, one above 64 as 64.
double picture_scale(double scale);

// The layer alone, drawn over its visual bounds (effects, clipping and masks
// included) at the scale and encoded as PNG. None when the layer is missing
// or has no bounds, or when a side of the picture would exceed 16384
// pixels. Fails with InvalidParams under `command` when the picture would
// exceed the budget (naming the layer), and with Failed and the encoder's
// message when encoding fails.
[[nodiscard]] std::expected<std::optional<LayerPicture>, CommandError> layer_png(const doc::Document& document,
                                                                                 NodeId id, double scale,
                                                                                 PixelBudget& budget,
                                                                                 std::string_view command);

}  // namespace sketvane::engine
