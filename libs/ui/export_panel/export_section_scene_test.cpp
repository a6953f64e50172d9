/*
 * Compares three drawn scenes, the export dialog's body, the Export section and two panel menus,
 * with stored pictures in the light and dark themes. SetUp builds the layers through commands,
 * make and run report a refused command, and expect_scene opens a window for each theme and calls
 * the body it is given between the start and the end of the scene area. A body is thus called more
 * than once, and state it keeps outside itself carries over from one theme to the next.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/export/export_names.hpp"
#include "ui/dialogs/export_dialog.hpp"
#include "ui/export_panel/export_section.hpp"
#include "ui/menus/panel_menus.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item_test_support.hpp"

namespace sketvane::ui::export_panel {
namespace {

namespace json = base::json;

// A frame "Card" holding a red square, with a PNG at 2x and a PDF with a
// 3 mm bleed and crop marks; an "Icon" beside it with one SVG.
struct ExportScenes : testing::AppFixture {
  // 0 stands for no layer: make returns it when the command fails, and a parent of 0 is left out
  // of the arguments.
  doc::NodeId card = 0, icon = 0;

  void SetUp() override {
    AppFixture::SetUp();
    card = make("frame", 0, 0, 160, 100, "Card");
    const doc::NodeId square = make("rectangle", 20, 20, 60, 60, "Square", card);
    run("node.set", {{"ids", ids({square})},
                     {"props", json::Value(json::Object{{"fills", json::Value(json::Array{json::Value("#E5484D")})}})}});
    icon = make("frame", 200, 0, 24, 24, "Icon");
    // Each add appends one setting, so both have to come before the updates at index 0 and 1. The
    // icon has its own list, which starts at 0 again.
    run("export.add", {{"ids", ids({card})}});
    run("export.add", {{"ids", ids({card})}});
    run("export.update", {{"ids", ids({card})}, {"index", json::Value(0)}, {"size", json::Value("2x")}});
    run("export.update", {{"ids", ids({card})},
                          {"index", json::Value(1)},
                          {"format", json::Value("pdf")},
                          {"suffix", json::Value("")},
                          {"bleed", json::Value("3mm")},
                          {"cropMarks", json::Value(true)}});
    run("export.add", {{"ids", ids({icon})}});
    run("export.update", {{"ids", ids({icon})}, {"index", json::Value(0)}, {"format", json::Value("svg")}});
  }
  static json::Value ids(std::initializer_list<doc::NodeId> list) {
    json::Array out;
    for (doc::NodeId id : list) out.push_back(json::Value(id));
    return json::Value(std::move(out));
  }
  doc::NodeId make(std::string_view type, double x, double y, double w, double h, std::string_view name,
                   doc::NodeId parent = 0) {
    json::Object args{{"type", json::Value(type)}, {"x", json::Value::f64_or_null(x)},          {"y", json::Value::f64_or_null(y)},
                      {"width", json::Value::f64_or_null(w)},   {"height", json::Value::f64_or_null(h)},     {"name", json::Value(name)}};
    if (parent != 0) args.insert("parent", json::Value(parent));
    auto made = app->run_command("node.create", json::Value(std::move(args)));
    EXPECT_TRUE(made) << notice_text();
    return made ? made->find("id")->as_u64() : 0;
  }
  // The ASSERT ends run, not its caller, so SetUp goes on after a refused command and later
  // failures can stem from the first one.
  void run(std::string_view command, json::Object args) {
    ASSERT_TRUE(app->run_command(command, json::Value(std::move(args)))) << command << ": " << notice_text();
  }
  template <class Body>
  void expect_scene(int width, int height, const std::string& name, Body body) {
    for (bool dark : {false, true}) {
      auto window = testing::SceneWindow::open(width, height, dark);
      ASSERT_TRUE(window) << window.error();
      const auto picture = (*window)->draw(
          [&](int) {
            testing::begin_scene_area(width, height);
            const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
            ImGui::GetWindowDrawList()->AddRectFilled({0, 0}, {float(width), float(height)}, tokens.bg_panel);
            body(tokens);
            testing::end_scene_area();
          },
          3);
      // For "panel_menus" the light picture is compared with panel_menus and the dark one with
      // panel_menus_dark; a mismatch is not fatal, so the dark theme is still checked after a
      // light one fails.
      const auto problem = testing::compare_with_reference(picture, dark ? name + "_dark" : name);
      EXPECT_FALSE(problem) << *problem;
    }
  }
};

// The dialog's body with the two layers' three planned files, the seven
// presets and the print options.
TEST_F(ExportScenes, TheExportDialogWithPlannedFiles) {
  const doc::NodeId both[] = {card, icon};
  // The card has two settings and the icon one, so the plan holds three files for two layers,
  // which fits the target_count of 2 below.
  const auto files = engine::plan_export_files(*app->engine.active_tab()->document, both);
  doc::PrintSettings print;
  const std::vector<doc::ExportSetting> presets = export_dialog_presets(print);
  expect_scene(352, 600, "export_dialog", [&](const UiTokens& tokens) {
    ImGui::SetCursorScreenPos({16, 16});
    ImGui::BeginChild("dialog", {320, 580}, false, ImGuiWindowFlags_NoBackground);
    // New in each call, so no choice carries over, unlike print, which lives outside and is shared
    // by the calls.
    ExportChoice choice;
    export_dialog_body({.target_count = 2, .files = files, .presets = presets}, tokens, print, choice);
    ImGui::EndChild();
  });
}

// The Export section of the card: its two rows with the PDF's print row,
// the open preview of the card and the Export button, in a panel 248 wide.
TEST_F(ExportScenes, TheExportSectionWithItsPreview) {
  app->ui.export_preview = true;
  const std::vector<doc::NodeId> selected{card};
  expect_scene(248, 360, "export_section", [&](const UiTokens&) {
    ImGui::SetCursorScreenPos({0, 0});
    ImGui::BeginChild("panel", {248, 360}, false, ImGuiWindowFlags_NoBackground);
    // No vertical spacing, so the rows touch. It is pushed after BeginChild and popped before
    // EndChild, since ImGui wants the style stack balanced within a window.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
    export_settings_panel(*app, *app->engine.active_tab()->document, selected);
    ImGui::PopStyleVar();
    ImGui::EndChild();
  });
}

// The zoom menu with pixel preview on at 2x, rulers shown; the boolean
// menu of a subtract group.
TEST_F(ExportScenes, TheZoomAndBooleanMenus) {
  engine::ViewState view;
  view.pixel_preview = true;
  view.pixel_scale = 2;
  view.rulers = true;
  const std::vector<PanelMenuEntry> zoom = zoom_menu_entries(&view);
  const std::vector<PanelMenuEntry> boolean = boolean_menu_entries(doc::BoolOp::Subtract);
  expect_scene(500, 420, "panel_menus", [&](const UiTokens&) {
    ImGui::SetCursorScreenPos({8, 8});
    ImGui::BeginChild("zoom", {230, 404}, false, ImGuiWindowFlags_NoBackground);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0.0f, 0.0f});
    const std::span<const PanelMenuEntry> all(zoom);
    // The one list is split at kZoomEntries to make room for the separator; first and subspan both
    // need at least that many entries, and the span needs zoom to outlive it.
    panel_menu(*app, all.first(kZoomEntries));
    separator();
    panel_menu(*app, all.subspan(kZoomEntries));
    ImGui::PopStyleVar();
    ImGui::EndChild();
    // The zoom child ends at 8 + 230 = 238, so 250 leaves a gap of 12, and 250 + 240 = 490 stays
    // within the 500 wide scene.
    ImGui::SetCursorScreenPos({250, 8});
    ImGui::BeginChild("boolean", {240, 404}, false, ImGuiWindowFlags_NoBackground);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0.0f, 0.0f});
    panel_menu(*app, boolean);
    ImGui::PopStyleVar();
    ImGui::EndChild();
  });
}

}  // namespace
}  // namespace sketvane::ui::export_panel
