// Every named scene is pushed through the raster output and compared with
// its reference picture under tests/data/render/. SKETVANE_UPDATE_GOLDEN=1
// rewrites the references instead (look at them before keeping them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "base/test_paths.hpp"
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

// Translucency can enter in two places that stay separate: a is stored in the colour, opacity on
// the paint. solid(0, 0, 1, 1, 0.5f) is an opaque blue on a half-opaque paint, while solid(0, 0,
// 0, 0) is a fully transparent colour on a paint of opacity 1.
Paint solid(float r, float g, float b, float a = 1, float opacity = 1) {
  Paint p = doc::solid_paint(doc::Color{r, g, b, a});
  p.opacity = opacity;
  return p;
}

// The scenes give from, to and width as fractions of the node's box. The stops are fixed at red,
// yellow and blue, so pictures of two gradient kinds differ by geometry alone.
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
  // Whatever fills and strokes the new node came with are replaced, so a scene paints just what it
  // lists. A stroke therefore has to be set through edit afterwards, and a node added without
  // fills shows only through its strokes, effects, children or parent.
  doc::NodeId add(NodeType type, doc::NodeId parent, double x, double y, double w, double h,
                  std::initializer_list<Paint> fills = {}) {
    const doc::NodeId id = t.add(type, parent, x, y, w, h);
    doc::Node& n = t.edit(id);
    n.fills = fills;
    n.strokes = {};
    return id;
  }
  doc::Node& edit(doc::NodeId id) { return t.edit(id); }
  // Call this last, once the tree is complete. The scene's text stays null, so a scene built here
  // draws no text.
  Scene scene(std::vector<doc::NodeId> ids, geom::Bounds region, double scale = 1) {
    Scene s;
    s.document = t.doc;
    s.ids = std::move(ids);
    s.region = region;
    s.scale = scale;
    return s;
  }
};

// The macro registers the function under its own name during static initialisation, and the body
// runs only when the test calls it. The name is also the reference's file name, here
// solid_rects.png, so renaming a scene means renaming or rewriting its picture.
SKETVANE_RENDER_SCENE(solid_rects) {
  Builder b;
  const auto page = b.t.page;
  b.add(NodeType::Rectangle, page, 4, 4, 16, 16, {solid(1, 0, 0)});
  // The rectangles share the square from 12 to 20 on both axes, so this half-opaque blue is seen
  // both over red and over the empty background. All edges lie on whole units at scale 1.
  b.add(NodeType::Rectangle, page, 12, 12, 16, 16, {solid(0, 0, 1, 1, 0.5f)});
  return b.scene({page}, {0, 0, 32, 32});
}

SKETVANE_RENDER_SCENE(ellipse_and_star) {
  Builder b;
  const auto page = b.t.page;
  b.add(NodeType::Ellipse, page, 2, 2, 28, 20, {solid(0, 0.6f, 0.2f)});
  const auto star = b.add(NodeType::Star, page, 34, 2, 28, 28, {solid(0.9f, 0.6f, 0)});
  // The kind asked for here must match the type given to add, as the result is dereferenced
  // without a check.
  b.edit(star).as<doc::NodeKind::Star>()->inner_ratio = 0.4;
  return b.scene({page}, {0, 0, 64, 32});
}

