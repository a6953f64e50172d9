// Vector edit mode in the real editor, driven with the pointer as a user
// drives it through "ui.pointer": a rectangle double-clicked into vector
// edit mode, a corner point dragged (one undo step), a click on a point
// that moves nothing (no undo step), an Alt-click on a segment that adds a
// point, and a marquee over points. The document and the selection of
// points are read back with "vector.edit.state" and "node.get".

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class VectorPointerWindowTest : public PanelWindowTest {
 protected:
  json::Value overlay() { return member(exec("vector.edit.state"), "overlay"); }
  // The page positions of the edited layer's points.
  std::vector<std::pair<double, double>> points() {
    std::vector<std::pair<double, double>> out;
    const json::Value v = member(overlay(), "vertices");
    if (!v.is_array()) return out;
    for (const json::Value& p : v.as_array()) out.emplace_back(number(p.as_array()[0]), number(p.as_array()[1]));
    return out;
  }
  // The index of the point at the page position, if any.
  std::optional<std::size_t> point_at(double x, double y) {
    const auto all = points();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (std::abs(all[i].first - x) < 1e-6 && std::abs(all[i].second - y) < 1e-6) return i;
    return std::nullopt;
  }
  std::string selected_points() { return json::to_string(member(overlay(), "selectedVertices")); }
  // A new file at zoom 1 over (300, 200) with snapping off, and the layer
  // made from `params` ("node.create"'s, none when empty); its id.
  std::string unsnapped_view_with(const std::string& params) {
    exec("file.new");
    exec("view.set", R"({"zoom":1,"cx":300,"cy":200})");
    exec("view.snapObjects", R"({"on":false})");
    exec("view.snapPixel", R"({"on":false})");
    return params.empty() ? "" : create(params);
  }
};

TEST_F(VectorPointerWindowTest, DragClickAltClickAndMarqueePoints) {
  const std::string id = unsnapped_view_with(R"({"type":"rectangle","x":100,"y":100,"width":200,"height":100})");

  // A click selects the rectangle, a double click opens it for vector editing.
  pointer(R"({"x":200,"y":150})");
  pointer(R"({"x":200,"y":150,"kind":"double"})");
  ASSERT_EQ(json::to_string(member(exec("vector.edit.state"), "id")), id);
  ASSERT_EQ(points().size(), 4u);
  const std::optional<std::size_t> corner = point_at(300, 200);
  ASSERT_TRUE(corner.has_value());

  // Dragging the bottom-right point moves it alone, as one undo step.
  const std::uint64_t before_drag = undo_depth();
  pointer(R"({"x":300,"y":200,"kind":"drag","to":[340,230],"steps":6})");
  EXPECT_TRUE(point_at(340, 230).has_value()) << json::to_string(overlay());
  EXPECT_TRUE(point_at(100, 100).has_value());
  const json::Value layer = editor_->result("node.get", R"({"id":)" + id + "}");
  EXPECT_EQ(number(member(layer, "width")), 240);
  EXPECT_EQ(number(member(layer, "height")), 130);
  EXPECT_EQ(undo_depth(), before_drag + 1);
  EXPECT_EQ(selected_points(), "[" + std::to_string(*corner) + "]");

  // A click on a point selects it and records nothing.
  const std::size_t top_left = point_at(100, 100).value_or(99);
  pointer(R"({"x":100,"y":100})");
  EXPECT_EQ(undo_depth(), before_drag + 1);
  EXPECT_EQ(selected_points(), "[" + std::to_string(top_left) + "]");
  EXPECT_TRUE(point_at(100, 100).has_value());

  // Alt-click on the top segment adds a point there, one undo step.
  pointer(R"({"x":200,"y":100,"alt":true})");
  EXPECT_EQ(points().size(), 5u);
  const std::optional<std::size_t> added = point_at(200, 100);
  ASSERT_TRUE(added.has_value()) << json::to_string(overlay());
  EXPECT_EQ(undo_depth(), before_drag + 2);
  EXPECT_EQ(selected_points(), "[" + std::to_string(*added) + "]");

  // A marquee from empty canvas just outside the layer selects the points
  // inside it, and no undo step.
  pointer(R"({"x":90,"y":90,"kind":"drag","to":[250,150]})");
  const std::string picked = selected_points();
  EXPECT_EQ(picked, "[" + std::to_string(std::min(top_left, *added)) + "," +
                        std::to_string(std::max(top_left, *added)) + "]");
  EXPECT_EQ(undo_depth(), before_drag + 2);

  // One undo takes the added point away again, and one more the drag.
  exec("edit.undo");
  EXPECT_EQ(points().size(), 4u);
  exec("edit.undo");
  EXPECT_TRUE(point_at(300, 200).has_value()) << json::to_string(overlay());
}

