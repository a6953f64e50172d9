/*
 * Checks the plugin interface from its pure helpers up to calls that act on a whole app. The first
 * tests feed manifest texts through the same check the window uses and compare labels, menu rows,
 * form titles, panel corners and control values with written-out results. The fixture tests then
 * call the interface functions on an app and read the outcome from its state: the notice, the last
 * error, the open form and the installed plugins. Manifests name a wasm module, but no such file
 * is supplied, so these tests cover what happens around a plugin rather than inside one.
 */
#include "ui/plugins_ui/plugins_window.hpp"

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "engine/plugins/plugins.hpp"
#include "ui/editor_app.hpp"
#include "ui/file_actions.hpp"
#include "ui/plugins_ui/plugin_controls.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// Only parses the text; whether it is a valid manifest is decided later by installed_views. A text
// that does not parse fails the test but still yields an entry with a default value, so the caller
// runs on.
engine::InstalledPlugin installed(std::string_view manifest, std::optional<std::string> path = std::nullopt,
                                  std::optional<std::string> source = std::nullopt) {
  auto value = json::parse(manifest);
  EXPECT_TRUE(value) << manifest;
  return {value ? *value : json::Value(), std::move(path), std::move(source)};
}

// A manifest that fails the check leaves the view list empty; the fallback text then shows up as a
// plain mismatch instead of an access past the end.
std::string origin(std::string_view manifest, std::optional<std::string> path, std::optional<std::string> source) {
  const std::vector<InstalledView> views = installed_views({installed(manifest, std::move(path), std::move(source))});
  return views.empty() ? "not a plugin" : plugin_origin_label(views[0]);
}

// Without a permissions entry the label says the plugin reads the document. With neither a folder
// nor a server it says the plugin lasts for this session only.
TEST(PluginOriginLabelTest, VersionAccessAndWhereItCameFrom) {
  struct Case {
    std::string manifest;
    std::optional<std::string> path, source;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {R"({"id":"a","name":"A","main":"a.wasm","permissions":{"access":"write"}})", std::nullopt,
       "ws://team:47900/", "can edit the document · from ws://team:47900/"},
      {R"({"id":"a","name":"A","main":"a.wasm","version":"1.0.0"})", std::nullopt, std::nullopt,
       "1.0.0 · reads the document · this session only"},
      {R"({"id":"a","name":"A","main":"a.wasm"})", "/home/me/a", std::nullopt,
       "reads the document · development: /home/me/a"},
      // The server wins over the folder.
      {R"({"id":"a","name":"A","main":"a.wasm"})", "/home/me/a", "ws://team/", "reads the document · from ws://team/"},
  };
  for (const Case& c : cases) EXPECT_EQ(origin(c.manifest, c.path, c.source), c.expected) << c.manifest;
}

// One line per menu entry: the row label, then its command ids with "+"
// marking those that ask for parameters.
std::vector<std::string> menu_lines(const PluginMenuModel& model) {
  std::vector<std::string> out;
  for (const PluginMenuRow& row : model.rows) {
    std::string line = row.label + ":";
    // A command "b" labelled "Second" that has parameters becomes " b+=Second".
    for (const auto& c : row.commands) line += " " + c.id + (c.has_params ? "+" : "") + "=" + c.label;
    out.push_back(line);
  }
  for (const auto& [id, name] : model.widgets) out.push_back("widget " + id + "=" + name);
  // Put last for easy comparison; in the menu itself the separator stands before the plugin
  // entries.
  if (model.separator) out.push_back("---");
  return out;
}

TEST(PluginMenuModelTest, OneRowPerPluginWithCommandsAndWidgetsApart) {
  const std::string one = R"({"id":"one","name":"One","main":"m.wasm","commands":[{"id":"go","label":"Go"}]})";
  const std::string asks = R"({"id":"ask","name":"Lorem","main":"m.wasm","commands":[{"id":"gen","label":"Generate",)"
                           R"("params":[{"name":"text","type":"text"}]}]})";
  const std::string two = R"({"id":"two","name":"Two","main":"m.wasm","commands":[{"id":"a","label":"First"},)"
                          R"({"id":"b","label":"Second","params":[{"name":"n","type":"number"}]}]})";
  const std::string widget = R"({"id":"w","name":"Counter","main":"m.wasm","api":3,"widget":true})";
  // A manifest without commands gets the default "run" command.
  const std::string bare = R"({"id":"n","name":"Bare","main":"m.wasm"})";

  // With no plugins there is no separator either; a single entry is enough to bring it in.
  EXPECT_EQ(menu_lines(plugin_menu_model({})), std::vector<std::string>{});
  EXPECT_EQ(menu_lines(plugin_menu_model(installed_views({installed(bare)}))),
            (std::vector<std::string>{"Bare: run=Run", "---"}));
  // "Lorem" has one command, so the row takes the plugin's name and the ellipsis, not the label
  // "Generate". "Two" keeps its bare name although its second command asks for a number, because
  // there the mark belongs to the command. The widget plugin gets no row and no default "run".
  EXPECT_EQ(menu_lines(plugin_menu_model(
                installed_views({installed(one), installed(asks), installed(two), installed(widget)}))),
            (std::vector<std::string>{"One: go=Go", "Lorem…: gen+=Generate", "Two: a=First b+=Second",
                                      "widget w=Counter", "---"}));
}