SKETVANE_RENDER_SCENE(strokes) {
  Builder b;
  const auto page = b.t.page;
  const auto inside = b.add(NodeType::Rectangle, page, 4, 4, 24, 24, {solid(0.9f, 0.9f, 0.9f)});
  // No alignment is set for this stroke, so it takes the document's default; the line further down
  // asks for Center.
  b.edit(inside).strokes = {solid(0, 0, 0)};
  b.edit(inside).stroke.mut().weight = 3;
  b.edit(inside).cold_mut().corners.radii = {6, 6, 6, 6};
  const auto sides = b.add(NodeType::Rectangle, page, 36, 4, 24, 24, {solid(0.9f, 0.9f, 0.9f)});
  b.edit(sides).strokes = {solid(0.8f, 0, 0)};
  // Two of the four sides have weight 0, so one rectangle shows sides with and without a stroke.
  b.edit(sides).stroke.mut().sides = std::array<double, 4>{0, 4, 0, 4};
  // The box has no height, so only the stroke can show it. With dashes of 8 and gaps of 4 the
  // pattern repeats every 12 units, and the length of 56 is 4 · 12 + 8: five whole dashes, the
  // last from x = 52 to 60.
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
  // The axis runs from the middle of the left edge to the middle of the right one, so yellow, the
  // stop at 0.5, falls at x = 16.
  b.add(NodeType::Rectangle, page, 0, 0, 32, 32,
        {gradient(doc::GradientKind::Linear, {0, 0.5}, {1, 0.5}, {0, 1})});
  // This kind and the two below start at the tile's centre, with to on the middle of the right
  // edge and width on the middle of the bottom edge. Here these are (48, 16), (64, 16) and (48,
  // 32).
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
  // A child's position is relative to its parent: the ellipse spans 12 to 44 on the page while the
  // frame ends at 28. Without the clip it would run into the second frame, which starts at 36.
  b.edit(square).clip = true;
  b.add(NodeType::Ellipse, square, 8, 8, 32, 32, {solid(0, 0, 0.7f)});
  const auto round = b.add(NodeType::Frame, page, 36, 4, 24, 24, {solid(0.85f, 1, 0.85f)});
  b.edit(round).clip = true;
  // The child covers the frame's bottom right corner, so the clip has to follow the rounding there
  // and not just the frame's box.
  b.edit(round).cold_mut().corners.radii = {10, 10, 10, 10};
  b.add(NodeType::Rectangle, round, 8, 8, 32, 32, {solid(0, 0.5f, 0)});
  return b.scene({page}, {0, 0, 64, 32});
}

SKETVANE_RENDER_SCENE(masks) {
  Builder b;
  const auto page = b.t.page;
  // Both masks share one group, and each is added before the rectangle it reveals. The second
  // rectangle starts at x = 32, beyond the ellipse's end at 30, so it would vanish if the first
  // mask still applied to it.
  const auto group = b.add(NodeType::Group, page, 0, 0, 64, 32);
  // Alpha mask: an ellipse reveals the rectangle above it.
  const auto mask = b.add(NodeType::Ellipse, group, 2, 2, 28, 28, {solid(0, 0, 0)});
  // The fill is black but opaque: by alpha it reveals everything inside the ellipse, whereas by
  // brightness it would reveal nothing.
  b.edit(mask).is_mask = true;
  b.add(NodeType::Rectangle, group, 0, 0, 32, 32, {solid(1, 0.4f, 0)});
  // Vector mask with a fully transparent fill still reveals.
  const auto vmask = b.add(NodeType::Star, group, 34, 2, 28, 28, {solid(0, 0, 0, 0)});
  b.edit(vmask).is_mask = true;
  // Without this type the star's fill, whose alpha is 0, would hide the gradient completely.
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
  // The opacity belongs to the group, not to its children. Were each square drawn at one half,
  // their overlap from 10 to 22 would reach an alpha of 1 - 0.5 · 0.5 = 0.75 instead of 0.5.
  b.edit(group).opacity = 0.5f;
  b.add(NodeType::Rectangle, group, 2, 2, 20, 20, {solid(0, 0, 1)});
  b.add(NodeType::Rectangle, group, 10, 10, 20, 20, {solid(0, 0, 1)});
  b.add(NodeType::Rectangle, page, 32, 0, 32, 32, {solid(1, 0.8f, 0)});
  const auto multiply = b.add(NodeType::Ellipse, page, 36, 4, 24, 24, {solid(0, 0.6f, 1)});
  // The ellipse lies wholly on the yellow rectangle, and the product of the two colours is (0,
  // 0.48, 0), a dark green.
  b.edit(multiply).blend = doc::BlendMode::Multiply;
  b.add(NodeType::Rectangle, page, 0, 32, 64, 32, {solid(0.6f, 0.8f, 0.6f)});
  Paint darker = solid(0.5f, 0.2f, 0.9f);
  // This blend mode is set on the paint, where the ellipse above has it on the node, so the scene
  // covers both places.
  darker.blend = doc::BlendMode::PlusDarker;
  b.add(NodeType::Rectangle, page, 8, 40, 48, 16, {darker});
  return b.scene({page}, {0, 0, 64, 64});
}

