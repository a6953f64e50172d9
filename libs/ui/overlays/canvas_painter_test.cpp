// The canvas overlays as shapes: what is drawn where for selections, names,
// guides, rulers and tool feedback.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "geom/flatten.hpp"
#include "pathops/fill_path.hpp"
#include "ui/overlays/overlay_test_support.hpp"
#include "ui/overlays/canvas_painter.hpp"
#include "ui/overlays/frame_label.hpp"
#include "ui/overlays/layer_outlines.hpp"
#include "ui/overlays/measure_overlay.hpp"
#include "ui/overlays/selection_box.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeType;
using namespace testing;




// Square handles: white 8 × 8 rectangles with an inside outline.
int handle_count(const ShapeList& list) {
  int n = 0;
  for (const RectShape& r : all<RectShape>(list)) {
    n += r.stroke_inside && r.fill == kWhite && std::abs(r.rect.max_x - r.rect.min_x - 8) < 1e-3f;
  }
  return n;
}

// A document on a 1000 × 800 canvas at (0, 0), zoom 1, the page's (0, 0) at
// the canvas's top-left corner.
struct Scene : OverlayScene {
  void open(double zoom = 1) {
    OverlayScene::open(zoom);
    tab().view.pixel_grid = false;
  }
  ShapeList paint() {
    ShapeList out;
    canvas_view(ctx, out);
    return out;
  }
  ShapeList selection() {
    ShapeList out;
    paint_selection(ctx, out);
    return out;
  }
};

