/*
 * Checks the panel menus at two levels. The plain tests call the entry builders with a ViewState
 * made by hand and compare labels, marks, commands and arguments, without drawing. The DrawnMenus
 * tests run the drawing functions for a few frames and read back the accessibility nodes of the
 * rows, which give their roles, labels and toggled states. The bounds of such a node also tell
 * where to click.
 */
#include "ui/menus/panel_menus.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/export_panel/export_row.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/widgets/kit_test_support.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// The arguments are compared as JSON text, so the expected strings depend on the writer's spacing
// and on the order of the members.
std::string args_text(const PanelMenuEntry& e) { return json::to_string(e.args); }

// The result refers into `list`, which must therefore outlive it.
const PanelMenuEntry& entry(const std::vector<PanelMenuEntry>& list, std::string_view label) {
  for (const PanelMenuEntry& e : list) {
    if (e.label == label) return e;
  }
  ADD_FAILURE() << "no entry " << label;
  // The failure above does not stop the test, so a static empty entry gives the caller a valid
  // reference to go on with.
  static const PanelMenuEntry none{};
  return none;
}

// Pixel preview entries mark only the scale in effect and send the
// opposite of their mark with their own scale; without pixel preview
// neither is marked, whatever the stored scale.
TEST(ZoomMenu, PixelPreviewEntries) {
  // mark1 and args1 belong to the 1x entry, mark2 and args2 to the 2x entry. The last case keeps
  // scale 2 with the preview off: no mark is expected, and both entries send on=true.
  struct Case {
    bool on;
    std::uint8_t scale;
    bool mark1, mark2;
    std::string args1, args2;
  } cases[] = {
      {true, 2, false, true, R"({"on":true,"scale":1})", R"({"on":false,"scale":2})"},
      {true, 1, true, false, R"({"on":false,"scale":1})", R"({"on":true,"scale":2})"},
      {false, 2, false, false, R"({"on":true,"scale":1})", R"({"on":true,"scale":2})"},
  };
  for (const Case& c : cases) {
    engine::ViewState view;
    view.pixel_preview = c.on;
    view.pixel_scale = c.scale;
    const std::vector<PanelMenuEntry> entries = zoom_menu_entries(&view);
    // 7 zoom entries + 2 pixel preview entries + 5 toggles. A wrong size ends the test here,
    // before the fixed indices below are used.
    ASSERT_EQ(entries.size(), 14u);
    const PanelMenuEntry &one = entries[7], &two = entries[8];
    EXPECT_EQ(one.label, "Pixel preview 1x");
    EXPECT_EQ(two.label, "Pixel preview 2x");
    // The scale is cast to int because a std::uint8_t would be printed as a character.
    EXPECT_EQ(one.mark, c.mark1) << c.on << " " << int(c.scale);
    EXPECT_EQ(two.mark, c.mark2) << c.on << " " << int(c.scale);
    EXPECT_EQ(args_text(one), c.args1);
    EXPECT_EQ(args_text(two), c.args2);
  }
}

// Without a document only the seven zoom entries; with one the view's
// toggles follow, marked as the view shows them.
TEST(ZoomMenu, ViewEntriesOnlyWithADocument) {
  EXPECT_EQ(zoom_menu_entries(nullptr).size(), kZoomEntries);
  engine::ViewState view;
  // The values alternate in the order of the menu, so marks shifted by one entry would not match.
  view.pixel_grid = false;
  view.snap_pixel = true;
  view.layout_grids = false;
  view.rulers = true;
  view.outlines = false;
  const std::vector<PanelMenuEntry> entries = zoom_menu_entries(&view);
  std::vector<std::string> labels;
  for (const PanelMenuEntry& e : entries) labels.emplace_back(e.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Zoom in", "Zoom out", "Zoom to fit", "Zoom to 50%", "Zoom to 100%",
                                              "Zoom to 200%", "Zoom to selection", "Pixel preview 1x",
                                              "Pixel preview 2x", "Pixel grid", "Snap to pixel grid", "Layout grids",
                                              "Rulers", "Outlines"}));
  // This tests that no mark is set at all; an entry with a mark of false would fail here.
  for (std::size_t i = 0; i < kZoomEntries; ++i) EXPECT_FALSE(entries[i].mark) << labels[i];
  // An unset mark does not equal false, so this also proves that the entry is a check entry.
  EXPECT_EQ(entry(entries, "Pixel grid").mark, false);
  EXPECT_EQ(entry(entries, "Snap to pixel grid").mark, true);
  EXPECT_EQ(entry(entries, "Rulers").mark, true);
  EXPECT_EQ(entry(entries, "Outlines").command, "view.outlines");
}

