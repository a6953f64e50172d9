#pragma once
// The pixel operations behind layer blurs, drop shadows and inner shadows,
// and the primitives the other effects share: a box approximation of a
// gaussian blur, a blur whose strength varies along a line, growing and
// shrinking an alpha mask, masking one buffer by another and coverage of
// outlines. Everything works on buffers the caller owns; any thread may call
// these, several bands at once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "doc/paint/effect.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"
#include "render/draw.hpp"
#include "render/geometry.hpp"
#include "render/pixel_buffer.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

// Sigma is capped here; spreads are capped at kMaxSpread pixels.
inline constexpr double kMaxBlurSigma = 500;
inline constexpr std::int64_t kMaxSpread = 400;

// The radii of the three box passes that approximate a gaussian of the
// sigma (already capped and above 0.3).
std::array<std::uint32_t, 3> blur_box_radii(double sigma);

// Blurs the whole buffer in place with three box passes along the rows,
// then three along the columns (radii from blur_box_radii; each output the
// truncated mean of the 2r + 1 pixels around it, pixels outside counting
// as 0, so edges fade toward transparent). Sigma not finite or at most 0.3
// does nothing, sigma above 500 counts as 500.
void blur(PixelBuffer& buffer, double sigma);

// The source blurred as blur() would blur a copy of it, in a kept
// offscreen store; none when blur() would leave the copy as it is.
std::optional<PixelBuffer> blurred(const PixelBuffer& source, double sigma);

// Only the pixels of `window` of what blurred() gives for the part of the
// source in `image` alone (pixels outside it counting as 0), both in the
// source's pixels: the same bytes, in a kept offscreen store the window's
// size, for less work where the window is much smaller than the image.
// None when blurred() would give none, or the window does not lie inside
// the image or the image inside the source.
std::optional<PixelBuffer> blurred_part(const PixelBuffer& source, const PixelRect& image, double sigma,
                                        const PixelRect& window);

// blurred_part's pixels each scaled by the alpha of `coverage`, which is
// the window's size, at the same place: the bytes of masking the blurred
// window after the blur (scale_by_alphas), the masking done by the blur's
// own last pieces. None where blurred_part gives none, or for a coverage of
// another size.
std::optional<PixelBuffer> blurred_part_masked(const PixelBuffer& source, const PixelRect& image, double sigma,
                                               const PixelRect& window, const PixelBuffer& coverage);

// An image of width × height pixels whose rows are worked out only when a
// blur asks for them, so that it is never stored whole. rows(y0, y1, x0,
// x1) gives rows y0 … y1 − 1, at least their pixels x0 … x1 − 1: where
// pixel (x0, y0) lies and how many pixels apart the rows are, to be read
// on the asking thread until that thread asks again. A blur asks only for
// what its passes read, at most `band` rows at a time, from pieces that
// wait for nothing on the pool: the rows may be worked out in stores of
// the asking thread. `work` is what working out one pixel costs, in pixels
// of a blur's pass, for splitting the passes over the pool.
struct ImageRows {
  struct At {
    const std::uint8_t* pixels = nullptr;
    std::size_t stride = 0;
  };
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t band = 1;
  std::function<At(std::size_t y0, std::size_t y1, std::size_t x0, std::size_t x1)> rows;
  std::size_t work = 0;
};

// blurred_part and blurred_part_masked of the whole image the rows give:
// the same bytes as of that image stored whole.
std::optional<PixelBuffer> blurred_part(const ImageRows& source, double sigma, const PixelRect& window);
std::optional<PixelBuffer> blurred_part_masked(const ImageRows& source, double sigma, const PixelRect& window,
                                               const PixelBuffer& coverage);

// Blurs in place with sigma going from s0 at the device point p0 to s1 at
// p1 (constant beyond both), mixing at most eight uniformly blurred levels.
void progressive_blur(PixelBuffer& buffer, double s0, double s1, geom::Point p0, geom::Point p1);

// The same blur worked out only for the pixels of `window` (within the
// buffer): they get the bytes the blur of the whole buffer gives them,
// while where the blur mixes levels the pixels outside it are left
// unspecified.
void progressive_blur(PixelBuffer& buffer, double s0, double s1, geom::Point p0, geom::Point p1,
                      const PixelRect& window);

// What progressive_blur works out for each pixel of a row: the line
// sigma changes along (its start's x, its step along x and its squared
// length), the row's part of the position along it, the sigmas at its
// ends, and the levels' sigmas (at least two, rising).
struct LevelLine {
  double x_from = 0;
  double x_step = 0;
  double length2 = 1;
  double row = 0;
  double low = 0;
  double high = 0;
  const double* sigmas = nullptr;
  std::size_t count = 0;
};

