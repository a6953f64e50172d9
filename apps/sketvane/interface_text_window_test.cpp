// The editor's own texts in the real program: the names it shows for
// layers in the canvas context menu, the glyphs of other scripts, and the
// frame, the menus and the actions palette in the chosen language.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "base/test_paths.hpp"
#include "sketvane/panel_window_test_support.hpp"
#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

constexpr int kFrames = kPanelFrames;

class InterfaceTextWindowTest : public PanelWindowTest {
 protected:
  // The first accessibility node with this label, its centre.
  std::optional<std::array<float, 2>> find_label(std::string_view label) {
    const json::Value nodes = member(editor_->result("ui.inspect"), "a11y");
    if (!nodes.is_array()) return std::nullopt;
    for (const json::Value& n : nodes.as_array()) {
      const json::Value l = member(n, "label");
      if (!l.is_string() || l.as_string() != label) continue;
      return bounds_of(n).centre();
    }
    return std::nullopt;
  }
  std::optional<std::array<float, 2>> wait_label(std::string_view label) {
    for (int i = 0; i < kFrames; ++i) {
      if (auto p = find_label(label)) return p;
    }
    return std::nullopt;
  }

  // Right-clicks the page point and rests the pointer on "Select layer" so
  // that its submenu opens; false when the row does not show.
  bool open_select_layer(double x, double y) {
    const std::array<float, 2> p = page_on_screen(*editor_, x, y);
    secondary_click(p);
    if (!wait_label("Select layer")) return false;
    frames(5);  // the menu first fits itself into the window
    const auto row = find_label("Select layer");
    if (!row) return false;
    input(R"({"move":)" + at(*row) + "}");
    return true;
  }
};

// A right click on an unnamed rectangle: "Select layer" lists it by its
// kind in lower case; a named one keeps its name exactly.
TEST_F(InterfaceTextWindowTest, SelectLayerNamesAnUnnamedLayerByItsKind) {
  exec("file.new");
  const json::Value made = exec("node.create", R"({"type":"rectangle","x":0,"y":0,"width":200,"height":150})");
  const std::string rect = std::to_string(member(made, "id").as_u64());
  set_props(rect, R"({"name":""})");
  const json::Value named = exec("node.create", R"({"type":"ellipse","x":50,"y":50,"width":40,"height":40})");
  const std::string ellipse = std::to_string(member(named, "id").as_u64());
  set_props(ellipse, R"({"name":"Badge  "})");
  exec("select.set", R"({"ids":[]})");
  frames(3);

  ASSERT_TRUE(open_select_layer(60, 60));
  EXPECT_TRUE(wait_label("rectangle")) << "the unnamed rectangle is listed in lower case: "
                                       << json::to_string(member(editor_->result("ui.inspect"), "a11y"));
  EXPECT_TRUE(find_label("Badge  ")) << "a name shows exactly as stored";
  EXPECT_FALSE(find_label("RECTANGLE"));

  // Picking the entry selects the layer.
  const auto entry = find_label("rectangle");
  ASSERT_TRUE(entry);
  input(R"({"move":)" + at(*entry) + "}");
  frames(2);
  input(R"({"down":)" + at(*entry) + R"(},{"up":)" + at(*entry) + "}");
  int waited = 0;
  while (selection() != "[" + rect + "]") ASSERT_LT(++waited, kFrames) << selection();
}

// A file and its layers named in Hebrew, Arabic, Japanese and Korean, with
// a system font folder made for the test (DejaVu Sans for Hebrew,
// NanumGothic for Hangul): the tab bar, the layers panel and the "Select
// layer" submenu show real glyphs; Arabic and Japanese come from the
// built-in fonts.
TEST_F(InterfaceTextWindowTest, NamesInOtherScriptsShowRealGlyphs) {
  ASSERT_TRUE(editor_->quit().has_value());
  // A home of its own: nothing of the first editor's is restored.
  const fs::path home = scratch_.path / "scripts";
  const fs::path local = home / "local";
  fs::create_directories(local);
  auto started = EditorProcess::start(
      xvfb_.display(), home, {},
      {"SKETVANE_NO_SYSTEM_FONTS=0", std::string("WINDIR=") + SKETVANE_TEST_DATA_DIR + "/script_fonts", "LOCALAPPDATA=" + local.string()});
  ASSERT_TRUE(started) << started.error();
  editor_ = std::move(*started);

  exec("file.new");
  exec("file.rename", R"({"name":"שלום مرحبا こんにちは 안녕하세요"})");
  const char* names[] = {"שלום", "مرحبا", "こんにちは", "안녕하세요"};
  for (int i = 0; i < 4; ++i) {
    const json::Value made = exec("node.create", R"({"type":"rectangle","x":)" + std::to_string(i * 20) +
                                                     R"(,"y":0,"width":200,"height":150})");
    exec("node.set", R"({"ids":[)" + std::to_string(member(made, "id").as_u64()) + R"(],"props":{"name":")" +
                         names[i] + R"("}})");
  }
  exec("select.set", R"({"ids":[]})");
  frames(3);
  ASSERT_TRUE(open_select_layer(100, 100));
  for (const char* name : names) EXPECT_TRUE(wait_label(name)) << name;
  ASSERT_EQ(open_file_count(*editor_), 1u) << json::to_string(editor_->result("window.list"));
  // Until the installed fonts are indexed, Hebrew and Hangul show as boxes;
  // the scene waits for the picture with every glyph.
  expect_window_scene(*editor_, home, "interface_script_names", kScreenHeight, 1);

  // The layer rows alone, closely: a missing glyph (a box) in a row is too
  // small a share of the whole window to fail the scene.
  const auto reference = ui::testing::read_png(fs::path(SKETVANE_TEST_DATA_DIR) / "ui" / "interface_script_names.png");
  ASSERT_TRUE(reference);
  const Image now = window_picture(*editor_, home / "rows.png");
  const auto rows = [](const Image& picture) {
    Image out;
    out.width = 240;
    out.height = 150;
    for (int y = 215; y < 365; ++y) {
      const auto* row = picture.rgb.data() + (std::size_t(y) * std::size_t(picture.width) + 60) * 3;
      out.rgb.insert(out.rgb.end(), row, row + std::size_t(out.width) * 3);
    }
    return out;
  };
  ASSERT_EQ(now.width, reference->width);
  EXPECT_LE(ui::testing::differing_share(rows(now), rows(*reference), kChannelTolerance), kDifferingShare)
      << "the layer rows differ from the reference";
}

