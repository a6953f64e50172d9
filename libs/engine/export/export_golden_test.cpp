// Reference scenes of the renderer exported through every raster format.
// Each export covers the scene's content, so its pixels must equal the
// reference picture cut to that area; the files are read back by the system
// image libraries (libpng, libjpeg, libwebp) and checked with pngcheck, not
// by our own decoder.

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <webp/decode.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/test_paths.hpp"
#include "doc/paint/paint.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "engine/export/export_nodes.hpp"
#include "engine/files/files_test_support.hpp"
#include "render/encode/image_encode.hpp"
#include "render/golden_support.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeType;

// Anti-aliased edges may move by a unit or two between library builds, as
// in the renderer's own reference test.
constexpr int kEdgeTolerance = 3;
// JPEG is lossy (quality 90, 4:2:0 chroma): its pixels are compared on
// average, with a bound on any single channel for the sharp colour edges.
constexpr double kJpegMeanTolerance = 8;
constexpr int kJpegMaxTolerance = 96;

// The opacity is set on the paint and the colour keeps alpha 1, so a half transparent fill tests
// the paint's opacity and not the colour's alpha.
doc::Paint solid(float r, float g, float b, float opacity = 1) {
  doc::Paint p = doc::solid_paint(doc::Color{r, g, b, 1});
  p.opacity = opacity;
  return p;
}

// The name is also the stem of the reference PNG under render/ and of the file the test writes. It
// goes into a shell command between single quotes, so it must hold none itself.
struct GoldenScene {
  std::string name;
  std::function<void(doc::testing::TestDoc&)> build;
  // Where the content lies inside the reference picture.
  std::uint32_t x0, y0, width, height;
};

// Replaces whatever fills and strokes the new node came with. Without strokes nothing is painted
// outside the given box, so the content area in kScenes can be worked out from the boxes alone.
// The id is returned for further edits.
NodeId add(doc::testing::TestDoc& t, NodeType type, double x, double y, double w, double h, doc::Paint fill) {
  const NodeId id = t.add(type, t.page, x, y, w, h);
  t.edit(id).fills = {fill};
  t.edit(id).strokes = {};
  return id;
}

const GoldenScene kScenes[] = {
    {"solid_rects",
     [](doc::testing::TestDoc& t) {
       // The boxes run from 4 to 20 and from 12 to 28 on both axes, so the content is 24 by 24
       // starting at 4. The half transparent blue overlaps the red between 12 and 20 and lies on
       // nothing elsewhere, which covers both blending and partial alpha.
       add(t, NodeType::Rectangle, 4, 4, 16, 16, solid(1, 0, 0));
       add(t, NodeType::Rectangle, 12, 12, 16, 16, solid(0, 0, 1, 0.5f));
     },
     4, 4, 24, 24},
    {"ellipse_and_star",
     [](doc::testing::TestDoc& t) {
       // The ellipse spans 2 to 30 and the star 34 to 62 across, the taller star 2 to 30 down:
       // together 60 by 28 from (2, 2). The gap between them must stay transparent.
       add(t, NodeType::Ellipse, 2, 2, 28, 20, solid(0, 0.6f, 0.2f));
       const NodeId star = add(t, NodeType::Star, 34, 2, 28, 28, solid(0.9f, 0.6f, 0));
       t.edit(star).as<doc::NodeKind::Star>()->inner_ratio = 0.4;
     },
     2, 2, 60, 28},
};

// The reference cut to the content, as straight-alpha RGBA.
std::vector<std::uint8_t> reference_rgba(const GoldenScene& scene) {
  const auto golden = render::testing::read_png(std::filesystem::path(SKETVANE_TEST_DATA_DIR) / "render" /
                                                (scene.name + ".png"));
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. The
  // empty vector returned next then fails the size comparisons in the test.
  EXPECT_TRUE(golden.has_value()) << scene.name;
  if (!golden) return {};
  const std::vector<std::uint8_t> straight = render::unpremultiply(*golden);
  std::vector<std::uint8_t> out;
  for (std::uint32_t y = scene.y0; y < scene.y0 + scene.height; ++y) {
    // Byte offset of the first wanted pixel of the row, four bytes a pixel. With a reference 32
    // pixels wide, x0 = 4 and y = 4 it is (4 * 32 + 4) * 4 = 528, and a scene 24 wide copies 96
    // bytes from there.
    const std::size_t row = (static_cast<std::size_t>(y) * golden->width + scene.x0) * 4;
    out.insert(out.end(), straight.begin() + row, straight.begin() + row + scene.width * 4);
  }
  return out;
}

int max_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // 256 is one more than two bytes can differ by, so buffers of unequal size fail whatever the
  // tolerance.
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
  return worst;
}

