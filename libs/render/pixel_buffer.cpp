/*
 * Makes transparent pixel buffers within the renderer's size limits and converts a buffer's
 * colours to sRGB in place.
 */
#include "render/pixel_buffer.hpp"

#include "doc/paint/color_profile.hpp"

namespace sketvane::render {

std::optional<PixelBuffer> PixelBuffer::make(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0 || width >= kMaxRasterWidth || height >= kMaxRasterWidth) return std::nullopt;
  // Both sides are below 2^29 here, so the product stays under 2^58 and cannot overflow 64 bits.
  if (width * height > std::uint64_t{kMaxSide} * kMaxSide) return std::nullopt;
  PixelBuffer out;
  out.width = static_cast<std::uint32_t>(width);
  out.height = static_cast<std::uint32_t>(height);
  out.pixels.assign(width * height * 4, 0);
  return out;
}

void PixelBuffer::to_srgb(doc::ColorProfile profile) {
  const auto conversion = doc::profile_conversion(profile, doc::ColorProfile::Srgb);
  if (!conversion) return;
  doc::ColorConversion::convert_pixels(conversion, pixels);
}

}  // namespace sketvane::render
