/*
 * Checks the value text functions against tables that pair an input with the expected text or
 * value, and reports the input when a row fails. The rows sit on the edges: rounding, size limits,
 * values out of range and text that must be refused. One test goes further and feeds the output of
 * format_export_size back into parse_export_size to see which sizes survive the trip.
 */
#include "doc/values/value_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace sketvane::doc {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ValueTextDisplayNumber, RoundsToTwoDecimalsAndDropsWholeFractions) {
  struct Case {
    double x;
    std::string want;
  };
  // Halves go away from zero, so -0.125 gives -0.13. 2.675 × 100 comes out as exactly 267.5 in
  // floating point and therefore rounds up, unlike 1.005. The largest finite value has 309 integer
  // digits: 17 significant ones and 292 zeros.
  const Case cases[] = {
      {3.0, "3"},
      {1.005, "1"},  // 1.005 × 100 is just below 100.5 in binary
      {2.675, "2.68"},
      {12.5, "12.5"},
      {0.333333, "0.33"},
      {-1.25, "-1.25"},
      {-0.001, "0"},  // rounds to −0, shown without a sign
      {0.004999, "0"},
      {1234.5678, "1234.57"},
      {-0.125, "-0.13"},
      {-9223372036854775808.0, "-9223372036854775808"},
      // Whole values beyond the integer range are written in full, not clamped.
      {1e20, "100000000000000000000"},
      {-1e20, "-100000000000000000000"},
      {1e23, "100000000000000000000000"},
      {1.7976931348623157e308, "17976931348623157" + std::string(292, '0')},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {kNaN, "NaN"},
  };
  for (const auto& c : cases) {
    // Comparing text lets the NaN row be checked too, as NaN is not equal to itself as a number.
    EXPECT_EQ(display_number(c.x), c.want) << c.x;
  }
}

TEST(ValueTextPlainNumber, ShortestRoundTripWithoutExponent) {
  const double values[] = {2, 0.5, -3.25, 0.0000001, 1e21, 0.1 + 0.2, 5e-324, 123456789.125, -1e-7};
  // Parallel to the values above, so both arrays need the same length and order. The null entry
  // belongs to 5e-324, whose text has 323 zeros after the point; it is checked only by the two
  // general conditions.
  const char* wants[] = {"2",   "0.5", "-3.25", "0.0000001", "1000000000000000000000", "0.30000000000000004",
                         nullptr, "123456789.125", "-0.0000001"};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    const std::string text = plain_number_text(values[i]);
    EXPECT_EQ(text.find('e'), std::string::npos) << text;
    // Compared without a tolerance, because the text has to read back as the very same float.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), values[i]) << text;
    if (wants[i] != nullptr) {
      EXPECT_EQ(text, wants[i]);
    }
  }
  // Kept out of the loop because a numeric comparison cannot tell -0 from 0; only the text shows
  // that the sign is gone.
  EXPECT_EQ(plain_number_text(-0.0), "0");
}

TEST(ValueTextDecimalNumber, ReadsOrdinaryDecimalsOnly) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  // 1e999 and 1e-999 leave the range of a float and so reach the fallback that weighs digits
  // against the exponent. A zero mantissa stays zero however large its exponent is.
  const Case cases[] = {
      {"5", 5},          {"+5", 5},        {"-2.5", -2.5},  {".5", 0.5},    {"5.", 5},
      {"1e5", 1e5},      {"1E-2", 0.01},   {"1e+2", 100},   {"1e999", kInf}, {"-1e999", -kInf},
      {"1e-999", 0},     {"0.000e999", 0}, {"", std::nullopt}, {".", std::nullopt}, {"1.2.3", std::nullopt},
      {"e5", std::nullopt}, {"1e", std::nullopt}, {" 5", std::nullopt}, {"inf", std::nullopt},
      {"nan", std::nullopt}, {"0x10", std::nullopt}, {"++1", std::nullopt},
  };
  for (const auto& c : cases) {
    // An empty optional equals only another empty one, so a single comparison covers both accepted
    // and refused text.
    EXPECT_EQ(parse_decimal_number(c.text), c.want) << c.text;
  }
}

