// The test drawings under tests/data/svg/, imported and drawn by our
// renderer, against rsvg-convert's picture of the same file. Both are laid
// on white and compared by the mean absolute difference of the colour
// channels (0..255) over the picture.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "base/test_paths.hpp"
#include "render/encode/image_encode.hpp"
#include "render/image/decode.hpp"
#include "render/render.hpp"
#include "render/text_layout_adapter.hpp"
#include "svg/import/svg_import.hpp"

namespace sketvane::svg {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Straight RGBA laid on white, three channels per pixel.
std::vector<int> on_white(std::span<const std::uint8_t> rgba) {
  std::vector<int> out;
  out.reserve(rgba.size() / 4 * 3);
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const int a = rgba[i + 3];
    for (int c = 0; c < 3; ++c) out.push_back((rgba[i + c] * a + 255 * (255 - a) + 127) / 255);
  }
  return out;
}

// Text in Inter on both sides: the two copies of the face (ours converted
// to quadratic outlines) differ in glyph edges by a little anti-aliasing,
// and decoration bands sit half a pixel apart (ours centred on the face's
// underline offset, as Text layers draw them).
constexpr double kTextTolerance = 2.0;

struct Case {
  const char* file;
  // The largest mean difference accepted, with why it is not 0.
  double tolerance;
  const char* reason;
  // Where rsvg-convert draws the file wrongly: a drawing of the same
  // picture written by hand without what it gets wrong, whose picture
  // rsvg-convert makes right.
  const char* reference = nullptr;
};

const Case kCases[] = {
    {"shapes.svg", 1.0, "anti-aliasing of curve edges differs between the two rasterisers"},
    {"transforms.svg", 1.0, "edge anti-aliasing of rotated and skewed outlines"},
    {"gradients.svg", 1.0, "gradient stops interpolate with different dithering and edge handling"},
    {"patterns.svg", 2.0, "the tile is rendered to pixels at twice its size and resampled"},
    {"pattern_large_tile.svg", 2.0, "the part of each tile shown is rendered to pixels at twice its size and resampled"},
    {"clip_mask.svg", 1.0, "clip and mask edges are anti-aliased by different coverage rules"},
    {"filters.svg", 3.0, "blurs: our Gaussian against the three box blurs that approximate one in the filter"},
    {"text.svg", 10.0, "rsvg-convert draws with the system's fonts, we with the built-in Inter"},
    {"nested_use.svg", 1.0, "edge anti-aliasing only"},
    // Paths.
    {"path_open_fill.svg", 1.0, "edge anti-aliasing only"},
    {"path_after_close.svg", 1.0, "edge anti-aliasing only"},
    {"path_skew_stroke.svg", 1.0, "edge anti-aliasing of the skewed bands"},
    // Markers and paint order.
    {"marker_basic.svg", 1.0, "edge anti-aliasing of the small marker shapes"},
    {"marker_units_clip.svg", 1.0, "edge anti-aliasing of the small marker shapes"},
    {"marker_context_order.svg", 1.0, "edge anti-aliasing only"},
    // Style sheets and conditional processing.
    {"css_selectors.svg", 1.0, "edge anti-aliasing only"},
    {"css_cascade.svg", 1.0, "edge anti-aliasing only"},
    {"css_switch.svg", 1.0, "edge anti-aliasing only"},
    // Document structure.
    {"struct_nested_svg.svg", 1.0, "edge anti-aliasing only"},
    {"struct_symbol.svg", 1.0, "edge anti-aliasing only", "struct_symbol.expected.svg"},
    {"struct_origin.svg", 1.0, "edge anti-aliasing of the rotated square", "struct_origin.expected.svg"},
    {"struct_root_opacity.svg", 1.0, "edge anti-aliasing only"},
    {"struct_entities.svg", 1.0, "edge anti-aliasing only"},
    {"struct_root_display.svg", 0.0, "nothing is drawn on either side"},
    {"struct_symbol_opacity.svg", 1.0, "edge anti-aliasing only", "struct_symbol_opacity.expected.svg"},
    // Paint servers.
    {"paint_user_space.svg", 1.0, "gradient dithering"},
    {"paint_href_chain.svg", 2.0, "gradient dithering and the resampled pattern tile"},
    {"paint_radial_focal.svg", 1.5, "gradient dithering"},
    // A layer gradient has one centre, so a focal point off the centre
    // becomes a radial gradient around the focal point with the same
    // radius, where rsvg-convert draws the cone between the focal and the
    // end circle: the six shapes differ across their whole area.
    {"paint_focal_offset.svg", 24.0, "the off-centre focal gradients are centred on their focal point",
     "paint_focal_offset.expected.svg"},
    // Clipping and masking.
    {"clip_empty_rule.svg", 1.0, "clip edges are anti-aliased by different coverage rules",
     "clip_empty_rule.expected.svg"},
    {"mask_units.svg", 1.0, "edge anti-aliasing only"},
    {"mask_self_use.svg", 1.0, "edge anti-aliasing only"},
    // Colours.
    {"color_fallback.svg", 1.0, "edge anti-aliasing only", "color_fallback.expected.svg"},
    // Filters made from the shape's alpha.
    {"filter_source_alpha.svg", 3.0, "blurs: our Gaussian against the three box blurs that approximate one"},
    {"filter_region.svg", 3.0, "blurs: our Gaussian against the three box blurs that approximate one"},
    {"filter_subregion.svg", 3.0, "blurs: our Gaussian against the three box blurs that approximate one"},
    {"filter_clip_region.svg", 3.0, "blurs: our Gaussian against the three box blurs that approximate one"},
    {"filter_href_functions.svg", 3.0, "blurs: our Gaussian against the three box blurs that approximate one",
     "filter_href_functions.expected.svg"},
    // Text placed one by one, on other baselines, decorated and stretched.
    // Both draw Inter, we from the built-in copy converted to quadratic
    // outlines, so glyph edges differ by a little anti-aliasing.
    {"text_shift.svg", kTextTolerance, "glyph edges of the two copies of Inter", "text_shift.expected.svg"},
    {"text_mixed_shift.svg", kTextTolerance, "glyph edges of the two copies of Inter", "text_mixed_shift.expected.svg"},
    {"text_baseline.svg", kTextTolerance, "glyph edges of the two copies of Inter"},
    {"text_decoration.svg", kTextTolerance, "glyph edges of the two copies of Inter"},
    {"text_decoration_paint.svg", 3.5,
     "glyph edges of the two copies of Inter, twice where the hand-made picture lays the spans' glyphs over the "
     "decorated text's; decoration bands end a pixel apart",
     "text_decoration_paint.expected.svg"},
    {"text_dominant.svg", kTextTolerance, "glyph edges of the two copies of Inter", "text_dominant.expected.svg"},
    {"text_length.svg", kTextTolerance, "glyph edges of the two copies of Inter; advances measured to 0.01",
     "text_length.expected.svg"},
    {"text_length_chunks.svg", kTextTolerance, "glyph edges of the two copies of Inter; advances measured to 0.01",
     "text_length_chunks.expected.svg"},
    {"text_path_baseline.svg", kTextTolerance, "glyph edges of the two copies of Inter, turned",
     "text_path_baseline.expected.svg"},
    {"text_rotate.svg", kTextTolerance, "glyph edges of the two copies of Inter, turned", "text_rotate.expected.svg"},
    {"text_vertical.svg", kTextTolerance, "glyph edges of the two copies of Inter, turned",
     "text_vertical.expected.svg"},
};

