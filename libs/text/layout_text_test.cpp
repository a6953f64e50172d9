/*
 * Checks the layout entry points and the cache behind them mostly by comparing pointers: the same
 * pointer means a layout was reused, a different one that it was built or stored apart. The cache
 * is shared by the whole process, so the tests that compare pointers or counts start by clearing
 * it. Texts above the 32768-byte threshold exercise the path where several keys and threads share
 * one shaping, and short ones the plain path. The last tests cover font fallback and the
 * coordinates of variable fonts.
 */
#include "text/layout_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <latch>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "text/layout_cache.hpp"
#include "text/layout_generation.hpp"
#include "text/shape_paragraphs.hpp"
#include "text/variation_coords.hpp"

// Entry points and the layout cache over the process-wide font database. The
// tests never index installed fonts (nothing here calls FontDatabase::load),
// so only the built-in fonts take part.

namespace sketvane::text {
namespace {

doc::TextData text_of(const std::string& characters, double size = 16) {
  doc::TextData t;
  t.characters = characters;
  t.style.font_size = size;
  return t;
}

// Assigns through a TextData reference, so just that part of the node's text kind is replaced.
doc::Node text_node(doc::TextData text, double width, double height) {
  auto node = doc::Node::make(1, doc::NodeKind::of_type(doc::NodeType::Text), "Text", width, height);
  static_cast<doc::TextData&>(*node.as<doc::NodeKind::Text>()) = std::move(text);
  return node;
}

TEST(LayoutText, SharedFromTheCacheUntilTheRecordChanges) {
  clear_layout_cache();
  auto t = text_of("shared layout");
  auto a = layout_text(t, 200.0, std::nullopt);
  auto b = layout_text(t, 200.0, std::nullopt);
  EXPECT_EQ(a.get(), b.get());
  auto spaced = t;
  spaced.paragraph_spacing = 4;  // not in the digest
  // This text lands in the same bucket as t, so the comparison of the whole text is what tells
  // them apart.
  EXPECT_NE(layout_text(spaced, 200.0, std::nullopt).get(), a.get());
  EXPECT_NE(layout_text(t, 200.0, 50.0).get(), a.get()) << "a box height is another key";
  EXPECT_NE(layout_text(t, std::nullopt, std::nullopt).get(), a.get());
  EXPECT_EQ(layout_text(t, 200.0, std::nullopt).get(), a.get());

  // Read just before the clear, because the counter belongs to the process and other tests advance
  // it too.
  auto generation = text_layout_generation();
  clear_layout_cache();
  EXPECT_EQ(text_layout_generation(), generation + 1);
  EXPECT_EQ(layout_cache_size(), 0u);
  auto c = layout_text(t, 200.0, std::nullopt);
  // The test still holds a, so the new layout cannot reuse its address and the comparison means
  // something.
  EXPECT_NE(c.get(), a.get()) << "shaped again after a clear";

  // A NaN never matches, so such a text is shaped every time.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Both temporaries live until the end of the statement, so two separate layouts cannot share an
  // address here.
  EXPECT_NE(layout_text(t, nan, std::nullopt).get(), layout_text(t, nan, std::nullopt).get());
}

TEST(LayoutCache, BucketLimitAndFlush) {
  clear_layout_cache();
  // Texts differing only in paragraph spacing share a digest.
  std::vector<doc::TextData> texts;
  // Nine is one more than kLayoutBucketLimit.
  for (int i = 0; i < 9; ++i) {
    texts.push_back(text_of("same digest"));
    texts.back().paragraph_spacing = i;
  }
  const auto digest = layout_key_digest({texts[0], std::nullopt, std::nullopt});
  for (int i = 0; i < 9; ++i) {
    TextLayoutKey key{texts[i], std::nullopt, std::nullopt};
    ASSERT_EQ(layout_key_digest(key), digest);
    // An empty layout is enough, since the cache stores the pointer and does not look inside.
    store_layout(key, digest, std::make_shared<const TextLayout>());
  }
  EXPECT_EQ(layout_cache_size(), 8u) << "the ninth replaced the oldest; the count stays";
  // Text 0 was stored first, so it stood at the front of the bucket and was the one evicted.
  EXPECT_FALSE(cached_layout({texts[0], std::nullopt, std::nullopt}, digest));
  for (int i = 1; i < 9; ++i) EXPECT_TRUE(cached_layout({texts[i], std::nullopt, std::nullopt}, digest)) << i;

  // Storing a key that is already there keeps the stored layout and hands
  // the caller its own.
  auto mine = std::make_shared<const TextLayout>();
  // Holding the stored layout keeps it distinct from mine, so the next two checks can tell which
  // of them comes back.
  auto stored = *cached_layout({texts[5], std::nullopt, std::nullopt}, digest);
  EXPECT_EQ(store_layout({texts[5], std::nullopt, std::nullopt}, digest, mine).get(), mine.get());
  EXPECT_EQ(cached_layout({texts[5], std::nullopt, std::nullopt}, digest)->get(), stored.get());

  // The whole cache is emptied when it holds the limit before a store.
  clear_layout_cache();
  auto empty = std::make_shared<const TextLayout>();
  doc::TextData t;
  // The numbers give 32768 different keys, so no store is dropped as a duplicate. They share one
  // empty layout, which keeps filling the cache cheap.
  for (std::size_t i = 0; i < kLayoutCacheLimit; ++i) {
    t.characters = std::to_string(i);
    TextLayoutKey key{t, std::nullopt, std::nullopt};
    store_layout(key, layout_key_digest(key), empty);
  }
  // Reaching the limit does not flush by itself; the next store does.
  EXPECT_EQ(layout_cache_size(), kLayoutCacheLimit);
  t.characters = "one more";
  TextLayoutKey key{t, std::nullopt, std::nullopt};
  store_layout(key, layout_key_digest(key), empty);
  // The store found 32768 entries, emptied the cache and then added its own, which leaves 1.
  EXPECT_EQ(layout_cache_size(), 1u);
  // Leaves no full cache behind for the tests that follow.
  clear_layout_cache();
}

TEST(LayoutCache, DigestCoversBitPatterns) {
  auto t = text_of("bits");
  auto d = [&](std::optional<double> w) { return layout_key_digest({t, w, std::nullopt}); };
  // The two zeros are equal as numbers but differ in the sign bit, and the digest reads bits.
  EXPECT_NE(d(0.0), d(-0.0));
  // The presence flag written before the value makes this difference.
  EXPECT_NE(d(std::nullopt), d(0.0));
  // nextafter gives the neighbouring double, the smallest change a width can have.
  EXPECT_NE(d(100.0), d(std::nextafter(100.0, 200.0)));
  EXPECT_EQ(d(100.0), d(100.0));
}

TEST(LayoutText, ManyThreadsShareOneLayout) {
  clear_layout_cache();
  auto t = text_of("threads agree on one layout");
  std::vector<TextLayoutPtr> got(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i) {
    // Each thread writes its own element and the vector is not resized, so the results need no
    // lock.
    threads.emplace_back([&, i] { got[i] = layout_text(t, 120.0, std::nullopt); });
  }
  for (auto& th : threads) th.join();
  // This text is far below 32768 bytes, so threads that miss together may each shape a copy. The
  // contents are compared and not the pointers for that reason.
  for (const auto& g : got) EXPECT_EQ(g->lines.size(), got[0]->lines.size());
  EXPECT_EQ(layout_text(t, 120.0, std::nullopt)->glyphs.size(), got[0]->glyphs.size());
}

// The bands of a picture ask for a long text all at once: it is shaped
// once, every thread gets that one layout, and it is the layout that
// shaping the text directly gives.
TEST(LayoutText, ALongTextAskedForAtOnceIsShapedOnce) {
  clear_layout_cache();
  std::string words;
  while (words.size() < 60'000) words += "long texts are shaped once, however many ask. ";
  const auto t = text_of(words);
  std::vector<TextLayoutPtr> got(8);
  // Holds the threads back until all eight have started, so that their requests are likely to
  // overlap.
  std::latch start(static_cast<std::ptrdiff_t>(got.size()));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      // text_of leaves the text sizing its own width, so layout_text drops the 300 and the threads
      // meet on the key without a width. Each then stores the shared layout under the key with 300
      // as well.
      got[i] = layout_text(t, 300.0, std::nullopt);
    });
  }
  for (auto& th : threads) th.join();
  // Holds whichever way a thread arrives: one that comes during the shaping waits for its result,
  // and one that comes later finds it in the cache.
  for (const auto& g : got) EXPECT_EQ(g.get(), got[0].get());
  // Shaped past the cache with the width still given, so agreement also shows that dropping the
  // width changed nothing for this text.
  const TextLayout direct = shape_paragraphs(t, 300.0, std::nullopt);
  EXPECT_EQ(got[0]->glyphs.size(), direct.glyphs.size());
  EXPECT_EQ(got[0]->lines.size(), direct.lines.size());
  EXPECT_EQ(got[0]->width, direct.width);
  EXPECT_EQ(got[0]->height, direct.height);
  EXPECT_EQ(layout_text(t, 300.0, std::nullopt).get(), got[0].get()) << "and it is the cached one";
}

