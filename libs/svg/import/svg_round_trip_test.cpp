// Small scenes written by our SVG export and read back by the import: the
// shapes keep their kind, size, place on the page and paints. Numbers pass
// through the export's thousandths, hence the tolerances of 1e-3 (positions
// and sizes) and 1/255 plus rounding (colours, written as hex bytes).

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "doc/tree/tree.hpp"
#include "svg/export/svg_export.hpp"
#include "svg/import/import_test_support.hpp"
#include "svg/import/svg_import.hpp"

namespace sketvane::svg {
namespace {

using testing::bytes_of;

// The node is borrowed from the document the walk ran on, so a Leaf is only usable while that
// document lives and keeps the node.
struct Leaf {
  const doc::Node* node;
  geom::Transform world;
};

// The layers that paint, in paint order, with their transforms relative to
// `root`; groups are looked through.
void leaves(const doc::Document& d, doc::NodeId id, const geom::Transform& t, std::vector<Leaf>& out) {
  // The walk starts at the children, so the transform and paints of the node passed in are not
  // recorded. An unknown id adds nothing to the list.
  const doc::Node* n = d.node(id);
  if (!n) return;
  for (doc::NodeId c : n->children) {
    const doc::Node* child = d.node(c);
    // A mask is skipped together with everything below it.
    if (!child || child->is_mask) continue;
    const geom::Transform w = geom::affine_mul(t, child->transform);
    // Groups and frames add only their transform, so an import that wraps a shape in further
    // groups still gives the same list as long as the combined transform is equal.
    if (child->is(doc::NodeType::Group) || child->is(doc::NodeType::Frame)) leaves(d, c, w, out);
    else out.push_back({child, w});
  }
}

void expect_near(const geom::Transform& a, const geom::Transform& b) {
  EXPECT_NEAR(a.a, b.a, 1e-3);
  EXPECT_NEAR(a.b, b.b, 1e-3);
  EXPECT_NEAR(a.c, b.c, 1e-3);
  EXPECT_NEAR(a.d, b.d, 1e-3);
  EXPECT_NEAR(a.e, b.e, 2e-3);
  EXPECT_NEAR(a.f, b.f, 2e-3);
}

// The slack covers the byte rounding: 0.5 is 127.5 of 255, so it comes back as 127 or 128, about
// 0.002 away, well inside 1/255 (about 0.004).
void expect_color(const doc::Color& a, const doc::Color& b) {
  EXPECT_NEAR(a.r, b.r, 1.0 / 255);
  EXPECT_NEAR(a.g, b.g, 1.0 / 255);
  EXPECT_NEAR(a.b, b.b, 1.0 / 255);
  EXPECT_NEAR(a.a, b.a, 1.0 / 255);
}

void expect_paints(const std::vector<doc::Paint>& a, const std::vector<doc::Paint>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].opacity, b[i].opacity, 1e-3);
    // Both sides must hold the same alternative before the std::get calls below, which throw on a
    // mismatch. A failed ASSERT leaves only this helper, and the caller goes on with its next
    // entry.
    ASSERT_EQ(a[i].kind.index(), b[i].kind.index());
    if (const auto* s = std::get_if<doc::SolidPaint>(&a[i].kind)) expect_color(s->color, std::get<doc::SolidPaint>(b[i].kind).color);
    if (const auto* g = std::get_if<doc::Gradient>(&a[i].kind)) {
      const auto& h = std::get<doc::Gradient>(b[i].kind);
      EXPECT_EQ(g->kind, h.kind);
      ASSERT_EQ(g->stops.size(), h.stops.size());
      for (std::size_t k = 0; k < g->stops.size(); ++k) {
        EXPECT_NEAR(g->stops[k].position, h.stops[k].position, 1e-3);
        expect_color(g->stops[k].color, h.stops[k].color);
      }
      EXPECT_NEAR(g->from.x, h.from.x, 1e-3);
      EXPECT_NEAR(g->from.y, h.from.y, 1e-3);
      EXPECT_NEAR(g->to.x, h.to.x, 1e-3);
      EXPECT_NEAR(g->to.y, h.to.y, 1e-3);
    }
  }
}

struct Painted {
  Leaf leaf;
  bool stroke = false;
  const std::vector<doc::Paint>* paints = nullptr;
};

// A layer with both paints gives two entries, fill first. One element carrying both and two
// elements carrying one each therefore give the same list. The entries point into the nodes' own
// paint lists, so the documents must stay unchanged while the result is in use.
std::vector<Painted> painted(const std::vector<Leaf>& leaves) {
  std::vector<Painted> out;
  for (const Leaf& l : leaves) {
    if (!l.node->fills.empty()) out.push_back({l, false, &l.node->fills.get()});
    if (!l.node->strokes.empty()) out.push_back({l, true, &l.node->strokes.get()});
  }
  return out;
}

struct Scene {
  doc::Document d{"Scene"};
  doc::NodeId frame = 0;
};

doc::NodeId add(Scene& s, doc::NodeType type, double x, double y, double w, double h) {
  auto id = doc::insert_new_node(s.d, s.frame, doc::NodeKind::of_type(type), "L", x, y, w, h);
  EXPECT_TRUE(id.has_value());
  return *id;
}