SKETVANE_RENDER_SCENE(boolean_subtract_scaled) {
  Builder b;
  const auto page = b.t.page;
  const auto boolean = b.add(NodeType::BooleanOp, page, 0, 0, 32, 32, {solid(0.5f, 0, 0.5f)});
  b.edit(boolean).as<doc::NodeKind::BooleanOp>()->op = doc::BoolOp::Subtract;
  // The operands have no fills and lend only their outlines; the colour is the boolean node's own.
  // Their order matters: the ellipse lies inside the rectangle, so subtracting the other way round
  // would leave nothing.
  b.add(NodeType::Rectangle, boolean, 2, 2, 28, 28);
  b.add(NodeType::Ellipse, boolean, 10, 10, 12, 12);
  // The boolean node is drawn by its own id, not through the page as in the other scenes.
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
  // The opaque solid comes first in the list and the pattern second; painted the other way round,
  // the solid would hide the pattern.
  b.add(NodeType::Rectangle, page, 0, 0, 32, 32, {solid(1, 1, 0.9f), paint});
  return b.scene({page}, {0, 0, 32, 32});
}

// One set of values serves both kinds, and inner only picks the wrapper. Radius comes before
// spread and both are doubles, so swapping them compiles without complaint.
doc::Effect shadow_effect(bool inner, doc::Color color, geom::Point offset, double radius, double spread,
                          bool show_behind = false, doc::BlendMode blend = doc::BlendMode::Normal) {
  doc::Shadow s;
  s.color = color;
  s.offset = offset;
  s.radius = radius;
  s.spread = spread;
  s.show_behind = show_behind;
  s.blend = blend;
  if (inner) return doc::Effect{doc::InnerShadow{s}};
  return doc::Effect{doc::DropShadow{s}};
}

// Squares of 4 units in two colours under the whole region.
void checkerboard(Builder& b, double w, double h) {
  // The white sheet goes in first and only the odd squares are added over it. Call this before
  // adding the nodes that should lie on the board. For 64 × 40 there are 16 columns and 10 rows,
  // so 80 blue squares.
  b.add(NodeType::Rectangle, b.t.page, 0, 0, w, h, {solid(1, 1, 1)});
  for (int y = 0; y * 4 < h; ++y)
    for (int x = 0; x * 4 < w; ++x)
      if ((x + y) % 2) b.add(NodeType::Rectangle, b.t.page, x * 4, y * 4, 4, 4, {solid(0.1f, 0.3f, 0.8f)});
}

SKETVANE_RENDER_SCENE(drop_shadows) {
  Builder b;
  const auto page = b.t.page;
  b.add(NodeType::Rectangle, page, 0, 0, 64, 48, {solid(0.95f, 0.95f, 0.9f)});
  const auto soft = b.add(NodeType::Rectangle, page, 4, 4, 20, 16, {solid(1, 1, 1)});
  b.edit(soft).cold_mut().effects = {shadow_effect(false, {0, 0, 0, 0.5f}, {2, 3}, 4, 0)};
  // Spread on a half-transparent fill, hidden behind it.
  const auto spread = b.add(NodeType::Rectangle, page, 36, 6, 20, 14, {solid(0.2f, 0.6f, 1, 0.5f)});
  b.edit(spread).cold_mut().corners.radii = {4, 4, 4, 4};
  b.edit(spread).cold_mut().effects = {shadow_effect(false, {0.8f, 0, 0, 1}, {0, 0}, 2, 3)};
  // Two shadows on an ellipse; the second multiplies and shows behind.
  const auto two = b.add(NodeType::Ellipse, page, 8, 28, 16, 14, {solid(1, 0.8f, 0.1f, 0.6f)});
  b.edit(two).cold_mut().effects = {
      shadow_effect(false, {0, 0, 0, 0.6f}, {-3, 2}, 1, 0),
      shadow_effect(false, {0, 0.5f, 1, 1}, {4, 3}, 3, 0, true, doc::BlendMode::Multiply)};
  // A half-transparent node: shadow and node at its opacity.
  const auto faded = b.add(NodeType::Star, page, 38, 26, 18, 18, {solid(0.3f, 0.7f, 0.3f)});
  b.edit(faded).as<doc::NodeKind::Star>()->inner_ratio = 0.5;
  // The star's fill and its shadow's colour are both opaque, so all the fading comes from this
  // opacity.
  b.edit(faded).opacity = 0.5f;
  b.edit(faded).cold_mut().effects = {shadow_effect(false, {0, 0, 0, 1}, {2, 2}, 2, 0)};
  return b.scene({page}, {0, 0, 64, 48}, 2);
}

