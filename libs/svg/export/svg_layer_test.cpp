// The layer writer: what a layer becomes (nothing, a group, a raster
// image), where opacity, blend, isolation and clips go, content clipping,
// mask runs and boolean operations.
#include <gtest/gtest.h>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "svg/export/svg_export_test_support.hpp"
#include "svg/export/svg_writer_p.hpp"

namespace sketvane::svg {
namespace {

using doc::NodeType;
using testing::add_filled;
using testing::body_of;
using testing::count;
using testing::defs_of;
using testing::export_ok;
using testing::rgb;

SvgExportOptions area(double w = 100, double h = 100) {
  SvgExportOptions o;
  o.region = geom::Bounds{0, 0, w, h};
  return o;
}

TEST(SvgLayer, WhatEachLayerWrites) {
  doc::testing::TestDoc t;
  const doc::NodeId empty = t.add(NodeType::Group, t.page);
  EXPECT_EQ(body_of(export_ok(t.doc, {empty}, area())), "<g></g>");

  // A frame with normal blend and children is isolated; passThrough is not;
  // any other blend writes only the blend.
  const doc::NodeId frame = add_filled(t, NodeType::Frame, t.page, 0, 0, 50, 50, rgb(1, 1, 1));
  add_filled(t, NodeType::Rectangle, frame, 0, 0, 10, 10, rgb(1, 0, 0));
  struct Case {
    doc::BlendMode blend;
    const char* start;
  } cases[] = {
      {doc::BlendMode::Normal, "<g style=\"isolation:isolate\">"},
      {doc::BlendMode::PassThrough, "<g>"},
      {doc::BlendMode::Multiply, "<g style=\"mix-blend-mode:multiply\">"},
      {doc::BlendMode::PlusDarker, "<g style=\"mix-blend-mode:plus-darker\">"},
  };
  for (const Case& c : cases) {
    t.edit(frame).blend = c.blend;
    t.edit(frame).clip = false;
    EXPECT_TRUE(body_of(export_ok(t.doc, {frame}, area())).starts_with(c.start)) << c.start;
  }
}

TEST(SvgLayer, OpacityThresholdAndInheritedClip) {
  doc::testing::TestDoc t;
  const doc::NodeId frame = add_filled(t, NodeType::Frame, t.page, 0, 0, 50, 50, rgb(1, 1, 1));
  t.edit(frame).blend = doc::BlendMode::PassThrough;
  const doc::NodeId child = add_filled(t, NodeType::Rectangle, frame, 10, 10, 60, 10, rgb(1, 0, 0));

  // Nearly opaque: no opacity; the frame's clip moves down to the child,
  // whose own path carries it (a leaf takes it on its group).
  t.edit(child).opacity = 0.9995f;
  std::string body = body_of(export_ok(t.doc, {frame}, area()));
  EXPECT_EQ(count(body, "opacity="), 0u);
  EXPECT_NE(body.find("<g clip-path=\"url(#clip1)\"><path"), std::string::npos) << body;

  t.edit(child).opacity = 0.5f;
  body = body_of(export_ok(t.doc, {frame}, area()));
  EXPECT_NE(body.find("<g opacity=\"0.5\" clip-path=\"url(#clip1)\">"), std::string::npos) << body;
}

TEST(SvgLayer, NestedContentClipsChain) {
  doc::testing::TestDoc t;
  const doc::NodeId outer = add_filled(t, NodeType::Frame, t.page, 0, 0, 50, 50, rgb(1, 1, 1));
  const doc::NodeId inner = add_filled(t, NodeType::Frame, outer, 10, 10, 60, 60, rgb(0, 1, 0));
  add_filled(t, NodeType::Rectangle, inner, 0, 0, 100, 100, rgb(1, 0, 0));
  t.edit(outer).blend = doc::BlendMode::PassThrough;
  t.edit(inner).blend = doc::BlendMode::PassThrough;
  const std::string svg = export_ok(t.doc, {outer}, area());
  const std::string defs = defs_of(svg);
  EXPECT_NE(defs.find("<clipPath id=\"clip1\"><path d=\"M0 0L50 0L50 50L0 50Z\"/></clipPath>"), std::string::npos);
  // The inner clip lies in output space and is itself clipped by the outer.
  EXPECT_NE(defs.find("<clipPath id=\"clip2\" clip-path=\"url(#clip1)\"><path d=\"M10 10L70 10L70 70L10 70Z\"/>"),
            std::string::npos)
      << defs;
  // The inner frame's own fill carries the outer clip.
  EXPECT_NE(svg.find("fill=\"#00FF00\" clip-path=\"url(#clip1)\"/>"), std::string::npos);
  EXPECT_NE(svg.find("<g clip-path=\"url(#clip2)\"><path"), std::string::npos);
}

TEST(SvgLayer, MaskRuns) {
  doc::testing::TestDoc t;
  const doc::NodeId group = t.add(NodeType::Group, t.page);
  const doc::NodeId mask = add_filled(t, NodeType::Ellipse, group, 0, 0, 40, 40, rgb(0, 0, 0));
  t.edit(mask).is_mask = true;
  t.edit(mask).mask_type = doc::MaskType::Alpha;
  add_filled(t, NodeType::Rectangle, group, 0, 0, 40, 20, rgb(1, 0, 0));
  add_filled(t, NodeType::Rectangle, group, 0, 20, 40, 20, rgb(0, 0, 1));

  std::string svg = export_ok(t.doc, {group}, area());
  std::string defs = defs_of(svg);
  EXPECT_EQ(count(defs, "<mask id=\"mask1\" maskUnits=\"userSpaceOnUse\" style=\"mask-type:alpha\">"), 1u);
  EXPECT_NE(defs.find("fill=\"#000000\""), std::string::npos);  // the mask layer, only here
  std::string body = body_of(svg);
  EXPECT_EQ(body.find("#000000"), std::string::npos);
  EXPECT_NE(body.find("<g mask=\"url(#mask1)\"><g><path"), std::string::npos);
  EXPECT_EQ(count(body, "<path"), 2u);
  // A mask layer exported on its own is outside its mask: nothing.
  EXPECT_EQ(body_of(export_ok(t.doc, {mask}, area())), "");

  // Luminance masks carry no mask-type.
  t.edit(mask).mask_type = doc::MaskType::Luminance;
  defs = defs_of(export_ok(t.doc, {group}, area()));
  EXPECT_NE(defs.find("<mask id=\"mask1\" maskUnits=\"userSpaceOnUse\">"), std::string::npos);

  // A vector mask is a clip path with its outline under its matrix.
  t.edit(mask).mask_type = doc::MaskType::Vector;
  svg = export_ok(t.doc, {group}, area());
  EXPECT_NE(defs_of(svg).find("<clipPath id=\"clip1\"><path transform=\"matrix(1 0 0 1 0 0)\" d=\"M"),
            std::string::npos);
  EXPECT_NE(body_of(svg).find("<g clip-path=\"url(#clip1)\">"), std::string::npos);

  // A vector mask without an outline (an empty group) clips everything
  // after it away.
  const doc::NodeId hollow = t.add(NodeType::Group, group, 0, 0, 10, 10);
  ASSERT_TRUE(doc::move_node(t.doc, hollow, group, 0));
  t.edit(hollow).is_mask = true;
  t.edit(hollow).mask_type = doc::MaskType::Vector;
  svg = export_ok(t.doc, {group}, area());
  EXPECT_NE(defs_of(svg).find("<clipPath id=\"clip1\"><path d=\"\"/></clipPath>"), std::string::npos) << svg;
}

TEST(SvgLayer, MaskAsLastChildStillDefinesItsMask) {
  doc::testing::TestDoc t;
  const doc::NodeId group = t.add(NodeType::Group, t.page);
  add_filled(t, NodeType::Rectangle, group, 0, 0, 10, 10, rgb(1, 0, 0));
  const doc::NodeId mask = add_filled(t, NodeType::Rectangle, group, 0, 0, 5, 5, rgb(0, 0, 0));
  t.edit(mask).is_mask = true;
  const std::string svg = export_ok(t.doc, {group}, area());
  EXPECT_NE(svg.find("<g mask=\"url(#mask1)\"></g>"), std::string::npos) << svg;
  EXPECT_NE(defs_of(svg).find("<mask id=\"mask1\""), std::string::npos);
}

TEST(SvgLayer, BooleanOperationFillsItsResultOnly) {
  doc::testing::TestDoc t;
  const doc::NodeId op = t.add(NodeType::BooleanOp, t.page);
  add_filled(t, NodeType::Rectangle, op, 0, 0, 20, 20, rgb(0, 1, 0));
  add_filled(t, NodeType::Rectangle, op, 10, 10, 20, 20, rgb(0, 1, 0));
  ASSERT_TRUE(doc::fit_to_children(t.doc, op));
  t.edit(op).fills = {doc::solid_paint(rgb(1, 0, 0))};
  const std::string body = body_of(export_ok(t.doc, {op}, area()));
  EXPECT_EQ(count(body, "<path"), 1u) << body;
  EXPECT_NE(body.find("fill=\"#FF0000\""), std::string::npos);
  EXPECT_EQ(body.find("#00FF00"), std::string::npos);
}

TEST(SvgLayer, DepthLimitSkipsDeepLayers) {
  doc::testing::TestDoc t;
  doc::NodeId at = t.add(NodeType::Group, t.page);
  std::vector<doc::NodeId> chain{at};
  for (int i = 0; i < 257; ++i) chain.push_back(at = t.add(NodeType::Group, at));
  // The export refuses such a chain; the writer on its own stops below
  // depth 256 (the chain's 258th layer).
  export_detail::SvgWriter w{t.doc, {}, {}};
  export_detail::write_svg_node(w, chain[0], {}, 0);
  EXPECT_EQ(count(w.body, "<g>"), 257u);
  EXPECT_EQ(count(w.body, "</g>"), 257u);
}

TEST(SvgLayer, TextureLayerIsOneRasterImage) {
  struct Case {
    double w, h;
    const char* size;
    const char* matrix;
  } cases[] = {
      {100, 50, "width=\"200\" height=\"100\"", "matrix(0.5 0 0 0.5 0 0)"},
      {5000, 100, "width=\"4096\" height=\"82\"", "matrix(1.221 0 0 1.221 0 0)"},
  };
  for (const Case& c : cases) {
    doc::testing::TestDoc t;
    const doc::NodeId r = add_filled(t, NodeType::Rectangle, t.page, 0, 0, c.w, c.h, rgb(1, 0, 0));
    doc::Texture texture;
    texture.radius = 0;
    t.edit(r).cold_mut().effects.push_back({texture});
    SvgExportOptions o = area(c.w, c.h);
    const std::string body = body_of(export_ok(t.doc, {r}, o));
    EXPECT_TRUE(body.starts_with("<g><image transform=\"")) << body.substr(0, 200);
    EXPECT_NE(body.find(c.size), std::string::npos) << body.substr(0, 200);
    EXPECT_NE(body.find(c.matrix), std::string::npos) << body.substr(0, 200);
    EXPECT_NE(body.find("href=\"data:image/png;base64,iVBOR"), std::string::npos);
    EXPECT_EQ(body.find("<path"), std::string::npos);
  }
}

}  // namespace
}  // namespace sketvane::svg
