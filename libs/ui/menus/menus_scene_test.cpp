// Screenshots of the menus in English and German: the main menu with the
// Edit menu and its "Copy as" submenu open, and the canvas context menu
// over a selected layer with its "Select layer" submenu open.

#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/core/default_document.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/shortcut_table.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/menus/context_menu.hpp"
#include "ui/menus/main_menu.hpp"
#include "ui/menus/menu_rows.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;
using testing::SceneWindow;

// A document with a framed rectangle, the rectangle selected.
engine::Engine scene_engine() {
  engine::Engine e = engine::Engine::from_document(engine::default_document("Plan"));
  const auto run = [&](std::string_view id, json::Object args) {
    auto r = engine::execute_command(e, id, json::Value(std::move(args)));
    EXPECT_TRUE(r) << id;
  };
  run("shape.rectangle", {{"x", json::Value(-40)}, {"y", json::Value(-30)}, {"width", json::Value(80)},
                          {"height", json::Value(60)}});
  run("object.frameSelection", {});
  run("select.children", {});
  engine::ViewState& view = e.active_tab()->view;
  view = engine::ViewState{.center_x = 0, .center_y = 0, .zoom = 1, .view_width = 400, .view_height = 300};
  return e;
}

// Shortcut texts in this platform's display form, as the keyboard handling
// installs them.
void install_shortcut_texts() {
  set_shortcut_texts(widget_memory(ImGui::GetCurrentContext()),
                     {.key_label = [](std::string_view keys) { return engine::key_label(keys, true); },
                      .parses = [](std::string_view keys) { return engine::parse_shortcut(keys).has_value(); }});
}

MenuBodyHost scene_host(engine::Engine& e) {
  MenuBodyHost host;
  host.engine = &e;
  host.toggle_on = [](std::string_view id) { return id == "view.rulers" || id == "view.pixelGrid"; };
  host.canvas_rect = {0, 0, 400, 300};
  return host;
}

class MenusScene : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { parse_language_pref(GetParam(), std::nullopt); }
  void TearDown() override { parse_language_pref("en", std::nullopt); }

  // Draws a menu popup at (x, y) for a few frames with the pointer away,
  // `open` preparing the widget memory first, and compares the picture
  // with the reference `base`_<language>.
  void expect_menu(int width, int height, const char* id, float x, float y,
                   const std::function<void(WidgetMemory&)>& open,
                   const std::function<void(const UiTokens&, bool& close)>& body, std::string_view base) {
    auto window = SceneWindow::open(width, height);
    ASSERT_TRUE(window) << window.error();
    bool close = false;
    const testing::ScenePicture picture = (*window)->draw(
        [&](int frame) {
          WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
          if (frame == 0) {
            install_shortcut_texts();
            open(memory);
          }
          (void)menu_frame(id, x, y, kMinMenuWidth, [&] { body(ui_tokens(memory), close); });
        },
        6, [](ImGuiIO& io, int) { io.MousePos = ImVec2(-100, -100); });
    EXPECT_FALSE(close);
    EXPECT_EQ(testing::compare_with_reference(picture, std::string(base) + "_" + GetParam()), std::nullopt);
  }
};

TEST_P(MenusScene, MainMenuWithTheEditMenuOpen) {
  engine::Engine e = scene_engine();
  const MenuBodyHost host = scene_host(e);
  expect_menu(
      800, 780, "main_menu", 8, 88,
      [](WidgetMemory& memory) {
        set_main_submenu(memory, "Edit");
        memory.store<std::string>(widget_id("submenu_open", "Edit"), "Edit/Copy as");
      },
      [&](const UiTokens& tokens, bool& close) { main_menu(host, tokens, close); }, "menu_bar");
}

TEST_P(MenusScene, ContextMenuOverASelectedLayer) {
  engine::Engine e = scene_engine();
  const MenuBodyHost host = scene_host(e);
  const std::vector<doc::NodeId> ids = engine::current_selection(e);
  const std::array<float, 2> anchor = {210, 160};  // over the rectangle
  expect_menu(
      560, 860, "ctx_menu", 20, 20, [](WidgetMemory& memory) { set_select_layer_submenu(memory, true); },
      [&](const UiTokens& tokens, bool& close) { canvas_context_menu(host, tokens, anchor, ids, close); },
      "context_menu");
}

// The editor installs no shortcut texts of its own: the rows still show
// the keys as this platform names them, never the table's Mac form.
TEST(MenuRows, ShortcutsShowThePlatformsKeyNames) {
  engine::Engine e = scene_engine();
  const MenuBodyHost host = scene_host(e);
  const std::vector<doc::NodeId> ids = engine::current_selection(e);
  auto window = SceneWindow::open(560, 860);
  ASSERT_TRUE(window) << window.error();
  std::vector<A11yNode> nodes;
  bool close = false;
  (void)(*window)->draw(
      [&](int) {
        (void)menu_frame("ctx_menu", 20, 20, kMinMenuWidth, [&] {
          canvas_context_menu(host, ui_tokens(widget_memory(ImGui::GetCurrentContext())), {210, 160}, ids, close);
        });
        nodes = a11y_nodes(widget_memory(ImGui::GetCurrentContext()));
      },
      3, [](ImGuiIO& io, int) { io.MousePos = ImVec2(-100, -100); });
  auto shown = [&](std::string_view label) -> std::string {
    for (const A11yNode& n : nodes)
      if (n.label == label) return n.shortcut.value_or(n.description.value_or("(none)"));
    return "(no row)";
  };
  EXPECT_EQ(shown("Copy"), "Ctrl+C");
  EXPECT_EQ(shown("Bring to front"), "Ctrl+Shift+]");
}

INSTANTIATE_TEST_SUITE_P(Languages, MenusScene, ::testing::Values("en", "de"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace sketvane::ui
