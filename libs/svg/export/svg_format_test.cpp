// The writing conventions and the document frame of the SVG export: number
// and colour forms, matrices, path data, escaping, id attributes and
// generated ids, the export rectangle and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "svg/export/svg_export_test_support.hpp"
#include "svg/export/svg_writer_p.hpp"
#include "svg/import/svg_import.hpp"

namespace sketvane::svg {
namespace {

using doc::NodeType;
using namespace export_detail;
using testing::add_filled;
using testing::export_ok;
using testing::rgb;

TEST(SvgNumber, RoundsToThousandthsWithoutExponent) {
  struct Case {
    double in;
    const char* want;
  } cases[] = {
      {1, "1"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {0.1 + 0.2, "0.3"},
      {2.0005, "2.001"},
      {-2.0005, "-2.001"},  // halves away from zero
      {-0.0004, "0"},       // never "-0"
      {-0.0, "0"},
      {NAN, "0"},
      {INFINITY, "0"},
      {-INFINITY, "0"},
      {1e20, "100000000000000000000"},
      {1e-7, "0"},
      {123.4564, "123.456"},
  };
  for (const Case& c : cases) EXPECT_EQ(svg_number(c.in), c.want) << c.in;
  // Too large to scale by 1000: written whole, still without an exponent.
  EXPECT_EQ(svg_number(1e306), "1" + std::string(306, '0'));
}

TEST(SvgColor, ChannelsClampAndRound) {
  struct Case {
    doc::Color in;
    const char* want;
  } cases[] = {
      {rgb(1, 0.5f, 0), "#FF8000"},
      {rgb(0, 0, 0, 0), "#000000"},  // alpha never part of the colour
      {rgb(2, -1, NAN), "#FF0000"},
      {rgb(0.5f / 255, 1.5f / 255, 1), "#0102FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(svg_color(c.in), c.want);
}

TEST(SvgPathData, ElementFormsAndMatrix) {
  geom::BezierPath p;
  p.move_to({0, 0});
  p.line_to({10, 0});
  p.line_to({10, 10});
  p.line_to({0, 10});
  p.close_path();
  EXPECT_EQ(svg_path_data(p), "M0 0L10 0L10 10L0 10Z");
  geom::BezierPath q;
  q.move_to({-5, -3});
  q.quad_to({1, 2}, {3, 4});
  q.curve_to({0.5, 0.25}, {1, 1}, {2, NAN});
  EXPECT_EQ(svg_path_data(q), "M-5 -3Q1 2 3 4C0.5 0.25 1 1 2 0");
  EXPECT_EQ(svg_matrix({1, 0, 0, 1, -0.0001, 2.5}), "matrix(1 0 0 1 0 2.5)");
}

TEST(SvgEscape, FourCharactersOnly) {
  EXPECT_EQ(xml_escape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
  EXPECT_EQ(xml_escape("&amp;"), "&amp;amp;");
  // What XML cannot carry at all never reaches the file.
  EXPECT_EQ(xml_escape("a\x01\x0b" "b\tc\n\xef\xbf\xbe" "d\xff" "e\xc3\xa9"), "ab\tc\nd\xef\xbf\xbd" "e\xc3\xa9");
}

TEST(SvgEscape, TextWithControlCharactersStaysWellFormed) {
  doc::testing::TestDoc t;
  const doc::NodeId id = t.add(NodeType::Text, t.page, 0, 0, 100, 40);
  t.edit(id).as<doc::NodeKind::Text>()->characters = "soft\x0b" "break\x01";
  t.edit(id).name = "n\x02";
  SvgExportOptions o;
  o.region = geom::Bounds{0, 0, 100, 40};
  o.id_attribute = true;
  const std::string svg = export_ok(t.doc, {id}, o);
  EXPECT_EQ(svg.find('\x0b'), std::string::npos);
  EXPECT_EQ(svg.find('\x01'), std::string::npos);
  EXPECT_NE(svg.find("id=\"n_\""), std::string::npos);
}

TEST(SvgIds, IdAttributesAreUniquePerExport) {
  doc::Document d{"t"};
  SvgWriter w{d, {}, {}};
  EXPECT_EQ(id_attribute(w, "a b\tc"), " id=\"a_b_c\"");
  EXPECT_EQ(id_attribute(w, "a b\tc"), " id=\"a_b_c_2\"");
  EXPECT_EQ(id_attribute(w, "a_b_c_2"), " id=\"a_b_c_2_2\"");  // decided on the candidate, not the base
  EXPECT_EQ(id_attribute(w, ""), " id=\"layer\"");
  EXPECT_EQ(id_attribute(w, ""), " id=\"layer_2\"");
  EXPECT_EQ(id_attribute(w, "<&\">"), " id=\"&lt;&amp;&quot;&gt;\"");
  EXPECT_EQ(id_attribute(w, "x\u00a0y\x01z"), " id=\"x_y_z\"");
  // Only the first 200 characters count, so long names meet as duplicates.
  const std::string long_a = std::string(200, 'e') + "a";
  const std::string long_b = std::string(200, 'e') + "b";
  EXPECT_EQ(id_attribute(w, long_a), " id=\"" + std::string(200, 'e') + "\"");
  EXPECT_EQ(id_attribute(w, long_b), " id=\"" + std::string(200, 'e') + "_2\"");
  // Definition ids share one counter and never meet the id set.
  EXPECT_EQ(next_def_id(w, "paint"), "paint1");
  EXPECT_EQ(next_def_id(w, "clip"), "clip2");
  EXPECT_EQ(w.used_ids.count("paint1"), 0u);
}

TEST(SvgExport, FrameAndRectangle) {
  doc::testing::TestDoc t;
  SvgExportOptions region;
  region.region = geom::Bounds{10, 20, 110, 70};
  EXPECT_EQ(export_ok(t.doc, {}, region),
            "<svg width=\"100\" height=\"50\" viewBox=\"0 0 100 50\" fill=\"none\" "
            "xmlns=\"http://www.w3.org/2000/svg\"></svg>\n");

  SvgExportOptions inverted;
  inverted.region = geom::Bounds{50, 0, 10, 5};
  EXPECT_NE(export_ok(t.doc, {}, inverted).find("width=\"0\" height=\"5\" viewBox=\"0 0 0 5\""), std::string::npos);

  // A region with a coordinate that is not finite is ignored.
  SvgExportOptions broken;
  broken.region = geom::Bounds{0, 0, NAN, 5};
  auto nothing = export_svg(t.doc, {}, broken);
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().fmt(), "nothing to export");

  const doc::NodeId r = add_filled(t, NodeType::Rectangle, t.page, 30, 40, 20, 10, rgb(1, 0, 0));
  EXPECT_EQ(export_ok(t.doc, {r}),
            "<svg width=\"20\" height=\"10\" viewBox=\"0 0 20 10\" fill=\"none\" "
            "xmlns=\"http://www.w3.org/2000/svg\"><g><path transform=\"matrix(1 0 0 1 0 0)\" "
            "d=\"M0 0L20 0L20 10L0 10Z\" fill=\"#FF0000\"/></g></svg>\n");

  // A hidden layer writes nothing at all.
  t.edit(r).visible = false;
  EXPECT_EQ(export_ok(t.doc, {r}, region).find("<g"), std::string::npos);
  // An id that names no layer writes nothing.
  EXPECT_EQ(export_ok(t.doc, {999}, region).find("<g"), std::string::npos);
}

TEST(SvgExport, TooDeepNamesRootAndLayer) {
  doc::testing::TestDoc t;
  doc::NodeId root = t.add(NodeType::Group, t.page);
  doc::NodeId at = root;
  for (int i = 0; i < 257; ++i) at = t.add(NodeType::Group, at);
  auto r = export_svg(t.doc, std::vector<doc::NodeId>{root}, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().fmt(), "cannot export layer " + std::to_string(root) + ": layer " + std::to_string(at) +
                                 " exceeds the maximum export depth of 256; select an inner layer or reduce nesting");
  // Hidden layers are not descended.
  t.edit(at).visible = false;
  SvgExportOptions o;
  o.region = geom::Bounds{0, 0, 1, 1};
  EXPECT_TRUE(export_svg(t.doc, std::vector<doc::NodeId>{root}, o));
}

TEST(SvgExport, TwoRootsShareIdsAndDefsComeLast) {
  doc::testing::TestDoc t;
  const doc::NodeId a = add_filled(t, NodeType::Rectangle, t.page, 0, 0, 10, 10, rgb(1, 0, 0));
  const doc::NodeId b = add_filled(t, NodeType::Rectangle, t.page, 20, 0, 10, 10, rgb(0, 0, 1));
  t.edit(a).name = "box";
  t.edit(b).name = "box";
  doc::Gradient g;
  g.stops = {{0, rgb(1, 0, 0)}, {1, rgb(0, 0, 1)}};
  g.to = {1, 0};
  t.edit(a).fills = {doc::Paint{g}};
  t.edit(b).fills = {doc::Paint{g}};
  SvgExportOptions o;
  o.id_attribute = true;
  const std::string svg = export_ok(t.doc, {a, b}, o);
  EXPECT_NE(svg.find("<g id=\"box\">"), std::string::npos);
  EXPECT_NE(svg.find("<g id=\"box_2\">"), std::string::npos);
  EXPECT_NE(svg.find("<linearGradient id=\"paint1\""), std::string::npos);
  EXPECT_NE(svg.find("<linearGradient id=\"paint2\""), std::string::npos);
  // The second root sits at its place in the exported rectangle.
  EXPECT_NE(svg.find("matrix(1 0 0 1 20 0)"), std::string::npos);
  EXPECT_TRUE(svg.ends_with("</linearGradient></defs></svg>\n"));
  EXPECT_LT(svg.rfind("</g>"), svg.find("<defs>"));
  // Byte-equal output for equal input.
  EXPECT_EQ(svg, export_ok(t.doc, {a, b}, o));
}

// An export past what the program's SVG import takes is still written, with
// a warning for each limit it passes, measured with the import's own
// constants: its size, its element count and its group nesting.
TEST(SvgImportLimits, EachLimitPassedIsOneWarning) {
  const auto nested = [](int groups) {
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    for (int i = 1; i < groups; ++i) text += "<g transform=\"translate(1 1)\">";
    text += "<rect width=\"1\" height=\"1\"/>";
    for (int i = 1; i < groups; ++i) text += "</g>";
    return text + "</svg>";
  };
  EXPECT_TRUE(svg_import_limit_warnings(nested(kMaxSvgGroupDepth)).empty());
  EXPECT_EQ(svg_import_limit_warnings(nested(kMaxSvgGroupDepth + 1)),
            std::vector<std::string>{"the SVG nests groups 129 deep, deeper than the 128 this program imports: "
                                     "layers below that are left out when it is imported here"});

  // Comments, character data, quoted ">" and self-closing elements neither
  // count as elements nor nest.
  std::string many = "<svg><!-- <g> --><style><![CDATA[ <g> ]]></style>";
  for (std::size_t i = 2; i < kMaxSvgElements; ++i) many += "<path d=\"M0 0\" data-x=\"a>b\"/>";
  EXPECT_TRUE(svg_import_limit_warnings(many + "</svg>").empty());
  EXPECT_EQ(svg_import_limit_warnings(many + "<path/></svg>"),
            std::vector<std::string>{"the SVG has 250001 elements, more than the 250000 this program imports: it "
                                     "can't be imported here again"});

  std::string large = "<svg>" + std::string(kMaxSvgBytes, ' ') + "</svg>";
  EXPECT_EQ(svg_import_limit_warnings(large),
            std::vector<std::string>{"the SVG is 67108875 bytes, larger than 64 MiB (67108864 bytes), the most this "
                                     "program imports: it can't be imported here again"});
}

}  // namespace
}  // namespace sketvane::svg
