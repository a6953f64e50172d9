// Text drawn by the real program from command scripts written out as
// pictures (`run --out`): the effects of a text layer, and text put on the
// path of a vector layer.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli_test_program.hpp"
#include "render/image/decode.hpp"

namespace sketvane::cli {
namespace {

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  render::PixelBytes rgba;

  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return &rgba[(std::size_t{y} * width + x) * 4]; }
  bool same(std::uint32_t x, std::uint32_t y, const Picture& other) const {
    const std::uint8_t* a = at(x, y);
    const std::uint8_t* b = other.at(x, y);
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
  }
};

class TextRenderProgram : public testing::ScratchTest {
 protected:
  // Runs the script's lines and reads the page it leaves as a PNG.
  std::optional<Picture> picture_of(const std::vector<std::string>& steps, const std::string& name) {
    std::ofstream script(path(name + ".jsonl"));
    for (const std::string& step : steps) script << step << "\n";
    script.close();
    const auto ran = run({"run", name + ".jsonl", "--out", name + ".png"});
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    const std::string bytes = testing::read_file(path(name + ".png"));
    auto decoded = render::decode_straight_rgba(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 4096, 64ull << 20);
    if (!decoded) return std::nullopt;
    return Picture{decoded->width, decoded->height, std::move(decoded->rgba)};
  }
};

// White 48-pixel text on a dark board, with one effect of the text layer.
std::vector<std::string> board_with_text(const std::string& effects) {
  return {
      R"({"command": "node.create", "params": {"type": "frame", "name": "Board", "x": 0, "y": 0, "width": 200, )"
      R"("height": 80, "props": {"fills": "#202040"}}})",
      R"({"command": "node.create", "params": {"type": "text", "parent": 2, "x": 10, "y": 10, "select": false, )"
      R"("props": {"characters": "Hello", "fontSize": 48, "fills": "#ffffff", "effects": )" +
          effects + "}}}",
  };
}

TEST_F(TextRenderProgram, EffectsOfATextLayerFollowItsGlyphs) {
  const auto plain = picture_of(board_with_text("[]"), "plain");
  ASSERT_TRUE(plain);
  const auto background = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = plain->at(x, y);
    return p[0] == 0x20 && p[1] == 0x20 && p[2] == 0x40;
  };
  struct Case {
    const char* name;
    std::string effects;
    bool only_inside;  // the changed pixels all lie on the glyphs
  };
  const Case cases[] = {
      {"inner shadow", R"([{"type": "innerShadow", "radius": 0, "offset": [0, 4], "color": "#ff0000"}])", true},
      {"drop shadow", R"([{"type": "dropShadow", "radius": 0, "offset": [0, 6], "color": "#ff0000"}])", false},
      {"layer blur", R"([{"type": "layerBlur", "radius": 4}])", false},
  };
  for (const Case& c : cases) {
    const auto drawn = picture_of(board_with_text(c.effects), "effect");
    ASSERT_TRUE(drawn) << c.name;
    ASSERT_EQ(drawn->width, plain->width);
    ASSERT_EQ(drawn->height, plain->height);
    std::size_t inside = 0, outside = 0, red = 0;
    for (std::uint32_t y = 0; y < plain->height; ++y) {
      for (std::uint32_t x = 0; x < plain->width; ++x) {
        if (drawn->same(x, y, *plain)) continue;
        ++(background(x, y) ? outside : inside);
        const std::uint8_t* p = drawn->at(x, y);
        red += p[0] > 200 && p[1] < 60 && p[2] < 90;
      }
    }
    EXPECT_GT(inside + outside, 50u) << c.name << " changes the picture";
    if (c.only_inside) {
      EXPECT_EQ(outside, 0u) << c.name << " lies within the glyphs";
      EXPECT_GT(red, 50u) << c.name << " shows its colour";
    } else {
      EXPECT_GT(outside, 50u) << c.name << " reaches past the glyphs";
    }
  }
}

// Where a picture has ink: darker than its white board.
struct Ink {
  std::uint32_t count = 0, x0 = ~0u, y0 = ~0u, x1 = 0, y1 = 0;
};
Ink ink_of(const Picture& p) {
  Ink ink;
  for (std::uint32_t y = 0; y < p.height; ++y) {
    for (std::uint32_t x = 0; x < p.width; ++x) {
      if (p.at(x, y)[0] > 128) continue;
      ++ink.count;
      ink.x0 = std::min(ink.x0, x);
      ink.y0 = std::min(ink.y0, y);
      ink.x1 = std::max(ink.x1, x);
      ink.y1 = std::max(ink.y1, y);
    }
  }
  return ink;
}

std::vector<std::string> text_on_vector(const std::string& path) {
  return {
      R"({"command": "node.create", "params": {"type": "frame", "name": "Board", "x": 0, "y": 0, "width": 240, )"
      R"("height": 160, "props": {"fills": "#ffffff"}}})",
      R"({"command": "node.create", "params": {"type": "vector", "parent": 2, "select": false, "path": ")" + path +
          R"("}})",
      R"({"command": "node.create", "params": {"type": "text", "parent": 2, "x": 10, "y": 10, "select": false, )"
      R"("props": {"characters": "Along the line", "fontSize": 20, "fills": "#000000"}}})",
      R"({"command": "text.onPath", "params": {"text": 4, "path": 3}})",
  };
}

TEST_F(TextRenderProgram, TextRunsAlongTheStrokesOfAVector) {
  // An open arch: the text climbs from the bottom left to the top.
  const auto arch = picture_of(text_on_vector("M20 140 C60 20 180 20 220 140"), "arch");
  ASSERT_TRUE(arch);
  const Ink on_arch = ink_of(*arch);
  ASSERT_GT(on_arch.count, 200u);
  EXPECT_GT(on_arch.y1, 110u) << "the text starts at the arch's foot";
  EXPECT_LT(on_arch.y0, 60u) << "and climbs towards its top";

  // A closed triangle below an open line across the top: the network's
  // first path is the line, and the text keeps to it rather than running
  // round the filled triangle. The vector itself goes, and only the text
  // is drawn.
  const auto line = picture_of(text_on_vector("M20 150 L220 150 L120 60 Z M20 30 L220 30"), "line");
  ASSERT_TRUE(line);
  const Ink ink = ink_of(*line);
  ASSERT_GT(ink.count, 200u);
  EXPECT_LT(ink.y1, 45u) << "no text lies along the triangle";
  EXPECT_GT(ink.x1 - ink.x0, 100u) << "the text runs along the line";
}

}  // namespace
}  // namespace sketvane::cli
