/*
 * Compares the names, numbers, shadows and string literals of generated code with fixed expected
 * text. The table-driven tests print the input of a failing row, so it can be found without a
 * debugger. Each test builds its own data, and they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/codegen/codegen.hpp"

namespace sketvane::engine {
namespace {

TEST(CodeText, LanguageNames) {
  struct Case {
    std::string_view text;
    std::optional<CodeLanguage> want;
  };
  // Case is ignored but spaces count: "Html + css" matches the label, while "html+css" without its
  // spaces and "jsx " with a trailing one give no language.
  const Case cases[] = {
      {"jsx", CodeLanguage::React},    {"TSX", CodeLanguage::React},        {"React", CodeLanguage::React},
      {"CSS", CodeLanguage::Css},      {"Html + css", CodeLanguage::Html},  {"HTML + CSS", CodeLanguage::Html},
      {"SwiftUI", CodeLanguage::Swiftui}, {"compose", CodeLanguage::Compose}, {"LEPTOS", CodeLanguage::Leptos},
      {"html+css", std::nullopt},      {"vue", std::nullopt},               {"", std::nullopt},
      {"jsx ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_code_language(c.text), c.want) << c.text;
  // Key and label of each language must parse back to it. The bound is the number of enumerators
  // and has to grow with them.
  for (int i = 0; i < 6; ++i) {
    const auto language = static_cast<CodeLanguage>(i);
    EXPECT_EQ(parse_code_language(code_language_key(language)), language);
    EXPECT_EQ(parse_code_language(code_language_label(language)), language);
  }
  // Parsing ignores case, so the round trip cannot notice a change of capitals; this pins the
  // exact spelling of one label.
  EXPECT_EQ(code_language_label(CodeLanguage::Html), "HTML + CSS");
}

TEST(CodeText, Numbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    std::string_view want;
  };
  // 0.125 and -0.125 are exact in binary, so they are true halves and show rounding away from zero
  // on both sides. -0.0 and -0.001 must lose their sign, and 1e20 must be written out without an
  // exponent.
  const Case cases[] = {
      {1.0 / 3, "0.33"}, {0.125, "0.13"},  {-0.125, "-0.13"}, {1e-12, "0"},     {nan, "0"},
      {inf, "0"},        {-inf, "0"},      {-0.0, "0"},       {3.999, "4"},     {12.0, "12"},
      {12.5, "12.5"},    {-1.25, "-1.25"}, {-0.001, "0"},     {0.01, "0.01"},   {1e20, "100000000000000000000"},
      {1234567.891, "1234567.89"},
  };
  for (const Case& c : cases) EXPECT_EQ(code_number(c.x), c.want) << c.x;
  // Far from 0 the value is whole.
  const std::string huge = code_number(1e307);
  EXPECT_EQ(huge.size(), 307u);  // the double just below 1e307
  // Digits alone: no sign, point or exponent anywhere in the text.
  EXPECT_EQ(huge.find_first_not_of("0123456789"), std::string::npos);
}

// The numbers and shadows that inspection's CSS rows are written with.
TEST(CodeText, InspectionNumbersAndBoxShadows) {
  struct Case {
    double in;
    const char* want;
  };
  // 1.256 scales to 125.6, rounds to 126 and prints "1.26"; 1e21 is past the limit for scaling and
  // is rounded as a whole number.
  const Case numbers[] = {{2, "2"},         {1.5, "1.5"},
                          {1.256, "1.26"},  {-0.001, "0"},
                          {-3.25, "-3.25"}, {1e21, "1000000000000000000000"},
                          {std::numeric_limits<double>::infinity(), "0"}, {std::numeric_limits<double>::quiet_NaN(), "0"}};
  for (const Case& c : numbers) EXPECT_EQ(code_number(c.in), c.want) << c.in;

  // One shadow serves both kinds, so the leading "inset " is the only difference expected. The
  // mixed whole, fractional and negative lengths show that each goes through the number format.
  doc::Shadow s;
  s.offset = {2, 4.5};
  s.radius = 8;
  s.spread = -1;
  s.color = doc::Color{1, 0, 0, 1};
  // Taken from the colour itself, so the test fixes the order and spacing of the parts but not how
  // a colour is written.
  const std::string colour = s.color.to_css();
  EXPECT_EQ(css_box_shadow(doc::Effect{doc::DropShadow{s}}), "2px 4.5px 8px -1px " + colour);
  EXPECT_EQ(css_box_shadow(doc::Effect{doc::InnerShadow{s}}), "inset 2px 4.5px 8px -1px " + colour);
  // An effect that is no shadow gives no value, rather than an empty string.
  EXPECT_EQ(css_box_shadow(doc::Effect{doc::LayerBlur{}}), std::nullopt);
}

TEST(CodeText, StringLiterals) {
  struct Case {
    std::string_view text;
    bool dollar;
    std::string_view want;
  };
  // Raw strings show the expected source text with its quotes. The "say" row needs the x delimiter
  // because its text contains a parenthesis followed by a quote, which would end a plain raw
  // string. Hebrew letters and a combining accent are printable and pass through unchanged.
  const Case cases[] = {
      {"a\r\nb", false, R"("a\nb")"},
      {"$x ${x}", false, R"("$x ${x}")"},
      {"$x ${x}", true, R"("\$x \${x}")"},
      {"say \"hi\" \\(x)", false, R"x("say \"hi\" \\(x)")x"},
      {"tab\there", false, R"("tab\there")"},
      {"line\u2028sep", false, R"("line\nsep")"},
      {"bell\x07\x7f\u0085" "end", false, R"("bellend")"},
      {"\u05e9\u05dc\u05d5\u05dd e\u0301", false, "\"\u05e9\u05dc\u05d5\u05dd e\u0301\""},
      // What would reorder or hide the code around it is written as an
      // escape: Swift's braced form, Kotlin's UTF-16 units.
      {"a\u202eb\u2029c\u200bd", false, R"("a\u{202e}b\u{2029}c\u{200b}d")"},
      {"a\u202eb\U000E0041", true, R"("a\u202eb\udb40\udc41")"},
      {"", true, R"("")"},
  };
  for (const Case& c : cases) EXPECT_EQ(code_string_literal(c.text, c.dollar), c.want) << c.text;
}

TEST(CodeText, LiteralsStopAfterTenThousandCharacters) {
  // Dropped control characters count among the 10,000.
  std::string text(5, '\r');
  // The five carriage returns use up five of the 10,000 places, so 9,995 of these letters are left
  // in the literal.
  text += std::string(10000, 'x');
  const std::string lit = code_string_literal(text, false);
  EXPECT_EQ(lit, "\"" + std::string(9995, 'x') + "\"");
  const std::string wide = code_string_literal(std::string(10005, 'y'), true);
  // 10,000 kept characters and the two quotes; the last five letters are cut.
  EXPECT_EQ(wide.size(), 10002u);
}

}  // namespace
}  // namespace sketvane::engine