// The other vector tools by pointer: a lasso around three points, their
// box turned with Shift, a cut across the rectangle, an erase across a
// line, a paint bucket click in a closed area, and a width point slid
// along a stroke; each edit is one undo step.
TEST_F(VectorPointerWindowTest, LassoTurnCutEraseAndPaint) {
  const std::string id = unsnapped_view_with(R"({"type":"rectangle","x":100,"y":100,"width":200,"height":100})");
  exec("vector.edit.begin", R"({"id":)" + id + "}");

  // The lasso around the top two points and the bottom-right one.
  exec("vector.edit.tool", R"({"tool":"lasso"})");
  pointer(R"({"x":80,"y":80,"kind":"down"})");
  for (const char* at : {R"("x":320,"y":80)", R"("x":320,"y":220)", R"("x":250,"y":220)", R"("x":80,"y":120)"})
    pointer(std::string(R"({"kind":"move",)") + at + "}");
  pointer(R"({"x":80,"y":120,"kind":"up"})");
  const json::Value picked = member(overlay(), "selectedVertices");
  ASSERT_TRUE(picked.is_array());
  EXPECT_EQ(picked.as_array().size(), 3u) << json::to_string(picked);

  // Their box turned by a quarter with Shift from outside its top-right
  // corner (300, 100) about its centre (200, 150).
  exec("vector.edit.tool", R"({"tool":"move"})");
  const std::uint64_t before_turn = undo_depth();
  pointer(R"({"x":310,"y":90,"kind":"drag","to":[262,262],"shift":true})");
  EXPECT_EQ(undo_depth(), before_turn + 1);
  EXPECT_TRUE(point_at(250, 250).has_value()) << json::to_string(overlay());
  exec("edit.undo");
  EXPECT_TRUE(point_at(300, 100).has_value()) << json::to_string(overlay());

  // A cut across the rectangle leaves two layers.
  exec("vector.edit.tool", R"({"tool":"cut"})");
  const std::uint64_t before_cut = undo_depth();
  pointer(R"({"x":200,"y":60,"kind":"drag","to":[200,240]})");
  EXPECT_EQ(undo_depth(), before_cut + 1);
  exec("edit.undo");

  // The paint bucket empties the closed area it clicks in.
  exec("vector.edit.tool", R"({"tool":"paint"})");
  const std::uint64_t before_paint = undo_depth();
  pointer(R"({"x":200,"y":150})");
  EXPECT_EQ(undo_depth(), before_paint + 1);
  EXPECT_EQ(json::to_string(member(member(exec("vector.edit.state"), "network"), "regions")), "[]");

  // The eraser across a line takes its middle away.
  exec("vector.edit.end");
  const std::string line =
      std::to_string(member(exec("node.create", R"({"type":"line","x":100,"y":300,"width":300,"height":0})"), "id")
                         .as_u64());
  exec("vector.edit.begin", R"({"id":)" + line + "}");
  exec("vector.edit.tool", R"({"tool":"eraser"})");
  const std::uint64_t before_erase = undo_depth();
  pointer(R"({"x":250,"y":280,"kind":"drag","to":[250,320]})");
  EXPECT_EQ(undo_depth(), before_erase + 1);
  EXPECT_EQ(member(member(exec("vector.edit.state"), "network"), "segments").as_array().size(), 2u);
}
// A width point slid along a stroke with the width tool: it follows the
// pointer along the line, one undo step per drag, and stops at its
// neighbour instead of passing it.
TEST_F(VectorPointerWindowTest, AWidthPointSlidesBetweenItsNeighbours) {
  const std::string line = unsnapped_view_with(R"({"type":"line","x":100,"y":300,"width":300,"height":0})");
  set_props(line, R"({"strokeWeight":4,"widthProfile":[[0,1],[0.5,2],[1,1]]})");
  exec("vector.edit.begin", R"({"id":)" + line + "}");
  exec("vector.edit.tool", R"({"tool":"width"})");
  auto profile = [&] {
    return json::to_string(member(member(editor_->result("node.get", R"({"id":)" + line + "}"), "widthProfile"),
                                  "points"));
  };
  ASSERT_EQ(profile(), "[[0.0,1.0],[0.5,2.0],[1.0,1.0]]");

  const std::uint64_t before = undo_depth();
  pointer(R"({"x":250,"y":300,"kind":"drag","to":[340,300],"steps":6})");
  EXPECT_EQ(profile(), "[[0.0,1.0],[0.8,2.0],[1.0,1.0]]") << "the point follows the pointer to x 340";
  EXPECT_EQ(undo_depth(), before + 1);
  pointer(R"({"x":340,"y":300,"kind":"drag","to":[520,300],"steps":6})");
  EXPECT_EQ(profile(), "[[0.0,1.0],[1.0,2.0],[1.0,1.0]]") << "it stops at its neighbour";
  EXPECT_EQ(undo_depth(), before + 2);
  exec("edit.undo");
  EXPECT_EQ(profile(), "[[0.0,1.0],[0.8,2.0],[1.0,1.0]]");
}

// The box of two selected points halfway through a turn with Shift: the
// points and the box drawn turned by the same 45 degrees, against its
// reference picture.
TEST_F(VectorPointerWindowTest, TheBoxOfPointsTurnsWithTheDrag) {
  exec("file.new");
  exec("view.set", R"({"zoom":1,"cx":300,"cy":200})");
  const std::string id = std::to_string(
      member(exec("node.create", R"({"type":"rectangle","x":200,"y":150,"width":200,"height":100})"), "id").as_u64());
  exec("vector.edit.begin", R"({"id":)" + id + "}");
  exec("vector.edit.select", R"({"vertices":[0,2]})");
  pointer(R"({"x":410,"y":260,"kind":"down","shift":true})");
  pointer(R"({"x":300,"y":330,"kind":"move","shift":true})");
  expect_scene("vector_edit_points_turning");
  pointer(R"({"x":300,"y":330,"kind":"up","shift":true})");
}

}  // namespace
}  // namespace sketvane::app
