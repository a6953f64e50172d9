// Groups, clip paths, masks, naming and the walk's limits.

#include <gtest/gtest.h>

#include "svg/import/import_test_support.hpp"
#include "svg/import/svg_import_p.hpp"

namespace sketvane::svg {
namespace {

using testing::import_text;
using testing::svg_doc;

// The two halves differ in the group's id: with one, finish_svg_group keeps the group and fits it
// to the rectangle; without one, the group is folded into its child.
TEST(SvgGroups, NamedGroupStaysAnonymousGroupUnwraps) {
  const auto named = import_text(svg_doc("<g id='Badge' opacity='0.5'><rect x='10' y='20' width='30' height='5'/></g>"));
  ASSERT_EQ(named.count(), 1u);
  const doc::Node& g = named.child(0);
  EXPECT_TRUE(g.is(doc::NodeType::Group));
  EXPECT_EQ(g.name, "Badge");
  EXPECT_FLOAT_EQ(g.opacity, 0.5f);
  // Fitted to its content.
  EXPECT_EQ(g.transform, (geom::Transform{1, 0, 0, 1, 10, 20}));
  EXPECT_DOUBLE_EQ(g.width, 30);
  EXPECT_DOUBLE_EQ(g.height, 5);

  // Both opacities end up on the rectangle, 0.5 * 0.5 = 0.25, and its place in the drawing must
  // not change when the group goes.
  const auto anon = import_text(svg_doc("<g opacity='0.5'><rect x='10' y='20' width='30' height='5' opacity='0.5'/></g>"));
  ASSERT_EQ(anon.count(), 1u);
  const doc::Node& r = anon.child(0);
  EXPECT_TRUE(r.is(doc::NodeType::Rectangle));
  EXPECT_FLOAT_EQ(r.opacity, 0.25f);
  EXPECT_EQ(r.transform, (geom::Transform{1, 0, 0, 1, 10, 20}));
}

// The group has an id so that it survives as a layer. Unwrapped, it would leave the rectangle as
// the first child, and the plain modes of the first two cases would be lost.
TEST(SvgGroups, BlendModes) {
  struct Case {
    std::string style;
    doc::BlendMode blend;
  };
  const Case cases[] = {
      {"", doc::BlendMode::PassThrough},
      {"isolation:isolate", doc::BlendMode::Normal},
      {"mix-blend-mode:multiply", doc::BlendMode::Multiply},
      {"mix-blend-mode:color-dodge", doc::BlendMode::ColorDodge},
      {"mix-blend-mode:luminosity", doc::BlendMode::Luminosity},
  };
  for (const Case& c : cases) {
    const auto r = import_text(svg_doc("<g id='g' style='" + c.style + "'><rect width='5' height='5'/></g>"));
    ASSERT_EQ(r.count(), 1u);
    EXPECT_EQ(r.child(0).blend, c.blend) << c.style;
  }
}

TEST(SvgLayerName, DecodesHexEscapes) {
  struct Case {
    std::string id;
    std::string name;
  };
  // After the decodable ids come those that must stay as written: a control code, a letter that is
  // no hex digit, a sign, and an escape without its closing underscore. In the last one the first
  // `_x` opens no escape, and the scan must still find `_x41_` right behind it.
  const Case cases[] = {
      {"", "Group"},
      {"Top_x20_bar", "Top bar"},
      {"a_x2B_b", "a+b"},
      {"e_xE9_", "e\xC3\xA9"},
      {"ctl_x0A_x", "ctl_x0A_x"},
      {"bad_xG1_", "bad_xG1_"},
      {"sign_x+1_", "sign_x+1_"},
      {"open_x20", "open_x20"},
      {"_x_x41_", "_xA"},
  };
  for (const Case& c : cases) EXPECT_EQ(svg_layer_name(c.id, "Group"), c.name) << c.id;
}

// Content from 10 to 30 lies within a clip from 0 to 50, so no mask layer is made and the
// rectangle is the group's one child.
TEST(SvgGroups, RectangularClipThatCoversIsDropped) {
  const auto covers = import_text(svg_doc(
      "<clipPath id='c'><rect x='0' y='0' width='50' height='50'/></clipPath>"
      "<g id='g' clip-path='url(#c)'><rect x='10' y='10' width='20' height='20'/></g>"));
  ASSERT_EQ(covers.count(), 1u);
  EXPECT_EQ(covers.child(0).name, "g");
  ASSERT_EQ(covers.child(0).children.size(), 1u);
  EXPECT_FALSE(covers.node(covers.child(0).children[0]).is_mask);

  // Each of these fails a different check in clip_covers_group: content starting at 10 lies
  // outside a clip from 15 to 25, a corner radius isn't 0, and a turn by 10 degrees leaves b and c
  // nonzero.
  const char* kept[] = {
      "<rect x='15' y='15' width='10' height='10'/>",             // smaller
      "<rect x='0' y='0' width='50' height='50' rx='5'/>",        // rounded
      "<rect x='0' y='0' width='50' height='50' transform='rotate(10)'/>",  // rotated
  };
  for (const char* clip : kept) {
    const auto r = import_text(svg_doc(std::string("<clipPath id='c'>") + clip +
                                       "</clipPath><g id='g' clip-path='url(#c)'><rect x='10' y='10' width='20' "
                                       "height='20'/></g>"));
    ASSERT_EQ(r.count(), 1u) << clip;
    const doc::Node& g = r.child(0);
    EXPECT_EQ(g.name, "g");
    // The mask and the rectangle. A clip that was wrongly dropped would leave one child here.
    ASSERT_EQ(g.children.size(), 2u) << clip;
    const doc::Node& mask = r.node(g.children[0]);
    EXPECT_TRUE(mask.is_mask);
    // Set on the holder group first; finish_svg_group must carry it over to the shape together
    // with is_mask.
    EXPECT_EQ(mask.mask_type, doc::MaskType::Vector);
    // The anonymous "Clip path" holder was unwrapped onto the shape itself.
    EXPECT_FALSE(mask.is(doc::NodeType::Group)) << clip;
  }
}

// Checks the full nesting that import_child_group builds when clip, mask and filter meet in one
// group. The filter region is widened to leave room for the blur, so the region adds no cut of its
// own to the layers counted here.
TEST(SvgGroups, ClipMaskAndFilterOrder) {
  const auto r = import_text(svg_doc(
      "<clipPath id='c'><circle cx='20' cy='20' r='20'/></clipPath>"
      "<mask id='m'><rect width='100' height='100' fill='white'/></mask>"
      "<filter id='f' x='-50%' y='-50%' width='200%' height='200%'><feGaussianBlur stdDeviation='2'/></filter>"
      "<g id='L' clip-path='url(#c)' mask='url(#m)' filter='url(#f)'>"
      "<rect width='30' height='30'/><rect x='5' width='30' height='30'/></g>"));
  ASSERT_EQ(r.count(), 1u);
  const doc::Node& L = r.child(0);
  EXPECT_EQ(L.name, "L");
  // The clip and the group that holds the mask; the content isn't a direct child at this level.
  ASSERT_EQ(L.children.size(), 2u);
  EXPECT_TRUE(r.node(L.children[0]).is_mask);  // the clip path
  const doc::Node& holder = r.node(L.children[1]);
  EXPECT_EQ(holder.name, "Mask group");
  ASSERT_EQ(holder.children.size(), 2u);
  const doc::Node& mask = r.node(holder.children[0]);
  EXPECT_TRUE(mask.is_mask);
  // The mask names no type, and SVG's default is luminance.
  EXPECT_EQ(mask.mask_type, doc::MaskType::Luminance);
  const doc::Node& content = r.node(holder.children[1]);
  EXPECT_EQ(content.name, "Group");
  ASSERT_EQ(content.cold().effects.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<doc::LayerBlur>(content.cold().effects[0].kind));
  // Two rectangles keep this anonymous group from being unwrapped, so the blur can be checked on
  // the group itself.
  EXPECT_EQ(content.children.size(), 2u);
}

TEST(SvgGroups, ClipPathAndFilterRegionBothCut) {
  // The blur reaches past the filter's default region, which cuts it; the
  // clip path then cuts what is left. The region's cut sits inside, with
  // the effect, under the clip path.
  const auto r = import_text(svg_doc(
      "<clipPath id='c'><rect width='100' height='20'/></clipPath>"
      "<filter id='f'><feGaussianBlur stdDeviation='4'/></filter>"
      "<rect id='R' x='10' y='10' width='40' height='30' clip-path='url(#c)' filter='url(#f)'/>"));
  ASSERT_EQ(r.count(), 1u);
  const doc::Node& outer = r.child(0);
  ASSERT_EQ(outer.children.size(), 2u);
  const doc::Node& clip = r.node(outer.children[0]);
  EXPECT_TRUE(clip.is_mask);
  EXPECT_NEAR(clip.height, 20, 1e-9);  // the clip path's rectangle
  const doc::Node& inner = r.node(outer.children[1]);
  ASSERT_EQ(inner.children.size(), 2u);
  const doc::Node& region = r.node(inner.children[0]);
  EXPECT_TRUE(region.is_mask);
  // The box is 40 x 30, so the region is 40 + 2 * 4 = 48 wide and, below, 30 + 2 * 3 = 36 high.
  EXPECT_NEAR(region.width, 48, 1e-9);  // the box grown by a tenth on each side
  EXPECT_NEAR(region.height, 36, 1e-9);
  const doc::Node& content = r.node(inner.children[1]);
  // The effect must sit beside the region's mask, not on the group around both, or the blur would
  // soften the cut edge.
  ASSERT_EQ(content.cold().effects.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<doc::LayerBlur>(content.cold().effects[0].kind));
}

TEST(SvgGroups, MasksAndEmptyGroups) {
  // An empty mask hides what it masks, so the named group leaves no layer behind.
  const auto empty_mask = import_text(svg_doc("<mask id='m'></mask><g id='g' mask='url(#m)'><rect width='5' height='5'/></g>"));
  EXPECT_EQ(empty_mask.count(), 0u);

  const auto alpha = import_text(svg_doc(
      "<mask id='m' style='mask-type:alpha'><rect width='5' height='5'/></mask>"
      "<g id='g' mask='url(#m)'><rect width='5' height='5'/></g>"));
  ASSERT_EQ(alpha.count(), 1u);
  EXPECT_EQ(alpha.child(0).name, "g");
  EXPECT_EQ(alpha.node(alpha.child(0).children[0]).mask_type, doc::MaskType::Alpha);

  // Neither an id nor nesting saves a group without content: once the inner one is gone, the outer
  // one is empty too.
  EXPECT_EQ(import_text(svg_doc("<g id='e'></g><g><g/></g>")).count(), 0u);

  const auto nested_mask = import_text(svg_doc(
      "<mask id='inner'><rect width='5' height='5' fill='white'/></mask>"
      "<mask id='m' mask='url(#inner)'><rect width='5' height='5' fill='white'/></mask>"
      "<g mask='url(#m)'><rect width='5' height='5'/></g>"));
  // Compares the whole list, so an extra warning fails the test as well. The inner mask is
  // reported, not applied.
  EXPECT_EQ(nested_mask.result.warnings, std::vector<std::string>{"a mask masked by another masks by the first only"});
}

// Makes `levels` groups around one rectangle. Each has its own id, so none is anonymous and open
// to unwrapping.
std::string nested_groups(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += "<g id='g" + std::to_string(i) + "'>";
  s += "<rect width='5' height='5'/>";
  for (int i = 0; i < levels; ++i) s += "</g>";
  return s;
}

TEST(SvgGroups, DepthLimit) {
  // 129 nested groups: the innermost level is left out without a warning.
  const auto r = import_text(svg_doc(nested_groups(129)));
  // The groups sit at depths 0 to 128, and import_child_group returns without a word at 128. The
  // import as a whole must still succeed.
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_TRUE(r.result.warnings.empty());
  // The rectangle sat at the left-out level; every group then emptied.
  EXPECT_EQ(r.count(), 0u);

  // The innermost group is now at depth 127 and its rectangle is walked at 128, which
  // import_svg_group still accepts.
  const auto ok = import_text(svg_doc(nested_groups(128)));
  EXPECT_EQ(ok.count(), 1u);

  // Clip content walked two levels below a group at depth 127 lies past
  // the limit.
  std::string deep;
  // These take depths 0 to 126, which puts the clipped group at 127 and its clip content at 127 +
  // 2 = 129. The clip is a circle because a covering rectangle would be dropped without being
  // walked.
  for (int i = 0; i < 127; ++i) deep += "<g id='o" + std::to_string(i) + "'>";
  deep += "<g id='c127' clip-path='url(#c)'><rect width='5' height='5'/></g>";
  for (int i = 0; i < 127; ++i) deep += "</g>";
  const auto clip = import_text(svg_doc("<clipPath id='c'><circle cx='2' cy='2' r='2'/></clipPath>" + deep));
  EXPECT_EQ(clip.result.warnings, std::vector<std::string>{"layers nested more than 128 deep were left out"});
}

// Calls the walk directly with a counter set close to the limit, which spares the test from
// building 100000 layers.
TEST(SvgGroups, LayerLimit) {
  doc::Document d("T");
  SvgImportContext ctx(d);
  SvgGroup root;
  SvgPath p;
  p.data.move_to({0, 0});
  p.data.line_to({1, 1});
  p.stroke = SvgStroke{};
  for (int i = 0; i < 5; ++i) root.children.push_back({p});
  // Room for two more: the first two paths are added, and the check before the third one warns and
  // stops the loop.
  ctx.layer_count = kMaxSvgLayers - 2;
  import_svg_group(ctx, root, ctx.document.pages.front(), {}, 0);
  EXPECT_EQ(ctx.layer_count, kMaxSvgLayers);
  EXPECT_EQ(ctx.document.node(ctx.document.pages.front())->children.size(), 2u);
  // The warnings are a set, so the same text is kept once however often it is inserted.
  EXPECT_EQ(ctx.warnings, (std::set<std::string>{"more than 100000 layers: the rest was left out"}));
}

// The group has nothing but its id to add, so the image is imported in its place under the group's
// name, and the layer is a rectangle instead of a group.
TEST(SvgGroups, SingleImageGroupBecomesOneLayer) {
  const std::string png =
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==";
  const auto r = import_text(svg_doc("<g id='Photo'><image width='10' height='10' href='" + png + "'/></g>"));
  ASSERT_EQ(r.count(), 1u);
  EXPECT_TRUE(r.child(0).is(doc::NodeType::Rectangle));
  EXPECT_EQ(r.child(0).name, "Photo");
}

// A filter that can't be converted costs the effect, not the layer: the group is still drawn, with
// an empty effects list and a warning that gives the filter's id.
TEST(SvgGroups, FilterThatIsNotAShadowWarns) {
  const auto r = import_text(svg_doc(
      "<filter id='t'><feTurbulence baseFrequency='0.1'/></filter>"
      "<g id='g' filter='url(#t)'><rect width='5' height='5'/></g>"));
  ASSERT_EQ(r.count(), 1u);
  EXPECT_TRUE(r.child(0).cold().effects.empty());
  EXPECT_EQ(r.result.warnings,
            std::vector<std::string>{"filter t isn't a shadow or blur: the layer is drawn without it"});
}

}  // namespace
}  // namespace sketvane::svg

