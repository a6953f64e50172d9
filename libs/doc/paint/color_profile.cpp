/*
 * Converts colours and pixel buffers between sRGB and Display P3 and tells which of them the
 * target cannot hold. A conversion is one matrix on linear light, built from the profiles'
 * primaries through XYZ; an empty conversion means that both profiles are the same and nothing
 * changes. Single colours are decoded, multiplied and encoded in doubles. Pixel buffers take the
 * same path through shared lookup tables, after their premultiplied channels are made straight.
 */
#include "doc/paint/color_profile.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace sketvane::doc {

namespace {

// A point in the xy diagram. y must not be zero, since profile_to_xyz divides by it.
struct Chromaticity {
  double x;
  double y;
};

struct Primaries {
  Chromaticity red;
  Chromaticity green;
  Chromaticity blue;
};

constexpr Primaries srgb_primaries{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
constexpr Primaries p3_primaries{{0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}};
// D65 as an XYZ vector.
constexpr std::array<double, 3> white{0.3127 / 0.3290, 1.0, (1.0 - 0.3127 - 0.3290) / 0.3290};

// Two steps of an 8-bit channel, about 0.0078. Smaller overshoots, such as arithmetic noise at the
// edge of the gamut, do not count.
constexpr double kOutOfGamutMargin = 2.0 / 255.0;

double determinant(const Matrix3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The inverse by cofactors divided by the determinant.
Matrix3 inverse(const Matrix3& m) {
  // The matrix must have a determinant other than zero, or the entries stop being finite.
  const double k = 1.0 / determinant(m);
  Matrix3 r{};
  r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
  r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
  r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
  return r;
}

// The product applies b first and then a, which fixes the argument order in profile_conversion.
Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
  Matrix3 r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
  }
  return r;
}

std::array<double, 3> apply(const Matrix3& m, double r, double g, double b) {
  return {m[0][0] * r + m[0][1] * g + m[0][2] * b, m[1][0] * r + m[1][1] * g + m[1][2] * b,
          m[2][0] * r + m[2][1] * g + m[2][2] * b};
}

// From a stored component to linear light.
double decode(double c) {
  if (!std::isfinite(c)) return 0;
  // Clamping first means that the gamut tests judge a colour as the source profile can hold it,
  // not by stray values outside 0..1.
  c = std::clamp(c, 0.0, 1.0);
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// From linear light to a stored component.
double encode(double v) {
  // Values above 1 are not clamped and give results above 1, which channel_out_of_gamut relies on.
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// Whether one converted linear channel lies outside 0..1 by more than the
// margin, measured in encoded form.
bool channel_out_of_gamut(double v) {
  if (v < 0) {
    // The curve is mirrored for negative light so that the margin means the same on both sides:
    // -0.001 encodes to 0.0129 and is outside, -0.0005 to 0.0065 and is not.
    const double m = -v;
    const double mirrored = m <= 0.0031308 ? 12.92 * m : 1.055 * std::pow(m, 1.0 / 2.4) - 0.055;
    return mirrored > kOutOfGamutMargin;
  }
  if (v > 1) return encode(v) > 1.0 + kOutOfGamutMargin;
  return false;
}

bool any_out_of_gamut(const std::array<double, 3>& v) {
  return channel_out_of_gamut(v[0]) || channel_out_of_gamut(v[1]) || channel_out_of_gamut(v[2]);
}

// The channel i / 255 with the division done in 32-bit floats, as the
// pixel paths see it.
double byte_fraction(int i) { return static_cast<double>(static_cast<float>(i) / 255.0f); }

// Spares the pixel loops a power function per channel. Decoding is indexed by the straight byte,
// in floats for convert_pixels and in doubles for gamut_mask; encode8 is indexed by linear light
// in steps of 1/4095.
struct PixelTables {
  std::array<float, 256> decode32{};
  std::array<double, 256> decode64{};
  std::array<std::uint8_t, 4096> encode8{};

  PixelTables() {
    for (int i = 0; i < 256; ++i) {
      decode64[static_cast<std::size_t>(i)] = decode(byte_fraction(i));
      decode32[static_cast<std::size_t>(i)] = static_cast<float>(decode64[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < 4096; ++i) {
      const float encoded = static_cast<float>(encode(static_cast<double>(i) / 4095.0));
      const float scaled = std::round(encoded * 255.0f);
      encode8[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
    }
  }
};

const PixelTables& pixel_tables() {
  // Built on the first call and only read afterwards; the language makes that first initialization
  // safe between threads.
  static const PixelTables tables;
  return tables;
}

// The straight (not premultiplied) channel of a premultiplied one.
int unpremultiply(int c, int alpha) {
  if (alpha == 255) return c;
  // alpha must not be zero, which both callers rule out. Adding half of it rounds to nearest: 64
  // at alpha 128 gives (16320 + 64) / 128 = 128. The minimum catches a channel larger than its
  // alpha, which would exceed 255.
  return std::min(255, (c * 255 + alpha / 2) / alpha);
}

}  // namespace

// Case, spaces, hyphens and underscores do not matter, so "Display P3" and "display-p3" both
// become "displayp3".
std::optional<ColorProfile> parse_color_profile(std::string_view text) {
  std::string key;
  for (char c : text) {
    if (c == ' ' || c == '-' || c == '_') continue;
    key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  if (key == "srgb") return ColorProfile::Srgb;
  if (key == "p3" || key == "displayp3") return ColorProfile::DisplayP3;
  return std::nullopt;
}

Matrix3 profile_to_xyz(ColorProfile profile) {
  const Primaries& p = profile == ColorProfile::DisplayP3 ? p3_primaries : srgb_primaries;
  const auto column = [](Chromaticity c) {
    return std::array<double, 3>{c.x / c.y, 1.0, (1.0 - c.x - c.y) / c.y};
  };
  const std::array<std::array<double, 3>, 3> columns{column(p.red), column(p.green), column(p.blue)};
  Matrix3 primaries{};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) primaries[row][col] = columns[col][row];
  }
  // The primaries fix only the direction of each column. These factors set the lengths so that
  // red, green and blue at 1 add up to the white point.
  const auto scale = apply(inverse(primaries), white[0], white[1], white[2]);
  Matrix3 out = primaries;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) out[row][col] *= scale[col];
  }
  return out;
}

std::optional<ColorConversion> profile_conversion(ColorProfile from, ColorProfile to) {
  if (from == to) return std::nullopt;
  // Reads from right to left: source to XYZ, then XYZ to target.
  return ColorConversion{multiply(inverse(profile_to_xyz(to)), profile_to_xyz(from))};
}

Color ColorConversion::convert_color(const std::optional<ColorConversion>& conversion, Color color) {
  if (!conversion) return color;
  const auto linear = apply(conversion->matrix, decode(color.r), decode(color.g), decode(color.b));
  const auto store = [](double v) {
    // Light below zero is cut before encoding; light above 1 is cut by clamp_unit afterwards.
    if (!std::isfinite(v) || v < 0) v = 0;
    return clamp_unit(static_cast<float>(encode(v)));
  };
  return Color{store(linear[0]), store(linear[1]), store(linear[2]), clamp_unit(color.a)};
}

bool ColorConversion::out_of_gamut(const std::optional<ColorConversion>& conversion, Color color) {
  if (!conversion) return false;
  return any_out_of_gamut(apply(conversion->matrix, decode(color.r), decode(color.g), decode(color.b)));
}

void ColorConversion::convert_pixels(const std::optional<ColorConversion>& conversion,
                                     std::span<std::uint8_t> pixels) {
  if (!conversion) return;
  const PixelTables& tables = pixel_tables();
  std::array<std::array<float, 3>, 3> m{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(conversion->matrix[i][j]);
  }
  // Bytes after the last whole pixel stay untouched: of 10 bytes, 8 are converted.
  const std::size_t whole = pixels.size() / 4 * 4;
  for (std::size_t at = 0; at < whole; at += 4) {
    std::uint8_t* px = pixels.data() + at;
    const int alpha = px[3];
    // A fully transparent pixel has no colour to recover, and unpremultiply would divide by zero.
    if (alpha == 0) continue;
    std::array<float, 3> in{};
    // All three channels are read before any is written, because each output depends on all the
    // inputs.
    for (int c = 0; c < 3; ++c) in[c] = tables.decode32[static_cast<std::size_t>(unpremultiply(px[c], alpha))];
    for (int c = 0; c < 3; ++c) {
      const float v = std::clamp(m[c][0] * in[0] + m[c][1] * in[1] + m[c][2] * in[2], 0.0f, 1.0f);
      // v lies in 0..1 after the clamp, so the index stays within 0..4095.
      const auto index = static_cast<std::size_t>(std::round(v * 4095.0f));
      const int byte = tables.encode8[index];
      // Premultiplies again, rounded to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      px[c] = static_cast<std::uint8_t>(alpha == 255 ? byte : (byte * alpha + 127) / 255);
    }
  }
}

// Gives one byte per whole pixel, 1 where the converted colour is out of gamut. Transparent pixels
// and an empty conversion leave 0.
std::vector<std::uint8_t> gamut_mask(const std::optional<ColorConversion>& conversion,
                                     std::span<const std::uint8_t> pixels) {
  std::vector<std::uint8_t> mask(pixels.size() / 4, 0);
  if (!conversion) return mask;
  const PixelTables& tables = pixel_tables();
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const std::uint8_t* px = pixels.data() + i * 4;
    const int alpha = px[3];
    if (alpha == 0) continue;
    const auto channel = [&](int c) {
      return tables.decode64[static_cast<std::size_t>(unpremultiply(px[c], alpha))];
    };
    mask[i] = any_out_of_gamut(apply(conversion->matrix, channel(0), channel(1), channel(2))) ? 1 : 0;
  }
  return mask;
}

}  // namespace sketvane::doc
