// The Typography section's rules without a window: common font values
// over the styles under the target, typed paragraph spacings and font
// sizes, the menus' labels, the style editor's family switch, the font
// picker's rows and the glyphs and decoration lines of the field controls.

#include "ui/typography/typography_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/right/common_values.hpp"
#include "ui/typography/field_controls.hpp"
#include "ui/typography/font_menus.hpp"
#include "ui/typography/font_picker.hpp"
#include "ui/typography/glyph_field.hpp"

namespace sketvane::ui {
namespace {

// A style with the three fields these tests vary; everything else keeps its default and is
// therefore equal between styles.
doc::TextStyle style(std::string family, std::string face, double size) {
  doc::TextStyle s;
  s.font_family = std::move(family);
  s.font_style = std::move(face);
  s.font_size = size;
  return s;
}

doc::TextStyle with_line_height(doc::LineHeight lh) {
  doc::TextStyle s;
  s.line_height = lh;
  return s;
}

TEST(FontCommons, SharedValuesOrMixed) {
  // An empty list has no first style to take a value from, so all fields come out as mixed instead
  // of as defaults.
  EXPECT_FALSE(font_commons({}).family) << "no styles: every field mixed";
  EXPECT_FALSE(font_commons({}).size);
  EXPECT_FALSE(font_commons({}).line_height);
  EXPECT_FALSE(font_commons({}).letter_spacing);

  // Just the families differ. Each field is judged by itself, so the shared face and size must
  // survive.
  const std::vector<doc::TextStyle> family_only = {style("Inter", "Bold", 12), style("Lato", "Bold", 12)};
  const FontCommons a = font_commons(family_only);
  EXPECT_FALSE(a.family);
  EXPECT_EQ(a.style, "Bold");
  EXPECT_EQ(a.size, 12);

  const std::vector<doc::TextStyle> sizes = {style("Inter", "Regular", 12), style("Inter", "Regular", 16)};
  EXPECT_FALSE(font_commons(sizes).size);
  // One style alone would normally be common with itself; the NaN is the exception.
  const std::vector<doc::TextStyle> nan = {style("Inter", "Regular", std::nan(""))};
  EXPECT_FALSE(font_commons(nan).size) << "a NaN never matches";
}

TEST(FontCommons, LineHeightsAndLetterSpacings) {
  using LH = doc::LineHeight;
  // Two auto line heights are one value whatever they store; pixels and
  // percent compare their values exactly.
  const struct {
    std::vector<LH> heights;
    std::string want;
  } cases[] = {
      {{LH{LH::Auto{}}, LH{LH::Auto{}}}, "Auto"},
      {{LH{LH::Auto{}}, LH{LH::Pixels{24}}}, "Mixed"},
      {{LH{LH::Pixels{24}}, LH{LH::Pixels{24}}}, "24"},
      {{LH{LH::Percent{150}}, LH{LH::Percent{150}}}, "150%"},
      {{LH{LH::Percent{150}}, LH{LH::Pixels{150}}}, "Mixed"},
      {{LH{LH::Pixels{std::nan("")}}}, "Mixed"},
  };
  // Each case goes through both steps, finding the common value and writing it as text, so a wrong
  // result in either shows up here. 150% against 150 pixels is the case that catches a comparison
  // of bare numbers.
  for (const auto& c : cases) {
    std::vector<doc::TextStyle> styles;
    for (const LH& h : c.heights) styles.push_back(with_line_height(h));
    EXPECT_EQ(line_height_text(font_commons(styles).line_height), c.want) << c.want;
  }
  doc::TextStyle px, pct;
  px.letter_spacing.value = doc::LetterSpacing::Pixels{-0.5};
  // Three decimals are stored but two are shown: 2.349 reads "2.35%".
  pct.letter_spacing.value = doc::LetterSpacing::Percent{2.349};
  EXPECT_EQ(letter_spacing_text(font_commons(std::vector{px}).letter_spacing), "-0.5");
  EXPECT_EQ(letter_spacing_text(font_commons(std::vector{pct}).letter_spacing), "2.35%");
  // Different units are enough to make the field mixed, whatever the numbers are.
  EXPECT_EQ(letter_spacing_text(font_commons(std::vector{px, pct}).letter_spacing), "Mixed");
  EXPECT_EQ(letter_spacing_unit(std::nullopt), LetterSpacingUnit::Mixed);
  EXPECT_EQ(line_height_unit(std::nullopt), LineHeightUnit::Mixed);
}

TEST(ParagraphSpacingEntry, AgainstACommonValueOrMixed) {
  // Two rows are easy to misread. "-5" is a value and not a subtraction, so against 8 it gives 0
  // after clamping and not 3. "10%" sets 10 and does not take a tenth of the common value. The
  // rows without a common value show that a sum still works there, while a product and a quotient
  // do not.
  const struct {
    std::optional<double> common;
    const char* typed;
    std::optional<double> want;
  } cases[] = {
      {8, "*1.5", 12},   {8, "/0", std::nullopt}, {8, "-5", 0},         {8, "20000", 10000},
      {8, "10%", 10},    {8, "+2", 10},           {8, "abc", std::nullopt}, {std::nullopt, "10", 10},
      {std::nullopt, "+4", 4}, {std::nullopt, "*2", std::nullopt},      {std::nullopt, "/2", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paragraph_spacing_entry(c.typed, c.common), c.want) << c.typed;
  }
  // Rounded to hundredths: 12.3456 reads "12.35", and a whole number loses its decimals.
  EXPECT_EQ(paragraph_spacing_text(12.3456), "12.35");
  EXPECT_EQ(paragraph_spacing_text(12.0), "12");
  EXPECT_EQ(paragraph_spacing_text(std::nullopt), "Mixed");
}

TEST(FontSizeOf, ClampedValuesAndOperationsOnMixed) {
  // An edit brings the finished value and is just clamped; the two flags in the fourth row make no
  // difference to the size. Arithmetic gets this far without a base, so a sum alone yields a size.
  const struct {
    FieldResponse response;
    std::optional<double> want;
  } cases[] = {
      {FieldEdit{24}, 24},
      {FieldEdit{0}, 1},
      {FieldEdit{9000}, 5000},
      {FieldEdit{20, true, true}, 20},
      {FieldArithmetic{ArithOp::Add, 2}, 2},
      {FieldArithmetic{ArithOp::Multiply, 2}, std::nullopt},
      {FieldArithmetic{ArithOp::Divide, 2}, std::nullopt},
      {FieldUnchanged{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(font_size_of(c.response), c.want);
}

TEST(FontMenus, CheckMarksOnTheCommonValue) {
  const std::vector<std::string> sizes = font_size_labels(24);
  ASSERT_EQ(sizes.size(), 15u);
  // The check mark and its space take the place of the three spaces other rows start with. Code
  // that looks a row up by its label has to include this prefix.
  EXPECT_EQ(sizes[7], "\u2713 24");
  EXPECT_EQ(sizes[0], "   10");
  // 15 is not among the offered sizes, so it marks no row, just as when there is no common size at
  // all.
  for (const std::optional<double> none : {std::optional<double>(15), std::optional<double>()}) {
    for (const std::string& label : font_size_labels(none)) EXPECT_TRUE(label.starts_with("   ")) << label;
  }
  EXPECT_EQ(font_size_text(12.345), "12.35");
  const std::vector<std::string> faces = {"Regular", "Bold", "Italic"};
  EXPECT_EQ(font_style_labels(faces, std::string("Bold")),
            (std::vector<std::string>{"   Regular", "\u2713 Bold", "   Italic"}));
  // Without a common face every row keeps the plain prefix.
  EXPECT_EQ(font_style_labels(faces, std::nullopt),
            (std::vector<std::string>{"   Regular", "   Bold", "   Italic"}));
}

TEST(StyleEditorFamily, FaceChosenAndAxesDropped) {
  // The style starts as Semibold, which the first three lists lack. A regular face is then taken
  // in any letter case, even when it is not first in the list, and otherwise the first face. An
  // empty list gives nothing to choose from, so the face stays.
  const struct {
    std::vector<std::string> faces;
    const char* want;
    std::size_t axes_kept;
  } cases[] = {
      {{"Regular", "Bold"}, "Regular", 1},
      {{"Book", "Heavy"}, "Book", 1},
      {{"Light", "REGULAR"}, "REGULAR", 1},
      {{"Regular", "Semibold"}, "Semibold", 4},  // the face stays, and so do its axes
      {{}, "Semibold", 4},
  };
  for (const auto& c : cases) {
    doc::TextStyle s = style("Inter", "Semibold", 12);
    // Of these four axes just wdth survives a change of face, which is the count of 1 in the
    // table. When the face is kept all 4 remain.
    s.variations = {{"wght", 600}, {"ital", 1}, {"slnt", -5}, {"wdth", 90}};
    apply_font_family("Other", c.faces, s);
    EXPECT_EQ(s.font_family, "Other");
    EXPECT_EQ(s.font_style, c.want);
    EXPECT_EQ(s.variations.size(), c.axes_kept) << "only wght, ital and slnt go, and only with a new face";
  }
}

TEST(StyleEditorFamily, AChangeIsPendingOnlyWhenSomethingDiffers) {
  const doc::TextStyle working = style("Inter", "Regular", 12);
  std::optional<PendingStyleChange> pending;
  const std::vector<std::string> faces = {"Regular", "Bold"};
  // The edit runs, but its result equals the working style: the family is the same and Regular is
  // among the faces. Nothing may be left pending then.
  propose_style_change(working, "S:1", pending, [&](doc::TextStyle& s) { apply_font_family("Inter", faces, s); });
  EXPECT_FALSE(pending) << "the same family and face change nothing";
  // The face now differs from the working style, so the change is kept together with the key of
  // the style it belongs to.
  propose_style_change(working, "S:1", pending, [&](doc::TextStyle& s) { set_style_font_style(s, "Bold"); });
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->style.font_style, "Bold");
  EXPECT_EQ(pending->style_key, "S:1");
}

// Flattens the rows to strings so that order and headers can be compared at once; "# " marks a
// header. A row that is neither header nor family would make `std::get` throw.
std::vector<std::string> row_texts(const std::vector<FontListRow>& rows) {
  std::vector<std::string> out;
  for (const FontListRow& r : rows) {
    const auto* header = std::get_if<FontListRow::Header>(&r.value);
    out.push_back(header ? "# " + header->text : std::get<FontListRow::Family>(r.value).name);
  }
  return out;
}

TEST(FontPickerRows, RecentFamiliesSearchAndHeaders) {
  const std::vector<std::string> families = {"Arial Black", "Inter", "Lato", "Open Sans", "Sans Arial"};
  // "inter" finds the installed Inter but is listed the way it was stored. The family also keeps
  // its place in the full list, so it appears twice.
  EXPECT_EQ(row_texts(font_picker_rows(families, std::vector<std::string>{"inter", "Roboto"}, "")),
            (std::vector<std::string>{"# Recent", "inter", "# All fonts", "Arial Black", "Inter", "Lato",
                                      "Open Sans", "Sans Arial"}))
      << "recent families are matched ignoring case, kept as stored, and uninstalled ones hidden";
  // When no recent family is installed both headers go, since a single list needs no headings.
  EXPECT_EQ(row_texts(font_picker_rows(families, std::vector<std::string>{"Roboto"}, "")),
            (std::vector<std::string>{"Arial Black", "Inter", "Lato", "Open Sans", "Sans Arial"}));
  // The query is trimmed and put in lower case before matching, so `font_picker_rows` gets it
  // ready for use.
  const std::string query = font_query("  ARIAL ");
  EXPECT_EQ(query, "arial");
  // Inter is recent but does not match, and no Recent group is shown during a search. "Sans Arial"
  // shows that a match may lie anywhere in the name.
  EXPECT_EQ(row_texts(font_picker_rows(families, std::vector<std::string>{"Inter"}, query)),
            (std::vector<std::string>{"Arial Black", "Sans Arial"}))
      << "a search shows matches only, in database order";
  EXPECT_TRUE(font_picker_rows(families, {}, "zzz").empty());
  EXPECT_TRUE(font_picker_rows({}, {}, "").empty()) << "no families: nothing, also for the empty query";
  // Both Open Sans and Sans Arial match; the one earlier in the list comes first, even though the
  // other begins with the query.
  EXPECT_EQ(font_matches(families, "sans").front(), "Open Sans");
}

TEST(FontPickerRows, OnlyTheRowsInViewAreLaidOut) {
  // With rows 26 high, a view of 380 reaches into the fifteenth row (380 / 26 is about 14.6), and
  // a row partly in view counts. Scrolled by 2600 the first row is 100 and the end, which is
  // exclusive, 115. Near the bottom the end stops at the row count, so 999 to 1000 leaves one row,
  // and an empty list gives an empty window.
  const struct {
    std::size_t count;
    float scroll, view;
    RowWindow want;
  } cases[] = {
      {1000, 0, 380, {0, 15}},
      {1000, 2600, 380, {100, 115}},
      {10, 0, 380, {0, 10}},
      {1000, 26 * 999, 380, {999, 1000}},
      {0, 0, 380, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(visible_rows(c.count, 26.0f, c.scroll, c.view), c.want) << c.scroll;
}

TEST(FieldControls, GlyphsAndDecorationLines) {
  EXPECT_TRUE(glyph_picture(0).letter_a);
  // Kind 0 has a horizontal line above the letter and kind 1 a vertical one to its left, with
  // coordinates taken from the glyph's centre.
  EXPECT_EQ(glyph_picture(0).lines.front(), (GlyphLine{-5, -6, 5, -6}));
  EXPECT_EQ(glyph_picture(1).lines.front(), (GlyphLine{-6, -5, -6, 5}));
  EXPECT_EQ(glyph_picture(5).lines.size(), 4u) << "any other kind is paragraph spacing";
  EXPECT_FALSE(glyph_picture(5).letter_a);
  // Editing a mixed field starts from nothing, so that the word Mixed is never parsed as an entry.
  EXPECT_EQ(glyph_field_initial_text("Mixed"), "");
  EXPECT_EQ(glyph_field_initial_text("12"), "12");

  // The box runs from 10 to 30 across and from 4 to 20 down. The underline keeps the label's width
  // and lies 1.5 above the bottom, at 18.5. The strikethrough reaches one unit further on each
  // side, 9 to 31, and lies half a unit below the middle: (4 + 20) / 2 + 0.5 = 12.5.
  const LabelBox label{10, 4, 30, 20};
  EXPECT_EQ(segment_decoration_line("Underline", label), (DecorationLine{10, 30, 18.5f}));
  EXPECT_EQ(segment_decoration_line("Strikethrough", label), (DecorationLine{9, 31, 12.5f}));
  // Labels that stand for no decoration get no line at all.
  EXPECT_FALSE(segment_decoration_line("Uppercase", label));
}

}  // namespace
}  // namespace sketvane::ui
