// The ICC version 4.3 display profile that exports embed: an RGB monitor
// profile with the sRGB transfer curve and the document profile's
// colorants adapted to the connection white by the Bradford transform.
#include <cmath>
#include <limits>
#include <string_view>

#include "doc/paint/color_profile.hpp"
#include "render/encode/encoders_p.hpp"
#include "render/encode/image_encode.hpp"

namespace sketvane::render {
namespace encode_detail {

// At 0.9642 the scaled value is 63189.8, which rounds to 63190, or 0xF6D6 in the file.
std::int32_t s15_fixed16(double v) {
  if (!std::isfinite(v)) return 0;
  const double scaled = v * 65536.0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  // Both limits are tested before the cast, because converting a double outside the 32-bit range
  // is undefined behaviour.
  if (scaled <= lo) return std::numeric_limits<std::int32_t>::min();
  if (scaled >= hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::round(scaled));  // halves away from zero
}

// The result is inverse(B) × diag(target / source) × B, where B is the Bradford matrix: go to cone
// responses, scale each one by the ratio of the two whites, and come back. The source white
// therefore lands on the target white, up to rounding.
std::array<std::array<double, 3>, 3> d65_to_d50_bradford() {
  using M = std::array<std::array<double, 3>, 3>;
  constexpr M bradford{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
  const auto apply = [](const M& m, const std::array<double, 3>& v) {
    std::array<double, 3> out{};
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
    return out;
  };
  const auto invert = [](const M& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    M inv{};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        // The cofactor of (c, r), transposed.
        const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
        // The cyclic indices already carry the cofactor's sign, so no (−1)^(r+c) appears. For r =
        // 0, c = 1 this is m[2][1] × m[0][2] − m[2][2] × m[0][1], the negated minor.
        inv[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
      }
    }
    return inv;
  };
  constexpr double x = 0.3127, y = 0.3290;
  // Chromaticity to XYZ at Y = 1, about (0.9505, 1, 1.0891).
  const std::array<double, 3> source{x / y, 1.0, (1.0 - x - y) / y};
  const std::array<double, 3> target{0.9642, 1.0, 0.8249};
  const auto cone_source = apply(bradford, source);
  const auto cone_target = apply(bradford, target);
  M scaled = bradford;
  for (int r = 0; r < 3; ++r) {
    // Each gain multiplies a whole row, which is the diagonal matrix applied from the left;
    // scaling columns would give a different transform.
    for (int c = 0; c < 3; ++c) scaled[r][c] *= cone_target[r] / cone_source[r];
  }
  const M inverse = invert(bradford);
  M out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 3; ++k) out[r][c] += inverse[r][k] * scaled[k][c];
    }
  }
  return out;
}

}  // namespace encode_detail

namespace {

// Appends big-endian fields, the byte order of ICC files. Position is implied by what was written
// before, so calls must follow the layout of the structure.
class IccWriter {
 public:
  void u8(std::uint8_t v) { bytes.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v >> 8));
    u8(static_cast<std::uint8_t>(v));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v >> 16));
    u16(static_cast<std::uint16_t>(v));
  }
  void s15(double v) { u32(static_cast<std::uint32_t>(encode_detail::s15_fixed16(v))); }
  void text(std::string_view letters) { bytes.insert(bytes.end(), letters.begin(), letters.end()); }
  void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
  // Overwrites four bytes in place and never grows the buffer, so `at + 4` must not exceed the
  // size already written.
  void put_u32_at(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }

  EncodedBytes bytes;
};

constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

// One tag's data (without fill bytes).
using TagData = EncodedBytes;

// One record of two bytes per letter, starting at byte 28, right after the fixed fields. "sRGB"
// gives a length of 8 and 36 bytes in total. Each char becomes one 16-bit unit, so the text must
// be ASCII.
TagData mluc(std::string_view ascii) {
  IccWriter w;
  w.text("mluc");
  w.zeros(4);
  w.u32(1);   // records
  w.u32(12);  // record size
  w.text("enUS");
  w.u32(static_cast<std::uint32_t>(ascii.size() * 2));
  w.u32(28);
  for (char c : ascii) w.u16(static_cast<std::uint8_t>(c));  // UTF-16 big-endian
  return w.bytes;
}