TEST(CanvasNumbers, MeasureTextRoundsToTwoDecimals) {
  const std::vector<std::pair<double, std::string>> cases = {
      {12.0, "12"}, {12.5, "12.5"}, {0.33, "0.33"}, {-3, "-3"},     {99.999, "100"},     {12.345, "12.35"},
      {0.1 + 0.2, "0.3"}, {1.005, "1"}, {-0.001, "0"},  {1000.0, "1000"}, {12.004, "12"}, {1e20, "100000000000000000000"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(measure_text(value), text) << value;
}

TEST(CanvasNumbers, RulerStepsFollowTheZoom) {
  const std::vector<std::pair<double, double>> cases = {{0.02, 5000}, {60, 1}, {50, 1}, {1, 50}, {0.5, 100},
                                                        {0.001, 10000}, {10, 5}};
  for (const auto& [zoom, step] : cases) EXPECT_EQ(ruler_step(zoom), step) << zoom;
}

TEST(CanvasPainter, NothingWithoutAnOpenDocument) {
  engine::Engine none;
  CanvasContext ctx;
  ctx.engine = &none;
  ctx.measure = fixed_measure;
  ShapeList out;
  EXPECT_TRUE(canvas_view(ctx, out).empty());
  EXPECT_EQ(out.size(), 0u);
}

TEST(CanvasPainter, PixelGridFromZoomFourOnly) {
  Scene s;
  s.open(4);
  s.tab().view.pixel_grid = true;
  const auto at_four = all<LineShape>(s.paint());
  // 1000 × 800 screen points at zoom 4: 250 + 1 columns and 200 + 1 rows.
  EXPECT_EQ(at_four.size(), 251u + 201u);
  s.tab().view.zoom = 3.99;
  EXPECT_TRUE(all<LineShape>(s.paint()).empty());
}

// A view centred where whole page units are no longer distinct numbers
// draws no pixel grid, and comes back, where the grid's lines never ended
// and the editor stopped answering. Just short of there the grid is drawn.
TEST(CanvasPainter, PixelGridFarOutEnds) {
  struct Case {
    double cx, cy;
    bool columns, rows;
  };
  const Case cases[] = {
      {1e17, 400, false, true},
      {500, -1e17, true, false},
      {1e300, 1e300, false, false},
      {4e15, 400, true, true},
  };
  for (const Case& c : cases) {
    Scene s;
    s.open(4);
    s.tab().view.pixel_grid = true;
    s.tab().view.center_x = c.cx;
    s.tab().view.center_y = c.cy;
    std::size_t columns = 0, rows = 0;
    for (const LineShape& l : all<LineShape>(s.paint())) {
      columns += l.a.x == l.b.x;
      rows += l.a.y == l.b.y;
    }
    EXPECT_EQ(columns, c.columns ? 251u : 0u) << c.cx << "," << c.cy;
    EXPECT_EQ(rows, c.rows ? 201u : 0u) << c.cx << "," << c.cy;
  }
}

TEST(CanvasPainter, SelectionBoxHandlesAndLabel) {
  Scene s;
  const NodeId rect = s.t.add(NodeType::Rectangle, 1, 100, 100, 100, 50);
  const NodeId other = s.t.add(NodeType::Rectangle, 1, 300, 100, 20, 20);
  const NodeId line = s.t.add(NodeType::Line, 1, 0, 400, 120, 0);
  const NodeId tiny = s.t.add(NodeType::Rectangle, 1, 500, 500, 10, 10);
  s.open();
  auto select = [&](std::vector<NodeId> ids) { s.tab().selection = std::move(ids); };

  select({rect});
  ShapeList one = s.selection();
  EXPECT_EQ(handle_count(one), 4);
  EXPECT_EQ(texts(one), std::vector<std::string>{"100 × 50"});
  // The layer's own outline only: a single box is not outlined again.
  EXPECT_EQ(all<PathShape>(one).size(), 1u);
  // The label sits centred 9 points below the box.
  const auto pills = all<RectShape>(one);
  const RectShape& pill = pills.back();
  EXPECT_FLOAT_EQ(pill.rect.min_y, 159);
  EXPECT_FLOAT_EQ((pill.rect.min_x + pill.rect.max_x) / 2, 150);

  select({rect, other});
  ShapeList two = s.selection();
  EXPECT_EQ(all<PathShape>(two).size(), 3u);  // two layers and the box
  EXPECT_EQ(handle_count(two), 4);
  EXPECT_EQ(texts(two), std::vector<std::string>{"220 × 50"});

  select({line});
  ShapeList l = s.selection();
  EXPECT_EQ(handle_count(l), 2);
  EXPECT_EQ(texts(l), std::vector<std::string>{"120"});

  select({tiny});
  EXPECT_EQ(handle_count(s.selection()), 0);
  s.tab().view.zoom = 1.6;
  EXPECT_EQ(handle_count(s.selection()), 4);

  s.tab().view.zoom = 1;
  select({rect});
  s.document().get_node_mut(rect)->locked = true;
  ShapeList locked = s.selection();
  EXPECT_EQ(handle_count(locked), 0);
  EXPECT_EQ(texts(locked).size(), 1u);

  s.engine->prefs.show_dimensions = false;
  std::optional<Rect> label;
  ShapeList none;
  label = paint_selection(s.ctx, none);
  EXPECT_FALSE(label.has_value());
  EXPECT_TRUE(texts(none).empty());
}

TEST(CanvasPainter, ScalingAddsTheFactorAndShapeBuilderKeepsOutlinesOnly) {
  Scene s;
  const NodeId rect = s.t.add(NodeType::Rectangle, 1, 100, 100, 120, 80);
  s.open();
  s.tab().selection = {rect};
  s.ctx.overlay.scale = engine::ScaleHint{-2, {100, 100}};
  EXPECT_EQ(texts(s.selection()), std::vector<std::string>{"120 × 80 · 2x"});
  s.engine->tool = engine::Tool::ShapeBuilder;
  ShapeList builder = s.selection();
  EXPECT_EQ(handle_count(builder), 0);
  EXPECT_TRUE(texts(builder).empty());
  EXPECT_EQ(all<PathShape>(builder).size(), 1u);
}

// Hovering a layer inside a boolean group outlines the group's visible
// operands, as selecting it does; a layer outside any group adds none.
TEST(CanvasPainter, AHoveredOperandOutlinesItsBooleanGroup) {
  Scene s;
  const NodeId group = s.t.add(NodeType::BooleanOp, 1, 0, 0, 0, 0);
  const NodeId a = s.t.add(NodeType::Rectangle, group, 100, 100, 50, 50);
  const NodeId hidden = s.t.add(NodeType::Rectangle, group, 120, 120, 50, 50);
  s.t.add(NodeType::Ellipse, group, 140, 140, 50, 50);
  s.t.edit(hidden).visible = false;
  const NodeId loose = s.t.add(NodeType::Rectangle, 1, 400, 100, 50, 50);
  const NodeId other = s.t.add(NodeType::Rectangle, 1, 400, 300, 50, 50);
  s.open();
  s.tab().selection = {loose};
  const auto outlines = [&](std::optional<NodeId> hovered) {
    s.ctx.hovered_layer = hovered;
    return all<PathShape>(s.paint()).size();
  };
  const std::size_t plain = outlines(other);
  EXPECT_EQ(outlines(a), plain + 2) << "the two visible operands";
  EXPECT_EQ(outlines(std::nullopt), plain - 1) << "no hover outline";
}

TEST(CanvasPainter, InstancesAreDrawnInPurple) {
  Scene s;
  const NodeId instance = s.t.add(NodeType::Instance, 1, 100, 100, 100, 100);
  const NodeId inside = s.t.add(NodeType::Rectangle, instance, 10, 10, 20, 20);
  s.open();
  for (NodeId id : {instance, inside}) {
    s.tab().selection = {id};
    const auto paths = all<PathShape>(s.selection());
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths[0].stroke.colour, kComponentPurple) << id;
  }
}

// Slot marks follow the engine's slot search: a selected instance shows its
// own slot frames, not those of an instance nested in it.
TEST(CanvasPainter, SlotMarksOfASelectedInstance) {
  Scene s;
  doc::NodeKind::Component defs;
  defs.props["body"] = doc::PropDef{doc::SlotProp{}};
  const NodeId main = doc::insert_new_node(s.t.doc, 1, doc::NodeKind{defs}, "Main", 0, 0, 200, 200).value();
  const NodeId slot = s.t.add(NodeType::Frame, main, 10, 10, 180, 100);
  s.t.edit(slot).rare_mut().prop_refs = {{"slot", "body"}};
  const NodeId instance = s.t.add(NodeType::Instance, 1, 300, 0, 200, 200);
  const NodeId copy = s.t.add(NodeType::Frame, instance, 10, 10, 180, 100);
  s.t.edit(copy).cold_mut().source = slot;
  const NodeId nested = s.t.add(NodeType::Instance, instance, 10, 120, 180, 70);
  const NodeId nested_copy = s.t.add(NodeType::Frame, nested, 0, 0, 170, 60);
  s.t.edit(nested_copy).cold_mut().source = slot;
  s.open();
  auto slot_icons = [&] {
    int n = 0;
    for (const IconShape& i : all<IconShape>(s.paint())) n += i.icon == Icon::Slot;
    return n;
  };
  s.tab().selection = {instance};
  EXPECT_EQ(slot_icons(), 1);
  s.tab().selection = {main};
  EXPECT_EQ(slot_icons(), 1);
  s.tab().selection = {main, instance, nested};
  EXPECT_EQ(slot_icons(), 3);
}

TEST(CanvasPainter, TopLayersLookIntoShownSectionsOnly) {
  doc::testing::TestDoc t;
  const NodeId a = t.add(NodeType::Section, 1);
  const NodeId a1 = t.add(NodeType::Frame, a);
  const NodeId hidden = t.add(NodeType::Frame, a);
  const NodeId b = t.add(NodeType::Frame, 1);
  const NodeId closed = t.add(NodeType::Section, 1);
  t.add(NodeType::Frame, closed);
  t.edit(hidden).visible = false;
  t.edit(closed).as<doc::kinds::Section>()->contents_hidden = true;
  std::vector<NodeId> out;
  visible_top_layers(t.doc, 1, 0, out);
  EXPECT_EQ(out, (std::vector<NodeId>{a, a1, b, closed}));

  // Sections nested 40 deep: the walk looks into 32 levels of them.
  doc::testing::TestDoc deep;
  NodeId parent = 1;
  std::vector<NodeId> chain;
  for (int i = 0; i < 40; ++i) chain.push_back(parent = deep.add(NodeType::Section, parent));
  std::vector<NodeId> listed;
  visible_top_layers(deep.doc, 1, 0, listed);
  EXPECT_EQ(listed.size(), 33u);
}

TEST(CanvasPainter, FrameNamesOnlyForTopLevelFrames) {
  Scene s;
  const NodeId outer = s.t.add(NodeType::Frame, 1, 0, 100, 300, 300, "Outer");
  s.t.add(NodeType::Frame, outer, 10, 10, 100, 100, "Inner");
  const NodeId section = s.t.add(NodeType::Section, 1, 400, 100, 400, 400, "Section");
  s.t.add(NodeType::Frame, section, 10, 50, 100, 100, "In section");
  s.open();
  ShapeList out;
  const auto hits = canvas_view(s.ctx, out);
  const auto names = texts(out);
  EXPECT_NE(std::find(names.begin(), names.end(), "Outer"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "Inner"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "In section"), names.end());
  EXPECT_EQ(hits.size(), 3u);

  // In focus on this page, only the focused frame counts, and no names.
  s.tab().edit.dev_focus = outer;
  ShapeList focused;
  EXPECT_TRUE(canvas_view(s.ctx, focused).empty());
}

// Frames keep what they learnt of a document's top-level layers between
// frames: an edit must still show at once, and a document that is no longer
// open must not be kept alive by it.
TEST(CanvasPainter, FrameNamesFollowEditsAndClosedDocumentsAreLetGo) {
  Scene s;
  const NodeId frame = s.t.add(NodeType::Frame, 1, 0, 100, 300, 300, "Before");
  s.open();
  auto names_drawn = [&] {
    ShapeList out;
    (void)canvas_view(s.ctx, out);
    return texts(out);
  };
  auto names = names_drawn();
  EXPECT_NE(std::find(names.begin(), names.end(), "Before"), names.end());
  s.document().get_node_mut(frame)->name = "After";
  s.document().get_node_mut(frame)->transform.e = 5000;  // moved out of sight
  names = names_drawn();
  EXPECT_EQ(std::find(names.begin(), names.end(), "Before"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "After"), names.end());
  s.document().get_node_mut(frame)->transform.e = 10;
  names = names_drawn();
  EXPECT_NE(std::find(names.begin(), names.end(), "After"), names.end());

  const std::weak_ptr<const doc::Document> shown = s.tab().document.shared();
  s.engine->tabs.clear();
  ShapeList none;
  EXPECT_TRUE(canvas_view(s.ctx, none).empty());
  EXPECT_TRUE(shown.expired());
}

// A frame "Card" 200 × 100 at (100, 100), turned by 30° about that corner;
// the angle in radians.
double turned_card(Scene& s, NodeId& frame) {
  frame = s.t.add(NodeType::Frame, 1, 100, 100, 200, 100, "Card");
  s.open();
  const double a = 30 * 3.14159265358979323846 / 180;
  s.document().get_node_mut(frame)->transform = {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 100, 100};
  return a;
}

TEST(CanvasPainter, FrameLabelTurnsWithItsFrameAndReadsLeftToRight) {
  Scene s;
  NodeId frame = 0;
  const double a = turned_card(s, frame);
  ShapeList out;
  const LabelQuad q = frame_label(s.ctx, out, *s.tab().document, frame, false, false);
  ASSERT_TRUE(q.drawn);
  const float edge = std::atan2(q.corners[1].y - q.corners[0].y, q.corners[1].x - q.corners[0].x);
  EXPECT_NEAR(edge, a, 1e-4);
  const auto t = all<TextShape>(out);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_NEAR(t[0].rotation, a, 1e-4);

  // Mirrored: the name starts at the corner that is on the left on screen
  // and runs to the right.
  {
    doc::Node* n = s.document().get_node_mut(frame);
    n->transform = {-1, 0, 0, 1, 300, 100};
  }
  ShapeList mirrored;
  const LabelQuad m = frame_label(s.ctx, mirrored, *s.tab().document, frame, false, false);
  const auto mt = all<TextShape>(mirrored);
  ASSERT_EQ(mt.size(), 1u);
  EXPECT_FLOAT_EQ(mt[0].pos.x, 100);
  EXPECT_NEAR(mt[0].rotation, 0, 1e-6);
  EXPECT_LT(m.corners[0].x, m.corners[1].x);

  ShapeList missing;
  EXPECT_FALSE(frame_label(s.ctx, missing, *s.tab().document, 999, false, false).drawn);
}

TEST(CanvasPainter, SectionPillLimitsAndHiddenContents) {
  Scene s;
  const NodeId narrow = s.t.add(NodeType::Section, 1, 0, 100, 30, 30, "A long section name");
  const NodeId wide = s.t.add(NodeType::Section, 1, 0, 200, 600, 300, std::string(200, 'x'));
  s.open();
  const doc::Document& d = *s.tab().document;
  ShapeList n;
  frame_label(s.ctx, n, d, narrow, false, false);
  EXPECT_LE(fixed_measure(all<TextShape>(n)[0].text, 11, FontFace::Semibold).x, 20.0f);
  ShapeList w;
  frame_label(s.ctx, w, d, wide, false, false);
  const float width = fixed_measure(all<TextShape>(w)[0].text, 11, FontFace::Semibold).x;
  EXPECT_LE(width, 480.0f);
  EXPECT_GT(width, 400.0f);

  s.document().get_node_mut(wide)->as<doc::kinds::Section>()->contents_hidden = true;
  ShapeList hidden;
  frame_label(s.ctx, hidden, *s.tab().document, wide, false, false);
  const auto names = texts(hidden);
  EXPECT_NE(std::find(names.begin(), names.end(), "Contents hidden"), names.end());
  EXPECT_EQ(all<IconShape>(hidden).size(), 1u);
}

// A marked frame or section carries its handoff badge beside its name,
// turned with it; the badge is no part of the name's clickable area.
TEST(CanvasPainter, FrameLabelsCarryTheHandoffBadge) {
  struct Case {
    const char* what;
    NodeType type;
    doc::DevStatus status;
    bool changed;
    const char* badge;  // none when null
    Rgba colour;
  };
  const Case cases[] = {
      {"plain frame", NodeType::Frame, doc::DevStatus::None, false, nullptr, 0},
      {"ready frame", NodeType::Frame, doc::DevStatus::ReadyForDev, false, "Ready for dev", hex(0x14AE5C)},
      {"changed frame", NodeType::Frame, doc::DevStatus::ReadyForDev, true, "Changed", hex(0xD97A06)},
      {"completed component", NodeType::Component, doc::DevStatus::Completed, false, "Completed", hex(0x6E6E73)},
      {"ready section", NodeType::Section, doc::DevStatus::ReadyForDev, false, "Ready for dev", hex(0x14AE5C)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    const NodeId node = s.t.add(c.type, 1, 100, 100, 300, 200, "Card");
    s.open();
    {
      doc::NodeRare& rare = s.document().get_node_mut(node)->rare_mut();
      rare.dev_status = c.status;
      rare.dev_changed = c.changed;
    }
    ShapeList out;
    const LabelQuad q = frame_label(s.ctx, out, *s.tab().document, node, false, false);
    ASSERT_TRUE(q.drawn);
    const auto t = all<TextShape>(out);
    const auto name = std::find_if(t.begin(), t.end(), [](const TextShape& x) { return x.text == "Card"; });
    ASSERT_NE(name, t.end());
    const auto badge = std::find_if(t.begin(), t.end(), [](const TextShape& x) { return x.face == FontFace::Semibold && x.size == 10; });
    if (!c.badge) {
      EXPECT_EQ(badge, t.end());
      continue;
    }
    ASSERT_NE(badge, t.end());
    EXPECT_EQ(badge->text, c.badge);
    EXPECT_EQ(badge->colour, kWhite);
    const auto pills = all<RectShape>(out);
    const auto pill = std::find_if(pills.begin(), pills.end(), [&](const RectShape& r) { return r.fill == c.colour; });
    ASSERT_NE(pill, pills.end());
    const Vec2 text = fixed_measure(c.badge, 10, FontFace::Semibold);
    EXPECT_FLOAT_EQ(pill->rect.max_x - pill->rect.min_x, text.x + 10);
    EXPECT_FLOAT_EQ(pill->rect.max_y - pill->rect.min_y, text.y + 4);
    EXPECT_FLOAT_EQ(pill->radius, 4);
    EXPECT_FLOAT_EQ(badge->pos.x, pill->rect.min_x + 5);
    // 6 points after the name (the section's pill), centred on it, or
    // 9 points above the frame's top edge.
    const float label_end = std::max(q.corners[1].x, q.corners[2].x);
    EXPECT_FLOAT_EQ(pill->rect.min_x, label_end + 6);
    const float centre = (pill->rect.min_y + pill->rect.max_y) / 2;
    if (c.type == NodeType::Section) {
      EXPECT_FLOAT_EQ(centre, (q.corners[0].y + q.corners[3].y) / 2);
    } else {
      EXPECT_FLOAT_EQ(centre, 100 - 9);
    }
    EXPECT_LT(label_end, pill->rect.min_x) << "the badge stays outside the name's area";
  }
  // Turned with its frame.
  Scene s;
  NodeId frame = 0;
  const double a = turned_card(s, frame);
  s.document().get_node_mut(frame)->rare_mut().dev_status = doc::DevStatus::ReadyForDev;
  ShapeList out;
  frame_label(s.ctx, out, *s.tab().document, frame, false, false);
  for (const TextShape& t : all<TextShape>(out)) EXPECT_NEAR(t.rotation, a, 1e-4) << t.text;
}

TEST(CanvasPainter, GuidesThickenWhenHoveredAndShowTheirPosition) {
  Scene s;
  s.t.doc.get_node_mut(1)->as<doc::kinds::Page>()->guides = {{true, 200.0}, {false, 12.345}};
  s.open();
  s.tab().view.rulers = true;
  ShapeList plain;
  guide_overlay(s.ctx, plain);
  EXPECT_EQ(all<LineShape>(plain).size(), 2u);
  EXPECT_TRUE(texts(plain).empty());

  s.ctx.pointer = Vec2{201, 300};
  ShapeList hovered;
  guide_overlay(s.ctx, hovered);
  EXPECT_FLOAT_EQ(all<LineShape>(hovered)[0].stroke.width, 2);
  EXPECT_EQ(texts(hovered), std::vector<std::string>{"200"});

  s.ctx.pointer.reset();
  s.tab().edit.selected_guide = std::pair<NodeId, std::uint32_t>{1, 1};
  ShapeList selected;
  guide_overlay(s.ctx, selected);
  EXPECT_EQ(texts(selected), std::vector<std::string>{"12.35"});

  // Dragging shows the moving guide, not the old one.
  s.ctx.guide_drag_active = true;
  s.ctx.dragged_guide = DraggedGuide{{1, 0}, true, 250.004};
  ShapeList dragged;
  guide_overlay(s.ctx, dragged);
  const auto lines = all<LineShape>(dragged);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FLOAT_EQ(lines.back().a.x, 250.004f);
  EXPECT_NE(std::find(texts(dragged).begin(), texts(dragged).end(), "250"), texts(dragged).end());

  s.tab().view.rulers = false;
  ShapeList hidden;
  guide_overlay(s.ctx, hidden);
  EXPECT_EQ(hidden.size(), 0u);
}

TEST(CanvasPainter, ToolFeedback) {
  Scene s;
  s.open();
  s.ctx.overlay.pen = {{10, 10}, {50, 50}};
  s.ctx.overlay.rubber = engine::Quad{50, 50, 80, 80};
  ShapeList pen = s.paint();
  EXPECT_EQ(all<CircleShape>(pen).size(), 2u);
  EXPECT_EQ(all<LineShape>(pen).size(), 1u);
  s.engine->tool = engine::Tool::Pencil;
  ShapeList pencil = s.paint();
  EXPECT_TRUE(all<CircleShape>(pencil).empty());
  EXPECT_EQ(all<PathShape>(pencil).size(), 1u);
  EXPECT_TRUE(all<LineShape>(pencil).empty());

  s.ctx.overlay = {};
  s.ctx.overlay.marquee = engine::Quad{100, 100, 20, 40};
  const auto rects = all<RectShape>(s.paint());
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].rect, (Rect{20, 40, 100, 100}));
  EXPECT_TRUE(rects[1].stroke_inside);
}

