/*
 * Drives the export commands through an engine and checks what comes back: picture sizes, page
 * counts, file names and the exact error texts. A test fills a Scene with layers first and then
 * takes an engine from it. A result arrives either as base64 in `data` or as a written file, and
 * the small helpers decode or measure it. A few tests skip the command and call the planning and
 * drawing functions on the document directly. The pngcheck, qpdf and pdftoppm programs must be on
 * the path, since the exit status of each is part of what is expected.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/base64.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/file_export_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/export/export_names.hpp"
#include "engine/export/export_nodes.hpp"
#include "engine/files/files_test_support.hpp"

namespace sketvane::engine {
namespace {

namespace fs = std::filesystem;
using base::json::Array;
using base::json::Object;
using base::json::Value;
using doc::NodeKind;
using doc::NodeType;
using testing::error_of;
using testing::run;
using testing::TempDir;

// The default is opaque red, so a translucent layer laid over it gives pixels that differ from the
// same layer drawn alone.
doc::Paint solid(doc::Color color = {1, 0, 0, 1}) {
  doc::Paint p;
  p.kind = doc::SolidPaint{color};
  return p;
}

// A document with one page (1) and layers added on demand.
struct Scene {
  doc::Document d{"Doc"};

  // A failed insertion is recorded as a test failure but does not stop the test; the id is then 0.
  // Layers other than groups get a red fill so that there is something to draw; a test that wants
  // a layer without it clears the fills afterwards.
  NodeId add(NodeId parent, NodeType type, std::string_view name, double x, double y, double w, double h) {
    auto id = doc::insert_new_node(d, parent, NodeKind::of_type(type), name, x, y, w, h);
    EXPECT_TRUE(id.has_value());
    if (doc::Node* n = d.get_node_mut(id.value_or(0)); n && type != NodeType::Group) n->fills = {solid()};
    return id.value_or(0);
  }
  // The id must name a layer of the document, as the pointer is used without a check. The list
  // replaces the layer's earlier settings.
  void exports(NodeId id, std::vector<doc::ExportSetting> settings) {
    d.get_node_mut(id)->rare_mut().exports = settings;
  }
  // A chain of `levels` visible groups under the parent; the innermost holds
  // a rectangle. The ids outermost first.
  std::vector<NodeId> chain(NodeId parent, std::size_t levels) {
    // Holds one id more than `levels`: for 257 levels the groups are at 0 to 256 and the rectangle
    // is at 257, so `back()` is the leaf.
    std::vector<NodeId> ids;
    // `parent` is overwritten on each turn, which puts the next group inside the one just made
    // instead of beside it.
    for (std::size_t i = 0; i < levels; ++i)
      ids.push_back(parent = add(parent, NodeType::Group, "g", 0, 0, 10, 10));
    ids.push_back(add(parent, NodeType::Rectangle, "leaf", 0, 0, 10, 10));
    return ids;
  }
  Engine engine() const { return Engine::from_document(d); }
};

// Starts from the default setting of the format, so fields other than the size keep the values the
// exporter itself would use.
doc::ExportSetting png_at(double scale, doc::ExportFormat format = doc::ExportFormat::Png) {
  doc::ExportSetting s = default_export_setting(format);
  s.size = doc::ExportByScale{scale};
  return s;
}

// Missing, non-text or undecodable data gives an empty vector. A size read from it is then 0 × 0,
// so the comparison in the test fails instead of the helper reading out of bounds.
std::vector<std::uint8_t> data_of(const Value& result) {
  const Value* data = result.find("data");
  if (!data || !data->is_string()) return {};
  return base::base64_decode(data->as_string()).value_or(std::vector<std::uint8_t>{});
}

// Reads four bytes, the most significant first, as PNG stores its numbers: 0, 0, 2, 0 gives 512.
// Too short a buffer gives 0. The bytes are widened to unsigned before the shift because a plain
// byte would become a signed int, which a shift by 24 can overflow.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  if (b.size() < at + 4) return 0;
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}

// Width and height from a PNG's header.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::vector<std::uint8_t>& png) {
  // The 8 bytes of signature, 4 of chunk length and 4 of chunk type come first, so the width
  // starts at byte 16 and the height at byte 20.
  return {be32(png, 16), be32(png, 20)};
}

// A shell that can't find pngcheck also returns a status other than 0, so a missing tool counts as
// a failed check.
bool pngcheck_passes(const std::string& path) {
  return std::system(fmt::format("pngcheck -q '{}' > /dev/null 2>&1", path).c_str()) == 0;
}

// ---- file.export

TEST(FileExport, FormatComesFromTheArgumentThenThePathExtension) {
  Scene s;
  s.add(1, NodeType::Rectangle, "R", 0, 0, 10, 10);
  TempDir dir;
  struct Row {
    std::string format;  // empty: no `format`
    std::string file;
    std::string want;  // the result's format, or the error text
  };
  // A given `format` wins over the extension and is read without regard to case. An extension that
  // names no format falls back to PNG only where the row shows it, as with no extension; a
  // `format` that is not known is an error even when the path ends in .png.
  const Row rows[] = {
      {"", "a.JPG", "jpg"},
      {"", "a.webp", "webp"},
      {"", ".png", "png"},  // a name that is all extension has none
      {"", "noext", "png"},
      {"png", "a.fig", "png"},
      {"JPEG", "a.png", "jpg"},
      {"", "a.fig", "fig"},
      {"FIG", "a.png", "fig"},  // the whole document as a .fig archive
      {".fig", "a.png", "invalid parameters for `file.export`: format: png|jpg|svg|pdf|webp"},
      {"gif", "a.png", "invalid parameters for `file.export`: format: png|jpg|svg|pdf|webp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format + " " + row.file);
    Engine e = s.engine();
    Object args{{"path", dir.at(row.file)}};
    if (!row.format.empty()) args.insert("format", Value(row.format));
    auto r = execute_command(e, "file.export", Value(std::move(args)));
    // The longest format name here has four letters, so a longer text in `want` marks a row that
    // must fail.
    if (row.want.size() > 4) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().to_string(), row.want);
      // A refused format must be noticed before the file is created.
      EXPECT_FALSE(fs::exists(dir.at(row.file)));
      continue;
    }
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    EXPECT_EQ(*r->find("format"), Value(row.want));
    EXPECT_EQ(r->find("bytes")->as_u64(), fs::file_size(dir.at(row.file)));
    // Rows share file names. Were a.png left over from the rows that write it, the later failing
    // rows would find it and their check that no file exists would fail.
    fs::remove(dir.at(row.file));
  }
}

TEST(FileExport, ScaleAndSizeSetThePictureSize) {
  Scene s;
  const NodeId wide = s.add(1, NodeType::Rectangle, "Wide", 0, 0, 256, 10);
  const NodeId thin = s.add(1, NodeType::Rectangle, "Thin", 300, 0, 1, 1);
  struct Row {
    NodeId id;
    Value scale;  // null: absent
    Value size;
    std::uint32_t width;
  };
  // The width is the layer's width times the scale. "20h" on a layer 10 high means scale 2, so 256
  // becomes 512; "16384w" on a layer 1 wide would need scale 16384 and stops at 64. "512w" beside
  // scale 3 gives 512 and not 768. At scale 0.01 a layer 1 wide still makes a picture of one
  // pixel.
  const Row rows[] = {
      {wide, Value(2), Value(), 512},       {wide, Value(100), Value(), 256 * 64},  // clamped to 64
      {thin, Value(0), Value(), 1},                                                 // 0.01 at least
      {wide, Value("abc"), Value(), 256},                                           // unreadable: 1
      {wide, Value(3), Value("512w"), 512},                                         // size wins
      {wide, Value(), Value("20h"), 512},   {thin, Value(), Value("16384w"), 64},   // capped at 64
      {wide, Value(), Value("@0.5x"), 128},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(base::json::to_string(row.scale) + " " + base::json::to_string(row.size));
    Engine e = s.engine();
    Object args{{"ids", Value(Array{Value(row.id)})}};
    // A null row leaves the argument out altogether instead of passing a null.
    if (!row.scale.is_null()) args.insert("scale", row.scale);
    if (!row.size.is_null()) args.insert("size", row.size);
    const auto png = data_of(run(e, "file.export", Value(std::move(args))));
    EXPECT_EQ(png_size(png).first, row.width);
  }
}

TEST(FileExport, NoIdsExportsThePageAndAnEmptyPageHasNothing) {
  Scene s;
  // Taken while the page has no layers; the second engine below is made after the two rectangles
  // are added.
  Engine empty = s.engine();
  EXPECT_EQ(error_of(empty, "file.export", Value(Object{})),
            "command `file.export` is not available right now: nothing to export");
  s.add(1, NodeType::Rectangle, "A", 0, 0, 10, 10);
  s.add(1, NodeType::Rectangle, "B", 30, 0, 10, 20);
  Engine e = s.engine();
  // The area is the union of both layers: x runs from 0 to 40 and y from 0 to 20, with the gap
  // between them included, at scale 1.
  EXPECT_EQ(png_size(data_of(run(e, "file.export", Value(Object{})))), std::make_pair(40u, 20u));
  // An id that names no layer adds nothing to the area; when none does, the
  // ids asked for are named.
  EXPECT_EQ(error_of(e, "file.export", Value(Object{{"ids", Value(Array{Value(99)})}})),
            "command `file.export` is not available right now: nothing to export: no layer has the id 99");
}

TEST(FileExport, RasterFailuresAndVectorDepthLimit) {
  Scene s;
  // 16384 / 5000 is 3.2768. The message gives 3.27, rounded down, because 3.28 would make 16400
  // pixels and not fit.
  const NodeId huge = s.add(1, NodeType::Rectangle, "Huge", 0, 0, 5000, 5000);
  const NodeId vast = s.add(1, NodeType::Rectangle, "Vast", 0, 0, 1e300, 1e300);
  // The root counts as depth 0. With 257 groups the leaf is 257 steps below it, the first layer
  // past the limit of 256, which is why the error names `deep.back()`. With 256 groups the leaf is
  // exactly at the limit and passes.
  const auto deep = s.chain(1, 257);
  const auto ok = s.chain(1, 256);
  auto hidden = s.chain(1, 257);
  // Nothing below a hidden layer is drawn, so the depth counted from the root ends near 100
  // although the chain itself is as long as the failing one.
  s.d.get_node_mut(hidden[100])->visible = false;
  Engine e = s.engine();
  auto ids = [](NodeId id) { return Value(Array{Value(id)}); };

  EXPECT_EQ(error_of(e, "file.export", Value(Object{{"ids", ids(huge)}, {"scale", Value(4)}})),
            "render failed (empty or too large): at scale 4 the picture would be 20000 \u00d7 20000 pixels, more "
            "than the 16384 pixels a side the renderer makes; the largest scale that fits is 3.27");
  // A layer far past any picture is measured in a few digits, not in the
  // three hundred its side would take written out; the lowest scale is
  // 0.01.
  EXPECT_EQ(error_of(e, "file.export", Value(Object{{"ids", ids(vast)}, {"scale", Value(-1)}})),
            "render failed (empty or too large): at scale 0.01 the picture would be 1e+298 \u00d7 1e+298 pixels, more "
            "than the 16384 pixels a side the renderer makes; it does not fit even at scale 0.01");
  for (std::string_view format : {"svg", "pdf"}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(
        error_of(e, "file.export", Value(Object{{"ids", ids(deep[0])}, {"format", Value(format)}})),
        fmt::format("cannot export layer {}: layer {} exceeds the maximum export depth of 256; select an "
                    "inner layer or reduce nesting",
                    deep[0], deep.back()));
    // Within the limit, and a chain cut by a hidden layer, pass the check.
    for (NodeId root : {ok[0], hidden[0]}) {
      const Value r = run(e, "file.export", Value(Object{{"ids", ids(root)}, {"format", Value(format)}}));
      EXPECT_EQ(*r.find("format"), Value(format));
      EXPECT_FALSE(data_of(r).empty());
    }
  }
  // file.exportSvg replaces any format given.
  const Value svg = run(e, "file.exportSvg", Value(Object{{"ids", ids(ok[0])}, {"format", Value("png")}}));
  EXPECT_EQ(*svg.find("format"), Value("svg"));
  const auto text = data_of(svg);
  // Looks at the content too, since the `format` field alone would not show that the PNG request
  // was really overridden.
  EXPECT_NE(std::string(text.begin(), text.end()).find("<svg"), std::string::npos);
}

TEST(FileExport, PdfPagesArePassedByQpdfAndRendered) {
  Scene s;
  // Frames 10 wide placed 20 apart do not overlap.
  for (int i = 0; i < 3; ++i) s.add(1, NodeType::Frame, "F", i * 20.0, 0, 10, 10);
  const NodeId rect = s.add(1, NodeType::Rectangle, "R", 0, 40, 10, 10);
  TempDir dir;
  Engine e = s.engine();
  // The frames were added before the rectangle, so the first three children of the page are the
  // frames.
  const auto frames = e.active_tab()->document->node(1)->children;
  // A selection made up of frames gives a page for each; one layer that is not a frame turns the
  // whole selection into a single page.
  const std::pair<std::vector<NodeId>, int> rows[] = {
      {{frames[0], frames[1], frames[2]}, 3},  // every frame its own page
      {{frames[0], rect}, 1},                  // one page over both
  };
  for (const auto& [list, pages] : rows) {
    Array ids;
    for (NodeId id : list) ids.push_back(Value(id));
    // The lists have different lengths, so the two files are p3.pdf and p2.pdf and don't overwrite
    // each other.
    const std::string path = dir.at(fmt::format("p{}.pdf", list.size()));
    run(e, "file.export", Value(Object{{"ids", Value(std::move(ids))}, {"path", path}}));
    EXPECT_EQ(std::system(fmt::format("qpdf --check '{}' > /dev/null 2>&1", path).c_str()), 0);
    // The shell's `test` compares the page count qpdf prints with the wanted one and exits with 0
    // when they are equal.
    EXPECT_EQ(std::system(fmt::format("test \"$(qpdf --show-npages '{}')\" = {}", path, pages).c_str()), 0);
    // Draws the first page with a second PDF reader; what counts is that it succeeds, the picture
    // is not compared.
    EXPECT_EQ(std::system(fmt::format("pdftoppm -r 36 -png -f 1 -l 1 '{}' '{}' > /dev/null 2>&1", path,
                                      dir.at("render"))
                              .c_str()),
              0);
  }
}

TEST(FileExport, ADisplayP3DocumentStaysDisplayP3) {
  Scene s;
  s.add(1, NodeType::Rectangle, "R", 0, 0, 4, 4);
  ASSERT_TRUE(s.d.set_color_profile(doc::ColorProfile::DisplayP3, true));
  Engine e = s.engine();
  // Kept to compare addresses after the export: the tab must still hold the very same document
  // object, not an equal or converted one.
  const auto before = e.active_tab()->document;
  const auto png = data_of(run(e, "file.export", Value(Object{})));
  EXPECT_FALSE(png.empty());
  EXPECT_EQ(&e.active_tab()->document.get(), &before.get());
  EXPECT_EQ(e.active_tab()->document->color_profile, doc::ColorProfile::DisplayP3);
  // An export is no edit, so it must leave no step to undo.
  EXPECT_TRUE(e.active_tab()->undo.empty());
}

TEST(FileExport, SlicesAndContentsOnlyDrawTheNeighbours) {
  // A slice draws every layer of the page inside its bounds; a layer
  // exported without contentsOnly draws its neighbours too.
  Scene s;
  s.add(1, NodeType::Rectangle, "Red", 0, 0, 10, 10);
  const NodeId slice = s.add(1, NodeType::Slice, "Slice", 0, 0, 10, 10);
  const NodeId small = s.add(1, NodeType::Rectangle, "Small", 2, 2, 2, 2);
  // Takes away the red fill `add` gave the slice, which leaves it as a bare area with nothing of
  // its own to draw.
  s.d.get_node_mut(slice)->fills = {};
  // Half transparent, so the red below shows through and changes the pixels wherever both are
  // drawn.
  s.d.get_node_mut(small)->fills = {solid({0, 0, 1, 0.5f})};
  const doc::ExportSetting setting = png_at(1);
  const NodeId slice_ids[] = {slice};
  auto with_page = export_nodes(s.d, slice_ids, setting, 1);
  ASSERT_TRUE(with_page.has_value());
  // The same as the two squares under it exported together.
  const NodeId both[] = {2, small};
  // The literal id 2 is the red rectangle, the first layer added after page 1. Adding a layer
  // before it would shift the ids and break this test.
  EXPECT_EQ(*with_page, *export_nodes(s.d, both, setting, 1));
  const NodeId red_ids[] = {2};
  // Rules out that the slice drew the red square alone and left out the small one above it.
  EXPECT_NE(*with_page, *export_nodes(s.d, red_ids, setting, 1));

  doc::ExportSetting everything = setting;
  everything.contents_only = false;
  const NodeId small_ids[] = {small};
  // Alone, the small square is translucent blue on nothing; with its neighbours it is blended with
  // the red, so the two files must differ.
  EXPECT_NE(*export_nodes(s.d, small_ids, everything, 1), *export_nodes(s.d, small_ids, setting, 1));
}

// ---- file.exportFramesPdf

TEST(FileExportFramesPdf, ArgumentsAndPagesWithoutVisibleFrames) {
  Scene s;
  const NodeId hidden = s.add(1, NodeType::Frame, "Hidden", 0, 0, 10, 10);
  // Page 1 now has a hidden frame, a group and a rectangle, none of which counts as a visible
  // frame.
  s.d.get_node_mut(hidden)->visible = false;
  s.add(1, NodeType::Group, "Group", 0, 0, 10, 10);
  s.add(1, NodeType::Rectangle, "Rect", 0, 0, 10, 10);
  const NodeId second = doc::add_page(s.d, "Second").value();
  const NodeId frame = s.add(second, NodeType::Frame, "Frame", 0, 0, 10, 10);
  Engine e = s.engine();
  const std::string no_frames =
      "command `file.exportFramesPdf` is not available right now: the page has no visible frames";
  // An empty text marks the rows that must succeed.
  const std::string ok = "";
  // The page may be a number or text such as "0:5". A value that can't be read as an id gives the
  // same answer as no page at all, while a readable id of a frame or of nothing is an error. The
  // bleed of 3in is 216 pt, past the limit of 144 pt; 3mm is about 8.5 pt.
  const std::pair<Value, std::string> rows[] = {
      {Value(Object{}), no_frames},
      {Value(Object{{"page", Value(fmt::format("0:{}", second))}}), ok},
      {Value(Object{{"page", Value(second)}, {"bleed", Value("3mm")}}), ok},
      {Value(Object{{"page", Value("not an id")}}), no_frames},
      {Value(Object{{"page", Value(-3)}}), no_frames},
      {Value(Object{{"page", Value(frame)}}),
       "invalid parameters for `file.exportFramesPdf`: `page` is not a page"},
      {Value(Object{{"page", Value(999)}}),
       "invalid parameters for `file.exportFramesPdf`: `page` is not a page"},
      {Value(Object{{"page", Value(second)}, {"bleed", Value("3in")}}),
       R"(invalid parameters for `file.exportFramesPdf`: bleed: points, or a length like "3mm" or "0.125in" (up to 144 pt, 2 in))"},
  };
  for (const auto& [args, want] : rows) {
    SCOPED_TRACE(base::json::to_string(args));
    if (!want.empty()) {
      EXPECT_EQ(error_of(e, "file.exportFramesPdf", args), want);
      continue;
    }
    const Value r = run(e, "file.exportFramesPdf", args);
    EXPECT_EQ(*r.find("format"), Value("pdf"));
    EXPECT_EQ(*r.find("pages"), Value(1));
    const auto pdf = data_of(r);
    // The `min` keeps the end iterator inside the data when fewer than five bytes came back, so
    // the comparison fails cleanly.
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + std::min<std::size_t>(pdf.size(), 5)), "%PDF-");
  }
  // With a path: the file, its size and the page count, no format; qpdf
  // accepts it.
  TempDir dir;
  const Value written =
      run(e, "file.exportFramesPdf", Value(Object{{"page", Value(second)}, {"path", dir.at("frames.pdf")}}));
  EXPECT_EQ(*written.find("pages"), Value(1));
  EXPECT_EQ(written.find("bytes")->as_u64(), fs::file_size(dir.at("frames.pdf")));
  EXPECT_EQ(written.find("format"), nullptr);
  EXPECT_EQ(std::system(fmt::format("qpdf --check '{}' > /dev/null 2>&1", dir.at("frames.pdf")).c_str()), 0);
}

// ---- file.exportLayers

struct ExportLayers : ::testing::Test {
  Scene s;
  // Keeps the order of the result, which the tests compare as well as the names. The result must
  // have a `files` array whose entries have a `name`.
  std::vector<std::string> names(const Value& result) {
    std::vector<std::string> out;
    for (const Value& f : result.find("files")->as_array()) out.emplace_back(f.find("name")->as_string());
    return out;
  }
};

TEST_F(ExportLayers, FileNamesFromLayerNamesAndSettings) {
  // The slash stays and makes a folder, the colon becomes an underscore and the blank at the end
  // goes.
  const NodeId arrow = s.add(1, NodeType::Rectangle, "icons/arrow: left (small) ", 0, 0, 4, 4);
  // Both parts around the slash consist of dots and blanks. Nothing is left of them, so the file
  // gets the name Untitled.
  const NodeId blank = s.add(1, NodeType::Rectangle, " . / ...", 0, 0, 4, 4);
  const NodeId card = s.add(1, NodeType::Rectangle, "Card (hover)", 0, 0, 4, 4);
  const NodeId plain = s.add(1, NodeType::Rectangle, "Plain", 0, 0, 4, 4);
  const NodeId none = s.add(1, NodeType::Rectangle, "None", 0, 0, 4, 4);
  s.exports(arrow, {png_at(2)});
  s.exports(blank, {png_at(1)});
  // Three equal settings want the same file name; the second and third get a number after the
  // scale suffix, not before it.
  s.exports(card, {png_at(2), png_at(2), png_at(2)});
  // A scale this close to 1 must count as 1 and add no suffix.
  s.exports(plain, {png_at(1 + 1e-10)});
  Engine e = s.engine();
  const Value all = run(e, "file.exportLayers", Value(Object{}));
  EXPECT_EQ(names(all), (std::vector<std::string>{"icons/arrow_ left (small)@2x.png", "Untitled.png",
                                                  "Card (hover)@2x.png", "Card (hover)@2x 2.png",
                                                  "Card (hover)@2x 3.png", "Plain.png"}));
  // The layer without settings is not counted here, because no ids were given; the same layer
  // asked for by id below does count.
  EXPECT_EQ(*all.find("skipped"), Value(0));
  for (const Value& f : all.find("files")->as_array()) {
    const auto bytes = base::base64_decode(f.find("data")->as_string());
    ASSERT_TRUE(bytes.has_value());
    // `bytes` is the size of the decoded file, not the length of the base64 text.
    EXPECT_EQ(bytes->size(), f.find("bytes")->as_u64());
  }

  // Layers without settings and ids that name nothing count as skipped.
  const Value some =
      run(e, "file.exportLayers", Value(Object{{"ids", Value(Array{Value(arrow), Value(none), Value(77)})}}));
  EXPECT_EQ(names(some), (std::vector<std::string>{"icons/arrow_ left (small)@2x.png"}));
  EXPECT_EQ(*some.find("skipped"), Value(2));
  EXPECT_EQ(
      error_of(e, "file.exportLayers", Value(Object{{"ids", Value(Array{Value(none)})}})),
      "command `file.exportLayers` is not available right now: no export settings (add one with export.add)");
  EXPECT_EQ(error_of(e, "file.exportLayers", Value(Object{{"cmyk", Value("maybe")}})),
            "invalid parameters for `file.exportLayers`: cmyk: true or false");
}

TEST_F(ExportLayers, IntoAFolderWithSubfolders) {
  const NodeId arrow = s.add(1, NodeType::Rectangle, "icons/arrow: left (small) ", 0, 0, 4, 4);
  s.exports(arrow, {png_at(2)});
  const NodeId wide = s.add(1, NodeType::Rectangle, "wide", 0, 0, 256, 4);
  doc::ExportSetting by_width = png_at(1);
  by_width.size = doc::ExportByWidth{512};
  s.exports(wide, {by_width});
  TempDir dir;
  Engine e = s.engine();
  const Value r = run(e, "file.exportLayers", Value(Object{{"dir", dir.path().string()}}));
  const std::string arrow_path = dir.at("icons/arrow_ left (small)@2x.png");
  ASSERT_TRUE(fs::exists(arrow_path));
  EXPECT_TRUE(pngcheck_passes(arrow_path));
  // With a folder given, an entry carries the path of the written file in place of its data.
  EXPECT_EQ(*r.find("files")->as_array()[0].find("path"), Value(arrow_path));
  EXPECT_EQ(r.find("files")->as_array()[0].find("data"), nullptr);
  // A width size adds no suffix; 512 wide on a layer 256 wide is scale 2.
  EXPECT_TRUE(fs::exists(dir.at("wide.png")));
  // The same layer again without a folder, so the picture comes back as data and its width can be
  // read.
  const std::vector<std::uint8_t> png =
      base::base64_decode(run(e, "file.exportLayers", Value(Object{{"ids", Value(Array{Value(wide)})}}))
                              .find("files")
                              ->as_array()[0]
                              .find("data")
                              ->as_string())
          .value();
  EXPECT_EQ(png_size(png).first, 512u);

  // A write that fails ends the command with the write's error.
  const std::string file_as_dir = dir.at("plain-file");
  // A plain file stands where the folder should be, so nothing can be created below it.
  testing::write_file(file_as_dir, "x");
  EXPECT_NE(error_of(e, "file.exportLayers", Value(Object{{"dir", file_as_dir}})).find(file_as_dir),
            std::string::npos);
}

TEST_F(ExportLayers, AtMostAThousandFiles) {
  std::vector<NodeId> ids;
  for (int i = 0; i < 1001; ++i) {
    ids.push_back(s.add(1, NodeType::Rectangle, "r", 0, 0, 1, 1));
    s.exports(ids.back(), {png_at(1)});
  }
  // Asks the planner directly, which settles names and the limit without drawing a thousand
  // pictures.
  const auto plan = plan_export_files(s.d, ids);
  EXPECT_EQ(plan.size(), 1000u);
  // The first file is r.png and the second "r 2.png", so the thousandth ends in 1000. The layer
  // after it is dropped without an error.
  EXPECT_EQ(plan.back().file_name, "r 1000.png");
}

TEST_F(ExportLayers, HandoverAssets) {
  // A hidden frame gives nothing, not even its visible children.
  const NodeId hidden = s.add(1, NodeType::Frame, "Hidden", 0, 0, 64, 64);
  s.d.get_node_mut(hidden)->visible = false;
  // The setting shows that even a layer marked for export is left out when a layer above it is
  // hidden.
  s.exports(s.add(hidden, NodeType::Rectangle, "Inside", 0, 0, 4, 4), {png_at(1)});
  // A small frame of vector paths is one icon; nothing below it is looked at.
  const NodeId icon = s.add(1, NodeType::Frame, "Icon", 0, 0, 64, 64);
  const NodeId path = s.add(icon, NodeType::Vector, "Path", 0, 0, 10, 10);
  // The path has its own export setting and is still missing from the expected list, because the
  // icon around it stands for its whole content.
  s.exports(path, {png_at(1)});
  // Too big to be an icon; a text layer rules it out anyway.
  const NodeId big = s.add(1, NodeType::Frame, "Big", 0, 0, 200, 64);
  s.add(big, NodeType::Star, "Star", 0, 0, 10, 10);
  const NodeId labelled = s.add(1, NodeType::Frame, "Labelled", 0, 0, 64, 64);
  s.add(labelled, NodeType::Star, "Star", 0, 0, 10, 10);
  s.add(labelled, NodeType::Text, "Label", 0, 0, 10, 10);
  const NodeId photo = s.add(1, NodeType::Rectangle, "Photo", 0, 0, 300, 300);
  doc::Paint image;
  image.kind = doc::ImagePaint{};
  // Replaces the red fill with an image paint, which is what makes this rectangle an image asset.
  s.d.get_node_mut(photo)->fills = {image};
  const NodeId page_ids[] = {1};
  const auto assets = collect_export_assets(s.d, page_ids);
  // The frames that are no icons are looked into: their stars are.
  std::vector<std::pair<NodeId, AssetKind>> found;
  for (const auto& a : assets) found.emplace_back(a.node, a.kind);
  EXPECT_EQ(found,
            (std::vector<std::pair<NodeId, AssetKind>>{{icon, AssetKind::Icon},
                                                       {s.d.node(big)->children[0], AssetKind::Icon},
                                                       {s.d.node(labelled)->children[0], AssetKind::Icon},
                                                       {photo, AssetKind::Image}}));
  // The icon has no export setting of its own, so this is the default for its kind; the photo's
  // default below is PNG.
  EXPECT_EQ(assets[0].exports, (std::vector<std::string>{"SVG 1x"}));
  EXPECT_EQ(assets[0].name, "Icon");
  EXPECT_EQ(assets[3].exports, (std::vector<std::string>{"PNG 1x"}));
  // The check looks at the content and not at the size: the big frame passes with its one star,
  // and it is the collecting step that turns it down as an icon for being too large.
  EXPECT_TRUE(is_vector_icon(s.d, big));
  EXPECT_FALSE(is_vector_icon(s.d, labelled));

  // Overlapping roots give each layer once; icons are written as SVG.
  const NodeId overlapping[] = {photo, 1};
  // The photo is a root itself and also lies on page 1, the other root; counted twice it would
  // make five.
  EXPECT_EQ(collect_export_assets(s.d, overlapping).size(), 4u);
  Engine e = s.engine();
  // The two stars lie in different frames but go to the same place, so the second gets a number.
  EXPECT_EQ(names(run(e, "file.exportLayers", Value(Object{{"assets", Value(true)}}))),
            (std::vector<std::string>{"Icon.svg", "Star.svg", "Star 2.svg", "Photo.png"}));
  // Labels show the scale with at most two decimals.
  EXPECT_EQ(export_label(png_at(0.333)), "PNG 0.33x");
}

TEST(CopyAsPng, TheLayersTogetherAtScaleTwo) {
  Scene s;
  const NodeId a = s.add(1, NodeType::Rectangle, "A", 0, 0, 10, 10);
  const NodeId b = s.add(1, NodeType::Rectangle, "B", 20, 5, 10, 10);
  // Given in the reverse of their order on the page; the size must not depend on it.
  const NodeId ids[] = {b, a};
  const auto pixels = copy_as_png(s.d, ids);
  ASSERT_TRUE(pixels.has_value());
  // The layers together span x 0 to 30 and y 0 to 15, which at scale 2 is 60 × 30.
  EXPECT_EQ(pixels->width, 60u);
  EXPECT_EQ(pixels->height, 30u);
  const NodeId missing[] = {99};
  // With no layer to draw there is no picture, and the answer is empty rather than a picture of
  // size 0.
  EXPECT_FALSE(copy_as_png(s.d, missing).has_value());
}

}  // namespace
}  // namespace sketvane::engine
