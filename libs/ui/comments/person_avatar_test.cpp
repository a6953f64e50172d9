/*
 * Checks the pure functions behind the avatar against fixed tables: colour parsing, text contrast,
 * initials and the name hash. Nothing is drawn, so no ImGui context is needed.
 */
#include "ui/comments/person_avatar.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sketvane::ui {
namespace {

TEST(PersonAvatar, ColourTextsReadOnlyInTheirExactForm) {
  EXPECT_EQ(person_color("#0d99ff"), person_color("#0D99FF"));
  EXPECT_EQ(person_color("#FFCD29"), hex(0xFFCD29));
  // The top byte is alpha, which the text itself does not carry.
  EXPECT_EQ(person_color("#FFCD29") >> 24, 255u) << "opaque";
  // One digit short, no hash sign, a trailing space, letters that are not hex digits, and an empty
  // text.
  for (const char* bad : {"#0D99F", "0D99FF", "#FFCD29 ", "#GG0000", ""}) {
    EXPECT_EQ(person_color(bad), kDefaultPersonColor) << bad;
  }
}

TEST(PersonAvatar, TextColourFollowsLuminance) {
  const Rgba white = hex(0xFFFFFF), dark = hex(0x1E1E1E);
  const struct {
    std::uint32_t background;
    Rgba text;
  } cases[] = {{0x0D99FF, white}, {0x9747FF, white}, {0xF24822, white}, {0x14AE5C, white},
               {0xFFCD29, dark},  {0xE6E6E6, dark},  {0xAAAAAA, white} /* exactly 170 */,
               {0xABABAB, dark}};
  for (const auto& c : cases) EXPECT_EQ(contrast_text_color(hex(c.background)), c.text) << std::hex << c.background;
}

TEST(PersonAvatar, InitialsOfTheFirstTwoWords) {
  const struct {
    const char* name;
    const char* initials;
  } cases[] = {{"north wind", "NW"},
               {"  ada   byron\tlovelace  ", "AB"},
               {"grace", "G"},
               {"", "?"},
               {" \t\u3000 ", "?"},
               {"\u00dfmith jones", "SSJ"},
               {"\u00e9mile zola", "\u00c9Z"},
               {"\xf0\x9f\x91\x8d fan", "\xf0\x9f\x91\x8d" "F"}};
  // The blank case includes the ideographic space U+3000. The emoji has no upper case and passes
  // through whole; its literal is split before "F" because the hex escape would otherwise swallow
  // that letter.
  for (const auto& c : cases) EXPECT_EQ(avatar_initials(c.name), c.initials) << c.name;
}

TEST(PersonAvatar, AuthorColourHashesTheNameBytes) {
  // An empty name skips the hash loop, so the seed alone picks the colour.
  EXPECT_EQ(author_color(""), hex(0xE83E8C)) << "5381 mod 8 is 5";
  // ((5381 * 33) ^ 'a') mod 8: 177573 ^ 97 = 177604, mod 8 = 4.
  EXPECT_EQ(author_color("a"), hex(0xD9730D));
  EXPECT_EQ(author_color("Ada"), author_color("Ada")) << "one person, one colour";
}

}  // namespace
}  // namespace sketvane::ui
