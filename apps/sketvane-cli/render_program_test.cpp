// Pages rendered by the real program: however it shares the drawing among
// its threads (bands, layers drawn a few at once, pattern tiles and shapes
// worked out ahead), the file holds the picture the plain reference draws
// on one thread, byte for byte.

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cli_test_program.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "format/container.hpp"
#include "output_writer.hpp"
#include "render/encode/image_encode.hpp"
#include "render/golden_support.hpp"
#include "render/layer_test_support.hpp"
#include "render/page_render.hpp"
#include "svg/import/svg_import.hpp"

namespace sketvane::cli {
namespace {

class RenderProgram : public testing::ScratchTest {};

TEST_F(RenderProgram, WritesThePictureOfThePlainReference) {
  // Pattern fills whose sources read behind themselves (their tiles are
  // drawn ahead), under and beside background blurs, in masks and clipping
  // frames, on a page wide enough to be drawn in bands. On top, over a
  // large blurred layer, a patterned layer that reads behind itself: its
  // fill is met once the blur is composed, when its tile is long drawn.
  doc::testing::TestDoc design = render::testing::patterns_over_readers();
  const doc::NodeId haze = design.add(doc::NodeType::Rectangle, design.page, 0, 0, 900, 310);
  design.edit(haze).fills = {doc::solid_paint({0.3f, 0.5f, 0.7f, 0.8f})};
  doc::LayerBlur blur;
  blur.radius = 24;
  design.edit(haze).cold_mut().effects = {doc::Effect{blur, true}};
  const doc::NodeId lens = design.add(doc::NodeType::Ellipse, design.page, 100, 40, 500, 240);
  doc::PatternPaint pattern;
  pattern.source = design.get(design.page).children.front();
  pattern.scale = 1.6;
  doc::Paint paint;
  paint.kind = pattern;
  design.edit(lens).fills = {paint};
  design.edit(lens).strokes = {};
  design.edit(lens).cold_mut().effects = {doc::Effect{render::testing::background_blur(4), true}};
  const auto saved = format::write_document_file(design.doc, std::nullopt, {}, {});
  ASSERT_TRUE(saved.has_value()) << saved.error().text();
  std::ofstream(path("page.sketvane"), std::ios::binary)
      .write(reinterpret_cast<const char*>(saved->data()), static_cast<std::streamsize>(saved->size()));
  // The document as the program reads it back.
  const std::string text = testing::read_file(path("page.sketvane"));
  auto opened = format::read_document_file(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(opened.has_value()) << opened.error().text();
  const doc::Document& document = opened->document;
  const doc::NodeId page = document.pages.front();
  const auto bounds = doc::children_bounds(document, page);
  ASSERT_TRUE(bounds.has_value());

  tbb::task_arena one(1);
  for (const double scale : {1.0, 0.75}) {
    const std::string name = "page-" + std::to_string(scale) + ".png";
    const auto ran = run({"render", "page.sketvane", "-o", name, "--scale", std::to_string(scale)});
    ASSERT_EQ(ran.status, 0) << ran.err;
    const render::CanvasViewport viewport{bounds->x0, bounds->y0, scale,
                                          static_cast<std::uint32_t>(std::ceil((bounds->x1 - bounds->x0) * scale)),
                                          static_cast<std::uint32_t>(std::ceil((bounds->y1 - bounds->y0) * scale))};
    // More pixels than a picture needs before it is banded and its work
    // shared ahead.
    ASSERT_GT(std::uint64_t{viewport.width} * viewport.height, render::kMaxUnbandedPixels) << scale;
    const render::PixelBuffer reference =
        one.execute([&] { return render::render_scene(document, page, viewport, {}); });
    const auto expected = render::encode_image(reference, doc::ExportFormat::Png, document.color_profile);
    ASSERT_TRUE(expected.has_value());
    const std::string written = testing::read_file(path(name));
    EXPECT_TRUE(written == std::string(expected->begin(), expected->end()))
        << "scale " << scale << ": the file differs from the reference's picture";
  }
}

// A long text (shaped once for all the bands, its glyphs found through
// their boxes and drawn piece by piece) against its own outline: the same
// file with the text flattened into a vector is the reference. Both are
// drawn by the program, over a white rectangle that fixes the picture's
// bounds; only a coverage rounded the other way at an edge may differ.
TEST_F(RenderProgram, ALongTextDrawsAsItsFlattenedOutline) {
  doc::Document d("Long");
  const doc::NodeId page = d.pages.front();
  const auto sheet = doc::insert_new_node(d, page, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Sheet", 0, 0,
                                          800, 6000);
  ASSERT_TRUE(sheet.has_value());
  d.node_mut(*sheet).value()->fills = std::vector<doc::Paint>{doc::solid_paint({1, 1, 1, 1})};
  const auto text =
      doc::insert_new_node(d, page, doc::NodeKind::of_type(doc::NodeType::Text), "Long", 0, 0, 800, 6000);
  ASSERT_TRUE(text.has_value());
  doc::Node& node = *d.node_mut(*text).value();
  node.fills = std::vector<doc::Paint>{doc::solid_paint({0.1f, 0.1f, 0.3f, 1})};
  auto* data = node.as<doc::NodeKind::Text>();
  while (data->characters.size() < 34'000) data->characters += "Several glyphs, long lines: the text wraps again. ";
  data->style.font_size = 14;
  data->auto_resize = doc::TextAutoResize::None;
  auto bytes = files::own_file_bytes(d);
  ASSERT_TRUE(bytes.has_value());
  std::ofstream(path("long.sketvane"), std::ios::binary) << *bytes;
  std::ofstream(path("flatten.jsonl")) << R"({"command": "vector.flatten", "params": {"ids": [)" << *text << "]}}\n";

  const auto drawn = run({"render", "long.sketvane", "-o", "text.png", "--scale", "0.5", "--no-system-fonts"});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  const auto flattened =
      run({"run", "flatten.jsonl", "--in", "long.sketvane", "--out", "flat.sketvane", "--no-system-fonts"});
  ASSERT_EQ(flattened.status, 0) << flattened.err << flattened.out;
  const auto reference = run({"render", "flat.sketvane", "-o", "flat.png", "--scale", "0.5", "--no-system-fonts"});
  ASSERT_EQ(reference.status, 0) << reference.err;

  const auto got = render::testing::read_png(path("text.png"));
  const auto want = render::testing::read_png(path("flat.png"));
  ASSERT_TRUE(got && want);
  ASSERT_EQ(got->width, want->width);
  ASSERT_EQ(got->height, want->height);
  int most = 0;
  for (std::size_t i = 0; i < got->pixels.size(); ++i)
    most = std::max(most, std::abs(int(got->pixels[i]) - int(want->pixels[i])));
  EXPECT_LE(most, 1) << "the text's picture differs from its outline's";
  std::size_t inked = 0;  // pixels mostly the text's dark blue
  for (std::size_t i = 0; i < want->pixels.size(); i += 4) inked += want->pixels[i] < 128;
  EXPECT_GT(inked, std::size_t{want->width} * want->height / 50) << "the outline inks the picture";
}

// A path of lines between random points of the picture, filled and
// stroked: its edges pass through most rows, so its bands are sampled on
// the pool rather than given to cairo (the fill's each from its own cut,
// the stroke's outline, of more edges, from one conversion of it all), and
// the file holds the picture the plain reference draws on one thread.
TEST_F(RenderProgram, LinesAcrossThePictureHaveThePlainReferencesPicture) {
  std::mt19937 random(246);
  std::uniform_real_distribution<double> at(0, 300);
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="300">)"
                    R"(<path fill="#204080" stroke="#000" stroke-width="1" d="M150,150)";
  for (int i = 0; i < 12000; ++i) svg += " L" + std::to_string(at(random)) + "," + std::to_string(at(random));
  svg += R"(Z"/></svg>)";
  doc::Document d("Lines");
  const doc::NodeId page = d.pages.front();
  const auto imported =
      svg::import_svg(d, std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()), page, 0, 0, "Lines");
  ASSERT_TRUE(imported.has_value()) << imported.error();
  auto bytes = files::own_file_bytes(d);
  ASSERT_TRUE(bytes.has_value());
  std::ofstream(path("lines.sketvane"), std::ios::binary) << *bytes;

