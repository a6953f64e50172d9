/*
 * Runs tables of inputs and expected results through the UTF-8 helpers and one UTF-16 converter.
 * The position checks use a ten-byte string with one character of each encoded width, so byte,
 * character and UTF-16 indexes drift apart and a mix-up of units shows. Other tables cover
 * malformed bytes, properties, case mapping, trimming and replacement, while a loop covers the
 * whole code point range. The tests share nothing but that constant string, so their order doesn't
 * matter.
 */
#include "base/utf8.hpp"
#include "base/utf16.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sketvane::base::utf8 {
namespace {

using std::nullopt;
using Opt = std::optional<std::size_t>;

// "a" (1 byte) "é" (2) "€" (3) "😀" (4, two UTF-16 units): 10 bytes.
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

// Characters start at bytes 0, 1, 3 and 6, and the text ends at 10. Converting both ways between
// these offsets shows that the functions undo each other there, while bytes such as 2 and 7 must
// give no position.
TEST(Utf8, PositionConversionsOnMixedWidths) {
  EXPECT_EQ(char_count(kMixed), 4u);
  EXPECT_EQ(utf16_count(kMixed), 5u);

  // byte offset -> character index, UTF-16 index; nullopt inside a character.
  const std::vector<std::tuple<std::size_t, Opt, Opt>> by_byte = {
      {0, 0, 0},  {1, 1, 1},  {2, nullopt, nullopt}, {3, 2, 2},           {4, nullopt, nullopt},
      {6, 3, 3},  {7, nullopt, nullopt}, {9, nullopt, nullopt}, {10, 4, 5}, {11, nullopt, nullopt},
  };
  for (const auto& [byte, ch, u16] : by_byte) {
    EXPECT_EQ(byte_to_char(kMixed, byte), ch) << byte;
    EXPECT_EQ(byte_to_utf16(kMixed, byte), u16) << byte;
    // A boundary is a byte offset that has a character index, so the same column serves for both:
    // 10, the end, is one and 11 is not.
    EXPECT_EQ(is_char_boundary(kMixed, byte), ch.has_value()) << byte;
  }
  const std::vector<std::pair<std::size_t, Opt>> by_char = {{0, 0}, {1, 1}, {2, 3}, {3, 6}, {4, 10}, {5, nullopt}};
  for (const auto& [ch, byte] : by_char) EXPECT_EQ(char_to_byte(kMixed, ch), byte) << ch;
  // UTF-16 index 4 falls between the two halves of the surrogate pair.
  const std::vector<std::pair<std::size_t, Opt>> by_unit = {{0, 0}, {2, 3}, {3, 6}, {4, nullopt}, {5, 10}, {6, nullopt}};
  for (const auto& [u, byte] : by_unit) EXPECT_EQ(utf16_to_byte(kMixed, u), byte) << u;

  // An offset inside a character falls back to that character's start, as 9 does to 6, and 99 is
  // clamped to the size, 10, rather than refused.
  const std::vector<std::pair<std::size_t, std::size_t>> floors = {{0, 0}, {2, 1}, {4, 3}, {5, 3}, {9, 6}, {10, 10}, {99, 10}};
  for (const auto& [at, want] : floors) EXPECT_EQ(floor_char_boundary(kMixed, at), want) << at;

  // In an empty text 0 is both start and end and so is valid; 1 is already past the end.
  EXPECT_EQ(char_to_byte("", 0), Opt(0));
  EXPECT_EQ(char_to_byte("", 1), nullopt);
  EXPECT_EQ(byte_to_utf16("", 0), Opt(0));
}

TEST(Utf8, MalformedBytesCountAsOneReplacementCharacterEach) {
  struct Case {
    const char* name;
    // Some literals are split after a hex escape because a following b is itself a hex digit and
    // would be read as part of the escape.
    std::string bytes;
    std::size_t valid_prefix;
    // A truncated sequence is not one character: E2 82 before b counts as two, which with a and b
    // makes 4.
    std::size_t chars;
  } cases[] = {
      {"valid", kMixed, 10, 4},
      {"stray continuation", "a\x80" "b", 1, 3},
      {"truncated sequence", "a\xE2\x82" "b", 1, 4},
      {"truncated at end", "\xF0\x9F\x98", 0, 3},
      {"overlong slash", "\xC0\xAF", 0, 2},
      {"overlong three bytes", "\xE0\x80\x80", 0, 3},
      {"surrogate", "\xED\xA0\x80", 0, 3},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 4},
      {"invalid lead", "\xFF", 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valid_up_to(c.bytes), c.valid_prefix) << c.name;
    EXPECT_EQ(is_valid(c.bytes), c.valid_prefix == c.bytes.size()) << c.name;
    EXPECT_EQ(char_count(c.bytes), c.chars) << c.name;
    // Characters in the malformed rows take one unit each, so both counts agree; the valid row has
    // one unit more for its surrogate pair. The name is compared as a std::string because == on
    // two char pointers would compare addresses.
    EXPECT_EQ(utf16_count(c.bytes), c.chars + (c.name == std::string("valid"))) << c.name;
    // Every position agrees with the character walk.
    EXPECT_EQ(char_to_byte(c.bytes, c.chars), Opt(c.bytes.size())) << c.name;
  }
  // The overlong pair must be consumed one byte at a time, so a loop that advances by length meets
  // AF as a character of its own.
  const Decoded bad = decode("\xC0\xAF", 0);
  EXPECT_EQ(bad.code_point, 0xFFFDu);
  EXPECT_EQ(bad.length, 1);
  EXPECT_FALSE(bad.valid);
  // A loop that steps by length has to stop on this 0, or it would never advance.
  EXPECT_EQ(decode("ab", 2).length, 0);
  // A continuation byte after a complete character stands on its own.
  EXPECT_EQ(floor_char_boundary("\xE2\x82\xAC\x80", 3), 3u);
}

