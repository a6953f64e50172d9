/*
 * Checks the print geometry, the mark positions, the error texts and the files the export really
 * produces. The first three are compared with fixed values. The ExportPdf tests build a small
 * document, export it through export_ok or export_error, and read page boxes back from the file's
 * bytes. Some also run qpdf or pdfinfo on the result, so these tools must be installed for the
 * tests to pass.
 */
#include "pdf/pdf_export.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/node.hpp"
#include "pdf/pdf_test_support.hpp"

namespace sketvane::pdf {
namespace {

using doc::NodeType;
using testing::page_box;
using testing::qpdf_accepts;
using testing::export_ok;
using Box = std::array<double, 4>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// If the export unexpectedly succeeds, this records a failure and returns an empty text, since
// reading the error of a successful result would be undefined.
std::string export_error(const doc::Document& d, const std::vector<std::vector<doc::NodeId>>& lists,
                         const PdfExportOptions& o = {}) {
  auto r = export_pdf(d, lists, o);
  EXPECT_FALSE(r.has_value());
  return r ? std::string() : r.error().fmt();
}

TEST(PrintGeometry, DerivesBleedMarginAndBoxes) {
  struct Case {
    double bleed;
    bool crop, bleed_marks;
    double want_bleed, want_margin;
    bool want_marks, want_boxes;
  } cases[] = {
      {9, true, false, 9, 33, true, true},
      {500, false, false, 144, 144, false, true},
      {kNaN, true, false, 0, 24, true, true},
      {-5, false, false, 0, 0, false, false},
      {0, false, true, 0, 0, false, false},   // bleed marks without bleed add nothing
      {6, false, true, 6, 30, true, true},    // bleed marks alone still add the mark margin
      {std::numeric_limits<double>::infinity(), false, false, 0, 0, false, false},
  };
  // Each check prints the row's bleed, which tells the failing row apart.
  for (const Case& c : cases) {
    PdfExportOptions o;
    o.bleed = c.bleed;
    o.crop_marks = c.crop;
    o.bleed_marks = c.bleed_marks;
    const PrintGeometry g = PrintGeometry::of(o);
    EXPECT_EQ(g.bleed, c.want_bleed) << c.bleed;
    EXPECT_EQ(g.margin, c.want_margin) << c.bleed;
    EXPECT_EQ(g.marks_shown, c.want_marks) << c.bleed;
    EXPECT_EQ(g.print_boxes, c.want_boxes) << c.bleed;
  }
}

TEST(PrinterMarks, StartThreePointsBeyondTheBleedAndRunEighteen) {
  const geom::Bounds trim{33, 33, 133, 83};
  // Passing the trim box twice gives crop marks, as the export does.
  const geom::BezierPath p = printer_marks(9, trim, trim);
  // Eight marks of a move and a line each.
  ASSERT_EQ(p.size(), 16u);
  // Even indexes hold the start of a mark and odd ones its end. An element of another kind makes
  // std::get throw, which fails the test.
  auto pt = [&](std::size_t i) {
    if (const auto* m = std::get_if<geom::MoveTo>(&p.elements[i])) return m->p;
    return std::get<geom::LineTo>(p.elements[i]).p;
  };
  // First mark: left of the trim box on its top edge, from 12 to 30 points out.
  EXPECT_EQ(pt(0), (geom::Point{21, 33}));
  // 33 - (9 + 3) = 21 is the near end and 33 - (9 + 3 + 18) = 3 the far one.
  EXPECT_EQ(pt(1), (geom::Point{3, 33}));
  // Eighth: below the bottom-right corner, on the right edge.
  EXPECT_EQ(pt(14), (geom::Point{133, 95}));
  // Downwards from the trim box's bottom edge: 83 + 12 = 95 and 83 + 30 = 113.
  EXPECT_EQ(pt(15), (geom::Point{133, 113}));
  // Bleed marks extend the bleed box's edges instead.
  const geom::BezierPath b = printer_marks(9, trim, {24, 24, 142, 92});
  // x stays at 21 because the distance still counts from the trim box, while y follows the bleed
  // box from 33 to 24.
  EXPECT_EQ(std::get<geom::MoveTo>(b.elements[0]).p, (geom::Point{21, 24}));
}

// The 0.5 case shows that the text prints sizes as given; rounding happens in export_pdf, before
// the error is built.
TEST(PdfError, DisplayTexts) {
  const std::pair<PdfError, std::string> cases[] = {
      {{pdf_error::NothingToExport{}}, "nothing to export"},
      {{pdf_error::TooDeep{3, 900}},
       "cannot export layer 3: layer 900 exceeds the maximum export depth of 256; select an inner layer or reduce "
       "nesting"},
      {{pdf_error::NoSuchNode{42}}, "no such node 42"},
      {{pdf_error::NoExportableArea{7}}, "node 7 has no exportable area"},
      {{pdf_error::PageTooLarge{199960, 100}}, "a 199960 × 100 page is too large for PDF"},
      {{pdf_error::PageTooLarge{0.5, 3}}, "a 0.5 × 3 page is too large for PDF"},
      {{pdf_error::Writer{"boom"}}, "PDF writer: boom"},
  };
  for (const auto& [e, text] : cases) EXPECT_EQ(e.fmt(), text);
}

TEST(ExportPdf, FailsBeforeWriting) {
  doc::testing::TestDoc t;
  const auto frame = t.add(NodeType::Frame, t.page, 0, 0, 100, 50);
  const auto wide = t.add(NodeType::Rectangle, t.page, 0, 0, 199960, 10);
  const auto hidden = t.add(NodeType::Rectangle, t.page, 0, 0, 10, 10);
  t.edit(hidden).transform.e = kNaN;  // no finite render bounds
  PdfExportOptions crop;
  crop.crop_marks = true;
  // Two empty lists and no lists at all end in the same error, as an empty list adds no page.
  EXPECT_EQ(export_error(t.doc, {{}, {}}), "nothing to export");
  EXPECT_EQ(export_error(t.doc, {}), "nothing to export");
  // One unknown id fails the whole export, even beside a valid frame.
  EXPECT_EQ(export_error(t.doc, {{frame, 999}}), "no such node 999");
  EXPECT_EQ(export_error(t.doc, {{hidden}}), fmt::format("node {} has no exportable area", hidden));
  // Crop marks add 24 points on both sides, so 199960 grows to 200008 and passes the limit of
  // 200000. The text names the layer's size without the margins.
  EXPECT_EQ(export_error(t.doc, {{wide}}, crop), "a 199960 × 10 page is too large for PDF");
  // Without marks the same layer fits.
  EXPECT_TRUE(qpdf_accepts(export_ok(t.doc, {{wide}})));
}

TEST(ExportPdf, TooDeepNamesRootAndLayer) {
  doc::testing::TestDoc t;
  const auto root = t.add(NodeType::Group, t.page);
  doc::NodeId parent = root;
  std::vector<doc::NodeId> chain;
  // The group is the root, so the last of these 257 frames lies 257 levels below it, one more than
  // allowed.
  for (int i = 0; i < 257; ++i) {
    parent = t.add(NodeType::Frame, parent, 0, 0, 10, 10);
    chain.push_back(parent);
  }
  EXPECT_EQ(export_error(t.doc, {{root}}),
            fmt::format("cannot export layer {}: layer {} exceeds the maximum export depth of 256; select an inner "
                        "layer or reduce nesting",
                        root, chain.back()));
  // Hidden layers are not descended; one level up is within the limit.
  t.edit(chain[255]).visible = false;
  // chain[255] is at level 256. While it is hidden, the search never reaches the frame inside it.
  EXPECT_FALSE(check_export_depth(t.doc, std::vector<doc::NodeId>{root}));
  // Made visible again so that the next check passes because of its root and not because of the
  // hidden layer. Counted from chain[0], the last frame is 256 levels down, exactly at the limit.
  t.edit(chain[255]).visible = true;
  EXPECT_FALSE(check_export_depth(t.doc, std::vector<doc::NodeId>{chain[0]}));
}

TEST(ExportPdf, FrameWithBleedAndCropMarksGetsPrintBoxes) {
  doc::testing::TestDoc t;
  const auto frame = t.add(NodeType::Frame, t.page, 10, 20, 100, 50);
  t.edit(frame).cold_mut().effects.push_back({doc::DropShadow{}});  // does not enlarge a print page
  PdfExportOptions o;
  o.bleed = 9;
  o.crop_marks = true;
  const auto bytes = export_ok(t.doc, {{frame}}, o);
  ASSERT_TRUE(qpdf_accepts(bytes));
  const std::string text = testing::text_of(bytes);
  // The margin is 9 + 24 = 33, so the page is 100 + 66 by 50 + 66. The trim box starts at 33, and
  // the bleed box reaches 9 points further out on each side.
  EXPECT_EQ(page_box(text, "MediaBox"), (Box{0, 0, 166, 116}));
  EXPECT_EQ(page_box(text, "TrimBox"), (Box{33, 33, 133, 83}));
  EXPECT_EQ(page_box(text, "BleedBox"), (Box{24, 24, 142, 92}));
  EXPECT_FALSE(page_box(text, "CropBox"));
  EXPECT_FALSE(page_box(text, "ArtBox"));
}

TEST(ExportPdf, PlainFrameIsItsRenderBoundsWithoutBoxes) {
  doc::testing::TestDoc t;
  const auto frame = t.add(NodeType::Frame, t.page, 10, 20, 100, 50);
  doc::DropShadow shadow;
  // With no offset and no blur, only the spread can make the bounds larger than the frame.
  shadow.offset = {0, 0};
  shadow.radius = 0;
  shadow.spread = 5;
  t.edit(frame).cold_mut().effects.push_back({shadow});
  const auto bytes = export_ok(t.doc, {{frame}});
  const std::string text = testing::text_of(bytes);
  const auto rb = doc::render_bounds(t.doc, frame);
  ASSERT_TRUE(rb);
  // Guards the test itself: if the shadow added nothing, the box below could not tell render
  // bounds from the frame's own size.
  EXPECT_GT(rb->width(), 100);
  EXPECT_EQ(page_box(text, "MediaBox"), (Box{0, 0, rb->width(), rb->height()}));
  EXPECT_FALSE(page_box(text, "TrimBox"));
  EXPECT_FALSE(page_box(text, "BleedBox"));
}

TEST(ExportPdf, RegionAppliesOnlyToASinglePageList) {
  doc::testing::TestDoc t;
  const auto a = t.add(NodeType::Rectangle, t.page, 0, 0, 40, 30);
  const auto b = t.add(NodeType::Rectangle, t.page, 100, 0, 20, 10);
  PdfExportOptions o;
  o.region = geom::Bounds{0, 0, 300, 200};
  // The two layers together cover only 120 by 30, so this size can come from nowhere but the
  // region.
  EXPECT_EQ(page_box(testing::text_of(export_ok(t.doc, {{a, b}}, o)), "MediaBox"), (Box{0, 0, 300, 200}));
  // Three lists, one of them empty, switch the region off, and each page takes the bounds of its
  // own layer.
  const std::string two = testing::text_of(export_ok(t.doc, {{a}, {}, {b}}, o));
  EXPECT_EQ(page_box(two, "MediaBox", 0), (Box{0, 0, 40, 30}));
  // The layer sits at x = 100 in the document, yet its page still starts at 0.
  EXPECT_EQ(page_box(two, "MediaBox", 1), (Box{0, 0, 20, 10}));
  EXPECT_FALSE(page_box(two, "MediaBox", 2));  // the empty list made no page
  // An inverted region is ignored.
  o.region = geom::Bounds{10, 10, 0, 0};
  // Falls back to the union of both layers, 0 to 120 across and 0 to 30 down.
  EXPECT_EQ(page_box(testing::text_of(export_ok(t.doc, {{a, b}}, o)), "MediaBox"), (Box{0, 0, 120, 30}));
}

TEST(ExportPdf, DocumentInformationAndMetadata) {
  doc::testing::TestDoc t;
  const auto r = t.add(NodeType::Rectangle, t.page, 0, 0, 40, 30);
  PdfExportOptions o;
  // Non-ASCII text written as UTF-8 bytes. The escape before the t ends there only because t is
  // not a hex digit; a letter from a to f would be read as part of it.
  o.title = "Poster \xC3\xA9t\xC3\xA9";
  const auto bytes = export_ok(t.doc, {{r}}, o);
  ASSERT_TRUE(qpdf_accepts(bytes));
  // The directory has to stay alive until pdfinfo has read the file.
  testing::TempDir dir;
  testing::write_file(dir.file("a.pdf"), bytes);
  const std::string out = testing::run("pdfinfo " + dir.file("a.pdf").string()).output;
  // pdfinfo pads its labels with spaces, so the patterns accept one or more.
  EXPECT_TRUE(std::regex_search(out, std::regex("Title: +Poster \xC3\xA9t\xC3\xA9"))) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("Creator: +tallowbay UI"))) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("Producer: +tallowbay UI"))) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("Metadata Stream: +yes"))) << out;
}

}  // namespace
}  // namespace sketvane::pdf
