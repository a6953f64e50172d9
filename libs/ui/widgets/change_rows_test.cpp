/*
 * Checks the comparison widgets at three depths. Layout, words, colours and labels are compared as
 * plain values; rows and the header bar are drawn through a test kit and found again by their
 * accessibility label, whose bounds give the points to click. The message panel is judged from
 * painted pixels. The drawing bodies capture the state they change, so a click in one frame shows
 * in what later frames draw.
 */
#include "ui/widgets/change_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ui/a11y/a11y_state.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

// Returns a copy of the first node whose label matches exactly, so its bounds stay usable after
// later frames; nullopt when no node matches.
std::optional<A11yNode> node_named(WidgetMemory& memory, std::string_view label) {
  for (const A11yNode& n : a11y_nodes(memory))
    if (n.label == label) return n;
  return std::nullopt;
}

TEST(ChangeRowLayout, IndentStopsAtSixLevelsAndTheLabelEndsBeforeTheBadge) {
  const Rect row{0, 100, 330, 128};
  struct Case {
    std::uint64_t depth;
    float badge_text;
    float indent;
    float label_x, label_width;
  };
  // Indent is 16 + 10 × depth and the label starts 12 points after it. The label's width runs to 8
  // points before the badge: at depth 1, 264 − 8 − 38 = 218. A 300-point word puts the badge's
  // left edge at 4, which would make the width negative, hence the floor of 20.
  const Case cases[] = {
      {0, 40, 16, 28, 228},  // badge 264..314: 264 − 16 − 20
      {1, 40, 26, 38, 218},
      {6, 40, 76, 88, 168},
      {9, 40, 76, 88, 168},  // as deep as 7 and 6: 16 + 60
      {6, 300, 76, 88, 20},  // a badge that leaves no room keeps 20 points
  };
  for (const Case& c : cases) {
    const ChangeRowLayout l = change_row_layout(row, c.depth, c.badge_text);
    EXPECT_EQ(l.indent, c.indent) << c.depth;
    EXPECT_EQ(l.label_x, c.label_x) << c.depth;
    EXPECT_EQ(l.label_width, c.label_width) << c.depth << " " << c.badge_text;
    // The dot is centred on the row, (100 + 128) / 2 = 114, and its radius of 3 puts its left edge
    // on the indent.
    EXPECT_EQ(l.dot, (Point{c.indent + 3, 114})) << c.depth;
    EXPECT_EQ(l.background, (Rect{8, 101, 322, 127}));
    EXPECT_EQ(l.badge, (Rect{314 - (c.badge_text + 10), 106, 314, 122}));
  }
}

TEST(ChangeRowLook, KindsWordsColoursAndBadgeFills) {
  // Both themes run because two kinds follow the theme's tokens while Changed must stay the same
  // in each.
  for (const bool dark : {false, true}) {
    const UiTokens& t = dark ? dark_tokens() : light_tokens();
    EXPECT_EQ(change_kind_colour(t, ChangeKind::Added), token_colour(t, 22));
    EXPECT_EQ(change_kind_colour(t, ChangeKind::Removed), token_colour(t, 21));
    EXPECT_EQ(change_kind_colour(t, ChangeKind::Changed), hex(0xD97A06));
  }
  EXPECT_EQ(change_kind_word(ChangeKind::Added), "Added");
  EXPECT_EQ(change_kind_word(ChangeKind::Removed), "Removed");
  EXPECT_EQ(change_kind_word(ChangeKind::Changed), "Changed");
  // Every channel × 0.15 to the nearest whole number, alpha too.
  EXPECT_EQ(change_badge_fill(rgba(0xF2, 0x48, 0x22, 0xFF)), rgba(36, 11, 5, 38));
  // The 0x06 channel tells rounding from truncation: 6 × 0.15 = 0.9 must give 1, not 0.
  EXPECT_EQ(change_badge_fill(rgba(0xD9, 0x7A, 0x06, 0xFF)), rgba(33, 18, 1, 38));
  EXPECT_EQ(change_badge_fill(rgba(0, 0, 0, 0)), rgba(0, 0, 0, 0));
  EXPECT_EQ(change_row_label("Card", 1), "Card");
  // A count of 0 reads like 1: the suffix starts at two layers.
  EXPECT_EQ(change_row_label("Card", 0), "Card");
  EXPECT_EQ(change_row_label("Card", 12), "Card (12 layers)");
}

