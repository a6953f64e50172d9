#include "ui/right/home_content_frame.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

// What a page drew: the corners of its items and the spacing it saw.
struct PageTrace {
  std::string page;
  std::vector<Rect> items;
  ImVec2 spacing;
  float available = 0;
};

// A page of `rows` items 100 × 50, two of them side by side on each row.
std::function<void()> page(PageTrace& trace, std::string name, int rows) {
  return [&trace, name, rows] {
    trace.page = name;
    trace.spacing = ImGui::GetStyle().ItemSpacing;
    trace.available = ImGui::GetContentRegionAvail().x;
    for (int i = 0; i < rows; ++i) {
      for (int k = 0; k < 2; ++k) {
        if (k) ImGui::SameLine();
        ImGui::Dummy({100, 50});
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        trace.items.push_back({a.x, a.y, b.x, b.y});
      }
    }
  };
}

// The "home" scrolling area, 400 × 300 at (10, 10) without padding, with
// the frame as its content and a line drawn after the area.
struct HomeArea {
  float scroll_max = 0;
  ImVec2 area_min;
  ImVec2 after_area_spacing;
  void draw(std::uint8_t section, const HomePages& pages, float scroll = 0) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::BeginChild("home", {400, 300}, false);
    if (scroll > 0) ImGui::SetScrollY(scroll);
    area_min = ImGui::GetWindowPos();
    home_content_frame(section, pages);
    scroll_max = ImGui::GetScrollMaxY();
    ImGui::EndChild();
    ImGui::PopStyleVar();
    after_area_spacing = ImGui::GetStyle().ItemSpacing;
  }
};

TEST(HomeContentFrame, TheSectionsPageSitsInTheInsetWithItsSpacing) {
  struct Case {
    std::uint8_t section;
    std::string page;
  };
  const Case cases[] = {{0, "home"}, {1, "home"}, {2, "templates"}, {3, "home"}, {255, "home"}};
  for (const Case& c : cases) {
    testing::KitFrames kit;
    PageTrace trace;
    HomeArea area;
    const HomePages pages{.templates = page(trace, "templates", 2), .home = page(trace, "home", 2)};
    const ImVec2 outer_spacing = ImGui::GetStyle().ItemSpacing;
    kit.frame([&] {
      trace = {};
      area.draw(c.section, pages);
    });
    EXPECT_EQ(trace.page, c.page) << int(c.section);
    ASSERT_EQ(trace.items.size(), 4u);
    EXPECT_FLOAT_EQ(trace.items[0].min_x, area.area_min.x + 40);
    EXPECT_FLOAT_EQ(trace.items[0].min_y, area.area_min.y + 24);
    EXPECT_FLOAT_EQ(trace.items[1].min_x, trace.items[0].max_x + 20) << "20 points across";
    EXPECT_FLOAT_EQ(trace.items[2].min_y, trace.items[0].max_y) << "touching down";
    EXPECT_FLOAT_EQ(trace.available, 400 - 80) << "the width less both insets";
    EXPECT_FLOAT_EQ(trace.spacing.x, 20);
    EXPECT_FLOAT_EQ(trace.spacing.y, 0);
    EXPECT_EQ(area.after_area_spacing.x, outer_spacing.x) << "the page's spacing stays inside";
    EXPECT_EQ(area.after_area_spacing.y, outer_spacing.y);
  }
}

// A page taller than the area: the area scrolls over the page and 24
// points above and below it, so at the end the last item stands 24 points
// above the content's bottom.
TEST(HomeContentFrame, ATallPageScrollsPastBothEnds) {
  testing::KitFrames kit;
  PageTrace trace;
  HomeArea area;
  const HomePages pages{.templates = page(trace, "templates", 1), .home = page(trace, "home", 20)};
  kit.frames(2, [&] {
    trace = {};
    area.draw(0, pages);
  });
  EXPECT_FLOAT_EQ(area.scroll_max, 20 * 50 + 48 - 300);
  kit.frames(2, [&] {
    trace = {};
    area.draw(0, pages, area.scroll_max);
  });
  ASSERT_FALSE(trace.items.empty());
  EXPECT_FLOAT_EQ(trace.items.back().max_y, area.area_min.y + 300 - 24);
}

TEST(HomeContentFrame, TheOnlinePageKeepsTheInset) {
  EXPECT_EQ(home_online_rect({0, 40, 800, 600}), (Rect{40, 64, 760, 576}));
}

}  // namespace
}  // namespace sketvane::ui
