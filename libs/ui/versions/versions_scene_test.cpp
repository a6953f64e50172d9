// The version history panel with a folded run of autosaves and a version
// being renamed in place, then the version preview banner and the branch
// banner over a canvas, drawn in a real window with the editor's fonts and
// compared with reference pictures in English and German. The clock is
// fixed, so times read the same on every run.

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "ui/branch_ui/canvas_banners.hpp"
#include "ui/editor_app.hpp"
#include "ui/i18n/relative_time.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/translate.hpp"
#include "ui/versions/version_history_panel.hpp"
#include "ui/versions/version_panel_state.hpp"

namespace sketvane::ui {
namespace {

using testing::AppFixture;
using testing::Object;
using testing::Value;

constexpr std::uint64_t kNow = 1'800'000'000;

struct VersionsScene : AppFixture {
  void TearDown() override {
    set_relative_time_clock(std::nullopt);
    parse_language_pref("en", std::nullopt);
    AppFixture::TearDown();
  }
  void save(const char* name) {
    ASSERT_TRUE(app->run_command("file.saveVersion", Value(Object{{"name", Value(name)}})))
        << app->last_error.value_or("");
  }
  // Oldest first: a named version, three autosaves, a named one, an
  // autosave between it and the newest named one; hours apart.
  void fill() {
    for (const char* name : {"First draft", "a1", "a2", "a3", "Header ideas", "a4", "Before review"})
      save(name);
    auto& versions = app->engine.active_tab()->file.versions;
    for (std::size_t i = 0; i < versions.size(); ++i) {
      versions[i].time = kNow - 3600 * (versions.size() - i);
      versions[i].is_auto = versions[i].name.starts_with('a');
      if (versions[i].is_auto) versions[i].name = "Autosave";
    }
    set_relative_time_clock(static_cast<std::int64_t>(kNow));
  }
  static void in_window(const char* id, const Rect& r, const std::function<void()>& body) {
    ImGui::SetNextWindowPos({r.min_x, r.min_y});
    ImGui::SetNextWindowSize({r.max_x - r.min_x, r.max_y - r.min_y});
    ImGui::Begin(id, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
  }
};

TEST_F(VersionsScene, PanelWithFoldedAutosavesAndARenameThenThePreviewAndBranchBanners) {
  fill();
  const std::string header_ideas = app->engine.active_tab()->file.versions[4].id;
  for (const auto& [language, name] : {std::pair{"en", "light"}, std::pair{"de", "german"}}) {
    parse_language_pref(language, std::nullopt);
    // One window for all three pictures: a second one open at once would
    // share the process's toolkit state.
    auto window = testing::SceneWindow::open(720, 600, false);
    ASSERT_TRUE(window) << window.error();
    VersionHistoryPanel& panel = app->ui.version_history;
    panel.open = true;
    panel.form = rename_form("Header ideas", "Taller header", header_ideas);
    const Rect area{0, 0, 260, 600};
    const auto picture =
        (*window)->draw([&](int) { in_window("left", area, [&] { version_history_panel(*app, area); }); }, 4);
    EXPECT_FALSE(testing::compare_with_reference(picture, std::string("version_panel_") + name).has_value())
        << name;
    panel.form.reset();

    // The banners over a canvas: a previewed version, then a branch's tab.
    const Rect canvas{0, 0, 720, 140};
    ASSERT_TRUE(app->run_command("version.preview", Value(Object{{"id", Value(header_ideas)}})));
    const auto preview = (*window)->draw([&](int) { version_preview_banner(*app, canvas); }, 4);
    EXPECT_FALSE(
        testing::compare_with_reference(preview, std::string("version_preview_banner_") + name).has_value())
        << name;
    ASSERT_TRUE(app->run_command("version.exitPreview", Value(Object{})));
    ASSERT_TRUE(app->run_command("branch.create", Value(Object{{"name", Value("Header ideas")}})));
    const auto branch = (*window)->draw([&](int) { branch_banner(*app, canvas); }, 4);
    EXPECT_FALSE(testing::compare_with_reference(branch, std::string("branch_banner_") + name).has_value())
        << name;
    // Back on the main file, without its branch, for the next language.
    ASSERT_TRUE(app->run_command("branch.archive", Value(Object{})));
    app->engine.tabs[0].file.branches.clear();
    app->engine.active = 0;
  }
}

}  // namespace
}  // namespace sketvane::ui
