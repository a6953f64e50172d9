#pragma once
// The raster renderer's image: premultiplied RGBA8, rows top to bottom.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "doc/paint/color.hpp"
#include "geom/transform.hpp"

namespace sketvane::render {

// The largest side of a picture or layer the renderer makes.
inline constexpr std::uint32_t kMaxSide = 16384;
// Widths from here on cannot be addressed with a signed 32-bit row stride.
inline constexpr std::uint64_t kMaxRasterWidth = std::uint64_t{1} << 29;

// (a × b + 127) / 255 in integers: the one rounding of every product of two
// 8-bit values.
constexpr std::uint8_t mul255(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// std::round(v) clamped to 0 … 255, as a byte (0 for NaN), without the
// library call the baseline instruction set needs for the rounding: the
// whole part, plus one when what is left is at least a half; both are
// exact in double.
inline std::uint8_t rounded_byte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  const auto whole = static_cast<std::uint32_t>(v);
  return static_cast<std::uint8_t>(whole + (v - whole >= 0.5 ? 1 : 0));
}

// std::lround(v) without the library call: the whole part toward zero,
// then one further out when what is left is at least a half (both exact in
// double). Past ±2^62, and for NaN, the library's own.
inline std::int64_t rounded_whole(double v) {
  if (!(v < 0x1p62 && v > -0x1p62)) return std::lround(v);
  const auto whole = static_cast<std::int64_t>(v);
  const double rest = v - static_cast<double>(whole);
  return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

// An allocator whose elements made without a value are left unset: for
// stores whose maker writes every element.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <class U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// A picture's bytes: resizing leaves the bytes it adds unset, for pictures
// whose maker writes every byte (make() clears its own).
using PixelBytes = std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t>>;

struct PixelBuffer {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  // width × height × 4 bytes: R, G, B, A, colour premultiplied by alpha.
  PixelBytes pixels;

  // A transparent buffer; none for a side of 0, a width of 2^29 or more, or
  // more than kMaxSide × kMaxSide pixels (the rasteriser's own limits).
  static std::optional<PixelBuffer> make(std::uint64_t width, std::uint64_t height);

  std::uint8_t* row(std::uint32_t y) { return pixels.data() + std::size_t{y} * width * 4; }
  const std::uint8_t* row(std::uint32_t y) const { return pixels.data() + std::size_t{y} * width * 4; }
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return row(y) + std::size_t{x} * 4; }

  // Converts the pixel values in place from the profile to sRGB; alpha is
  // untouched and nothing happens for sRGB.
  void to_srgb(doc::ColorProfile profile);
};

// The area to draw: the page point shown at the top-left pixel, device pixels
// per page unit and the size in pixels.
struct CanvasViewport {
  double x = 0;
  double y = 0;
  double zoom = 1;
  std::uint32_t width = 1;
  std::uint32_t height = 1;

  // p ↦ (p − (x, y)) × zoom, with no snapping to whole pixels.
  geom::Transform view_transform() const { return {zoom, 0, 0, zoom, -x * zoom, -y * zoom}; }
};

}  // namespace sketvane::render
