// The actions palette: its entries, matching and ranking, and the rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/registry.hpp"
#include "ui/menu_entries.hpp"
#include "ui/toolbar/actions_palette.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/toolbar/palette_fixture_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::kPaletteCommands;
using testing::kPaletteMenu;

std::vector<std::string> labels(const std::vector<PaletteEntry>& entries) {
  std::vector<std::string> out;
  for (const PaletteEntry& e : entries) out.push_back(e.label);
  return out;
}

std::vector<PaletteEntry> english_entries() { return palette_entries(kPaletteCommands, kPaletteMenu, {}); }

TEST(ActionsPalette, EntriesAreTheRegistryThenTheMenusHostActions) {
  std::vector<PaletteEntry> e = english_entries();
  ASSERT_EQ(e.size(), std::size(kPaletteCommands) + 2);
  EXPECT_EQ(e.front().id, "file.exportSvg");
  EXPECT_EQ(e[e.size() - 2], (PaletteEntry{"Open…", "Open…", "file.open", ""}));
  EXPECT_EQ(e.back().id, "file.export");
  for (std::string_view id :
       {"file.open", "file.saveAs", "edit.copyAsPng", "edit.copyAsText", "plugin.import"})
    EXPECT_TRUE(is_palette_menu_command({"File", "", id})) << id;
  for (std::string_view id : {"edit.undo", "file.new", "file.exportFramesPdf", ""})
    EXPECT_FALSE(is_palette_menu_command({"File", "", id})) << id;
}

// The shipped registry's commands show their label: cursor chat is found
// by its words, not only by its id.
TEST(ActionsPalette, RegisteredCommandsShowTheirLabels) {
  const std::vector<PaletteEntry> matched =
      match_palette(palette_entries(engine::command_registry().entries(), {}, {}), "cursor chat");
  ASSERT_FALSE(matched.empty());
  EXPECT_EQ(matched.front(), (PaletteEntry{"Cursor chat", "Cursor chat", "collab.cursorChat", ""}));
}

TEST(ActionsPalette, RanksLabelsStartingWithTheQueryFirstThenShorter) {
  EXPECT_EQ(labels(match_palette(english_entries(), "exp")),
            (std::vector<std::string>{"Export…", "Export…", "Expand layer", "Export as SVG", "Quick export",
                                      "Deep explore", "Re-export all"}));
  // Case does not matter, and an empty query keeps everything by length.
  EXPECT_EQ(match_palette(english_entries(), "EXP").size(), 7u);
  std::vector<std::string> all = labels(match_palette(english_entries(), ""));
  ASSERT_EQ(all.size(), english_entries().size());
  EXPECT_EQ(all.front(), "Join");
  // Two of 13 bytes: the later one stays last.
  EXPECT_EQ(all.back(), "Re-export all");
  EXPECT_TRUE(match_palette(english_entries(), "zzz").empty());
}

TEST(ActionsPalette, FindsByIdAndThroughTranslatedAndEnglishLabels) {
  // Only the ids hold "vector.".
  EXPECT_EQ(labels(match_palette(english_entries(), "vector.")),
            (std::vector<std::string>{"Join", "Flatten"}));
  // Both rows of an id that is a command and a host action, each with its
  // own source's label.
  EXPECT_EQ(labels(match_palette(english_entries(), "file.open")),
            (std::vector<std::string>{"Open…", "Open file"}));

  CommandLabelFn german = [](std::string_view id) -> std::optional<std::string> {
    if (id == "view.expand") return "Ebene aufklappen";
    if (id == "file.export") return "Exportieren…";
    if (id == "vector.join") return "ÜBER VERBINDEN";
    return std::nullopt;
  };
  std::vector<PaletteEntry> de = palette_entries(kPaletteCommands, kPaletteMenu, german);
  EXPECT_EQ(labels(match_palette(de, "aufklappen")), (std::vector<std::string>{"Ebene aufklappen"}));
  EXPECT_EQ(labels(match_palette(de, "expand")), (std::vector<std::string>{"Ebene aufklappen"}));
  EXPECT_EQ(labels(match_palette(de, "view.exp")),
            (std::vector<std::string>{"Deep explore", "Ebene aufklappen"}));
  // Lower-casing is full Unicode, of the query and of the labels.
  EXPECT_EQ(labels(match_palette(de, "Über")), (std::vector<std::string>{"ÜBER VERBINDEN"}));
  // The translated label decides the ranking: "Exportieren…" starts with
  // "export" and so comes before the English "Quick export".
  EXPECT_EQ(labels(match_palette(de, "export")),
            (std::vector<std::string>{"Export as SVG", "Exportieren…", "Exportieren…", "Quick export",
                                      "Re-export all"}));
}

