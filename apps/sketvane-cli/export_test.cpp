// `export`, `render` and `convert` run as users run them: the real program
// on real files, the pictures checked with pngcheck and the system's image
// libraries.

#include "export.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <sstream>
#include <webp/decode.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cli_test_documents.hpp"
#include "cli_test_program.hpp"
#include "base/json/reader.hpp"
#include "base/test_paths.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/tree.hpp"
#include "format/container.hpp"
#include "output_writer.hpp"
#include "render/image/decode.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;
using doc::NodeKind;
using doc::NodeType;

TEST(FileNameBase, KeepsLettersNumbersAndAFewMarks) {
  const std::pair<std::string, std::string> rows[] = {
      {"a/b: c?", "a_b_ c_"},
      {"...", "layer"},
      {"", "layer"},
      {"  .Card v2.  ", "Card v2"},
      {"Caf\u00e9-\u00fc_\u0663", "Caf\u00e9-\u00fc_\u0663"},  // letters and numbers of any script
      {"\U0001F600 smile", "_ smile"},                         // one "_" per character
      {std::string(150, 'x'), std::string(100, 'x')},
      {std::string(99, 'x') + "\u00e9\u00e9", std::string(99, 'x') + "\u00e9"},  // characters, not bytes
  };
  for (const auto& [name, want] : rows) EXPECT_EQ(files::file_name_base(name), want) << name;
}

class ExportProgram : public testing::ScratchTest {
 protected:
  // Saves the document as an own file in the scratch folder.
  void save(const doc::Document& d, std::string_view name) {
    auto bytes = files::own_file_bytes(d);
    ASSERT_TRUE(bytes.has_value());
    std::ofstream(path(name), std::ios::binary) << *bytes;
  }
  bool pngcheck(std::string_view name) {
    return std::system(("pngcheck -q '" + path(name) + "' > /dev/null 2>&1").c_str()) == 0;
  }
  static std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
    const auto be32 = [&](std::size_t at) {
      std::uint32_t v = 0;
      for (std::size_t i = 0; i < 4 && at + i < png.size(); ++i) v = (v << 8) | std::uint8_t(png[at + i]);
      return v;
    };
    return {be32(16), be32(20)};
  }
  std::pair<std::uint32_t, std::uint32_t> png_size_of(std::string_view name) {
    return png_size(testing::read_file(path(name)));
  }
  static doc::NodeId add(doc::Document& d, doc::NodeId parent, NodeType type, std::string_view name, double w,
                         double h, double x = 0) {
    return doc::insert_new_node(d, parent, NodeKind::of_type(type), name, x, 0, w, h).value_or(0);
  }
};