// The editor's own frame speaks the chosen language: the top bar's Share
// button, the layer search and the pages header read in it, and so do the
// rows of the View menu; their English names are gone.
TEST_F(InterfaceTextWindowTest, TheFrameShowsItsTextsInTheChosenLanguage) {
  struct Case {
    const char* language;
    std::array<const char*, 3> frame;
    std::array<const char*, 3> view_menu;
  };
  const Case cases[] = {
      {"de", {"Teilen", "Ebenen suchen", "Seiten"}, {"Vergrößern", "Lineale", "Vollbild"}},
      {"ja", {"共有", "レイヤーを検索", "ページ"}, {"ズームイン", "定規", "フルスクリーン"}},
      // Latin American Spanish takes what it does not word itself from Spanish.
      {"es-419", {"Compartir", "Buscar capas", "Páginas"}, {"Acercar", "Reglas", "Pantalla completa"}},
  };
  exec("file.new");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    exec("pref.language", std::string(R"({"language":")") + c.language + R"("})");
    for (const char* label : c.frame) EXPECT_TRUE(wait_label(label)) << label;
    for (const char* english : {"Share", "Find layers", "Pages"}) EXPECT_FALSE(find_label(english)) << english;
    editor_->result("ui.set", R"({"mainMenu":"View"})");
    for (const char* label : c.view_menu) EXPECT_TRUE(wait_label(label)) << label;
    for (const char* english : {"Zoom in", "Rulers", "Full screen"}) EXPECT_FALSE(find_label(english)) << english;
    editor_->result("ui.set", R"({"mainMenu":false})");
  }
  exec("pref.language", R"({"language":"en"})");
  EXPECT_TRUE(wait_label("Share"));
}

class InterfaceTextRealInputTest : public RealInputWindowTest {
 protected:
  bool left_collapsed() { return member(member(inspect(), "panels"), "leftCollapsed").as_bool(); }
  bool palette_open() { return member(inspect(), "palette").as_bool(); }
};

// The actions palette names every registered command in the chosen
// language, not only the commands that a menu shows: Ctrl+K and a few
// typed letters (the words of the label, or of the English one) find
// "Show/Hide left sidebar" under its translated label, with its shortcut,
// and Enter runs it.
TEST_F(InterfaceTextRealInputTest, TheActionsPaletteNamesCommandsInTheChosenLanguage) {
  struct Case {
    const char* language;
    const char* typed;
    const char* label;
  };
  const Case cases[] = {
      {"de", "seitenleiste", "Linke Seitenleiste ein-/ausblenden"},
      {"ja", "left sidebar", "左サイドバーを表示/非表示"},
      // Latin American Spanish takes the label from Spanish.
      {"es-419", "barra lateral", "Mostrar/ocultar barra lateral izquierda"},
  };
  new_file();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    exec("pref.language", std::string(R"({"language":")") + c.language + R"("})");
    const bool collapsed = left_collapsed();
    hand().move({700, 450});
    hand().key("k", Held{.ctrl = true});
    ASSERT_TRUE(wait_until([&] { return palette_open(); })) << "Ctrl+K opens the palette";
    hand().type(c.typed);
    const Widget row = wait_for("menuItem", c.label);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(member(row.node, "shortcut").is_string()) << json::to_string(row.node);
    EXPECT_FALSE(find("menuItem", "Show/Hide left sidebar")) << "the English label is gone";
    hand().key("Return");
    EXPECT_TRUE(wait_until([&] { return !palette_open() && left_collapsed() != collapsed; }))
        << "Enter runs the first row";
  }
  exec("pref.language", R"({"language":"en"})");
}

}  // namespace
}  // namespace sketvane::app