TEST(SvgRenderCompare, MatchesRsvgConvertWithinTolerance) {
  if (std::system("rsvg-convert --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "rsvg-convert is not installed";
  const fs::path dir = fs::path(SKETVANE_TEST_DATA_DIR) / "svg";
  const fs::path tmp = fs::temp_directory_path() / ("svg_compare_" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const fs::path src = dir / c.file;
    const fs::path png = tmp / (std::string(c.file) + ".png");
    // The language is fixed so that `switch` picks its child the same way
    // on every machine (our reader's user language is English).
    const fs::path drawn = c.reference ? dir / c.reference : src;
    const std::string cmd = "LANGUAGE=en_US rsvg-convert -f png -o '" + png.string() + "' '" + drawn.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto theirs = render::decode_straight_rgba(read_file(png), 4096, 1u << 26);
    ASSERT_TRUE(theirs.has_value());

    doc::Document d("Compare");
    auto imported = import_svg(d, read_file(src), d.pages.front(), 0, 0, c.file);
    ASSERT_TRUE(imported.has_value()) << imported.error();
    const doc::NodeId ids[] = {imported->frame};
    const doc::Node& frame = *d.node(imported->frame);
    ASSERT_EQ(frame.width, theirs->width);
    ASSERT_EQ(frame.height, theirs->height);
    // Text layers are laid out by the same services the programs draw with.
    static const render::TextServices text = render::text_layout_services();
    auto ours = render::render_pixmap(d, ids, {0, 0, frame.width, frame.height}, 1, 0, &text);
    ASSERT_TRUE(ours.has_value());
    ASSERT_EQ(ours->width, theirs->width);
    ASSERT_EQ(ours->height, theirs->height);

    const std::vector<int> a = on_white(render::unpremultiply(*ours));
    const std::vector<int> b = on_white(theirs->rgba);
    ASSERT_EQ(a.size(), b.size());
    double total = 0;
    for (std::size_t i = 0; i < a.size(); ++i) total += std::abs(a[i] - b[i]);
    const double mean = total / static_cast<double>(a.size());
    EXPECT_LE(mean, c.tolerance) << c.reason;
    // SKETVANE_SVG_COMPARE_KEEP keeps both pictures of every case for a look.
    const char* keep = std::getenv("SKETVANE_SVG_COMPARE_KEEP");
    if (mean > c.tolerance || keep) {
      auto encoded = render::encode_png(*ours);
      if (encoded) {
        const fs::path where = keep ? fs::path(keep) : tmp;
        if (keep) fs::copy_file(png, where / (std::string(c.file) + ".theirs.png"), fs::copy_options::overwrite_existing);
        std::ofstream out(where / (std::string(c.file) + ".ours.png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(encoded->data()), static_cast<std::streamsize>(encoded->size()));
      }
    }
    RecordProperty(c.file, std::to_string(mean));
    std::printf("%-28s mean difference %.3f\n", c.file, mean);
  }
  std::error_code ec;
  if (!HasFailure()) fs::remove_all(tmp, ec);
}

}  // namespace
}  // namespace sketvane::svg
