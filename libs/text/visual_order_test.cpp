#include "text/visual_order.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.hpp"

namespace sketvane::text {
namespace {

std::u32string chars_of(const std::string& s) {
  std::u32string out;
  for (std::size_t pos = 0; pos < s.size();) {
    auto d = base::utf8::decode(s, pos);
    out.push_back(d.code_point);
    pos += d.length ? d.length : 1;
  }
  return out;
}

// Which input characters each drawn piece stands for, left to right.
std::vector<std::pair<std::uint64_t, std::uint64_t>> input_ranges(const VisualText& vt) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (const VisualRun& r : vt.runs) out.emplace_back(r.start, r.end);
  return out;
}

// Every drawn character 10 units wide, left to right.
std::vector<XRange> fixed_extents(const VisualText& vt) {
  std::vector<XRange> out;
  const std::size_t n = chars_of(vt.text).size();
  for (std::size_t i = 0; i < n; ++i) out.emplace_back(10.0 * double(i), 10.0 * double(i + 1));
  return out;
}

TEST(VisualText, LatinComesBackAsItIs) {
  const VisualText vt = visual_text("Hi (x)");
  EXPECT_EQ(vt.text, "Hi (x)");
  EXPECT_FALSE(vt.rtl);
  EXPECT_EQ(vt.char_count, 6u);
  ASSERT_EQ(vt.runs.size(), 6u);
  for (std::uint64_t i = 0; i < 6; ++i) EXPECT_EQ(vt.runs[i], (VisualRun{i, i + 1, i, i + 1, false}));
  const auto ext = visual_run_extents(vt, fixed_extents(vt));
  EXPECT_EQ(visual_caret_move(vt, 2, true, ext), 3u);
  EXPECT_EQ(visual_caret_move(vt, 2, false, ext), 1u);
}

TEST(VisualText, ArabicShapesAndReverses) {
  struct Case {
    const char* what;
    std::string in;
    std::u32string drawn;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  };
  const Case cases[] = {
      // beh alef beh: the last beh isolated (alef does not join forward),
      // alef final, the first beh initial.
      {"beh alef beh", "\u0628\u0627\u0628", U"\uFE8F\uFE8E\uFE91", {{2, 3}, {1, 2}, {0, 1}}},
      {"lam alef ligature", "\u0644\u0627", U"\uFEFB", {{0, 2}}},
      {"lam alef after a joining letter", "\u0628\u0644\u0627", U"\uFEFC\uFE91", {{1, 3}, {0, 1}}},
      {"tatweel joins the letter after it", "\u0640\u0628", U"\uFE90\u0640", {{1, 2}, {0, 1}}},
      {"a letter before hamza stays isolated", "\u0628\u0621", U"\uFE80\uFE8F", {{1, 2}, {0, 1}}},
      {"medial between two dual letters", "\u0628\u0628\u0628", U"\uFE90\uFE92\uFE91", {{2, 3}, {1, 2}, {0, 1}}},
      {"a mark stays with its letter and keeps the join", "\u0628\u064E\u0628", U"\uFE90\uFE91\u064E",
       {{2, 3}, {0, 2}}},
      {"bracket mirrored in a right-to-left piece", "\u0628(\u0628)", U"(\uFE8F)\uFE8F",
       {{3, 4}, {2, 3}, {1, 2}, {0, 1}}},
  };
  for (const Case& c : cases) {
    const VisualText vt = visual_text(c.in);
    EXPECT_EQ(chars_of(vt.text), c.drawn) << c.what;
    EXPECT_EQ(input_ranges(vt), c.ranges) << c.what;
    EXPECT_TRUE(vt.rtl) << c.what;
    for (const VisualRun& r : vt.runs) EXPECT_TRUE(r.rtl) << c.what;
  }
}

TEST(VisualText, HebrewInsideEnglishKeepsTheSentence) {
  const VisualText vt = visual_text("go \u05D0\u05D1 now");
  EXPECT_FALSE(vt.rtl);
  EXPECT_EQ(chars_of(vt.text), U"go \u05D1\u05D0 now");
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> want = {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {3, 4},
                                                                       {5, 6}, {6, 7}, {7, 8}, {8, 9}};
  EXPECT_EQ(input_ranges(vt), want);
  // Brackets stay as they are in left-to-right pieces.
  EXPECT_EQ(chars_of(visual_text("x (\u05D0)").text), U"x (\u05D0)");
}

TEST(VisualText, ControlsDrawNothingButOwnARun) {
  const VisualText vt = visual_text("\u202B\u05D0\u202C");
  EXPECT_EQ(chars_of(vt.text), U"\u05D0");
  ASSERT_EQ(vt.runs.size(), 3u);
  std::size_t empty = 0;
  for (const VisualRun& r : vt.runs) empty += r.visual_start == r.visual_end;
  EXPECT_EQ(empty, 2u);
}

TEST(VisualText, EllipsisAtTheLeftOfAnArabicLabel) {
  const VisualText vt = visual_text("\u0628\u0627\u0628\u2026");
  EXPECT_TRUE(vt.rtl);
  EXPECT_EQ(chars_of(vt.text).front(), U'\u2026');
  EXPECT_EQ(vt.runs.front().start, 3u);
}

TEST(VisualText, JoiningTypesAndForms) {
  EXPECT_EQ(arabic_joining_type(0x0628), JoiningType::Dual);
  EXPECT_EQ(arabic_joining_type(0x0627), JoiningType::Right);
  EXPECT_EQ(arabic_joining_type(0x0621), JoiningType::None);
  EXPECT_EQ(arabic_joining_type(0x0640), JoiningType::JoinCausing);
  EXPECT_EQ(arabic_joining_type(0x200D), JoiningType::JoinCausing);
  EXPECT_EQ(arabic_joining_type(0x064E), JoiningType::Transparent);
  EXPECT_EQ(arabic_joining_type(U'a'), JoiningType::None);
  EXPECT_EQ(arabic_forms(0x0628), (ArabicForms{0xFE8F, 4}));
  EXPECT_EQ(arabic_forms(0x0627), (ArabicForms{0xFE8D, 2}));
  EXPECT_EQ(arabic_forms(0x0621), (ArabicForms{0xFE80, 1}));
  EXPECT_EQ(arabic_forms(0x06CC), (ArabicForms{0xFBFC, 4}));
  EXPECT_EQ(arabic_forms(0x0640), std::nullopt);
}

TEST(VisualText, CaretAndSelectionThroughTheRuns) {
  // "ab" then beh alef beh: drawn a b | beh(2) alef(1) beh(0), each 10 wide.
  const VisualText vt = visual_text("ab\u0628\u0627\u0628");
  EXPECT_FALSE(vt.rtl);
  const auto ext = visual_run_extents(vt, fixed_extents(vt));
  ASSERT_EQ(ext.size(), 5u);
  EXPECT_EQ(ext[2], (XRange{20, 30}));
  // Index 2 (before the first beh) is drawn at the right edge, x 50; one
  // step left reaches index 3 at x 40.
  EXPECT_EQ(visual_caret_move(vt, 2, false, ext), 3u);
  // At the right edge moving right nothing is further: unchanged.
  EXPECT_EQ(visual_caret_move(vt, 2, true, ext), 2u);
  // The end of the text (index 5) stands at the left edge of the run that
  // ends it, x 20: the nearest caret right of index 1 (x 10).
  EXPECT_EQ(visual_caret_move(vt, 1, true, ext), 5u);
  // Selecting the first beh and the alef: one range, x 30..50.
  EXPECT_THAT(visual_selection_ranges(vt, 2, 4, ext), ::testing::ElementsAre(XRange{30, 50}));
  // Across both directions: a b and the first beh are two ranges.
  EXPECT_THAT(visual_selection_ranges(vt, 0, 3, ext), ::testing::ElementsAre(XRange{0, 20}, XRange{40, 50}));
}

TEST(VisualText, ExtentsWithMissingMeasurements) {
  const VisualText vt = visual_text("abc");
  const std::vector<XRange> one = {{5, 9}};
  // Runs without a measured character start where the previous one ended.
  EXPECT_THAT(visual_run_extents(vt, one), ::testing::ElementsAre(XRange{5, 9}, XRange{9, 9}, XRange{9, 9}));
  EXPECT_TRUE(visual_run_extents(visual_text(""), {}).empty());
  EXPECT_EQ(visual_caret_move(visual_text(""), 3, true, {}), 0u);
}

}  // namespace
}  // namespace sketvane::text
