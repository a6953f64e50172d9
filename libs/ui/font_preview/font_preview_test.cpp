// Font previews: the cache key, the face a family is shown in, the sample
// rendered by the program's own renderer, the native-size placement and
// the cache with its worker thread, budget, failures and size limit.

#include "ui/font_preview/font_preview.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <thread>

#include "ui/assets_panel/asset_thumbnails.hpp"

namespace sketvane::ui {
namespace {

// Each case starts from the same base style, so a failing line points to the input that the key
// wrongly ignores or includes.
TEST(FontPreviewKey, CoversWhatChangesThePicture) {
  doc::TextStyle a;
  const std::uint64_t key = font_preview_key(a, "Inter", 2.0f);
  doc::TextStyle b = a;
  b.fills = std::vector<doc::Paint>{};
  b.link = "https://example.com";
  b.style_id = "S:1";
  EXPECT_EQ(font_preview_key(b, "Inter", 2.0f), key) << "fills, link and style id share one entry";
  EXPECT_NE(font_preview_key(a, "Inter", 1.0f), key) << "another pixel density is another entry";
  doc::TextStyle c = a;
  c.font_style = "Bold";
  EXPECT_NE(font_preview_key(c, "Inter", 2.0f), key);
  doc::TextStyle d = a;
  d.variations = {{"wght", 700}};
  EXPECT_NE(font_preview_key(d, "Inter", 2.0f), key);
  EXPECT_NE(font_preview_key(a, "Inte", 2.0f), key);
}

TEST(FontPreview, FaceScaleAndPlacement) {
  // The regular face wins although it is second, and comes back in the list's own spelling.
  EXPECT_EQ(family_preview_face(std::vector<std::string>{"Bold", "REGULAR"}), "REGULAR");
  EXPECT_EQ(family_preview_face(std::vector<std::string>{"Bold"}), "Bold");
  EXPECT_FALSE(family_preview_face({}));
  EXPECT_EQ(preview_scale(4.0f), 3.0);
  EXPECT_EQ(preview_scale(0.5f), 1.0);
  EXPECT_EQ(preview_scale(2.0f), 2.0);

  const struct {
    std::uint32_t w, h;
    float ppp, max_w, max_h;
    NativeImage want;
  } cases[] = {
      // 260 × 40 pixels at 2 pixels per point within 100 × 26 points.
      {260, 40, 2.0f, 100, 26, {100, 20, 100.0f / 130.0f, 0, 1}},
      // Treated as 0.5 pixels per point below that.
      {10, 10, 0.25f, 100, 100, {20, 20, 1, 0, 1}},
      // Too tall: equal parts cut at top and bottom.
      {10, 40, 1.0f, 100, 20, {10, 20, 1, 0.25f, 0.75f}},
      // A negative or NaN limit counts as 0.
      {10, 10, 1.0f, -5, std::nanf(""), {0, 0, 0, 0.5f, 0.5f}},
      // At 4 pixels per point a scale-3 sample shows at three quarters.
      {300, 60, 4.0f, 400, 60, {75, 15, 1, 0, 1}},
  };
  // The comparison is exact, with no tolerance, so the expected fractions are written as the same
  // float divisions that native_image does. In the third case (40 - 20) / 2 / 40 gives 0.25 for
  // the top edge.
  for (const auto& c : cases) EXPECT_EQ(native_image(c.w, c.h, c.ppp, c.max_w, c.max_h), c.want) << c.w << "x" << c.h;
}

TEST(FontPreview, RendersWhiteGlyphsOnTransparency) {
  doc::TextStyle style;
  style.font_family = "Caladea";
  style.font_size = 13;
  // With the family check on, an image also proves that the database answered with this family's
  // own face.
  const auto image = render_font_preview(style, "Caladea", 2.0, true);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->rgba.size(), std::size_t{image->width} * image->height * 4);
  // Straight alpha: wherever a glyph covers a pixel its colour is white.
  int max_alpha = 0, transparent = 0, not_white = 0;
  for (std::size_t i = 0; i + 3 < image->rgba.size(); i += 4) {
    const int alpha = image->rgba[i + 3];
    max_alpha = std::max(max_alpha, alpha);
    if (alpha == 0) ++transparent;
    // Faint pixels are left out because 8-bit rounding spoils their colour: alpha 3 with a stored
    // colour of 2 comes back as 170, not 255. The bound of 240 leaves room for the smaller error
    // at higher alpha.
    if (alpha > 32 && (image->rgba[i] < 240 || image->rgba[i + 1] < 240 || image->rgba[i + 2] < 240)) ++not_white;
  }
  // A nearly opaque pixel and a clear one together show that glyphs were drawn and the background
  // was not filled. Without them a blank image would pass the colour check.
  EXPECT_GT(max_alpha, 200);
  EXPECT_GT(transparent, 0);
  EXPECT_EQ(not_white, 0);
  EXPECT_LE(image->width, 400u * 2) << "at most 400 points wide";

