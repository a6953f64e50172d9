/*
 * Renders the instance actions and the swap list side by side and compares the picture with a
 * stored reference for each theme. The document is prepared once through make_mut, then both
 * passes draw from it. The menus sit in bordered child windows instead of popups, so nothing has
 * to be opened first.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "doc/tree/tree.hpp"
#include "ui/component_panel/component_menus.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/menu_item_test_support.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui::component_panel {
namespace {

using doc::NodeType;
using ComponentMenusScene = testing::AppFixture;

// The instance actions beside the swap list of a document with two pages
// (captions A, B, A) whose main component is a variant, so that its set is
// marked too, the pointer on "Heart"; menu styled, in both themes.
TEST_F(ComponentMenusScene, InstanceActionsAndSwapList) {
  doc::Document& d = app->engine.active_tab()->document.make_mut();
  d.get_node_mut(1)->name = "Icons";
  const doc::NodeId page_b = *doc::add_page(d, "Buttons");
  auto add = [&](NodeType type, doc::NodeId parent, std::string_view name) {
    return *doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), name, 0, 0, 40, 40);
  };
  const doc::NodeId star = add(NodeType::Component, 1, "Star");
  const doc::NodeId set = add(NodeType::ComponentSet, page_b, "Button");
  const doc::NodeId small = add(NodeType::Component, set, "Size=Small");
  const doc::NodeId heart = add(NodeType::Component, 1, "Heart");
  // The variant "Size=Small" is not offered itself; it is passed below as the main component, so
  // the one tick in the list falls on its set "Button".
  const std::vector<ComponentCandidate> candidates{{star, "Star"}, {set, "Button"}, {heart, "Heart"}};
  for (bool dark : {false, true}) {
    auto window = testing::SceneWindow::open(420, 190, dark);
    ASSERT_TRUE(window) << window.error();
    const auto picture = (*window)->draw(
        [&](int) {
          testing::begin_scene_area(420, 190);
          const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
          ImGuiStyle& style = ImGui::GetStyle();
          // The style belongs to the ImGui context and this callback runs for several frames, so
          // it is put back below; otherwise the menu style would carry over into the next frame.
          const ImGuiStyle saved = style;
          menu_popup_style(style);
          ImGui::SetCursorScreenPos({10, 10});
          ImGui::BeginChild("actions", {220, 170}, true);
          // The id 99 would matter only in a command's arguments, and none is sent: the input
          // moves the pointer but does not press a button.
          component_menu(false, *app, 99, false);
          ImGui::EndChild();
          ImGui::SetCursorScreenPos({240, 10});
          ImGui::BeginChild("swap", {170, 170}, true);
          swap_instance_menu(candidates, *app->engine.active_tab()->document, tokens.text_secondary, set, small,
                             *app, 99);
          ImGui::EndChild();
          style = saved;
          testing::end_scene_area();
        },
        3, [](ImGuiIO& io, int) { io.MousePos = {320, 146}; });
    const auto problem =
        testing::compare_with_reference(picture, dark ? "component_menus_dark" : "component_menus");
    EXPECT_FALSE(problem) << *problem;
  }
}

}  // namespace
}  // namespace sketvane::ui::component_panel
