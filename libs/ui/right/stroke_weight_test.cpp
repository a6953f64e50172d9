/*
 * Checks the weight rows by drawing the stroke section frame by frame, acting on its controls and
 * reading back the nodes, the logged commands and the accessibility values. The fixture's body
 * works out the paints and weight values afresh from the current snapshot on each draw, so a test
 * changes the selection just by assigning `ids`. Layers are made through the same commands that
 * the panel runs, which means the undo count and the command log must be sampled after the set-up
 * and before the action under test.
 */
#include "ui/right/stroke_weight.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ui/right/paint_frames_test_support.hpp"
#include "ui/right/paint_lists.hpp"

namespace sketvane::ui {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

// The Stroke section of the selection, with the weight rows below it, as
// the Design tab draws it.
struct StrokeFrames : testing::PaintSectionFrames {
  void SetUp() override {
    PaintSectionFrames::SetUp();
    // The lambda reads `ids` through `this` when it runs, not when it is set, so one body serves
    // every selection a test assigns later.
    body = [this] {
      // The frame holds its snapshot, as the Design tab does.
      const engine::DocHandle snapshot = app->engine.active_tab()->document;
      const CommonPaints list = common_paints(*snapshot, ids, false);
      const StrokeWeightValues values = stroke_weight_values(*snapshot, ids);
      fill_stroke_section(*app, *snapshot, ids, false, list, &values);
    };
  }
  // A layer with one stroke of the weight.
  doc::NodeId stroked(std::string_view type, double weight) {
    const doc::NodeId id = make(type);
    // The stroke comes first, so that the weight is set on a layer that already has one.
    run("stroke.add", Value(Object{{"ids", id_list({id})}}));
    set({id}, {{"strokeWeight", Value::f64_or_null(weight)}});
    return id;
  }
  // Types into the narrow weight field, clicked at its right end (its bind
  // button covers the rest of so small a field while the pointer is on it).
  void type_weight(std::string_view text) {
    const std::optional<A11yNode> f = find("Stroke weight", std::nullopt, 0);
    ASSERT_TRUE(f);
    toolkit->click(f->bounds.max_x - 1, cy(*f), draw());
    // These frames let the click take effect before text arrives: ImGui queues the characters and
    // hands them to whichever field is active on the next frame.
    toolkit->frame(draw());
    toolkit->frame(draw());
    ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
    toolkit->frame(draw());
    toolkit->key(ImGuiKey_Enter, draw());
    toolkit->frame(draw());
    toolkit->frame(draw());
  }
  // Null both for a field that is not drawn and for one without a value, so comparing with a text
  // fails the check instead of reading through an empty optional.
  std::optional<std::string> shown(std::string_view label, std::size_t n = 0) {
    const std::optional<A11yNode> f = find(label, std::nullopt, n);
    return f ? f->value : std::nullopt;
  }
  // The props of the last "node.set" run since `from`, as JSON text.
  std::string last_props(std::size_t from) const {
    const std::vector<std::string> ran = commands_since(from);
    for (auto it = ran.rbegin(); it != ran.rend(); ++it) {
      const std::size_t at = it->find("\"props\":");
      // The 8 skips the characters of `"props":`, and the length stops one short of the end to
      // drop the outer closing brace. `node.set {"ids":[1],"props":{"a":1}}` gives `{"a":1}`; this
      // holds only while props is the last member.
      if (it->starts_with("node.set ") && at != std::string::npos) return it->substr(at + 8, it->size() - at - 9);
    }
    return "";
  }
};

TEST_F(StrokeFrames, MixedWeightDragsFromTheFirstLayerInOneStep) {
  const doc::NodeId a = stroked("rectangle", 1), b = stroked("rectangle", 2);
  ids = {a, b};
  ASSERT_EQ(shown("Stroke weight"), "Mixed");
  // A negative entry ends at 0 on both layers, whatever weight each had before.
  type_weight("-3");
  EXPECT_EQ(node(a).stroke->weight, 0.0);
  EXPECT_EQ(node(b).stroke->weight, 0.0);

  set({a}, {{"strokeWeight", Value::f64_or_null(1.0)}});
  set({b}, {{"strokeWeight", Value::f64_or_null(2.0)}});
  const std::optional<A11yNode> field = find("Stroke weight", std::nullopt, 0);
  ASSERT_TRUE(field);
  // Sampled after the two resets above, so that only the drag can add to the count.
  const std::size_t steps = undo_count();
  // The drag starts 3 points left of the field's bounds and ends 30 points further right: 1 + 30 =
  // 31, on both layers, with the three moves merged in one undo step.
  const float x = field->bounds.min_x - 3, y = cy(*field);
  drag(x, y, {{x + 10, y}, {x + 20, y}, {x + 30, y}});
  EXPECT_EQ(node(a).stroke->weight, node(b).stroke->weight);
  EXPECT_EQ(node(a).stroke->weight, 31.0) << "30 points from the first layer's weight";
  EXPECT_EQ(undo_count(), steps + 1);
  EXPECT_EQ(last_undo_title(), "Edit");
}

TEST_F(StrokeFrames, SidesMenuSendsTheCommonWeight) {
  struct Case {
    double first, second;
    std::string item;
    std::string props;
  };
  // The four numbers run top, right, bottom, left, so "Top" fills the first and "Left" the last.
  // Weights 2 and 2 share 2; weights 1 and 3 share none, and the side gets 1. "All" sends null,
  // which removes the side weights rather than setting four equal ones.
  const Case cases[] = {
      {2, 2, "Top", R"({"strokeSides":[2.0,0.0,0.0,0.0]})"},
      {1, 3, "Top", R"({"strokeSides":[1.0,0.0,0.0,0.0]})"},
      {2, 2, "Left", R"({"strokeSides":[0.0,0.0,0.0,2.0]})"},
      {2, 2, "Custom", R"({"strokeSides":[2.0,2.0,2.0,2.0]})"},
      {1, 3, "All", R"({"strokeSides":null})"},
  };
  for (const Case& c : cases) {
    // Fresh layers for each case keep the sides set by one case from reaching the next.
    ids = {stroked("rectangle", c.first), stroked("frame", c.second)};
    const std::size_t from = logged();
    click("Individual strokes");
    toolkit->frame(draw());
    click(c.item, A11yRole::MenuItem);
    EXPECT_EQ(last_props(from), c.props) << c.item << " on " << c.first << ", " << c.second;
    EXPECT_FALSE(has("Right")) << "the menu closed";
  }
}

TEST_F(StrokeFrames, IndividualStrokesOnlyForBoxesAndTheWeightFieldWidens) {
  ids = {stroked("rectangle", 1), stroked("rectangle", 1)};
  const std::optional<A11yNode> boxes = find("Stroke weight", std::nullopt, 0);
  ASSERT_TRUE(boxes);
  EXPECT_TRUE(has("Individual strokes"));
  ids = {stroked("rectangle", 1), stroked("ellipse", 1)};
  const std::optional<A11yNode> mixed = find("Stroke weight", std::nullopt, 0);
  ASSERT_TRUE(mixed);
  EXPECT_FALSE(has("Individual strokes"));
  // One ellipse in the selection removes the button, and the weight field takes over its 28
  // points.
  EXPECT_FLOAT_EQ((mixed->bounds.max_x - mixed->bounds.min_x) - (boxes->bounds.max_x - boxes->bounds.min_x), 28.0f);
}

TEST_F(StrokeFrames, SideRowsOnlyWhenEveryLayerHasTheSameFour) {
  const doc::NodeId a = stroked("frame", 1), b = stroked("frame", 1), c = stroked("frame", 1);
  set({a, b}, {{"strokeSides", Value(Array{Value::f64_or_null(1.0), Value::f64_or_null(0.0), Value::f64_or_null(1.0), Value::f64_or_null(0.0)})}});
  set({c}, {{"strokeSides", Value(Array{Value::f64_or_null(2.0), Value::f64_or_null(0.0), Value::f64_or_null(2.0), Value::f64_or_null(0.0)})}});
  ids = {a, b};
  EXPECT_EQ(shown("T"), "1");
  EXPECT_EQ(shown("R"), "0");
  EXPECT_EQ(shown("B"), "1");
  EXPECT_EQ(shown("L"), "0");
  // Only the bottom weight changes, from 1 to a floor of 0; the other three sides keep their
  // values on both frames.
  type_into("B", "-3");
  ASSERT_TRUE(node(a).stroke->sides);
  EXPECT_EQ(*node(a).stroke->sides, (std::array<double, 4>{1, 0, 0, 0}));
  EXPECT_EQ(*node(b).stroke->sides, (std::array<double, 4>{1, 0, 0, 0}));

  ids = {a, c};
  EXPECT_FALSE(find("T", std::nullopt, 0)) << "different sides";
  ids = {a, stroked("frame", 1)};
  EXPECT_FALSE(find("T", std::nullopt, 0)) << "one frame without sides";
}

TEST_F(StrokeFrames, PositionMenuSetsEveryLayer) {
  const doc::NodeId a = stroked("rectangle", 1), b = stroked("rectangle", 1);
  set({b}, {{"strokeAlign", Value("outside")}});
  ids = {a, b};
  const std::optional<A11yNode> position = find("Stroke position", A11yRole::ComboBox);
  ASSERT_TRUE(position);
  EXPECT_EQ(position->value, "Mixed");
  pick("Stroke position", "Center");
  EXPECT_EQ(node(a).stroke->align, doc::StrokeAlign::Center);
  EXPECT_EQ(node(b).stroke->align, doc::StrokeAlign::Center);
  EXPECT_EQ(find("Stroke position", A11yRole::ComboBox)->value, "Center");
}

TEST_F(StrokeFrames, AdvancedStrokeStaysOpenAcrossSelections) {
  const doc::NodeId a = stroked("rectangle", 1), b = stroked("ellipse", 4);
  ids = {a};
  EXPECT_FALSE(has("Stroke style"));
  click("Advanced stroke");
  EXPECT_TRUE(has("Stroke style"));
  ids = {b};
  EXPECT_TRUE(has("Stroke style")) << "a window state, not the selection's";
  // A second stroke on one layer is enough to make the two stroke lists differ.
  run("stroke.add", Value(Object{{"ids", id_list({b})}}));
  ids = {a, b};
  EXPECT_FALSE(has("Stroke weight")) << "stroke lists differ: no weight rows at all";
  EXPECT_FALSE(has("Stroke style"));
  ids = {a};
  // The state stayed on while the rows were hidden, so this click turns it off.
  click("Advanced stroke");
  EXPECT_FALSE(has("Stroke style"));
}

}  // namespace
}  // namespace sketvane::ui