struct Rows {
  testing::ToolkitFrames headless;
  std::vector<PaletteEntry> entries;
  std::optional<std::string> chosen;
  bool enter = false;

  // The rows start at (8, 8) of a window at the origin, 30 high.
  std::function<void()> draw() {
    return [this] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(600, 500));
      ImGui::Begin("palette", nullptr, ImGuiWindowFlags_NoDecoration);
      palette_rows(entries, palette_colours(light_tokens()), enter, chosen, {});
      enter = false;
      ImGui::End();
    };
  }
  static std::vector<PaletteEntry> numbered(int n) {
    std::vector<PaletteEntry> out;
    for (int i = 0; i < n; ++i)
      out.push_back({"Row " + std::to_string(i), "", "cmd." + std::to_string(i), ""});
    return out;
  }
};

TEST(ActionsPalette, EnterRunsTheFirstRowAClickTheClickedOne) {
  Rows r;
  r.entries = Rows::numbered(5);
  r.headless.hover(100, 8 + 2 * 30 + 15, r.draw());
  r.enter = true;
  r.headless.frame(r.draw());
  EXPECT_EQ(r.chosen, "cmd.0");
  r.chosen.reset();
  r.headless.click(100, 8 + 2 * 30 + 15, r.draw());
  EXPECT_EQ(r.chosen, "cmd.2");

  Rows none;
  none.enter = true;
  none.headless.frame(none.draw());
  EXPECT_EQ(none.chosen, std::nullopt);
}

TEST(ActionsPalette, ShowsAtMostSixtyRows) {
  Rows r;
  r.entries = Rows::numbered(100);
  // Scrolled to the end, the last row there is the sixtieth.
  for (int i = 0; i < 3; ++i) {
    r.headless.frame([&] {
      r.draw()();
      for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string_view(w->Name).find("##palette_rows") != std::string_view::npos)
          w->ScrollTarget.y = 1e6f;
    });
  }
  r.headless.click(100, 8 + 360 - 10, r.draw());
  EXPECT_EQ(r.chosen, "cmd.59");
}

// A palette opened with an empty search, as the menu host shows it.
struct PaletteSession {
  testing::ToolkitFrames headless;
  std::string search;
  std::optional<std::string> chosen;
  PaletteSources sources{.registry = kPaletteCommands, .menu = kPaletteMenu};

  std::function<void()> body() {
    return [this] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::Begin("palette", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
      palette_body(search, palette_colours(light_tokens()), chosen, sources);
      ImGui::End();
    };
  }
  void draw() { headless.frame(body()); }
  // The field takes focus in the frame after it asks for it.
  void settle() {
    draw();
    draw();
  }
  void type(std::string_view text) {
    for (char c : text) {
      ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
      draw();
    }
  }
  void enter() {
    ImGui::GetIO().KeysDown[ImGuiKey_Enter] = true;
    draw();
  }
};

TEST(ActionsPalette, TypingGoesToTheSearchAndEnterRunsTheBestMatch) {
  PaletteSession p;
  p.settle();
  p.type("exp");
  EXPECT_EQ(p.search, "exp");
  p.enter();
  EXPECT_EQ(p.chosen, "file.export");
}

TEST(ActionsPalette, EnterWithoutMatchesKeepsTheSearchToTypeOn) {
  PaletteSession p;
  p.settle();
  p.type("zzz");
  p.enter();
  EXPECT_EQ(p.chosen, std::nullopt);
  // The field takes focus again without selecting its text, so more
  // letters add to the search instead of replacing it.
  p.settle();
  p.type("q");
  EXPECT_EQ(p.search, "zzzq");
}

TEST(ActionsPalette, ASearchTextGivenOnOpeningIsTypedOnNotReplaced) {
  PaletteSession p;
  p.search = "exp";
  p.settle();
  p.type("o");
  EXPECT_EQ(p.search, "expo");
}

}  // namespace
}  // namespace sketvane::ui

namespace sketvane::ui {
namespace {

// The editor's own menu table brings the desktop actions into the palette:
// each once, under its menu label.
TEST(ActionsPalette, HostActionsComeFromTheMainMenuTable) {
  const std::vector<PaletteEntry> entries = palette_entries({}, engine::main_menu_entries(), {});
  ASSERT_FALSE(entries.empty());
  std::set<std::string> ids;
  for (const PaletteEntry& e : entries) {
    EXPECT_TRUE(is_palette_menu_command({"", "", e.id})) << e.id;
    EXPECT_TRUE(ids.insert(e.id).second) << e.id << " twice";
  }
  const auto open = std::find_if(entries.begin(), entries.end(), [](const PaletteEntry& e) { return e.id == "file.open"; });
  ASSERT_NE(open, entries.end());
  EXPECT_EQ(open->label, "Open…");
}

}  // namespace
}  // namespace sketvane::ui