// The loop runs over 1,114,112 values, so ASSERT ends the test at the first mismatch instead of
// reporting each one.
TEST(Utf8, EncodeDecodeRoundTripEveryScalarValue) {
  std::string buf;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // append adds to what the string already holds, so the buffer is emptied to leave one
    // character's bytes for the checks below.
    buf.clear();
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    ASSERT_EQ(append(buf, cp), !surrogate) << static_cast<std::uint32_t>(cp);
    if (surrogate) {
      ASSERT_TRUE(buf.empty());
      continue;
    }
    const Decoded d = decode(buf, 0);
    ASSERT_TRUE(d.valid) << static_cast<std::uint32_t>(cp);
    ASSERT_EQ(d.code_point, cp);
    ASSERT_EQ(d.length, buf.size());
    // Requires the shortest form: 0x7FF takes two bytes and 0x800 three, 0xFFFF three and 0x10000
    // four.
    ASSERT_EQ(buf.size(), cp < 0x80 ? 1u : cp < 0x800 ? 2u : cp < 0x10000 ? 3u : 4u);
  }
  // The last pass left the four bytes of U+10FFFF, which must go before an empty buffer can show
  // that a refused value appends nothing.
  buf.clear();
  EXPECT_FALSE(append(buf, 0x110000));
  EXPECT_TRUE(buf.empty());
}

TEST(Utf8, UnicodeProperties) {
  struct Case {
    char32_t cp;
    // The flags are independent: U+2167, a Roman numeral, is both alphabetic and numeric, and the
    // underscore is none of the three.
    bool space, alpha, numeric;
  } cases[] = {
      {U' ', true, false, false},     {U'\t', true, false, false},  {0x00A0, true, false, false},
      {0x2028, true, false, false},   {0x3000, true, false, false}, {0x200B, false, false, false},
      {U'a', false, true, false},     {0x00E9, false, true, false}, {0x4E00, false, true, false},
      {U'5', false, false, true},     {0x0660, false, false, true}, {0x2167, false, true, true},
      {0x00BD, false, false, true},   {U'_', false, false, false},
  };
  for (const auto& c : cases) {
    // The cast prints the code point as a hex number; C++20 deletes streaming a char32_t into a
    // narrow stream.
    EXPECT_EQ(is_white_space(c.cp), c.space) << std::hex << static_cast<std::uint32_t>(c.cp);
    EXPECT_EQ(is_alphabetic(c.cp), c.alpha) << std::hex << static_cast<std::uint32_t>(c.cp);
    EXPECT_EQ(is_numeric(c.cp), c.numeric) << std::hex << static_cast<std::uint32_t>(c.cp);
    EXPECT_EQ(is_alphanumeric(c.cp), c.alpha || c.numeric) << std::hex << static_cast<std::uint32_t>(c.cp);
  }
}

