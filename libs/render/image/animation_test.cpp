#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/tree/document_test_fixture.hpp"
#include "render/image/animation.hpp"
#include "render/image/cache.hpp"
#include "render/image/image_test_support.hpp"

namespace sketvane::render {
namespace {

using testing::GifTestFrame;

// Red, green, blue frames of 2 × 1 pixels with delays of 0, 10 and 50 ms.
testing::Bytes three_frames() {
  return testing::encode_gif(2, 1, {{0, 0, 2, 1, {0, 0}, 0}, {0, 0, 2, 1, {1, 1}, 1}, {0, 0, 2, 1, {2, 2}, 5}});
}

doc::ImageValue entry_of(testing::Bytes bytes) {
  doc::ImageValue v;
  v.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  return v;
}

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_animation_cache();
    clear_image_caches();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(AnimationTest, DelaysBelowTwentyMillisecondsShowForATenth) {
  auto frames = decode_gif_frames(three_frames());
  ASSERT_TRUE(frames.has_value());
  ASSERT_EQ(frames->size(), 3u);
  EXPECT_DOUBLE_EQ((*frames)[0].second, 0.1);
  EXPECT_DOUBLE_EQ((*frames)[1].second, 0.1);
  EXPECT_DOUBLE_EQ((*frames)[2].second, 0.05);
  EXPECT_EQ((*frames)[1].first.pixels[1], 255);
  const Animation a = prepare_frames(std::move(*frames), {}, doc::ColorProfile::Srgb);
  ASSERT_EQ(a.end_times.size(), 3u);
  EXPECT_DOUBLE_EQ(a.end_times[0], 0.1);
  EXPECT_DOUBLE_EQ(a.end_times[1], 0.2);
  EXPECT_DOUBLE_EQ(a.end_times[2], 0.25);
}

TEST_F(AnimationTest, FrameAtATime) {
  const doc::ImageValue gif = entry_of(three_frames());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // -1: the still image (none); otherwise the frame's red, green or blue.
  const struct {
    double time;
    int channel;
  } cases[] = {{0.2, 2}, {0.15, 1}, {0.05, -1}, {0.3, -1}, {0.45, 2}, {0, -1}, {-1, -1}, {nan, -1}, {inf, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    auto frame = image_frame_at("g", &gif, {}, doc::ColorProfile::Srgb, c.time);
    if (c.channel < 0) {
      EXPECT_EQ(frame, nullptr);
      continue;
    }
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->pixels[static_cast<std::size_t>(c.channel)], 255);
  }
  EXPECT_EQ(animation_cache_size(), 1u);
  EXPECT_EQ(image_frame_at("missing", nullptr, {}, doc::ColorProfile::Srgb, 0.2), nullptr);
  EXPECT_EQ(animation_cache_size(), 1u);
}

TEST_F(AnimationTest, CompositionKeepsDisposesAndRestores) {
  // Frame 1 fills red; frame 2 draws blue on the left with a transparent
  // right pixel and is then cleared (disposal 2); frame 3 draws white on the
  // right and restores what was before it (disposal 3); frame 4 draws
  // nothing new.
  const auto bytes = testing::encode_gif(
      2, 1,
      {{0, 0, 2, 1, {0, 0}, 10}, {0, 0, 2, 1, {2, 3}, 10, 2, 3}, {1, 0, 1, 1, {3}, 10, 3}, {0, 0, 1, 1, {1}, 10, 0, 1}});
  auto frames = decode_gif_frames(bytes);
  ASSERT_TRUE(frames.has_value());
  ASSERT_EQ(frames->size(), 4u);
  auto px = [&](std::size_t f) {
    const auto& p = (*frames)[f].first.pixels;
    return std::vector<int>(p.begin(), p.end());
  };
  EXPECT_EQ(px(0), (std::vector<int>{255, 0, 0, 255, 255, 0, 0, 255}));
  EXPECT_EQ(px(1), (std::vector<int>{0, 0, 255, 255, 255, 0, 0, 255}));
  EXPECT_EQ(px(2), (std::vector<int>{0, 0, 0, 0, 255, 255, 255, 255}));
  EXPECT_EQ(px(3), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(AnimationTest, StillsBrokenFramesAndBudgets) {
  const auto one = testing::encode_gif(2, 1, {{0, 0, 2, 1, {0, 0}, 10}});
  EXPECT_FALSE(decode_gif_frames(one).has_value());
  EXPECT_FALSE(decode_gif_frames(testing::encode_png(1, 1, {1, 1, 1, 255})).has_value());
  // A GIF cut inside its fourth frame keeps the three before it.
  auto four = testing::encode_gif(2, 1,
                                  {{0, 0, 2, 1, {0, 0}, 10},
                                   {0, 0, 2, 1, {1, 1}, 10},
                                   {0, 0, 2, 1, {2, 2}, 10},
                                   {0, 0, 2, 1, {3, 3}, 10}});
  ASSERT_GT(four.size(), 6u);
  auto cut = decode_gif_frames(std::span<const std::uint8_t>(four.data(), four.size() - 6));
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->size(), 3u);
  // 8192 × 8192 is over the 33,554,432-pixel canvas limit; 4096 × 4096
  // keeps 134,217,728 / 67,108,864 = 2 frames.
  std::vector<GifTestFrame> dots(3, GifTestFrame{0, 0, 1, 1, {1}, 10});
  EXPECT_FALSE(decode_gif_frames(testing::encode_gif(8192, 8192, dots)).has_value());
  auto big = decode_gif_frames(testing::encode_gif(4096, 4096, dots));
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->size(), 2u);
}

TEST_F(AnimationTest, ByteBudgetEmptiesTheCache) {
  // Each animation holds two 4096 × 4096 frames: 128 MiB. Two fit in the
  // 256 MiB budget; the third empties the map before it goes in.
  const doc::ImageValue big =
      entry_of(testing::encode_gif(4096, 4096, std::vector<GifTestFrame>(2, GifTestFrame{0, 0, 1, 1, {1}, 10})));
  ASSERT_NE(animated_image("a", &big, {}, doc::ColorProfile::Srgb), nullptr);
  ASSERT_NE(animated_image("b", &big, {}, doc::ColorProfile::Srgb), nullptr);
  EXPECT_EQ(animation_cache_size(), 2u);
  ASSERT_NE(animated_image("c", &big, {}, doc::ColorProfile::Srgb), nullptr);
  EXPECT_EQ(animation_cache_size(), 1u);
}

TEST_F(AnimationTest, EntryLimitAndCachedNone) {
  const doc::ImageValue still = entry_of(testing::encode_png(1, 1, {1, 1, 1, 255}));
  for (int i = 0; i < 257; ++i) EXPECT_EQ(animated_image(std::to_string(i), &still, {}, doc::ColorProfile::Srgb), nullptr);
  EXPECT_EQ(animation_cache_size(), 257u);
  animated_image("next", &still, {}, doc::ColorProfile::Srgb);
  EXPECT_EQ(animation_cache_size(), 1u);
}

TEST_F(AnimationTest, StateOfASubtree) {
  doc::testing::TestDoc t;
  auto add_image = [&](const std::string& key, double x) {
    const doc::NodeId id = t.add(doc::NodeType::Rectangle, t.page, x, 0, 10, 10);
    doc::ImagePaint image;
    image.image = key;
    doc::Paint paint;
    paint.kind = image;
    t.edit(id).fills = {paint};
    return id;
  };
  EXPECT_EQ(animation_state(t.doc, t.page, 0.2), std::nullopt);
  t.doc.images.insert_or_assign("one", entry_of(testing::encode_gif(1, 1, {{0, 0, 1, 1, {0}, 10}})));
  add_image("one", 0);
  EXPECT_EQ(animation_state(t.doc, t.page, 0.2), std::nullopt);

  t.doc.images.insert_or_assign("three", entry_of(three_frames()));
  t.doc.images.insert_or_assign("slow", entry_of(testing::encode_gif(
      1, 1, {{0, 0, 1, 1, {0}, 100}, {0, 0, 1, 1, {1}, 100}})));  // end times 1, 2
  add_image("three", 20);
  const doc::NodeId slow = add_image("slow", 40);
  // At 0.2: frame 2 of the first (next change at 0.25), frame 0 of the
  // second (next change at 1).
  auto state = animation_state(t.doc, t.page, 0.2);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->signature, 3u * 31 + 1);
  EXPECT_NEAR(state->next_change, 0.05, 1e-9);
  // Before the start every animation is at frame 0 and changes at its
  // first end time.
  state = animation_state(t.doc, t.page, 0);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->signature, 1u * 31 + 1);
  EXPECT_DOUBLE_EQ(state->next_change, 0.1);
  // Hidden layers and hidden paints do not count.
  t.edit(slow).visible = false;
  state = animation_state(t.doc, t.page, 0.2);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->signature, 3u);
}

}  // namespace
}  // namespace sketvane::render
