/*
 * Checks how a paint changes kind in the colour picker and how a pattern paint is edited there.
 * The first tests call the conversion and clamp functions directly and compare whole values, so a
 * leftover point or a lost stop fails them. The later ones draw the picker frame by frame over a
 * document and read results back from it. Those need the picker opened again after the document is
 * changed from outside, and a frame drawn before a popup's entries can be clicked.
 */
#include "ui/colorpicker/paint_kind.hpp"

#include <gtest/gtest.h>

#include "ui/colorpicker/pattern_settings.hpp"
#include "ui/colorpicker/picker_frames_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::PickerSectionFrames;

// About 0.702, the grey the table below expects when a paint has no colour of its own to pass on.
constexpr float kGrey = 179.0f / 255.0f;

// The colour's alpha and the paint's opacity are separate values, so a case can set both and show
// that only the alpha is reset.
doc::Paint solid(doc::Color c, float opacity = 1) { return doc::Paint{.kind = doc::SolidPaint{c}, .opacity = opacity}; }
// The three points differ from those expected after a switch, so geometry carried over by mistake
// shows up. The paint is hidden and blended with Screen so that the checks on the kept fields have
// something to lose.
doc::Paint with_stops(std::vector<doc::ColorStop> stops) {
  doc::Gradient g;
  g.kind = doc::GradientKind::Angular;
  g.stops = std::move(stops);
  g.from = {0.1, 0.2};
  g.to = {0.3, 0.4};
  g.width = {0.5, 0.6};
  return doc::Paint{.kind = g, .opacity = 0.4f, .visible = false, .blend = doc::BlendMode::Screen};
}

TEST(PaintKindSwitch, IndexOfEachKind) {
  EXPECT_EQ(paint_kind_index(solid({1, 0, 0, 1})), 0u);
  // The index depends on the kind alone; a gradient with no stops still finds its segment.
  EXPECT_EQ(paint_kind_index(with_stops({})), 3u) << "angular";
  EXPECT_EQ(paint_kind_index(doc::Paint{.kind = doc::ImagePaint{}}), 5u);
  EXPECT_EQ(paint_kind_index(doc::Paint{.kind = doc::PatternPaint{}}), 6u);
  const std::vector<SegmentOption> segments = paint_kind_segments();
  // The reads at 4 and 6 below need the full list, so a wrong size stops the test here.
  ASSERT_EQ(segments.size(), kPaintKindCount);
  EXPECT_EQ(segments[4].label, "Diamond");
  EXPECT_EQ(segments[6].icon, Icon::ViewGrid);
}

