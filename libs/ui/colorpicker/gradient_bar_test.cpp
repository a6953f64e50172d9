/*
 * Checks the gradient bar at two levels. The first tests call the geometry, selection and stop
 * functions on plain values; the GradientFrames tests run whole picker frames, find controls by
 * their accessibility labels, click or drag them, and then read the document, the undo count and
 * the stored stop. Undo counts are compared before and after a gesture, which is how "one step" is
 * proved.
 */
#include "ui/colorpicker/gradient_bar.hpp"

#include <gtest/gtest.h>

#include "ui/colorpicker/paint_kind.hpp"
#include "ui/colorpicker/picker_frames_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::PickerSectionFrames;

constexpr doc::Color kRed{1, 0, 0, 1};
constexpr doc::Color kBlue{0, 0, 1, 1};

// `width` is `to` turned a quarter about `from`, so a single rotate_quarter puts `to` exactly
// where `width` was.
doc::Gradient two_stops(float a = 0, float b = 1) {
  doc::Gradient g;
  g.stops = {doc::ColorStop{a, kRed}, doc::ColorStop{b, kBlue}};
  g.from = {0.5, 0};
  g.to = {0.5, 1};
  g.width = {-0.5, 0};
  return g;
}

// Keeps list order and does not sort, so comparing the result also proves that stops were not
// rearranged.
std::vector<float> positions(const doc::Gradient& g) {
  std::vector<float> out;
  for (const doc::ColorStop& s : g.stops) out.push_back(s.position);
  return out;
}

TEST(GradientBar, Geometry) {
  const Rect bar = gradient_bar_rect({100, 50});
  EXPECT_EQ(bar, (Rect{116, 56, 324, 72})) << "208 by 16";
  EXPECT_EQ(stop_handle_rect(bar, 0.5f), (Rect{214, 55, 226, 73}));
  // 1.5 × 208 = 312 past the bar's left edge at 116, less half the handle's width.
  EXPECT_EQ(stop_handle_rect(bar, 1.5f).min_x, 116 + 312 - 6) << "a position past the end is drawn where it is";
  struct Case {
    float x, want;
  };
  for (const Case c : {Case{116, 0}, Case{324, 1}, Case{0, 0}, Case{900, 1}, Case{220, 0.5f}}) {
    EXPECT_EQ(bar_position_at(bar, c.x), c.want) << c.x;
  }
}

TEST(GradientBar, SelectedStopIsLimitedToTheList) {
  WidgetMemory memory;
  EXPECT_EQ(selected_stop(memory, 3), 0u) << "absent";
  memory.store<std::size_t>(widget_id(kStopMemoryId), 5);
  EXPECT_EQ(selected_stop(memory, 3), 2u);
  EXPECT_EQ(selected_stop(memory, 0), 0u);
  // Reading does not change the stored 5: it was limited to 2 and 0 above and comes back whole for
  // nine stops.
  EXPECT_EQ(selected_stop(memory, 9), 5u);
}

// A new stop takes the colour there and goes last, never sorted in.
TEST(GradientBar, AddedStopTakesTheColourAndGoesLast) {
  std::vector<doc::ColorStop> stops = two_stops().stops;
  add_stop_at(stops, 0.5f);
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[2].position, 0.5f);
  EXPECT_EQ(stops[2].color, (doc::Color{0.5f, 0, 0.5f, 1}));
  std::vector<doc::ColorStop> none;
  add_stop_at(none, 0.25f);
  EXPECT_EQ(none, (std::vector<doc::ColorStop>{{0.25f, doc::Color{0, 0, 0, 1}}})) << "opaque black with no stops";
}

