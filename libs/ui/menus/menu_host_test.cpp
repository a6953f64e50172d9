/*
 * Checks the popup rules that need no drawn window: where a popup is placed, which input closes a
 * menu, what the palette does next, and what the widget memory keeps about menus. The tests call
 * the functions directly with plain values or a fresh WidgetMemory.
 */
#include "ui/menus/menu_host.hpp"

#include <gtest/gtest.h>

#include "ui/menus/menu_rows.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

// A 200 × 300 menu in a 1440 × 900 window.
TEST(MenuHost, PopupsStayInsideTheWindow) {
  const Rect window{0, 0, 1440, 900};
  using At = std::array<float, 2>;
  const struct {
    const char* what;
    At at;
    At flip;
    At want;
  } cases[] = {
      {"fits where asked", {100, 100}, {0, 0}, {100, 100}},
      {"near the bottom: opens upward from the pointer", {700, 850}, {0, 0}, {700, 550}},
      {"near the right edge: opens leftward", {1400, 100}, {0, 0}, {1200, 100}},
      {"both: flips on each axis", {1400, 850}, {0, 0}, {1200, 550}},
      {"no room on the other side: shifted against the edge", {700, 800}, {0, 600}, {700, 600}},
      {"a submenu flips to the other side of its row", {1300, 100}, {216, -44}, {884, 100}},
      {"a submenu low down rises to end at its row", {300, 700}, {216, -44}, {300, 444}},
      {"before the near edge", {-50, -20}, {0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    // Each axis is worked out alone. For the flipped submenu 1300 + 200 passes 1440, so x becomes
    // 1300 - 216 - 200 = 884. For the one without room 800 - 600 - 300 is negative, so y becomes
    // 900 - 300 = 600.
    const At got = fit_popup(c.at, {200, 300}, window, c.flip);
    EXPECT_EQ(got[0], c.want[0]) << c.what;
    EXPECT_EQ(got[1], c.want[1]) << c.what;
  }
  // A popup larger than the window starts at its top-left corner.
  const At big = fit_popup({500, 500}, {2000, 1000}, window);
  // Aligning the far edges would give 1440 - 2000 = -560, which is then raised to the near edge.
  EXPECT_EQ(big[0], 0);
  EXPECT_EQ(big[1], 0);
}

TEST(MenuHost, ClosingRules) {
  struct Case {
    const char* what;
    // Fields a case leaves out keep their defaults: the pointer has a position and a layer lies
    // under it.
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
  // The last 26 is a gap of 16 before the shortcut and 10 after it.
  EXPECT_FLOAT_EQ(menu_row_width(100, 12, 40, true), 100 + 12 + 28 + 40 + 26);
}

TEST(MenuRows, WidestRowIsRememberedPerLanguage) {
  WidgetMemory memory;
  EXPECT_EQ(menu_width(memory), 0);
  EXPECT_TRUE(note_menu_width(memory, 180));
  // A narrower row changes nothing and asks for no repaint, so the single request below stems from
  // the 180.
  EXPECT_FALSE(note_menu_width(memory, 120));
  EXPECT_TRUE(take_menu_repaint(memory));
  // Taking the request clears it, so one widening leads to one repaint.
  EXPECT_FALSE(take_menu_repaint(memory));
  EXPECT_EQ(menu_width(memory), 180);
  parse_language_pref("de", std::nullopt);
  EXPECT_EQ(menu_width(memory), 0);  // German starts from its own width
  EXPECT_TRUE(note_menu_width(memory, 150));
  // Restores the process-wide language for later tests and shows that English kept its 180.
  parse_language_pref("en", std::nullopt);
  EXPECT_EQ(menu_width(memory), 180);
}

TEST(MenuRows, SubmenuSetters) {
  WidgetMemory memory;
  // Before the first set there is no name at all, not an empty one.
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