TagData xyz(double x, double y, double z) {
  IccWriter w;
  w.text("XYZ ");
  w.zeros(4);
  w.s15(x);
  w.s15(y);
  w.s15(z);
  return w.bytes;
}

TagData chad(const std::array<std::array<double, 3>, 3>& m) {
  IccWriter w;
  w.text("sf32");
  w.zeros(4);
  for (const auto& row : m) {
    for (double v : row) w.s15(v);
  }
  return w.bytes;
}

// Function type 3: Y = (aX + b)^g for X ≥ d, else cX — the sRGB curve.
TagData srgb_curve() {
  IccWriter w;
  w.text("para");
  w.zeros(4);
  w.u16(3);
  w.zeros(2);
  // Written in the order g, a, b, c, d. The two branches meet at d, where both give about 0.0031.
  for (double v : {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}) w.s15(v);
  return w.bytes;
}

}  // namespace

EncodedBytes icc_profile(doc::ColorProfile profile) {
  const auto adapt = encode_detail::d65_to_d50_bradford();
  const doc::Matrix3 rgb_to_xyz = doc::profile_to_xyz(profile);
  // Column `column` of adapt × rgb_to_xyz: the XYZ of one full primary, moved to the connection
  // white.
  const auto colorant = [&](int column) {
    std::array<double, 3> v{};
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) v[r] += adapt[r][k] * rgb_to_xyz[k][column];
    }
    return xyz(v[0], v[1], v[2]);
  };
  const std::string_view name = profile == doc::ColorProfile::DisplayP3 ? "Display P3" : "sRGB";
  struct Tag {
    const char* signature;
    TagData data;
  };
  // The table and the data are both written in this order, so an entry's position here fixes its
  // offset.
  const Tag tags[] = {
      {"desc", mluc(name)},
      {"cprt", mluc("No copyright, use freely")},
      {"wtpt", xyz(kD50[0], kD50[1], kD50[2])},
      {"chad", chad(adapt)},
      {"rXYZ", colorant(0)},
      {"gXYZ", colorant(1)},
      {"bXYZ", colorant(2)},
      {"rTRC", srgb_curve()},
      {"gTRC", srgb_curve()},
      {"bTRC", srgb_curve()},
  };

  IccWriter w;
  w.u32(0);  // total size, set at the end
  w.u32(0);  // no preferred CMM
  w.bytes.insert(w.bytes.end(), {4, 0x30, 0, 0});
  w.text("mntr");
  w.text("RGB ");
  w.text("XYZ ");
  // The creation time is a constant and not the clock, so the same profile gives identical bytes
  // on every run.
  for (std::uint16_t v : {2026, 1, 1, 0, 0, 0}) w.u16(v);
  w.text("acsp");
  w.zeros(24);
  w.u32(0);  // perceptual
  w.s15(kD50[0]);
  w.s15(kD50[1]);
  w.s15(kD50[2]);
  // Brings the header to exactly 128 bytes, which the offsets below count on.
  w.zeros(48);

  // Must equal the number of entries in `tags`; otherwise the count and every offset in the table
  // are wrong.
  constexpr std::uint32_t kTagCount = 10;
  w.u32(kTagCount);
  // Data begins after the header, the count and 12 bytes per tag: 128 + 4 + 120 = 252.
  std::uint32_t offset = 128 + 4 + 12 * kTagCount;
  for (const Tag& tag : tags) {
    w.text(tag.signature);
    w.u32(offset);
    w.u32(static_cast<std::uint32_t>(tag.data.size()));
    // The table records the size without fill, but the next offset is rounded up to a multiple of
    // 4: 38 bytes of data would move it by 40.
    offset += static_cast<std::uint32_t>((tag.data.size() + 3) / 4 * 4);
  }
  for (const Tag& tag : tags) {
    w.bytes.insert(w.bytes.end(), tag.data.begin(), tag.data.end());
    // Has to pad exactly as the offsets were rounded. The outer % 4 turns a fill of 4 into 0 for
    // data that is already aligned.
    w.zeros((4 - tag.data.size() % 4) % 4);
  }
  w.put_u32_at(0, static_cast<std::uint32_t>(w.bytes.size()));
  return w.bytes;
}

}  // namespace sketvane::render