TEST(CanvasPainter, RulersUseWholeNumbers) {
  Scene s;
  s.open(0.02);
  s.tab().view.rulers = true;
  const auto labels = texts(s.paint());
  ASSERT_FALSE(labels.empty());
  for (const std::string& l : labels) EXPECT_EQ(l.find('.'), std::string::npos) << l;
  EXPECT_NE(std::find(labels.begin(), labels.end(), "5000"), labels.end());
}

TEST(CanvasPainter, DashesRunOnAcrossCorners) {
  ShapeList out;
  // 14 points: dash 4, gap 3, dash 4, gap 3.
  add_dashed_path(out, {{0, 0}, {10, 0}, {10, 4}}, {1, kAccent});
  const auto lines = all<LineShape>(out);
  ASSERT_EQ(lines.size(), 3u);  // the second dash is cut by the corner
  EXPECT_EQ(lines[0].b, (Vec2{4, 0}));
  EXPECT_EQ(lines[1].a, (Vec2{7, 0}));
  EXPECT_EQ(lines[2].b, (Vec2{10, 1}));
}

// An edge far longer than any screen, as a big layer's edge is at a high
// zoom, is dashed only where a canvas can show it, its pattern kept in step
// along the rest: drawing it ends, where it took for ever.
TEST(CanvasPainter, DashesOfAnEdgeLongerThanAnyScreen) {
  struct Case {
    std::vector<Vec2> path;
    Vec2 first_a, first_b;  // the first dash drawn
  };
  const Case cases[] = {
      {{{0, 0}, {1e9f, 0}}, {0, 0}, {4, 0}},
      // The reach begins 1e9 - 30000 points on, 1 more than a whole number
      // of 7-point periods: 1 point into a dash.
      {{{-1e9f, 5}, {1e9f, 5}}, {-30000, 5}, {-29997, 5}},
      // A corner far out, then an edge wholly out of reach.
      {{{5, -1e9f}, {5, 1e9f}, {1e9f, 1e9f}}, {5, -30000}, {5, -29997}},
  };
  for (const Case& c : cases) {
    ShapeList out;
    add_dashed_path(out, c.path, {1, kAccent});
    const auto lines = all<LineShape>(out);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 60000u / 7 + 2);
    EXPECT_NEAR(lines[0].a.x, c.first_a.x, 0.01);
    EXPECT_NEAR(lines[0].a.y, c.first_a.y, 0.01);
    EXPECT_NEAR(lines[0].b.x, c.first_b.x, 0.01);
    EXPECT_NEAR(lines[0].b.y, c.first_b.y, 0.01);
    for (const LineShape& l : lines) {
      EXPECT_LE(std::max({std::abs(l.a.x), std::abs(l.a.y), std::abs(l.b.x), std::abs(l.b.y)}), 30000.5f);
    }
  }
}