TEST(GradientStopActions, RemoveFlipRotate) {
  doc::Gradient three = two_stops();
  three.stops.insert(three.stops.begin() + 1, doc::ColorStop{0.4f, doc::Color{0, 1, 0, 1}});
  doc::Gradient g = three;
  EXPECT_TRUE(remove_stop(g, 1));
  EXPECT_EQ(positions(g), (std::vector<float>{0, 1})) << "the others keep their order";
  EXPECT_FALSE(remove_stop(g, 0)) << "two stops stay";
  EXPECT_EQ(g.stops.size(), 2u);

  g = two_stops(0.2f, 0.9f);
  flip_stops(g);
  // Compared with a tolerance because 0.2 and 0.9 have no exact binary form.
  EXPECT_NEAR(g.stops[0].position, 0.8f, 1e-6f);
  EXPECT_NEAR(g.stops[1].position, 0.1f, 1e-6f);
  EXPECT_EQ(g.stops[0].color, kRed) << "the list order stays";
  flip_stops(g);
  EXPECT_NEAR(g.stops[0].position, 0.2f, 1e-6f);

  g = two_stops();
  rotate_quarter(g);
  EXPECT_EQ(g.to, (geom::Point{-0.5, 0}));
  EXPECT_EQ(g.from, (geom::Point{0.5, 0}));
  // The coordinates are whole numbers and halves, which floating point holds exactly, so four
  // turns can be compared for equality.
  for (int i = 0; i < 3; ++i) rotate_quarter(g);
  EXPECT_EQ(g, two_stops()) << "four quarter turns";
}

TEST(GradientStopRow, PathAndCaption) {
  EXPECT_EQ(stop_binding_path(true, 2, 1), "fills/2/stops/1/color");
  EXPECT_EQ(stop_binding_path(false, 0, 0), "strokes/0/stops/0/color");
  // The 0.3 alpha leaves no trace in the caption, and 0.5 of 255 rounds to 128, which is 80 in
  // hex.
  EXPECT_EQ(stop_caption(1, doc::Color{1, 0.5f, 0, 0.3f}), "Stop 2  FF8000");
}

