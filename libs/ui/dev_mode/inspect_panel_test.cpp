// The Inspect tab as a user meets it: what it shows with nothing, one or
// several layers selected, the colour format, copyable values and the
// layout of their rows.

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/dev_mode/copy_values.hpp"
#include "ui/dev_mode/dev_mode_test_support.hpp"
#include "ui/dev_mode/inspect_panel.hpp"
#include "ui/dev_mode/plugins_section.hpp"
#include "ui/right/choice_lists.hpp"

namespace sketvane::ui::dev_mode {
namespace {

using testing::InspectFixture;
namespace json = base::json;

// Draws the whole tab with no vertical item spacing, so rows follow each other without gaps. The
// card is not part of the set-up: tests of the empty view leave it out, and `card` and `title`
// stay 0 until make_card runs.
struct InspectTab : InspectFixture {
  void show_tab() {
    show([this] {
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
      inspect_panel(*app);
      ImGui::PopStyleVar();
    });
  }
  // A red frame "Card" holding a text layer "Title".
  NodeId card = 0, title = 0;
  void make_card() {
    card = make("frame", 0, 0, 120, 80, "Card");
    exec("node.set", "{\"ids\":[" + std::to_string(card) + R"(],"props":{"fills":["#FF0000"]}})");
    title = exec_id("node.create", R"({"type":"text","text":"Hello","x":10,"y":10,"name":"Title","parent":)" +
                                       std::to_string(card) + "}");
  }
  // "(none)" stands for a missing fill row, so a failed comparison prints something readable.
  std::string fill_value() { return value_of(A11yRole::Button, "Solid").value_or("(none)"); }
};

// The numbers follow from a margin of 16 and a value column starting at 96. A row 300 wide clips a
// plain value at 284. A token 30 wide needs a pill of 30 + 12 = 42, so it starts at 242 and the
// value stops 6 before it, at 236. A token of 200 would start at 72 and is held at 196 instead. In
// a row 100 wide the clip would be 84, and is raised to 96 + 10 = 106.
TEST(CopyRowLayout, PartsKeepTheirPlaces) {
  const Rect row{0, 0, 300, 26};
  struct Case {
    const char* what;
    Rect row;
    bool swatch;
    std::optional<float> token;
    float value_x, value_clip;
    std::optional<float> pill_left;
  };
  const Case cases[] = {
      {"plain", row, false, std::nullopt, 96, 284, std::nullopt},
      {"swatch moves the value", row, true, std::nullopt, 114, 284, std::nullopt},
      {"short token", row, false, 30.0f, 96, 236, 242},
      {"long token stops at 196", row, false, 200.0f, 96, 190, 196},
      {"a pill past a narrow row's end", Rect{0, 0, 150, 26}, true, 40.0f, 114, 190, 196},
      {"a narrow row keeps 10 points of value", Rect{0, 0, 100, 26}, false, std::nullopt, 96, 106, std::nullopt},
  };
  for (const Case& c : cases) {
    const CopyRowLayout l = copy_row_layout(c.row, c.swatch, c.token);
    EXPECT_EQ(l.label_x, 16) << c.what;
    EXPECT_EQ(l.label_width, 74) << c.what;
    EXPECT_EQ(l.value_x, c.value_x) << c.what;
    EXPECT_EQ(l.value_clip, c.value_clip) << c.what;
    EXPECT_EQ(l.swatch.has_value(), c.swatch) << c.what;
    // Compared as optionals, so a pill that should not be there fails as well as a misplaced one.
    EXPECT_EQ(l.pill ? std::optional(l.pill->min_x) : std::nullopt, c.pill_left) << c.what;
    if (l.pill) {
      // The right edge depends on the row alone, even when the left edge is held at 196.
      EXPECT_EQ(l.pill->max_x, c.row.max_x - 16) << c.what;
      EXPECT_EQ(l.pill->max_y - l.pill->min_y, 18) << c.what;
      EXPECT_EQ(l.pill_text_x, l.pill->min_x + 6) << c.what;
    }
  }
}

// The status texts are compared as a whole list, which fixes their order too. "Color format" is
// missing from the combo boxes because its row is drawn only for a selection.
TEST_F(InspectTab, NothingSelectedShowsTheHintsTheListAndTheCategories) {
  show_tab();
  EXPECT_EQ(labels(A11yRole::Status),
            (std::vector<std::string>{"Select a layer to see its properties and code",
                                      "Hover other layers to measure the distance",
                                      "Nothing here yet. Set a frame's status to list it."}));
  const std::vector<std::string> combos = labels(A11yRole::ComboBox);
  EXPECT_EQ(combos, (std::vector<std::string>{"Status", "Annotations shown on the canvas"}));
  for (std::string_view category : {"Development", "Interaction", "Accessibility", "Content"}) {
    EXPECT_TRUE(has(A11yRole::Button, category)) << category;
  }
  EXPECT_FALSE(has(A11yRole::Status, "Code"));
}

// The two frames have different widths, 120 and 40, so the value shown tells which layer is being
// described. Both have an export setting, since the assets section covers the whole selection.
TEST_F(InspectTab, SeveralSelectedDescribeTheFirstAndExportEveryOne) {
  make_card();
  const NodeId other = make("frame", 200, 0, 40, 40, "Other");
  exec("export.add", "{\"ids\":[" + std::to_string(card) + "]}");
  exec("export.add", "{\"ids\":[" + std::to_string(other) + "]}");
  select({card, other});
  show_tab();
  const std::vector<A11yNode> all = nodes();
  // The header names the first layer; its width is listed, not the other's.
  EXPECT_EQ(value_of(A11yRole::Button, "Width"), "120");
  EXPECT_TRUE(find(all, A11yRole::Button, "Export Card"));
  EXPECT_TRUE(find(all, A11yRole::Button, "Export Other"));
  const std::vector<std::string> combos = labels(A11yRole::ComboBox);
  EXPECT_NE(std::find(combos.begin(), combos.end(), "Color format"), combos.end());
}

TEST_F(InspectTab, TheColourFormatAppliesToEveryColourAndOutlivesTheSelection) {
  make_card();
  select({card});
  show_tab();
  EXPECT_EQ(fill_value(), "#FF0000");
  choose("Color format", "CSS");
  show_tab();
  EXPECT_EQ(value_of(A11yRole::ComboBox, "Color format"), "CSS");
  // Only the "rgb" part is checked, so the test does not depend on the exact CSS notation. The
  // full text is kept to compare with after the selection has changed.
  const std::string css = fill_value();
  EXPECT_NE(css, "#FF0000");
  EXPECT_NE(css.find("rgb"), std::string::npos) << css;
  select({title});
  select({card});
  show_tab();
  EXPECT_EQ(fill_value(), css) << "the format outlives a new selection";
  // A stored value out of the table reads as Hex.
  kit->memory().store<std::uint8_t>(widget_id(kInspectColorFormatId), 9);
  // The valid indexes are 0 to 4, so 9 falls back to 0, Hex, and the red fill reads "#FF0000"
  // again below.
  EXPECT_EQ(color_format(kit->memory()), 0);
  show_tab();
  EXPECT_EQ(fill_value(), "#FF0000");
}

// The clipboard gets the value as shown, without a unit, while the notice names the row's label
// and not the value.
TEST_F(InspectTab, AClickCopiesTheValueAndSaysWhichLabel) {
  make_card();
  select({card});
  show_tab();
  ASSERT_TRUE(click("Width"));
  ASSERT_FALSE(copies->empty());
  EXPECT_EQ(copies->back(), "120");
  EXPECT_EQ(notice(), "Copied Width");
}

TEST_F(InspectTab, ALayerWithoutANameHasAnEmptyHeader) {
  const NodeId unnamed = make("rectangle", 0, 0, 10, 10, "");
  select({unnamed});
  show_tab();
  // The width row comes after the header, so finding it shows that an empty header does not stop
  // the sections below.
  EXPECT_TRUE(has(A11yRole::Button, "Width"));
}

TEST_F(InspectTab, AnEmptyValueCopiesTheEmptyText) {
  // Cleared first, so that the notice checked at the end can only come from this click.
  app->notice.reset();
  show([this] { copy_value_row(*app, engine::InspectRow{.label = "Name", .value = ""}); });
  ASSERT_TRUE(click("Name"));
  // An empty value still counts as a copy: there is one entry, and it is the empty text.
  ASSERT_EQ(copies->size(), 1u);
  EXPECT_EQ(copies->back(), "");
  EXPECT_EQ(notice(), "Copied Name");
}

TEST_F(InspectTab, ThePluginsSectionListsTheCommandsOfReadOnlyPlugins) {
  show_tab();
  EXPECT_FALSE(has(A11yRole::Heading, "Plugins")) << "nothing without commands";
  // Only the manifest is filled in, which is all that the rows checked here are built from.
  const auto installed = [](std::string_view manifest) {
    engine::InstalledPlugin plugin;
    plugin.manifest = json::parse(manifest).value();
    return plugin;
  };
  app->engine.prefs.plugins = {
      installed(R"({"id":"tidy","name":"Tidy","main":"m.wasm","commands":[{"id":"sort","label":"Sort layers"},)"
                R"({"id":"x","label":"Count"}]})"),
      installed(R"({"id":"one","name":"Measure","main":"m.wasm","commands":[{"id":"m","label":"Measure all"}]})"),
      installed(R"({"id":"edit","name":"Edit","main":"m.wasm","permissions":{"access":"write"}})")};
  // A plugin with several commands gets one row for each, written as plugin name and command
  // label. "Measure" has a single command and is listed by its plugin name alone. The plugin that
  // asks for write access gets no row.
  EXPECT_EQ(plugin_command_rows(app->engine.prefs.plugins),
            (std::vector<PluginCommandRow>{
                {"tidy", "sort", "Tidy · Sort layers"}, {"tidy", "x", "Tidy · Count"}, {"one", "m", "Measure"}}));
  show_tab();
  EXPECT_TRUE(has(A11yRole::Heading, "Plugins"));
  ASSERT_TRUE(click("Tidy · Sort layers"));
  // The run is the plugin engine's: refused here when this build has none.
  EXPECT_FALSE(notice().empty());
}

// The action is offered because the new card is not inside an instance and has fewer than 32 links
// of its own.
TEST_F(InspectTab, TheAddLinkActionOpensItsField) {
  make_card();
  select({card});
  show_tab();
  ASSERT_TRUE(click("Add dev resource"));
  EXPECT_TRUE(has(A11yRole::Button, "Paste a link (https://…)"));
}

}  // namespace
}  // namespace sketvane::ui::dev_mode