TEST(ChangeRow, DescribedAsSelectableItemsAndClickedOneAtATime) {
  testing::KitFrames kit;
  // Lives outside the body, so it gathers clicks from every frame drawn; a single entry at the end
  // means no other row answered and none answered twice.
  std::vector<std::string> clicked;
  const auto body = [&] {
    struct Row {
      ChangeKind kind;
      const char* name;
      std::uint64_t layers;
      bool selected;
    };
    for (const Row& r : {Row{ChangeKind::Changed, "Title", 1, false}, Row{ChangeKind::Removed, "Old card", 3, true},
                         Row{ChangeKind::Added, "Badge", 1, false}}) {
      if (change_row(r.kind, r.name, 1, r.layers, r.selected, "Show this layer").clicked) clicked.push_back(r.name);
    }
  };
  kit.frame(body);
  // The row covers 3 layers, yet its accessible name carries no layer count.
  const auto removed = node_named(kit.memory(), "Removed Old card");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->role, A11yRole::ListItem);
  EXPECT_EQ(removed->selected, true);
  // Rows follow each other 28 points high across the area.
  EXPECT_EQ(removed->bounds.max_y - removed->bounds.min_y, 28.0f);
  EXPECT_EQ(removed->bounds.max_x - removed->bounds.min_x, 780.0f);
  const auto changed = node_named(kit.memory(), "Changed Title");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->selected, false);
  // Confirms drawing order, allowing the two rows' bounds to overlap by up to 4 points.
  EXPECT_LE(changed->bounds.max_y, removed->bounds.min_y + 4.0f);
  ASSERT_TRUE(node_named(kit.memory(), "Added Badge"));

  kit.click(200, (removed->bounds.min_y + removed->bounds.max_y) / 2, body);
  EXPECT_EQ(clicked, std::vector<std::string>{"Old card"});
}

TEST(CompareModeBar, TheSwitchSetsTheModeAndCloseClearsOpen) {
  testing::KitFrames kit;
  bool overlay = false, open = true;
  const auto body = [&] { compare_mode_bar("Review and merge", "Header colours", overlay, open); };
  kit.frame(body);
  auto side = node_named(kit.memory(), "Side by side");
  auto over = node_named(kit.memory(), "Overlay");
  // Both nodes must exist before their optionals are read below.
  ASSERT_TRUE(side && over);
  EXPECT_EQ(side->toggled, true);
  EXPECT_EQ(over->toggled, false);
  // Overlay rightmost, 48 points inside the right edge, 24 high on the
  // bar's middle (the area starts at 10 and is 780 wide).
  EXPECT_EQ(over->bounds.max_x, 742.0f);
  // 10 + (48 − 24) / 2 = 22, and the bar's middle, where the clicks land, is 10 + 24 = 34.
  EXPECT_EQ(over->bounds.min_y, 22.0f);
  EXPECT_EQ(side->bounds.max_x, over->bounds.min_x - 4.0f);

  kit.click((over->bounds.min_x + over->bounds.max_x) / 2, 34, body);
  EXPECT_TRUE(overlay);
  // Each click must change only its own flag: switching leaves the window open, and closing later
  // keeps the overlay mode.
  EXPECT_TRUE(open);
  kit.frame(body);  // described as it stood when drawn: the new mode shows from the next frame
  EXPECT_EQ(node_named(kit.memory(), "Overlay")->toggled, true);
  kit.click(766, 34, body);  // the close button, centred 24 points from the right edge
  EXPECT_FALSE(open);
  EXPECT_TRUE(overlay);
}

TEST(MessagePanel, FillsTheAreaAndCentresTheWrappedText) {
  auto window = testing::SceneWindow::open(600, 300, false);
  ASSERT_TRUE(window) << window.error();
  const Rect area{40, 20, 560, 280};
  const testing::ScenePicture picture = (*window)->draw([&](int) {
    // With the window at the origin, the panel's coordinates can be used directly as pixel
    // positions in the picture.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(600, 300));
    ImGui::Begin("message", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    message_panel(area, "This frame is new on the branch. Nothing of it was there when the branch was made, so "
                        "there is no earlier picture to set beside it.");
    ImGui::End();
  });
  const Rgba fill = token_colour(light_tokens(), 2);
  // Reads one pixel from rows packed at three bytes a pixel.
  auto at = [&](int x, int y) {
    const std::uint8_t* p = &picture.rgb[static_cast<std::size_t>((y * picture.width + x) * 3)];
    return rgba(p[0], p[1], p[2]);
  };
  // One pixel inside two opposite corners, clear of the centred text.
  EXPECT_EQ(at(41, 21), fill);
  EXPECT_EQ(at(558, 278), fill);
  // The extremes start reversed, so the first text pixel sets all four; if none is found, min_x
  // stays 600 and max_x 0, and the assertion after the loop stops the test.
  int min_x = 600, max_x = 0, min_y = 300, max_y = 0;
  for (int y = 20; y < 280; ++y) {
    for (int x = 40; x < 560; ++x) {
      // Whatever differs from the fill counts as text, softened glyph edges included.
      if (at(x, y) == fill) continue;
      min_x = std::min(min_x, x), max_x = std::max(max_x, x);
      min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
  }
  ASSERT_LT(min_x, max_x) << "no text drawn";
  // Wrapped to 400 points, so on more than one line, its block centred.
  EXPECT_LE(max_x - min_x, 400);
  // One line of 12-point text would not span more than 20 pixels, so this shows that the text
  // wrapped.
  EXPECT_GT(max_y - min_y, 20);
  // The area's centre is (300, 150). The horizontal tolerance is wider because the painted width
  // depends on where the lines break.
  EXPECT_NEAR((min_x + max_x) / 2.0, 300.0, 12.0);
  EXPECT_NEAR((min_y + max_y) / 2.0, 150.0, 4.0);
}

}  // namespace
}  // namespace sketvane::ui
