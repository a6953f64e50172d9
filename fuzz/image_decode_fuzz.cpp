// The decoders of image paints: the first byte picks the entry (decode into
// an sRGB or a Display P3 document, the profile name, the GIF frames); the
// rest is the image file. Whatever comes out keeps its promised shape: sides
// of 1..16384 with one RGBA quadruple per pixel, colour never above alpha,
// frames of one size with positive delays.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.hpp"
#include "render/image/animation.hpp"
#include "render/image/decode.hpp"

namespace render = sketvane::render;
namespace doc = sketvane::doc;

namespace {

void check_pixmap(const render::ImagePixmap& p) {
  SKETVANE_FUZZ_CHECK(p.width >= 1 && p.width <= 16384 && p.height >= 1 && p.height <= 16384);
  SKETVANE_FUZZ_CHECK(p.pixels.size() == std::size_t{p.width} * p.height * 4);
  for (std::size_t i = 0; i < p.pixels.size(); i += 4) {
    const std::uint8_t a = p.pixels[i + 3];
    SKETVANE_FUZZ_CHECK(p.pixels[i] <= a && p.pixels[i + 1] <= a && p.pixels[i + 2] <= a);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
    case 1: {
      const auto profile = data[0] % 4 == 0 ? doc::ColorProfile::Srgb : doc::ColorProfile::DisplayP3;
      if (auto decoded = render::decode_image(rest, profile)) check_pixmap(decoded->pixmap);
      return 0;
    }
    case 2: {
      const auto profile = render::read_image_profile(rest);
      if (profile.name) SKETVANE_FUZZ_CHECK(profile.name->size() <= 64 * 4);
      return 0;
    }
    default: {
      auto frames = render::decode_gif_frames(rest);
      if (!frames) return 0;
      SKETVANE_FUZZ_CHECK(frames->size() >= 2 && frames->size() <= render::kMaxGifFrames);
      for (const auto& [pixmap, delay] : *frames) {
        check_pixmap(pixmap);
        SKETVANE_FUZZ_CHECK(pixmap.width == frames->front().first.width);
        SKETVANE_FUZZ_CHECK(delay > 0);
      }
      return 0;
    }
  }
}
