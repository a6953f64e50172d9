// Small scenes pushed through the SVG export and an independent SVG
// renderer (rsvg-convert), compared with the raster renderer's picture of
// the same layers. Both pictures are composited over white.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "base/tool_run_test_support.hpp"
#include "render/encode/image_encode.hpp"
#include "render/golden_support.hpp"
#include "render/image/decode.hpp"
#include "render/render.hpp"
#include "svg/export/svg_export_test_support.hpp"
#include "svg/export/svg_writer_p.hpp"

namespace sketvane::svg {
namespace {

using doc::NodeType;
using testing::rgb;

// Both pictures are drawn at this zoom, so a 64 by 32 scene is compared as 128 by 64 pixels. The
// command line casts it to int while the raster renderer takes it as it is, so it has to stay a
// whole number or the two pictures would differ in size.
constexpr double kScale = 2;

// A scene maker fills the document and may also change the size and tolerances, so these fields
// are read only after the maker has run.
struct Scene {
  doc::testing::TestDoc t;
  double w = 64;
  double h = 32;
  // Channel difference beyond which a pixel counts as different, and the
  // share of pixels allowed to differ.
  int channel_tolerance = 16;
  // At the default size and kScale this lets at most 81 of the 8192 pixels differ.
  double allowed = 0.01;
};

// Fills and strokes are both replaced after the layer is created, so a scene shows only the paints
// it names. Scenes that want a stroke set it on the returned id afterwards.
doc::NodeId add(Scene& s, NodeType type, doc::NodeId parent, double x, double y, double w, double h,
                std::vector<doc::Paint> fills) {
  const doc::NodeId id = s.t.add(type, parent, x, y, w, h);
  s.t.edit(id).fills = fills;
  s.t.edit(id).strokes = std::vector<doc::Paint>{};
  return id;
}

doc::Paint solid(float r, float g, float b, float a = 1) { return doc::solid_paint(rgb(r, g, b, a)); }

// Inner and drop shadows share one set of values; only the wrapper type decides which effect the
// exporter sees.
doc::Effect shadow(bool inner, doc::Color c, geom::Point offset, double radius, double spread) {
  doc::Shadow s;
  s.color = c;
  s.offset = offset;
  s.radius = radius;
  s.spread = spread;
  if (inner) return {doc::InnerShadow{s}};
  return {doc::DropShadow{s}};
}

// Tolerances: the two rasterisers compute anti-aliased edge coverage and
// Gaussian blurs (exact in SVG, three box passes here) a little
// differently; that stays within 16 levels per channel on all but 1% of the
// pixels. Spread drop shadows differ most: SVG grows the shape by a mitred
// stroke while the renderer dilates its alpha, which leaves round and
// square corners apart by up to 48 levels on a few percent of the pixels.
using SceneMaker = std::function<void(Scene&)>;

// The table is built on the first call and then shared. It holds makers rather than finished
// documents, so each test run builds its scene afresh and cannot be affected by another.
const std::map<std::string, SceneMaker>& scenes() {
  static const std::map<std::string, SceneMaker> all = {
      {"solid_rects",
       [](Scene& s) {
         add(s, NodeType::Rectangle, s.t.page, 4, 4, 16, 16, {solid(1, 0, 0)});
         // This opacity belongs to the paint, while the ellipse below sets it on the layer, which
         // the exporter writes on the group. The two squares overlap from 12 to 20 on both axes,
         // so blending shows there.
         doc::Paint half = solid(0, 0, 1);
         half.opacity = 0.5f;
         add(s, NodeType::Rectangle, s.t.page, 12, 12, 16, 16, {half});
         const auto e = add(s, NodeType::Ellipse, s.t.page, 34, 2, 28, 20, {solid(0, 0.6f, 0.2f)});
         s.t.edit(e).opacity = 0.7f;
       }},
      {"strokes",
       [](Scene& s) {
         // The line at y 40 with weight 4 covers 38 to 42, which the default height of 32 would
         // cut off.
         s.h = 48;
         const auto inside = add(s, NodeType::Rectangle, s.t.page, 4, 4, 24, 24, {solid(0.9f, 0.9f, 0.9f)});
         s.t.edit(inside).strokes = {solid(0, 0, 0)};
         s.t.edit(inside).stroke.mut().weight = 3;
         s.t.edit(inside).cold_mut().corners.radii = {6, 6, 6, 6};
         const auto sides = add(s, NodeType::Rectangle, s.t.page, 36, 4, 24, 24, {solid(0.9f, 0.9f, 0.9f)});
         s.t.edit(sides).strokes = {solid(0.8f, 0, 0)};
         // Two sides get a weight of 4 and two get none. SVG has a single stroke width per shape,
         // so this cannot be exported as one plain stroke.
         s.t.edit(sides).stroke.mut().sides = std::array<double, 4>{0, 4, 0, 4};
         // A line has no height and is never filled, so its stroke is all there is to compare.
         const auto line = add(s, NodeType::Line, s.t.page, 4, 40, 56, 0, {});
         s.t.edit(line).strokes = {solid(0, 0, 0.8f)};
         s.t.edit(line).stroke.mut().weight = 4;
         s.t.edit(line).stroke.mut().align = doc::StrokeAlign::Center;
         // Dash and gap repeat every 12 units; over a length of 56 that fits four times and leaves
         // 8, the length of one more dash.
         s.t.edit(line).stroke.mut().dashes = {8, 4};
       }},
      {"gradients",
       [](Scene& s) {
         doc::Gradient g;
         // The last stop is partly transparent, so the scene covers stop alpha as well as colour.
         g.stops = {{0, rgb(1, 0, 0)}, {1, rgb(0, 0, 1, 0.3f)}};
         g.from = {0, 0.5};
         g.to = {1, 0.5};
         g.width = {0, 1};
         add(s, NodeType::Rectangle, s.t.page, 2, 2, 28, 28, {doc::Paint{g}});
         // The same gradient object is reused, so kind, handles and stops are all overwritten; the
         // first rectangle holds its own paint by now.
         g.kind = doc::GradientKind::Radial;
         g.from = {0.5, 0.5};
         g.to = {1, 0.5};
         g.width = {0.5, 1};
         // The last stop sits at 0.6, so the area between it and the edge tests how the colour
         // continues past the final stop.
         g.stops = {{0, rgb(1, 1, 0)}, {0.6f, rgb(0, 0.5f, 0)}};
         add(s, NodeType::Ellipse, s.t.page, 34, 2, 28, 28, {doc::Paint{g}});
       }},
      {"clips_and_masks",
       [](Scene& s) {
         const auto frame = add(s, NodeType::Frame, s.t.page, 2, 2, 28, 28, {solid(0.9f, 0.9f, 1)});
         s.t.edit(frame).cold_mut().corners.radii = {8, 8, 8, 8};
         // The ellipse reaches 40 in the frame's coordinates while the frame ends at 28, so the
         // rounded content clip has something to cut.
         add(s, NodeType::Ellipse, frame, 10, 10, 30, 30, {solid(1, 0.5f, 0)});
         const auto group = s.t.add(NodeType::Group, s.t.page, 34, 2, 28, 28);
         // The mask has to be added before the two rectangles: the run it opens covers the
         // siblings that come after it.
         const auto mask = add(s, NodeType::Ellipse, group, 0, 0, 28, 28, {solid(0, 0, 0)});
         s.t.edit(mask).is_mask = true;
         add(s, NodeType::Rectangle, group, 0, 0, 28, 14, {solid(1, 0, 0)});
         add(s, NodeType::Rectangle, group, 0, 14, 28, 14, {solid(0, 0, 1)});
       }},
      {"blends",
       [](Scene& s) {
         add(s, NodeType::Rectangle, s.t.page, 2, 2, 40, 28, {solid(0.2f, 0.6f, 1)});
         const auto m = add(s, NodeType::Ellipse, s.t.page, 20, 4, 40, 24, {solid(1, 0.8f, 0)});
         s.t.edit(m).blend = doc::BlendMode::Multiply;
       }},
      {"drop_shadows",
       [](Scene& s) {
         s.h = 48;
         // The looser limits described above are set for this scene alone. The pale background
         // rectangle makes shadows blend with something other than the white both pictures are
         // laid over.
         s.channel_tolerance = 48;
         s.allowed = 0.03;
         add(s, NodeType::Rectangle, s.t.page, 0, 0, 64, 48, {solid(0.95f, 0.95f, 0.9f)});
         const auto soft = add(s, NodeType::Rectangle, s.t.page, 4, 4, 20, 16, {solid(1, 1, 1)});
         s.t.edit(soft).cold_mut().effects = {shadow(false, rgb(0, 0, 0, 0.5f), {2, 3}, 4, 0)};
         // The fill is half transparent, so whatever the spread shadow leaves beneath the shape
         // shows through it.
         const auto spread = add(s, NodeType::Rectangle, s.t.page, 36, 6, 20, 14, {solid(0.2f, 0.6f, 1, 0.5f)});
         s.t.edit(spread).cold_mut().effects = {shadow(false, rgb(0.8f, 0, 0, 1), {0, 0}, 2, 3)};
         const auto faded = add(s, NodeType::Ellipse, s.t.page, 38, 26, 18, 18, {solid(0.3f, 0.7f, 0.3f)});
         // Layer opacity has to fade the shape and its shadow together as one picture, not each on
         // its own.
         s.t.edit(faded).opacity = 0.5f;
         s.t.edit(faded).cold_mut().effects = {shadow(false, rgb(0, 0, 0, 1), {2, 2}, 2, 0)};
       }},
      {"inner_shadows_and_blur",
       [](Scene& s) {
         const auto r = add(s, NodeType::Rectangle, s.t.page, 4, 4, 24, 24, {solid(0.9f, 0.9f, 1)});
         s.t.edit(r).cold_mut().effects = {shadow(true, rgb(0, 0, 0.3f, 0.7f), {2, 2}, 4, 1)};
         const auto b = add(s, NodeType::Ellipse, s.t.page, 36, 4, 24, 24, {solid(0.8f, 0.2f, 0.4f)});
         doc::LayerBlur blur;
         blur.radius = 3;
         s.t.edit(b).cold_mut().effects = {doc::Effect{blur}};
       }},
      {"raster_fallbacks",
       [](Scene& s) {
         // A texture and a progressive blur are embedded as pictures of the
         // renderer itself, so they match closely.
         const auto tex = add(s, NodeType::Rectangle, s.t.page, 4, 4, 24, 24, {solid(0.1f, 0.3f, 0.8f)});
         doc::Texture texture;
         s.t.edit(tex).cold_mut().effects = {doc::Effect{texture}};
         const auto stripes = add(s, NodeType::Frame, s.t.page, 36, 2, 24, 28, {solid(1, 1, 1)});
         // The bars start at 2, 6 and so on up to 22, each 2 wide, so the last one ends flush with
         // the frame's edge at 24. Their sharp edges make the changing blur visible.
         for (int i = 0; i < 6; ++i) add(s, NodeType::Rectangle, stripes, 2 + i * 4, 0, 2, 28, {solid(0, 0, 0)});
         doc::LayerBlur progressive;
         progressive.blur_type = doc::BlurType::Progressive;
         progressive.radius = 6;
         s.t.edit(stripes).cold_mut().effects = {doc::Effect{progressive}};
       }},
      {"images_and_patterns",
       [](Scene& s) {
         auto pixels = render::PixelBuffer::make(4, 4).value();
         for (std::uint32_t y = 0; y < 4; ++y) {
           for (std::uint32_t x = 0; x < 4; ++x) {
             std::uint8_t* p = pixels.row(y) + x * 4;
             // The left two columns are red and the right two blue, all opaque, so a mirrored or
             // shifted image would show up as a mismatch.
             p[0] = x < 2 ? 255 : 0;
             p[2] = x < 2 ? 0 : 255;
             p[3] = 255;
           }
         }
         const auto png = render::encode_png(pixels).value();
         // The paint below finds its bytes through this name, so both must use the same key.
         s.t.doc.images.insert_or_assign("pic", doc::ImageValue{4, 4, std::make_shared<const std::vector<std::uint8_t>>(png)});
         doc::ImagePaint image;
         image.image = "pic";
         add(s, NodeType::Rectangle, s.t.page, 2, 2, 28, 28, {doc::Paint{image}});
         // The pattern's source lies outside the exported area.
         const auto dot = add(s, NodeType::Ellipse, s.t.page, 100, 100, 6, 6, {solid(0, 0.6f, 0.2f)});
         doc::PatternPaint pattern;
         pattern.source = dot;
         // Fills are painted in list order, so the pattern lies over the pale solid fill.
         add(s, NodeType::Rectangle, s.t.page, 34, 2, 28, 28, {solid(1, 1, 0.8f), doc::Paint{pattern}});
       }},
      {"text",
       [](Scene& s) {
         // Text elements drawn by another renderer with the same built-in
         // font found by name: only edge coverage differs.
         const auto id = s.t.add(NodeType::Text, s.t.page, 2, 2, 60, 28);
         auto* text = s.t.edit(id).as<doc::NodeKind::Text>();
         text->characters = "Hi\nSVG";
         text->style.font_size = 12;
         // With automatic sizing off, the layer keeps its 60 by 28 box whatever the text measures.
         text->auto_resize = doc::TextAutoResize::None;
         s.t.edit(id).fills = {solid(0, 0, 0)};
       }},
  };
  return all;
}

using base::testing::ToolRun;
ToolRun run(const std::string& command) { return base::testing::run_tool(command); }

// A file that cannot be opened gives an empty vector rather than an error.
std::vector<std::uint8_t> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Premultiplied RGBA over white, opaque.
using render::testing::mismatch;
using render::testing::over_white;

class SvgGolden : public ::testing::TestWithParam<std::string> {};

// The scene is exported to SVG, rendered by the external tool, decoded, and compared with the
// renderer's own picture of the same layer ids and region.
TEST_P(SvgGolden, RsvgMatchesRasterRender) {
  Scene s;
  // The maker has to run before the ids and the region are taken, since it adds the layers and may
  // change the height.
  scenes().at(GetParam())(s);
  const std::vector<doc::NodeId> ids = s.t.doc.node(s.t.page)->children;
  SvgExportOptions o;
  o.region = geom::Bounds{0, 0, s.w, s.h};
  const std::string svg = testing::export_ok(s.t.doc, ids, o);

  const auto dir = std::filesystem::temp_directory_path() / ("sketvane-svgx-" + GetParam());
  // The scene name keeps the scenes' files apart when several tests run at once.
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "in.svg", std::ios::binary) << svg; }
  // The stream above is a temporary, so the SVG is flushed and closed before the tool opens it.
  const ToolRun r = run("rsvg-convert -z " + std::to_string(static_cast<int>(kScale)) + " -o " + (dir / "out.png").string() +
                    " " + (dir / "in.svg").string());
  ASSERT_EQ(r.status, 0) << r.output;
  const auto decoded = render::decode_image(read_file(dir / "out.png"), doc::ColorProfile::Srgb);
  ASSERT_TRUE(decoded);
  // The raster side gets the same text services the exporter uses, so a difference in text comes
  // from drawing and not from layout.
  const auto ours = render::render_pixmap(s.t.doc, ids, *o.region, kScale, 0, &export_detail::svg_text_services());
  ASSERT_TRUE(ours);
  const double bad = mismatch(over_white(decoded->pixmap), over_white(*ours), s.channel_tolerance);
  RecordProperty("mismatch", std::to_string(bad));
  EXPECT_LE(bad, s.allowed) << GetParam() << ": " << bad << " of the pixels differ; files in " << dir;
  // The files are deleted only on success; after a failure the SVG and the tool's PNG stay for
  // inspection.
  if (bad <= s.allowed) std::filesystem::remove_all(dir);
}

// No name generator is given, so tests are numbered in the map's alphabetical order: "blends" is 0
// and "clips_and_masks" is 1. Adding a scene can renumber the ones after it.
INSTANTIATE_TEST_SUITE_P(Scenes, SvgGolden, ::testing::ValuesIn([] {
                           std::vector<std::string> names;
                           for (const auto& [name, maker] : scenes()) names.push_back(name);
                           return names;
                         }()));

}  // namespace
}  // namespace sketvane::svg
