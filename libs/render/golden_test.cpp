// Every named scene is pushed through the raster output and compared with
// its reference picture under tests/data/render/. SKETVANE_UPDATE_GOLDEN=1
// rewrites the references instead (look at them before keeping them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/tree.hpp"
#include "render/golden_support.hpp"
#include "render/render.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;
using doc::Paint;
using testing::Scene;

// Channels may differ by this much (premultiplied, 0..255): cairo's
// coverage at anti-aliased edges can move by a unit or two between library
// builds. Pixel-aligned interiors are exact, and the unit tests check exact
// values where the rules fix them.
constexpr int kChannelTolerance = 3;

Paint solid(float r, float g, float b, float a = 1, float opacity = 1) {
  Paint p = doc::solid_paint(doc::Color{r, g, b, a});
  p.opacity = opacity;
  return p;
}

Paint gradient(doc::GradientKind kind, geom::Point from, geom::Point to, geom::Point width) {
  doc::Gradient g;
  g.kind = kind;
  g.from = from;
  g.to = to;
  g.width = width;
  g.stops = {{0, {1, 0, 0, 1}}, {0.5f, {1, 1, 0, 1}}, {1, {0, 0, 1, 1}}};
  Paint p;
  p.kind = g;
  return p;
}

struct Builder {
  doc::testing::TestDoc t;
  doc::NodeId add(NodeType type, doc::NodeId parent, double x, double y, double w, double h,
                  std::initializer_list<Paint> fills = {}) {
    const doc::NodeId id = t.add(type, parent, x, y, w, h);
    doc::Node& n = t.edit(id);
    n.fills = fills;
    n.strokes = {};
    return id;
  }
  doc::Node& edit(doc::NodeId id) { return t.edit(id); }
  Scene scene(std::vector<doc::NodeId> ids, geom::Bounds region, double scale = 1) {
    Scene s;
    s.document = t.doc;
    s.ids = std::move(ids);
    s.region = region;
    s.scale = scale;
    return s;
  }
};

SKETVANE_RENDER_SCENE(solid_rects) {
  Builder b;
  const auto page = b.t.page;
  b.add(NodeType::Rectangle, page, 4, 4, 16, 16, {solid(1, 0, 0)});
  b.add(NodeType::Rectangle, page, 12, 12, 16, 16, {solid(0, 0, 1, 1, 0.5f)});
  return b.scene({page}, {0, 0, 32, 32});
}

SKETVANE_RENDER_SCENE(ellipse_and_star) {
  Builder b;
  const auto page = b.t.page;
  b.add(NodeType::Ellipse, page, 2, 2, 28, 20, {solid(0, 0.6f, 0.2f)});
  const auto star = b.add(NodeType::Star, page, 34, 2, 28, 28, {solid(0.9f, 0.6f, 0)});
  b.edit(star).as<doc::NodeKind::Star>()->inner_ratio = 0.4;
  return b.scene({page}, {0, 0, 64, 32});
}

SKETVANE_RENDER_SCENE(strokes) {
  Builder b;
  const auto page = b.t.page;
  const auto inside = b.add(NodeType::Rectangle, page, 4, 4, 24, 24, {solid(0.9f, 0.9f, 0.9f)});
  b.edit(inside).strokes = {solid(0, 0, 0)};
  b.edit(inside).stroke.mut().weight = 3;
  b.edit(inside).corners.radii = {6, 6, 6, 6};
  const auto sides = b.add(NodeType::Rectangle, page, 36, 4, 24, 24, {solid(0.9f, 0.9f, 0.9f)});
  b.edit(sides).strokes = {solid(0.8f, 0, 0)};
  b.edit(sides).stroke.mut().sides = std::array<double, 4>{0, 4, 0, 4};
  const auto line = b.add(NodeType::Line, page, 4, 40, 56, 0);
  b.edit(line).strokes = {solid(0, 0, 0.8f)};
  b.edit(line).stroke.mut().weight = 4;
  b.edit(line).stroke.mut().align = doc::StrokeAlign::Center;
  b.edit(line).stroke.mut().dashes = {8, 4};
  return b.scene({page}, {0, 0, 64, 48});
}

