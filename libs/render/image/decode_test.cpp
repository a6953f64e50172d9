#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>

#include "render/image/decode.hpp"
#include "render/image/image_test_support.hpp"

namespace sketvane::render {
namespace {

using testing::Bytes;
using testing::TestProfile;

// Four straight pixels: opaque red, half-transparent green, transparent,
// opaque white.
const Bytes kQuad{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 0, 0, 255, 255, 255, 255};

std::span<const std::uint8_t> span(const Bytes& b) { return {b.data(), b.size()}; }

std::vector<int> pixels_of(const ImagePixmap& p) { return {p.pixels.begin(), p.pixels.end()}; }

TEST(ImageDecode, LosslessFormatsGivePremultipliedPixels) {
  // Green at alpha 128 premultiplies to (255 × 128 + 127) / 255 = 128.
  const std::vector<int> expected{255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0, 255, 255, 255, 255};
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"png", testing::encode_png(2, 2, kQuad)},
      {"png 16-bit interlaced", testing::encode_png(2, 2, kQuad, {}, false, true)},
      {"webp", testing::encode_webp(2, 2, kQuad)},
      {"tiff", testing::encode_tiff(2, 2, kQuad)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_image(span(c.bytes), doc::ColorProfile::Srgb);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->untagged);
    EXPECT_EQ(decoded->pixmap.width, 2u);
    EXPECT_EQ(decoded->pixmap.height, 2u);
    EXPECT_EQ(pixels_of(decoded->pixmap), expected);
  }
}

TEST(ImageDecode, JpegGreyPngAndGifStill) {
  const Bytes grey = testing::fill_rgba(8, 8, 90, 90, 90);
  auto jpeg = decode_image(span(testing::encode_jpeg(8, 8, testing::fill_rgba(8, 8, 200, 40, 10))),
                           doc::ColorProfile::Srgb);
  ASSERT_TRUE(jpeg.has_value());
  EXPECT_NEAR(jpeg->pixmap.pixels[0], 200, 3);
  EXPECT_NEAR(jpeg->pixmap.pixels[1], 40, 3);
  EXPECT_EQ(jpeg->pixmap.pixels[3], 255);

  auto png = decode_image(span(testing::encode_png(8, 8, grey, {}, true)), doc::ColorProfile::Srgb);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ((std::vector<int>{png->pixmap.pixels[0], png->pixmap.pixels[1], png->pixmap.pixels[2],
                              png->pixmap.pixels[3]}),
            (std::vector<int>{90, 90, 90, 255}));

  // A 1 × 1 24-bit BMP: rows of B, G, R padded to four bytes.
  Bytes bmp{'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
  bmp.resize(54, 0);
  bmp.insert(bmp.end(), {30, 20, 10, 0});
  auto bmp_image = decode_image(span(bmp), doc::ColorProfile::Srgb);
  ASSERT_TRUE(bmp_image.has_value());
  EXPECT_EQ(pixels_of(bmp_image->pixmap), (std::vector<int>{10, 20, 30, 255}));

  // A GIF that states no screen takes its first frame's size.
  Bytes screenless = testing::encode_gif(3, 1, {{0, 0, 3, 1, {0, 1, 2}}});
  screenless[6] = screenless[7] = screenless[8] = screenless[9] = 0;
  auto sized = decode_image(span(screenless), doc::ColorProfile::Srgb);
  ASSERT_TRUE(sized.has_value());
  EXPECT_EQ(sized->pixmap.width, 3u);
  EXPECT_EQ(sized->pixmap.pixels[4 + 1], 255);

  // The first frame of a GIF, its transparent index left clear.
  testing::GifTestFrame frame{0, 0, 2, 1, {2, 3}, 0, 0, 3};
  auto gif = decode_image(span(testing::encode_gif(2, 1, {frame})), doc::ColorProfile::Srgb);
  ASSERT_TRUE(gif.has_value());
  EXPECT_EQ(pixels_of(gif->pixmap), (std::vector<int>{0, 0, 255, 255, 0, 0, 0, 0}));
}

TEST(ImageDecode, BrokenAndOversizedImagesAreRefused) {
  const Bytes png = testing::encode_png(16, 16, testing::fill_rgba(16, 16, 1, 2, 3));
  const Bytes jpeg = testing::encode_jpeg(16, 16, testing::fill_rgba(16, 16, 1, 2, 3));
  const Bytes gif = testing::encode_gif(4, 4, {{0, 0, 4, 4, std::vector<std::uint8_t>(16, 1)}});
  // A header that claims 4000 × 4000 pixels over the data of a 16 × 16 image.
  Bytes lying = png;
  lying[16] = 0, lying[17] = 0, lying[18] = 0x0F, lying[19] = 0xA0;
  lying[20] = 0, lying[21] = 0, lying[22] = 0x0F, lying[23] = 0xA0;
  const std::uint32_t crc = testing::crc32_of(lying.data() + 12, 17);
  for (int i = 0; i < 4; ++i) lying[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  // A GIF whose screen says 20000 pixels wide.
  Bytes wide_gif = gif;
  wide_gif[6] = 20000 & 0xFF, wide_gif[7] = 20000 >> 8;
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"unknown", {'h', 'e', 'l', 'l', 'o'}},
      {"bmp", {'B', 'M', 0, 0, 0, 0}},
      {"png cut in its data", Bytes(png.begin(), png.begin() + static_cast<long>(png.size()) - 30)},
      {"png cut in its header", Bytes(png.begin(), png.begin() + 20)},
      {"png lying header", lying},
      {"png 20000 wide", testing::encode_png(20000, 1, testing::fill_rgba(20000, 1, 0, 0, 0))},
      {"jpeg cut", Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size()) / 2)},
      {"gif cut", Bytes(gif.begin(), gif.begin() + 30)},
      {"gif 20000 wide", wide_gif},
      {"webp cut", [] {
         Bytes webp = testing::encode_webp(4, 4, testing::fill_rgba(4, 4, 9, 9, 9));
         webp.resize(20);
         return webp;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decode_image(span(c.bytes), doc::ColorProfile::Srgb).has_value());
  }
}

