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
  // A 50 × 50 rectangle at (10, 10) filled pure red.
  NodeId red_rectangle() {
    const NodeId id = t.add(NodeType::Rectangle, 1, 10, 10, 50, 50);
    doc::Paint paint;
    paint.kind = doc::SolidPaint{.color = {1, 0, 0, 1}};
    t.edit(id).fills.mut().assign({paint});
    return id;
  }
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
  const NodeId a = c.red_rectangle();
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

// A pinned value shows the name of the style or variable that gives it in
// place of the value, beside a swatch painted as the panels paint one; a
// value and a chip name too long for the card are clipped, not shortened,
// and the chip's name is centred in it.
TEST(AnnotationCards, TokensSwatchesAndClippedTexts) {
  Cards c;
  const NodeId a = c.red_rectangle();
  const std::string style_name = "Brand/" + std::string(50, 'r');
  c.t.doc.styles.mut().push_back(
      doc::Style{.id = "S:1", .name = style_name, .kind = {doc::StyleKind::Paint{{c.t.get(a).fills[0]}}}});
  c.t.edit(a).rare_mut().styles.fill = "S:1";
  const std::string long_name(60, 'w');
  c.t.doc.annotation_categories = std::vector<doc::AnnotationCategory>{{"long", long_name, {0, 0, 1, 1}}};
  c.annotate(a, {{"", {"fill", "width"}, "long"}});
  c.open();
  const ShapeList out = c.paint();
  const auto placed = cards(out);
  ASSERT_EQ(placed.size(), 1u);
  const Rect card = placed[0];
  ASSERT_EQ(c.state.shown.size(), 1u);
  EXPECT_EQ(c.state.shown[0].values, (std::vector<std::string>{style_name, "50"}));

  const auto text = [&](std::string_view wanted) -> const TextShape* {
    for (const Shape& s : out.shapes())
      if (const auto* t = std::get_if<TextShape>(&s); t && t->text == wanted) return t;
    ADD_FAILURE() << "no text " << wanted;
    return nullptr;
  };
  // The swatch: 10 × 10 at C + 84 of the fill's row, the value 15 further
  // right than the width's, which has none.
  const auto swatches = all<SwatchShape>(out);
  ASSERT_EQ(swatches.size(), 1u);
  const float C = card.min_x + 12;
  EXPECT_EQ(swatches[0].rect.min_x, C + 84);
  EXPECT_EQ(swatches[0].rect.max_x - swatches[0].rect.min_x, 10);
  EXPECT_EQ(swatches[0].colour, (doc::Color{1, 0, 0, 1}));
  const TextShape* token = text(style_name);
  const TextShape* width = text("50");
  ASSERT_TRUE(token && width);
  EXPECT_EQ(token->pos.x, C + 99);
  EXPECT_EQ(width->pos.x, C + 84);
  // Each value is clipped to its row and to 8 points inside the card.
  for (const TextShape* value : {token, width}) {
    ASSERT_TRUE(value->clip.has_value());
    EXPECT_EQ(value->clip->max_x, card.max_x - 8);
    EXPECT_EQ(value->clip->max_y - value->clip->min_y, 18);
  }
  // The chip: 190 + 10 wide at most, its whole name centred in it and
  // clipped 5 points inside its edges.
  const TextShape* chip = text(long_name);
  ASSERT_TRUE(chip && chip->clip);
  const float chip_width = 200;
  EXPECT_EQ(chip->clip->min_x, C + 5);
  EXPECT_EQ(chip->clip->max_x, C + chip_width - 5);
  const float name_width = fixed_measure(long_name, 9, FontFace::Semibold).x;
  EXPECT_FLOAT_EQ(chip->pos.x + name_width / 2, C + chip_width / 2);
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