// Shapes with a coordinate, size or radius that is no number are passed
// over when the list is drawn: the toolkit took such a rectangle's corner
// rounding for a number and read its circle table at that index, which
// ended the editor. The finite shapes beside them are drawn.
TEST(ShapeListDraw, PassesOverShapesThatAreNoNumbers) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  ShapeList broken;
  broken.add(RectShape{{-kInfinity, -kInfinity, -kInfinity, -kInfinity}, 4, kAccent});
  broken.add(RectShape{{0, 0, 10, 10}, kNaN, kAccent});
  broken.add(RectShape{{0, 0, kInfinity, 10}, 2, kAccent, {1, kAccent}});
  broken.add(CircleShape{{5, 5}, kInfinity, kAccent});
  broken.add(LineShape{{0, 0}, {kNaN, 4}, {1, kAccent}});
  broken.add(PathShape{{{0, 0}, {4, 4}, {kInfinity, 0}}, true, kAccent, {1, kAccent}});
  broken.add(TextShape{{kNaN, 0}, "x", 11, FontFace::Proportional, kAccent});
  broken.add(IconShape{{0, 0, kNaN, 10}, Icon::Variable, kAccent});
  ShapeList fine;
  fine.add(RectShape{{0, 0, 10, 10}, 4, kAccent});
  fine.add(LineShape{{0, 0}, {1e30f, 4}, {1, kAccent}});
  testing::KitFrames kit;
  kit.frame([&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int before = dl->VtxBuffer.Size;
    broken.draw(dl);
    EXPECT_EQ(dl->VtxBuffer.Size, before);
    fine.draw(dl);
    EXPECT_GT(dl->VtxBuffer.Size, before);
  });
}