TEST(ImageDecode, StraightPixelsUnderTheCallersLimits) {
  const Bytes png = testing::encode_png(2, 2, kQuad);
  auto image = decode_straight_rgba(span(png), 2, 16);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(std::vector<std::uint8_t>(image->rgba.begin(), image->rgba.end()), kQuad);
  EXPECT_FALSE(decode_straight_rgba(span(png), 1, 1 << 20).has_value());
  EXPECT_FALSE(decode_straight_rgba(span(png), 16, 15).has_value());
}

TEST(ImageDecode, PremultiplyRoundsAndChecksSizes) {
  auto p = premultiply_pixmap(1, 1, {200, 100, 51, 128});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(pixels_of(*p), (std::vector<int>{100, 50, 26, 128}));
  EXPECT_FALSE(premultiply_pixmap(0, 1, {}).has_value());
  EXPECT_FALSE(premultiply_pixmap(16385, 1, PixelBytes(16385 * 4)).has_value());
  EXPECT_FALSE(premultiply_pixmap(2, 1, PixelBytes(4)).has_value());
}

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes png_with(const Bytes& chunks) { return testing::encode_png(1, 1, {128, 128, 128, 255}, chunks); }

Bytes gama(std::uint32_t v) { return testing::png_chunk("gAMA", testing::be32_values({v})); }

Bytes chrm(std::initializer_list<std::uint32_t> v) { return testing::png_chunk("cHRM", testing::be32_values(v)); }

TEST(ImageProfile, NamesFromPngChunksAndEmbeddedProfiles) {
  const Bytes srgb_chunk = testing::png_chunk("sRGB", {0});
  const Bytes adobe_points = chrm({31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000});
  const Bytes srgb_points = chrm({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000});
  const Bytes pixels = testing::fill_rgba(2, 2, 10, 20, 30);
  const struct {
    const char* name;
    Bytes bytes;
    std::optional<std::string> expected;
  } cases[] = {
      {"png sRGB chunk", png_with(srgb_chunk), "sRGB"},
      {"png gAMA 45455", png_with(gama(45455)), "sRGB"},
      {"png gAMA 45455, sRGB cHRM", png_with(cat(gama(45455), srgb_points)), "sRGB"},
      {"png gAMA 45455, other cHRM", png_with(cat(gama(45455), adobe_points)), "Gamma 2.20"},
      {"png gAMA 100000", png_with(gama(100000)), "Gamma 1.00"},
      {"png gAMA 0", png_with(gama(0)), std::nullopt},
      {"png gAMA 2000000", png_with(gama(2000000)), std::nullopt},
      {"png untagged", png_with({}), std::nullopt},
      {"png iCCP wins",
       testing::encode_png(2, 2, pixels, cat(testing::png_chunk("iCCP", [] {
                             // name, NUL, method 0, zlib stream of the profile
                             const Bytes icc = testing::make_icc(TestProfile::DisplayP3, "Display P3");
                             Bytes data{'p', '3', 0, 0};
                             uLongf size = compressBound(icc.size());
                             Bytes z(size);
                             compress(z.data(), &size, icc.data(), icc.size());
                             data.insert(data.end(), z.begin(), z.begin() + static_cast<long>(size));
                             return data;
                           }()), gama(100000))),
       "Display P3"},
      {"jpeg empty description", testing::encode_jpeg(2, 2, pixels, testing::make_icc(TestProfile::Srgb, "")),
       ""},
      {"jpeg control characters",
       testing::encode_jpeg(2, 2, pixels, testing::make_icc(TestProfile::Srgb, "\x01 My\tprofile \x7f ")),
       "Myprofile"},
      {"jpeg untagged", testing::encode_jpeg(2, 2, pixels), std::nullopt},
      // A profile over 4 MiB is ignored without being parsed.
      {"jpeg oversized profile", testing::encode_jpeg(2, 2, pixels, [] {
         Bytes icc = testing::make_icc(TestProfile::Srgb, "Too long");
         icc.resize(0x400001);
         return icc;
       }()),
       std::nullopt},
      {"webp", testing::encode_webp(2, 2, pixels, testing::make_icc(TestProfile::DisplayP3, "Wide")), "Wide"},
      {"tiff", testing::encode_tiff(2, 2, pixels, testing::make_icc(TestProfile::Srgb, "Tiff profile")),
       "Tiff profile"},
      {"gif", testing::encode_gif(1, 1, {{0, 0, 1, 1, {0}}}), std::nullopt},
      {"not an image", {'x'}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_image_profile(span(c.bytes)).name, c.expected);
  }
}

