/*
 * Checks the print summary, the arguments sent and the reading of typed bleeds as plain functions,
 * then drives both rows through real ImGui frames. The fixture makes a frame layer with one PDF
 * export setting, and its draw closure paints the rows from the document's current state. Widgets
 * are found by their accessibility labels and clicked at their centres. Results are read from the
 * command log, the stored settings and the vertices drawn. Since finding a widget draws a frame, a
 * lookup after a click shows the state that the click left.
 */
#include "ui/export_panel/print_row.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/export_panel/export_options.hpp"
#include "ui/export_panel/export_row.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui::export_panel {
namespace {

namespace json = base::json;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// With 72 points and 25.4 mm to the inch, 3 mm is about 8.504 points.
constexpr double kThreeMm = 3 * 72 / 25.4;

// The flags are passed by position below: crop marks, bleed marks, CMYK.
doc::PrintSettings print(double bleed, bool crop = false, bool bleed_marks = false, bool cmyk = false) {
  return {.bleed = bleed, .crop_marks = crop, .bleed_marks = bleed_marks, .cmyk = cmyk};
}

TEST(PrintSettingsText, Summaries) {
  const std::pair<doc::PrintSettings, std::string_view> cases[] = {
      {print(0), "RGB, no bleed"},
      {print(0, true), "Crop marks, RGB"},
      {print(0, false, true), "RGB, no bleed"},  // bleed marks need a bleed
      {print(kThreeMm, true, false, true), "3 mm bleed, crop marks, CMYK"},
      {print(kThreeMm, false, true), "3 mm bleed, bleed marks, RGB"},
      {print(9, true, true), "9 pt bleed, crop marks, bleed marks, RGB"},
      {print(200), "50.8 mm bleed, RGB"},  // shown as the 144 points sent
      {print(kInf, false, true), "RGB, no bleed"},
      {print(kNaN, true), "Crop marks, RGB"},
      {print(-3, false, false, true), "CMYK, no bleed"},
  };
  for (const auto& [settings, text] : cases) EXPECT_EQ(print_summary(settings), text);
}

// Stored values and typed ones are treated differently: a stored 200 is lowered to 144, while a
// typed "200pt" is refused. The bleed marks flag is sent as it is even when the bleed goes out as
// 0, although the summary leaves it out.
TEST(PrintSettingsText, ArgumentsAndTypedBleeds) {
  const std::pair<doc::PrintSettings, std::string_view> sent[] = {
      {print(kInf, true), R"({"bleed":0.0,"bleedMarks":false,"cmyk":false,"cropMarks":true})"},
      {print(kNaN, false, true), R"({"bleed":0.0,"bleedMarks":true,"cmyk":false,"cropMarks":false})"},
      {print(200, false, false, true), R"({"bleed":144.0,"bleedMarks":false,"cmyk":true,"cropMarks":false})"},
      {print(-1), R"({"bleed":0.0,"bleedMarks":false,"cmyk":false,"cropMarks":false})"},
  };
  for (const auto& [settings, text] : sent) EXPECT_EQ(json::to_string(print_options_to_value(settings)), text);

  // A bare number is in points, so "9" and "0.125in" (0.125 × 72) give the same bleed. Exactly 144
  // points is still accepted.
  const std::pair<std::string_view, std::optional<double>> typed[] = {
      {"0.125in", 9.0}, {"3mm", kThreeMm}, {"9", 9.0},        {"144pt", 144.0},     {"200pt", std::nullopt},
      {"-1", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"3 furlongs", std::nullopt},
  };
  for (const auto& [text, points] : typed) {
    const auto got = read_bleed(text);
    ASSERT_EQ(got.has_value(), points.has_value()) << text;
    if (points) { EXPECT_NEAR(*got, *points, 1e-9) << text; }
  }
  EXPECT_EQ(bleed_field_text(kThreeMm), "3 mm");
  EXPECT_EQ(bleed_field_text(kNaN), "0 mm");
}

// A colour no theme uses for the secondary text, so that the warning's
// glyphs can be found in the popup.
constexpr Rgba kSecondary = rgba(3, 1, 4);

// Holds the app with one layer, and the frames that the rows are drawn in. Tests change the
// settings by clicking in the popup, or replace what is drawn through `injected`.
struct PrintRows : testing::AppFixture {
  std::unique_ptr<testing::KitFrames> kit;
  doc::NodeId layer = 0;
  std::vector<doc::NodeId> ids;
  // Drawn in place of the layer's own settings when set: a value the
  // document model never holds.
  std::optional<doc::PrintSettings> injected;