// What each segment makes of a paint; opacity, visibility and blend stay.
TEST(PaintKindSwitch, Conversions) {
  const doc::ColorStop red{0, {1, 0, 0, 1}}, green{0.5f, {0, 1, 0, 0.5f}}, blue{1, {0, 0, 1, 1}};
  const doc::Paint three = with_stops({red, green, blue});
  struct Case {
    const char* name;
    doc::Paint from;
    std::size_t index;
    doc::PaintKind want;
  };
  // A solid colour becomes two stops of that colour, alpha 1 at position 0 and alpha 0 at position
  // 1, whatever its own alpha was. The axis runs from (0.5, 0) to (0.5, 1), and the width point
  // lies 1 to the left of the start, at a right angle to the axis.
  doc::Gradient linear_default;
  linear_default.stops = {{0, {0.2f, 0.4f, 0.6f, 1}}, {1, {0.2f, 0.4f, 0.6f, 0}}};
  linear_default.from = {0.5, 0};
  linear_default.to = {0.5, 1};
  linear_default.width = {-0.5, 0};
  // Radial geometry starts at the centre: both other points lie 0.5 away from it, one below and
  // one to the right. The diamond and angular expectations reuse it.
  doc::Gradient radial_three;
  radial_three.kind = doc::GradientKind::Radial;
  radial_three.stops = {red, green, blue};
  radial_three.from = {0.5, 0.5};
  radial_three.to = {0.5, 1};
  radial_three.width = {1, 0.5};
  doc::Gradient diamond_one = radial_three;
  diamond_one.kind = doc::GradientKind::Diamond;
  diamond_one.stops = {{0, {1, 0, 0, 1}}, {1, {1, 0, 0, 0}}};
  doc::Gradient grey = linear_default;
  grey.stops = {{0, {kGrey, kGrey, kGrey, 1}}, {1, {kGrey, kGrey, kGrey, 0}}};
  doc::Gradient angular_reset = radial_three;
  angular_reset.kind = doc::GradientKind::Angular;
  // In the first case the colour's alpha goes from 0.5 to 1 while the paint's opacity stays 0.3.
  // The angular case switches to the kind the paint already has, which keeps its three stops but
  // replaces its points.
  const std::vector<Case> cases = {
      {"half-transparent solid made opaque", solid({1, 0, 0, 0.5f}, 0.3f), 0, doc::SolidPaint{{1, 0, 0, 1}}},
      {"a gradient's colour at 0", three, 0, doc::SolidPaint{{1, 0, 0, 1}}},
      {"an image is grey", doc::Paint{.kind = doc::ImagePaint{.image = "k"}}, 0, doc::SolidPaint{{kGrey, kGrey, kGrey, 1}}},
      {"solid to linear", solid({0.2f, 0.4f, 0.6f, 0.5f}), 1, linear_default},
      {"three stops kept", three, 2, radial_three},
      {"the current kind resets the geometry", three, 3, angular_reset},
      {"one stop gets the two default stops", with_stops({red}), 4, diamond_one},
      {"a pattern makes a grey gradient", doc::Paint{.kind = doc::PatternPaint{.source = 3}}, 1, grey},
  };
  for (const Case& c : cases) {
    const doc::Paint out = switched_paint(c.from, c.index);
    EXPECT_EQ(out.kind, c.want) << c.name;
    EXPECT_EQ(out.opacity, c.from.opacity) << c.name;
    EXPECT_EQ(out.visible, c.from.visible) << c.name;
    EXPECT_EQ(out.blend, c.from.blend) << c.name;
  }
  // Image and pattern paints need a key or a source layer, so they have functions of their own
  // instead of a segment index.
  EXPECT_EQ(image_paint_of(three, "key").kind, (doc::PaintKind{doc::ImagePaint{.image = "key"}}));
  EXPECT_EQ(pattern_paint_of(three, 9).kind, (doc::PaintKind{doc::PatternPaint{.source = 9}}));
  EXPECT_EQ(pattern_paint_of(three, 9).blend, doc::BlendMode::Screen);
}

TEST(PatternSettings, Clamps) {
  struct Case {
    double given, scale, spacing;
  };
  // One number goes through both functions: 150 is a scale of 1.5 but a spacing of 150, and 50'000
  // stops at 100 and 10'000.
  for (const Case c : {Case{0, 0.01, 0}, Case{50'000, 100, 10'000}, Case{-5, 0.01, 0}, Case{150, 1.5, 150}}) {
    EXPECT_EQ(pattern_scale_from_percent(c.given), c.scale) << c.given;
    EXPECT_EQ(pattern_spacing(c.given), c.spacing) << c.given;
  }
}

struct PatternFrames : PickerSectionFrames {
  std::vector<std::string> names(const std::vector<PatternSourceCandidate>& list) {
    std::vector<std::string> out;
    for (const PatternSourceCandidate& c : list) out.push_back(c.name);
    return out;
  }
  // The name goes into the JSON text as it stands, so it must hold no quote or backslash.
  void rename(doc::NodeId id, std::string_view name) { set(id, R"({"name":")" + std::string(name) + R"("})"); }
  // The pattern's menus mark their current entry.
  void pick_marked(std::string_view caption, std::string_view entry) {
    click(caption, A11yRole::ComboBox, 0);
    toolkit->frame(draw());
    click(entry, A11yRole::CheckMenuItem, 0);
  }
};