// The lower level and the upper level's weight of the row's pixels x0 …
// x1 − 1, into levels[x] and weights[x], and the first and last column each
// level is read at (first_x and last_x, count of each, lowered and raised
// as pixels need them): eight pixels at a time where `eights` and the
// processor has AVX-512 (has_wide_double_lanes), else one at a time, the same
// bytes and columns either way.
void progressive_row_levels(const LevelLine& line, std::uint32_t x0, std::uint32_t x1, std::uint8_t* levels,
                            std::uint8_t* weights, std::int64_t* first_x, std::int64_t* last_x,
                            bool eights = true);

// The same blur on one thread, every level's pixels summed by their weights
// into one total per channel: the plain way, kept to test the other
// against.
void progressive_blur_summed(PixelBuffer& buffer, double s0, double s1, geom::Point p0, geom::Point p1);

// Sigma of a blur radius in device pixels: the radius clamped to
// 0 … 10,000 (not finite: 0), halved, times the zoom.
double blur_sigma(double radius, double zoom);

// How far a blur reads: its radius, or for a progressive one the larger of
// radius and start radius, each clamped as for blur_sigma.
double blur_reach(const doc::Blur& blur);

// One layer blur on a layer in place; width and height are the node's size,
// transform the layer's device transform.
void layer_blur(PixelBuffer& layer, const doc::Blur& blur, double width, double height,
                const geom::Transform& transform, double zoom);

// The same with a progressive blur worked out only for the pixels of
// `window`, as progressive_blur takes it.
void layer_blur(PixelBuffer& layer, const doc::Blur& blur, double width, double height,
                const geom::Transform& transform, double zoom, const PixelRect& window);

// Grows (distance > 0) or shrinks (distance < 0) the alpha by whole pixels
// (at most 400), in place; the result is a grey mask in all four bytes.
void spread_alpha(PixelBuffer& buffer, std::int64_t distance);

// Every channel times the mask's alpha (or 255 minus it), over the pixels
// both buffers have.
void mask_by_alpha(PixelBuffer& buffer, const PixelBuffer& mask, bool inverted);

// The same for `count` pixels of 4 bytes each, on the calling thread: the
// bytes of mul255 for every channel.
void scale_by_alphas(std::uint8_t* pixels, const std::uint8_t* mask, std::size_t count, bool inverted);

// Coverage of the outlines in opaque white, grown (expand > 0) or shrunk
// (expand < 0) by a distance in path units; none for a side of 0 or a width
// of 2^29 or more.
std::optional<PixelBuffer> render_shape_mask(std::span<const RenderPath> paths, double expand,
                                             const geom::Transform& transform, std::uint32_t width,
                                             std::uint32_t height);

// The transform followed by a move of (dx, dy) device pixels.
inline geom::Transform moved(double dx, double dy, const geom::Transform& t) {
  return geom::affine_mul(geom::Transform{1, 0, 0, 1, dx, dy}, t);
}

// Copies `source` into `destination` with its top-left at (x, y), clipped
// to the destination: a plain copy, row by row.
void copy_into(PixelBuffer& destination, std::int64_t x, std::int64_t y, const PixelBuffer& source);

// A device distance as a whole number of pixels: rounded half away from
// zero, clamped to ±100,000, 0 when not finite.
std::int64_t rounded_offset(double d);

// What a node's drop shadows are made from, prepared once for all of them.
struct ShadowSource {
  std::optional<std::vector<RenderPath>> silhouette;
  std::optional<PixelBuffer> shape_mask;
  const PixelBuffer* layer = nullptr;
  geom::Transform transform;
  double zoom = 1;
};

ShadowSource shadow_source(const doc::Document& document, const doc::Node& node, const PixelBuffer& layer,
                           const geom::Transform& transform, double zoom, const TextServices* text = nullptr);

// One drop shadow, the layer's size, in the shadow colour (premultiplied).
std::optional<PixelBuffer> drop_shadow(const ShadowSource& source, const doc::Shadow& shadow);

// The inner shadow of a shape drawn into a layer of width × height.
std::optional<PixelBuffer> shape_inner_shadow(const RenderPath& shape, std::uint32_t width, std::uint32_t height,
                                              const geom::Transform& transform, double zoom,
                                              const doc::Shadow& shadow);

// The inner shadow of a group: of its drawn layer's alpha.
std::optional<PixelBuffer> group_inner_shadow(const PixelBuffer& layer, double zoom, const doc::Shadow& shadow);

// The common last steps of both inner shadows: `shifted` is the moved shape
// with a margin of `pad` pixels around the target.
std::optional<PixelBuffer> inner_shadow(PixelBuffer shifted, std::uint32_t pad, const PixelBuffer& target,
                                        double zoom, const doc::Shadow& shadow);

}  // namespace sketvane::render