// Draws the shapes in a toolkit frame set up as the window's renderer sets
// it (a command may start its vertices anywhere), then hands `check` the
// draw list and its vertex count before.
void draw_in_frame(const ShapeList& shapes, const std::function<void(ImDrawList*, int before)>& check) {
  testing::KitFrames kit;
  kit.io().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  kit.frame([&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int before = dl->VtxBuffer.Size;
    shapes.draw(dl);
    check(dl, before);
  });
}

// A path of more points than one call of the toolkit can hold (its
// vertices are counted by 16-bit indices), as the outline of a vector of
// 3 × 10^5 lines is, is given to it in pieces: opening such a file ended
// the editor. Each of the list's commands then counts at most 2^16
// vertices from its start, and the whole path is drawn.
TEST(ShapeListDraw, PathsOfMorePointsThanACallHoldsAreDrawnInPieces) {
  std::vector<Vec2> wander;
  std::mt19937 random(3);
  std::uniform_real_distribution<float> step(-3, 3);
  Vec2 at{400, 300};
  for (int i = 0; i < 300000; ++i) {
    at = {std::clamp(at.x + step(random), 10.0f, 790.0f), std::clamp(at.y + step(random), 10.0f, 590.0f)};
    wander.push_back(at);
  }
  std::vector<Vec2> ring;
  for (int i = 0; i < 100000; ++i) {
    const double a = 2 * std::numbers::pi * i / 100000;
    ring.push_back({static_cast<float>(400 + 200 * std::cos(a)), static_cast<float>(300 + 200 * std::sin(a))});
  }
  struct Case {
    const char* name;
    PathShape path;
  };
  const Case cases[] = {
      {"open line", PathShape{wander, false, 0, {1, kAccent}}},
      {"closed line, thick", PathShape{wander, true, 0, {2.5f, kAccent}}},
      {"filled ring", PathShape{ring, true, kAccent, {1, kAccent}}},
  };
  for (const Case& c : cases) {
    ShapeList shapes;
    shapes.add(c.path);
    draw_in_frame(shapes, [&](ImDrawList* dl, int before) {
      EXPECT_GT(dl->VtxBuffer.Size - before, static_cast<int>(c.path.points.size())) << c.name;
      // Every index a command reads lies within its 16-bit reach of its
      // start, and within the vertices made.
      for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i)
          ASSERT_LT(cmd.VtxOffset + dl->IdxBuffer[static_cast<int>(i)], static_cast<unsigned>(dl->VtxBuffer.Size))
              << c.name;
      }
      // The last vertex made is one a command reads: no index wrapped past
      // the vertices of a call.
      unsigned most = 0;
      for (const ImDrawCmd& cmd : dl->CmdBuffer)
        for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i)
          most = std::max(most, cmd.VtxOffset + dl->IdxBuffer[static_cast<int>(i)]);
      EXPECT_EQ(most + 1, static_cast<unsigned>(dl->VtxBuffer.Size)) << c.name;
    });
  }
}