  style.font_family = "No Such Family";
  EXPECT_FALSE(render_font_preview(style, "No Such Family", 2.0, true)) << "another family stands in: no preview";
  style.font_family = "Caladea";
  // The space is skipped by the check, so the last character alone causes the refusal.
  EXPECT_FALSE(render_font_preview(style, "Caladea \u4E2D", 2.0, true)) << "a character the face lacks";
}

// Textures counted instead of uploaded.
class CountingTextures : public ThumbnailTextures {
 public:
  // The cache owns this object and destroys it, so the counter is shared with the test, which can
  // read it at any time.
  explicit CountingTextures(std::shared_ptr<std::atomic<int>> live) : live_(std::move(live)) {}
  std::uint64_t create(const ColorImage&) override {
    ++*live_;
    return ++next_;
  }
  void destroy(std::uint64_t) override { --*live_; }

 private:
  std::shared_ptr<std::atomic<int>> live_;
  std::uint64_t next_ = 0;
};

// The cache is declared last and so destroyed first. Its destructor joins the worker before the
// mutex, condition variable and counters that the callbacks use are gone.
struct CacheFixture : ::testing::Test {
  std::shared_ptr<std::atomic<int>> live = std::make_shared<std::atomic<int>>(0);
  std::atomic<int> renders{0};
  std::mutex mutex;
  std::condition_variable woken;
  int wakes = 0;
  std::unique_ptr<FontPreviewCache> cache;

  void SetUp() override {
    cache = std::make_unique<FontPreviewCache>(
        [this](const FontPreviewCache::Job& job) -> std::optional<ColorImage> {
          // Counted on the worker while the test thread reads it, hence the atomic.
          ++renders;
          if (job.text == "fails") return std::nullopt;
          // Four pixels of four bytes make the 16.
          return ColorImage{2, 2, std::vector<std::uint8_t>(16, 255)};
        },
        [this] {
          std::lock_guard lock(mutex);
          ++wakes;
          woken.notify_all();
        },
        std::make_unique<CountingTextures>(live));
  }
  FontPreviewCache::Job job(std::uint64_t key, std::string text = "x") {
    FontPreviewCache::Job j;
    j.key = key;
    j.text = std::move(text);
    return j;
  }
  // Waits for the worker to finish `n` jobs in all; the generous bound is
  // for a loaded machine, not a speed goal.
  void await(int n) {
    // The cache wakes after sending each result, so once `wakes` reaches n, that many results are
    // ready for upload_finished. The predicate also covers wakes that came before the wait began.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(60), [&] { return wakes >= n; }));
  }
};

TEST_F(CacheFixture, BudgetFailuresAndUploads) {
  std::size_t budget = 0;
  EXPECT_EQ(cache->find_or_request(job(1), budget).state, FontPreviewCache::Lookup::OutOfBudget);
  EXPECT_FALSE(cache->waiting()) << "without budget nothing is sent or remembered";

  budget = 4;
  // Keys 1 to 4 use up the budget and key 5 is turned away. Key 1 can be sent now because its
  // earlier refusal left no trace.
  for (std::uint64_t k = 1; k <= 5; ++k) (void)cache->find_or_request(job(k, k == 2 ? "fails" : "x"), budget);
  EXPECT_EQ(budget, 0u) << "four renders a frame";
  await(4);
  // Four results are ready, so calls with limits of 3 and 4 take 3 and then the last 1. The
  // failure counts towards the limit but makes no texture.
  EXPECT_EQ(cache->upload_finished(3), 3u) << "at most the limit is uploaded a frame";
  EXPECT_EQ(cache->upload_finished(4), 1u);
  EXPECT_EQ(*live, 3) << "one failed";
  std::size_t none = 0;
  EXPECT_EQ(cache->find_or_request(job(1), none).state, FontPreviewCache::Lookup::Ready);
  EXPECT_EQ(cache->find_or_request(job(2, "fails"), none).state, FontPreviewCache::Lookup::Failed)
      << "a failure is remembered and costs no budget";
  // The two lookups after the upload were answered from the entries and started no render.
  EXPECT_EQ(renders, 4);
}

TEST_F(CacheFixture, PastTheLimitTheCacheStartsAgain) {
  std::size_t budget = kFontPreviewCacheMax + 2;
  // The budget matches the 2002 keys, 0 to 2001, so each one is sent.
  for (std::uint64_t k = 0; k <= kFontPreviewCacheMax + 1; ++k) (void)cache->find_or_request(job(k), budget);
  await(static_cast<int>(kFontPreviewCacheMax) + 2);
  // The first call takes 2000 results and the second the remaining 2, the last of which empties
  // the cache. The third takes none and ends the loop, but frees the retired textures first.
  while (cache->upload_finished(kFontPreviewCacheMax) > 0) {
  }
  EXPECT_EQ(cache->size(), 1u) << "with 2001 entries the next new one empties the cache and is its only entry";
  (void)cache->upload_finished(1);
  EXPECT_EQ(*live, 1) << "the dropped textures are freed a frame later";
}

}  // namespace
}  // namespace sketvane::ui
