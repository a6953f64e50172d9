#include "ui/export_panel/export_row.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/values/value_text.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/export_panel/export_options.hpp"
#include "ui/export_panel/print_row.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui::export_panel {
namespace {

namespace json = base::json;

constexpr std::string_view kSizeRefusal = "size: 2x, 512w or 512h (or {by: scale|width|height, value})";

// The rows of one layer's export list as the Export section draws them: an
// export row per setting, the print row under a PDF one, the preview fold
// below; in a panel `panel_width` wide, through the real command runner.
struct ExportRows : testing::AppFixture {
  std::unique_ptr<testing::KitFrames> kit;
  doc::NodeId layer = 0;
  std::vector<doc::NodeId> ids;
  float panel_width = 240;

  void SetUp() override {
    AppFixture::SetUp();
    kit = std::make_unique<testing::KitFrames>();
    auto made = app->run_command("node.create", json::Value(json::Object{{"type", json::Value("frame")}}));
    ASSERT_TRUE(made) << notice_text();
    layer = made->find("id")->as_u64();
    ids = {layer};
  }
  void TearDown() override {
    kit.reset();
    AppFixture::TearDown();
  }

  void run(std::string_view command, json::Object args) {
    args.insert("ids", json::Value(json::Array{json::Value(layer)}));
    ASSERT_TRUE(app->run_command(command, json::Value(std::move(args)))) << command << ": " << notice_text();
  }
  void add_export(std::string_view size = "2x", std::string_view format = "png") {
    run("export.add", {});
    const std::size_t last = exports().size() - 1;
    run("export.update", {{"index", json::Value(last)}, {"size", json::Value(size)}, {"format", json::Value(format)}});
  }
  const doc::Document& document() const { return *app->engine.active_tab()->document; }
  const std::vector<doc::ExportSetting>& exports() const { return document().node(layer)->rare().exports; }
  std::size_t logged() const { return app->engine.command_log.size(); }
  const std::pair<std::string, json::Value>& last_logged() const { return app->engine.command_log.back(); }
  void forget_notice() { app->notice.reset(); }

