// The Assets view drawn in frames of a toolkit without a window, driven by
// synthetic pointer input: what its headers, rows and texts do.

#include "ui/assets_panel/assets_panel.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>

#include "doc/tree/tree.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeId;
using doc::NodeType;
using testing::Object;
using testing::Value;

struct AssetsPanelFrames : testing::AppFixture {
  testing::ToolkitFrames toolkit{1200, 800};
  const Rect area{0, 0, 240, 800};
  NodeId chip = 0;

  void SetUp() override {
    AppFixture::SetUp();
    doc::Document d("Kit");
    const NodeId frame = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Frame), "Buttons", 0, 0, 100, 100);
    chip = *doc::insert_new_node(d, frame, doc::NodeKind::of_type(NodeType::Component), "Chip", 0, 0, 10, 10);
    doc::Style brand;
    brand.id = "S:1";
    brand.name = "Brand";
    d.styles.push_back(brand);
    d.libraries.make_mut().enabled = {{.id = "kit", .name = "Team kit", .path = "/nowhere/kit.sketvane"}};
    app = make_app(std::move(d));
    // What a failed read left in the cache.
    engine::cache_insert(app->engine.library_cache, "/nowhere/kit.sketvane",
                         {std::nullopt, std::unexpected(std::string("no such file"))});
  }
  std::function<void()> draw() {
    return [this] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(1200, 800));
      ImGui::Begin("root", nullptr, ImGuiWindowFlags_NoDecoration);
      store_tokens(widget_memory(ImGui::GetCurrentContext()), light_tokens());
      a11y_begin_frame(widget_memory(ImGui::GetCurrentContext()), false);
      assets_panel(*app, area, {});
      ImGui::End();
    };
  }
  std::optional<A11yNode> node(A11yRole role, std::string_view label) {
    for (const A11yNode& n : a11y_nodes(widget_memory(ImGui::GetCurrentContext())))
      if (n.role == role && n.label == label) return n;
    return std::nullopt;
  }
  // The click, then a frame that draws what it did (actions run after
  // the listing is drawn).
  void click(const A11yNode& n) {
    toolkit.click((n.bounds.min_x + n.bounds.max_x) / 2, (n.bounds.min_y + n.bounds.max_y) / 2, draw());
    toolkit.frame(draw());
  }
  void filter(std::string text) {
    widget_memory(ImGui::GetCurrentContext()).store(widget_id("asset_filter"), std::move(text));
    toolkit.frame(draw());
  }
};

TEST_F(AssetsPanelFrames, AFolderHeaderClickedTwiceIsBackToItsFirstState) {
  toolkit.frame(draw());
  const std::optional<A11yNode> folder = node(A11yRole::Heading, "Page 1 / Buttons");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->expanded, std::optional<bool>(true));
  ASSERT_TRUE(node(A11yRole::Button, "Chip"));
  click(*folder);
  EXPECT_EQ(node(A11yRole::Heading, "Page 1 / Buttons")->expanded, std::optional<bool>(false));
  EXPECT_FALSE(node(A11yRole::Button, "Chip")) << "a closed folder draws no tiles";
  // While searching the folder shows open, and the stored state stays.
  filter("chi");
  EXPECT_EQ(node(A11yRole::Heading, "Page 1 / Buttons")->expanded, std::optional<bool>(true));
  filter("");
  click(*node(A11yRole::Heading, "Page 1 / Buttons"));
  EXPECT_EQ(node(A11yRole::Heading, "Page 1 / Buttons")->expanded, std::optional<bool>(true));
  EXPECT_TRUE(node(A11yRole::Button, "Chip"));
}

TEST_F(AssetsPanelFrames, AStyleWithNothingSelectedOnlyShowsTheNotice) {
  toolkit.frame(draw());
  const std::uint64_t changes = app->engine.tabs[0].change_counter;
  const std::optional<A11yNode> row = node(A11yRole::ListItem, "Brand");
  ASSERT_TRUE(row);
  click(*row);
  EXPECT_EQ(notice_text(), "Select layers to apply the style to");
  EXPECT_EQ(app->engine.tabs[0].change_counter, changes);
}

TEST_F(AssetsPanelFrames, ALibraryThatCouldNotBeReadShowsWhyAndSearchesHideIt) {
  toolkit.frame(draw());
  EXPECT_TRUE(node(A11yRole::Heading, "Team kit"));
  filter("chip");
  EXPECT_FALSE(node(A11yRole::Heading, "Team kit")) << "no match in it";
}

TEST(AssetsPanelTexts, TheUpdateNoticeCountsWhatTheResultGives) {
  EXPECT_EQ(updates_accepted_text(Value(Object{})), "Updated 0 components and 0 styles");
  EXPECT_EQ(updates_accepted_text(Value(Object{{"components", Value(2)}, {"styles", Value("many")}})),
            "Updated 2 components and 0 styles");
}

}  // namespace
}  // namespace sketvane::ui