SKETVANE_RENDER_SCENE(gradients) {
  Builder b;
  const auto page = b.t.page;
  b.add(NodeType::Rectangle, page, 0, 0, 32, 32,
        {gradient(doc::GradientKind::Linear, {0, 0.5}, {1, 0.5}, {0, 1})});
  b.add(NodeType::Rectangle, page, 32, 0, 32, 32,
        {gradient(doc::GradientKind::Radial, {0.5, 0.5}, {1, 0.5}, {0.5, 1})});
  b.add(NodeType::Rectangle, page, 0, 32, 32, 32,
        {gradient(doc::GradientKind::Angular, {0.5, 0.5}, {1, 0.5}, {0.5, 1})});
  b.add(NodeType::Rectangle, page, 32, 32, 32, 32,
        {gradient(doc::GradientKind::Diamond, {0.5, 0.5}, {1, 0.5}, {0.5, 1})});
  return b.scene({page}, {0, 0, 64, 64});
}

SKETVANE_RENDER_SCENE(clipping_frames) {
  Builder b;
  const auto page = b.t.page;
  const auto square = b.add(NodeType::Frame, page, 4, 4, 24, 24, {solid(0.85f, 0.85f, 1)});
  b.edit(square).clip = true;
  b.add(NodeType::Ellipse, square, 8, 8, 32, 32, {solid(0, 0, 0.7f)});
  const auto round = b.add(NodeType::Frame, page, 36, 4, 24, 24, {solid(0.85f, 1, 0.85f)});
  b.edit(round).clip = true;
  b.edit(round).corners.radii = {10, 10, 10, 10};
  b.add(NodeType::Rectangle, round, 8, 8, 32, 32, {solid(0, 0.5f, 0)});
  return b.scene({page}, {0, 0, 64, 32});
}

SKETVANE_RENDER_SCENE(masks) {
  Builder b;
  const auto page = b.t.page;
  const auto group = b.add(NodeType::Group, page, 0, 0, 64, 32);
  // Alpha mask: an ellipse reveals the rectangle above it.
  const auto mask = b.add(NodeType::Ellipse, group, 2, 2, 28, 28, {solid(0, 0, 0)});
  b.edit(mask).is_mask = true;
  b.add(NodeType::Rectangle, group, 0, 0, 32, 32, {solid(1, 0.4f, 0)});
  // Vector mask with a fully transparent fill still reveals.
  const auto vmask = b.add(NodeType::Star, group, 34, 2, 28, 28, {solid(0, 0, 0, 0)});
  b.edit(vmask).is_mask = true;
  b.edit(vmask).mask_type = doc::MaskType::Vector;
  b.edit(vmask).as<doc::NodeKind::Star>()->inner_ratio = 0.5;
  b.add(NodeType::Rectangle, group, 32, 0, 32, 32,
        {gradient(doc::GradientKind::Linear, {0, 0}, {1, 1}, {0, 1})});
  return b.scene({page}, {0, 0, 64, 32});
}

SKETVANE_RENDER_SCENE(layers_and_blends) {
  Builder b;
  const auto page = b.t.page;
  // A half-transparent group is composited as one: the overlap does not
  // darken.
  const auto group = b.add(NodeType::Group, page, 0, 0, 32, 32);
  b.edit(group).opacity = 0.5f;
  b.add(NodeType::Rectangle, group, 2, 2, 20, 20, {solid(0, 0, 1)});
  b.add(NodeType::Rectangle, group, 10, 10, 20, 20, {solid(0, 0, 1)});
  b.add(NodeType::Rectangle, page, 32, 0, 32, 32, {solid(1, 0.8f, 0)});
  const auto multiply = b.add(NodeType::Ellipse, page, 36, 4, 24, 24, {solid(0, 0.6f, 1)});
  b.edit(multiply).blend = doc::BlendMode::Multiply;
  b.add(NodeType::Rectangle, page, 0, 32, 64, 32, {solid(0.6f, 0.8f, 0.6f)});
  Paint darker = solid(0.5f, 0.2f, 0.9f);
  darker.blend = doc::BlendMode::PlusDarker;
  b.add(NodeType::Rectangle, page, 8, 40, 48, 16, {darker});
  return b.scene({page}, {0, 0, 64, 64});
}

