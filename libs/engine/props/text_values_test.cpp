/*
 * Pins the results and the exact error texts of the feature and axis parsers, and the behaviour of
 * the line height, letter spacing and style name helpers that the header re-exports. JSON cases go
 * through `parse` into the reader under test, and the outcome is compared whole or, for refusals,
 * flattened to one string by `error_of`. The table-driven tests stream the input into the
 * assertion, so a failing row names itself.
 */
#include "engine/props/text_values.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"

namespace sketvane::engine::props {
namespace {

using base::json::Value;
using State = FeatureSetting::State;

// Uses EXPECT because the ASSERT macros need a function returning void. A literal that doesn't
// parse is recorded as a failure and the test goes on with a default Value.
Value parse(std::string_view text) {
  auto v = base::json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? std::move(*v) : Value();
}

// Gives "ok" for success, so a row that is wrongly accepted shows up as a text mismatch and
// `error()` is never called on a result that holds a value.
std::string error_of(const auto& r) { return r.has_value() ? std::string("ok") : r.error().to_string(); }

TEST(ParseFontFeatures, ReadsStatesInKeyOrder) {
  // The keys are deliberately out of order: `liga` is written first but `kern` must come out
  // first. "0" checks that a numeric text is read as a number.
  const auto r = parse_font_features("node.set", parse(R"({"liga": false, "kern": null, "ss01": 1, "tnum": "0"})"));
  // Has to be an ASSERT: dereferencing `r` below is undefined when it holds an error.
  ASSERT_TRUE(r.has_value());
  const std::vector<FeatureSetting> want = {
      {"kern", State::Unset}, {"liga", State::Off}, {"ss01", State::On}, {"tnum", State::Off}};
  EXPECT_EQ(*r, want);
  EXPECT_TRUE(parse_font_features("x", parse(R"({"ss 1": true})")).has_value()) << "a space is printable";
}

TEST(ParseFontFeatures, RefusesWithTheFirstBadMember) {
  struct Case {
    std::string_view value, error;
  };
  // "lig" and "ligaa" fail on length, while "lié" is four bytes long and fails on the byte range.
  // In the last row both members are bad, the first by its value and the second by its key; `aaaa`
  // comes first, so its message wins.
  const Case cases[] = {
      {"null", R"(invalid parameters for `node.set`: features: {tag: bool}, e.g. {"liga": false})"},
      {"[1]", R"(invalid parameters for `node.set`: features: {tag: bool}, e.g. {"liga": false})"},
      {R"({"lig": true})", "invalid parameters for `node.set`: `lig` is not a 4-character OpenType feature tag"},
      {R"({"ligaa": true})", "invalid parameters for `node.set`: `ligaa` is not a 4-character OpenType feature tag"},
      {R"({"lié": true})", "invalid parameters for `node.set`: `lié` is not a 4-character OpenType feature tag"},
      {R"({"liga": "yes"})", "invalid parameters for `node.set`: feature `liga` must be true, false or null"},
      {R"({"aaaa": [], "bbb": 1})", "invalid parameters for `node.set`: feature `aaaa` must be true, false or null"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(parse_font_features("node.set", parse(c.value))), c.error) << c.value;
  // The wording is spelled out again because `kFeaturesHelp` has internal linkage; the first two
  // rows above tie it to what the parser says.
  EXPECT_EQ(std::string_view(R"(features: {tag: bool}, e.g. {"liga": false})").size(), 43u);
}

TEST(ParseFontVariations, ReadsNumbersAndNulls) {
  // -1000000 lies exactly on the limit and must pass, "550" must be read as a number, and `wdth`
  // must stay in the list without a value.
  auto r = parse_font_variations("x", parse(R"({"wght": "550", "wdth": null, "slnt": -1000000})"));
  ASSERT_TRUE(r.has_value());
  const std::vector<AxisSetting> want = {{"slnt", -1000000}, {"wdth", std::nullopt}, {"wght", 550}};
  EXPECT_EQ(*r, want);
  auto empty = parse_font_variations("x", Value());
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(ParseFontVariations, Refuses) {
  struct Case {
    std::string_view value, error;
  };
  // 2000000 is a number but lies beyond the limit, and is expected to give the same message as
  // "heavy".
  const Case cases[] = {
      {"5", R"(invalid parameters for `text.style`: variations: {axis: number}, e.g. {"wght": 550, "wdth": 85})"},
      {R"({"wg": 1})", "invalid parameters for `text.style`: `wg` is not a 4-character OpenType axis tag"},
      {R"({"wght": 2000000})", "invalid parameters for `text.style`: axis `wght` must be a number or null"},
      {R"({"wght": "heavy"})", "invalid parameters for `text.style`: axis `wght` must be a number or null"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(error_of(parse_font_variations("text.style", parse(c.value))), c.error) << c.value;
  EXPECT_EQ(std::string_view(R"(variations: {axis: number}, e.g. {"wght": 550, "wdth": 85})").size(), 58u);
}

TEST(ParseLineHeight, LooseForms) {
  using LH = doc::LineHeight;
  struct Case {
    std::string_view value;
    std::optional<LH> want;
  };
  // A bare number means pixels, and `true` reads as 1. Spaces around "24 px" are accepted, but "
  // auto" is not, so the keyword is matched untrimmed though in any letter case. Repeated percent
  // signs are tolerated, while an unknown unit gives none.
  const Case cases[] = {
      {R"("AUTO")", LH{LH::Auto{}}},
      {R"(" auto")", std::nullopt},
      {R"("120 %")", LH{LH::Percent{120}}},
      {R"("150%%")", LH{LH::Percent{150}}},
      {R"("abc%")", std::nullopt},
      {"true", LH{LH::Pixels{1}}},
      {"24", LH{LH::Pixels{24}}},
      {R"(" 24 px ")", LH{LH::Pixels{24}}},
      {R"({"unit": "percent", "value": 90})", LH{LH::Percent{90}}},
      {R"({"unit": "ems", "value": 90})", std::nullopt},
      {"null", std::nullopt},
      {"[]", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_line_height(parse(c.value)), c.want) << c.value;
}

TEST(ParseLetterSpacing, LooseForms) {
  using LS = doc::LetterSpacing;
  // The suffix picks the unit, and a negative spacing is kept rather than raised to 0.
  EXPECT_EQ(parse_letter_spacing(parse(R"("2%")")), (LS{LS::Percent{2}}));
  EXPECT_EQ(parse_letter_spacing(parse(R"("-1.5px")")), (LS{LS::Pixels{-1.5}}));
  EXPECT_EQ(parse_letter_spacing(parse(R"({"unit": "pixels", "value": 3})")), (LS{LS::Pixels{3}}));
  // "auto" is a line height keyword and names no letter spacing.
  EXPECT_EQ(parse_letter_spacing(parse(R"("auto")")), std::nullopt);
  EXPECT_EQ(parse_letter_spacing(parse(R"("x%")")), std::nullopt);
}

TEST(WeightStyleName, Bands) {
  // Pairs such as 149/150 and 249/250 sit on either side of a band edge: the edge itself belongs
  // to the heavier band. -50 and 1100 show that weights beyond the outer bands still get the
  // nearest name.
  const std::pair<std::int64_t, std::string_view> cases[] = {
      {-50, "Thin"},      {149, "Thin"},       {150, "Extra Light"}, {249, "Extra Light"}, {250, "Light"},
      {400, "Regular"},   {450, "Medium"},     {550, "Semi Bold"},   {650, "Bold"},        {849, "Extra Bold"},
      {850, "Black"},     {1100, "Black"}};
  for (const auto& [w, name] : cases) EXPECT_EQ(weight_style_name(w), name) << w;
}

TEST(ItalicStyleName, Forms) {
  EXPECT_EQ(italic_style_name("Bold", true), "Bold Italic");
  // "Regular" is replaced rather than extended, so the result is not "Regular Italic".
  EXPECT_EQ(italic_style_name("Regular", true), "Italic");
  EXPECT_EQ(italic_style_name("Italic", false), "Italic");
  // The match on "Regular" is case-sensitive, so the lower-case spelling just gets the suffix.
  EXPECT_EQ(italic_style_name("regular", true), "regular Italic");
}

}  // namespace
}  // namespace sketvane::engine::props
