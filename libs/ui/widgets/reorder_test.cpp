#include "ui/widgets/reorder.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <array>

#include "doc/paint/effect.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/widgets/menu_item_test_support.hpp"

namespace sketvane::ui {
namespace {

// Four rows of 20 points from y = 100, keys 10 to 13, the second dragged.
ReorderList four_rows(bool reversed = false) {
  ReorderList list;
  list.active = 1;
  list.dragged_key = 11;
  list.reversed = reversed;
  for (std::uint64_t i = 0; i < 4; ++i) {
    const float top = 100 + 20 * static_cast<float>(i);
    list.rows.push_back({10 + i, {0, top, 200, top + 20}});
  }
  return list;
}

TEST(ReorderTargetTest, GapUnderThePointer) {
  struct Case {
    float x, y;
    bool reversed;
    std::optional<std::size_t> gap;
    std::size_t index = 0;
  };
  const Case cases[] = {
      {50, 95, false, 0, 0},    // above the first row, within half a row: to the top
      {50, 105, false, 0, 0},
      {50, 115, false, std::nullopt},  // just above the dragged row
      {50, 135, false, std::nullopt},  // just below it
      {50, 155, false, 3, 2},   // below the dragged row the index counts one less
      {50, 175, false, 4, 3},
      {50, 189, false, 4, 3},   // past the end, within the slack
      {50, 191, false, std::nullopt},  // off the list
      {-1, 155, false, std::nullopt},  // beside the list: no slack on x
      {0, 155, false, 3, 2},
      {50, 105, true, 0, 3},    // shown last item first: positions count from the end
      {50, 175, true, 4, 0},
  };
  for (const Case& c : cases) {
    const auto target = reorder_target(four_rows(c.reversed), {c.x, c.y});
    ASSERT_EQ(target.has_value(), c.gap.has_value()) << c.x << "," << c.y;
    if (!target) continue;
    EXPECT_EQ(target->gap, *c.gap) << c.y;
    EXPECT_EQ(target->move, (ReorderMove{11, c.index})) << c.y;
  }
}

TEST(ReorderTargetTest, NoTargetWithoutADragOrItsRow) {
  ReorderList list = four_rows();
  list.active = 0;
  EXPECT_EQ(reorder_target(list, {50, 175}), std::nullopt);
  list = four_rows();
  list.dragged_key = 99;  // scrolled out or filtered this frame
  EXPECT_EQ(reorder_target(list, {50, 175}), std::nullopt);
  list.rows.clear();
  EXPECT_EQ(reorder_target(list, {50, 175}), std::nullopt);
}

TEST(GhostLabelTest, StyleNamesPagesAndEffects) {
  EXPECT_EQ(style_ghost_label("Brand/Primary "), "Primary");
  EXPECT_EQ(style_ghost_label("Brand / Dark/ Accent  "), "Accent");
  EXPECT_EQ(style_ghost_label(" Primary "), " Primary ");  // no group: the whole name
  EXPECT_EQ(style_ghost_label("Brand/"), "");
  EXPECT_EQ(page_ghost_label(true, "---"), "Divider");
  EXPECT_EQ(page_ghost_label(false, "Cover"), "Cover");
  doc::Effect effect;
  effect.kind = doc::BackgroundBlur{};
  EXPECT_EQ(effect_ghost_label(effect), "Background blur");
  effect.kind = doc::Glass{};
  EXPECT_EQ(effect_ghost_label(effect), "Glass");
}

// Three style rows of 28 points; the first is dragged by its grip from
// frame 1 on and let go in frame 7 below the last row's centre.
struct DragRun {
  std::vector<std::optional<ReorderMove>> moves;
  std::vector<std::optional<std::string>> ghosts;
};

DragRun drag_first_row(float release_y, int escape_frame = -1) {
  static constexpr std::array<std::string_view, 3> kNames = {"Brand/Primary ", "Brand/Secondary", "Surface"};
  DragRun run;
  auto window = testing::SceneWindow::open(240, 120);
  EXPECT_TRUE(window) << window.error();
  if (!window) return run;
  (*window)->draw(
      [&](int) {
        testing::begin_scene_area(240, 120);
        ReorderList list = begin_reorder_list(widget_id("styles"), false);
        for (std::uint64_t i = 0; i < kNames.size(); ++i) {
          const Rect row{0, 28.0f * static_cast<float>(i), 200, 28.0f * static_cast<float>(i + 1)};
          reorder_row(list, i, row, row, [&] { return style_ghost_label(kNames[i]); });
        }
        run.ghosts.push_back(list.ghost_label);
        run.moves.push_back(reorder_drop(list));
        testing::end_scene_area();
      },
      9, [=](ImGuiIO& io, int frame) {
        const float y = frame <= 2 ? 14.0f : frame <= 4 ? 40.0f : release_y;
        io.MousePos = {8, y};
        io.MouseDown[0] = frame >= 1 && frame <= 6;
        constexpr int kEscape = 41;  // the key's scan code, as the window back-end maps it
        io.KeyMap[ImGuiKey_Escape] = kEscape;
        io.KeysDown[kEscape] = frame == escape_frame;
      });
  return run;
}

TEST(ReorderScene, DragByTheGripMovesTheRow) {
  const DragRun run = drag_first_row(80);
  ASSERT_EQ(run.moves.size(), 9u);
  for (int f = 0; f < 9; ++f) {
    if (f == 7) {
      EXPECT_EQ(run.moves[7], (ReorderMove{0, 2})) << "released below the last row";
    } else {
      EXPECT_EQ(run.moves[static_cast<std::size_t>(f)], std::nullopt) << f;
    }
  }
  EXPECT_EQ(run.ghosts[5], "Primary");  // the group path is left out
  EXPECT_EQ(run.ghosts[8], std::nullopt);  // the drag is over
}

TEST(ReorderScene, ReleaseBesideTheRowOrAfterEscapeMovesNothing) {
  for (const DragRun& run : {drag_first_row(20), drag_first_row(80, 5)}) {
    for (const auto& move : run.moves) EXPECT_EQ(move, std::nullopt);
  }
}

}  // namespace
}  // namespace sketvane::ui
