// The Design tab's list of the file's own styles drawn in frames of a
// toolkit without a window: a long list draws only the rows in view.

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <string>

#include "doc/tree/tree.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/style_picker/style_picker.hpp"
#include "ui/theme.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
namespace {

constexpr int kStyles = 100;

struct LocalStylesFrames : testing::AppFixture {
  testing::ToolkitFrames toolkit{1200, 800};

  void SetUp() override {
    AppFixture::SetUp();
    doc::Document d("Styles");
    for (int i = 0; i < kStyles; ++i) {
      doc::Style style;
      style.id = "S:" + std::to_string(i);
      style.name = "Colour " + std::to_string(i);
      style.kind.value = doc::StyleKind::Paint{{doc::solid_paint(doc::Color{0, 0, 1, 1})}};
      d.styles.mut().push_back(std::move(style));
    }
    app = make_app(std::move(d));
  }
  // The list in a 240 × 300 scrolling pane at the window's corner.
  std::function<void()> draw() {
    return [this] {
      testing::begin_panel_window("root", 1200, 800);
      ImGui::SetCursorScreenPos(ImVec2(0, 0));
      if (ImGui::BeginChild("pane", ImVec2(240, 300))) local_styles_list(*app, app->engine.tabs[0].document);
      ImGui::EndChild();
      ImGui::End();
    };
  }
  // The style rows drawn in the last frame, top to bottom.
  std::vector<A11yNode> rows() {
    std::vector<A11yNode> out;
    for (const A11yNode& n : a11y_nodes(widget_memory(ImGui::GetCurrentContext())))
      if (n.role == A11yRole::ListItem && n.label.starts_with("Colour ")) out.push_back(n);
    std::ranges::sort(out, {}, [](const A11yNode& n) { return n.bounds.min_y; });
    return out;
  }
  std::vector<std::string> order() const {
    std::vector<std::string> out;
    for (const doc::Style& s : app->engine.tabs[0].document->styles) out.push_back(s.name);
    return out;
  }
};

TEST_F(LocalStylesFrames, ALongListDrawsOnlyTheRowsInView) {
  toolkit.frame(draw());
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(120, 150);
  toolkit.frame(draw());
  io.MouseWheel = -10.0f;
  toolkit.frame(draw());
  io.MouseWheel = 0.0f;
  toolkit.frame(draw());
  const std::vector<A11yNode> shown = rows();
  // 300 points of pane: about a dozen rows of 28, one more at each edge.
  ASSERT_GE(shown.size(), 5u);
  EXPECT_LT(shown.size(), 16u);
  EXPECT_NE(shown.front().label, "Colour 0") << "the pane was scrolled";

  // The rows drawn are the ones in view, in the list's order.
  const std::vector<std::string> all = order();
  const auto from = std::ranges::find(all, shown.front().label) - all.begin();
  ASSERT_LE(static_cast<std::size_t>(from) + shown.size(), all.size());
  for (std::size_t i = 0; i < shown.size(); ++i)
    EXPECT_EQ(shown[i].label, all[static_cast<std::size_t>(from) + i]) << i;
}

}  // namespace
}  // namespace sketvane::ui
