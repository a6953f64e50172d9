/*
 * Checks what makes two requests share an entry, what is left out of the caches, when a full cache
 * is emptied and how threads share it. The caches outlive a single test, so the fixture empties
 * them before and after each one; the entry counts in the tests rely on that. Sharing is proved by
 * comparing pixmap pointers, colour handling by comparing pixels.
 */
#include <gtest/gtest.h>

#include <thread>

#include "doc/paint/color_profile.hpp"
#include "render/image/cache.hpp"
#include "render/image/image_test_support.hpp"

namespace sketvane::render {
namespace {

doc::ImageValue entry_of(testing::Bytes bytes) {
  doc::ImageValue v;
  v.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  return v;
}

doc::ImageFilters exposure(float v) {
  doc::ImageFilters f;
  f.exposure = v;
  return f;
}

class ImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_image_caches(); }
  void TearDown() override { clear_image_caches(); }
  // Two opaque pixels with no profile chunk added, so the image counts as untagged.
  const doc::ImageValue png = entry_of(testing::encode_png(2, 1, {200, 100, 50, 255, 10, 20, 30, 255}));
};

TEST_F(ImageCacheTest, FiltersToThreeDecimalsShareOneEntry) {
  // 0.1231 and 0.1234 both round to 0.123, while 0.1236 below rounds to 0.124. Cutting off the
  // digits instead would put all three in one entry.
  auto a = image_pixmap("k", &png, exposure(0.1231f), doc::ColorProfile::Srgb);
  auto b = image_pixmap("k", &png, exposure(0.1234f), doc::ColorProfile::Srgb);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(image_cache_size(), 1u);
  auto c = image_pixmap("k", &png, exposure(0.1236f), doc::ColorProfile::Srgb);
  EXPECT_NE(c.get(), a.get());
  EXPECT_EQ(image_cache_size(), 2u);
  // A cached entry is found even when the store no longer has the image.
  EXPECT_EQ(image_pixmap("k", nullptr, exposure(0.1234f), doc::ColorProfile::Srgb).get(), a.get());
}

TEST_F(ImageCacheTest, EachDocumentProfileGetsItsOwnPixels) {
  auto srgb = image_pixmap("k", &png, {}, doc::ColorProfile::Srgb);
  auto p3 = image_pixmap("k", &png, {}, doc::ColorProfile::DisplayP3);
  ASSERT_TRUE(srgb && p3);
  EXPECT_EQ(image_cache_size(), 2u);
  EXPECT_EQ(srgb->pixels, (PixelBytes{200, 100, 50, 255, 10, 20, 30, 255}));
  // The untagged image is taken as sRGB and converted like any colour.
  PixelBytes expected = srgb->pixels;
  doc::ColorConversion::convert_pixels(
      doc::profile_conversion(doc::ColorProfile::Srgb, doc::ColorProfile::DisplayP3), expected);
  EXPECT_EQ(p3->pixels, expected);
  EXPECT_NE(p3->pixels, srgb->pixels);
}

TEST_F(ImageCacheTest, FiltersApplyBeforeTheProfileConversion) {
  auto bright = image_pixmap("k", &png, exposure(0.5f), doc::ColorProfile::Srgb);
  ASSERT_TRUE(bright);
  EXPECT_EQ(bright->pixels[0], 255);  // 200 × 2 clamps
  // 10 × 2 stays in range, so this pixel shows the factor itself, which the clamped one hides.
  EXPECT_EQ(bright->pixels[4], 20);
}

TEST_F(ImageCacheTest, MissingAndBrokenImagesAreNotCached) {
  // Only the first four bytes of a PNG signature, so there is no header to read.
  const doc::ImageValue broken = entry_of({0x89, 'P', 'N', 'G'});
  // A well-formed file that is expected to be refused for its 20000-pixel side.
  const doc::ImageValue wide = entry_of(testing::encode_png(20000, 1, testing::fill_rgba(20000, 1, 5, 5, 5)));
  // Its bytes pointer stays null, unlike the null entry used for the missing image.
  doc::ImageValue empty;
  // The second round shows that a failure leaves nothing behind that would change the next answer.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(image_pixmap("missing", nullptr, {}, doc::ColorProfile::Srgb), nullptr);
    EXPECT_EQ(image_pixmap("broken", &broken, {}, doc::ColorProfile::Srgb), nullptr);
    EXPECT_EQ(image_pixmap("wide", &wide, {}, doc::ColorProfile::Srgb), nullptr);
    EXPECT_EQ(image_pixmap("empty", &empty, {}, doc::ColorProfile::Srgb), nullptr);
  }
  EXPECT_EQ(image_cache_size(), 0u);
}

TEST_F(ImageCacheTest, InsertingThe258thKeyEmptiesTheCache) {
  // The limit is tested as "more than 256" before an insertion: the 257th key still finds 256
  // entries and is added, and the 258th finds 257 and empties the map first.
  for (int i = 0; i < 257; ++i) ASSERT_TRUE(image_pixmap(std::to_string(i), &png, {}, doc::ColorProfile::Srgb));
  EXPECT_EQ(image_cache_size(), 257u);
  auto kept = image_pixmap("0", &png, {}, doc::ColorProfile::Srgb);  // a hit inserts nothing
  EXPECT_EQ(image_cache_size(), 257u);
  ASSERT_TRUE(image_pixmap("257", &png, {}, doc::ColorProfile::Srgb));
  EXPECT_EQ(image_cache_size(), 1u);
  // A dropped entry lives on while someone draws it.
  EXPECT_EQ(kept->width, 2u);
}

TEST_F(ImageCacheTest, ProfileNamesAreCachedIncludingNone) {
  const doc::ImageValue srgb = entry_of(testing::encode_png(1, 1, {1, 2, 3, 255}, testing::png_chunk("sRGB", {0})));
  EXPECT_EQ(image_profile_name("a", &png), std::nullopt);
  EXPECT_EQ(image_profile_name("b", &srgb), "sRGB");
  EXPECT_EQ(image_profile_name("missing", nullptr), std::nullopt);
  // The none of "a" counts as an entry; the missing image does not.
  EXPECT_EQ(profile_name_cache_size(), 2u);
  // The cached none and name come back without the bytes.
  EXPECT_EQ(image_profile_name("a", nullptr), std::nullopt);
  EXPECT_EQ(image_profile_name("b", nullptr), "sRGB");
  // Starting from 2 entries, the first 255 names bring the map to 257. The 256th finds it over the
  // limit, empties it and stays as the only entry.
  for (int i = 0; i < 256; ++i) image_profile_name("n" + std::to_string(i), &png);
  EXPECT_EQ(profile_name_cache_size(), 1u);
}

TEST_F(ImageCacheTest, ThreadsDecodingTogetherAllGetPixels) {
  std::vector<std::thread> threads;
  std::vector<std::shared_ptr<const ImagePixmap>> results(4);
  // The vector has its full size before the threads start, and each thread writes only its own
  // slot, so the results need no lock.
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] { results[i] = image_pixmap("k", &png, {}, doc::ColorProfile::Srgb); });
  // Joining comes before the results are read; it is what makes the threads' writes visible here.
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pixels[0], 200);
  }
  // Several threads may have decoded and inserted the same key, yet it takes up one entry.
  EXPECT_EQ(image_cache_size(), 1u);
}

}  // namespace
}  // namespace sketvane::render