// A box height only truncates, so a long text that does not truncate is
// measured (no box height) and drawn (in its box) from one layout, and one
// that truncates still gets its own, cut at the box.
TEST(LayoutText, ALongTextInItsBoxSharesTheLayoutOfItsWidth) {
  clear_layout_cache();
  std::string words;
  while (words.size() < 40'000) words += "measured and drawn from one layout. ";
  auto t = text_of(words);
  t.auto_resize = doc::TextAutoResize::Height;
  const TextLayoutPtr measured = layout_text(t, 300.0, std::nullopt);
  // The box height is dropped for a text that does not truncate, which leads back to the key just
  // measured; the result is then stored under this key too.
  const TextLayoutPtr drawn = layout_text(t, 300.0, measured->height);
  EXPECT_EQ(drawn.get(), measured.get());
  EXPECT_EQ(layout_text(t, 300.0, 50.0).get(), measured.get()) << "a box that cuts nothing off an untruncated text";
  // The three keys have width 300 and, in turn, no box height, the measured height and 50.
  EXPECT_EQ(layout_cache_size(), 3u) << "each key is stored";

  t.auto_resize = doc::TextAutoResize::Truncate;
  // In this mode the box height stays in the key and reaches the shaping, which cuts the text
  // there.
  const TextLayoutPtr cut = layout_text(t, 300.0, 50.0);
  EXPECT_NE(cut.get(), layout_text(t, 300.0, std::nullopt).get());
  EXPECT_TRUE(cut->truncated);
  // Allows half a pixel above the box height of 50.
  EXPECT_LE(cut->height, 50.5);
  const TextLayout direct = shape_paragraphs(t, 300.0, 50.0);
  EXPECT_EQ(cut->glyphs.size(), direct.glyphs.size());
  EXPECT_EQ(cut->lines.size(), direct.lines.size());
}

// A long text that sizes its own width is neither wrapped nor aligned in
// its box, so the layout that measured it is the one it is drawn from:
// creating such a text and drawing it holds one copy of its glyphs.
TEST(LayoutText, ALongTextOfItsOwnWidthIsDrawnFromTheLayoutThatMeasuredIt) {
  clear_layout_cache();
  std::string words;
  while (words.size() < 40'000) words += "sized by its own width. ";
  auto t = text_of(words);
  // The sharing tested below depends on this mode, which text_of leaves at its default.
  ASSERT_EQ(t.auto_resize, doc::TextAutoResize::WidthAndHeight);
  const TextLayoutPtr measured = layout_text(t, std::nullopt, std::nullopt);
  // The 1 by 1 box has no influence: in this mode the size is measured with neither width nor
  // height.
  const auto size = text_auto_size(text_node(t, 1, 1));
  ASSERT_TRUE(size);
  // This key has both a width and a height. layout_text drops the width first, then the height,
  // and so arrives at the key that was measured.
  const auto drawn = layout_text_node(text_node(t, size->width, size->height));
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->first.get(), measured.get());
  EXPECT_EQ(layout_text(t, 120.0, std::nullopt).get(), measured.get()) << "any width is the same layout";

  // A short text keeps a layout per key: shaping it again costs less than
  // the search for another.
  auto short_text = text_of("short");
  EXPECT_NE(layout_text(short_text, 120.0, std::nullopt).get(), layout_text(short_text, std::nullopt, std::nullopt).get());
}

// The box is 100 high, so a text 40 high sits at (100 - 40) * 0.5 = 30 in the middle and at 100 -
// 40 = 60 at the bottom, while one 140 high starts at -40. The modes Height and WidthAndHeight
// give 0 whatever the alignment.
TEST(LayoutTextNode, VerticalOffsetTable) {
  struct Case {
    doc::TextAutoResize mode;
    doc::TextAlignV align;
    double text_height;
    double want;
  };
  using M = doc::TextAutoResize;
  using A = doc::TextAlignV;
  const Case cases[] = {
      {M::None, A::Top, 40, 0},          {M::None, A::Middle, 40, 30},    {M::None, A::Bottom, 40, 60},
      {M::None, A::Bottom, 140, -40},    {M::Truncate, A::Middle, 40, 30}, {M::Height, A::Bottom, 40, 0},
      {M::WidthAndHeight, A::Middle, 40, 0},
  };
  for (const auto& c : cases) {
    auto t = text_of("x");
    // A line height in pixels makes the single line, and with it the layout, exactly as high as
    // the case asks.
    t.style.line_height = {doc::LineHeight::Pixels{c.text_height}};
    t.auto_resize = c.mode;
    t.align_v = c.align;
    auto laid = layout_text_node(text_node(t, 200, 100));
    ASSERT_TRUE(laid);
    EXPECT_EQ(laid->second, c.want) << int(c.mode) << " " << int(c.align) << " " << c.text_height;
  }
  auto frame = doc::Node::make(2, doc::NodeKind::of_type(doc::NodeType::Frame), "Frame", 10, 10);
  EXPECT_FALSE(layout_text_node(frame));
  EXPECT_FALSE(text_auto_size(frame));
}

TEST(LayoutTextNode, PathTextIsUnwrapped) {
  auto t = text_of("a text set on a path is one long line");
  // With this mode and a box 50 wide the text would wrap if it had no path; layout_text_node
  // passes neither width nor height once there is one.
  t.auto_resize = doc::TextAutoResize::None;
  t.path = doc::TextPath{"M0 0 L100 0", 0, false};
  auto laid = layout_text_node(text_node(t, 50, 50));
  ASSERT_TRUE(laid);
  EXPECT_EQ(laid->first->lines.size(), 1u);
  EXPECT_EQ(laid->second, 0);
  // These two modes do size a layer without a path, so it is the path that makes the result empty.
  for (auto mode : {doc::TextAutoResize::WidthAndHeight, doc::TextAutoResize::Height}) {
    t.auto_resize = mode;
    EXPECT_FALSE(text_auto_size(text_node(t, 50, 50)));
  }
}

TEST(TextAutoSize, Modes) {
  auto empty = text_of("");
  empty.auto_resize = doc::TextAutoResize::WidthAndHeight;
  auto size = text_auto_size(text_node(empty, 300, 300));
  ASSERT_TRUE(size);
  // An empty text would otherwise give a layer without width; at_least_one raises it to 1.
  EXPECT_EQ(size->width, 1);
  EXPECT_GE(size->height, 1);

  auto t = text_of("grow with the words");
  t.auto_resize = doc::TextAutoResize::WidthAndHeight;
  auto grown = text_auto_size(text_node(t, 5, 5));
  auto laid = layout_text(t, std::nullopt, std::nullopt);
  // The width is rounded up to a whole number, while the height is kept as laid out.
  EXPECT_EQ(grown->width, std::ceil(laid->width));
  EXPECT_EQ(grown->height, laid->height);

  t.auto_resize = doc::TextAutoResize::Height;
  auto tall = text_auto_size(text_node(t, 40, 5));
  // In this mode the node's own width comes back unchanged and serves as the wrap width.
  EXPECT_EQ(tall->width, 40);
  EXPECT_GT(tall->height, grown->height) << "wrapped at 40 px";

  for (auto mode : {doc::TextAutoResize::None, doc::TextAutoResize::Truncate}) {
    t.auto_resize = mode;
    EXPECT_FALSE(text_auto_size(text_node(t, 40, 5)));
  }
}

// The built-in fonts: Latin in Inter, Arabic from its fallback face, CJK from
// the Japanese fallback, Thai in its own family.
TEST(LayoutText, BuiltinFontsAcrossScripts) {
  auto latin = layout_text(text_of("Hello"), std::nullopt, std::nullopt);
  ASSERT_EQ(latin->glyphs.size(), 5u);
  for (const auto& g : latin->glyphs) EXPECT_EQ(g.face()->family, "Inter");

  auto arabic = layout_text(text_of("\u0645\u0631\u062D\u0628\u0627 abc"), std::nullopt, std::nullopt);
  ASSERT_EQ(arabic->lines.size(), 1u);
  EXPECT_TRUE(arabic->lines[0].rtl);
  // Glyphs are listed from left to right as drawn, so front is the leftmost and back the
  // rightmost.
  EXPECT_EQ(arabic->glyphs.front().face()->family, "Inter") << "the Latin word is drawn at the left";
  EXPECT_EQ(arabic->glyphs.back().face()->family, "Noto Sans Arabic");
  EXPECT_TRUE(arabic->glyphs.back().rtl);
  EXPECT_EQ(arabic->glyphs.back().start, 0u) << "the first Arabic letter is drawn rightmost";

  auto cjk_text = text_of("今日はきょうです今日はきょうです");
  // A text that sizes its own width is not wrapped, so the mode has to change for the 70 to count.
  cjk_text.auto_resize = doc::TextAutoResize::Height;
  auto cjk = layout_text(cjk_text, 70.0, std::nullopt);
  for (const auto& g : cjk->glyphs) EXPECT_EQ(g.face()->family, "BIZ UDPGothic");
  // With a single line the loop below would prove nothing.
  ASSERT_GT(cjk->lines.size(), 1u);
  for (const auto& line : cjk->lines) {
    // The phrase has 8 characters and appears twice, with the small kana at index 4, so the
    // forbidden starts are 4 and 12.
    EXPECT_NE(line.start % 8, 4u) << "the small kana never begins a line";
  }

  auto thai = text_of("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35 \u0E04\u0E23\u0E31\u0E1A");
  thai.style.font_family = "Noto Sans Thai";
  thai.auto_resize = doc::TextAutoResize::Height;
  auto one_line = layout_text(thai, std::nullopt, std::nullopt);
  // One less than the natural width is the gentlest way to force a break.
  auto wrapped = layout_text(thai, one_line->width - 1, std::nullopt);
  ASSERT_EQ(wrapped->lines.size(), 2u);
  // The first word takes indexes 0 to 5 and the space 6, so the second line starts at 7.
  EXPECT_EQ(wrapped->lines[1].start, 7u) << "Thai breaks at the space only";
}

TEST(VariationCoords, FromStyleNamesAndSettings) {
  FontFacePtr roboto;
  with_font_database_mut([&](FontDatabase& db) { roboto = db.find_face("Roboto", "Variable"); });
  ASSERT_TRUE(roboto);
  std::size_t wght = 0;
  while (wght < roboto->axes.size() && roboto->axes[wght].tag != "wght") ++wght;
  ASSERT_LT(wght, roboto->axes.size());
  const auto& axis = roboto->axes[wght];

  doc::TextStyle style;
  style.font_family = "Roboto";
  style.font_style = "Semi Bold Condensed Nonsense";
  // The weight is found although the style name also holds words that have nothing to do with it.
  EXPECT_EQ(variation_coords(*roboto, style)[wght], 600);
  style.variations["wght"] = 5000;
  // An explicit setting wins over the style name and is limited to the range of the axis.
  EXPECT_EQ(variation_coords(*roboto, style)[wght], axis.max);
  style.variations["wght"] = std::numeric_limits<double>::quiet_NaN();
  // NaN falls back to the default of the axis, not to the 600 of the style name.
  EXPECT_EQ(variation_coords(*roboto, style)[wght], axis.default_);
  style.variations.clear();
  style.font_style = "Bold";
  auto bold = normalized_coords(*roboto, variation_coords(*roboto, style));
  ASSERT_EQ(bold->size(), roboto->axes.size());
  // Normalized coordinates put the default at 0, so a weight above it is positive.
  EXPECT_GT((*bold)[wght], 0);
  style.font_style = "Regular";
  style.variations["wght"] = axis.default_;
  // At the default the list comes back empty instead of filled with zeros.
  EXPECT_TRUE(normalized_coords(*roboto, variation_coords(*roboto, style))->empty()) << "the default position";
}

}  // namespace
}  // namespace sketvane::text
