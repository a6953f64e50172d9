/*
 * Checks canonical_font_style against a table of spellings, both weights it recognises and names
 * it must return unchanged.
 */
#include "format/fig/fig_font_style.hpp"

#include <gtest/gtest.h>

namespace sketvane::format {
namespace {

TEST(CanonicalFontStyle, CommonWeightsSpelledAnyWayKeepTheirItalic) {
  // "Condensed Italic" loses its italic only in the key; "condensed" then matches no weight, so
  // the input comes back whole.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"semibold", "Semi Bold"},     {"Semi-Bold", "Semi Bold"},   {"DemiBold", "Demi Bold"},
      {"ExtraLight", "Extra Light"}, {"extra_bold", "Extra Bold"}, {"UltraBold", "Ultra Bold"},
      {"BoldItalic", "Bold Italic"}, {"Bold Italic", "Bold Italic"}, {"Italic", "Italic"},
      {"ITALIC", "Italic"},          {"Regular Italic", "Italic"}, {"REGULAR", "Regular"},
      {"Heavy", "Heavy"},            {"Condensed Italic", "Condensed Italic"}, {"", ""},
      {"BLACKİTALIC", "BLACKİTALIC"},  // full lower-casing: İ is not I
  };
  // A mismatch doesn't stop the later rows; the streamed input tells which one failed.
  for (const auto& [in, want] : rows) EXPECT_EQ(canonical_font_style(in), want) << in;
}

}  // namespace
}  // namespace sketvane::format