SKETVANE_RENDER_SCENE(inner_shadows) {
  Builder b;
  const auto page = b.t.page;
  // A frame: inner shadow above its fill, below its child and its stroke.
  const auto frame = b.add(NodeType::Frame, page, 4, 4, 28, 24, {solid(0.9f, 0.9f, 1)});
  b.edit(frame).cold_mut().corners.radii = {6, 6, 6, 6};
  b.edit(frame).strokes = {solid(0.2f, 0.2f, 0.4f)};
  b.edit(frame).stroke.mut().weight = 1;
  b.edit(frame).cold_mut().effects = {shadow_effect(true, {0, 0, 0.3f, 0.7f}, {2, 2}, 4, 1)};
  b.add(NodeType::Ellipse, frame, 16, 10, 10, 10, {solid(1, 0.5f, 0)});
  // A group: the shadow follows its children's alpha.
  const auto group = b.add(NodeType::Group, page, 36, 4, 26, 24);
  b.add(NodeType::Ellipse, group, 0, 0, 16, 16, {solid(0.2f, 0.8f, 0.4f)});
  b.add(NodeType::Rectangle, group, 10, 10, 16, 14, {solid(0.2f, 0.8f, 0.4f)});
  // The group has no fill, so its children alone give the shadow its shape. They overlap and share
  // a colour, which would make a shadow edge drawn inside their union easy to see.
  b.edit(group).cold_mut().effects = {shadow_effect(true, {0.6f, 0, 0, 1}, {-2, 3}, 2, 0)};
  return b.scene({page}, {0, 0, 64, 32}, 2);
}

SKETVANE_RENDER_SCENE(layer_blurs) {
  Builder b;
  const auto page = b.t.page;
  const auto star = b.add(NodeType::Star, page, 4, 4, 24, 24, {solid(0.8f, 0.2f, 0.4f)});
  b.edit(star).as<doc::NodeKind::Star>()->inner_ratio = 0.5;
  doc::LayerBlur uniform;
  uniform.radius = 3;
  b.edit(star).cold_mut().effects = {doc::Effect{uniform}};
  // Sharp at the top, blurred toward the bottom.
  const auto stripes = b.add(NodeType::Frame, page, 36, 2, 24, 28, {solid(1, 1, 1)});
  // The stripes run along the direction in which the blur grows, so each one goes from sharp to
  // blurred. The sixth spans 22 to 24 and ends at the frame's right edge.
  for (int i = 0; i < 6; ++i) b.add(NodeType::Rectangle, stripes, 2 + i * 4, 0, 2, 28, {solid(0, 0, 0)});
  doc::LayerBlur progressive;
  progressive.blur_type = doc::BlurType::Progressive;
  progressive.radius = 6;
  progressive.start_radius = 0;
  b.edit(stripes).cold_mut().effects = {doc::Effect{progressive}};
  return b.scene({page}, {0, 0, 64, 32}, 2);
}

SKETVANE_RENDER_SCENE(backdrop_glass) {
  Builder b;
  // The board must come before the two nodes, as their effects work on what is already behind
  // them.
  checkerboard(b, 64, 40);
  const auto page = b.t.page;
  // The fill's alpha of 0.3 lets the blurred board show through; an opaque fill would cover it.
  const auto frosted = b.add(NodeType::Rectangle, page, 4, 4, 24, 32, {solid(1, 1, 1, 0.3f)});
  b.edit(frosted).cold_mut().corners.radii = {6, 6, 6, 6};
  doc::BackgroundBlur blur;
  blur.radius = 4;
  b.edit(frosted).cold_mut().effects = {doc::Effect{blur}};
  // This node has no fill, so whatever is seen of it comes from its glass effect.
  const auto lens = b.add(NodeType::Ellipse, page, 32, 4, 28, 28);
  doc::Glass glass;
  glass.depth = 8;
  glass.frost = 0.5;
  b.edit(lens).cold_mut().effects = {doc::Effect{glass}};
  return b.scene({page}, {0, 0, 64, 40}, 2);
}