TEST(Utf8, Uppercase) {
  // Unicode's Uppercase property: letters beyond A to Z, and the capital
  // Roman numerals, which are not letters.
  for (char32_t cp : {U'A', U'Z', char32_t{0x00C9}, char32_t{0x03A3}, char32_t{0x0416}, char32_t{0x2160}}) {
    EXPECT_TRUE(is_uppercase(cp)) << std::hex << static_cast<std::uint32_t>(cp);
  }
  // U+01C5 is a titlecase letter and U+4E00 has no case, so being a letter, or starting with a
  // capital shape, is not enough.
  for (char32_t cp : {U'a', U'z', U'5', U'_', char32_t{0x00E9}, char32_t{0x01C5}, char32_t{0x4E00}}) {
    EXPECT_FALSE(is_uppercase(cp)) << std::hex << static_cast<std::uint32_t>(cp);
  }
}

// A mapping can change the length and depend on position: the three-byte ligature becomes the two
// bytes of FI, and the same capital sigma lower-cases differently at the end of a word.
TEST(Utf8, FullCaseMapping) {
  struct Case {
    std::string in, upper, lower;
  } cases[] = {
      {"", "", ""},
      {"Hello, World", "HELLO, WORLD", "hello, world"},
      {"stra\xC3\x9F" "e", "STRASSE", "stra\xC3\x9F" "e"},                       // ß
      {"\xEF\xAC\x81", "FI", "\xEF\xAC\x81"},                                     // ﬁ ligature
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82"},  // ΣΑΣ -> σας
      {"\xC4\xB0", "\xC4\xB0", "i\xCC\x87"},                                      // İ, root locale
      {"\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80X", "\xF0\x9F\x98\x80x"},
      {"a\xFF", "A\xEF\xBF\xBD", "a\xEF\xBF\xBD"},                                // malformed byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_upper(c.in), c.upper) << c.in;
    EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
  }
}

}  // namespace
}  // namespace sketvane::base::utf8

namespace sketvane::base::utf8 {
namespace {

// White space between other characters stays. In the last row both spaces lie between malformed
// bytes, which stop the trim at either end.
TEST(Utf8, TrimWhiteSpaceTakesUnicodeSpaceFromBothEnds) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\n", ""},
      {"  17 ", "17"},
      {"\u00a0\u2003x y\u3000", "x y"},
      {"\u200bx", "\u200bx"},  // zero-width space is not White_Space
      {"\xff x \xfe", "\xff x \xfe"},  // malformed bytes are not space
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

// D83D and DE00 join as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. When the unit after a high
// surrogate is not a low one, just the surrogate is replaced and the x is still read.
TEST(Utf16, BigEndianToUtf8PairsSurrogatesAndMendsLoneOnes) {
  struct Case {
    std::vector<std::uint8_t> in;
    std::string_view out;
  };
  const Case cases[] = {
      {{}, ""},
      {{0x00, 'C', 0x00, 0xE9}, "C\u00e9"},
      {{0xD8, 0x3D, 0xDE, 0x00}, "\U0001F600"},
      {{0xD8, 0x3D, 0x00, 'x'}, "\uFFFDx"},  // a high surrogate without its low one
      {{0xDE, 0x00}, "\uFFFD"},
      {{0x00, 'a', 0x00}, "a"},  // an odd last byte is left out
  };
  for (const Case& c : cases) EXPECT_EQ(utf16::big_endian_to_utf8(c.in), c.out) << c.out;
}

// An empty replacement deletes the character, and multi-byte characters beside a match keep their
// bytes.
TEST(Utf8, ReplaceCharScansOnceAndLeavesOtherCharactersWhole) {
  struct Case {
    std::string_view in;
    char character;
    std::string_view replacement;
    std::string_view out;
  };
  const Case cases[] = {
      {"plain", '&', "&amp;", "plain"},
      {"a&&b", '&', "&amp;", "a&amp;&amp;b"},  // a replacement is not scanned again
      {"\u00e9<\u4e2d<", '<', "&lt;", "\u00e9&lt;\u4e2d&lt;"},
      {"x\ny", '\n', "", "xy"},
      {"", '&', "&amp;", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(replace_char(c.in, c.character, c.replacement), c.out) << c.in;
}

}  // namespace
}  // namespace sketvane::base::utf8