  std::function<void()> draw() {
    return [this] {
      WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
      a11y_begin_frame(memory, false);
      const UiTokens tokens = ui_tokens(memory);
      ImGui::BeginChild("panel", {panel_width, 500});
      const std::vector<doc::ExportSetting> list = exports();
      for (std::size_t i = 0; i < list.size(); ++i) {
        export_row_frame(32, {.app = *app, .ids = ids, .index = i, .setting = list[i]});
        if (list[i].format != doc::ExportFormat::Pdf) continue;
        pdf_print_settings_row(26, {.app = *app, .ids = ids, .index = i, .print = list[i].print,
                                    .text = tokens.text, .icon = tokens.icon, .hover_fill = tokens.bg_hover});
      }
      export_preview_header(28, {.label = tokens.text, .icon = tokens.icon, .hover_fill = tokens.bg_hover,
                                 .open = app->ui.export_preview});
      ImGui::EndChild();
    };
  }
  std::vector<A11yNode> nodes() {
    kit->frame(draw());
    return a11y_nodes(widget_memory(ImGui::GetCurrentContext()));
  }
  std::vector<A11yNode> all(std::string_view label) {
    std::vector<A11yNode> out;
    for (const A11yNode& n : nodes()) {
      if (n.label == label) out.push_back(n);
    }
    return out;
  }
  std::optional<A11yNode> find(std::string_view label, std::size_t nth = 0) {
    auto found = all(label);
    if (nth >= found.size()) return std::nullopt;
    return found[nth];
  }
  static float cx(const A11yNode& n) { return (n.bounds.min_x + n.bounds.max_x) / 2; }
  static float cy(const A11yNode& n) { return (n.bounds.min_y + n.bounds.max_y) / 2; }
  void click(std::string_view label, std::size_t nth = 0) {
    const auto n = find(label, nth);
    ASSERT_TRUE(n) << "no widget " << label;
    kit->click(cx(*n), cy(*n), draw());
  }
  // Clicks a field, selects all of it, types the text over it (or deletes
  // it) and ends with the key.
  void type_into(std::string_view label, std::string_view text, ImGuiKey end = ImGuiKey_Enter, std::size_t nth = 0) {
    const auto n = find(label, nth);
    ASSERT_TRUE(n) << "no field " << label;
    kit->start_typing(cx(*n), cy(*n), draw());
    kit->io().KeyCtrl = true;
    kit->press_key(ImGuiKey_A, draw());
    kit->frame(draw());
    if (text.empty()) {
      kit->press_key(ImGuiKey_Backspace, draw());
    } else {
      kit->type(text, draw());
    }
    kit->frame(draw());
    kit->press_key(end, draw());
    kit->frames(2, draw());
  }
  std::string shown(std::string_view label, std::size_t nth = 0) {
    const auto n = find(label, nth);
    return n && n->value ? *n->value : std::string("<none>");
  }
};

// What a typed size sends over a current size of 2x: the same size in any
// spelling sends nothing; another is sent as typed and stored; an invalid
// one is sent too, refused with the engine's text, and the field shows the
// stored size again.
TEST_F(ExportRows, TypedSizes) {
  add_export("2x");
  struct Case {
    std::string_view typed;
    std::optional<std::string> stored;  // none: nothing sent
    bool refused = false;
  } cases[] = {
      {"@2x", std::nullopt},    {"2X", std::nullopt},      {" 2 x ", std::nullopt},   {"2", std::nullopt},
      {"2.0x", std::nullopt},   {"2.5", "2.5x"},           {"512W", "512w"},          {"16384h", "16384h"},
      {"16385h", "", true},     {"65x", "", true},         {"0x", "", true},          {"-1x", "", true},
      {"2y", "", true},         {"abc", "", true},         {"", "", true},
  };
  for (const Case& c : cases) {
    run("export.update", {{"index", json::Value(0)}, {"size", json::Value("2x")}});
    forget_notice();
    const std::size_t before = logged();
    type_into("Export size", c.typed);
    if (!c.stored) {
      EXPECT_EQ(logged(), before) << "'" << c.typed << "' sent something";
      EXPECT_EQ(notice_text(), "<none>") << c.typed;
    } else if (c.refused) {
      EXPECT_EQ(logged(), before) << c.typed;
      EXPECT_NE(notice_text().find(kSizeRefusal), std::string::npos) << c.typed << ": " << notice_text();
      EXPECT_EQ(doc::format_export_size(exports()[0].size), "2x") << c.typed;
      EXPECT_EQ(shown("Export size"), "2x") << c.typed;
    } else {
      ASSERT_EQ(logged(), before + 1) << c.typed << ": " << notice_text();
      EXPECT_EQ(last_logged().first, "export.update");
      EXPECT_EQ(json::to_string(last_logged().second),
                json::to_string(json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(layer)})},
                                                         {"index", json::Value(0)},
                                                         {"size", json::Value(c.typed)}})));
      EXPECT_EQ(doc::format_export_size(exports()[0].size), *c.stored);
      EXPECT_EQ(shown("Export size"), *c.stored);
    }
  }
}

// How sizes are shown, and a preset chosen from the field's menu.
TEST_F(ExportRows, ShownSizesAndPresets) {
  add_export();
  const std::pair<std::string_view, std::string_view> shown_as[] = {
      {"0.125x", "0.13x"}, {"2.996x", "3x"}, {"512w", "512w"}, {"1024h", "1024h"}, {"0.5", "0.5x"}};
  for (const auto& [stored, text] : shown_as) {
    run("export.update", {{"index", json::Value(0)}, {"size", json::Value(stored)}});
    EXPECT_EQ(shown("Export size"), text) << stored;
  }
  std::vector<std::string> presets(export_size_presets().begin(), export_size_presets().end());
  EXPECT_EQ(presets, (std::vector<std::string>{"0.5x", "0.75x", "1x", "1.5x", "2x", "3x", "4x", "512w", "512h"}));
  click("Presets");
  click("512h");
  EXPECT_EQ(doc::format_export_size(exports()[0].size), "512h");
  EXPECT_FALSE(find("0.75x")) << "the menu closed";
}

// Escape drops the edit of either field; a suffix is sent when it differs,
// the empty one too, and not when it is the same.
TEST_F(ExportRows, SuffixAndEscape) {
  add_export("2x");
  const std::size_t before = logged();
  type_into("Export size", "4x", ImGuiKey_Escape);
  type_into("Suffix", "@big", ImGuiKey_Escape);
  EXPECT_EQ(logged(), before);
  EXPECT_EQ(shown("Export size"), "2x");
  type_into("Suffix", "@big");
  EXPECT_EQ(exports()[0].suffix, "@big");
  type_into("Suffix", "@big");
  EXPECT_EQ(logged(), before + 1) << "the same suffix again sends nothing";
  type_into("Suffix", "");
  EXPECT_EQ(exports()[0].suffix, "");
  EXPECT_EQ(logged(), before + 2);
}

