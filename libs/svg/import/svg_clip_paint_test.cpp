// Clip paths and masks as SVG defines them, colours that fall back, radial
// gradients with a focal radius or a far focal point, the CSS filter
// functions, and characters moved one by one.

#include <gtest/gtest.h>

#include "doc/tree/geometry.hpp"
#include "svg/import/import_test_support.hpp"
#include "svg/import/svg_import_p.hpp"

namespace sketvane::svg {
namespace {

using testing::import_text;
using testing::svg_doc;

// Goes down by the last child at each level and gives back `n` itself when it has no children. The
// pointer leads into the imported document, so `r` has to outlive it.
const doc::Node* first_leaf(const testing::Imported& r, const doc::Node& n) {
  const doc::Node* at = &n;
  while (!at->children.empty()) at = &r.node(at->children.back());
  return at;
}

TEST(SvgClipping, WhatAClipPathHidesAndKeeps) {
  struct Case {
    const char* clip;
    std::size_t layers;  // in the frame
  };
  // A clip path whose shapes enclose no area hides everything, and the clipped layer is then not
  // made at all, so the count is 0. The line has a stroke 9 wide, but a line encloses nothing and
  // its stroke does not clip.
  const Case cases[] = {
      {"<rect width='0' height='0'/>", 0},
      {"<rect width='50' height='50' style='display:none'/>", 0},
      {"<rect width='50' height='50' visibility='hidden'/>", 0},
      {"<line x1='0' y1='0' x2='50' y2='50' stroke='black' stroke-width='9'/>", 0},
      // Fill and stroke do not matter in a clip path: the geometry clips.
      {"<rect x='5' y='5' width='20' height='20' fill='none'/>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    const auto r = import_text(svg_doc(std::string("<defs><clipPath id='c'>") + c.clip +
                                       "</clipPath></defs><rect width='60' height='60' clip-path='url(#c)'/>"));
    ASSERT_TRUE(r.error.empty()) << r.error;
    // Only layers directly in the frame are counted, so a rectangle grouped with its clip would
    // still count as one.
    EXPECT_EQ(r.count(), c.layers);
  }
  // A reference to nothing clips nothing.
  EXPECT_EQ(import_text(svg_doc("<rect width='60' height='60' clip-path='url(#none)'/>")).count(), 1u);
}

TEST(SvgClipping, ClipRuleAndClipsInsideClips) {
  // Both squares run in the same direction, so the nonzero rule would fill the inner one as well.
  // Only the even-odd rule leaves it as a hole, which is why the winding has to survive the
  // import.
  const auto eo = import_text(svg_doc(
      "<defs><clipPath id='c'><path clip-rule='evenodd' d='M0 0 h40 v40 h-40 z M10 10 h20 v20 h-20 z'/></clipPath>"
      "</defs><rect width='60' height='60' fill='red' clip-path='url(#c)'/>"));
  ASSERT_EQ(eo.count(), 1u);
  const doc::Node& group = eo.child(0);
  ASSERT_EQ(group.children.size(), 2u);
  // The clip is the group's first child and the clipped rectangle follows it. The tests below rely
  // on the same order when they take `children[0]` as the mask.
  const doc::Node& clip = eo.node(group.children[0]);
  EXPECT_TRUE(clip.is_mask);
  const auto* v = clip.as<doc::NodeKind::Vector>();
  ASSERT_NE(v, nullptr);
  // Has to stop the test when there is no region, since the next line reads the first one.
  ASSERT_FALSE(v->network.regions.empty());
  EXPECT_EQ(v->network.regions[0].winding, doc::Winding::EvenOdd);

  // A clip path clipped by another, and a clip path child clipped by
  // another, clip by the intersection: one shape, the overlap's box.
  for (const char* defs : {"<clipPath id='c' clip-path='url(#h)'><rect x='10' y='10' width='40' height='40'/></clipPath>"
                           "<clipPath id='h'><rect x='30' y='0' width='60' height='100'/></clipPath>",
                           "<clipPath id='c'><rect x='10' y='10' width='40' height='40' clip-path='url(#h)'/></clipPath>"
                           "<clipPath id='h'><rect x='30' y='0' width='60' height='100'/></clipPath>"}) {
    SCOPED_TRACE(defs);
    // Both forms give the same overlap: the inner rectangle spans x 10 to 50 and y 10 to 50, the
    // other x 30 to 90 and y 0 to 100. What is left is x 30 to 50 and y 10 to 50, a box 20 by 40
    // at (30, 10).
    const auto r = import_text(
        svg_doc(std::string("<defs>") + defs + "</defs><rect width='100' height='100' clip-path='url(#c)'/>"));
    ASSERT_EQ(r.count(), 1u) << r.error;
    const doc::Node& g = r.child(0);
    ASSERT_EQ(g.children.size(), 2u);
    const doc::Node& shape = r.node(g.children[0]);
    EXPECT_TRUE(shape.is_mask);
    // The position is read in page coordinates, so it does not matter how the offset is shared
    // between the group and the shape. With the drawing imported at 0, 0 these equal the SVG's own
    // user units.
    const geom::Transform at = doc::world_transform(r.document, g.children[0]);
    EXPECT_NEAR(at.e, 30, 1e-6);
    EXPECT_NEAR(at.f, 10, 1e-6);
    EXPECT_NEAR(shape.width, 20, 1e-6);
    EXPECT_NEAR(shape.height, 40, 1e-6);
    EXPECT_TRUE(r.result.warnings.empty());
  }
}

TEST(SvgMasking, TheRegionCutsTheMask) {
  // The mask's region becomes a clip inside the mask layer, in user units
  // or as shares of the masked box (a tenth beyond it by default).
  struct Case {
    const char* attrs;
    // The expected region in user units, whichever units the attributes use.
    double x, y, w, h;
  };
  // The masked box is 50 by 50 at the origin. Without attributes the region goes 5 beyond each
  // side: it starts at -5 and measures 50 + 2 × 5 = 60. In the last case x and width are 0.5 × 50
  // = 25, and the height is the full 50.
  const Case cases[] = {
      {"maskUnits='userSpaceOnUse' x='10' y='20' width='30' height='40'", 10, 20, 30, 40},
      {"", 0 - 5, 0 - 5, 60, 60},
      {"x='0.5' y='0' width='0.5' height='1'", 25, 0, 25, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    // The white rectangle reaches from -50 to 150, past every region tested, so the expected sizes
    // can come only from the region and not from the mask's content.
    const auto r = import_text(svg_doc(std::string("<defs><mask id='m' ") + c.attrs +
                                       "><rect x='-50' y='-50' width='200' height='200' fill='#fff'/></mask></defs>"
                                       "<rect width='50' height='50' mask='url(#m)'/>"));
    ASSERT_EQ(r.count(), 1u) << r.error;
    const doc::Node& g = r.child(0);
    ASSERT_GE(g.children.size(), 2u);
    const doc::Node& mask = r.node(g.children[0]);
    EXPECT_TRUE(mask.is_mask);
    // The mask's content: the region's clip shape, then the white rectangle.
    ASSERT_EQ(mask.children.size(), 2u);
    const doc::Node& region = r.node(mask.children[0]);
    // The region is a mask nested in the mask layer: it cuts the siblings after it, here the white
    // rectangle, before the result masks the layer outside.
    EXPECT_TRUE(region.is_mask);
    const geom::Transform at = doc::world_transform(r.document, mask.children[0]);
    EXPECT_NEAR(at.e, c.x, 1e-6);
    EXPECT_NEAR(at.f, c.y, 1e-6);
    EXPECT_NEAR(region.width, c.w, 1e-6);
    EXPECT_NEAR(region.height, c.h, 1e-6);
  }
}

TEST(SvgColors, InvalidValuesFallBack) {
  struct Case {
    const char* attrs;
    double r, g, b;
  };
  // A value that does not parse counts as not given, so the next source decides: an earlier
  // declaration, then the attribute, then the group. In the hex case the colour before `icc-color`
  // is used: CD, 85 and 3F are 205, 133 and 63. An invalid `color` leaves `currentColor` at black,
  // not at the group's green, because the fill itself is valid.
  const Case cases[] = {
      {"fill='notacolor'", 0, 1, 0},                                          // the group's green
      {"fill='rgb(1, 2, 3, 4, 5)'", 0, 1, 0},                                 // too many arguments
      {"fill='#CD853F icc-color(acmecmyk, 0.11, 0.48, 0.83, 0.00)'", 205 / 255.0, 133 / 255.0, 63 / 255.0},
      {"fill='#00f' style='fill: bogus'", 0, 0, 1},                           // the attribute stays
      {"style='fill: #f00; fill: bogus'", 1, 0, 0},                           // the valid declaration stays
      {"fill='currentColor' color='bogus'", 0, 0, 0},                         // the initial black
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const auto r = import_text(svg_doc(std::string("<g fill='#0f0'><rect width='9' height='9' ") + c.attrs + "/></g>"));
    ASSERT_EQ(r.count(), 1u) << r.error;
    // The rectangle may sit inside a layer made for the `g` element or stand for it directly;
    // going down to the leaf covers both.
    const doc::Node* n = first_leaf(r, r.child(0));
    ASSERT_EQ(n->fills.size(), 1u);
    const auto* solid = std::get_if<doc::SolidPaint>(&n->fills[0].kind);
    ASSERT_NE(solid, nullptr);
    EXPECT_NEAR(solid->color.r, c.r, 1e-6);
    EXPECT_NEAR(solid->color.g, c.g, 1e-6);
    EXPECT_NEAR(solid->color.b, c.b, 1e-6);
  }
}

TEST(SvgGradients, FocalRadiusAndFarFocalPoint) {
  // fr starts the stops that far out.
  const auto fr = import_text(svg_doc("<defs><radialGradient id='g' fr='0.25'><stop offset='0' stop-color='#fff'/>"
                                      "<stop offset='1' stop-color='#000'/></radialGradient></defs>"
                                      "<rect width='40' height='40' fill='url(#g)'/>"));
  ASSERT_EQ(fr.count(), 1u);
  const auto* g = std::get_if<doc::Gradient>(&fr.child(0).fills[0].kind);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->stops.size(), 2u);
  // The default radius is 0.5, so the focal radius is 0.25 / 0.5 = 0.5 of the way out. An offset o
  // lands at 0.5 + 0.5 × o, which moves the first stop to 0.5 and keeps the last at 1.
  EXPECT_NEAR(g->stops[0].position, 0.5, 1e-6);
  EXPECT_NEAR(g->stops[1].position, 1, 1e-6);
  // A focal point outside the circle is moved just inside it, on the line
  // from the centre.
  const std::string far = svg_doc("<defs><radialGradient id='g' r='0.25' fx='2' fy='0.5'>"
                                  "<stop offset='0' stop-color='#fff'/><stop offset='1' stop-color='#000'/>"
                                  "</radialGradient></defs><rect width='40' height='40' fill='url(#g)'/>");
  // The reader's tree is checked first, as it shows the moved focal point before it is turned into
  // a layer gradient.
  auto tree = read_svg_tree(testing::bytes_of(far), {});
  ASSERT_TRUE(tree.has_value());
  const auto& rect = std::get<SvgPath>((*tree)->root.children.front().value);
  const auto& radial = *std::get<std::shared_ptr<const SvgRadialGradient>>(rect.fill->paint);
  // The centre is 0.5 and the radius 0.25, so the point lands at 0.74975. The tolerance is small
  // enough to tell this from 0.75, the circle's edge. The focal point is level with the centre, so
  // y stays 0.5.
  EXPECT_NEAR(radial.fx, 0.5 + 0.25 * 0.999, 1e-5);
  EXPECT_NEAR(radial.fy, 0.5, 1e-6);
  // The layer gradient sits on that moved focal point, with the radius.
  const auto imported = import_text(far);
  ASSERT_EQ(imported.count(), 1u);
  ASSERT_EQ(imported.child(0).fills.size(), 1u);
  const auto* moved = std::get_if<doc::Gradient>(&imported.child(0).fills[0].kind);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->kind, doc::GradientKind::Radial);
  // Gradient points are shares of the layer's box. `to` lies one radius to the right of `from`,
  // and `width` one radius below it, at 0.5 + 0.25 = 0.75.
  EXPECT_NEAR(moved->from.x, 0.5 + 0.25 * 0.999, 1e-5);
  EXPECT_NEAR(moved->to.x, 0.5 + 0.25 * 0.999 + 0.25, 1e-5);
  EXPECT_NEAR(moved->width.y, 0.75, 1e-5);
  // No image means that the gradient stayed an editable paint and was not turned into pixels.
  EXPECT_TRUE(imported.document.images.empty());
}

