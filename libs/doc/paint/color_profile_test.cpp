/*
 * Tests colour profiles in stages: names are parsed, profiles give matrices, and matrices convert
 * single colours and then 8-bit pixel buffers. Most tests build their conversions with
 * profile_conversion and hand the optional on unopened, so an absent conversion runs through the
 * same calls as a real one. The expected values are written out by hand and build on each other:
 * the red that the colour test expects reappears as bytes in the pixel test. The tests share no
 * mutable state.
 */
#include "doc/paint/color_profile.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

// Fed in both as an alpha and as a blue component; in each case the expected result is the one
// that 0 would give.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// The tolerance is absolute, so entries expected to be 0 are checked as strictly as the large
// ones. EXPECT_NEAR does not stop the test, so one run reports each wrong entry with its row and
// column.
void expect_matrix_near(const Matrix3& got, const Matrix3& want, double tolerance) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], want[i][j], tolerance) << i << "," << j;
  }
}

// Only spaces, hyphens and underscores are dropped, so a leading tab makes the name unknown. What
// remains must match as a whole: "display p3x" becomes "displayp3x" and is refused.
TEST(ColorProfileParse, NamesWithAnySeparatorAndCase) {
  const struct {
    std::string text;
    std::optional<ColorProfile> expected;
  } cases[] = {
      {"srgb", ColorProfile::Srgb},          {"sRGB ", ColorProfile::Srgb},
      {"S-R_G B", ColorProfile::Srgb},       {"Display P3", ColorProfile::DisplayP3},
      {"display-p3", ColorProfile::DisplayP3}, {"DISPLAY_P3", ColorProfile::DisplayP3},
      {"p3", ColorProfile::DisplayP3},       {"displayP3", ColorProfile::DisplayP3},
      {"adobe rgb", std::nullopt},           {"\tsrgb", std::nullopt},
      {"", std::nullopt},                    {"display p3x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_color_profile(c.text), c.expected) << c.text;
}

// Constants rounded to ten decimals are off by up to 5e-11, so a tolerance of 1e-10 leaves little
// room for computing error. Each row of the two conversion matrices sums to 1 within that
// rounding, for example 1.2249401763 - 0.2249401763, and this is what keeps white and greys
// unchanged. The zeros in the third column mean that source blue adds nothing to red or green.
TEST(ColorProfileMatrices, MatchThePublishedValues) {
  // Ten decimals, as published with the primaries.
  expect_matrix_near(profile_to_xyz(ColorProfile::Srgb),
                     Matrix3{{{0.4123907993, 0.3575843394, 0.1804807884},
                              {0.2126390059, 0.7151686788, 0.0721923154},
                              {0.0193308187, 0.1191947798, 0.9505321522}}},
                     1e-10);
  expect_matrix_near(profile_to_xyz(ColorProfile::DisplayP3),
                     Matrix3{{{0.4865709486, 0.2656676932, 0.1982172852},
                              {0.2289745641, 0.6917385218, 0.0792869141},
                              {0.0000000000, 0.0451133819, 1.0439443689}}},
                     1e-10);
  const auto p3_to_srgb = profile_conversion(ColorProfile::DisplayP3, ColorProfile::Srgb);
  // Has to be the fatal form: the next statement dereferences the optional, which is undefined
  // when it is empty.
  ASSERT_TRUE(p3_to_srgb);
  expect_matrix_near(p3_to_srgb->matrix,
                     Matrix3{{{1.2249401763, -0.2249401763, 0},
                              {-0.0420569547, 1.0420569547, 0},
                              {-0.0196375546, -0.0786360456, 1.0982736001}}},
                     1e-10);
  const auto srgb_to_p3 = profile_conversion(ColorProfile::Srgb, ColorProfile::DisplayP3);
  ASSERT_TRUE(srgb_to_p3);
  expect_matrix_near(srgb_to_p3->matrix,
                     Matrix3{{{0.8224619687, 0.1775380313, 0},
                              {0.0331941989, 0.9668058011, 0},
                              {0.0170826307, 0.0723974407, 0.9105199286}}},
                     1e-10);
  EXPECT_FALSE(profile_conversion(ColorProfile::Srgb, ColorProfile::Srgb));
  EXPECT_FALSE(profile_conversion(ColorProfile::DisplayP3, ColorProfile::DisplayP3));
}

// P3 red becomes linear (1.2249, -0.0421, -0.0196) in sRGB, which is clamped to (1, 0, 0) and
// reported as out of gamut. The input 2, -1, NaN is first brought to 1, 0, 0 and so gives the same
// P3 colour as plain sRGB red. Without a conversion there is no clamping at all, and even an alpha
// of 3 comes back as it was.
TEST(ColorConversionColor, ConvertsClampsAndTestsTheGamut) {
  const auto to_srgb = profile_conversion(ColorProfile::DisplayP3, ColorProfile::Srgb);
  const auto to_p3 = profile_conversion(ColorProfile::Srgb, ColorProfile::DisplayP3);
  const struct {
    const char* name;
    std::optional<ColorConversion> conversion;
    Color in;
    Color out;
    // Concerns the converted colour, not the input: components of 2 and -1 still expect false,
    // because they are clamped before the matrix is applied.
    bool out_of_gamut;
  } cases[] = {
      {"p3 red to srgb", to_srgb, {1, 0, 0, 1}, {1, 0, 0, 1}, true},
      {"srgb red to p3", to_p3, {1, 0, 0, 1}, {0.9175f, 0.2003f, 0.1386f, 1}, false},
      {"white stays white", to_p3, {1, 1, 1, 1}, {1, 1, 1, 1}, false},
      {"alpha is clamped", to_p3, {0, 0, 0, 1.5f}, {0, 0, 0, 1}, false},
      {"NaN alpha is 0", to_p3, {0, 0, 0, nan_f}, {0, 0, 0, 0}, false},
      {"components are clamped first", to_p3, {2, -1, nan_f, 0.5f}, {0.9175f, 0.2003f, 0.1386f, 0.5f}, false},
      {"no conversion keeps the colour", std::nullopt, {2, -1, 0.5f, 3}, {2, -1, 0.5f, 3}, false},
  };
  for (const auto& c : cases) {
    const Color got = ColorConversion::convert_color(c.conversion, c.in);
    // The expected components carry four decimals, so 5e-5 is half a unit in their last place.
    EXPECT_NEAR(got.r, c.out.r, 5e-5) << c.name;
    EXPECT_NEAR(got.g, c.out.g, 5e-5) << c.name;
    EXPECT_NEAR(got.b, c.out.b, 5e-5) << c.name;
    // Alpha is compared exactly because it is at most clamped and does not pass through the matrix
    // or the transfer curve.
    EXPECT_EQ(got.a, c.out.a) << c.name;
    EXPECT_EQ(ColorConversion::out_of_gamut(c.conversion, c.in), c.out_of_gamut) << c.name;
  }
}

// The trip starts in sRGB because the sRGB to P3 matrix has no negative entries and its rows sum
// to 1, so components in 0..1 stay there and nothing is clamped. Starting from P3 would lose
// colours such as pure red, which the first step clamps.
TEST(ColorConversionColor, RoundTripThroughTheOtherProfile) {
  const auto to_srgb = profile_conversion(ColorProfile::DisplayP3, ColorProfile::Srgb);
  const auto to_p3 = profile_conversion(ColorProfile::Srgb, ColorProfile::DisplayP3);
  for (float r : {0.0f, 0.1f, 0.5f, 0.9f}) {
    for (float g : {0.0f, 0.3f, 1.0f}) {
      const Color c{r, g, 0.7f, 1};
      const Color back = ColorConversion::convert_color(to_srgb, ColorConversion::convert_color(to_p3, c));
      EXPECT_NEAR(back.r, c.r, 1e-5);
      EXPECT_NEAR(back.g, c.g, 1e-5);
      EXPECT_NEAR(back.b, c.b, 1e-5);
    }
  }
}

// Takes the buffer by value, so the in-place conversion works on a copy and the caller's vector
// can be used again for comparison.
std::vector<std::uint8_t> converted(const std::optional<ColorConversion>& conversion,
                                    std::vector<std::uint8_t> pixels) {
  ColorConversion::convert_pixels(conversion, pixels);
  return pixels;
}

TEST(ColorConversionPixels, PremultipliedBuffersAndMasks) {
  const auto to_srgb = profile_conversion(ColorProfile::DisplayP3, ColorProfile::Srgb);
  const auto to_p3 = profile_conversion(ColorProfile::Srgb, ColorProfile::DisplayP3);

  // Opaque sRGB red in P3, from the colour path: (0.9175, 0.2003, 0.1386).
  const auto red = converted(to_p3, {255, 0, 0, 255});
  // Each byte is the component times 255, rounded: 0.9175 gives 233.96 and so 234, 0.2003 gives 51
  // and 0.1386 gives 35.
  EXPECT_EQ(red, (std::vector<std::uint8_t>{234, 51, 35, 255}));

  // A premultiplied pixel converts as its straight colour and is multiplied
  // back: (64, 0, 0, 128) is (128, 0, 0) at half alpha.
  const auto opaque = converted(to_p3, {128, 0, 0, 255});
  const auto half = converted(to_p3, {64, 0, 0, 128});
  // Adding 127 before the division rounds to the nearest byte. A channel of 255 would give (32640
  // + 127) / 255 = 128, so no premultiplied channel ends above its alpha.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(half[c], (opaque[c] * 128 + 127) / 255) << c;
  EXPECT_EQ(half[3], 128);

  // Transparent pixels and a trailing partial pixel are left alone.
  EXPECT_EQ(converted(to_p3, {200, 10, 10, 0, 1, 2, 3}), (std::vector<std::uint8_t>{200, 10, 10, 0, 1, 2, 3}));
  // Without a conversion nothing changes.
  EXPECT_EQ(converted(std::nullopt, {255, 0, 0, 255}), (std::vector<std::uint8_t>{255, 0, 0, 255}));

  // Greys map to themselves in both directions (the white points agree).
  for (int v = 0; v < 256; v += 15) {
    // The loop counts in int and narrows only here. A byte counter would wrap from 255 to 14 and
    // the loop would never end.
    const auto b = static_cast<std::uint8_t>(v);
    EXPECT_EQ(converted(to_srgb, {b, b, b, 255}), (std::vector<std::uint8_t>{b, b, b, 255})) << v;
  }

  const std::vector<std::uint8_t> pixels{255, 0, 0, 255,  // P3 red: outside sRGB
                                         128, 0, 0, 128,  // the same red at half alpha
                                         255, 0, 0, 0,    // transparent: never marked
                                         90, 90, 90, 255,  // grey: inside
                                         255, 0};          // partial pixel
  // Four entries for 18 bytes, since the last two form no whole pixel. The second pixel is marked
  // like the first because 128 over an alpha of 128 is full red once the alpha is divided out.
  EXPECT_EQ(gamut_mask(to_srgb, pixels), (std::vector<std::uint8_t>{1, 1, 0, 0}));
  // The same bytes read as sRGB are all inside P3, so the mask depends on the direction and not on
  // the bytes alone.
  EXPECT_EQ(gamut_mask(to_p3, pixels), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // An absent conversion still yields one entry per whole pixel, not an empty mask.
  EXPECT_EQ(gamut_mask(std::nullopt, pixels), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace sketvane::doc
