// Text layers in PDF: searchable text in embedded subset fonts, outlines
// where text cannot be written, decorations, strokes and link areas.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "base/test_paths.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/node.hpp"
#include "pdf/pdf_export.hpp"
#include "pdf/pdf_test_support.hpp"
#include "text/font_database.hpp"
#include "text/layout_generation.hpp"
#include "text/layout_text.hpp"

namespace sketvane::pdf {
namespace {

using doc::NodeType;
using testing::qpdf_accepts;
using testing::export_ok;
using testing::count;

// Keeps one document and puts each text node at (10, 10) on its page. That is why the position
// checks further down add 10 to a glyph's x and expect a top edge of 10.
struct TextDoc {
  doc::testing::TestDoc t;
  doc::NodeId add(const std::string& chars, double width = 400, double size = 20) {
    const auto id = t.add(NodeType::Text, t.page, 10, 10, width, 200);
    auto* text = t.edit(id).as<doc::NodeKind::Text>();
    text->characters = chars;
    text->style.font_size = size;
    // Tests that need a box of fixed height change this afterwards, as the middle-alignment test
    // does with None.
    text->auto_resize = doc::TextAutoResize::Height;
    return id;
  }
  doc::TextData& text(doc::NodeId id) { return *t.edit(id).as<doc::NodeKind::Text>(); }
  // Appends a run that copies the node's base style and differs only in the URL. The copy is taken
  // at the call, so a change to the base style has to come first. The end is exclusive: 6 to 14 in
  // "visit our site today" covers "our site".
  void link(doc::NodeId id, std::uint64_t start, std::uint64_t end, std::string url) {
    doc::TextStyle s = text(id).style;
    s.link = std::move(url);
    text(id).runs.push_back({start, end, s});
  }
};

using base::testing::pdftotext_words;

TEST(PdfText, ExtractedTextEqualsTheCharacters) {
  const std::string cases[] = {
      "Hello world",
      "office ffi fluffy",            // ligatures carry all their letters
      "Ca\xC3\xA7\xC3\xA3o na\xC3\xAFve caf\xC3\xA9",  // accented letters
      "two\nlines here",
      "kerning AVAWAY Ty",
  };
  for (const std::string& chars : cases) {
    TextDoc d;
    const auto id = d.add(chars);
    const auto bytes = export_ok(d.t.doc, {{id}});
    ASSERT_TRUE(qpdf_accepts(bytes)) << chars;
    // Both sides go through the same word function, so what is compared is its result and not the
    // raw characters with their line breaks.
    EXPECT_EQ(pdftotext_words(testing::extracted_text(bytes)), pdftotext_words(chars)) << chars;
    const std::string text = testing::text_of(bytes);
    // The writer uses this key for faces with glyf outlines and FontFile3 for CFF ones, so the
    // check also requires that the text was laid out in a TrueType face.
    EXPECT_NE(text.find("/FontFile2"), std::string::npos) << chars;
    EXPECT_NE(text.find("/ToUnicode"), std::string::npos) << chars;
  }
}

// Characters that no face has all show the missing glyph; each keeps its
// own text, and clusters of several glyphs (Thai vowels over their
// consonants) and right-to-left words read back as typed.
TEST(PdfText, ExtractedTextEqualsTheCharactersWhateverTheGlyphs) {
  // Glyph 0 never gets into a font's ToUnicode map, so two different characters that both show it
  // can be told apart only by the actual text written around each.
  const std::string cases[] = {
      "a\U00013000b\u0F40c",                          // two characters no face has
      "\u0F40\U00013000 \u0F40",                      // the second missing one first
      "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35",            // Thai
      "\u0645\u0631\u062D\u0628\u0627",                  // Arabic, right to left
      "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",  // two Arabic words
  };
  for (const std::string& chars : cases) {
    TextDoc d;
    const auto id = d.add(chars);
    const auto bytes = export_ok(d.t.doc, {{id}});
    ASSERT_TRUE(qpdf_accepts(bytes)) << chars;
    EXPECT_EQ(pdftotext_words(testing::reading_order_text(bytes)), pdftotext_words(chars)) << chars;
  }
}

// The missing glyph is drawn (by its outline) as the raster output draws
// it, not left out as PDF readers leave out glyph 0 of a font.
TEST(PdfText, MissingGlyphsAreDrawn) {
  TextDoc d;
  const auto id = d.add("\U00013000", 400, 40);
  const auto laid = text::layout_text_node(d.t.get(id));
  ASSERT_TRUE(laid);
  ASSERT_EQ(laid->first->glyphs.size(), 1u);
  const text::LayoutGlyph& g = laid->first->glyphs[0];
  // A precondition, not the result: if some installed font had this character, the rest would say
  // nothing about the missing glyph, so the test stops here.
  ASSERT_EQ(g.glyph_id, 0u);
  PdfExportOptions o;
  // The region starts at 0, 0, so the scan below can use document coordinates directly as pixel
  // indexes.
  o.region = geom::Bounds{0, 0, 200, 100};
  const auto bytes = export_ok(d.t.doc, {{id}}, o);
  const auto page = testing::pdftoppm_page(bytes, 1, 1);
  ASSERT_TRUE(page);
  std::size_t dark = 0;
  for (std::uint32_t y = 0; y < page->height; ++y) {
    // Only the columns from the glyph's origin to its advance are scanned, over the full height of
    // the page, so dark pixels elsewhere cannot stand in for the box.
    for (std::uint32_t x = std::uint32_t(10 + g.x); x < std::uint32_t(10 + g.x + g.advance) && x < page->width; ++x) {
      dark += page->at(x, y)[0] < 128;
    }
  }
  EXPECT_GT(dark, 20u) << "the box of the missing glyph";
  EXPECT_EQ(pdftotext_words(testing::extracted_text(bytes)), "\U00013000");
}

// Colour glyphs (bitmap emoji) are images in their colours, and their
// characters ride on invisible text.
TEST(PdfText, ColourGlyphsArePicturesThatKeepTheirText) {
  // The one-glyph emoji fixture stands for the system's colour emoji font.
  std::ifstream in(std::filesystem::path(SKETVANE_TEST_DATA_DIR) / "text" / "cbdt_emoji.ttf", std::ios::binary);
  auto font = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                std::istreambuf_iterator<char>());
  // The family name given here has to match, in lower case, the key looked up in the database
  // below; otherwise the check for an existing family would not see this face.
  auto face = text::FontFace::load(text::FontData::from_shared(font), 0, "Noto Color Emoji", "Regular");
  ASSERT_TRUE(face);
  text::with_font_database_mut([&](text::FontDatabase& db) {
    // The face is added only when the family is absent, so a face that is already registered under
    // that name stays in use.
    if (!db.families.contains("noto color emoji")) db.add_face(*face);
  });
  // A layout cached before the face was added could still hold another glyph for the emoji, so the
  // cache is emptied before anything is laid out.
  text::clear_layout_cache();