TEST_F(ExportProgram, FolderModeWritesOneFilePerFrameUnderUniqueNames) {
  doc::Document d("Names");
  for (std::string_view name : {"Home", "home", "HOME", "a/b: c?", "..."})
    add(d, 1, NodeType::Frame, name, 4, 4);
  add(d, 1, NodeType::Rectangle, "Not a frame", 4, 4);
  save(d, "names.sketvane");
  const auto ran = run({"export", "names.sketvane", "-o", "out"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "out/Home.png\nout/home 2.png\nout/HOME 3.png\nout/a_b_ c_.png\nout/layer.png\n");
  EXPECT_EQ(ran.err, "");
  for (std::string_view name :
       {"out/Home.png", "out/home 2.png", "out/HOME 3.png", "out/a_b_ c_.png", "out/layer.png"})
    EXPECT_TRUE(pngcheck(name)) << name;
  EXPECT_FALSE(fs::exists(path("out/Not a frame.png")));

  // The format names the extension; JPEG is jpg.
  const auto jpeg = run({"export", "names.sketvane", "-o", "jpg-out", "--format", "JPEG"});
  ASSERT_EQ(jpeg.status, 0) << jpeg.err;
  EXPECT_TRUE(jpeg.out.starts_with("jpg-out/Home.jpg\n")) << jpeg.out;
  const std::string bytes = testing::read_file(path("jpg-out/Home.jpg"));
  EXPECT_TRUE(bytes.starts_with("\xFF\xD8\xFF"));
}

TEST_F(ExportProgram, PagesWithoutFramesAndEmptyPages) {
  doc::Document d("Shapes");
  add(d, 1, NodeType::Rectangle, "One", 4, 4);
  add(d, 1, NodeType::Ellipse, "Two", 4, 4);
  const doc::NodeId empty = doc::add_page(d, "Empty").value();
  (void)empty;
  save(d, "shapes.sketvane");
  const auto shapes = run({"export", "shapes.sketvane", "-o", "out.d"});
  ASSERT_EQ(shapes.status, 0) << shapes.err;
  EXPECT_EQ(shapes.out, "out.d/One.png\nout.d/Two.png\n");

  const auto nothing = run({"export", "shapes.sketvane", "-o", "none", "--page", "empty"});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(nothing.err, "error: the page is empty: nothing to export\n");
  EXPECT_TRUE(fs::is_directory(path("none")));
  // In single-file mode the empty page reaches the exporter.
  const auto single = run({"export", "shapes.sketvane", "-o", "none.png", "--page", "Empty"});
  EXPECT_EQ(single.status, 1);
  EXPECT_EQ(single.err, "error: command `file.export` is not available right now: nothing to export\n");
  EXPECT_FALSE(fs::exists(path("none.png")));
}

TEST_F(ExportProgram, SingleFilesAndLayers) {
  save(testing::design_document(), "d.sketvane");
  const auto node = run({"export", "d.sketvane", "-o", "phone.png", "--node", "Phone", "--scale", "0.5"});
  ASSERT_EQ(node.status, 0) << node.err;
  EXPECT_EQ(node.out, "phone.png\n");
  EXPECT_TRUE(pngcheck("phone.png"));
  EXPECT_EQ(png_size_of("phone.png"), std::make_pair(188u, 406u));

  // A node with a folder output: one file named after the layer.
  const auto folder = run({"export", "d.sketvane", "-o", "layers", "--node", "sign"});
  ASSERT_EQ(folder.status, 0) << folder.err;
  EXPECT_EQ(folder.out, "layers/Sign in.png\n");

  // The whole page's layers in one WebP, read back by libwebp.
  const auto page = run({"export", "d.sketvane", "-o", "page.webp"});
  ASSERT_EQ(page.status, 0) << page.err;
  const std::string webp = testing::read_file(path("page.webp"));
  int w = 0, h = 0;
  ASSERT_TRUE(WebPGetInfo(reinterpret_cast<const std::uint8_t*>(webp.data()), webp.size(), &w, &h));
  EXPECT_EQ(w, 375);
  EXPECT_EQ(h, 812);

  // The format wins over the extension.
  const auto png_in_jpg = run({"export", "d.sketvane", "-o", "x.jpg", "--format", "png", "--node", "Dot"});
  ASSERT_EQ(png_in_jpg.status, 0) << png_in_jpg.err;
  EXPECT_TRUE(pngcheck("x.jpg"));

  // One PDF page per visible top-level frame; the page's only frame here.
  const auto pdf = run({"export", "d.sketvane", "-o", "d.pdf", "--bleed", "3mm", "--crop-marks"});
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  EXPECT_EQ(std::system(("qpdf --check '" + path("d.pdf") + "' > /dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(std::system(("test \"$(qpdf --show-npages '" + path("d.pdf") + "')\" = 1").c_str()), 0);
  EXPECT_EQ(
      std::system(
          ("pdftoppm -r 18 -png '" + path("d.pdf") + "' '" + path("page") + "' > /dev/null 2>&1").c_str()),
      0);
}

// A gradient fill without stops paints nothing on the canvas. Its sorted
// stops are one black stop, and the vector exports drew that: the SVG got a
// gradient of one black stop and the PDF a black shading over the layer. A
// gradient of one stop still fills with its colour in both.
TEST_F(ExportProgram, AGradientWithoutStopsPaintsNothingInVectorExports) {
  const std::string fixture = (fs::path(SKETVANE_TEST_DATA_DIR) / ".." / "scripts" / "fixtures" / "structure.json").string();
  const auto gradient = [](std::string_view stops) {
    return R"({"command": "fill.set", "params": {"ids": [3], "paint": {"type": "gradient", "kind": "linear", )"
           R"("from": [0, 0], "to": [1, 1], "width": [0, 1], "stops": )" + std::string(stops) + "}}}\n";
  };
  const std::string exports =
      R"({"command": "file.export", "params": {"ids": [3], "format": "svg", "path": "fill.svg"}})" "\n"
      R"({"command": "file.export", "params": {"ids": [3], "format": "pdf", "path": "fill.pdf"}})" "\n";
  const std::pair<std::string, bool> rows[] = {
      {"[]", false},
      {R"([{"position": 0.5, "color": [0, 0, 1, 1]}])", true},
  };
  for (const auto& [stops, painted] : rows) {
    SCOPED_TRACE(stops);
    std::ofstream(path("fill.jsonl"), std::ios::binary) << gradient(stops) + exports;
    const auto done = run({"run", "fill.jsonl", "--in", fixture});
    ASSERT_EQ(done.status, 0) << done.err << done.out;
    const std::string svg = testing::read_file(path("fill.svg"));
    const std::string pdf = testing::read_file(path("fill.pdf"));
    EXPECT_EQ(svg.find("<linearGradient") != std::string::npos, painted) << svg;
    EXPECT_EQ(svg.find("#000000") != std::string::npos, false) << svg;
    EXPECT_EQ(pdf.find("/Shading") != std::string::npos, painted);
    EXPECT_EQ(std::system(("qpdf --check '" + path("fill.pdf") + "' > /dev/null 2>&1").c_str()), 0);
  }
}

// 130 frames nested one in another export to an SVG whose groups nest deeper
// than the program's SVG import keeps: the file is written (other programs
// read it) and the user is told, in the command's answer and on the
// console, by `run`'s file.export and by `convert`.
TEST_F(ExportProgram, AnSvgPastWhatTheImportTakesIsWrittenWithAWarning) {
  std::string script;
  for (int i = 0; i < 130; ++i) {
    script += fmt::format(R"({{"command": "node.create", "params": {{"type": "frame", "name": "F{}", )", i);
    if (i > 0) script += fmt::format(R"("parent": {}, )", i + 1);
    script += R"("x": 0, "y": 0, "width": 10, "height": 10}})" "\n";
  }
  std::ofstream(path("deep.jsonl"), std::ios::binary)
      << script << R"({"command": "file.export", "params": {"ids": [2], "format": "svg", "path": "deep.svg"}})" "\n"
      << R"({"command": "file.save", "params": {"path": "deep.sketvane"}})" "\n";
  const auto made = run({"run", "deep.jsonl"});
  ASSERT_EQ(made.status, 0) << made.err << made.out;
  const auto lines = testing::lines_of(made.out);
  ASSERT_EQ(lines.size(), 132u);
  const std::string warning = "the SVG nests groups ";
  EXPECT_NE(lines[130].find("\"warnings\":[\"" + warning), std::string::npos) << lines[130];
  EXPECT_NE(lines[130].find("this program imports: layers below that are left out when it is imported here"),
            std::string::npos)
      << lines[130];
  EXPECT_NE(made.err.find(warning), std::string::npos) << made.err;
  EXPECT_NE(testing::read_file(path("deep.svg")).find("<svg"), std::string::npos);

  const auto converted = run({"convert", "deep.sketvane", "all.svg"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.out, "all.svg\n");
  EXPECT_NE(converted.err.find("warning: " + warning), std::string::npos) << converted.err;
  EXPECT_TRUE(fs::exists(path("all.svg")));
}

// A pass-through group at opacity 0.6 holds a green square that multiplies
// over a blue one below the group. The canvas draws a layer with opacity in
// a layer of its own, so the square blends with nothing and shows green at
// 60 %; the PDF's opacity group let it multiply with the blue behind the
// group, which came out dark teal.
TEST_F(ExportProgram, APassThroughGroupWithOpacityBlendsInsideItselfInPdf) {
  if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  const std::string fixture = (fs::path(SKETVANE_TEST_DATA_DIR) / ".." / "scripts" / "fixtures" / "structure.json").string();
  std::ofstream(path("group.jsonl"), std::ios::binary)
      << R"({"command": "node.set", "params": {"ids": [2], "fill": "#FFFFFF"}})" "\n"
         R"({"command": "node.set", "params": {"ids": [3], "x": 10, "y": 10, "width": 60, "height": 60, "fill": "#3366FF"}})" "\n"
         R"({"command": "node.set", "params": {"ids": [4], "blend": "passThrough", "opacity": 0.6}})" "\n"
         R"({"command": "node.set", "params": {"ids": [6], "fill": "#00AA00", "blend": "multiply"}})" "\n"
         R"({"command": "file.export", "params": {"ids": [2], "format": "png", "path": "group.png"}})" "\n"
         R"({"command": "file.export", "params": {"ids": [2], "format": "pdf", "path": "group.pdf"}})" "\n";
  const auto done = run({"run", "group.jsonl", "--in", fixture});
  ASSERT_EQ(done.status, 0) << done.err << done.out;
  ASSERT_EQ(std::system(("pdftoppm -r 72 -png -singlefile '" + path("group.pdf") + "' '" + path("drawn") + "'").c_str()),
            0);
  const auto decode = [](const std::string& bytes) {
    return render::decode_straight_rgba(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 4096, 64ull << 20);
  };
  const auto canvas = decode(testing::read_file(path("group.png")));
  const auto pdf = decode(testing::read_file(path("drawn.png")));
  ASSERT_TRUE(canvas && pdf);
  ASSERT_EQ(canvas->width, pdf->width);
  ASSERT_EQ(canvas->height, pdf->height);
  // The middle of the green square "R2" (60, 60, 10 × 10), over the blue.
  const std::size_t at = (std::size_t{65} * canvas->width + 65) * 4;
  for (std::size_t c = 0; c < 3; ++c)
    EXPECT_NEAR(int(canvas->rgba[at + c]), int(pdf->rgba[at + c]), 24) << "channel " << c;
}

// A layer reaching far beyond its frame's left side whose right side lies
// a last bit (2^-48) past the frame's first column: drawing it divided by
// a coverage 0 columns wide and ended the program, losing the export.
TEST_F(ExportProgram, ALayerALastBitPastAColumnIsExported) {
  doc::Document d("Sliver");
  const doc::NodeId frame = add(d, 1, NodeType::Frame, "Frame", 6, 4);
  const doc::NodeId sliver =
      doc::insert_new_node(d, frame, NodeKind::of_type(NodeType::Vector), "Sliver", 0x1p-48, 0, 130, 3).value();
  doc::Node& n = *d.get_node_mut(sliver);
  const geom::Point points[] = {{-129.07, 0}, {0, 1.5}, {-129.07, 3}};
  n.as<NodeKind::Vector>()->network = doc::VectorNetwork::from_points(points, true);
  n.fills = {doc::solid_paint({0.9f, 0.2f, 0.1f, 1})};
  // Saved without a thumbnail, so that the program is the first to draw it.
  const auto bytes = format::write_document_file(d, std::nullopt, {}, {});
  ASSERT_TRUE(bytes.has_value());
  std::ofstream(path("sliver.sketvane"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  const auto png = run({"export", "sliver.sketvane", "-o", "frame.png", "--node", "Frame"});
  ASSERT_EQ(png.status, 0) << png.err;
  EXPECT_TRUE(pngcheck("frame.png"));
  EXPECT_EQ(png_size_of("frame.png"), std::make_pair(6u, 4u));
  const auto fig = run({"convert", "sliver.sketvane", "sliver.fig"});
  ASSERT_EQ(fig.status, 0) << fig.err;
  EXPECT_EQ(std::system(("unzip -tq '" + path("sliver.fig") + "' > /dev/null 2>&1").c_str()), 0);
}

// Layer names through the program's own .fig: what the export can't keep
// (a NUL, which the format can't hold; past the 200 characters the .fig
// reader keeps) is noted when it writes, and reading the file back gives
// the names as written, with no further cut. The export wrote names of 501
// and 5,000 characters whole, which the reader cut to 200 without a word,
// and dropped the NUL of "a\0b" silently.
TEST_F(ExportProgram, LayerNamesComeBackFromOwnFigAsWrittenAndCutsAreNoted) {
  doc::Document d("Names");
  std::string accented;
  for (int i = 0; i < 501; ++i) accented += "\u00e9";
  const std::string names[] = {accented, std::string(5000, 'b'), std::string("a\0b", 3), "Plain"};
  for (const std::string& name : names) add(d, 1, NodeType::Rectangle, name, 10, 10);
  save(d, "names.sketvane");

  const auto fig = run({"convert", "names.sketvane", "names.fig"});
  ASSERT_EQ(fig.status, 0) << fig.err;
  EXPECT_NE(fig.err.find("note: NUL characters in layer names were left out: a .fig file can't hold them\n"),
            std::string::npos)
      << fig.err;
  EXPECT_NE(fig.err.find("note: layer names longer than 200 characters were cut to 200, the most a .fig file's "
                         "reader keeps\n"),
            std::string::npos)
      << fig.err;

  const auto back = run({"convert", "names.fig", "back.json"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.err.find("cut"), std::string::npos) << back.err;
  auto json = base::json::parse(testing::read_file(path("back.json")));
  ASSERT_TRUE(json.has_value());
  std::vector<std::string> read;
  for (const auto& entry : json->find("nodes")->as_object()) {
    const std::string_view name = entry.value.find("name")->as_string();
    if (entry.value.find("type") && entry.value.find("type")->as_string() == "rectangle") read.emplace_back(name);
  }
  std::sort(read.begin(), read.end());
  std::vector<std::string> want = {accented.substr(0, 400), std::string(200, 'b'), "ab", "Plain"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(read, want);
}

TEST_F(ExportProgram, FormatTextsAndFigRequests) {
  save(testing::design_document(), "d.sketvane");
  const auto gif = run({"export", "d.sketvane", "-o", "x", "--format", "gif"});
  EXPECT_EQ(gif.status, 2);
  EXPECT_TRUE(gif.err.starts_with("error: unknown --format `gif` (png|jpg|svg|webp|pdf|fig)\n\n")) << gif.err;
  // ".fig" ignores the page, node, scale and print options.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export", "d.sketvane", "-o", "x.png", "--format", "FiG", "--page",
                                 "nowhere"},
        std::vector<std::string>{"export", "d.sketvane", "-o", "x.FIG", "--node", "nothing"}}) {
    const auto fig = run(args);
    ASSERT_EQ(fig.status, 0) << fig.err;
    // Whatever the format leaves out is told as notes, one per line.
    std::istringstream lines(fig.err);
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(line.starts_with("note: ")) << line;
    const std::string out = path(args[3]);
    EXPECT_EQ(std::system(("unzip -tq '" + out + "' > /dev/null 2>&1").c_str()), 0) << out;
    std::filesystem::remove(out);
  }
  const auto svg = run({"export", "d.sketvane", "-o", "x.svg", "--node", "Phone"});
  ASSERT_EQ(svg.status, 0) << svg.err;
  EXPECT_EQ(
      std::system(
          ("rsvg-convert -o '" + path("x-svg.png") + "' '" + path("x.svg") + "' > /dev/null 2>&1").c_str()),
      0);
}

// Rich generated documents (text, effects, auto layout, prototypes,
// components and instances, styles and variables) exported by the real
// program to .fig pass the independent reader's checks.
TEST_F(ExportProgram, FigArchivesOfGeneratedDocumentsPassTheIndependentReader) {
  if (std::system("command -v python3 > /dev/null && command -v unzip > /dev/null && command -v zipinfo > /dev/null") != 0)
    GTEST_SKIP() << "python3, unzip or zipinfo not installed";
  const fs::path tools = fs::path(SKETVANE_TEST_DATA_DIR) / "..";
  for (std::uint64_t seed : {3, 5}) {
    save(doc::generate_document({.seed = seed, .layers = 150, .richness = 1.0}), "g.sketvane");
    const auto fig = run({"export", "g.sketvane", "-o", "g.fig"});
    ASSERT_EQ(fig.status, 0) << seed << ": " << fig.err;
    std::istringstream lines(fig.err);
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(line.starts_with("note: ")) << line;
    const std::string check = "python3 '" + (tools / "tools" / "fig_dump.py").string() + "' --check '" + path("g.fig") +
                              "' --table '" + (tools / "data" / "fig" / "builtin_schema.table").string() + "'";
    EXPECT_EQ(std::system((check + " > /dev/null").c_str()), 0) << seed << ": " << check;
  }
}

TEST_F(ExportProgram, RenderKeepsTheLongerSideWithinTheCap) {
  doc::Document d("Sizes");
  add(d, 1, NodeType::Rectangle, "Wide", 100000, 10);
  const doc::NodeId tiny_page = doc::add_page(d, "Tiny").value();
  add(d, tiny_page, NodeType::Rectangle, "Dot", 0.2, 0.2);
  save(d, "sizes.sketvane");

  const auto wide = run({"render", "sizes.sketvane", "-o", "wide.png"});
  ASSERT_EQ(wide.status, 0) << wide.err;
  EXPECT_EQ(wide.out, "wide.png (16384\u00d72)\n");
  EXPECT_TRUE(pngcheck("wide.png"));
  const auto tiny = run({"render", "sizes.sketvane", "-o", "tiny.webp", "--page", "tiny", "--scale", "2"});
  ASSERT_EQ(tiny.status, 0) << tiny.err;
  EXPECT_EQ(tiny.out, "tiny.webp (1\u00d71)\n");

  // The page is found before the output is judged.
  const auto no_page = run({"render", "sizes.sketvane", "-o", "x.gif", "--page", "Other"});
  EXPECT_EQ(no_page.status, 1);
  EXPECT_TRUE(no_page.err.starts_with("error: no page named `Other`")) << no_page.err;
  const auto gif = run({"render", "sizes.sketvane", "-o", "dir/x.gif"});
  EXPECT_EQ(gif.status, 2);
  EXPECT_TRUE(gif.err.starts_with("error: render writes .png, .jpg or .webp, not `dir/x.gif`\n\n"))
      << gif.err;
  EXPECT_FALSE(fs::exists(path("dir")));
}

TEST_F(ExportProgram, ConvertWritesPicturesOfTheCurrentPage) {
  doc::Document d("Convert");
  add(d, 1, NodeType::Rectangle, "First", 10, 10);
  const doc::NodeId second = doc::add_page(d, "Second").value();
  add(d, second, NodeType::Rectangle, "Second", 30, 20);
  d.current_page = second;
  save(d, "c.sketvane");
  const auto png = run({"convert", "c.sketvane", "c.PNG"});
  ASSERT_EQ(png.status, 0) << png.err;
  EXPECT_EQ(png.out, "c.PNG\n");
  EXPECT_EQ(png_size_of("c.PNG"), std::make_pair(30u, 20u));
  const auto jpeg = run({"convert", "c.sketvane", "sub/c.jpeg"});
  ASSERT_EQ(jpeg.status, 0) << jpeg.err;
  EXPECT_TRUE(testing::read_file(path("sub/c.jpeg")).starts_with("\xFF\xD8\xFF"));
}

}  // namespace
}  // namespace sketvane::cli