TEST(ValueTextPrintLength, MillimetresWhenWholeTenthsElsePoints) {
  struct Case {
    double points;
    const char* want;
  };
  // The first two rows are 3 mm and 2.5 mm expressed in points, and must show in millimetres
  // again. 10 points are about 3.528 mm and 1.5 points about 0.529 mm, neither a whole number of
  // tenths.
  const Case cases[] = {
      {3 * 72 / 25.4, "3 mm"},
      {2.5 * 72 / 25.4, "2.5 mm"},
      {0, "0 mm"},
      {10, "10 pt"},
      {1.5, "1.5 pt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_print_length(c.points), c.want) << c.points;
  }
}

TEST(ValueTextLengthWithUnit, ConvertsUnitsToPoints) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  // "1e1 pt" keeps its exponent because the number run includes "e". The two em rows fail at
  // different steps: "2 em" reads 2 and then meets an unknown unit, while "2em" has "2e" as its
  // number.
  const Case cases[] = {
      {"3mm", 8.503937007874017},
      {"1e1 pt", 10},
      {" 12 PX ", 12},
      {"1in", 72},
      {"2\"", 144},
      {"1 cm", 28.346456692913385},
      {"0", 0},
      {"-0", 0},
      {"7", 7},
      {"2 em", std::nullopt},
      {"2em", std::nullopt},
      {"-1in", std::nullopt},
      {"mm", std::nullopt},
      {"1e999", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_length_with_unit(c.text), c.want) << c.text;
  }
}


TEST(ValueTextExportSize, ParsesScaleWidthAndHeightWithinLimits) {
  struct Case {
    const char* text;
    std::optional<ExportSize> want;
  };
  // 64 and 16384 are accepted and 65 and 16385 are not, so the limits are inclusive. "inf" fails
  // because its last letter is taken as the unit and "in" is no number; "2k" has a good number but
  // an unknown unit.
  const Case cases[] = {
      {"2x", ExportByScale{2}},
      {"@2x", ExportByScale{2}},
      {"@@1.5X", ExportByScale{1.5}},
      {"2", ExportByScale{2}},
      {"  2 X  ", ExportByScale{2}},
      {"64x", ExportByScale{64}},
      {"512w", ExportByWidth{512}},
      {"16384h", ExportByHeight{16384}},
      {"0x", std::nullopt},
      {"-1x", std::nullopt},
      {"65x", std::nullopt},
      {"16385h", std::nullopt},
      {"2k", std::nullopt},
      {"abc", std::nullopt},
      {"inf", std::nullopt},
      {"", std::nullopt},
      {"@", std::nullopt},
      // Any positive size is taken, also one whose two-decimal display
      // is 0.
      {"0.001x", ExportByScale{0.001}},
      {"0.0049x", ExportByScale{0.0049}},
      {"0.004w", ExportByWidth{0.004}},
      {"1e-300h", ExportByHeight{1e-300}},
      {"0.005x", ExportByScale{0.005}},
      {"0.01w", ExportByWidth{0.01}},
  };
  for (const auto& c : cases) {
    // Comparing the variants checks the kind as well as the number, so a width never passes for a
    // height of the same value.
    EXPECT_EQ(parse_export_size(c.text), c.want) << c.text;
  }
  EXPECT_EQ(format_export_size(ExportByScale{2}), "2x");
  EXPECT_EQ(format_export_size(ExportByScale{1.5}), "1.5x");
  EXPECT_EQ(format_export_size(ExportByWidth{512}), "512w");
  EXPECT_EQ(format_export_size(ExportByHeight{1024}), "1024h");
}

// From 0.005 on a size's two-decimal display is at least 0.01, so the
// display reads back as a size of the same kind; below that it shows as 0
// of its kind, which is no size.
TEST(ValueTextExportSize, EveryAcceptedSizeReadsBackFromItsDisplay) {
  for (const char* text : {"0.001x", "0.004999999h", "1e-300w"}) {
    const std::optional<ExportSize> size = parse_export_size(text);
    // Has to be a fatal assertion, since the next step dereferences the optional.
    ASSERT_TRUE(size.has_value()) << text;
    const std::string shown = format_export_size(*size);
    EXPECT_EQ(shown.substr(0, 1), "0") << text << " shown as " << shown;
    // The shown text, such as "0x", is refused because a size must be above zero.
    EXPECT_FALSE(parse_export_size(shown).has_value()) << text << " shown as " << shown;
  }
  // 63.996x shows as 64x and 16383.996h as 16384h. Rounding up lands exactly on the limits, which
  // are still accepted.
  for (const char* text : {"0.005x", "0.006x", "0.0051w", "1.005x", "63.996x", "64", "2.675w", "16383.996h",
                           "0.01x", "12.3456h"}) {
    const std::optional<ExportSize> size = parse_export_size(text);
    ASSERT_TRUE(size.has_value()) << text;
    const std::string shown = format_export_size(*size);
    const std::optional<ExportSize> again = parse_export_size(shown);
    ASSERT_TRUE(again.has_value()) << text << " shown as " << shown;
    // Digits may be lost in the first display but not in the second: 12.3456h shows as 12.35h and
    // then stays so.
    EXPECT_EQ(format_export_size(*again), shown) << text;
    EXPECT_EQ(again->index(), size->index()) << text;
  }
}