  TextDoc d;
  const std::string chars = "a\U0001F44D b";
  const auto id = d.add(chars, 400, 40);
  PdfExportOptions o;
  o.region = geom::Bounds{0, 0, 200, 100};
  const auto bytes = export_ok(d.t.doc, {{id}}, o);
  ASSERT_TRUE(qpdf_accepts(bytes));
  EXPECT_EQ(pdftotext_words(testing::extracted_text(bytes)), pdftotext_words(chars));
  EXPECT_NE(testing::qdf_text(bytes).find("/Subtype /Image"), std::string::npos);
  const auto page = testing::pdftoppm_page(bytes, 1, 1);
  ASSERT_TRUE(page);
  std::size_t yellow = 0;
  for (std::uint32_t y = 0; y < page->height; ++y) {
    for (std::uint32_t x = 0; x < page->width; ++x) {
      const std::uint8_t* p = page->at(x, y);
      // Counts a pixel such as (255, 200, 50). White fails on its blue value and black on its red
      // one, so neither the background nor the letters add to the sum.
      yellow += p[0] > 200 && p[1] > 140 && p[2] < 120;
    }
  }
  EXPECT_GT(yellow, 100u);
}

TEST(PdfText, GlyphsKeepTheLayoutPositions) {
  TextDoc d;
  const std::string chars = "AVAWAY Ty To kerning";
  const auto id = d.add(chars, 400, 20);
  const auto laid = text::layout_text_node(d.t.get(id));
  ASSERT_TRUE(laid);
  // Where each word starts in the layout, on the page.
  std::vector<double> starts;
  for (const auto& g : laid->first->glyphs) {
    // A word starts at offset 0 or right after a space. For this string that gives the offsets 0,
    // 7, 10 and 13, so four positions are expected. The added 10 is the node's left edge.
    if (g.start == 0 || (g.start > 0 && chars[g.start - 1] == ' ')) starts.push_back(10 + g.x);
  }
  testing::TempDir dir;
  PdfExportOptions o;
  o.region = geom::Bounds{0, 0, 500, 200};  // page coordinates are document coordinates
  testing::write_file(dir.file("t.pdf"), export_ok(d.t.doc, {{id}}, o));
  // With -bbox, pdftotext prints each word with the corners of its box; the expression below takes
  // the left edge out of that output.
  const std::string html = testing::run("pdftotext -bbox " + dir.file("t.pdf").string() + " -").output;
  std::vector<double> found;
  const std::regex re("<word xMin=\"([0-9.]+)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it) {
    found.push_back(std::stod((*it)[1]));
  }
  // The loop at the end indexes both lists together, so a different number of words has to stop
  // the test first.
  ASSERT_EQ(found.size(), starts.size()) << html;
  // Kerned pairs make the font's own advances wrong by whole units; the
  // positions written follow the layout to the writer's precision.
  for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(found[i], starts[i], 0.01) << i;
}

TEST(PdfText, OutlinedTextHasNoFont) {
  TextDoc d;
  const auto id = d.add("Outlined");
  PdfExportOptions o;
  o.outline_text = true;
  const auto bytes = export_ok(d.t.doc, {{id}}, o);
  ASSERT_TRUE(qpdf_accepts(bytes));
  // The search also matches longer keys such as /FontDescriptor and /FontFile2, so no part of a
  // font may be left in the file.
  EXPECT_EQ(testing::text_of(bytes).find("/Font"), std::string::npos);
  EXPECT_EQ(pdftotext_words(testing::extracted_text(bytes)), "");
}

// Checks which paints can be written as text and which need glyph outlines, by counting text
// operators and looking for closed glyph paths in the uncompressed page.
TEST(PdfText, RouteByPaint) {
  struct Case {
    const char* name;
    std::vector<doc::Paint> fills;
    std::size_t text_runs;  // TJ operators
    bool outlines;          // filled glyph paths
  };
  doc::Gradient angular;
  angular.kind = doc::GradientKind::Angular;
  angular.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
  angular.to = {1, 0.5};
  angular.from = {0.5, 0.5};
  angular.width = {0.5, 1};
  // Starts as a copy, so the two gradients share stops and handles and differ in kind alone; a
  // different route can then come only from the kind.
  doc::Gradient linear = angular;
  linear.kind = doc::GradientKind::Linear;
  // With two fills the word is written as text once and the other fill is painted as outlines, so
  // extraction gives "Paint" a single time. A linear gradient can shade text through a clip and
  // keeps its run; the angular one gets outlines and no text.
  const Case cases[] = {
      {"one solid fill", {doc::solid_paint({1, 0, 0, 1})}, 1, false},
      {"two solid fills", {doc::solid_paint({1, 0, 0, 1}), doc::solid_paint({0, 0, 1, 0.5f})}, 1, true},
      {"linear gradient", {doc::Paint{linear}}, 1, false},
      {"angular gradient", {doc::Paint{angular}}, 0, true},
  };
  for (const Case& c : cases) {
    TextDoc d;
    const auto id = d.add("Paint");
    d.t.edit(id).fills = c.fills;
    const auto bytes = export_ok(d.t.doc, {{id}});
    ASSERT_TRUE(qpdf_accepts(bytes)) << c.name;
    const std::string q = testing::qdf_text(bytes);
    EXPECT_EQ(count(q, "] TJ"), c.text_runs) << c.name;
    // Glyph outlines are closed paths, filled (or clipped) with the non-zero rule.
    EXPECT_EQ(std::regex_search(q, std::regex("h\n(f|W n)\n")), c.outlines)
        << c.name;
    // Outlines bring no hidden text with them, so the case without a text run has to extract as
    // nothing.
    EXPECT_EQ(pdftotext_words(testing::extracted_text(bytes)), c.text_runs ? "Paint" : "") << c.name;
  }
}

TEST(PdfText, DecorationsAndStrokesAreFilledOutlines) {
  TextDoc d;
  const auto id = d.add("Under");
  d.text(id).style.decoration = doc::TextDecoration::Underline;
  d.t.edit(id).strokes = {doc::solid_paint({0, 0, 1, 1})};
  d.t.edit(id).stroke.mut().weight = 2;
  d.t.edit(id).stroke.mut().align = doc::StrokeAlign::Outside;
  const auto bytes = export_ok(d.t.doc, {{id}});
  ASSERT_TRUE(qpdf_accepts(bytes));
  const std::string q = testing::qdf_text(bytes);
  // The underline and the stroke add no text run of their own; a second one would make the word
  // come out twice.
  EXPECT_EQ(count(q, "] TJ"), 1u);
  // The lower-case operator sets the fill colour. A real PDF stroke would set its colour with RG
  // and end in S, which the next check rules out.
  EXPECT_NE(q.find("0 0 1 rg"), std::string::npos);  // the stroke, filled
  EXPECT_EQ(q.find("\nS\n"), std::string::npos);     // nothing stroked as a PDF stroke
  EXPECT_EQ(pdftotext_words(testing::extracted_text(bytes)), "Under");
}

TEST(PdfText, TextOnAPathIsOutlined) {
  TextDoc d;
  const auto id = d.add("Curved");
  d.text(id).path = doc::TextPath{"M0 50 C 50 0 150 0 200 50", 0, false};
  const std::string q = testing::qdf_text(export_ok(d.t.doc, {{id}}));
  // The text matrix written by draw_glyphs only moves and flips and never turns, so glyphs that
  // follow a curve cannot go through it.
  EXPECT_EQ(count(q, "] TJ"), 0u);
}

TEST(PdfText, TransformsOutOfRangeDrawNothing) {
  TextDoc d;
  const auto id = d.add("Far");
  // Scales x by a thousand million. The export still has to succeed; it just writes no text for
  // the layer.
  d.t.edit(id).transform.a = 1e9;
  PdfExportOptions o;
  o.region = geom::Bounds{0, 0, 100, 100};
  const std::string q = testing::qdf_text(export_ok(d.t.doc, {{id}}, o));
  EXPECT_EQ(count(q, "] TJ"), 0u);
}

TEST(PdfText, LinkAreas) {
  struct Case {
    const char* name;
    std::string chars;
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> links;
    std::size_t annotations;
  };
  // The prefix has 20 bytes, so 8173 letters bring the URL to 8193, one more than is accepted. The
  // last case drops the first byte to get exactly 8192.
  const std::string long_url = "https://example.com/" + std::string(8193 - 20, 'a');
  // Areas are counted per line and per URL, not per word. The range 5 to 14 covers "bbbb", the
  // line break and "cccc" and so gives two areas, while neighbouring ranges with different URLs
  // stay apart.
  const Case cases[] = {
      {"two words of one link", "visit our site today", {{6, 14, "https://example.com"}}, 1},
      {"one link over two lines", "aaaa bbbb\ncccc dddd", {{5, 14, "https://example.com"}}, 2},
      {"two links side by side", "onetwo", {{0, 3, "https://a.example"}, {3, 6, "https://b.example"}}, 2},
      {"blank link", "blank", {{0, 5, "   "}}, 0},
      {"link of 8193 bytes", "long", {{0, 4, long_url}}, 0},
      {"link of 8192 bytes", "long", {{0, 4, long_url.substr(1)}}, 1},
  };
  for (const Case& c : cases) {
    TextDoc d;
    const auto id = d.add(c.chars);
    for (const auto& [s, e, url] : c.links) d.link(id, s, e, url);
    const auto bytes = export_ok(d.t.doc, {{id}});
    ASSERT_TRUE(qpdf_accepts(bytes)) << c.name;
    EXPECT_EQ(count(testing::text_of(bytes), "/Subtype /Link"), c.annotations) << c.name;
  }
}

TEST(PdfText, LinksOutsideThePageOrInsideMasksAreDropped) {
  TextDoc d;
  const auto id = d.add("far away");
  d.link(id, 0, 8, "https://example.com");
  PdfExportOptions o;
  // The text lies near (10, 10), far from this region, so its link area falls wholly outside the
  // page.
  o.region = geom::Bounds{1000, 1000, 1100, 1100};
  EXPECT_EQ(count(testing::text_of(export_ok(d.t.doc, {{id}}, o)), "/Subtype /Link"), 0u);

  // The same text as the content of an alpha mask adds no link.
  const auto g = d.t.add(NodeType::Group, d.t.page, 0, 0, 100, 100);
  // Added by hand because the helper puts its nodes on the page, while a mask has to sit inside
  // the group beside the layer it masks.
  const auto m = d.t.add(NodeType::Text, g, 0, 0, 200, 40);
  d.text(m).characters = "masked";
  d.text(m).auto_resize = doc::TextAutoResize::Height;
  d.link(m, 0, 6, "https://example.com");
  d.t.edit(m).is_mask = true;
  d.t.add(NodeType::Rectangle, g, 0, 0, 100, 100);
  // No region is set here, so being outside the page cannot be the reason that the link is
  // missing.
  EXPECT_EQ(count(testing::text_of(export_ok(d.t.doc, {{g}})), "/Subtype /Link"), 0u);
}

TEST(PdfText, MiddleAlignedFixedBoxStartsLower) {
  // Both rounds use the same text, alignment and height of 100. Only the resize mode differs, so
  // it alone decides whether the text moves down.
  for (const auto resize : {doc::TextAutoResize::None, doc::TextAutoResize::Height}) {
    TextDoc d;
    const auto id = d.add("Mid", 200, 20);
    d.text(id).align_v = doc::TextAlignV::Middle;
    d.text(id).auto_resize = resize;
    d.t.edit(id).height = 100;
    PdfExportOptions o;
    o.region = geom::Bounds{0, 0, 300, 300};
    const std::string q = testing::qdf_text(export_ok(d.t.doc, {{id}}, o));
    std::smatch m;
    // Takes the first plain translation that is followed by a saved state and reads its y. The
    // page's own flip cannot match, as its fourth number is -1.
    ASSERT_TRUE(std::regex_search(q, m, std::regex(R"(1 0 0 1 ([-0-9.]+) ([-0-9.]+) cm\nq\n)")));
    const double ty = std::stod(m[2]);
    if (resize == doc::TextAutoResize::None) {
      // The box starts at 10. One line of size 20 leaves most of the 100 units free and half of
      // that goes above it, so the start has to lie well past 30.
      EXPECT_GT(ty, 10 + 20);  // the box's top plus the centring offset
    } else {
      // With automatic height there is no spare room to share out, so the text starts at the
      // node's top even though a height of 100 was set.
      EXPECT_DOUBLE_EQ(ty, 10);
    }
  }
}

}  // namespace
}  // namespace sketvane::pdf