struct ImportPluginTest : testing::AppFixture {
  int opens = 0;
  std::string title;
  std::vector<std::string> extensions;
  // Holds an empty optional at first, which stands for a dialog the user cancelled.
  DialogAnswer answer = std::optional<std::string>();
  void SetUp() override {
    // The base set-up comes first, so nothing it does to the app can replace the dialog installed
    // below.
    AppFixture::SetUp();
    // Captures the fixture, not a copy of the answer, so a test can change `answer` between two
    // calls. Title and extensions are copied because the arguments are only views that may not
    // outlive the call.
    app->host.dialogs.open_file = [this](std::string_view t, std::span<const std::string> exts) {
      ++opens;
      title = t;
      extensions.assign(exts.begin(), exts.end());
      return answer;
    };
  }
};

TEST_F(ImportPluginTest, ACancelledDialogRunsNothingAndAFailedImportSaysNoImported) {
  import_plugin_form(*app);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(title, "Import plugin from manifest");
  EXPECT_EQ(extensions, std::vector<std::string>{"json"});
  EXPECT_FALSE(app->notice);
  EXPECT_FALSE(app->last_error);

  answer = std::optional<std::string>("/no/such/folder/sketvane-plugin.json");
  import_plugin_form(*app);
  // Asserted rather than expected, since the next line dereferences the error. The notice must
  // carry that same text, and the plugin list must stay empty.
  ASSERT_TRUE(app->last_error);
  EXPECT_EQ(notice_text(), *app->last_error);
  EXPECT_EQ(notice_text().find("Imported"), std::string::npos);
  EXPECT_TRUE(app->engine.prefs.plugins.empty());
}

// The window flag must be set as soon as the command returns, without a frame being drawn. The
// dialog stub plays no part here.
TEST_F(ImportPluginTest, ManagePluginsOpensTheWindowThroughTheEnginesRequest) {
  EXPECT_FALSE(app->ui.plugins_open);
  ASSERT_TRUE(app->run_command("plugins.manage", json::Value(json::Object{})));
  EXPECT_TRUE(app->ui.plugins_open);
}

// The name is matched with its case, so "lorem" still gets the prefix "Lorem: ", while "Lorem
// ipsum" already contains it. An empty name adds no prefix, not even the colon.
TEST(PluginFormTitleTest, DropsTrailingStopsAndNamesThePluginOnce) {
  struct Case {
    std::string label, name, expected;
  };
  const std::vector<Case> cases = {
      {"Generate text…", "Lorem", "Lorem: Generate text"},
      {"Lorem ipsum...", "Lorem", "Lorem ipsum"},
      // The space stops the removal and is trimmed only afterwards.
      {"Fill… ", "Lorem", "Lorem: Fill…"},
      {"Run.", "", "Run"},
      {"lorem", "Lorem", "Lorem: lorem"},
  };
  for (const Case& c : cases) EXPECT_EQ(plugin_form_title(c.label, c.name), c.expected) << c.label;
}

// Columns lie 372 points apart: 1148, 776, 404. Index 3 is column 0 of the second row, so it
// returns to 1148 and drops from 52 to 80.
TEST(PanelWindowCornerTest, ThreeColumnsFromTheRightThenLower) {
  EXPECT_EQ(panel_window_corner(1400, 0), (std::array<float, 2>{1148, 52}));
  EXPECT_EQ(panel_window_corner(1400, 1), (std::array<float, 2>{776, 52}));
  EXPECT_EQ(panel_window_corner(1400, 2), (std::array<float, 2>{404, 52}));
  EXPECT_EQ(panel_window_corner(1400, 3), (std::array<float, 2>{1148, 80}));
}

// Wraps one control's JSON in a minimal manifest, so the tests get a control that has passed the
// real check. If the check refuses it, the test fails and goes on with an empty control.
engine::Param param(std::string_view json_text) {
  const auto manifest = engine::check_manifest(
      R"({"id":"p","name":"P","main":"m.wasm","commands":[{"id":"c","label":"C","params":[)" + std::string(json_text) +
      "]}]}");
  EXPECT_TRUE(manifest) << (manifest ? "" : manifest.error());
  return manifest ? manifest->commands[0].params[0] : engine::Param{};
}

// A JSON text keeps its quotes, so a reported "none" could not be mistaken for no report.
std::string report(const std::optional<json::Value>& v) { return v ? json::to_string(*v) : "none"; }

