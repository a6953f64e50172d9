// Vector edit mode over a heap of points, as people see it: what the
// painter leaves out under later marks must not change a pixel.

#include <random>

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/overlays/overlay_test_support.hpp"
#include "ui/overlays/vector_overlay.hpp"
#include "ui/scene_test_support.hpp"

namespace sketvane::ui {
namespace {

// A walk of steps about a point long heaped in a small area, with a few
// long jumps; every seventh point selected and every eleventh segment.
engine::VectorEditOverlay heaped_walk() {
  engine::VectorEditOverlay view;
  std::mt19937 random(5);
  // Steps of more than half a point each way, so that no mark lies on the
  // one before it (those the painter leaves out by another rule).
  std::uniform_real_distribution<double> length(0.6, 1.6), anywhere(20, 280);
  std::bernoulli_distribution back;
  const auto step = [&](double from, double low, double high) {
    const double by = back(random) ? -length(random) : length(random);
    return from + by >= low && from + by <= high ? from + by : from - by;
  };
  // The walk stays within a square 20 points wide, from which every 500th
  // point jumps away and the next one comes back.
  geom::Point at{80, 80}, last = at;
  for (int i = 0; i < 3000; ++i) {
    const bool away = i % 500 == 499;
    const geom::Point next = away ? geom::Point{anywhere(random), anywhere(random)}
                                  : geom::Point{step(at.x, 70, 90), step(at.y, 70, 90)};
    if (i > 0) view.segments.push_back({last, last, next, next});
    view.vertices.push_back(next);
    if (!away) at = next;
    last = next;
  }
  for (std::uint64_t i = 0; i < view.vertices.size(); i += 7) view.selected_vertices.push_back(i);
  for (std::uint64_t i = 0; i < view.segments.size(); i += 11) view.selected_segments.push_back(i);
  return view;
}

// Every segment and every mark drawn, as the painter draws them.
ShapeList everything(const CanvasContext& ctx, const engine::VectorEditOverlay& view) {
  ShapeList out;
  for (std::size_t i = 0; i < view.segments.size(); ++i) {
    const bool selected = std::ranges::find(view.selected_segments, i) != view.selected_segments.end();
    out.add(PathShape{{ctx.to_screen(view.segments[i][0]), ctx.to_screen(view.segments[i][3])},
                      false,
                      0,
                      {selected ? 3.0f : 1.5f, kAccent}});
  }
  for (std::size_t i = 0; i < view.vertices.size(); ++i) {
    const bool selected = std::ranges::find(view.selected_vertices, i) != view.selected_vertices.end();
    const Vec2 c = ctx.to_screen(view.vertices[i]);
    out.add(RectShape{{c.x - 3.5f, c.y - 3.5f, c.x + 3.5f, c.y + 3.5f},
                      5,
                      selected ? kAccent : kWhite,
                      {1, kAccent},
                      true});
  }
  return out;
}

TEST(VectorOverlayScene, MarksLeftOutUnderLaterOnesChangeNoPixel) {
  testing::OverlayScene s;
  s.open();
  const engine::VectorEditOverlay view = heaped_walk();
  ShapeList painted;
  paint_vector_edit(s.ctx, painted, view, true, std::nullopt, false);
  const std::size_t marks = testing::all<RectShape>(painted).size();
  const std::size_t segments = testing::all<PathShape>(painted).size();
  EXPECT_LT(marks, view.vertices.size() * 2 / 3) << "the heap's buried marks are left out";
  EXPECT_LT(segments, view.segments.size() / 2) << "and the segments under them";
  EXPECT_GE(segments, 6u) << "the long jumps show";

  auto window = testing::SceneWindow::open(320, 300);
  ASSERT_TRUE(window) << window.error();
  const auto picture = [&](const ShapeList& shapes) {
    return (*window)->draw([&](int) { shapes.draw(ImGui::GetForegroundDrawList()); });
  };
  const testing::ScenePicture all = picture(everything(s.ctx, view));
  const testing::ScenePicture left_out = picture(painted);
  EXPECT_EQ(testing::differing_share(all, left_out, 0), 0.0);
}

}  // namespace
}  // namespace sketvane::ui
