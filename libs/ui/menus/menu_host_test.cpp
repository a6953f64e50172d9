#include "ui/menus/menu_host.hpp"

#include <gtest/gtest.h>

#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

TEST(MenuHost, ClosingRules) {
  struct Case {
    const char* what;
    MenuInput in;
    bool close_request;
    bool main_closes;
    bool context_closes;
  };
  const Case cases[] = {
      {"nothing happens", {}, false, false, false},
      {"content asks", {.pointer_over_popup = true}, true, true, true},
      {"click inside", {.pointer_pressed = true, .pointer_over_popup = true}, false, false, false},
      {"press outside", {.pointer_pressed = true}, false, true, true},
      {"press with no layer under it", {.pointer_pressed = true, .layer_under_pointer = false}, false, false, false},
      {"press without a pointer position", {.pointer_pressed = true, .pointer_known = false}, false, true, true},
      {"Escape over the menu", {.escape = true, .pointer_over_popup = true}, false, false, true},
      {"Escape elsewhere", {.escape = true}, false, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(main_menu_closes(c.in, c.close_request), c.main_closes) << c.what;
    EXPECT_EQ(context_menu_closes(c.in, c.close_request), c.context_closes) << c.what;
  }
}

TEST(MenuHost, PaletteSteps) {
  EXPECT_EQ(palette_step(false, false), PaletteStep::Stay);
  EXPECT_EQ(palette_step(true, false), PaletteStep::Close);
  EXPECT_EQ(palette_step(false, true), PaletteStep::CloseAndRun);
  EXPECT_EQ(palette_step(true, true), PaletteStep::CloseAndRun);
}

TEST(MenuRows, WidthAskedOfTheMenu) {
  EXPECT_FLOAT_EQ(menu_row_width(100, 0, 0, false), 136);
  EXPECT_FLOAT_EQ(menu_row_width(100, 12, 40, true), 100 + 12 + 28 + 40 + 26);
}

TEST(MenuRows, WidestRowIsRememberedPerLanguage) {
  WidgetMemory memory;
  EXPECT_EQ(menu_width(memory), 0);
  EXPECT_TRUE(note_menu_width(memory, 180));
  EXPECT_FALSE(note_menu_width(memory, 120));
  EXPECT_TRUE(take_menu_repaint(memory));
  EXPECT_FALSE(take_menu_repaint(memory));
  EXPECT_EQ(menu_width(memory), 180);
  parse_language_pref("de", std::nullopt);
  EXPECT_EQ(menu_width(memory), 0);  // German starts from its own width
  EXPECT_TRUE(note_menu_width(memory, 150));
  parse_language_pref("en", std::nullopt);
  EXPECT_EQ(menu_width(memory), 180);
}

TEST(MenuRows, SubmenuSetters) {
  WidgetMemory memory;
  EXPECT_FALSE(main_submenu(memory));
  set_main_submenu(memory, "View");
  EXPECT_EQ(main_submenu(memory), "View");
  set_select_layer_submenu(memory, true);
  EXPECT_TRUE(select_layer_submenu(memory));
  forget_select_layer_submenu(memory);
  EXPECT_FALSE(select_layer_submenu(memory));
}

}  // namespace
}  // namespace sketvane::ui