namespace sketvane::svg {
namespace {

TEST(SvgReader, ReferencesAndExpansionAreBounded) {
  // A clip path or mask that names nothing is ignored; a missing filter
  // leaves the element out.
  const auto clip = testing::import_text(testing::svg_doc("<rect width='5' height='5' clip-path='url(#none)'/>"
                                                          "<rect width='5' height='5' mask='url(#none)'/>"
                                                          "<rect width='5' height='5' filter='url(#none)'/>"));
  EXPECT_EQ(clip.count(), 2u);

  // References to other files are never followed.
  const auto external = testing::import_text(testing::svg_doc("<use href='other.svg#a'/><rect width='5' height='5' "
                                                              "fill='url(other.svg#g)'/>"));
  // The rectangle goes too: its one paint lives in the other file, so it has nothing to be drawn
  // with.
  EXPECT_EQ(external.count(), 0u);

  // A use that refers to its own ancestor stops instead of repeating.
  const auto cycle = testing::import_text(testing::svg_doc("<g id='a'><rect width='5' height='5'/><use href='#a'/></g>"));
  // Checks that the import ends without an error; how much of the cycle is drawn is left open.
  EXPECT_TRUE(cycle.error.empty()) << cycle.error;

  // Ten uses of ten uses ... seven levels deep would make ten million
  // elements: the reader's element limit refuses it.
  std::string bomb = "<defs><rect id='a0' width='1' height='1'/>";
  // Group a1 uses a0 ten times, a2 uses a1 ten times, and so on up to a7, which stands for 10^7
  // rectangles although the text holds just 71 use elements.
  for (int i = 1; i < 8; ++i) {
    bomb += "<g id='a" + std::to_string(i) + "'>";
    for (int k = 0; k < 10; ++k) bomb += "<use href='#a" + std::to_string(i - 1) + "'/>";
    bomb += "</g>";
  }
  bomb += "</defs><use href='#a7'/>";
  const auto r = testing::import_text(testing::svg_doc(bomb));
  // Going over this limit fails the whole import with an error, unlike the depth and layer limits,
  // which keep what fits.
  EXPECT_EQ(r.error, "the maximum number of SVG elements has been reached");
}

}  // namespace
}  // namespace sketvane::svg