// The suffix takes what the other controls leave, at least 32 points: a
// band of 180 points gives 32, not 14.
TEST_F(ExportRows, SuffixWidth) {
  EXPECT_EQ(export_suffix_width(180), 32.0f);
  EXPECT_EQ(export_suffix_width(208), 42.0f);
  add_export();
  panel_width = 180 + 32;
  const auto suffix = find("Suffix");
  ASSERT_TRUE(suffix);
  EXPECT_EQ(suffix->bounds.max_x - suffix->bounds.min_x, 32.0f);
  panel_width = 300;
  EXPECT_EQ(find("Suffix")->bounds.max_x - find("Suffix")->bounds.min_x, 300 - 32 - 166.0f);
}

// Each format of the menu, the current one included, runs "export.update";
// choosing PDF brings the print row on the next frame.
TEST_F(ExportRows, FormatMenu) {
  add_export();
  const auto open_menu = [&] {
    for (const A11yNode& n : nodes()) {
      if (n.role == A11yRole::ComboBox) return kit->click(cx(n), cy(n), draw());
    }
    ADD_FAILURE() << "no format menu";
  };
  std::size_t before = logged();
  open_menu();
  click("PNG");
  ASSERT_EQ(logged(), before + 1) << "the current format is sent too";
  EXPECT_EQ(json::to_string(*last_logged().second.find("format")), R"("png")");
  EXPECT_FALSE(find("PDF print settings"));
  open_menu();
  EXPECT_TRUE(find("WebP"));
  click("PDF");
  EXPECT_EQ(exports()[0].format, doc::ExportFormat::Pdf);
  EXPECT_TRUE(find("PDF print settings"));
  EXPECT_FALSE(find("WebP")) << "the menu closed";
}

// The options popup: two rows for PNG, five for SVG; a click sends the
// inverted flag alone.
TEST_F(ExportRows, OptionsPopup) {
  add_export("1x", "svg");
  click("Export settings");
  for (std::string_view label :
       {"Contents only", "Include bounding box", "Outline text", "Include id attribute", "Simplify stroke"}) {
    EXPECT_TRUE(find(label)) << label;
  }
  const std::size_t before = logged();
  click("Include bounding box");
  ASSERT_EQ(logged(), before + 1);
  EXPECT_EQ(json::to_string(last_logged().second),
            json::to_string(json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(layer)})},
                                                     {"includeBoundingBox", json::Value(true)},
                                                     {"index", json::Value(0)}})));
  EXPECT_TRUE(exports()[0].include_bounding_box);
  click("Outline text");
  EXPECT_FALSE(exports()[0].svg_outline_text);
  run("export.update", {{"index", json::Value(0)}, {"format", json::Value("png")}});
  EXPECT_TRUE(find("Contents only"));
  EXPECT_FALSE(find("Outline text"));
}

// Two equal settings: editing one size field leaves the other alone, each
// has its own popup, and remove takes the one clicked.
TEST_F(ExportRows, EqualSettingsKeepTheirOwnState) {
  add_export("3x");
  add_export("3x");
  for (int i : {0, 1}) run("export.update", {{"index", json::Value(i)}, {"suffix", json::Value("")}});
  ASSERT_EQ(exports()[0], exports()[1]);
  type_into("Export size", "4x", ImGuiKey_Enter, 1);
  EXPECT_EQ(doc::format_export_size(exports()[0].size), "3x");
  EXPECT_EQ(doc::format_export_size(exports()[1].size), "4x");
  run("export.update", {{"index", json::Value(1)}, {"size", json::Value("3x")}});
  click("Export settings", 1);
  EXPECT_EQ(all("Contents only").size(), 1u);
  click("Contents only");
  EXPECT_TRUE(exports()[0].contents_only);
  EXPECT_FALSE(exports()[1].contents_only);
  run("export.update", {{"index", json::Value(0)}, {"suffix", json::Value("first")}});
  kit->click(700, 550, draw());  // a click outside closes the popup
  EXPECT_FALSE(find("Contents only"));
  click("Remove export setting", 1);
  ASSERT_EQ(exports().size(), 1u);
  EXPECT_EQ(exports()[0].suffix, "first");
  EXPECT_EQ(json::to_string(last_logged().second),
            json::to_string(json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(layer)})},
                                                     {"index", json::Value(1)}})));
}

}  // namespace
}  // namespace sketvane::ui::export_panel