struct GradientFrames : PickerSectionFrames {
  doc::NodeId linear() {
    const doc::NodeId id = filled_with(R"(["#FF0000"])");
    open_fill(id);
    click("Linear");
    return id;
  }
  A11yNode bar() {
    const std::optional<A11yNode> n = find("Add stop");
    EXPECT_TRUE(n);
    // A missing bar fails the expectation above and yields an empty node, so the test reports it
    // instead of reading an empty optional.
    return n.value_or(A11yNode{});
  }
};

// "Linear" on a solid fill makes the two default stops; a click on the
// bar's middle adds a third, one step; a click on a handle selects it
// and adds nothing.
TEST_F(GradientFrames, SwitchAddAndSelect) {
  const doc::NodeId id = linear();
  ASSERT_EQ(gradient(id).stops.size(), 2u);
  EXPECT_EQ(gradient(id).stops[1].color, (doc::Color{1, 0, 0, 0}));
  EXPECT_EQ(gradient(id).kind, doc::GradientKind::Linear);
  // Counted after linear(), so the steps of the setup stay out of the comparison.
  const std::size_t steps = undo_count();
  const A11yNode b = bar();
  toolkit->click(cx(b), cy(b), draw());
  ASSERT_EQ(gradient(id).stops.size(), 3u);
  EXPECT_NEAR(gradient(id).stops[2].position, 0.5f, 0.01f);
  EXPECT_NEAR(gradient(id).stops[2].color.a, 0.5f, 0.02f) << "halfway between opaque and clear red";
  EXPECT_EQ(stored_stop(), 2u);
  EXPECT_EQ(undo_count(), steps + 1) << "a click on the bar is one step";

  // This handle is centred on the bar's left end, so its click point touches the bar as well; the
  // stop count below shows which of the two took it.
  click("Stop 1");
  EXPECT_EQ(gradient(id).stops.size(), 3u) << "the handle takes the click";
  EXPECT_EQ(stored_stop(), 0u);
  EXPECT_EQ(undo_count(), steps + 1) << "a click on a handle runs nothing";
  EXPECT_TRUE(find("Stop 1  FF0000")) << "the stop row names the selected stop";
}

// A handle dragged past the bar's end stays at 1, the list keeps its
// order, and the whole drag is one step.
TEST_F(GradientFrames, HandleDragClampsAndIsOneStep) {
  const doc::NodeId id = linear();
  const std::size_t steps = undo_count();
  const std::optional<A11yNode> first = find("Stop 1");
  ASSERT_TRUE(first);
  // The first move reaches 100/208, about 0.48, and the second lies far past the end, so the drag
  // covers an ordinary position and the limit at 1.
  drag(cx(*first), cy(*first), {{cx(*first) + 100, cy(*first)}, {cx(*first) + 400, cy(*first)}});
  EXPECT_EQ(positions(gradient(id)), (std::vector<float>{1, 1}));
  EXPECT_EQ(gradient(id).stops[0].color, (doc::Color{1, 0, 0, 1})) << "not reordered";
  EXPECT_EQ(undo_count(), steps + 1);
  EXPECT_EQ(last_undo_title(), "Color");
  const std::optional<A11yNode> again = find("Stop 1");
  ASSERT_TRUE(again);
  // Both handles now lie at 1, one on top of the other. The first in the list is sensed first and
  // takes the drag, so stop 1 returns to 0 while stop 2 stays.
  drag(cx(*again), cy(*again), {{cx(*again) - 500, cy(*again)}});
  EXPECT_EQ(positions(gradient(id)), (std::vector<float>{0, 1}));
}

// Flip, Rotate 90° and Remove stop through the buttons; "cp_stop" is
// limited to the list when read and outlives the picker.
TEST_F(GradientFrames, ActionsAndTheRememberedStop) {
  const doc::NodeId id = linear();
  click("Flip");
  EXPECT_EQ(positions(gradient(id)), (std::vector<float>{1, 0}));
  click("Rotate 90°");
  EXPECT_EQ(gradient(id).to, (geom::Point{-0.5, 0}));
  // Taken after Flip and Rotate, which apply changes of their own.
  const std::size_t steps = undo_count();
  click("Remove stop");
  EXPECT_EQ(gradient(id).stops.size(), 2u);
  EXPECT_EQ(undo_count(), steps) << "two stops: nothing is applied";

  widget_memory(ImGui::GetCurrentContext()).store<std::size_t>(widget_id("cp_stop"), 5);
  // Clearing the target and drawing a frame closes the picker, so the index has to survive in
  // toolkit memory until the fill is opened again.
  app->ui.color_target.reset();
  toolkit->frame(draw());
  open_fill(id);
  toolkit->frame(draw());
  EXPECT_EQ(stored_stop(), 1u) << "5 limited to two stops, and written back";
  EXPECT_TRUE(find("Stop 2  FF0000"));
}

// The kind switch keeps three stops and resets only the geometry; the
// blend menu never offers "Pass through".
TEST_F(GradientFrames, KindSwitchAndBlend) {
  const doc::NodeId id = linear();
  const A11yNode b = bar();
  // 50 of 208 points is about 0.24, clear of the handles at both ends, so the click adds a stop.
  toolkit->click(b.bounds.min_x + 50, cy(b), draw());
  // Moves the geometry away from its starting values; otherwise the check after the switch to
  // Radial could not tell a reset from no change.
  click("Rotate 90°");
  click("Radial");
  ASSERT_EQ(gradient(id).stops.size(), 3u);
  EXPECT_EQ(gradient(id).kind, doc::GradientKind::Radial);
  EXPECT_EQ(gradient(id).to, (geom::Point{0.5, 1}));
  EXPECT_EQ(gradient(id).width, (geom::Point{1, 0.5}));
  click("Blend mode", A11yRole::ComboBox);
  // The menu needs a frame to publish its items; without one the missing "Pass through" would
  // prove nothing.
  toolkit->frame(draw());
  EXPECT_FALSE(find("Pass through", A11yRole::MenuItem));
  click("Multiply", A11yRole::MenuItem);
  EXPECT_EQ(fill(id).blend, doc::BlendMode::Multiply);
  click("Solid");
  EXPECT_TRUE(std::holds_alternative<doc::SolidPaint>(fill(id).kind));
  EXPECT_EQ(fill(id).blend, doc::BlendMode::Multiply) << "the blend survives the switch";
}

}  // namespace
}  // namespace sketvane::ui
