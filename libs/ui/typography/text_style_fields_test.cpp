/*
 * Checks the three style builders without a window: which entries give a copy, which give none,
 * and that the other properties survive.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/typography/text_style_fields.hpp"

namespace sketvane::ui {
namespace {

// The starting point mixes units on purpose of the cases below: line height is in pixels and
// letter spacing in percent, so entries can both keep and switch the unit.
doc::TextStyle base() {
  doc::TextStyle s;
  s.font_size = 16;
  s.line_height.value = doc::LineHeight::Pixels{20};
  s.letter_spacing.value = doc::LetterSpacing::Percent{0};
  return s;
}

TEST(TextStyleFields, SizeIsClampedAndAppliedOnlyWhenFinal) {
  struct Case {
    FieldResponse change;
    std::optional<double> size;
  };
  // The first two rows hit the clamp at both ends. The two rows with 30 differ only in `released`,
  // which decides whether the drag counts.
  const Case cases[] = {
      {FieldEdit{.value = 0}, 1},
      {FieldEdit{.value = 9000}, 5000},
      {FieldEdit{.value = 24}, 24},
      {FieldEdit{.value = 16}, std::nullopt},  // the size it has: nothing pending
      {FieldEdit{.value = 30, .scrubbing = true}, std::nullopt},
      {FieldEdit{.value = 30, .scrubbing = true, .released = true}, 30},
      {FieldUnchanged{}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<doc::TextStyle> copy = text_style_with_size(base(), c.change);
    // Comparing optionals checks at once whether a copy was made and which size it has.
    EXPECT_EQ(copy ? std::optional(copy->font_size) : std::nullopt, c.size);
  }
}

TEST(TextStyleFields, LineHeightAndLetterSpacingEntries) {
  const doc::TextStyle s = base();
  EXPECT_EQ(text_style_with_line_height(s, "auto")->line_height, (doc::LineHeight{doc::LineHeight::Auto{}}));
  EXPECT_EQ(text_style_with_line_height(s, "150%")->line_height, (doc::LineHeight{doc::LineHeight::Percent{150}}));
  EXPECT_EQ(text_style_with_line_height(s, "24")->line_height, (doc::LineHeight{doc::LineHeight::Pixels{24}}));
  EXPECT_FALSE(text_style_with_line_height(s, "tall"));
  // A bare 20 is read in the style's own unit, pixels, and equals what is there, so no copy is
  // made.
  EXPECT_FALSE(text_style_with_line_height(s, "20")) << "the value it has";
  EXPECT_EQ(text_style_with_letter_spacing(s, "-2%")->letter_spacing,
            (doc::LetterSpacing{doc::LetterSpacing::Percent{-2}}));
  // The "px" suffix wins over the percent unit the style has now.
  EXPECT_EQ(text_style_with_letter_spacing(s, "-0.5px")->letter_spacing,
            (doc::LetterSpacing{doc::LetterSpacing::Pixels{-0.5}}));
  EXPECT_FALSE(text_style_with_letter_spacing(s, "wide"));
  // Everything else of the style is kept.
  const doc::TextStyle copy = *text_style_with_letter_spacing(s, "3%");
  EXPECT_EQ(copy.font_size, 16);
  EXPECT_EQ(copy.line_height, s.line_height);
}

}  // namespace
}  // namespace sketvane::ui
