// Text in every script through the real program, with the installed fonts
// that set-up brings: one frame per line of the script table, exported to
// PNG, PDF and SVG. No line shows the missing glyph's box, emoji keep their
// colours, and the PDF's text reads back as the layer's characters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "base/tool_run_test_support.hpp"
#include "cli_test_program.hpp"
#include "doc/tree/tree.hpp"
#include "output_writer.hpp"
#include "render/image/decode.hpp"
#include "text/script_lines_test_support.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;

using text::testing::script_lines;

// A code point that no font has: its glyph is the missing glyph.
const std::string kNoGlyph = "\U0010FFFD";
constexpr double kFontSize = 32;

// Ink of a picture: where it is darker than the white frame, and whether
// some pixel has a colour that is not grey.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  render::PixelBytes rgba;

  bool ink(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
    return p[3] > 0 && (p[0] < 160 || p[1] < 160 || p[2] < 160);
  }
  bool coloured() const {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
      const int hi = std::max({rgba[i], rgba[i + 1], rgba[i + 2]});
      const int lo = std::min({rgba[i], rgba[i + 1], rgba[i + 2]});
      if (rgba[i + 3] > 200 && hi - lo > 80) return true;
    }
    return false;
  }
};

std::optional<Picture> read_png(const std::string& path) {
  const std::string bytes = testing::read_file(path);
  auto decoded = render::decode_straight_rgba(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 4096, 64ull << 20);
  if (!decoded) return std::nullopt;
  return Picture{decoded->width, decoded->height, std::move(decoded->rgba)};
}

// The missing glyph's box as ink and paper, cut to its ink.
struct Template {
  std::uint32_t x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<bool> ink;
};

std::optional<Template> ink_template(const Picture& p) {
  std::uint32_t x0 = p.width, y0 = p.height, x1 = 0, y1 = 0;
  for (std::uint32_t y = 0; y < p.height; ++y) {
    for (std::uint32_t x = 0; x < p.width; ++x) {
      if (!p.ink(x, y)) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  if (x0 > x1) return std::nullopt;
  Template t{x0, y0, x1 - x0 + 1, y1 - y0 + 1, {}};
  for (std::uint32_t y = y0; y <= y1; ++y) {
    for (std::uint32_t x = x0; x <= x1; ++x) t.ink.push_back(p.ink(x, y));
  }
  return t;
}

// Whether the box appears anywhere in the picture, on the same baseline
// (every frame puts its text at the same height): at most a few pixels of
// the box's area differ, for anti-aliasing at another sub-pixel offset.
bool shows_box(const Picture& p, const Template& t) {
  const std::size_t allowed = t.ink.size() / 12;
  for (std::uint32_t dy = 0; dy <= 2; ++dy) {
    const std::uint32_t y = t.y0 + dy >= 1 ? t.y0 + dy - 1 : 0;
    if (y + t.h > p.height) continue;
    for (std::uint32_t x = 0; x + t.w <= p.width; ++x) {
      std::size_t differ = 0;
      for (std::uint32_t j = 0; j < t.h && differ <= allowed; ++j) {
        for (std::uint32_t i = 0; i < t.w && differ <= allowed; ++i) {
          differ += p.ink(x + i, y + j) != t.ink[std::size_t{j} * t.w + i];
        }
      }
      if (differ <= allowed) return true;
    }
  }
  return false;
}

class ScriptTextProgram : public testing::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // The installed fonts take part, as they do for a user.
    ::unsetenv("SKETVANE_NO_SYSTEM_FONTS");
  }
  // A frame per row with its text 16 px in from the top left.
  void save(const std::vector<std::pair<std::string, std::string>>& rows, std::string_view name) {
    doc::Document d("Scripts");
    double y = 0;
    for (const auto& [frame_name, characters] : rows) {
      const auto frame = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), frame_name, 0, y,
                                              700, 80);
      ASSERT_TRUE(frame.has_value());
      const auto text =
          doc::insert_new_node(d, *frame, doc::NodeKind::of_type(doc::NodeType::Text), "Line", 16, 16, 660, 50);
      ASSERT_TRUE(text.has_value());
      auto* data = d.node_mut(*text).value()->as<doc::NodeKind::Text>();
      data->characters = characters;
      data->style.font_size = kFontSize;
      data->auto_resize = doc::TextAutoResize::None;
      y += 100;
    }
    auto bytes = files::own_file_bytes(d);
    ASSERT_TRUE(bytes.has_value());
    std::ofstream(path(name), std::ios::binary) << *bytes;
  }
  bool have_fonts() {
    for (const char* file : {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
                             "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                             "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf"}) {
      if (!fs::exists(file)) {
        missing_ = file;
        return false;
      }
    }
    return true;
  }
  std::string missing_;
};