// A frame's pattern never tiles the frame, a top-level layer around it or
// a component inside it; components come first, in id order.
TEST_F(PatternFrames, Candidates) {
  const doc::NodeId outer = make("frame", 400, 400);
  rename(outer, "Outer");
  const doc::NodeId inner = make("frame", 200, 200, outer);
  const doc::NodeId inside = make("component", 50, 50, inner);
  rename(inside, "Inside");
  const doc::NodeId card = make("component", 50, 50);
  rename(card, "Card");
  const doc::NodeId free = make("rectangle");
  rename(free, "Free");
  // Outer is left out because it contains the target, Inside because the target contains it.
  const ColorTarget target{ColorTarget::LayerPaint{{inner}, 0, true}};
  EXPECT_EQ(names(pattern_source_candidates(document(), document().current_page, target)),
            (std::vector<std::string>{"Card", "Free"}));
  const ColorTarget other{ColorTarget::StylePaint{"S", 0}};
  EXPECT_EQ(names(pattern_source_candidates(document(), document().current_page, other)),
            (std::vector<std::string>{"Inside", "Card", "Outer", "Free"}))
      << "a style has no layers of its own; the card is listed once";
}

TEST_F(PatternFrames, AtMostSixtyFourComponents) {
  // The page background rules out no component, so the limit alone shortens this list of 100.
  for (int i = 0; i < 100; ++i) make("component", 10, 10);
  const std::vector<PatternSourceCandidate> list =
      pattern_source_candidates(document(), document().current_page, ColorTarget{ColorTarget::PageBackground{}});
  ASSERT_EQ(list.size(), kPatternCandidateLimit);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.id < b.id; }));
}

// "Pattern" with nothing to tile shows the toast and keeps the paint;
// with a layer beside it the first candidate is tiled, and the rows edit
// source, tile, alignment, scale and spacing within their clamps.
TEST_F(PatternFrames, SwitchAndRows) {
  const doc::NodeId id = filled_with(R"(["#3366FF"])");
  open_fill(id);
  click("Pattern");
  EXPECT_TRUE(std::holds_alternative<doc::SolidPaint>(fill(id).kind));
  EXPECT_EQ(notice_text(), "Add a layer or component to tile first");

  const doc::NodeId star = make("star");
  rename(star, "Star");
  const doc::NodeId dot = make("ellipse");
  rename(dot, "Dot");
  open_fill(id);
  click("Pattern");
  ASSERT_TRUE(std::holds_alternative<doc::PatternPaint>(fill(id).kind));
  // Reads the document again on each call and returns a copy, so every check sees the latest edit.
  const auto pattern = [&] { return std::get<doc::PatternPaint>(fill(id).kind); };
  // Star was made before Dot and neither is a component, so it is the first candidate.
  EXPECT_EQ(pattern(), (doc::PatternPaint{.source = star}));
  pick_marked("Pattern source", "Dot");
  EXPECT_EQ(pattern().source, dot);
  pick_marked("Tile type", "Vertical hex");
  EXPECT_EQ(pattern().tile, doc::PatternTile::VerticalHex);
  pick_marked("Pattern alignment", "End");
  EXPECT_EQ(pattern().align, doc::PatternAlign::End);
  const std::size_t steps = undo_count();
  // The field takes a percentage: 0 is raised to 1 %, stored as 0.01, and 50000 is cut to 10 000
  // %, stored as 100.
  type_into("Pattern scale", "0");
  EXPECT_EQ(pattern().scale, 0.01);
  EXPECT_EQ(undo_count(), steps + 1) << "a typed value is one step";
  type_into("Pattern scale", "50000");
  EXPECT_EQ(pattern().scale, 100);
  type_into("Horizontal spacing", "-5");
  EXPECT_EQ(pattern().spacing.x, 0);
  type_into("Vertical spacing", "12");
  EXPECT_EQ(pattern().spacing.y, 12);

  // The pattern keeps the id of the deleted layer; the row keeps its caption and only its value
  // changes.
  ASSERT_TRUE(app->run_command("edit.delete", base::json::Value(base::json::Object{
                                                  {"ids", base::json::Value(base::json::Array{base::json::Value(dot)})}})));
  open_fill(id);
  EXPECT_TRUE(find("Missing layer", A11yRole::ComboBox) || find("Pattern source", A11yRole::ComboBox));
  const std::optional<A11yNode> source = find("Pattern source", A11yRole::ComboBox);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->value.value_or(""), "Missing layer");
}

}  // namespace
}  // namespace sketvane::ui