  void SetUp() override {
    AppFixture::SetUp();
    kit = std::make_unique<testing::KitFrames>();
    auto made = app->run_command("node.create", json::Value(json::Object{{"type", json::Value("frame")}}));
    ASSERT_TRUE(made) << notice_text();
    layer = made->find("id")->as_u64();
    // Must be set before the first draw, since the row passes these ids on to "export.update".
    ids = {layer};
    // The update to "pdf" at index 0 and the `exports.at(0)` in stored() both rely on this setting
    // having been added first.
    run("export.add", {});
    run("export.update", {{"index", json::Value(0)}, {"format", json::Value("pdf")}});
  }
  void TearDown() override {
    // Torn down in the reverse order of SetUp: the frames go while the app they draw still exists.
    kit.reset();
    AppFixture::TearDown();
  }
  // Adds the layer's "ids" to the arguments, so callers pass only the rest. A failed assertion
  // here leaves this helper but not the test that called it.
  void run(std::string_view command, json::Object args) {
    args.insert("ids", json::Value(json::Array{json::Value(layer)}));
    ASSERT_TRUE(app->run_command(command, json::Value(std::move(args)))) << command << ": " << notice_text();
  }
  const doc::PrintSettings& stored() const {
    return app->engine.active_tab()->document->node(layer)->rare().exports.at(0).print;
  }
  std::size_t logged() const { return app->engine.command_log.size(); }
  const json::Value& last_args() const { return app->engine.command_log.back().second; }

  // Each call returns a closure that draws one whole frame's content. It stores the tokens again
  // every time, so that the marker colour is in place before the rows are drawn.
  std::function<void()> draw() {
    return [this] {
      WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
      UiTokens tokens = light_tokens();
      tokens.text_secondary = kSecondary;
      store_tokens(memory, tokens);
      a11y_begin_frame(memory, false);
      ImGui::BeginChild("panel", {240, 500});
      // A copy, so the row's reference stays valid and unchanged while a command run from the
      // popup edits the stored settings.
      const doc::PrintSettings settings = injected.value_or(stored());
      pdf_print_settings_row(26, {.app = *app, .ids = ids, .index = 0, .print = settings, .text = tokens.text,
                                  .icon = tokens.icon, .hover_fill = tokens.bg_hover});
      export_preview_header(28, {.label = tokens.text, .icon = tokens.icon, .hover_fill = tokens.bg_hover,
                                 .open = app->ui.export_preview});
      ImGui::EndChild();
    };
  }
  // Draws a frame before searching, so the nodes and their bounds match the current state. The
  // first node whose label matches exactly is returned, as a copy that outlives later frames.
  std::optional<A11yNode> find(std::string_view label) {
    kit->frame(draw());
    for (const A11yNode& n : a11y_nodes(widget_memory(ImGui::GetCurrentContext()))) {
      if (n.label == label) return n;
    }
    return std::nullopt;
  }
  void click(std::string_view label) {
    const auto n = find(label);
    ASSERT_TRUE(n) << "no widget " << label;
    kit->click((n->bounds.min_x + n->bounds.max_x) / 2, (n->bounds.min_y + n->bounds.max_y) / 2, draw());
  }
  // The lowest point of the secondary text drawn in the last frame.
  static float secondary_text_bottom() {
    // Screen y grows downwards, so the largest y is the lowest point; 0 means that no vertex had
    // the colour. The data is that of the last frame drawn, so a find() just before gives bounds
    // from the same frame.
    float bottom = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
        if (v.col == kSecondary) bottom = std::max(bottom, v.pos.y);
      }
    }
    return bottom;
  }
};

// The row shows the summary and opens its popup; each check sends all four
// print keys, and the popup stays open for the next one.
TEST_F(PrintRows, ChecksSendAllFourKeys) {
  auto row = find("PDF print settings");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->value, "RGB, no bleed");
  EXPECT_EQ(row->expanded, false);
  click("PDF print settings");
  EXPECT_EQ(find("PDF print settings")->expanded, true);
  // Taken once the popup is open, so that the check must add exactly one command to the log.
  const std::size_t before = logged();
  click("Crop marks");
  ASSERT_EQ(logged(), before + 1);
  EXPECT_EQ(app->engine.command_log.back().first, "export.update");
  EXPECT_EQ(json::to_string(last_args()),
            R"({"bleed":0.0,"bleedMarks":false,"cmyk":false,"cropMarks":true,"ids":[)" + std::to_string(layer) +
                R"(],"index":0})");
  EXPECT_EQ(find("PDF print settings")->value, "Crop marks, RGB");
  // Found without opening the popup again, which shows that the first check left it open. The crop
  // marks must survive this second change.
  click("CMYK colour");
  EXPECT_TRUE(stored().cmyk);
  EXPECT_TRUE(stored().crop_marks);
  EXPECT_EQ(find("PDF print settings")->value, "Crop marks, CMYK");
}