TEST(SvgFilterFunctions, BlurAndDropShadowBecomeEffects) {
  struct Case {
    const char* filter;
    bool blur;
    double radius;
    geom::Point offset;
  };
  // A CSS blur of 3px is expected as a layer radius of 6, twice the length. The shadow's colour
  // may come after the lengths or before them, and its blur may be left out.
  const Case cases[] = {
      {"blur(3px)", true, 6, {0, 0}},
      {"drop-shadow(2px 3px 4px rgba(0, 0, 0, 0.5))", false, 4, {2, 3}},
      {"drop-shadow(red 1px 1px)", false, 0, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    const auto r = import_text(svg_doc(std::string("<g style='filter: ") + c.filter +
                                       "'><rect width='9' height='9'/><rect x='20' width='9' height='9'/></g>"));
    ASSERT_EQ(r.count(), 1u) << r.error;
    // The message is evaluated only when the check fails, so `front()` is not called on an empty
    // list.
    EXPECT_TRUE(r.result.warnings.empty()) << r.result.warnings.front();
    // The effect is expected once, on the layer made for the group, so both rectangles share it.
    const auto& effects = r.child(0).cold().effects;
    ASSERT_EQ(effects.size(), 1u);
    if (c.blur) {
      const auto* b = std::get_if<doc::LayerBlur>(&effects[0].kind);
      ASSERT_NE(b, nullptr);
      EXPECT_NEAR(b->radius, c.radius, 1e-6);
    } else {
      const auto* s = std::get_if<doc::DropShadow>(&effects[0].kind);
      ASSERT_NE(s, nullptr);
      EXPECT_NEAR(s->offset.x, c.offset.x, 1e-6);
      EXPECT_NEAR(s->offset.y, c.offset.y, 1e-6);
    }
  }
  // Other functions still give the warning and no effect.
  const auto other = import_text(svg_doc("<g style='filter: hue-rotate(90deg)'><rect width='9' height='9'/></g>"));
  ASSERT_EQ(other.result.warnings.size(), 1u);
}

TEST(SvgTextPlacement, CharactersMovedOneByOneComeInAsOutlines) {
  // The first dx shifts the whole text, but the three after it each widen one gap.
  const auto r = import_text(svg_doc("<text x='10' y='40' dx='0 5 5 5' font-size='20'>abcd</text>"));
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_EQ(r.count(), 1u);
  // Only the loss of the text type is checked; which kind of layer holds the outlines is left
  // open.
  EXPECT_NE(r.child(0).type(), doc::NodeType::Text);
  // A dx on the first character only moves the whole line: still text.
  const auto line = import_text(svg_doc("<text x='10' y='40' dx='7' font-size='20'>abcd</text>"));
  ASSERT_EQ(line.count(), 1u);
  EXPECT_EQ(line.child(0).type(), doc::NodeType::Text);
}

TEST(SvgTextPlacement, TrefTakesTheTextItRefersTo) {
  SvgReaderOptions options;
  const std::string svg = svg_doc(
      "<defs><text id='src'>ref<tspan>erred</tspan></text></defs>"
      "<text x='0' y='20' font-size='10'>a <tref href='#src' fill='red'/> <tref href='#none'/>b</text>");
  auto tree = read_svg_tree(testing::bytes_of(svg), options);
  ASSERT_TRUE(tree.has_value()) << tree.error();
  // The source text sits in `defs` and is not drawn itself, so only the second text is a child of
  // the root.
  ASSERT_EQ((*tree)->root.children.size(), 1u);
  const auto& text = std::get<SvgText>((*tree)->root.children.front().value);
  ASSERT_EQ(text.chunks.size(), 1u);
  // The reference takes the characters of nested spans too, "ref" + "erred", and the one to a
  // missing id adds nothing.
  EXPECT_EQ(text.chunks[0].text, "a referred b");
  // The four spans are "a ", the referred text, the blank between the two references, and "b". The
  // second is red from the `tref` element's own fill.
  ASSERT_EQ(text.chunks[0].spans.size(), 4u);
  const auto& red = std::get<SvgColor>(text.chunks[0].spans[1].fill->paint);
  EXPECT_EQ(red, (SvgColor{255, 0, 0}));
}

TEST(SvgTextPlacement, MovedCharactersOfMixedSpansComeAsOutlinesOfEachSpan) {
  SvgReaderOptions probe;
  // The outlines need glyphs from a real font, so the test is skipped where the face is not
  // installed. The options serve only for this question and are not passed to the import.
  if (!setup_svg_text_fonts(probe)) GTEST_SKIP() << "no Inter Regular face";
  // The dx list belongs to the outer text but counts on through the nested span, so "c" and "d"
  // are moved as well.
  const auto r = import_text(svg_doc("<text x='10' y='40' dx='0 5 5 5' font-size='20'>ab<tspan font-size='9'>cd</tspan>"
                                     "</text>"));
  ASSERT_EQ(r.count(), 1u);
  ASSERT_EQ(r.child(0).type(), doc::NodeType::Group);
  ASSERT_EQ(r.child(0).children.size(), 2u);  // one outline per span, each in its own size
  // The outlines keep the order of the spans. "b" and "d" both have tall stems, so the difference
  // in height comes from the font sizes, 20 against 9.
  EXPECT_GT(r.node(r.child(0).children[0]).height, r.node(r.child(0).children[1]).height);
}

}  // namespace
}  // namespace sketvane::svg