TEST(CanvasPainter, CurvedLayersAreTracedAlongTheirShape) {
  Scene s;
  const NodeId ellipse = s.t.add(NodeType::Ellipse, 1, 100, 100, 100, 100);
  const NodeId rect = s.t.add(NodeType::Rectangle, 1, 300, 100, 100, 100);
  s.open();
  ShapeList e, r;
  paint_layer_outline(s.ctx, e, *s.tab().document, ellipse, {1, kAccent});
  paint_layer_outline(s.ctx, r, *s.tab().document, rect, {1, kAccent});
  ASSERT_EQ(all<PathShape>(e).size(), 1u);
  const auto ring = all<PathShape>(e)[0].points;
  EXPECT_GT(ring.size(), 16u);
  for (const Vec2& p : ring) EXPECT_NEAR(std::hypot(p.x - 150, p.y - 150), 50, 0.6);
  EXPECT_EQ(all<PathShape>(r)[0].points.size(), 4u);
  // Ten times the zoom follows the curve ten times more finely in page
  // units (on a canvas that shows it whole: what lies beyond the canvas is
  // not drawn).
  s.tab().view.zoom = 10;
  s.tab().view.view_width = s.tab().view.view_height = 1200;
  s.tab().view.center_x = s.tab().view.center_y = 150;
  s.ctx.canvas = {0, 0, 1200, 1200};
  ShapeList fine;
  paint_layer_outline(s.ctx, fine, *s.tab().document, ellipse, {1, kAccent});
  ASSERT_EQ(all<PathShape>(fine).size(), 1u);
  EXPECT_GT(all<PathShape>(fine)[0].points.size(), ring.size() * 2);
}

// A vector at the page's (0, 0) through `points`.
NodeId add_vector(Scene& s, const std::vector<geom::Point>& points, bool closed, NodeId parent = 1) {
  const NodeId id = s.t.add(NodeType::Vector, parent, 0, 0, 1000, 800);
  s.t.edit(id).as<doc::kinds::Vector>()->network = doc::VectorNetwork::from_points(points, closed);
  return id;
}

// The vertices the toolkit is handed to draw the shapes.
int toolkit_vertices(const ShapeList& shapes) {
  int made = 0;
  draw_in_frame(shapes, [&](ImDrawList* dl, int before) { made = dl->VtxBuffer.Size - before; });
  return made;
}

// Every point of the layer's flattened outline, mapped to the screen.
std::vector<std::vector<Vec2>> plain_trace(const CanvasContext& ctx, const doc::Document& document, NodeId id) {
  std::vector<std::vector<Vec2>> lines;
  const geom::Transform to_page = doc::world_transform(document, id);
  const auto fill = pathops::node_fill_path(document, *document.node(id));
  geom::Point first{};
  geom::flatten(fill->path, 0.5 / ctx.zoom(), [&](const geom::PathEl& el) {
    geom::Point p = first;
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      p = first = m->p;
      lines.emplace_back();
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      p = l->p;
    }
    lines.back().push_back(ctx.to_screen(to_page.apply(p)));
    return true;
  });
  return lines;
}

