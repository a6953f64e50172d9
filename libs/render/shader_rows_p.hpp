#pragma once
// Private to render: the pixels of a linear or radial gradient and of a
// sampled picture, worked out here row by row instead of by pixman's own
// sources. They are pixman's bytes exactly (shader_rows_test.cpp compares
// the two over millions of pixels of random gradients, transforms,
// pictures, filters and repeat modes), so a fill can work out only the
// pixels its coverage reaches and hand pixman a plain picture to
// composite. A gradient's position is worked out here and its colour looked
// up in a table of pixman's own colours, one per position the area reaches.
#include <pixman.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "geom/transform.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::render {

// A gradient's source space is scaled by this much: the linear gradient runs
// from (0, 0) to (kGradientLength, 0) and the radial one is the circle of
// that radius about (0, 0), so the fixed-point transform keeps its
// precision across large boxes.
inline constexpr double kGradientLength = 256;

// The destination rectangle a source is worked out over: x0..x1 × y0..y1.
struct SourceArea {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
};

class ShaderRows {
 public:
  static constexpr std::int64_t kAnyColours = std::int64_t{1} << 20;

  // A padded linear gradient with these stops under `transform` (destination
  // pixels to source space, as set on pixman's image), whose rows pixman
  // would start at `area.x0`: pixman steps along a row from its first pixel
  // in a way whose rounding depends on where the row starts. None where the
  // area reaches coordinates pixman's fixed point does not hold.
  // None too where the table of colours would hold more than
  // `most_colours` (past some number, pixman's own source costs less).
  static std::optional<ShaderRows> linear(const std::vector<pixman_gradient_stop_t>& stops,
                                          const pixman_transform_t& transform, const SourceArea& area,
                                          std::int64_t most_colours = kAnyColours);
  // A padded radial gradient: centre (0, 0), radius kGradientLength.
  static std::optional<ShaderRows> radial(const std::vector<pixman_gradient_stop_t>& stops,
                                          const pixman_transform_t& transform, const SourceArea& area,
                                          std::int64_t most_colours = kAnyColours);
  // The sweep gradient: `colours` along the turn (kSweepSteps + 1 of them),
  // the angle about the origin of the point `inverse` takes a pixel centre
  // to. Its rows are stepped from area.x0, as the sweep always was.
  static constexpr long kSweepSteps = 1024;
  static std::optional<ShaderRows> sweep(std::vector<std::uint32_t> colours, const geom::Transform& inverse,
                                         const SourceArea& area);
  // The picture, repeated or padded, sampled nearest or bilinearly.
  static std::optional<ShaderRows> image(const PixelBuffer& picture, bool repeat, bool bilinear,
                                         const pixman_transform_t& transform, const SourceArea& area);

  // Row y's pixels x0..x1 (inside the area) into out, premultiplied
  // R, G, B, A bytes as PixelBuffer holds them.
  void row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const;

 private:
  enum class Kind : std::uint8_t { Linear, Radial, Sweep, Nearest, Bilinear };
  ShaderRows() = default;
  static std::optional<ShaderRows> prepared(Kind kind, const pixman_transform_t& transform, const SourceArea& area);
  static std::optional<ShaderRows> gradient(Kind kind, const std::vector<pixman_gradient_stop_t>& stops,
                                            const pixman_transform_t& transform, const SourceArea& area,
                                            std::int64_t most_colours);
  // pixman's colours of the positions lowest, lowest + 1, … (count of
  // them, and a few more to fill the table's last row); empty when pixman
  // could not make them.
  static std::vector<std::uint32_t> colour_table(const std::vector<pixman_gradient_stop_t>& stops,
                                                 std::int64_t lowest, std::int64_t count);
  // The gradient position (16.16) pixman gives the pixel (x, y).
  std::int64_t position(std::int32_t x, std::int32_t y) const;
  // The source-space point of the pixel centre (x, y), as pixman works it out.
  void point(std::int32_t x, std::int32_t y, std::int64_t& sx, std::int64_t& sy) const;
  void gradient_row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const;
  void image_row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const;
  void sweep_row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const;

  Kind kind_ = Kind::Linear;
  pixman_transform_t transform_{};
  std::int32_t start_x_ = 0;
  // The colour of gradient position lowest_ + i (positions outside are
  // clamped: the colour is the end stop's there), or of the sweep's turn.
  std::int64_t lowest_ = 0;
  std::vector<std::uint32_t> table_;
  geom::Transform inverse_;
  const PixelBuffer* picture_ = nullptr;
  bool repeat_ = false;
};

}  // namespace sketvane::render
