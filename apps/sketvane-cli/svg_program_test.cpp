// SVG files through the real program: a drawing with markers converts to a
// document whose layers hold the markers, a drawing styled by a sheet
// renders to a PNG in the colours the sheet gives, text lengths, baselines
// and shadows cut from the shape's alpha come into the document, gradients
// stay gradient paints, and text exported to PNG draws its glyphs where
// rsvg-convert draws them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/test_paths.hpp"
#include "cli_test_program.hpp"
#include "doc/tree/geometry.hpp"
#include "format/container.hpp"
#include "render/image/decode.hpp"
#include "text/builtin_fonts.hpp"

namespace sketvane::cli {
namespace {

std::string fixture(std::string_view name) { return std::string(SKETVANE_TEST_DATA_DIR) + "/svg/" + std::string(name); }

class SvgProgram : public testing::ScratchTest {
 protected:
  // Converts a fixture with the real program and reads the document back.
  doc::Document converted(std::string_view name) {
    const std::string out = std::string(name) + ".sketvane";
    const auto r = run({"convert", fixture(name), out});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string text = testing::read_file(path(out));
    auto opened =
        format::read_document_file(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    EXPECT_TRUE(opened.has_value()) << name;
    return opened ? std::move(opened->document) : doc::Document("Empty");
  }
};

// Every layer under `id`, depth first.
void collect(const doc::Document& d, doc::NodeId id, std::vector<const doc::Node*>& out) {
  const doc::Node* n = d.node(id);
  if (!n) return;
  out.push_back(n);
  for (doc::NodeId c : n->children) collect(d, c, out);
}

TEST_F(SvgProgram, MarkersBecomeLayersOfTheConvertedDocument) {
  const auto converted = run({"convert", fixture("marker_basic.svg"), "markers.sketvane"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  const std::string text = testing::read_file(path("markers.sketvane"));
  auto opened = format::read_document_file(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(opened.has_value()) << opened.error().text();
  const doc::Document& d = opened->document;
  const doc::Node& page = *d.node(d.pages.front());
  ASSERT_EQ(page.children.size(), 1u);
  const doc::Node& frame = *d.node(page.children.front());
  EXPECT_EQ(frame.name, "marker_basic");
  ASSERT_EQ(frame.children.size(), 1u);
  // The path and its markers: a dot at the start and at the two middle
  // vertices, an arrow at the end.
  const doc::Node& path = *d.node(frame.children.front());
  std::vector<std::string> names;
  for (doc::NodeId id : path.children) names.push_back(d.node(id)->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Vector", "dot", "dot", "dot", "arrow"}));
}

TEST_F(SvgProgram, StyleSheetColoursReachTheRenderedPicture) {
  // Every shape of the fixture is green only when its selector matched.
  const auto exported = run({"export", fixture("css_selectors.svg"), "-o", "css.png"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string bytes = testing::read_file(path("css.png"));
  auto png = render::decode_straight_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                          4096, 64ull << 20);
  ASSERT_TRUE(png.has_value());
  ASSERT_EQ(png->width, 160u);
  ASSERT_EQ(png->height, 100u);
  const std::pair<int, int> centres[] = {{15, 15}, {40, 15}, {65, 15}, {90, 15}, {110, 15}, {140, 15},
                                         {15, 50}, {40, 50}, {65, 50}, {90, 50}, {115, 50}};
  for (const auto& [x, y] : centres) {
    const std::uint8_t* p = &png->rgba[(static_cast<std::size_t>(y) * png->width + x) * 4];
    EXPECT_EQ(p[0], 0) << x << "," << y;
    EXPECT_EQ(p[1], 128) << x << "," << y;
    EXPECT_EQ(p[2], 0) << x << "," << y;
    EXPECT_EQ(p[3], 255) << x << "," << y;
  }
}

TEST_F(SvgProgram, TextLengthsBaselinesAndAlphaShadowsReachTheDocument) {
  const doc::Document lengths = converted("text_length.svg");
  std::vector<const doc::Node*> all;
  collect(lengths, lengths.pages.front(), all);
  auto text_named = [&](std::string_view name) -> const doc::Node* {
    for (const doc::Node* n : all)
      if (n->name == name && n->as<doc::NodeKind::Text>()) return n;
    return nullptr;
  };
  // A whole text spaced out to 200: letter spacing on its Text layer.
  const doc::Node* spaced = text_named("spaced");
  ASSERT_NE(spaced, nullptr);
  const auto* spacing = std::get_if<doc::LetterSpacing::Pixels>(&spaced->as<doc::NodeKind::Text>()->style.letter_spacing.value);
  ASSERT_NE(spacing, nullptr);
  EXPECT_GT(spacing->value, 20);
  // The end-anchored one still ends on its anchor at x = 230.
  const doc::Node* end = text_named("end anchored");
  ASSERT_NE(end, nullptr);
  EXPECT_NEAR(doc::world_transform(lengths, end->id).e + end->width, 230, 1.0);
  // The stretched text and the line with a spaced span are outlines.
  EXPECT_EQ(text_named("stretched"), nullptr);
  EXPECT_EQ(text_named("a part b"), nullptr);

  const doc::Document baselines = converted("text_dominant.svg");
  all.clear();
  collect(baselines, baselines.pages.front(), all);
  // "top" hangs from y = 85 by its ascent: its box starts at 85 (its
  // alphabetic baseline would put it near 65).
  const doc::Node* top = text_named("top");
  ASSERT_NE(top, nullptr);
  EXPECT_GT(doc::world_transform(baselines, top->id).f, 80);

  const doc::Document shadows = converted("filter_source_alpha.svg");
  all.clear();
  collect(shadows, shadows.pages.front(), all);
  std::vector<doc::Shadow> found;
  for (const doc::Node* n : all)
    for (const doc::Effect& e : n->cold().effects)
      if (const auto* s = std::get_if<doc::DropShadow>(&e.kind)) found.push_back(*s);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].color, (doc::Color{0, 0, 0, 0.5f}));
  EXPECT_EQ(found[0].offset, (geom::Point{4, 4}));
  EXPECT_NEAR(found[1].color.b, 0.8, 1e-6);  // #0066cc
  EXPECT_NEAR(found[1].color.a, 0.8, 1e-6);
}

TEST_F(SvgProgram, GradientsConvertToGradientPaints) {
  // Linear and radial gradients, in the box and in user space, with
  // percentages and a focal circle: each is a gradient paint of its layer,
  // and the document stores no picture for any of them. Radial gradients
  // whose focal point is off the centre (padded, reflected, repeated, moved
  // in from outside, turned, on a stroke) are radial gradients around the
  // focal point, so their layers stay editable too.
  struct Expected {
    const char* file;
    std::size_t linear, radial, images;
  };
  const Expected files[] = {{"gradients.svg", 1, 1, 0},
                            {"paint_user_space.svg", 2, 1, 0},
                            {"paint_radial_focal.svg", 0, 2, 0},
                            {"paint_focal_offset.svg", 0, 6, 0}};
  for (const Expected& e : files) {
    SCOPED_TRACE(e.file);
    const doc::Document d = converted(e.file);
    std::vector<const doc::Node*> all;
    collect(d, d.pages.front(), all);
    std::size_t linear = 0, radial = 0, images = 0;
    for (const doc::Node* n : all)
      for (const auto* paints : {&n->fills, &n->strokes})
        for (const doc::Paint& p : *paints) {
          if (const auto* g = std::get_if<doc::Gradient>(&p.kind)) ++(g->kind == doc::GradientKind::Linear ? linear : radial);
          if (std::holds_alternative<doc::ImagePaint>(p.kind)) ++images;
        }
    EXPECT_EQ(linear, e.linear);
    EXPECT_EQ(radial, e.radial);
    EXPECT_EQ(images, e.images);
    EXPECT_EQ(d.images.size(), e.images);
  }
}

// The pixels of a PNG that read as ink: darker than mid-grey once laid on
// white.
struct InkMask {
  std::size_t width = 0, height = 0;
  std::vector<bool> ink;
  bool at(std::size_t x, std::size_t y) const { return ink[y * width + x]; }
};

std::optional<InkMask> ink_of(const std::string& png_bytes) {
  auto png = render::decode_straight_rgba(
      std::span(reinterpret_cast<const std::uint8_t*>(png_bytes.data()), png_bytes.size()), 4096, 64ull << 20);
  if (!png) return std::nullopt;
  InkMask m{png->width, png->height, std::vector<bool>(std::size_t(png->width) * png->height)};
  for (std::size_t i = 0; i < m.ink.size(); ++i) {
    const std::uint8_t* p = &png->rgba[i * 4];
    const double grey = (p[0] + p[1] + p[2]) / 3.0;
    const double on_white = (grey * p[3] + 255.0 * (255 - p[3])) / 255.0;
    m.ink[i] = on_white < 160;
  }
  return m;
}

// The share of the ink of both pictures that has ink of the other one
// within a pixel: glyph edges anti-aliased by two rasterisers, and
// decoration bands a pixel apart, still count; a glyph out of place does
// not.
double ink_agreement(const InkMask& a, const InkMask& b) {
  auto matched = [](const InkMask& from, const InkMask& to) {
    std::size_t n = 0;
    for (std::size_t y = 0; y < from.height; ++y)
      for (std::size_t x = 0; x < from.width; ++x) {
        if (!from.at(x, y)) continue;
        bool near = false;
        for (std::size_t yy = y ? y - 1 : 0; yy <= std::min(y + 1, to.height - 1) && !near; ++yy)
          for (std::size_t xx = x ? x - 1 : 0; xx <= std::min(x + 1, to.width - 1) && !near; ++xx)
            near = to.at(xx, yy);
        n += near;
      }
    return n;
  };
  std::size_t total = 0;
  for (bool v : a.ink) total += v;
  for (bool v : b.ink) total += v;
  if (total == 0) return 1;
  return static_cast<double>(matched(a, b) + matched(b, a)) / static_cast<double>(total);
}

TEST_F(SvgProgram, ExportedTextPicturesMatchRsvgConvert) {
  if (std::system("rsvg-convert --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "rsvg-convert is not installed";
  // rsvg-convert sees only the program's own Inter faces, so both draw the
  // same glyphs.
  namespace fs = std::filesystem;
  const fs::path fonts = path("fonts");
  fs::create_directories(fonts);
  for (const text::BuiltinFont& f : text::builtin_fonts()) {
    if (f.family != "Inter") continue;
    std::ofstream out(fonts / ("Inter-" + std::string(f.style) + ".ttf"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.data.data()), static_cast<std::streamsize>(f.data.size()));
  }
  {
    std::ofstream conf(path("fonts.conf"));
    conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>" << fonts.string()
         << "</dir><cachedir>" << path("fontcache") << "</cachedir></fontconfig>\n";
  }
  struct Case {
    const char* file;
    // Where rsvg-convert cannot draw the file, or the import keeps less of
    // it by design: the same picture written by hand.
    const char* reference;
  };
  const Case cases[] = {
      {"decoration.svg", "decoration.expected.svg"},
      {"baseline_shift.svg", nullptr},
      {"tspan_positions.svg", nullptr},
      {"tspan_styles.svg", nullptr},
      {"paints_fonts.svg", nullptr},
      {"position_lists.svg", "position_lists.expected.svg"},
      {"path_straight.svg", "path_straight.expected.svg"},
      {"path_outlines.svg", "path_outlines.expected.svg"},
      {"path_sources.svg", "path_sources.expected.svg"},
      {"path_offsets.svg", "path_offsets.expected.svg"},
      {"path_decoration.svg", "path_decoration.expected.svg"},
      {"hidden_spans.svg", nullptr},
      {"word_spacing.svg", "word_spacing.expected.svg"},
      {"underline_position.svg", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string src = fixture(std::string("text_pictures/") + c.file);
    const std::string drawn = c.reference ? fixture(std::string("text_pictures/") + c.reference) : src;
    const std::string theirs_png = path(std::string(c.file) + ".theirs.png");
    const std::string cmd = "FONTCONFIG_FILE='" + path("fonts.conf") + "' rsvg-convert -f png -o '" + theirs_png +
                            "' '" + drawn + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string ours_png = std::string(c.file) + ".ours.png";
    const auto exported = run({"export", src, "-o", ours_png});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const auto ours = ink_of(testing::read_file(path(ours_png)));
    const auto theirs = ink_of(testing::read_file(theirs_png));
    ASSERT_TRUE(ours && theirs);
    ASSERT_EQ(ours->width, theirs->width);
    ASSERT_EQ(ours->height, theirs->height);
    const double agreement = ink_agreement(*ours, *theirs);
    std::printf("%-24s ink agreement %.3f\n", c.file, agreement);
    EXPECT_GE(agreement, 0.98);
  }
}

// A layer with a pattern fill inside a clipping frame: the pattern's tile
// was written under the frame's clip, which lies in the document's
// coordinates, not the tile's, so away from the frame's origin it cut the
// tile away and the SVG showed no pattern where the canvas shows one.
TEST_F(SvgProgram, APatternFillInAClippingFrameDrawsItsTiles) {
  if (std::system("rsvg-convert --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "rsvg-convert is not installed";
  // The frame "Card" clips at (300, 0); "Title" fills it with a pattern of
  // the red square "Loose", which is exported beside it.
  std::ofstream(path("pattern.jsonl"), std::ios::binary)
      << R"({"command": "node.set", "params": {"ids": [2], "clip": true, "fill": "#FFFFFF", "x": 300}})" "\n"
         R"({"command": "node.set", "params": {"ids": [3], "x": 0, "y": 0, "width": 100, "height": 100}})" "\n"
         R"({"command": "fill.set", "params": {"ids": [3], "paint": {"type": "pattern", "source": 7}}})" "\n"
         R"({"command": "node.set", "params": {"ids": [7], "fill": "#FF0000"}})" "\n"
         R"({"command": "file.export", "params": {"ids": [2, 7], "format": "svg", "path": "pattern.svg"}})" "\n"
         R"({"command": "file.export", "params": {"ids": [2, 7], "format": "png", "path": "pattern.png"}})" "\n";
  const auto done =
      run({"run", "pattern.jsonl", "--in", std::string(SKETVANE_TEST_DATA_DIR) + "/../scripts/fixtures/structure.json"});
  ASSERT_EQ(done.status, 0) << done.err << done.out;
  const std::string theirs_png = path("pattern.theirs.png");
  ASSERT_EQ(std::system(("rsvg-convert -f png -o '" + theirs_png + "' '" + path("pattern.svg") + "'").c_str()), 0);
  const auto ours = ink_of(testing::read_file(path("pattern.png")));
  const auto theirs = ink_of(testing::read_file(theirs_png));
  ASSERT_TRUE(ours && theirs);
  ASSERT_EQ(ours->width, theirs->width);
  ASSERT_EQ(ours->height, theirs->height);
  // The frame's inside, away from its grey squares, is red in both.
  EXPECT_TRUE(ours->at(150, 20));
  EXPECT_TRUE(theirs->at(150, 20));
  EXPECT_GE(ink_agreement(*ours, *theirs), 0.98);
}

// A layer's name and its text reach the SVG escaped, "&" once, the
// apostrophe as it is, and a control character XML cannot hold left out:
// rsvg-convert reads the file.
TEST_F(SvgProgram, NamesAndTextAreEscapedOnceAndTheFileStaysReadable) {
  if (std::system("rsvg-convert --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "rsvg-convert is not installed";
  std::ofstream(path("escaped.jsonl"), std::ios::binary)
      << R"({"command": "node.create", "params": {"type": "text", "x": 0, "y": 0, "name": "Tom & \"Jerry\" <1>", )"
         R"("props": {"characters": "Tom &amp; Jerry's <\"best\">\u0001"}}})" "\n"
         R"({"command": "file.export", "params": {"ids": [2], "format": "svg", "path": "escaped.svg", )"
         R"("svgOutlineText": false, "svgIdAttribute": true}})" "\n";
  const auto done = run({"run", "escaped.jsonl"});
  ASSERT_EQ(done.status, 0) << done.err << done.out;
  const std::string svg = testing::read_file(path("escaped.svg"));
  EXPECT_NE(svg.find(R"(<g id="Tom_&amp;_&quot;Jerry&quot;_&lt;1&gt;">)"), std::string::npos) << svg;
  EXPECT_NE(svg.find(R"(>Tom &amp;amp; Jerry's &lt;&quot;best&quot;&gt;</tspan>)"), std::string::npos) << svg;
  EXPECT_EQ(svg.find('\x01'), std::string::npos);
  EXPECT_EQ(std::system(("rsvg-convert -o '" + path("escaped.png") + "' '" + path("escaped.svg") + "' > /dev/null 2>&1").c_str()),
            0);
}

// The share of pixels whose colour, over white, differs by more than 48
// in a channel between two pictures of the same size.
double colour_mismatch(const std::string& a_png, const std::string& b_png) {
  const auto decode = [](const std::string& bytes) {
    return render::decode_straight_rgba(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 4096, 64ull << 20);
  };
  const auto a = decode(a_png);
  const auto b = decode(b_png);
  if (!a || !b || a->width != b->width || a->height != b->height) return 1;
  std::size_t differ = 0;
  const std::size_t count = std::size_t(a->width) * a->height;
  for (std::size_t i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) {
      const auto on_white = [&](const auto& px) {
        return (px[i * 4 + c] * px[i * 4 + 3] + 255.0 * (255 - px[i * 4 + 3])) / 255.0;
      };
      if (std::abs(on_white(a->rgba) - on_white(b->rgba)) > 48) {
        ++differ;
        break;
      }
    }
  }
  return static_cast<double>(differ) / static_cast<double>(count);
}

// Text is stroked centred on its glyph outlines whatever its stroke
// alignment, on the canvas and in PDF; the SVG export stroked the outlines
// inside, which painted small glyphs wholly in the stroke colour.
TEST_F(SvgProgram, TextStrokesAreCentredInTheSvgAsOnTheCanvas) {
  if (std::system("rsvg-convert --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "rsvg-convert is not installed";
  std::ofstream(path("stroke.jsonl"), std::ios::binary)
      << R"({"command": "node.create", "params": {"type": "text", "x": 0, "y": 0, "text": "Hi", "props": )"
         R"({"fontSize": 40, "fill": "#000000", "stroke": "#FF0000", "strokeWeight": 3, "strokeAlign": "inside"}}})" "\n"
         R"({"command": "file.export", "params": {"format": "svg", "path": "stroke.svg"}})" "\n"
         R"({"command": "file.export", "params": {"format": "png", "path": "stroke.png"}})" "\n";
  const auto done = run({"--no-system-fonts", "run", "stroke.jsonl"});
  ASSERT_EQ(done.status, 0) << done.err << done.out;
  const std::string theirs_png = path("stroke.theirs.png");
  ASSERT_EQ(std::system(("rsvg-convert -f png -o '" + theirs_png + "' '" + path("stroke.svg") + "'").c_str()), 0);
  EXPECT_LT(colour_mismatch(testing::read_file(path("stroke.png")), testing::read_file(theirs_png)), 0.01);
}

}  // namespace
}  // namespace sketvane::cli