// An older-style description's ASCII part often holds UTF-8; where it is
// not valid UTF-8 the Unicode part names the profile.
TEST(ImageProfile, OlderStyleDescriptionsReadAsUtf8ElseUnicode) {
  const struct {
    const char* what;
    std::string ascii;
    std::u16string unicode;
    std::string expected;
  } cases[] = {
      {"UTF-8 in the ASCII part", "Caf\u00e9 \u00c9cran", u"Caf\u00e9 \u00c9cran", "Caf\u00e9 \u00c9cran"},
      {"UTF-8 kept over a different Unicode part", "Caf\u00e9", u"Other", "Caf\u00e9"},
      {"Latin-1 bytes give way to the Unicode part", "Caf\xe9 \xc9" "cran", u"Caf\u00e9 \u00c9cran \U0001F5A5",
       "Caf\u00e9 \u00c9cran \U0001F5A5"},
      {"plain ASCII", "Monitor", u"", "Monitor"},
      {"neither readable", "\xff", u"", ""},
  };
  const Bytes pixels = testing::fill_rgba(2, 2, 10, 20, 30);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes jpeg = testing::encode_jpeg(2, 2, pixels, testing::make_icc_text_description(c.ascii, c.unicode));
    EXPECT_EQ(read_image_profile(span(jpeg)).name, c.expected);
  }
}

TEST(ImageProfile, LongNamesKeepSixtyFourCharacters) {
  const std::string long_name(70, 'x');
  const Bytes jpeg = testing::encode_jpeg(1, 1, {1, 2, 3, 255}, testing::make_icc(TestProfile::Srgb, long_name));
  EXPECT_EQ(read_image_profile(span(jpeg)).name, std::string(64, 'x'));
}

TEST(ImageDecode, EmbeddedProfilesConvertIntoTheDocumentProfile) {
  const Bytes orange = testing::fill_rgba(2, 2, 230, 120, 20);
  // A linear-curve PNG (gAMA 1.0): mid grey 128 is lighter in sRGB.
  auto linear = decode_image(span(png_with(gama(100000))), doc::ColorProfile::Srgb);
  ASSERT_TRUE(linear.has_value());
  EXPECT_FALSE(linear->untagged);
  EXPECT_NEAR(linear->pixmap.pixels[0], 188, 2);

  // An sRGB-tagged image is unchanged in an sRGB document...
  const Bytes tagged = testing::encode_png(2, 2, orange, testing::png_chunk("sRGB", {0}));
  auto same = decode_image(span(tagged), doc::ColorProfile::Srgb);
  ASSERT_TRUE(same.has_value());
  EXPECT_TRUE(same->untagged);
  EXPECT_EQ(same->pixmap.pixels[0], 230);

  // ...and a Display P3 image in a Display P3 document stays as it is, while
  // in an sRGB document its orange becomes more saturated.
  const Bytes p3 = testing::encode_webp(2, 2, orange, testing::make_icc(TestProfile::DisplayP3, "P3"));
  auto in_p3 = decode_image(span(p3), doc::ColorProfile::DisplayP3);
  auto in_srgb = decode_image(span(p3), doc::ColorProfile::Srgb);
  ASSERT_TRUE(in_p3.has_value() && in_srgb.has_value());
  EXPECT_FALSE(in_p3->untagged);
  EXPECT_NEAR(in_p3->pixmap.pixels[0], 230, 1);
  EXPECT_NEAR(in_p3->pixmap.pixels[1], 120, 1);
  EXPECT_GT(in_srgb->pixmap.pixels[0], 240);
  EXPECT_LT(in_srgb->pixmap.pixels[2], 10);

  // A grey profile on a colour image is ignored; on a grey image it is used.
  const Bytes grey_icc = testing::make_icc(TestProfile::Grey, "Grey");
  auto colour = decode_image(span(testing::encode_jpeg(2, 2, orange, grey_icc)), doc::ColorProfile::Srgb);
  ASSERT_TRUE(colour.has_value());
  EXPECT_TRUE(colour->untagged);
  auto grey = decode_image(span(testing::encode_jpeg(2, 2, testing::fill_rgba(2, 2, 100, 100, 100), grey_icc, true)),
                           doc::ColorProfile::Srgb);
  ASSERT_TRUE(grey.has_value());
  EXPECT_FALSE(grey->untagged);
}

}  // namespace
}  // namespace sketvane::render
