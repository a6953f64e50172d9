/*
 * Checks the page settings' helpers on small documents and draws the colour profile menu in
 * headless ImGui frames. The first three tests call the functions directly. The menu test opens a
 * popup, finds an entry through the published accessibility nodes, clicks it and looks at both the
 * pending choice and the popup's state.
 */
#include "ui/right/page_settings.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/theme.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui {
namespace {

TEST(PageSettings, BackgroundText) {
  struct Case {
    const char* typed;
    std::optional<std::string> sent;
  };
  // Three digits are doubled, abc to AABBCC. A full alpha is left out of the sent text, so
  // FFFFFFFF becomes #FFFFFF, while an alpha of 80 stays. Five digits are no colour.
  const Case cases[] = {
      {"abc", "#AABBCC"},       {"#11223380", "#11223380"}, {"11223380", "#11223380"},
      {"FFFFFFFF", "#FFFFFF"},  {"zz", std::nullopt},      {"", std::nullopt},
      {"12345", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(background_colour_text(c.typed), c.sent) << c.typed;
}

TEST(PageSettings, BackgroundOfThePageOrTheDefault) {
  doc::Document d("Page");
  const doc::NodeId page = d.pages.front();
  d.node_mut(page).value()->as<doc::NodeKind::Page>()->background = {1, 0, 0, 0.5f};
  EXPECT_EQ(page_background(d, page).to_hex_rgb(), "FF0000") << "alpha is not shown";
  // No node has the id 999, so it falls back just as a missing id does.
  EXPECT_EQ(page_background(d, 999).to_hex_rgb(), "F5F5F5");
  EXPECT_EQ(page_background(d, std::nullopt).to_hex_rgb(), "F5F5F5");
}

TEST(PageSettings, LocalCountsLeaveLibraryCopiesOut) {
  doc::Document d("Page");
  for (const char* id : {"V:1", "V:2", "V:3"}) {
    doc::Variable v;
    v.id = id;
    v.name = id;
    d.variables.variables.edit().push_back(v);
  }
  doc::Style style;
  style.id = "S:1";
  style.name = "Style";
  d.styles.mut().push_back(style);
  EXPECT_EQ(local_variable_count(d), 3u);
  EXPECT_EQ(local_style_count(d), 1u);
  // V:1 and V:3 are now recorded as copies, which leaves V:2; the one style is a copy too, which
  // leaves none.
  d.libraries.make_mut().variables = {{"L", "k", "V:1", 1}, {"L", "j", "V:3", 1}};
  d.libraries.make_mut().styles = {{"L", "s", "S:1", 1}};
  EXPECT_EQ(local_variable_count(d), 1u);
  EXPECT_EQ(local_style_count(d), 0u);
}

// The menu drawn in an open popup: the profile the document has asks for
// nothing; the other one asks for the dialog. Either closes the menu.
TEST(PageSettings, ColorProfileMenu) {
  struct Case {
    doc::ColorProfile current;
    const char* picked;
    std::optional<doc::ColorProfile> pending;
  };
  const Case cases[] = {
      {doc::ColorProfile::Srgb, "sRGB", std::nullopt},
      {doc::ColorProfile::Srgb, "Display P3", doc::ColorProfile::DisplayP3},
      {doc::ColorProfile::DisplayP3, "Display P3", std::nullopt},
      {doc::ColorProfile::DisplayP3, "sRGB", doc::ColorProfile::Srgb},
  };
  for (const Case& c : cases) {
    testing::ToolkitFrames toolkit(800, 600);
    std::optional<doc::ColorProfile> pending;
    bool opened = false, open = false;
    auto draw = [&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(300, 300));
      ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
      WidgetMemory& m = widget_memory(ImGui::GetCurrentContext());
      store_tokens(m, light_tokens());
      a11y_begin_frame(m, false);
      // Opened once: asking again in a later frame would bring the popup back after the choice
      // closed it, and the last check could not hold.
      if (!opened) ImGui::OpenPopup("profiles");
      opened = true;
      open = ImGui::BeginPopup("profiles");
      if (open) {
        color_profile_menu(c.current, pending);
        ImGui::EndPopup();
      }
      ImGui::End();
    };
    toolkit.frame(draw);
    // ImGui measures a new popup in its first frame, so the entry's bounds are read after a second
    // one.
    toolkit.frame(draw);
    std::optional<A11yNode> item;
    for (const A11yNode& n : a11y_nodes(widget_memory(ImGui::GetCurrentContext()))) {
      if (n.label == c.picked) item = n;
    }
    ASSERT_TRUE(item) << c.picked;
    toolkit.click((item->bounds.min_x + item->bounds.max_x) / 2, (item->bounds.min_y + item->bounds.max_y) / 2, draw);
    EXPECT_EQ(pending, c.pending) << c.picked;
    // `open` holds what BeginPopup returned before the menu closed the popup, so one more frame is
    // needed to see it shut.
    toolkit.frame(draw);
    EXPECT_FALSE(open) << c.picked << ": the menu closes";
  }
}

}  // namespace
}  // namespace sketvane::ui
