/*
 * Turns the bytes of a picture into straight RGBA pixels and shrinks such a picture to a
 * thumbnail's square. decode_rgba hands the bytes to the renderer's decoders with the header's
 * limits and moves their pixels into a ThumbnailImage without copying them. fit_within takes an
 * image by value and gives back either that same image or a smaller one averaged from it. No state
 * is kept between calls.
 */
#include "format/thumbnail_decode.hpp"

#include <algorithm>
#include <cmath>

#include "render/image/decode.hpp"

namespace sketvane::format {
namespace {

// A blank image of a size already checked.
ThumbnailImage blank(std::uint32_t width, std::uint32_t height) {
  ThumbnailImage image{width, height, {}};
  image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
  return image;
}

}  // namespace

// The sides are tested before the product is formed, so it can't overflow: at most 8192 * 8192 * 4
// = 268435456, which is exactly kMaxDecodedBytes, and the largest square still passes.
bool decodable_size(std::uint64_t width, std::uint64_t height) {
  return width <= kMaxDecodeSide && height <= kMaxDecodeSide && width * height * 4 <= kMaxDecodedBytes;
}

std::optional<ThumbnailImage> decode_rgba(std::span<const std::uint8_t> bytes) {
  // The renderer's decoders, under the thumbnail's own size limits.
  auto image = render::decode_straight_rgba(bytes, kMaxDecodeSide, kMaxDecodedBytes);
  if (!image) return std::nullopt;
  return ThumbnailImage{image->width, image->height, std::move(image->rgba)};
}

ThumbnailImage fit_within(ThumbnailImage image, std::uint32_t side) {
  side = std::max<std::uint32_t>(side, 1);
  if (image.width <= side && image.height <= side) return image;
  // The smaller ratio makes both sides fit: 4000 x 1000 into 720 gives min(0.18, 0.72) = 0.18, so
  // 720 x 180.
  const double factor =
      std::min(static_cast<double>(side) / image.width, static_cast<double>(side) / image.height);
  const auto scaled = [factor](std::uint32_t n) {
    // A thin image could round down to nothing: 1 x 1000 into 100 scales its width to 0.1, which
    // is raised to 1.
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(n * factor)));
  };
  const std::uint32_t out_w = scaled(image.width);
  const std::uint32_t out_h = scaled(image.height);
  // The steps come from the rounded sizes, not from the factor, so that the target pixels together
  // cover the whole source.
  const double step_x = static_cast<double>(image.width) / out_w;
  const double step_y = static_cast<double>(image.height) / out_h;

  // For each target column, the source columns it covers with their weights.
  struct Span {
    std::uint32_t first;
    std::vector<double> weights;
  };
  const auto spans_of = [](std::uint32_t out_n, std::uint32_t in_n, double step) {
    std::vector<Span> spans(out_n);
    for (std::uint32_t o = 0; o < out_n; ++o) {
      const double from = o * step;
      const double to = std::min<double>(in_n, (o + 1) * step);
      auto first = static_cast<std::uint32_t>(from);
      spans[o].first = first;
      // Going from 3 columns to 2, the step is 1.5: the first target covers 0 to 1.5 with weights
      // 1 and 0.5, the second 1.5 to 3 with 0.5 and 1.
      for (std::uint32_t i = first; i < in_n && i < to; ++i) {
        spans[o].weights.push_back(std::min<double>(i + 1, to) - std::max<double>(i, from));
      }
    }
    return spans;
  };
  const std::vector<Span> columns = spans_of(out_w, image.width, step_x);
  const std::vector<Span> rows = spans_of(out_h, image.height, step_y);

  ThumbnailImage out = blank(out_w, out_h);
  // Sums of alpha-weighted colour and of alpha, per target column, for one
  // target row at a time.
  std::vector<double> sums(static_cast<std::size_t>(out_w) * 4);
  for (std::uint32_t oy = 0; oy < out_h; ++oy) {
    std::fill(sums.begin(), sums.end(), 0.0);
    double area_y = 0;
    for (std::size_t r = 0; r < rows[oy].weights.size(); ++r) {
      const double wy = rows[oy].weights[r];
      area_y += wy;
      const std::uint8_t* src =
          image.pixels.data() + static_cast<std::size_t>(rows[oy].first + r) * image.width * 4;
      for (std::uint32_t ox = 0; ox < out_w; ++ox) {
        double* sum = sums.data() + static_cast<std::size_t>(ox) * 4;
        for (std::size_t c = 0; c < columns[ox].weights.size(); ++c) {
          const std::uint8_t* px = src + static_cast<std::size_t>(columns[ox].first + c) * 4;
          const double w = wy * columns[ox].weights[c];
          const double a = w * px[3];
          sum[0] += a * px[0];
          sum[1] += a * px[1];
          sum[2] += a * px[2];
          sum[3] += a;
        }
      }
    }
    for (std::uint32_t ox = 0; ox < out_w; ++ox) {
      const double* sum = sums.data() + static_cast<std::size_t>(ox) * 4;
      double area = 0;
      // The area counts transparent source pixels too, so they lower the alpha below.
      for (double w : columns[ox].weights) area += w;
      area *= area_y;
      std::uint8_t* px = out.pixels.data() + (static_cast<std::size_t>(oy) * out_w + ox) * 4;
      // Where the covered pixels are all transparent there is no alpha to divide by, and the
      // colour stays 0 as blank left it.
      if (sum[3] > 0) {
        for (int c = 0; c < 3; ++c)
          px[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c] / sum[3]), 0L, 255L));
      }
      px[3] = area > 0 ? static_cast<std::uint8_t>(std::clamp(std::lround(sum[3] / area), 0L, 255L)) : 0;
    }
  }
  return out;
}

}  // namespace sketvane::format