  const auto ran = run({"render", "lines.sketvane", "-o", "lines.png"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::string text = testing::read_file(path("lines.sketvane"));
  auto opened = format::read_document_file(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(opened.has_value()) << opened.error().text();
  const doc::Document& document = opened->document;
  const auto bounds = doc::children_bounds(document, document.pages.front());
  ASSERT_TRUE(bounds.has_value());
  const render::CanvasViewport viewport{bounds->x0, bounds->y0, 1,
                                        static_cast<std::uint32_t>(std::ceil(bounds->x1 - bounds->x0)),
                                        static_cast<std::uint32_t>(std::ceil(bounds->y1 - bounds->y0))};
  tbb::task_arena one(1);
  const render::PixelBuffer reference =
      one.execute([&] { return render::render_scene(document, document.pages.front(), viewport, {}); });
  const auto expected = render::encode_image(reference, doc::ExportFormat::Png, document.color_profile);
  ASSERT_TRUE(expected.has_value());
  const std::string written = testing::read_file(path("lines.png"));
  EXPECT_TRUE(written == std::string(expected->begin(), expected->end()))
      << "the file differs from the reference's picture";
  // Mostly covered: the fill where the lines' winding is not 0, the stroke
  // over it.
  const auto got = render::testing::read_png(path("lines.png"));
  ASSERT_TRUE(got.has_value());
  std::size_t inked = 0;
  for (std::size_t i = 0; i < got->pixels.size(); i += 4) inked += got->pixels[i + 3] > 200;
  EXPECT_GT(inked, std::size_t{got->width} * got->height / 2);
}

}  // namespace
}  // namespace sketvane::cli
