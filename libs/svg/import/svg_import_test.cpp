// The import's entry: input checks and limits, the frame it makes, the
// paste test and the embedded-image resolvers.

#include "svg/import/svg_import.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include "base/base64.hpp"
#include "svg/import/import_test_support.hpp"
#include "svg/import/svg_import_p.hpp"

namespace sketvane::svg {
namespace {

using testing::bytes_of;
using testing::import_text;
using testing::svg_doc;

// Compresses in one call: deflateBound sizes the buffer for the worst case, so Z_FINISH needs no
// loop. 15 + 16 writes the gzip wrapper that gunzip expects.
std::vector<std::uint8_t> gzip(std::span<const std::uint8_t> data) {
  z_stream s{};
  deflateInit2(&s, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::vector<std::uint8_t> out(deflateBound(&s, data.size()) + 64);
  s.next_in = const_cast<Bytef*>(data.data());
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// Pins the boundary from both sides and tells the failures apart by their messages.
TEST(SvgReadBytes, GzipOutputIsCappedAtTheLimit) {
  constexpr std::size_t kLimit = 1'048'576;
  const std::vector<std::uint8_t> exact(kLimit, 'a');
  auto ok = read_svg_bytes(gzip(exact), kLimit);
  ASSERT_TRUE(ok.has_value()) << ok.error();
  EXPECT_EQ(ok->size(), kLimit);

  // One byte more is enough: the output reaches 1'048'577 and the size check fails before the end
  // of the stream matters.
  const std::vector<std::uint8_t> over(kLimit + 1, 'a');
  auto too_big = read_svg_bytes(gzip(over), kLimit);
  ASSERT_FALSE(too_big.has_value());
  EXPECT_EQ(too_big.error(), "compressed SVG expands past 1 MiB");

  // The same bytes uncompressed take the plain branch of read_svg_bytes, which checks the size up
  // front and words its error differently.
  auto plain = read_svg_bytes(over, kLimit);
  ASSERT_FALSE(plain.has_value());
  EXPECT_EQ(plain.error(), "SVG larger than 1 MiB");

  // Starts with the gzip mark, so it goes to gunzip, but ends inside the ten-byte gzip header.
  // Inflate reports no bad data; it runs out of input, and that must be an error as well.
  const std::uint8_t broken[] = {0x1F, 0x8B, 0x08, 0x00, 'x', 'y', 'z'};
  EXPECT_EQ(read_svg_bytes(broken, kLimit).error(), "malformed compressed SVG");
  // A truncated stream is malformed too, not a shorter document.
  auto whole = gzip(exact);
  whole.resize(whole.size() / 2);
  EXPECT_EQ(read_svg_bytes(whole, kLimit).error(), "malformed compressed SVG");
}

// Follows what the first bytes decide: gzip is undone exactly once, and anything else goes to the
// reader as it is.
TEST(SvgImport, GzipDocumentImportsAndOneByteIsNeverGzip) {
  const std::string svg = svg_doc("<rect width='10' height='10'/>");
  doc::Document d("T");
  auto r = import_svg(d, gzip(bytes_of(svg)), d.pages.front(), 0, 0, "Zipped");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(d.node(r->frame)->children.size(), 1u);

  // Compressed twice: decoded once, then refused by the reader.
  auto twice = import_svg(d, gzip(gzip(bytes_of(svg))), d.pages.front(), 0, 0, "Twice");
  ASSERT_FALSE(twice.has_value());
  EXPECT_NE(twice.error().find("compressed SVG is not supported"), std::string::npos);

  // The first gzip byte alone does not make gzip, so the error has to come from the parser and not
  // from gunzip.
  const std::uint8_t one[] = {0x1F};
  auto r1 = import_svg(d, one, d.pages.front(), 0, 0, "One");
  ASSERT_FALSE(r1.has_value());
  EXPECT_TRUE(r1.error().starts_with("SVG data parsing failed cause ")) << r1.error();
  // An empty span passes the gzip and nesting checks with depth 0 and is refused by the reader.
  auto empty = import_svg(d, {}, d.pages.front(), 0, 0, "Empty");
  EXPECT_FALSE(empty.has_value());
}

// The outer svg element counts as the first level, so only `levels` - 1 groups are added and
// nested(512) is exactly 512 deep.
std::string nested(std::size_t levels) {
  std::string s = "<svg width='10' height='10'>";
  for (std::size_t i = 1; i < levels; ++i) s += "<g>";
  for (std::size_t i = 1; i < levels; ++i) s += "</g>";
  return s + "</svg>";
}

// Each row isolates one rule of the scan. Self-closing elements add nothing, so "<a><b/><c/></a>"
// stays at 1, while '>' inside quotes must not end a tag early.
TEST(SvgNestingDepth, CountsOnlyRealElements) {
  struct Case {
    std::string text;
    std::size_t depth;
  };
  const Case cases[] = {
      {"", 0},
      {"<a><b></b></a>", 2},
      {"<a><b/><c/></a>", 1},
      {"<a><!-- <b><c> --></a>", 1},
      {"<a><!----><b/></a>", 1},
      {"<a><![CDATA[<b><c>]]></a>", 1},
      {"<?xml version='1.0'?><!DOCTYPE svg><a></a>", 1},
      {"<a title='x > y'><b title=\"'>'\"></b></a>", 2},
      {"</a></a><a>", 1},  // closing tags never go below 0
      {"<a><b", 2},       // a tag running to the end counts as opened
      {"<a><!-- open", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(svg_nesting_depth(bytes_of(c.text)), c.depth) << c.text;
  EXPECT_EQ(svg_nesting_depth(bytes_of(nested(600))), 513u);  // the scan stops past 512
}

// The check is "greater than", so 512 levels import and 513 do not.
TEST(SvgImport, NestingLimitIs512) {
  const auto ok = import_text(nested(512));
  EXPECT_TRUE(ok.error.empty()) << ok.error;
  const auto deep = import_text(nested(513));
  EXPECT_EQ(deep.error, "elements nested more than 512 deep");
  // The page is still empty because nesting is checked before any node is made.
  EXPECT_EQ(deep.document.node(deep.document.pages.front())->children.size(), 0u);
}

// Covers what import_svg promises about the frame itself: its place among its siblings, name,
// size, position and empty fills.
TEST(SvgImport, FrameIsLastChildWithoutFillsAndClips) {
  doc::Document d("T");
  const doc::NodeId page = d.pages.front();
  // Serves twice: as an older sibling, so that being the last child means something, and further
  // down as a parent that cannot hold children.
  auto first = doc::insert_new_node(d, page, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 0, 0, 5, 5);
  ASSERT_TRUE(first.has_value());
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'><rect width='4' height='4'/></svg>";
  auto r = import_svg(d, bytes_of(svg), page, 12, 7, "Pic");
  ASSERT_TRUE(r.has_value()) << r.error();
  const doc::Node& frame = *d.node(r->frame);
  EXPECT_EQ(d.node(page)->children.back(), r->frame);
  EXPECT_TRUE(frame.is(doc::NodeType::Frame));
  EXPECT_EQ(frame.name, "Pic");
  EXPECT_TRUE(frame.fills.empty());
  // import_svg does not set this flag itself; the check pins what a new Frame starts with.
  EXPECT_TRUE(frame.clip);
  EXPECT_EQ(frame.width, 40);
  EXPECT_EQ(frame.height, 30);
  EXPECT_EQ(frame.transform, (geom::Transform{1, 0, 0, 1, 12, 7}));

  // A parent that holds no children fails, leaving nothing behind.
  auto bad = import_svg(d, bytes_of(svg), *first, 0, 0, "Pic");
  // The SVG is valid here, so the failure comes from inserting the frame, the last step that can
  // return an error.
  EXPECT_FALSE(bad.has_value());
  // The rectangle and the first import's frame, nothing more.
  EXPECT_EQ(d.node(page)->children.size(), 2u);
}

// import_svg hands the reader's message on unchanged. Only the beginning is compared, because the
// rest may carry details of the parse.
TEST(SvgImport, ReaderErrorsAreMessages) {
  struct Case {
    std::string text;
    std::string starts;
  };
  const Case cases[] = {
      {"<svg width='10' height='10'><g></svg>", "SVG data parsing failed cause "},
      {"<html></html>", "SVG data parsing failed cause "},
      {"<svg width='0' height='10'/>", "SVG has an invalid size"},
      {"<svg width='10' height='10'>\xff</svg>", "provided data has not an UTF-8 encoding"},
  };
  for (const Case& c : cases) {
    const auto r = import_text(c.text);
    EXPECT_TRUE(r.error.starts_with(c.starts)) << c.text << " -> " << r.error;
  }
}

// The rows cover the order of skipping: byte-order marks first, then white space, then prologue
// items with white space after each. The match is case-sensitive, and an item left open ends the
// search.
TEST(LooksLikeSvg, SkipsPrologueItems) {
  struct Case {
    std::string text;
    bool yes;
  };
  // One comment apart, on either side of the limit: with 63 the loop still gets to test for
  // "<svg", with 64 it gives up.
  std::string comments63, comments64;
  for (int i = 0; i < 63; ++i) comments63 += "<!-- c -->";
  comments64 = comments63 + "<!-- c -->";
  const Case cases[] = {
      {"\xEF\xBB\xBF\xEF\xBB\xBF <?xml version='1.0'?>\n<!-- c --><!DOCTYPE svg>\n<svg>", true},
      {"<?>\n<svg width='1'>", true},  // "?>" overlaps "<?"
      {"\xC2\xA0\xE3\x80\x80<svg", true},  // Unicode white space
      {"<html><svg></svg></html>", false},
      {"<!-- open <svg>", false},
      {"text <svg>", false},
      {"<SVG>", false},
      {comments63 + "<svg>", true},
      {comments64 + "<svg>", false},
  };
  for (const Case& c : cases) EXPECT_EQ(looks_like_svg(c.text), c.yes) << c.text;
}

// The payload may hold zero bytes, so it travels as a view with a length and never as a C string.
std::string data_url(std::string_view mime, std::string_view payload) {
  return "data:" + std::string(mime) + ";base64," + base::base64_encode(bytes_of(payload));
}

// Built with an explicit length, since the data contains zero bytes that would otherwise cut the
// string short.
const std::string kPng1x1 = [] {
  const std::uint8_t png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                              0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                              0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
                              0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
                              0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(png), sizeof png);
}();

// Checks the resolver through whole imports, then directly where the reader would hide the
// outcome.
TEST(SvgImageResolver, MimeTypesDecideWhatIsLoaded) {
  const std::string inner = "<svg xmlns='http://www.w3.org/2000/svg' width='5' height='5'><rect width='5' height='5'/></svg>";
  // The length is given for both parts; the second consists only of zero bytes.
  const std::string jpeg_bytes = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(64, '\0');
  struct Case {
    std::string url;
    bool loaded;
  };
  // The PNG labelled image/bmp is refused although its bytes would be recognised, because sniffing
  // is kept for text/plain. The last two rows are references, not embedded data, and go to the
  // resolver that gives none for everything.
  const Case cases[] = {
      {data_url("image/png", kPng1x1), true},
      {data_url("image/bmp", kPng1x1), false},
      {data_url("image/svg", inner), false},
      {data_url("image/svg+xml", inner), true},
      {data_url("text/plain", inner), true},
      {data_url("IMAGE/PNG", kPng1x1), false},
      {"file:///etc/hostname", false},
      {"https://example.com/a.png", false},
  };
  // A refused image is no import error: the import succeeds and just lacks that layer.
  for (const Case& c : cases) {
    const auto r = import_text(svg_doc("<image width='10' height='10' href='" + c.url + "'/>"));
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.count(), c.loaded ? 1u : 0u) << c.url.substr(0, 40);
  }
  // text/plain data that begins like a JPEG is taken as JPEG: the reader
  // only needs its size, which this header lacks, so the sniff is seen in
  // the resolver directly.
  auto options = svg_import_options();
  auto jpeg = options->image_data_resolver("text/plain", bytes_of(jpeg_bytes));
  ASSERT_TRUE(jpeg.has_value());
  EXPECT_EQ(std::get<SvgRasterData>(*jpeg).kind, RasterKind::Jpeg);
  EXPECT_FALSE(options->image_reference_resolver("a.png").has_value());
}

// Exercises both shared counters: depth through a real parse, bytes by calling the resolver
// directly.
TEST(SvgImageResolver, NestedSvgDepthAndBudget) {
  // Five levels of SVG inside SVG: the fifth is left out.
  std::string doc = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect id='deepest' width='4' height='4'/></svg>";
  // Five wraps make six documents. The outermost is parsed directly, the next four are loaded
  // while the counter reads 0 to 3, and the innermost meets 4 and is refused.
  for (int level = 0; level < 5; ++level)
    doc = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><image width='4' height='4' href='" +
          data_url("image/svg+xml", doc) + "'/></svg>";
  auto options = svg_import_options();
  auto tree = read_svg_tree(bytes_of(doc), *options);
  ASSERT_TRUE(tree.has_value()) << tree.error();
  int depth = 0;
  const SvgGroup* g = &(*tree)->root;
  // Goes down through the first child of each root and counts the embedded trees. `tree` owns them
  // all, so the raw pointer stays valid.
  while (g && !g->children.empty()) {
    const auto* img = std::get_if<SvgImage>(&g->children.front().value);
    if (!img) break;
    ++depth;
    g = &std::get<std::shared_ptr<const SvgTree>>(img->data)->root;
  }
  EXPECT_EQ(depth, 4);
  // The fourth embedded document did load, but its only image was dropped, so its root is empty.
  EXPECT_TRUE(g->children.empty());

  // A budget of 32 MiB for all embedded documents: two of 20 MiB each, the
  // second one does not fit.
  const std::string big = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' height='4'/>" +
                          std::string(20 * 1024 * 1024, ' ') + "</svg>";
  auto budget = svg_import_options();
  // Both calls share one counter through `budget`. The first uses a little over 20 MiB, which
  // leaves less than 12 of the 32, so the second is refused for its size before it is parsed.
  EXPECT_TRUE(budget->image_data_resolver("image/svg+xml", bytes_of(big)).has_value());
  EXPECT_FALSE(budget->image_data_resolver("image/svg+xml", bytes_of(big)).has_value());
  // Each import starts with its own budget.
  EXPECT_TRUE(svg_import_options()->image_data_resolver("image/svg+xml", bytes_of(big)).has_value());
}

// Passes whether or not the machine has the Inter face: either the font and the default family are
// both set, or neither changes.
TEST(SvgTextFonts, SetUpOnlyWhenTheBytesHoldText) {
  SvgReaderOptions options;
  const bool set = setup_svg_text_fonts(options);
  if (set) {
    EXPECT_TRUE(options.font != nullptr);
    EXPECT_EQ(options.default_font_family, "serif");
  } else {
    EXPECT_EQ(options.font, nullptr);
    // Compared with freshly made options, so the test does not repeat the reader's own default.
    EXPECT_EQ(options.default_font_family, SvgReaderOptions{}.default_font_family);
  }
}

}  // namespace
}  // namespace sketvane::svg