// Straight RGBA over white, as a JPEG shows it.
std::vector<std::uint8_t> on_white_rgb(const std::vector<std::uint8_t>& rgba) {
  // Each channel is blended with white by its alpha; adding 127 before the division rounds to the
  // nearest value. A channel of 0 at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127.
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      rgb.push_back(
          static_cast<std::uint8_t>((rgba[i + c] * rgba[i + 3] + 255 * (255 - rgba[i + 3]) + 127) / 255));
  return rgb;
}

// A picture that could not be read keeps size 0 by 0. The pixels are three bytes each from
// decode_jpeg and four from decode_webp, so they need different references.
struct Decoded {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

Decoded decode_jpeg(const std::vector<std::uint8_t>& bytes) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler must be in place before the decompressor is created, since creating it can
  // already report an error.
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), bytes.size());
  Decoded out;
  if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
    // Reading the header sets a default output colour space, so the choice of RGB has to come
    // after it and before decompression starts. The output size is known only once it has started.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = info.output_width;
    out.height = info.output_height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    // jpeg_read_scanlines advances output_scanline itself, so the row pointer is worked out anew
    // each time. All rows must be read before jpeg_finish_decompress.
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = out.pixels.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 3;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return out;
}

Decoded decode_webp(const std::vector<std::uint8_t>& bytes) {
  Decoded out;
  int w = 0, h = 0;
  // The buffer belongs to libwebp: it is copied into the result and then released with WebPFree.
  // The colours are straight, not premultiplied, like those of reference_rgba.
  std::uint8_t* rgba = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
  if (!rgba) return out;
  out.width = static_cast<std::uint32_t>(w);
  out.height = static_cast<std::uint32_t>(h);
  out.pixels.assign(rgba, rgba + static_cast<std::size_t>(w) * h * 4);
  WebPFree(rgba);
  return out;
}

// Exports the page's children, not the page, at scale 1, so one document unit is one pixel and
// sizes compare directly with the scene's. A failed export is reported here and yields no bytes.
std::vector<std::uint8_t> export_scene(const doc::Document& d, NodeId page, doc::ExportFormat format) {
  const std::vector<NodeId> ids = d.node(page)->children;
  auto bytes = export_nodes(d, ids, default_export_setting(format), 1);
  EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().to_string());
  return bytes.value_or(std::vector<std::uint8_t>{});
}

TEST(ExportGolden, ScenesThroughEveryRasterFormat) {
  testing::TempDir dir;
  for (const GoldenScene& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    doc::testing::TestDoc t;
    scene.build(t);
    const std::vector<std::uint8_t> want = reference_rgba(scene);

    const auto png = export_scene(t.doc, t.page, doc::ExportFormat::Png);
    const std::string png_path = dir.at(scene.name + ".png");
    testing::write_file(png_path, std::string(png.begin(), png.end()));
    // pngcheck must be on the path: a missing program gives a non-zero status just as a damaged
    // file does.
    EXPECT_EQ(std::system(fmt::format("pngcheck -q '{}' > /dev/null", png_path).c_str()), 0);
    const auto read = render::testing::read_png(png_path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->width, scene.width);
    EXPECT_EQ(read->height, scene.height);
    EXPECT_LE(max_difference(render::unpremultiply(*read), want), kEdgeTolerance);

    // WebP is held to the PNG's tolerance, so its pixels must come back nearly exact.
    const Decoded webp = decode_webp(export_scene(t.doc, t.page, doc::ExportFormat::Webp));
    EXPECT_EQ(webp.width, scene.width);
    EXPECT_EQ(webp.height, scene.height);
    EXPECT_LE(max_difference(webp.pixels, want), kEdgeTolerance);

    const Decoded jpeg = decode_jpeg(export_scene(t.doc, t.page, doc::ExportFormat::Jpg));
    EXPECT_EQ(jpeg.width, scene.width);
    EXPECT_EQ(jpeg.height, scene.height);
    const auto white = on_white_rgb(want);
    // Must stop the test on a mismatch, because the loop below indexes the JPEG's pixels by the
    // reference's size.
    ASSERT_EQ(jpeg.pixels.size(), white.size());
    double total = 0;
    for (std::size_t i = 0; i < white.size(); ++i) total += std::abs(int{jpeg.pixels[i]} - int{white[i]});
    // The mean is taken over channel values, not pixels: 24 by 24 pixels are 1728 values, whose
    // differences may add up to 13824.
    EXPECT_LE(total / static_cast<double>(white.size()), kJpegMeanTolerance);
    EXPECT_LE(max_difference(jpeg.pixels, white), kJpegMaxTolerance);
  }
}

}  // namespace
}  // namespace sketvane::engine
