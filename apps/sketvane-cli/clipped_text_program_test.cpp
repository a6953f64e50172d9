// A long text in a small frame that clips it, exported by the real program
// to SVG and PDF: the files hold the glyphs that show, as a short text of
// just that part gives, and not the hundreds of thousands that the frame
// clips away. The outputs pass rsvg-convert and qpdf.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli_test_program.hpp"
#include "format/container.hpp"

namespace sketvane::cli {
namespace {

// 200,000 characters of words.
std::string long_text() {
  std::string text;
  while (text.size() < 200'000) text += "lorem ipsum dolor sit amet ";
  text.resize(200'000);
  return text;
}

class ClippedTextExport : public testing::ScratchTest {
 protected:
  // Makes `name`.sketvane with the command script: a 100 × 100 frame
  // holding a text of `text`, given an SVG export setting that keeps its
  // text as text elements, then exports the frame by that setting into
  // `name`/ and as a PDF by the export command.
  void make(const std::string& name, const std::string& text) {
    std::string escaped;
    for (char c : text) escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    const std::vector<std::string> lines = {
        R"({"command":"node.create","params":{"type":"frame","name":"Clip","x":0,"y":0,"width":100,"height":100}})",
        R"({"command":"node.create","params":{"type":"text","name":"Long","x":0,"y":0,"text":")" + escaped +
            R"(","parent":2}})",
        R"({"command":"export.add","params":{"ids":[2],"setting":{"format":"svg","svgOutlineText":false}}})",
        R"({"command":"file.exportLayers","params":{"ids":[2],"dir":")" + name + R"("}})",
        R"({"command":"file.export","params":{"ids":[2],"format":"pdf","path":")" + name +
            R"(/command.pdf"}})",
    };
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    std::ofstream(path(name + ".jsonl")) << script;
    const auto made = run({"run", name + ".jsonl", "--out", name + ".sketvane"});
    ASSERT_EQ(made.status, 0) << made.err << made.out;
  }
  std::string read(const std::string& name) { return testing::read_file(path(name)); }
  bool tool(const std::string& command) {
    return std::system(("cd '" + dir_ + "' && " + command + " > /dev/null 2>&1").c_str()) == 0;
  }
};

std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST_F(ClippedTextExport, SvgAndPdfHoldOnlyTheGlyphsThatShow) {
  make("long", long_text());
  // The part of the text that shows in the frame: its last glyph is cut by
  // the frame's edge, the next one lies wholly past it. A text this short
  // is written whole.
  make("short", "lorem ipsum dolor");

  // A new frame clips its content.
  const std::string saved = read("long.sketvane");
  auto opened = format::read_document_file(
      std::span(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size()));
  ASSERT_TRUE(opened.has_value()) << opened.error().text();
  ASSERT_NE(opened->document.node(2), nullptr);
  EXPECT_TRUE(opened->document.node(2)->clip);

  for (const std::string name : {"long", "short"}) {
    for (const std::string format : {"svg", "pdf"}) {
      const auto exported = run({"export", name + ".sketvane", "-o", name + "." + format});
      ASSERT_EQ(exported.status, 0) << name << "." << format << ": " << exported.err;
    }
  }

  // Outlined text (the program's export): the long text writes the same
  // file as the short one, its visible glyphs and nothing else; outlining
  // all of it came to some 150 MB.
  const std::string svg = read("long.svg");
  EXPECT_EQ(svg, read("short.svg"));
  EXPECT_LT(svg.size(), 64u << 10);
  // Each glyph of the words is one to three contours.
  EXPECT_GE(count(svg, "M"), 15u);
  EXPECT_LT(count(svg, "M"), 80u);
  EXPECT_TRUE(tool("rsvg-convert -o long-svg.png long.svg"));

  // Text kept as text: the one line is cut to its visible words.
  const std::string kept = read("long/Clip.svg");
  EXPECT_EQ(kept, read("short/Clip.svg"));
  EXPECT_EQ(count(kept, "<tspan"), 1u);
  EXPECT_NE(kept.find(">lorem ipsum dolor</tspan>"), std::string::npos) << kept;
  EXPECT_TRUE(tool("rsvg-convert -o long-kept.png long/Clip.svg"));

  // PDF, from the program and from the export command: the visible words
  // as text in a font subset of their glyphs.
  for (const std::string pdf : {"long.pdf", "long/command.pdf"}) {
    const std::string bytes = read(pdf);
    EXPECT_LT(bytes.size(), 32u << 10) << pdf;
    EXPECT_TRUE(tool("qpdf --check '" + pdf + "'")) << pdf;
    ASSERT_TRUE(tool("pdftotext '" + pdf + "' out.txt")) << pdf;
    const std::string words = read("out.txt");
    EXPECT_TRUE(words.starts_with("lorem ipsum dolor")) << words;
    // A reader extracts only the text on the page; the file's streams,
    // uncompressed, show every glyph written (a code in a text array) and
    // every glyph of the font subset (a code in its character map).
    ASSERT_TRUE(tool("qpdf --stream-data=uncompress '" + pdf + "' plain.pdf")) << pdf;
    const std::string plain = read("plain.pdf");
    std::size_t codes = 0;
    for (std::size_t at = plain.find('<'); at != std::string::npos; at = plain.find('<', at + 1)) {
      const bool code = at + 5 < plain.size() && plain[at + 5] == '>' &&
                        std::all_of(plain.begin() + at + 1, plain.begin() + at + 5,
                                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
      codes += code ? 1 : 0;
    }
    EXPECT_LT(codes, 100u) << pdf;
  }
  EXPECT_TRUE(tool("pdftotext short.pdf short.txt"));
  EXPECT_TRUE(tool("pdftotext long.pdf long.txt"));
  EXPECT_EQ(read("long.txt"), read("short.txt"));
}

}  // namespace
}  // namespace sketvane::cli