std::vector<std::vector<Vec2>> outline_lines(const ShapeList& list) {
  std::vector<std::vector<Vec2>> lines;
  for (const PathShape& p : all<PathShape>(list)) lines.push_back(p.points);
  return lines;
}

TEST(CanvasPainter, LongOutlinesCostWhatTheScreenShows) {
  std::vector<geom::Point> ring;  // 10^5 points round 628 points of screen
  for (int i = 0; i < 100000; ++i) {
    const double a = 2 * std::numbers::pi * i / 100000;
    ring.push_back({500 + 100 * std::cos(a), 400 + 100 * std::sin(a)});
  }
  std::vector<geom::Point> scribble;  // 3 × 10^5 lines across a square of 60 × 60
  std::mt19937 random(5);
  std::uniform_real_distribution<double> across(300, 360);
  for (int i = 0; i < 300000; ++i) scribble.push_back({across(random), across(random)});
  std::vector<geom::Point> wave, short_wave;  // points a point apart, a few of them on the canvas
  for (int i = 0; i < 100000; ++i) wave.push_back({i - 50000.0, 400 + 100 * std::sin(i / 50.0)});
  for (int i = 0; i < 4000; ++i) short_wave.push_back({i - 3000.0, 400 + 100 * std::sin(i / 50.0)});
  // A polyline takes at most 4 vertices a point and a line of one segment
  // 8; thinned, an outline keeps at most 4 points a screen point of its
  // length; a segment that covers nothing new is left out. Every point
  // given would take 2 vertices at least.
  struct Case {
    const char* name;
    const std::vector<geom::Point>& points;
    bool closed;
    double most_vertices;
  };
  const Case cases[] = {
      {"ring", ring, true, 16 * 2 * std::numbers::pi * 100},
      {"scribble", scribble, false, 8 * 60 * 60},
      {"wave beyond the canvas", wave, false, 4 * 1100},
      // Too few points for the pixel grid: only what lies beyond one side is left out.
      {"short wave beyond the canvas", short_wave, false, 4 * 1100},
  };
  for (const Case& c : cases) {
    ASSERT_GT(2 * c.points.size(), c.most_vertices) << c.name;
    Scene s;
    const NodeId id = add_vector(s, c.points, c.closed);
    s.open();
    ShapeList out;
    paint_layer_outline(s.ctx, out, *s.tab().document, id, {1, kAccent});
    EXPECT_LT(toolkit_vertices(out), c.most_vertices) << c.name;
    const auto lines = outline_lines(out);
    ASSERT_FALSE(lines.empty()) << c.name;
    // Nothing drawn strays from the path: every point drawn is one of it.
    const auto plain = plain_trace(s.ctx, *s.tab().document, id);
    std::vector<Vec2> all_plain;
    for (const auto& l : plain) all_plain.insert(all_plain.end(), l.begin(), l.end());
    auto before = [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    std::sort(all_plain.begin(), all_plain.end(), before);
    for (const auto& line : lines)
      for (Vec2 p : line)
        ASSERT_TRUE(std::binary_search(all_plain.begin(), all_plain.end(), p, before)) << c.name;
  }
}

TEST(CanvasPainter, ThinnedOutlinesKeepTheirEnds) {
  std::vector<geom::Point> ring, line;  // 10^5 points each, less than a hundredth of a point apart
  for (int i = 0; i < 100000; ++i) {
    const double a = 2 * std::numbers::pi * i / 100000;
    ring.push_back({500 + 100 * std::cos(a), 400 + 100 * std::sin(a)});
    line.push_back({100 + i / 125.0, 400 + 20 * std::sin(i / 5000.0)});
  }
  for (bool closed : {true, false}) {
    Scene s;
    const NodeId id = add_vector(s, closed ? ring : line, closed);
    s.open();
    ShapeList out;
    paint_layer_outline(s.ctx, out, *s.tab().document, id, {1, kAccent});
    // From the path's first point to its last, or round to the first
    // again (the ring's last steps pass over pixels its first drew, and
    // the close comes apart from them).
    const auto lines = outline_lines(out);
    ASSERT_FALSE(lines.empty()) << closed;
    EXPECT_LE(lines.size(), closed ? 2u : 1u);
    const auto plain = plain_trace(s.ctx, *s.tab().document, id);
    std::size_t points = 0;
    for (const auto& l : lines) points += l.size();
    EXPECT_LT(points, plain[0].size() / 10) << closed;
    EXPECT_EQ(lines.front().front(), plain[0].front()) << closed;
    EXPECT_EQ(lines.back().back(), plain[0].back()) << closed;
  }
}

TEST(CanvasPainter, SmallOutlinesKeepEveryPoint) {
  struct Case {
    const char* name;
    NodeType type;
    double zoom;
    std::vector<geom::Point> points;  // of a vector
  };
  const Case cases[] = {
      {"ellipse", NodeType::Ellipse, 1, {}},
      {"ellipse, zoomed in", NodeType::Ellipse, 3, {}},
      {"ellipse, zoomed out", NodeType::Ellipse, 0.05, {}},
      {"star", NodeType::Star, 1, {}},
      {"polygon", NodeType::Polygon, 2, {}},
      {"retraced", NodeType::Vector, 1, {{0, 0}, {50, 0}, {0, 0}, {50, 0}}},
      {"half a point apart", NodeType::Vector, 1, {{0, 0}, {0.5, 0}, {0.5, 0.5}, {1, 0.5}}},
  };
  for (const Case& c : cases) {
    Scene s;
    const NodeId id =
        c.type == NodeType::Vector ? add_vector(s, c.points, false) : s.t.add(c.type, 1, 100, 100, 100, 100);
    s.open(c.zoom);
    ShapeList out;
    paint_layer_outline(s.ctx, out, *s.tab().document, id, {1, kAccent});
    EXPECT_EQ(outline_lines(out), plain_trace(s.ctx, *s.tab().document, id)) << c.name;
  }
}

TEST(CanvasPainter, KeptOutlinesFollowEveryChange) {
  struct Case {
    const char* name;
    std::function<void(Scene&, NodeId frame, NodeId vector)> change;
  };
  const Case cases[] = {
      {"nothing", [](Scene&, NodeId, NodeId) {}},
      {"the vector's points",
       [](Scene& s, NodeId, NodeId v) {
         const std::vector<geom::Point> points{{0, 0}, {30, 0}, {30, 90}};
         (*s.document().node_mut(v))->as<doc::kinds::Vector>()->network = doc::VectorNetwork::from_points(points, true);
       }},
      {"the frame it is in moves", [](Scene& s, NodeId f, NodeId) { (*s.document().node_mut(f))->transform.e += 25; }},
      {"the zoom", [](Scene& s, NodeId, NodeId) { s.tab().view.zoom = 3; }},
      {"the view's centre", [](Scene& s, NodeId, NodeId) { s.tab().view.center_y += 7; }},
      {"the canvas", [](Scene& s, NodeId, NodeId) { s.ctx.canvas = {0, 0, 100, 100}; }},
  };
  for (const Case& c : cases) {
    Scene s;
    const NodeId frame = s.t.add(NodeType::Frame, 1, 50, 50, 400, 400);
    const NodeId vector = add_vector(s, {{10, 10}, {110, 10}, {110, 110}, {10, 110}}, true, frame);
    s.open();
    OutlineCache cache;
    s.ctx.outlines = &cache;
    for (int frames = 0; frames < 2; ++frames) {
      cache.begin_frame();
      ShapeList first;
      paint_layer_outline(s.ctx, first, *s.tab().document, vector, {1, kAccent});
    }
    c.change(s, frame, vector);
    cache.begin_frame();
    ShapeList kept, traced;
    paint_layer_outline(s.ctx, kept, *s.tab().document, vector, {1, kAccent});
    s.ctx.outlines = nullptr;
    paint_layer_outline(s.ctx, traced, *s.tab().document, vector, {1, kAccent});
    EXPECT_EQ(outline_lines(kept), outline_lines(traced)) << c.name;
  }
}

}  // namespace
}  // namespace sketvane::ui

