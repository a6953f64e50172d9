// Filter graphs recognised as shadows and blurs, and the ones refused.

#include <gtest/gtest.h>

#include "geom/segment.hpp"
#include "svg/import/svg_import_p.hpp"
#include "svg/import/import_test_support.hpp"

namespace sketvane::svg {
namespace {

using testing::bytes_of;

// The effects of the filters of the first group of a document whose <defs>
// hold `filters` and whose group uses `use` (a filter property value).
std::optional<std::vector<doc::Effect>> effects_of(const std::string& filters, const std::string& use,
                                                   const geom::Transform& t = {}) {
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><defs>" + filters +
                          "</defs><g filter='" + use + "'><rect width='10' height='10'/></g></svg>";
  SvgReaderOptions options;
  auto tree = read_svg_tree(bytes_of(svg), options);
  EXPECT_TRUE(tree.has_value());
  if (!tree || (*tree)->root.children.empty()) return std::nullopt;
  const auto& g = std::get<SvgGroup>((*tree)->root.children.front().value);
  return svg_filters_to_effects(g.filters, t);
}

const doc::Shadow& shadow_of(const doc::Effect& e) {
  if (const auto* d = std::get_if<doc::DropShadow>(&e.kind)) return *d;
  return std::get<doc::InnerShadow>(e.kind);
}

const char* kDropChain =
    "<filter id='f'>"
    "<feFlood flood-opacity='0' result='bg'/>"
    "<feColorMatrix in='SourceAlpha' type='matrix' values='0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 127 0' result='hard'/>"
    "<feOffset dy='4'/>"
    "<feGaussianBlur stdDeviation='2'/>"
    "%OUT%"
    "<feColorMatrix type='matrix' values='0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.25 0'/>"
    "<feBlend mode='normal' in2='bg' result='shadow'/>"
    "<feBlend mode='normal' in='SourceGraphic' in2='shadow'/>"
    "</filter>";

std::string drop_chain(bool out) {
  std::string s = kDropChain;
  s.replace(s.find("%OUT%"), 5, out ? "<feComposite in2='hard' operator='out'/>" : "");
  return s;
}

TEST(SvgFilters, DropShadowChain) {
  auto knocked = effects_of(drop_chain(true), "url(#f)");
  ASSERT_TRUE(knocked.has_value());
  ASSERT_EQ(knocked->size(), 1u);
  ASSERT_TRUE(std::holds_alternative<doc::DropShadow>((*knocked)[0].kind));
  const doc::Shadow& s = shadow_of((*knocked)[0]);
  EXPECT_EQ(s.color, (doc::Color{0, 0, 0, 0.25f}));
  EXPECT_EQ(s.offset, (geom::Point{0, 4}));
  EXPECT_DOUBLE_EQ(s.radius, 4);
  EXPECT_DOUBLE_EQ(s.spread, 0);
  EXPECT_FALSE(s.show_behind);

  auto behind = effects_of(drop_chain(false), "url(#f)");
  ASSERT_TRUE(behind.has_value());
  ASSERT_EQ(behind->size(), 1u);
  EXPECT_TRUE(shadow_of((*behind)[0]).show_behind);
}

TEST(SvgFilters, InnerShadowChain) {
  const std::string f =
      "<filter id='f'>"
      "<feFlood flood-opacity='0' result='bg'/>"
      "<feBlend mode='normal' in='SourceGraphic' in2='bg' result='shape'/>"
      "<feColorMatrix in='SourceAlpha' type='matrix' values='0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 127 0' result='hard'/>"
      "<feOffset dx='1' dy='2'/>"
      "<feGaussianBlur stdDeviation='1.5'/>"
      "<feComposite in2='hard' operator='arithmetic' k2='-1' k3='1'/>"
      "<feColorMatrix type='matrix' values='0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0.5 0'/>"
      "<feBlend mode='normal' in2='shape'/>"
      "</filter>";
  auto e = effects_of(f, "url(#f)");
  ASSERT_TRUE(e.has_value());
  ASSERT_EQ(e->size(), 1u);
  ASSERT_TRUE(std::holds_alternative<doc::InnerShadow>((*e)[0].kind));
  const doc::Shadow& s = shadow_of((*e)[0]);
  EXPECT_EQ(s.color, (doc::Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(s.offset, (geom::Point{1, 2}));
  EXPECT_DOUBLE_EQ(s.radius, 3);
  EXPECT_FALSE(s.show_behind);
}

TEST(SvgFilters, ShadowCutFromTheSourceGraphic) {
  // A drawing program's drop shadow: its flood cut by SourceGraphic (whose
  // alpha is all `in` reads), blurred, moved and laid under the shape.
  const std::string f =
      "<filter id='f'>"
      "<feFlood flood-opacity='0.5' flood-color='rgb(0,0,0)' result='flood'/>"
      "<feComposite in='flood' in2='SourceGraphic' operator='in' result='composite1'/>"
      "<feGaussianBlur in='composite1' stdDeviation='2' result='blur'/>"
      "<feOffset dx='4' dy='4' result='offset'/>"
      "<feComposite in='SourceGraphic' in2='offset' operator='over'/>"
      "</filter>";
  auto e = effects_of(f, "url(#f)");
  ASSERT_TRUE(e.has_value());
  ASSERT_EQ(e->size(), 1u);
  ASSERT_TRUE(std::holds_alternative<doc::DropShadow>((*e)[0].kind));
  const doc::Shadow& s = shadow_of((*e)[0]);
  EXPECT_EQ(s.color, (doc::Color{0, 0, 0, 0.5f}));
  EXPECT_EQ(s.offset, (geom::Point{4, 4}));
  EXPECT_DOUBLE_EQ(s.radius, 4);
  EXPECT_TRUE(s.show_behind);
  // Cut away under the shape by `out` against the source graphic.
  const std::string knocked =
      "<filter id='f'><feGaussianBlur in='SourceAlpha' stdDeviation='1'/><feOffset dy='2'/>"
      "<feComposite in2='SourceGraphic' operator='out' result='s'/>"
      "<feMerge><feMergeNode in='s'/><feMergeNode in='SourceGraphic'/></feMerge></filter>";
  auto k = effects_of(knocked, "url(#f)");
  ASSERT_TRUE(k.has_value());
  ASSERT_EQ(k->size(), 1u);
  EXPECT_FALSE(shadow_of((*k)[0]).show_behind);
  // The blurred source graphic's colours are not its alpha: still refused.
  EXPECT_FALSE(effects_of("<filter id='f'><feFlood result='c'/><feGaussianBlur in='SourceGraphic' stdDeviation='1' "
                          "result='b'/><feComposite in='c' in2='b' operator='in'/></filter>",
                          "url(#f)")
                   .has_value());
}

TEST(SvgFilters, RegionsCutOnlyWhatReachesPastThem) {
  // Whether the filtered group of a 50 x 40 rectangle gets a clip path of
  // the filter's region.
  auto clipped = [](const std::string& filter) {
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'><defs>" + filter +
                            "</defs><rect x='10' y='10' width='50' height='40' filter='url(#f)'/></svg>";
    SvgReaderOptions options;
    auto tree = read_svg_tree(bytes_of(svg), options);
    EXPECT_TRUE(tree.has_value());
    if (!tree || (*tree)->root.children.empty()) return std::optional<geom::Bounds>{};
    const auto& g = std::get<SvgGroup>((*tree)->root.children.front().value);
    if (!g.clip_path) return std::optional<geom::Bounds>{};
    const auto& rect = std::get<SvgPath>(g.clip_path->root->children.front().value);
    return geom::path_bounding_box(rect.data);
  };
  const std::string shadow = "<feGaussianBlur in='SourceAlpha' stdDeviation='2'/><feOffset dx='12' dy='10'/>";
  // The default region, the box grown by a tenth, cuts a shadow cast 12 away.
  auto far = clipped("<filter id='f'>" + shadow + "</filter>");
  ASSERT_TRUE(far.has_value());
  EXPECT_NEAR(far->x0, 5, 1e-9);
  EXPECT_NEAR(far->x1, 65, 1e-9);
  EXPECT_NEAR(far->y0, 6, 1e-9);
  EXPECT_NEAR(far->y1, 54, 1e-9);
  // A region wide enough for it cuts nothing: no clip.
  EXPECT_FALSE(clipped("<filter id='f' x='-50%' y='-50%' width='200%' height='200%'>" + shadow + "</filter>"));
  // A region in user space, in numbers rather than percentages.
  auto user = clipped("<filter id='f' filterUnits='userSpaceOnUse' x='0' y='0' width='40' height='30'>"
                      "<feGaussianBlur stdDeviation='1'/></filter>");
  ASSERT_TRUE(user.has_value());
  EXPECT_NEAR(user->x1, 40, 1e-9);
  EXPECT_NEAR(user->y1, 30, 1e-9);
  auto numbers = clipped("<filter id='f' x='0' y='0' width='0.5' height='1'><feOffset dx='1'/></filter>");
  ASSERT_TRUE(numbers.has_value());
  EXPECT_NEAR(numbers->x1, 35, 1e-9);
  // A region without area, or an unbounded filter function, is left alone.
  EXPECT_FALSE(clipped("<filter id='f' width='0'><feOffset dx='30'/></filter>"));
}

TEST(SvgFilters, PrimitiveSubregions) {
  // The filtered group of a 50 x 40 rectangle at (10, 10) in a 200 x 100
  // drawing: its effects and the rectangle it is cut to.
  struct Read {
    std::optional<std::vector<doc::Effect>> effects;
    std::optional<geom::Bounds> cut;
    bool drawn = false;
  };
  auto read = [](const std::string& filter) {
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'><defs>" + filter +
                            "</defs><rect x='10' y='10' width='50' height='40' filter='url(#f)'/></svg>";
    SvgReaderOptions options;
    auto tree = read_svg_tree(bytes_of(svg), options);
    Read out;
    if (!tree || (*tree)->root.children.empty()) return out;
    out.drawn = true;
    const auto& g = std::get<SvgGroup>((*tree)->root.children.front().value);
    out.effects = svg_filters_to_effects(g.filters, {});
    if (g.clip_path) out.cut = geom::path_bounding_box(std::get<SvgPath>(g.clip_path->root->children.front().value).data);
    return out;
  };
  auto expect_cut = [](const Read& r, double x0, double y0, double x1, double y1, const char* what) {
    ASSERT_TRUE(r.cut.has_value()) << what;
    EXPECT_NEAR(r.cut->x0, x0, 1e-9) << what;
    EXPECT_NEAR(r.cut->y0, y0, 1e-9) << what;
    EXPECT_NEAR(r.cut->x1, x1, 1e-9) << what;
    EXPECT_NEAR(r.cut->y1, y1, 1e-9) << what;
  };
  // A blur kept to a band in user space: its percentages are of the
  // viewport, the sides it leaves out are the filter region's.
  auto band = read("<filter id='f'><feGaussianBlur stdDeviation='2' x='10%' width='15'/></filter>");
  ASSERT_TRUE(band.effects.has_value());
  expect_cut(band, 20, 6, 35, 54, "user space band");
  // In the box's units: sides and lengths are shares of the box, so the
  // offset of 0.1 is 5 units and the subregion the left half.
  auto half = read("<filter id='f' primitiveUnits='objectBoundingBox'>"
                   "<feGaussianBlur in='SourceAlpha' stdDeviation='0.04'/><feOffset dx='0.1'/>"
                   "<feMerge x='0' width='0.5'><feMergeNode/><feMergeNode in='SourceGraphic'/></feMerge></filter>");
  ASSERT_TRUE(half.effects.has_value());
  ASSERT_EQ(half.effects->size(), 1u);
  EXPECT_NEAR(shadow_of((*half.effects)[0]).offset.x, 5, 1e-6);
  EXPECT_NEAR(shadow_of((*half.effects)[0]).radius, 2 * (0.04 * 50 + 0.04 * 40) / 2, 1e-6);
  expect_cut(half, 10, 6, 35, 54, "box units");
  // A merge's subregion cuts the shadow and the shape alike: one cut.
  auto merged = read("<filter id='f'><feGaussianBlur in='SourceAlpha' stdDeviation='1'/><feOffset dx='3'/>"
                     "<feMerge y='20' height='10'><feMergeNode/><feMergeNode in='SourceGraphic'/></feMerge></filter>");
  ASSERT_TRUE(merged.effects.has_value());
  expect_cut(merged, 5, 20, 65, 30, "merge");
  // The offset's default subregion is its input's, and it moves what that
  // band let through: the band less the 5 units it moved out of.
  auto inherited = read("<filter id='f'><feGaussianBlur stdDeviation='1' y='20' height='10'/>"
                        "<feOffset dy='5'/></filter>");
  expect_cut(inherited, 5, 25, 65, 30, "inherited");
  // Only the shadow is cut, not the shape it is laid under: no one clip of
  // the layer does that, so the filter is refused (drawn without it).
  auto apart = read("<filter id='f'><feGaussianBlur in='SourceAlpha' stdDeviation='1'/><feOffset dx='3' y='20' "
                    "height='10'/><feMerge><feMergeNode/><feMergeNode in='SourceGraphic'/></feMerge></filter>");
  EXPECT_TRUE(apart.drawn);
  EXPECT_FALSE(apart.effects.has_value());
  // Subregions outside the filter region leave nothing: the element is
  // not drawn.
  EXPECT_FALSE(read("<filter id='f'><feOffset dx='1' y='80' height='10'/></filter>").drawn);
}

TEST(SvgFilters, SpreadBlurAndTransforms) {
  struct Case {
    std::string filter;
    geom::Transform t;
    std::string kind;
    double radius;
    double spread;
    geom::Point offset;
  };
  const std::string morph_pre = "<filter id='f'><feMorphology in='SourceAlpha' operator='";
  const std::string morph_post =
      "' radius='2'/><feOffset dx='3'/><feMerge><feMergeNode/><feMergeNode in='SourceGraphic'/></feMerge></filter>";
  const Case cases[] = {
      {morph_pre + "dilate" + morph_post, {}, "drop", 0, 2, {3, 0}},
      {morph_pre + "erode" + morph_post, {}, "drop", 0, -2, {3, 0}},
      {"<filter id='f'><feGaussianBlur stdDeviation='3'/></filter>", {}, "blur", 6, 0, {}},
      {"<filter id='f'><feGaussianBlur stdDeviation='3'/><feGaussianBlur stdDeviation='4'/></filter>", {}, "blur", 10,
       0, {}},
      {"<filter id='f'><feDropShadow dx='2' dy='3' stdDeviation='1 3'/></filter>", {}, "drop", 4, 0, {2, 3}},
      {"<filter id='f'><feDropShadow dx='2' dy='3' stdDeviation='1 3'/></filter>", {2, 0, 0, 2, 5, 5}, "drop", 8, 0,
       {4, 6}},
      {"<filter id='f'><feDropShadow dx='2' dy='0' stdDeviation='1'/></filter>", {0, 1, -1, 0, 0, 0}, "drop", 2, 0,
       {0, 2}},
  };
  for (const Case& c : cases) {
    auto e = effects_of(c.filter, "url(#f)", c.t);
    ASSERT_TRUE(e.has_value()) << c.filter;
    ASSERT_EQ(e->size(), 1u) << c.filter;
    if (c.kind == "blur") {
      ASSERT_TRUE(std::holds_alternative<doc::LayerBlur>((*e)[0].kind));
      EXPECT_DOUBLE_EQ(std::get<doc::LayerBlur>((*e)[0].kind).radius, c.radius);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<doc::DropShadow>((*e)[0].kind)) << c.filter;
    const doc::Shadow& s = shadow_of((*e)[0]);
    EXPECT_NEAR(s.radius, c.radius, 1e-9) << c.filter;
    EXPECT_DOUBLE_EQ(s.spread, c.spread);
    EXPECT_NEAR(s.offset.x, c.offset.x, 1e-9);
    EXPECT_NEAR(s.offset.y, c.offset.y, 1e-9);
    EXPECT_TRUE(s.show_behind);
  }
}

TEST(SvgFilters, RefusedGraphs) {
  std::string many = "<filter id='f'>";
  for (int i = 0; i < 64; ++i) many += "<feOffset dx='0' dy='0'/>";
  many += "<feTurbulence/></filter>";
  struct Case {
    std::string filters;
    std::string use;
    bool accepted;
    std::size_t effects;
  };
  const Case cases[] = {
      {"<filter id='f'><feFlood flood-opacity='0.5'/></filter>", "url(#f)", false, 0},
      {"<filter id='f'><feGaussianBlur stdDeviation='1'/><feTurbulence/></filter>", "url(#f)", false, 0},
      {"<filter id='f'><feBlend mode='multiply' in2='SourceGraphic'/></filter>", "url(#f)", false, 0},
      {"<filter id='f'><feOffset dx='1'/></filter>", "url(#f)", false, 0},
      {"<filter id='f'><feComposite in='SourceGraphic' in2='SourceAlpha' operator='xor'/></filter>", "url(#f)", false,
       0},
      {"<filter id='f'><feOffset in='nowhere'/></filter>", "url(#f)", false, 0},
      {many, "url(#f)", true, 0},  // the 65th primitive is never looked at
      {"<filter id='f'></filter>", "url(#f)", true, 0},
      {"<filter id='a'><feGaussianBlur stdDeviation='1'/></filter><filter id='b'><feDropShadow/></filter>",
       "url(#a) url(#b)", true, 2},
      {"<filter id='a'><feGaussianBlur stdDeviation='1'/></filter><filter id='b'><feTile/></filter>",
       "url(#a) url(#b)", false, 0},
  };
  for (const Case& c : cases) {
    auto e = effects_of(c.filters, c.use);
    EXPECT_EQ(e.has_value(), c.accepted) << c.filters;
    if (e) { EXPECT_EQ(e->size(), c.effects) << c.filters; }
  }
}

}  // namespace
}  // namespace sketvane::svg
