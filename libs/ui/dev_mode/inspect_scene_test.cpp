// Reference pictures of the Inspect tab: a frame's properties and code (in
// the light and dark themes and in German), the view with nothing selected
// (the ready-for-dev list and the categories), and an annotation with a
// pinned property, and the rows of the plugins that only read.

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "base/json/reader.hpp"
#include "ui/dev_mode/annotations_section.hpp"
#include "ui/dev_mode/inspect_panel.hpp"
#include "ui/dev_mode/plugins_section.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/menu_item_test_support.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui::dev_mode {
namespace {

namespace json = base::json;

// Every picture starts from the same document, a blue card with one text layer, so differences
// between them come from the theme, the language or the state a test sets.
struct InspectScenes : ui::testing::AppFixture {
  doc::NodeId card = 0;

  void SetUp() override {
    AppFixture::SetUp();
    // No frame comes near an hour, so work held to this budget does not depend on how fast the
    // machine is, and neither does the picture.
    app->code_text_cache.frame_budget = std::chrono::hours(1);
    card = id_of(run("node.create", R"({"type":"frame","x":0,"y":0,"width":200,"height":120,"name":"Card"})"));
    run("node.set", "{\"ids\":[" + std::to_string(card) + R"(],"props":{"fills":["#3366FF"]}})");
    run("node.create", R"({"type":"text","text":"Hello","x":20,"y":20,"parent":)" + std::to_string(card) + "}");
  }
  void TearDown() override {
    // The language outlives a test, so it is put back to English here; otherwise the German scene
    // would change the pictures drawn after it.
    parse_language_pref("en", std::nullopt);
    AppFixture::TearDown();
  }
  json::Value run(std::string_view command, std::string_view args) {
    auto result = app->run_command(command, json::parse(args).value());
    EXPECT_TRUE(result) << command << ": " << notice_text();
    // A refused command is reported and gives an empty value, which id_of then turns into 0.
    return result ? *result : json::Value();
  }
  static doc::NodeId id_of(const json::Value& v) {
    const json::Value* id = v.is_object() ? v.find("id") : nullptr;
    return id ? id->as_u64() : 0;
  }
  void select(std::string_view ids) { run("select.set", std::string(R"({"ids":)") + std::string(ids) + "}"); }

  template <class Body>
  void expect_scene(int width, int height, bool dark, const std::string& name, Body body) {
    auto window = testing::SceneWindow::open(width, height, dark);
    // A failed assertion leaves only this helper, so the calling test goes on to its next scene.
    ASSERT_TRUE(window) << window.error();
    const auto picture = (*window)->draw(
        [&](int) {
          testing::begin_scene_area(width, height);
          // The tokens come from the memory of the context being drawn, which makes the background
          // follow the scene's theme. It is painted by hand because the child window below has
          // none.
          const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
          ImGui::GetWindowDrawList()->AddRectFilled({0, 0}, {float(width), float(height)}, tokens.bg_panel);
          ImGui::SetCursorScreenPos({0, 0});
          ImGui::BeginChild("panel", {float(width), float(height)}, false, ImGuiWindowFlags_NoBackground);
          ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
          body();
          // Popped before the child window ends, since style changes have to be undone in the
          // window that made them.
          ImGui::PopStyleVar();
          ImGui::EndChild();
          testing::end_scene_area();
        },
        3, [](ImGuiIO& io, int) { io.MousePos = ImVec2(-100, -100); });
    const auto problem = testing::compare_with_reference(picture, name);
    // The message is evaluated only when the check fails, so an empty `problem` is never
    // dereferenced.
    EXPECT_FALSE(problem) << *problem;
  }
};

TEST_F(InspectScenes, PropertiesAndCode) {
  select("[" + std::to_string(card) + "]");
  for (bool dark : {false, true}) {
    expect_scene(248, 900, dark, dark ? "inspect_properties_dark" : "inspect_properties_light",
                 [&] { inspect_panel(*app); });
  }
  // Switched after the loop, so both theme pictures are in English and only the last one is in
  // German.
  parse_language_pref("de", std::nullopt);
  expect_scene(248, 900, false, "inspect_properties_de", [&] { inspect_panel(*app); });
}

TEST_F(InspectScenes, NothingSelected) {
  // The card is marked ready so that the list in the picture has an entry instead of its empty
  // text.
  run("node.set", "{\"ids\":[" + std::to_string(card) + R"(],"props":{"devStatus":"readyForDev"}})");
  select("[]");
  expect_scene(248, 560, false, "inspect_nothing_selected", [&] { inspect_panel(*app); });
}

TEST_F(InspectScenes, AnAnnotationWithAPinnedProperty) {
  run("annotation.add", "{\"id\":" + std::to_string(card) +
                            R"(,"label":"Keep the card this wide","properties":["width"],"category":"development"})");
  // The section is drawn alone and given the document and the card's id, so no selection is
  // needed.
  expect_scene(248, 240, false, "inspect_annotations", [&] {
    annotations_section(*app, *app->engine.active_tab()->document, card);
  });
}

// The "Plugins" rows: the Actions icon 16 points in, the label 36 points
// in, a long one cut with an ellipsis 52 points short of the row's width.
TEST_F(InspectScenes, PluginRowsWithTheirIconAndCutLabels) {
  // Both plugins have a single command, so their rows show the plugin's name. The second name is
  // long enough to be cut, which puts a whole and a shortened label in the same picture.
  for (const char* manifest :
       {R"({"id":"count","name":"Counter","main":"m.wasm","commands":[{"id":"c","label":"Count"}]})",
        R"({"id":"audit","name":"Contrast audit for every text layer on the page","main":"m.wasm",)"
        R"("commands":[{"id":"a","label":"Audit"}]})"}) {
    app->engine.prefs.plugins.push_back({json::parse(manifest).value(), std::nullopt, std::nullopt});
  }
  expect_scene(248, 120, false, "inspect_plugins_section", [&] { inspect_plugin_commands(*app); });
}

}  // namespace
}  // namespace sketvane::ui::dev_mode