SKETVANE_RENDER_SCENE(noise_and_texture) {
  Builder b;
  const auto page = b.t.page;
  b.add(NodeType::Rectangle, page, 0, 0, 64, 32, {solid(1, 1, 1)});
  doc::Noise mono;
  mono.size = 1;
  mono.density = 0.4;
  mono.color = {0, 0, 0, 0.6f};
  const auto a = b.add(NodeType::Rectangle, page, 2, 2, 18, 28, {solid(0.9f, 0.7f, 0.3f)});
  b.edit(a).cold_mut().effects = {doc::Effect{mono}};
  // Both this and multi start as copies of mono and keep what they do not override: multi still
  // has density 0.4. A change to mono can therefore alter all three pictures of noise, which must
  // come out the same on each run to match the reference.
  doc::Noise duo = mono;
  duo.mode = doc::NoiseMode::Duo;
  duo.density = 0.8;
  duo.color = {1, 0, 0, 1};
  duo.secondary = {0, 0, 1, 1};
  const auto d = b.add(NodeType::Ellipse, page, 23, 2, 18, 28, {solid(0.8f, 0.8f, 0.8f)});
  b.edit(d).cold_mut().effects = {doc::Effect{duo}};
  doc::Noise multi = mono;
  multi.mode = doc::NoiseMode::Multi;
  multi.opacity = 0.8f;
  multi.size = 0.5;
  const auto m = b.add(NodeType::Rectangle, page, 44, 2, 18, 12, {solid(0.2f, 0.2f, 0.2f)});
  b.edit(m).cold_mut().effects = {doc::Effect{multi}};
  doc::Texture texture;
  texture.size = 0.5;
  texture.radius = 1.5;
  const auto t = b.add(NodeType::Star, page, 44, 14, 18, 18, {solid(0.1f, 0.5f, 0.2f)});
  b.edit(t).as<doc::NodeKind::Star>()->inner_ratio = 0.5;
  b.edit(t).cold_mut().effects = {doc::Effect{texture}};
  return b.scene({page}, {0, 0, 64, 32}, 2);
}

std::filesystem::path golden_dir() { return std::filesystem::path(SKETVANE_TEST_DATA_DIR) / "render"; }

TEST(GoldenScenes, RasterMatchesReferences) {
  // Only the variable's presence counts, so setting it to 0 or to nothing also rewrites the
  // references.
  const bool update = std::getenv("SKETVANE_UPDATE_GOLDEN") != nullptr;
  const std::filesystem::path out_dir = std::filesystem::temp_directory_path() / "sketvane_render_golden";
  std::filesystem::create_directories(out_dir);
  // With no scene registered the loop below would check nothing and the test would pass.
  ASSERT_FALSE(testing::scene_registry().empty());
  // The registry is a map, so scenes run in order of name. A failed ASSERT leaves the whole test
  // and the later scenes go unchecked, while a failed EXPECT lets the loop go on.
  for (const auto& [name, make] : testing::scene_registry()) {
    SCOPED_TRACE(name);
    const Scene scene = make();
    auto picture = render_pixmap(scene.document, scene.ids, scene.region, scene.scale, 0, scene.text);
    ASSERT_TRUE(picture.has_value());
    const std::filesystem::path reference = golden_dir() / (name + ".png");
    if (update) {
      ASSERT_TRUE(testing::write_png(reference, *picture));
      // An updating run skips every check below, so its success says nothing about how the
      // pictures look.
      continue;
    }
    // The written picture is checked by an independent tool.
    const std::filesystem::path written = out_dir / (name + ".png");
    // Writing comes before the comparison, so the picture of a scene that fails it can still be
    // opened in the temporary directory.
    ASSERT_TRUE(testing::write_png(written, *picture));
    // The quotes keep a path with spaces in one piece. Output is thrown away and only the exit
    // status counts, so a machine without pngcheck fails here too.
    const std::string check = "pngcheck -q '" + written.string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << "pngcheck refused " << written;

    // read_png premultiplies what it reads, which puts the reference in the same form as the
    // rendered picture in memory.
    auto expected = testing::read_png(reference);
    ASSERT_TRUE(expected.has_value())
        << "no reference " << reference << " (run with SKETVANE_UPDATE_GOLDEN=1)";
    // The loop below uses one index for both pictures, so their sizes have to agree first.
    ASSERT_EQ(expected->width, picture->width);
    ASSERT_EQ(expected->height, picture->height);
    int worst = 0;
    std::size_t worst_at = 0;
    for (std::size_t i = 0; i < picture->pixels.size(); ++i) {
      // Alpha is compared like the colours. The single largest difference decides, so one channel
      // off by 4 fails the scene, however many others match.
      const int d = std::abs(int(picture->pixels[i]) - int(expected->pixels[i]));
      if (d > worst) {
        worst = d;
        // Four bytes make a pixel, so i / 4 is its number in row order; of equal differences the
        // first is kept. In a picture 128 wide, number 300 is reported as (44, 2).
        worst_at = i / 4;
      }
    }
    EXPECT_LE(worst, kChannelTolerance)
        << "at pixel (" << worst_at % picture->width << ", " << worst_at / picture->width << ")";
  }
}

}  // namespace
}  // namespace sketvane::render
