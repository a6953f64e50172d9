#include "base/control_chars.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sketvane::base {
namespace {

using namespace std::string_literals;

TEST(ControlChars, EveryControlCharacterAndNothingElse) {
  struct Case {
    std::string text;
    bool control;
  };
  const Case cases[] = {
      {"", false},
      {"plain text, \u00e9 and \u2028", false},
      {"a\0b"s, true},
      {"tab\there", true},
      {"\x1b[2J", true},
      {"del\x7f", true},
      {"C1 \u0085 next line", true},
      {"C1 \u009f last", true},
      {"\u00a0 no-break space", false},
      // Malformed bytes are not characters: an overlong NUL and a lone C1
      // byte are not read as controls (readers check UTF-8 on their own).
      {"\xc0\x80", false},
      {"\x85", false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_control(c.text), c.control) << c.text;
  EXPECT_TRUE(is_control(0));
  EXPECT_TRUE(is_control(0x9f));
  EXPECT_FALSE(is_control(0xa0));
  EXPECT_FALSE(is_control(' '));
}

}  // namespace
}  // namespace sketvane::base
