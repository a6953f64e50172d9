// The PDF writer on its own: numbers, fonts it refuses, and files that the
// independent tools accept.
#include "pdf/pdf_writer.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "pdf/pdf_test_support.hpp"
#include "text/builtin_fonts.hpp"

namespace sketvane::pdf {
namespace {

std::vector<std::uint8_t> inter_regular() {
  const auto data = text::builtin_fonts().front().data;
  return {data.begin(), data.end()};
}

// The offset of a table in a single-font file; 0 when absent.
std::size_t table_offset(const std::vector<std::uint8_t>& f, std::string_view tag) {
  const std::size_t count = f[4] << 8 | f[5];
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t rec = 12 + 16 * i;
    if (std::string_view(reinterpret_cast<const char*>(&f[rec]), 4) == tag) {
      return std::size_t{f[rec + 8]} << 24 | std::size_t{f[rec + 9]} << 16 | std::size_t{f[rec + 10]} << 8 |
             f[rec + 11];
    }
  }
  return 0;
}

TEST(PdfNumber, ShortFixedForm) {
  const std::pair<double, std::string> cases[] = {
      {0, "0"},         {1, "1"},         {-2.5, "-2.5"},   {0.1234567, "0.123457"}, {199960, "199960"},
      {1e-9, "0"},      {-1e-9, "0"},     {1e15, "1000000000000000"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},   {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(pdf_number(v), text) << v;
}

TEST(PdfWriterFonts, RefusesWhatCannotBeEmbedded) {
  PdfWriter writer({std::nullopt, "t", "t"});
  const auto font = inter_regular();
  EXPECT_TRUE(writer.make_font(font, 0));
  EXPECT_FALSE(writer.make_font(font, 1));  // no second face in the file
  const std::vector<std::uint8_t> junk(64, 7);
  EXPECT_FALSE(writer.make_font(junk, 0));
  // A licence that allows no embedding (fsType 2, restricted).
  auto restricted = font;
  const std::size_t os2 = table_offset(restricted, "OS/2");
  ASSERT_NE(os2, 0u);
  restricted[os2 + 8] = 0;
  restricted[os2 + 9] = 2;
  EXPECT_FALSE(writer.make_font(restricted, 0));
}

TEST(PdfWriterFonts, SubsetFontIsSearchable) {
  PdfWriter writer({std::string("fonts"), "t", "t"});
  PdfSurface& page = writer.start_page({.width = 200, .height = 100});
  const auto font = writer.make_font(inter_regular(), 0);
  ASSERT_TRUE(font);
  // Glyph ids of "fi" as a ligature and a following "x", positioned by hand.
  const PdfGlyph glyphs[] = {{100, 0, 2, 0.6, 0, 0, 0}, {120, 2, 3, 0.5, 0, 0, 0}};
  page.draw_glyphs(*font, 20, {10, 50}, glyphs, "fix", PdfPaint{}, 1);
  writer.finish_page({});
  const auto bytes = writer.finish();
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(testing::qpdf_accepts(*bytes));
  const std::string text = testing::qdf_text(*bytes);
  // The ToUnicode map gives the ligature both its letters.
  EXPECT_NE(text.find("<0064> <00660069>"), std::string::npos);
  EXPECT_NE(text.find("<0078> <0078>"), std::string::npos);
  // Subset glyph data is far smaller than the whole font.
  EXPECT_LT(bytes->size(), inter_regular().size() / 4);
}

TEST(PdfWriterFonts, FontNeverDrawnIsNotEmbedded) {
  PdfWriter writer({std::nullopt, "t", "t"});
  writer.start_page({.width = 10, .height = 10});
  ASSERT_TRUE(writer.make_font(inter_regular(), 0));
  writer.finish_page({});
  const auto bytes = writer.finish();
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(testing::qpdf_accepts(*bytes));
  EXPECT_EQ(testing::text_of(*bytes).find("/FontFile2"), std::string::npos);
}

TEST(PdfWriterImages, EncodedFilesOtherThanJpegAreRefused) {
  PdfWriter writer({std::nullopt, "t", "t"});
  const std::vector<std::uint8_t> png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_FALSE(writer.image_from_encoded(png));
  const std::vector<std::uint8_t> truncated = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08};
  EXPECT_FALSE(writer.image_from_encoded(truncated));
  const std::vector<std::uint8_t> rgba(2 * 2 * 4, 255);
  EXPECT_TRUE(writer.image_from_rgba(rgba, 2, 2));
  EXPECT_FALSE(writer.image_from_rgba(rgba, 3, 2));  // size that does not match
}

}  // namespace
}  // namespace sketvane::pdf
