// Typed line heights and letter spacings, and the percentage texts.

#include "ui/typography/entry_values.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json/writer.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// The value as JSON text, "refused" for none.
std::string shown(const std::optional<json::Value>& v) { return v ? json::to_string(*v) : "refused"; }

TEST(PercentTextValue, HundredthsAtLeastZero) {
  const std::pair<double, const char*> cases[] = {
      {150, "\"150%\""}, {33.333, "\"33.33%\""}, {-5, "\"0%\""},  {12.5, "\"12.5%\""},
      {7, "\"7%\""},     {0.004, "\"0%\""},      {0.005, "\"0.01%\""}, {99.999, "\"100%\""},
      {1e300, "\"9223372036854775807%\""},
  };
  for (const auto& [x, want] : cases) EXPECT_EQ(json::to_string(percent_text_value(x)), want) << x;
  // Calls `hundredths_text` directly, because `percent_text_value` would raise a negative number
  // to 0 first.
  EXPECT_EQ(hundredths_text(-2.345), "-2.35");  // half away from zero
  EXPECT_EQ(hundredths_text(-0.001), "0");
}

// The same "+10" is tried in three fields: over 24 pixels it gives 34, over 150% it gives 160%,
// and in an auto field just 10.
TEST(LineHeightEntry, UnitsOperatorsAndTheCurrentUnit) {
  using U = LineHeightUnit;
  // `current` is the number in the field, in the field's own unit. Auto and mixed fields do not
  // read it, so those rows pass 0.
  const struct {
    const char* text;
    U unit;
    double current;
    const char* want;
  } cases[] = {
      {"", U::Pixels, 20, "\"auto\""},
      {"  AuTo ", U::Percent, 150, "\"auto\""},
      {"-20%", U::Pixels, 20, "\"0%\""},
      {"120 %", U::Auto, 0, "\"120%\""},
      {"/2%", U::Percent, 150, "\"75%\""},
      {"+5%", U::Pixels, 20, "\"5%\""},
      {"*2%", U::Pixels, 20, "refused"},
      {"+10%", U::Percent, 150, "\"160%\""},
      {"/0%", U::Percent, 150, "refused"},
      {"+10", U::Pixels, 24, "34.0"},
      {"*2", U::Auto, 0, "refused"},
      {"+10", U::Auto, 0, "10.0"},
      {"12", U::Mixed, 0, "12.0"},
      {"/0", U::Pixels, 24, "refused"},
      {"/2", U::Pixels, 24, "12.0"},
      {"-4", U::Pixels, 24, "0.0"},  // never below 0
      {"18px", U::Percent, 150, "18.0"},
      {"+6px", U::Pixels, 24, "6.0"},  // a unit given sets, it does not add
      {"*2px", U::Pixels, 24, "refused"},
      {"3.333px", U::Pixels, 24, "3.333"},  // pixels are not rounded
      {"+10", U::Percent, 150, "\"160%\""},
      {"*0.5", U::Percent, 150, "\"75%\""},
      {"1/(2-2)", U::Pixels, 24, "refused"},
      {"abc", U::Pixels, 24, "refused"},
  };
  // Comparing JSON text checks the type as well as the number: a percentage has quotes and pixels
  // do not. A refusal has no quotes, so it cannot be mistaken for a string value.
  for (const auto& c : cases)
    EXPECT_EQ(shown(parse_line_height_entry(c.text, c.unit, c.current)), c.want) << '"' << c.text << '"';
}

// A leading minus makes a negative number and does not subtract: "-1" over 5 gives -1, not 4.
// Dividing 1% by 3 shows that results are rounded too, to 0.33%.
TEST(LetterSpacingEntry, NegativeValuesAndTheCurrentUnit) {
  using U = LetterSpacingUnit;
  const struct {
    const char* text;
    U unit;
    double current;
    const char* want;
  } cases[] = {
      {"", U::Pixels, 1, "refused"},
      {"-2%", U::Pixels, 1, "\"-2%\""},
      {"-0.5px", U::Percent, 3, "-0.5"},
      {"+1", U::Pixels, 1, "2.0"},
      {"+1", U::Percent, 2, "\"3%\""},
      {"3", U::Mixed, 0, "\"3%\""},
      {"*2%", U::Pixels, 1, "refused"},
      {"*2", U::Mixed, 0, "refused"},
      {"+1.234%", U::Pixels, 0, "\"1.23%\""},
      {"px", U::Pixels, 1, "refused"},
      {"*3", U::Pixels, -1.5, "-4.5"},
      {"/0", U::Percent, 2, "refused"},
      {"/3", U::Percent, 1, "\"0.33%\""},
      {"-1", U::Pixels, 5, "-1.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown(parse_letter_spacing_entry(c.text, c.unit, c.current)), c.want) << '"' << c.text << '"';
}

}  // namespace
}  // namespace sketvane::ui