namespace sketvane::ui {
namespace {

TEST(MeasureLabels, PlacementFollowsTheCandidateOrder) {
  const Vec2 box{40, 16};
  // A horizontal line 100 long: room 26, so the middle first.
  const MeasureLabel line{{0, 100}, {100, 100}, box};
  EXPECT_EQ(place_measure_labels({line}, {})[0], (Rect{30, 92, 70, 108}));
  // A point taken at the middle: 44 along would need room 44, so 12 below,
  // then 12 above, then 32 below.
  const Rect at_middle{48, 99, 52, 100};
  EXPECT_EQ(place_measure_labels({line}, {at_middle})[0], (Rect{30, 104, 70, 120}));
  const Rect under{48, 110, 52, 111};
  EXPECT_EQ(place_measure_labels({line}, {at_middle, under})[0], (Rect{30, 80, 70, 96}));
  const Rect over{48, 90, 52, 91};
  EXPECT_EQ(place_measure_labels({line}, {at_middle, under, over})[0], (Rect{30, 124, 70, 140}));
  // A short vertical line: on the middle, then to the right.
  const MeasureLabel up{{50, 0}, {50, 30}, box};
  EXPECT_EQ(place_measure_labels({up}, {})[0], (Rect{30, 7, 70, 23}));
  EXPECT_EQ(place_measure_labels({up}, {{49, 14, 51, 16}})[0], (Rect{54, 7, 94, 23}));
  // A longer one tries along the line before leaving it.
  const MeasureLabel tall{{50, 0}, {50, 100}, box};
  EXPECT_EQ(place_measure_labels({tall}, {{30, 42, 70, 58}})[0], (Rect{30, 62, 70, 78}));
  // Two labels on one line: the second moves on; 2 points apart counts as
  // touching.
  const auto two = place_measure_labels({line, line}, {});
  EXPECT_EQ(two[1], (Rect{30, 124, 70, 140}));
  EXPECT_NE(place_measure_labels({line}, {{72, 92, 80, 108}})[0], (Rect{30, 92, 70, 108}));
  EXPECT_EQ(place_measure_labels({line}, {{73, 92, 80, 108}})[0], (Rect{30, 92, 70, 108}));
  // Crowded out of every candidate: below everything, 4 points down.
  const Rect wall{-10000, -10000, 10000, 10000};
  const Rect last = place_measure_labels({line}, {wall})[0];
  EXPECT_EQ(last, (Rect{30, 10004, 70, 10020}));
}

TEST(MeasureLabels, OverlayDrawsCrossesDashesAndKeepsClearOfTheSizeLabel) {
  Scene s;
  s.open();
  ShapeList nothing;
  measure_overlay(s.ctx, nothing, {});
  EXPECT_EQ(nothing.size(), 0u);
  s.ctx.overlay.guides = {{10, 10, 10, 10, std::string("0"), false}, {0, 100, 100, 100, std::string("100"), true}};
  s.ctx.overlay.measure_box = engine::Quad{0, 0, 50, 50};
  ShapeList out;
  const Rect size_label{30, 92, 70, 108};
  measure_overlay(s.ctx, out, {size_label});
  const auto lines = all<LineShape>(out);
  // Two for the cross, dashes 3 long with gaps of 2 over 100 points.
  EXPECT_EQ(lines.size(), 2u + 20u);
  const auto boxes = all<RectShape>(out);
  ASSERT_EQ(boxes.size(), 3u);  // the measured box and two pills
  for (std::size_t i = 1; i < boxes.size(); ++i) EXPECT_FALSE(rects_meet(boxes[i].rect, size_label));
}

}  // namespace
}  // namespace sketvane::ui
