#include "base/quote_input.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sketvane::base {
namespace {

using namespace std::string_literals;

TEST(QuoteInput, EscapesWhatCannotBeShownAndKeepsTheRest) {
  struct Case {
    std::string input;
    std::string plain;
    std::string json;
  };
  const Case cases[] = {
      {"fills", "fills", "\"fills\""},
      {"", "", "\"\""},
      {"r\xc3\xa9sum\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "r\xc3\xa9sum\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"r\xc3\xa9sum\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"a\"b\\c`d", "a\"b\\c`d", "\"a\\\"b\\\\c`d\""},
      {"\x1b[31mred"s, "\\u001b[31mred", "\"\\u001b[31mred\""},
      {"cut\0here"s, "cut\\u0000here", "\"cut\\u0000here\""},
      {"\b\t\n\f\r\x1f\x7f"s, "\\b\\t\\n\\f\\r\\u001f\\u007f", "\"\\b\\t\\n\\f\\r\\u001f\\u007f\""},
      // C1 controls (U+0080..U+009F, CSI among them) are controls too; the
      // next character is not.
      {"\xc2\x9b" "2J\xc2\xa0", "\\u009b2J\xc2\xa0", "\"\\u009b2J\xc2\xa0\""},
      // Bytes that are not UTF-8, a truncated sequence and an encoded
      // surrogate among them.
      {"\xff\xc3(\xed\xa0\x80", "\\xff\\xc3(\\xed\\xa0\\x80", "\"\\xff\\xc3(\\xed\\xa0\\x80\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(quote_input(c.input), c.plain);
    EXPECT_EQ(quote_input_json(c.input), c.json);
  }
}

TEST(QuoteInput, LongInputIsCutOnACharacterOrEscapeBoundary) {
  const std::string ellipsis = "\xe2\x80\xa6";
  const std::string a199(199, 'a');
  const std::string a200(200, 'a');
  struct Case {
    std::string input;
    std::string plain;
  };
  const Case cases[] = {
      {a200, a200},                                        // exactly the limit: whole
      {a200 + "b", a200 + ellipsis},                       // one byte over
      {std::string(128 * 1024, 'x'), std::string(200, 'x') + ellipsis},
      {a199 + "\xc3\xa9", a199 + ellipsis},                // é would end past the limit
      {a199 + "\xc3\xa9" + "z", a199 + ellipsis},
      {std::string(195, 'a') + "\x1b", std::string(195, 'a') + ellipsis},  // the escape would not fit
      {std::string(194, 'a') + "\x1b", std::string(194, 'a') + "\\u001b"},  // it fits exactly
      {std::string(1000, '\0'), [] {
         std::string s;
         for (int i = 0; i < 33; ++i) s += "\\u0000";
         return s + "\xe2\x80\xa6";
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.size());
    const std::string q = quote_input(c.input);
    EXPECT_EQ(q, c.plain);
    EXPECT_LE(q.size(), kQuotedInputMax + ellipsis.size());
  }
  // In JSON form the limit is on the text between the quotes.
  EXPECT_EQ(quote_input_json(a200 + "b"), "\"" + a200 + ellipsis + "\"");
}

// For a caller that cuts the text by its own measure: the same escapes,
// nothing left out however long the text.
TEST(QuoteInput, EscapeInputEscapesWithoutCutting) {
  const std::string long_text = std::string(300, 'a') + "\x1b\n\xff\"\\";
  EXPECT_EQ(escape_input(long_text), std::string(300, 'a') + "\\u001b\\n\\xff\"\\");
  EXPECT_EQ(escape_input("Plain text \xe2\x80\xa6"), "Plain text \xe2\x80\xa6");
}

}  // namespace
}  // namespace sketvane::base