// Bleed marks without a bleed: the warning shows under the checks in the
// popup and the summary leaves the marks out; a bleed takes the warning
// away. A bleed typed in millimetres is shown in millimetres again.
TEST_F(PrintRows, BleedMarksNeedABleed) {
  click("PDF print settings");
  auto cmyk = find("CMYK colour");
  ASSERT_TRUE(cmyk);
  EXPECT_LT(secondary_text_bottom(), cmyk->bounds.min_y) << "only the Bleed label so far";
  click("Bleed marks");
  EXPECT_TRUE(stored().bleed_marks);
  // Looked up again because the bounds must come from the frame that the text is measured in.
  cmyk = find("CMYK colour");
  EXPECT_GT(secondary_text_bottom(), cmyk->bounds.max_y) << "the warning under the checks";
  EXPECT_EQ(find("PDF print settings")->value, "RGB, no bleed");

  // The field is found by the text it shows, which is "0 mm" for a bleed of zero.
  const auto field = find("0 mm");
  ASSERT_TRUE(field);
  kit->start_typing((field->bounds.min_x + field->bounds.max_x) / 2, (field->bounds.min_y + field->bounds.max_y) / 2,
                    draw());
  // Selects the whole text, so that "3mm" replaces "0 mm" instead of being added to it.
  kit->io().KeyCtrl = true;
  kit->press_key(ImGuiKey_A, draw());
  kit->type("3mm", draw());
  kit->press_key(ImGuiKey_Enter, draw());
  kit->frames(2, draw());
  // The document holds points, about 8.504 here, while the summary turns them back into "3 mm".
  EXPECT_NEAR(stored().bleed, kThreeMm, 1e-9);
  EXPECT_EQ(find("PDF print settings")->value, "3 mm bleed, bleed marks, RGB");
  cmyk = find("CMYK colour");
  EXPECT_LT(secondary_text_bottom(), cmyk->bounds.min_y) << "no warning with a bleed";
}

// A bleed that is not a number goes out as 0 with the next change of any
// print field.
TEST_F(PrintRows, NonFiniteBleedIsSentAsZero) {
  // The injected settings are drawn in both rounds, whatever the commands have stored. CMYK is
  // therefore drawn unchecked in the second round too, and its click sends true again.
  for (const double bleed : {kInf, kNaN}) {
    injected = print(bleed, false, false, false);
    click("PDF print settings");
    EXPECT_EQ(find("PDF print settings")->value, "RGB, no bleed");
    click("CMYK colour");
    ASSERT_EQ(app->engine.command_log.back().first, "export.update");
    EXPECT_EQ(json::to_string(*last_args().find("bleed")), "0.0");
    EXPECT_EQ(json::to_string(*last_args().find("cmyk")), "true");
    // Clicks away from the panel to close the popup; if it stayed open, the next click on the row
    // would close it instead of opening it.
    kit->click(700, 550, draw());
  }
  // Nothing is sent while nothing is changed.
  const std::size_t before = logged();
  // The NaN bleed is still injected here: showing it as 0 must not count as an edit, even over
  // several frames.
  click("PDF print settings");
  kit->frames(3, draw());
  EXPECT_EQ(logged(), before);
}

// The fold header flips the window's flag and says which way it points.
TEST_F(PrintRows, PreviewHeaderFlipsTheFlag) {
  // The flag starts out false, and draw() hands the header a reference to it, so each click can be
  // checked on the app itself.
  EXPECT_EQ(find("Preview")->expanded, false);
  click("Preview");
  EXPECT_TRUE(app->ui.export_preview);
  EXPECT_EQ(find("Preview")->expanded, true);
  click("Preview");
  EXPECT_FALSE(app->ui.export_preview);
}

}  // namespace
}  // namespace sketvane::ui::export_panel