Scene make_frame() {
  Scene s;
  s.frame = *doc::insert_new_node(s.d, s.d.pages.front(), doc::NodeKind::of_type(doc::NodeType::Frame), "Scene", 0, 0,
                                  200, 150);
  // The frame's own fill would be missing from the leaves of the original, yet could come back as
  // a shape of its own and upset the count, so the frame paints nothing.
  s.d.get_node_mut(s.frame)->fills = std::vector<doc::Paint>{};
  s.d.get_node_mut(s.frame)->clip = false;
  return s;
}

void check_round_trip(const Scene& s) {
  const doc::NodeId ids[] = {s.frame};
  // Strokes as stroke attributes: outlined strokes would come back as
  // separate filled shapes.
  SvgExportOptions options;
  options.simplify_stroke = true;
  auto text = export_svg(s.d, ids, options);
  ASSERT_TRUE(text.has_value()) << text.error().fmt();
  doc::Document back("Back");
  auto imported = import_svg(back, bytes_of(*text), back.pages.front(), 0, 0, "Back");
  ASSERT_TRUE(imported.has_value()) << imported.error() << "\n" << *text;
  std::vector<Leaf> want, got;
  // Both walks begin at the frame with the same starting transform, so where each frame lies on
  // its page does not matter.
  leaves(s.d, s.frame, {}, want);
  leaves(back, imported->frame, {}, got);
  // The export may write a layer's fills and strokes as separate elements:
  // compare what is painted, one shape and paint list at a time.
  const std::vector<Painted> a = painted(want), b = painted(got);
  // The loop indexes both lists by the same i, so it may only run when the lengths agree.
  ASSERT_EQ(a.size(), b.size()) << *text;
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(*text);
    EXPECT_EQ(a[i].leaf.node->type(), b[i].leaf.node->type());
    EXPECT_EQ(a[i].stroke, b[i].stroke);
    EXPECT_NEAR(a[i].leaf.node->width, b[i].leaf.node->width, 2e-3);
    EXPECT_NEAR(a[i].leaf.node->height, b[i].leaf.node->height, 2e-3);
    expect_near(a[i].leaf.world, b[i].leaf.world);
    expect_paints(*a[i].paints, *b[i].paints);
    if (a[i].stroke) { EXPECT_NEAR(a[i].leaf.node->stroke->weight, b[i].leaf.node->stroke->weight, 1e-3); }
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(a[i].leaf.node->cold().corners.radii[k], b[i].leaf.node->cold().corners.radii[k], 2e-3);
  }
}

TEST(SvgRoundTrip, SolidShapes) {
  Scene s = make_frame();
  const doc::NodeId r = add(s, doc::NodeType::Rectangle, 10, 20, 40, 30);
  s.d.get_node_mut(r)->fills = {doc::solid_paint({1, 0, 0, 1})};
  s.d.get_node_mut(r)->cold_mut().corners.radii = {5, 5, 5, 5};
  const doc::NodeId e = add(s, doc::NodeType::Ellipse, 80, 20, 50, 30);
  s.d.get_node_mut(e)->fills = {doc::solid_paint({0.2f, 0.4f, 0.8f, 1})};
  // The half sits in the paint's opacity while the colour's alpha stays 1. The two are compared
  // separately, so an import that folded 0.5 into the alpha would fail.
  s.d.get_node_mut(e)->fills.mut()[0].opacity = 0.5f;
  check_round_trip(s);
}

TEST(SvgRoundTrip, RotatedAndStroked) {
  Scene s = make_frame();
  const doc::NodeId r = add(s, doc::NodeType::Rectangle, 60, 40, 50, 20);
  doc::Node* n = s.d.get_node_mut(r);
  n->fills = {doc::solid_paint({0, 0.5f, 0, 1})};
  n->strokes = {doc::solid_paint({0, 0, 0, 1})};
  doc::StrokeProps props;
  props.weight = 2;
  // SVG strokes straddle the outline, so a centred stroke of weight 2 can be written as a plain
  // stroke attribute without changing the shape's size.
  props.align = doc::StrokeAlign::Center;
  n->stroke = props;
  // The pivot is the rectangle's own top-left corner, so its position stays at (60, 40) and only
  // the linear terms of the transform change.
  n->transform = geom::rotate_about(n->transform, 60, 40, 30);
  check_round_trip(s);
}

TEST(SvgRoundTrip, LinearGradient) {
  Scene s = make_frame();
  const doc::NodeId r = add(s, doc::NodeType::Rectangle, 10, 10, 100, 50);
  doc::Gradient g;
  g.kind = doc::GradientKind::Linear;
  // Channels of 0 and 1 map exactly to bytes 0 and 255, so the stop colours lose nothing to
  // rounding.
  g.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
  g.from = {0, 0.5};
  g.to = {1, 0.5};
  g.width = {0, 1};
  s.d.get_node_mut(r)->fills = {doc::Paint{g}};
  check_round_trip(s);
}

}  // namespace
}  // namespace sketvane::svg
