#include "text/graphemes.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace sketvane::text {
namespace {

TEST(GraphemeStep, StepsOverWholeClusters) {
  // "e" + combining acute, a family emoji joined by zero-width joiners, CR LF.
  constexpr std::string_view accent = "ae\xcc\x81z";  // 4 characters, 3 clusters
  constexpr std::string_view family =
      "a\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"
      "b";  // 7 characters
  constexpr std::string_view crlf = "a\r\nb";
  struct Case {
    std::string_view text;
    std::uint64_t n, from;
    bool right;
    std::uint64_t want;
  };
  const Case cases[] = {
      {accent, 4, 1, true, 3},
      {accent, 4, 3, false, 1},
      {accent, 4, 0, true, 1},
      {family, 7, 1, true, 6},
      {family, 7, 6, false, 1},
      {family, 7, 3, true, 6},
      {crlf, 4, 1, true, 3},
      {crlf, 4, 3, false, 1},
      // At the ends nothing is passed.
      {accent, 4, 4, true, 4},
      {accent, 4, 0, false, 0},
      {"", 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grapheme_step(c.text, c.from, c.n, c.right), c.want)
        << c.text << " from " << c.from << (c.right ? " right" : " left");
  }
}

TEST(GraphemeStep, ACaretPastTheTextStepsOneCharacter) {
  // An index the text doesn't reach still moves, within [0, n].
  EXPECT_EQ(grapheme_step("ab", 9, 2, false), 1u);
  EXPECT_EQ(grapheme_step("ab", 9, 2, true), 2u);
  // Invalid UTF-8 leaves the iterator unusable: one character per step.
  EXPECT_EQ(grapheme_step("a\xff"
                          "b",
                          0, 3, true),
            1u);
}

}  // namespace
}  // namespace sketvane::text