using base::testing::pdftotext_words;

TEST_F(ScriptTextProgram, EveryScriptExportsWithoutMissingGlyphs) {
  if (!have_fonts()) {
    GTEST_SKIP() << missing_ << " is not installed (fonts-noto-color-emoji, fonts-noto-cjk, fonts-nanum, "
                 << "fonts-noto-core; scripts/setup.sh installs them)";
  }
  auto rows = script_lines();
  ASSERT_EQ(rows.size(), 11u);
  // The missing glyph alone, to know its box by; and a line that shows it
  // between letters, to prove that the search finds it.
  rows.emplace_back("Missing", kNoGlyph);
  rows.emplace_back("Control", "Ab" + kNoGlyph + "cd");
  save(rows, "scripts.sketvane");

  const auto png = run({"export", "scripts.sketvane", "-o", "png"});
  ASSERT_EQ(png.status, 0) << png.err;
  const auto missing = read_png(path("png/Missing.png"));
  ASSERT_TRUE(missing);
  const auto box = ink_template(*missing);
  ASSERT_TRUE(box) << "the missing glyph draws a box";
  const auto control = read_png(path("png/Control.png"));
  ASSERT_TRUE(control);
  ASSERT_TRUE(shows_box(*control, *box)) << "the search finds the box between letters";
  for (std::size_t i = 0; i + 2 < rows.size(); ++i) {
    const auto picture = read_png(path("png/" + rows[i].first + ".png"));
    ASSERT_TRUE(picture) << rows[i].first;
    EXPECT_FALSE(shows_box(*picture, *box)) << rows[i].first << " shows the missing glyph";
    EXPECT_TRUE(ink_template(*picture)) << rows[i].first << " draws its text";
    EXPECT_EQ(picture->coloured(), rows[i].first == "Emoji") << rows[i].first << ": only emoji have colours";
  }

  const auto pdf = run({"export", "scripts.sketvane", "-o", "pdf", "--format", "pdf"});
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  for (const auto& [name, characters] : rows) {
    const auto file = path("pdf/" + name + ".pdf");
    const auto text = base::testing::run_tool("(pdftotext '" + file + "' - 2>/dev/null)");
    ASSERT_EQ(text.status, 0) << name;
    EXPECT_EQ(pdftotext_words(text.output), pdftotext_words(characters)) << name;
    EXPECT_EQ(std::system(("qpdf --check '" + file + "' > /dev/null 2>&1").c_str()), 0) << name;
  }
  // Emoji are pictures in the PDF too, drawn as pdftoppm sees them.
  ASSERT_EQ(std::system(("pdftoppm -png -r 72 -singlefile '" + path("pdf/Emoji.pdf") + "' '" + path("emoji") +
                         "' > /dev/null 2>&1")
                            .c_str()),
            0);
  const auto emoji_page = read_png(path("emoji.png"));
  ASSERT_TRUE(emoji_page);
  EXPECT_TRUE(emoji_page->coloured());

  // SVG exports draw text as outlines: emoji are pictures beside them.
  const auto svg = run({"export", "scripts.sketvane", "-o", "svg", "--format", "svg"});
  ASSERT_EQ(svg.status, 0) << svg.err;
  const std::string emoji_svg = testing::read_file(path("svg/Emoji.svg"));
  std::size_t images = 0;
  for (auto at = emoji_svg.find("<image"); at != std::string::npos; at = emoji_svg.find("<image", at + 1)) ++images;
  EXPECT_EQ(images, 4u) << "one picture per emoji sequence";
  EXPECT_NE(emoji_svg.find("href=\"data:image/png;base64,"), std::string::npos);
  ASSERT_EQ(std::system(("rsvg-convert '" + path("svg/Emoji.svg") + "' -o '" + path("emoji-svg.png") +
                         "' > /dev/null 2>&1")
                            .c_str()),
            0);
  const auto emoji_svg_picture = read_png(path("emoji-svg.png"));
  ASSERT_TRUE(emoji_svg_picture);
  EXPECT_TRUE(emoji_svg_picture->coloured()) << "the pictures show in an SVG viewer";
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    const std::string file = testing::read_file(path("svg/" + rows[i].first + ".svg"));
    EXPECT_NE(file.find("<path"), std::string::npos) << rows[i].first;
    if (rows[i].first != "Emoji") { EXPECT_EQ(file.find("<image"), std::string::npos) << rows[i].first; }
  }
}

}  // namespace
}  // namespace sketvane::cli
