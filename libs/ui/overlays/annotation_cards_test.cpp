// Dev mode's annotation cards beside their layers.

#include <gtest/gtest.h>

#include "ui/overlays/overlay_test_support.hpp"
#include "ui/overlays/annotation_cards.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeType;
using namespace testing;



// Cards: the white rectangles 220 wide with an inside border.
std::vector<Rect> cards(const ShapeList& list) {
  std::vector<Rect> out;
  for (const RectShape& r : all<RectShape>(list)) {
    if (r.stroke_inside && r.rect.max_x - r.rect.min_x == 220) out.push_back(r.rect);
  }
  return out;
}

struct Cards : OverlayScene {
  AnnotationCardsState state;
  dev_mode::CanvasAnnotationFilter filter;

  void annotate(NodeId id, std::vector<doc::Annotation> list) { t.edit(id).rare_mut().annotations = std::move(list); }
  ShapeList paint(bool inspect = true, bool presenting = false) {
    ShapeList out;
    annotation_cards(ctx, out, state, filter, inspect, presenting);
    return out;
  }
};

TEST(AnnotationCards, StackedBelowEachOtherWithOneLeader) {
  Cards c;
  const NodeId a = c.t.add(NodeType::Rectangle, 1, 10, 10, 50, 50);
  const NodeId b = c.t.add(NodeType::Rectangle, 1, 70, 10, 50, 50);
  c.annotate(a, {{"one", {}, {}}, {"two", {}, {}}, {"three", {}, {}}});
  c.annotate(b, {{"beside", {}, {}}});
  c.open();
  const ShapeList out = c.paint();
  const auto placed = cards(out);
  ASSERT_EQ(placed.size(), 4u);
  EXPECT_EQ(placed[0].min_x, 84);  // 24 right of the layer
  EXPECT_EQ(placed[1].min_y, placed[0].max_y + 6);
  EXPECT_EQ(placed[2].min_y, placed[1].max_y + 6);
  // The second layer's column meets the first one's: it starts below them.
  EXPECT_EQ(placed[3].min_y, placed[2].max_y + 6);
  EXPECT_EQ(all<LineShape>(out).size(), 2u);   // one leader per layer
  EXPECT_EQ(all<CircleShape>(out).size(), 2u);
}

TEST(AnnotationCards, HeightsRowsAndSwatches) {
  Cards c;
  const NodeId a = c.t.add(NodeType::Rectangle, 1, 10, 10, 50, 50);
  doc::SolidPaint red;
  red.color = {1, 0, 0, 1};
  doc::Paint paint;
  paint.kind = red;
  c.t.edit(a).fills.mut().assign({paint});
  const std::string category = std::string(doc::default_annotation_categories()[0].id);
  // A rectangle has no auto layout, so "gap" shows a dash; an id that names
  // no property has no row.
  c.annotate(a, {{"   ", {}, category}, {"", {"fill", "gap", "nonsense"}, {}}});
  c.open();
  const ShapeList out = c.paint();
  const auto placed = cards(out);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].max_y - placed[0].min_y, 34);  // a chip and nothing else
  EXPECT_EQ(placed[1].max_y - placed[1].min_y, 2 * 18 + 16);
  std::vector<std::string> texts;
  for (const TextShape& t : all<TextShape>(out)) texts.push_back(t.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "—"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "#FF0000"), texts.end());
}

TEST(AnnotationCards, FilterResetAndWhereNothingIsDrawn) {
  Cards c;
  const NodeId a = c.t.add(NodeType::Rectangle, 1, 10, 10, 50, 50);
  c.annotate(a, {{"plain", {}, {}}});
  c.open();
  c.filter = dev_mode::ShowCategory{"deleted-category"};
  EXPECT_EQ(cards(c.paint()).size(), 1u);
  EXPECT_EQ(c.filter, dev_mode::CanvasAnnotationFilter(dev_mode::ShowAllAnnotations{}));
  c.filter = dev_mode::ShowUncategorised{};
  EXPECT_EQ(cards(c.paint()).size(), 1u);
  EXPECT_EQ(c.paint(false).size(), 0u);
  EXPECT_EQ(c.paint(true, true).size(), 0u);
}

TEST(AnnotationCards, TextWrapsAndIsCutAfterSixLines) {
  const auto lines = wrap_text(fixed_measure, "aa bb cc dd ee ff gg hh", 10, FontFace::Proportional, 12, 6);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "aa");
  EXPECT_EQ(lines[5].substr(lines[5].size() - 3), "…");
  EXPECT_EQ(wrap_text(fixed_measure, "one two", 10, FontFace::Proportional, 100, 6), std::vector<std::string>{"one two"});
}

}  // namespace
}  // namespace sketvane::ui