TEST(PluginControlValuesTest, NumbersAreClampedAndColoursNormalised) {
  const engine::Param number = param(R"({"name":"n","type":"number","min":0,"max":10})");
  EXPECT_EQ(report(number_report(number, 15)), "10.0");
  EXPECT_EQ(report(number_report(number, -3)), "0.0");
  EXPECT_EQ(report(number_report(number, 2.5)), "2.5");
  // NaN compares false with both limits, so clamping alone would not stop it; it must give no
  // report at all.
  EXPECT_EQ(report(number_report(number, std::nan(""))), "none");
  const engine::Param colour = param(R"({"name":"tint","type":"color"})");
  EXPECT_EQ(report(colour_report(colour, "#ff5a5f")), R"("#FF5A5F")");
  EXPECT_EQ(report(colour_report(colour, "red")), "none");
  // A control without a value shows its default; a stored one wins.
  EXPECT_EQ(json::to_string(control_value(number, json::Value(json::Object{}))), "0.0");
  // The stored value comes back as it is, even a text for a number control.
  EXPECT_EQ(json::to_string(control_value(number, *json::parse(R"({"n":"x"})"))), R"("x")");
}

// Rows hold indices into the panel. The text control ends the run of "a" and "b", so button "c"
// starts a row of its own, and the note does not join it.
TEST(PluginControlRowsTest, ARunOfButtonsIsOneRow) {
  using engine::ParamType;
  const auto control = [](std::string name, ParamType type) { return engine::Param{.name = name, .type = type}; };
  const std::vector<engine::Param> panel = {control("a", ParamType::Button), control("b", ParamType::Button),
                                            control("t", ParamType::Text), control("c", ParamType::Button),
                                            control("n", ParamType::Note)};
  EXPECT_EQ(control_rows(panel), (std::vector<std::vector<std::size_t>>{{0, 1}, {2}, {3}, {4}}));
}

struct PluginUiCommandTest : testing::AppFixture {
  // Writes straight into the preferences, bypassing the import and its checks.
  void install(std::string_view manifest) { app->engine.prefs.plugins.push_back(installed(manifest)); }
};

TEST_F(PluginUiCommandTest, ACommandWithParametersOpensItsFormFromDefaultsAndReplacesAnOpenOne) {
  install(R"({"id":"lorem","name":"Lorem","main":"m.wasm","commands":[)"
          R"({"id":"gen","label":"Generate…","params":[{"name":"text","type":"text","default":"hi"},)"
          R"({"name":"count","type":"number"}]},)"
          R"({"id":"pick","label":"Pick","params":[{"name":"tint","type":"color"}]},{"id":"plain","label":"Plain"}]})");
  run_plugin_from_ui(*app, "lorem", "gen");
  ASSERT_TRUE(app->ui.plugin_form);
  // A number with neither default nor minimum starts at 0.0. The keys are expected in alphabetical
  // order, not in the order the manifest declares them.
  EXPECT_EQ(json::to_string(app->ui.plugin_form->values), R"({"count":0.0,"text":"hi"})");
  // The edit makes a kept value visible: when the form of "gen" is opened again below, the text
  // must be "hi" and not "edited".
  app->ui.plugin_form->values.mut_object().insert("text", json::Value("edited"));
  run_plugin_from_ui(*app, "lorem", "pick");
  EXPECT_EQ(app->ui.plugin_form->command, "pick");
  EXPECT_EQ(json::to_string(app->ui.plugin_form->values), R"({"tint":"#000000"})");
  // The first command when none is named.
  run_plugin_from_ui(*app, "lorem", "");
  // The form keeps the empty command id as given, while its values come from the first command,
  // "gen".
  EXPECT_EQ(app->ui.plugin_form->command, "");
  EXPECT_EQ(json::to_string(app->ui.plugin_form->values), R"({"count":0.0,"text":"hi"})");

  // A command without parameters, or a plugin that is not installed, runs
  // at once: the engine's refusal reaches the user.
  app->ui.plugin_form.reset();
  EXPECT_TRUE(run_plugin_from_ui(*app, "lorem", "gen")) << "a form opened is what was asked";
  app->ui.plugin_form.reset();
  EXPECT_FALSE(run_plugin_from_ui(*app, "nobody", "x")) << "the refused run is reported";
  EXPECT_FALSE(app->ui.plugin_form);
  ASSERT_TRUE(app->last_error);
  EXPECT_NE(app->last_error->find("plugin.run"), std::string::npos) << *app->last_error;
}

TEST_F(PluginUiCommandTest, TheColourPickerReadsTheFormOrTheFirstPanel) {
  // Set by hand with no plugin installed, so the lookups below depend on the form's own state.
  app->ui.plugin_form = PluginFormState{"p", "c", *json::parse(R"({"tint":"#112233","n":1})")};
  EXPECT_EQ(plugin_control_text(*app, "p", "tint"), "#112233");
  // The value exists but is a number, so there is no text to give; "q" has neither a form nor a
  // panel.
  EXPECT_EQ(plugin_control_text(*app, "p", "n"), std::nullopt);
  EXPECT_EQ(plugin_control_text(*app, "q", "tint"), std::nullopt);
  set_plugin_control_value(*app, "p", "tint", "#445566");
  EXPECT_EQ(plugin_control_text(*app, "p", "tint"), "#445566");
}

}  // namespace
}  // namespace sketvane::ui