SKETVANE_RENDER_SCENE(boolean_subtract_scaled) {
  Builder b;
  const auto page = b.t.page;
  const auto boolean = b.add(NodeType::BooleanOp, page, 0, 0, 32, 32, {solid(0.5f, 0, 0.5f)});
  b.edit(boolean).as<doc::NodeKind::BooleanOp>()->op = doc::BoolOp::Subtract;
  b.add(NodeType::Rectangle, boolean, 2, 2, 28, 28);
  b.add(NodeType::Ellipse, boolean, 10, 10, 12, 12);
  return b.scene({boolean}, {0, 0, 32, 32}, 2);
}

SKETVANE_RENDER_SCENE(pattern_grid) {
  Builder b;
  const auto page = b.t.page;
  // The pattern's source lies outside the drawn region.
  const auto source = b.add(NodeType::Ellipse, page, 100, 100, 6, 6, {solid(0.2f, 0.2f, 0.8f)});
  doc::PatternPaint pattern;
  pattern.source = source;
  pattern.spacing = {2, 2};
  Paint paint;
  paint.kind = pattern;
  b.add(NodeType::Rectangle, page, 0, 0, 32, 32, {solid(1, 1, 0.9f), paint});
  return b.scene({page}, {0, 0, 32, 32});
}

std::filesystem::path golden_dir() { return std::filesystem::path(SKETVANE_TEST_DATA_DIR) / "render"; }

TEST(GoldenScenes, RasterMatchesReferences) {
  const bool update = std::getenv("SKETVANE_UPDATE_GOLDEN") != nullptr;
  const std::filesystem::path out_dir = std::filesystem::temp_directory_path() / "sketvane_render_golden";
  std::filesystem::create_directories(out_dir);
  ASSERT_FALSE(testing::scene_registry().empty());
  for (const auto& [name, make] : testing::scene_registry()) {
    SCOPED_TRACE(name);
    const Scene scene = make();
    auto picture = render_pixmap(scene.document, scene.ids, scene.region, scene.scale, 0, scene.text);
    ASSERT_TRUE(picture.has_value());
    const std::filesystem::path reference = golden_dir() / (name + ".png");
    if (update) {
      ASSERT_TRUE(testing::write_png(reference, *picture));
      continue;
    }
    // The written picture is checked by an independent tool.
    const std::filesystem::path written = out_dir / (name + ".png");
    ASSERT_TRUE(testing::write_png(written, *picture));
    const std::string check = "pngcheck -q '" + written.string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << "pngcheck refused " << written;

    auto expected = testing::read_png(reference);
    ASSERT_TRUE(expected.has_value())
        << "no reference " << reference << " (run with SKETVANE_UPDATE_GOLDEN=1)";
    ASSERT_EQ(expected->width, picture->width);
    ASSERT_EQ(expected->height, picture->height);
    int worst = 0;
    std::size_t worst_at = 0;
    for (std::size_t i = 0; i < picture->pixels.size(); ++i) {
      const int d = std::abs(int(picture->pixels[i]) - int(expected->pixels[i]));
      if (d > worst) {
        worst = d;
        worst_at = i / 4;
      }
    }
    EXPECT_LE(worst, kChannelTolerance)
        << "at pixel (" << worst_at % picture->width << ", " << worst_at / picture->width << ")";
  }
}

}  // namespace
}  // namespace sketvane::render