// The shortcut at an entry's right is its command's; a command without one,
// and the pixel preview entries, show none.
TEST(PanelMenus, ShortcutsShown) {
  engine::ViewState view;
  std::vector<PanelMenuEntry> all = zoom_menu_entries(&view);
  for (PanelMenuEntry& e : help_menu_entries()) all.push_back(std::move(e));
  // Follows the same rule as panel_menu: the entry's own flag first, then the lookup by command,
  // with empty text when there is none.
  auto shown = [&](std::string_view label) {
    const PanelMenuEntry& e = entry(all, label);
    return e.shortcut ? std::string(shortcut_for_command(e.command).value_or("")) : std::string();
  };
  // Only the presence of a shortcut is checked, so the keys themselves may change.
  EXPECT_NE(shown("Zoom to selection"), "");
  EXPECT_NE(shown("Keyboard shortcuts"), "");
  for (std::string_view none : {"Zoom to 50%", "Zoom to 200%", "Pixel preview 1x", "Pixel preview 2x",
                                "Getting started", "Help page", "About tallowbay UI"}) {
    EXPECT_EQ(shown(none), "") << none;
  }
}

struct DrawnMenus : testing::AppFixture {
  std::unique_ptr<testing::KitFrames> kit;
  void SetUp() override {
    AppFixture::SetUp();
    kit = std::make_unique<testing::KitFrames>();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the frames go before the app that their content may use.
    kit.reset();
    AppFixture::TearDown();
  }
  // Draws `body` in two frames and returns the nodes by value, so they stay usable after later
  // frames. The nodes are those of one frame: five entries give five nodes, not ten.
  std::vector<A11yNode> drawn(const std::function<void()>& body) {
    auto frame = [&] {
      a11y_begin_frame(widget_memory(ImGui::GetCurrentContext()), false);
      body();
    };
    kit->frames(2, frame);
    return a11y_nodes(widget_memory(ImGui::GetCurrentContext()));
  }
};

// A subtract group marks "Subtract" and leaves the others, "Flatten"
// included, as unmarked check entries; without an operation all five are
// plain entries.
TEST_F(DrawnMenus, TheBooleanMenuMarksTheGroupsOperation) {
  const auto subtract = drawn([&] { boolean_menu(*app, doc::BoolOp::Subtract); });
  ASSERT_EQ(subtract.size(), 5u);
  for (const A11yNode& n : subtract) {
    EXPECT_EQ(n.role, A11yRole::CheckMenuItem) << n.label;
    // The right side is true for one label only, so this checks the marked row and the four
    // unmarked ones alike.
    EXPECT_EQ(n.toggled, n.label == "Subtract") << n.label;
  }
  EXPECT_EQ(subtract.back().label, "Flatten");
  EXPECT_EQ(check_item_text(true, "Subtract"), "\u2713 Subtract");
  // An unmarked check entry has four spaces where a marked one has the tick and a space.
  EXPECT_EQ(check_item_text(false, "Flatten"), "    Flatten");

  // Drawn with the same kit as the menu before; the count of five shows that none of the earlier
  // rows remain.
  const auto none = drawn([&] { boolean_menu(*app, std::nullopt); });
  ASSERT_EQ(none.size(), 5u);
  for (const A11yNode& n : none) {
    EXPECT_EQ(n.role, A11yRole::MenuItem) << n.label;
    EXPECT_FALSE(n.toggled) << n.label;
  }
}

// The export sizes in order; a click on "512w" chooses it.
TEST_F(DrawnMenus, ThePresetListChoosesATextAndRunsNothing) {
  std::optional<std::string> chosen;
  const auto presets = export_panel::export_size_presets();
  auto body = [&] { preset_list_menu(presets, chosen); };
  std::vector<std::string> labels;
  // A copy of the node, since the list it comes from is gone after the loop.
  std::optional<A11yNode> w512;
  for (const A11yNode& n : drawn(body)) {
    labels.push_back(n.label);
    if (n.label == "512w") w512 = n;
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"0.5x", "0.75x", "1x", "1.5x", "2x", "3x", "4x", "512w", "512h"}));
  ASSERT_TRUE(w512);
  // Taken after drawing and before the click, so the comparison at the end covers the click alone.
  const std::size_t logged = app->engine.command_log.size();
  // Clicks the middle of the row's bounds. The same body is passed again so that the row is drawn
  // where it was measured.
  kit->click((w512->bounds.min_x + w512->bounds.max_x) / 2, (w512->bounds.min_y + w512->bounds.max_y) / 2, body);
  EXPECT_EQ(chosen, "512w");
  EXPECT_EQ(app->engine.command_log.size(), logged);
}

}  // namespace
}  // namespace sketvane::ui
