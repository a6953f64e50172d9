/*
 * Draws the export setting rows, the PDF print row and the preview header from the app's own
 * document and compares the result with stored reference pictures. Commands first build a frame
 * layer with two settings; its settings are then copied out, and each theme opens its own window
 * and draws from that copy. The commands have to run before the copy is taken, or the rows would
 * show unedited settings.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/export_panel/export_row.hpp"
#include "ui/export_panel/print_row.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/menu_item_test_support.hpp"

namespace sketvane::ui::export_panel {
namespace {

namespace json = base::json;

using ExportRowsScene = testing::AppFixture;

// A PNG setting at 2x with its suffix and a PDF setting with crop marks
// and CMYK, the print row under the PDF one (the pointer rests on it, so
// it shows its fill) and the open preview fold, in a panel 248 wide, in
// both themes.
TEST_F(ExportRowsScene, TwoSettingsWithThePrintRow) {
  auto made = app->run_command("node.create", json::Value(json::Object{{"type", json::Value("frame")}}));
  ASSERT_TRUE(made) << notice_text();
  const doc::NodeId layer = made->find("id")->as_u64();
  const json::Value ids(json::Array{json::Value(layer)});
  // An ASSERT in a lambda leaves just the lambda, so a refused command is reported here while the
  // test goes on to draw.
  auto run = [&](json::Object args) {
    args.insert("ids", ids);
    ASSERT_TRUE(app->run_command("export.update", json::Value(std::move(args)))) << notice_text();
  };
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(app->run_command("export.add", json::Value(json::Object{{"ids", ids}})));
  run({{"index", json::Value(0)}, {"size", json::Value("2x")}, {"suffix", json::Value("@2x")}});
  run({{"index", json::Value(1)}, {"format", json::Value("pdf")}, {"suffix", json::Value("")},
       {"cropMarks", json::Value(true)}, {"cmyk", json::Value(true)}});
  app->ui.export_preview = true;
  const std::vector<doc::NodeId> selected{layer};
  const auto exports = app->engine.active_tab()->document->node(layer)->rare().exports;
  for (bool dark : {false, true}) {
    auto window = testing::SceneWindow::open(248, 150, dark);
    ASSERT_TRUE(window) << window.error();
    const auto picture = (*window)->draw(
        [&](int) {
          testing::begin_scene_area(248, 150);
          const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
          ImGui::GetWindowDrawList()->AddRectFilled({0, 0}, {248, 150}, tokens.bg_panel);
          ImGui::SetCursorScreenPos({0, 8});
          ImGui::BeginChild("panel", {248, 142});
          for (std::size_t i = 0; i < exports.size(); ++i) {
            export_row_frame(32, {.app = *app, .ids = selected, .index = i, .setting = exports[i]});
            if (exports[i].format != doc::ExportFormat::Pdf) continue;
            pdf_print_settings_row(26, {.app = *app, .ids = selected, .index = i, .print = exports[i].print,
                                        .text = tokens.text, .icon = tokens.icon, .hover_fill = tokens.bg_hover});
          }
          export_preview_header(28, {.label = tokens.text, .icon = tokens.icon, .hover_fill = tokens.bg_hover,
                                     .open = app->ui.export_preview});
          ImGui::EndChild();
          testing::end_scene_area();
        },
        3, [](ImGuiIO& io, int) { io.MousePos = {120, 85}; });
    const auto problem = testing::compare_with_reference(picture, dark ? "export_rows_dark" : "export_rows");
    // Not fatal, so a mismatch in the light theme still lets the dark one be compared; the message
    // is read only on failure, when problem holds a value.
    EXPECT_FALSE(problem) << *problem;
  }
}

}  // namespace
}  // namespace sketvane::ui::export_panel