TEST(ValueTextExportSuffix, OwnSuffixElseScaleForRasterFormats) {
  struct Case {
    ExportSize size;
    ExportFormat format;
    const char* own;
    const char* want;
  };
  // The scale 1.0000000001 differs from 1 by less than the tolerance of 1e-9 and so gets no
  // suffix. The "-big" row shows that a suffix of its own wins over the scale.
  const Case cases[] = {
      {ExportByScale{2}, ExportFormat::Png, "", "@2x"},
      {ExportByScale{0.5}, ExportFormat::Jpg, "", "@0.5x"},
      {ExportByScale{2}, ExportFormat::Png, "-big", "-big"},
      {ExportByScale{2}, ExportFormat::Pdf, "", ""},
      {ExportByScale{2}, ExportFormat::Svg, "", ""},
      {ExportByScale{1}, ExportFormat::Png, "", ""},
      {ExportByScale{1.0000000001}, ExportFormat::Png, "", ""},
      {ExportByWidth{512}, ExportFormat::Png, "", ""},
  };
  for (const auto& c : cases) {
    ExportSetting setting;
    setting.size = c.size;
    setting.format = c.format;
    setting.suffix = c.own;
    EXPECT_EQ(export_suffix(setting), c.want) << format_export_size(c.size);
  }
}

TEST(ValueTextNextExport, StepsToNextWholeScale) {
  struct Case {
    std::optional<ExportSize> last;
    double scale;
    const char* suffix;
  };
  const Case cases[] = {
      {std::nullopt, 1, ""},
      {ExportByWidth{300}, 1, ""},
      {ExportByHeight{300}, 1, ""},
      {ExportByScale{1}, 2, "@2x"},
      {ExportByScale{2.5}, 3, "@3x"},
      {ExportByScale{64}, 64, "@64x"},
  };
  for (const auto& c : cases) {
    std::optional<ExportSetting> last;
    if (c.last) {
      // The settings below differ from those of the expected export, so the comparison also shows
      // that only the scale is carried forward from the last export.
      last.emplace();
      last->size = *c.last;
      last->format = ExportFormat::Pdf;
      last->contents_only = false;
      last->print.cmyk = true;
    }
    ExportSetting want;
    want.size = ExportByScale{c.scale};
    want.suffix = c.suffix;
    // Compares whole settings, not just the size and suffix.
    EXPECT_EQ(next_export_setting(last), want) << c.scale;
  }
}

TEST(ValueTextTextMetrics, LineHeightAndLetterSpacing) {
  EXPECT_EQ(format_line_height(LineHeight{LineHeight::Auto{}}), "Auto");
  EXPECT_EQ(format_line_height(LineHeight{LineHeight::Pixels{24.456}}), "24.46");
  EXPECT_EQ(format_line_height(LineHeight{LineHeight::Percent{150}}), "150%");
  EXPECT_EQ(format_letter_spacing(LetterSpacing{LetterSpacing::Pixels{-0.5}}), "-0.5");
  // 2.004 rounds to 2.00, which is whole and so shows no fraction.
  EXPECT_EQ(format_letter_spacing(LetterSpacing{LetterSpacing::Percent{2.004}}), "2%");
}

TEST(ValueTextHandleMirror, NamesInAnyLetterCase) {
  struct Case {
    const char* text;
    std::optional<HandleMirror> want;
  };
  // Letter case is ignored but spaces are not, so a padded name is refused.
  const Case cases[] = {
      {"none", HandleMirror::None},
      {"ANGLE", HandleMirror::Angle},
      {"angleAndLength", HandleMirror::AngleAndLength},
      {"angleandlength", HandleMirror::AngleAndLength},
      {" angle", std::nullopt},
      {"angle ", std::nullopt},
      {"length", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_handle_mirror(c.text), c.want) << c.text;
  }
}

}  // namespace
}  // namespace sketvane::doc
